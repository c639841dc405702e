#include "SetupPayload.h"

namespace payload {

namespace {

QByteArray rightAligned(const QByteArray &text, int width, char pad)
{
    const QByteArray cut = text.left(width);
    return QByteArray(width - cut.size(), pad) + cut;
}

// The number in a right-aligned field; no value when anything but the pad precedes digits, or
// anything but digits follows. A field of pad and zero bytes alone, as an unfilled template
// holds, reads as 0 when zeroReadsEmpty is set.
std::optional<qint64> fieldNumber(const QByteArray &field, char pad, bool zeroReadsEmpty)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == pad)
        ++i;
    const QByteArray digits = field.mid(i);
    if (zeroReadsEmpty && digits.count('\0') == digits.size())
        return 0;
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

QByteArray fieldText(const QByteArray &field, char pad)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == pad)
        ++i;
    return field.mid(i);
}

bool isPlainName(const QByteArray &name)
{
    // A NUL byte would end the name where the file system reads it: "setupinfo.ini\0x" names
    // setupinfo.ini.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\\') && !name.contains('\0');
}

}  // namespace

QString bareName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

QByteArray entryTail(const QByteArray &name, qint64 length)
{
    if (name.isEmpty() || name.size() > kNameWidth || length < 0)
        return {};
    return rightAligned(name, kNameWidth, '\r')
           + rightAligned(QByteArray::number(length), kLengthWidth, '0');
}

QByteArray trailer(int count, const QByteArray &welcome, const QByteArray &installPath)
{
    return rightAligned(QByteArray::number(count), kCountWidth, '\r')
           + rightAligned(welcome, kTextWidth, '\t') + rightAligned(installPath, kTextWidth, '\t')
           + "\r\n";
}

std::optional<Contents> readPayload(const QByteArray &file)
{
    const qint64 end = file.size();
    if (end < kTrailerSize)
        return std::nullopt;
    qint64 p = end - kTrailerSize;
    const auto count = fieldNumber(file.mid(p, kCountWidth), '\r', true);
    if (!count)
        return std::nullopt;
    Contents contents;
    contents.welcome = fieldText(file.mid(p + kCountWidth, kTextWidth), '\t');
    contents.installPath = fieldText(file.mid(p + kCountWidth + kTextWidth, kTextWidth), '\t');
    for (qint64 n = 0; n < *count; ++n) {
        if (p < kEntryOverhead)
            return std::nullopt;
        // A length of 0 is all pad: "0000000000".
        const QByteArray lengthField = file.mid(p - kLengthWidth, kLengthWidth);
        const auto length = lengthField == QByteArray(kLengthWidth, '0')
                                ? std::optional<qint64>(0)
                                : fieldNumber(lengthField, '0', false);
        if (!length)
            return std::nullopt;
        const qint64 dataSize = *length;
        if (p - kEntryOverhead < dataSize)
            return std::nullopt;
        const QByteArray name = fieldText(file.mid(p - kEntryOverhead, kNameWidth), '\r');
        if (!isPlainName(name))
            return std::nullopt;
        p -= kEntryOverhead + dataSize;
        contents.entries.append({name, p, dataSize});
    }
    return contents;
}

}  // namespace payload
