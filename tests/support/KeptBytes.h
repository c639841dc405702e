#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <utility>

// Helpers of the tests that show a file's bytes kept as they were.
namespace hoxtest {

// A literal's bytes, zero bytes included.
template <size_t N>
QByteArray bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

// Inode and modification time: a file that was not rewritten keeps both.
inline std::pair<ino_t, long long> identity(const QString &p)
{
    struct stat st {};
    ::stat(QFile::encodeName(p).constData(), &st);
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

}  // namespace hoxtest
