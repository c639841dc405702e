#include "archive/KvlSupport.h"

#include "platform/shell/ByteSize.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace kvlsupport {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

}  // namespace

bool FileHasData(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0 && st.st_size > 0;
}

bool TryDeleteFile(const QString &path)
{
    return !path.isEmpty() && ::unlink(native(path).constData()) == 0;
}

void DeleteFileQuiet(const QString &path)
{
    TryDeleteFile(path);
}

QString FileNameOf(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return cut < 0 ? QString() : path.mid(cut + 1);
}

QString FormatByteSize(int32_t bytes)
{
    return shell::formatByteSize(uint32_t(bytes));
}

bool IsPlainEntryName(const QString &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\\');
}

qint64 FileLength(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

}  // namespace kvlsupport
