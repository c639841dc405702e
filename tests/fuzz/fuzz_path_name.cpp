// File paths as the system holds them, any bytes: the text the program carries turns back into
// the same bytes and reads the same again; lone surrogates in it stand for one byte each; the
// readable form holds none. Taken as UTF-16, any text gives bytes that come back to those
// bytes. Dropping "." parts and repeated "/" changes nothing a second time.
#include "platform/pathname/PathName.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds)
        abort();
}

void checkBytes(const QByteArray &bytes)
{
    const QString text = pathname::fromBytes(bytes);
    check(pathname::toBytes(text) == bytes);
    check(pathname::fromBytes(pathname::toBytes(text)) == text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            check(i + 1 < text.size() && text[i + 1].isLowSurrogate());
            ++i;
        } else if (text[i].isLowSurrogate()) {
            check(text[i].unicode() >= 0xDC80 && text[i].unicode() <= 0xDCFF);
        }
    }
    const QString shown = pathname::readable(text);
    check(shown.size() == text.size());
    check(QString::fromUtf8(shown.toUtf8()) == shown);

    const QString clean = pathname::withoutDotParts(text);
    check(pathname::withoutDotParts(clean) == clean);
    check(!clean.contains("//") && !clean.contains("/./") && !clean.startsWith("./"));
    check(clean.section('/', -1) == text.section('/', -1) || text.endsWith('/'));
}

void checkText(const uint8_t *data, size_t size)
{
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const QByteArray bytes = pathname::toBytes(text);
    check(pathname::toBytes(pathname::fromBytes(bytes)) == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    checkText(data, size);
    return 0;
}
