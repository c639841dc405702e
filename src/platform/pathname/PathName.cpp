/*
 * Converts between path bytes and QString without losing bytes that are not UTF-8. fromBytes
 * decodes each valid UTF-8 sequence and turns every other byte b into the lone surrogate U+DC00 +
 * b. toBytes writes such surrogates back as their bytes, and the rest as UTF-8. readable shows
 * them as U+FFFD, and withoutDotParts works on the text alone.
 */
#include "PathName.h"

#include <QStringList>

namespace pathname {

namespace {

constexpr char16_t kEscape = 0xDC00;

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at bytes[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0 when none starts there.
int sequenceAt(const QByteArray &bytes, qsizetype i, char32_t &code)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length = 0;
    // Bounds on the second byte reject overlong forms (E0 needs A0..BF, F0 needs 90..BF),
    // surrogates (ED needs 80..9F) and code points past U+10FFFF (F4 needs 80..8F).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() - i < length || at(1) < low || at(1) > high)
        return 0;
    // 0x7F >> length keeps the lead byte's payload bits. For C3 A9: 0xC3 & 0x1F = 3, then (3 << 6)
    // | (0xA9 & 0x3F) = 0xE9.
    code = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (!isContinuation(at(k)))
            return 0;
        code = (code << 6) | (at(k) & 0x3F);
    }
    return length;
}

bool isEscape(char16_t c)
{
    return c >= kEscape + 0x80 && c <= kEscape + 0xFF;
}

}  // namespace

QString fromBytes(const QByteArray &bytes)
{
    // Most names are ASCII, which reads as itself.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QString path;
    path.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = sequenceAt(bytes, i, code);
        if (length == 0) {
            // Only bytes 0x80..0xFF land here, since ASCII always decodes. Byte 0xE9 alone becomes
            // U+DCE9, and decoding resumes at the next byte.
            path += QChar(char16_t(kEscape + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        // Appended unit by unit: QString::fromUcs4 would take U+FEFF for a byte order mark.
        if (QChar::requiresSurrogates(code)) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else {
            path += QChar(char16_t(code));
        }
        i += length;
    }
    return path;
}

QByteArray toBytes(const QString &path)
{
    // Without a surrogate the path is plain UTF-8.
    if (std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.isSurrogate(); }))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype from = 0;
    const auto flush = [&](qsizetype to) {
        if (to > from)
            bytes += path.mid(from, to - from).toUtf8();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A proper surrogate pair is a real character and stays in the run that toUtf8 encodes.
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!QChar::isSurrogate(c))
            continue;
        flush(i);
        // A lone surrogate ends the pending run. U+DC80..U+DCFF gives back its byte (U+DCE9 gives
        // 0xE9), and any other lone one gives the UTF-8 of U+FFFD.
        bytes += isEscape(c) ? QByteArray(1, char(c - kEscape)) : QString(QChar(0xFFFD)).toUtf8();
        from = i + 1;
    }
    flush(path.size());
    return bytes;
}

QString readable(const QString &path)
{
    QString text = path;  // shared until a character changes
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c.isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar(0xFFFD);
    }
    return text;
}

QString withoutDotParts(const QString &path)
{
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    const bool folder = path.endsWith('/');
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // "a/./b/" gives "a/b/", while "d/." keeps its last "." because no "/" follows.
        if (parts[i] != "." || (i + 1 == parts.size() && !folder))
            kept << parts[i];
    }
    QString clean = kept.join('/');
    if (path.startsWith('/'))
        clean.prepend('/');
    else if (kept.isEmpty() && !parts.isEmpty())
        clean = ".";
    if (folder && !kept.isEmpty())
        clean += '/';
    return clean;
}

}  // namespace pathname
