#include "archive/KvlSupport.h"

#include "archive/KvlFormat.h"
#include "common/MainMod.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/AnsiCodePage.h"
#include "platform/vb/Error.h"

#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace kvlsupport {

static_assert(entryNameLimit == kvl::TextWindow - 1);

namespace {

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes)
        *out++ = vb::ansiChar(uchar(c));
    return text;
}

// The stored text, and whether it read as UTF-8.
QString decodeStored(const QByteArray &bytes, bool *utf8)
{
    if (pathname::isAscii(bytes)) {
        *utf8 = true;
        return QString::fromLatin1(bytes);
    }
    // A leading byte order mark is part of the name; an unfinished sequence at the end is an
    // error like any other.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless
                               | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    *utf8 = !decoder.hasError();
    return *utf8 ? text : fromWindows1252(bytes);
}

}  // namespace

QString storedText(const QByteArray &bytes)
{
    bool utf8 = false;
    return decodeStored(bytes, &utf8);
}

EntryName::EntryName(const QString &text) : EntryName(fromStored(text.toUtf8())) {}

namespace {

QString keyOf(bool utf8, const QString &text)
{
    return (utf8 ? QChar('u') : QChar('w')) + text.toLower();
}

// The key of ASCII bytes, which are UTF-8 whose lower case changes A-Z alone.
QString asciiKey(QByteArrayView stored)
{
    QString key(stored.size() + 1, Qt::Uninitialized);
    QChar *out = key.data();
    *out++ = QChar('u');
    for (const char c : stored)
        *out++ = QChar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return key;
}

}  // namespace

EntryName EntryName::fromStored(const QByteArray &stored)
{
    EntryName name;
    name.stored_ = stored;
    name.text_ = decodeStored(stored, &name.utf8_);
    name.key_ = pathname::isAscii(stored) ? asciiKey(stored) : keyOf(name.utf8_, name.text_);
    return name;
}

QString EntryName::lookupKeyOf(QByteArrayView stored)
{
    return pathname::isAscii(stored) ? asciiKey(stored) : fromStored(stored.toByteArray()).key_;
}

bool EntryName::isPlain() const
{
    return isPlainEntryName(stored_);
}

bool EntryName::matches(const QByteArray &stored) const
{
    if (stored == stored_)
        return true;
    bool utf8 = false;
    const QString text = decodeStored(stored, &utf8);
    return utf8 == utf8_ && keyOf(utf8, text) == key_;
}

void CreateFreshFile(const QString &path)
{
    // Noted in the run's scratch record, so a killed run's copy goes at the next start.
    if (!fs::createFreshFile(path))
        throw vb::Error(vb::errPathFileAccess, path, "Path/File access error");
}

int processorsToRunOn()
{
    static const int count = [] {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    }();
    return count;
}

}  // namespace kvlsupport
