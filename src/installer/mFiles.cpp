/*
 * Provides folder helpers for the setup program, built on std::filesystem and Qt file info.
 * Failures are reported as vb::Error number 75 carrying the path and the system's message.
 * Backslashes become slashes before tests, and the system folders come from environment variables,
 * with a default under the home folder.
 */
#include "mFiles.h"

#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace setup {

namespace {

constexpr int errPathAccess = 75;

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(pathname::toBytes(path).toStdString());
}

QString folderFromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString withoutSeparator(QString folder)
{
    // Keeps at least one character, so "/" stays as it is, while "/opt/sys//" becomes "/opt/sys".
    while (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\')))
        folder.chop(1);
    return folder;
}

[[noreturn]] void raise(const QString &path, const std::error_code &error)
{
    throw vb::Error(errPathAccess, "mFiles",
                    QString("Path/File access error: %1 (%2)")
                        .arg(path, QString::fromStdString(error.message())));
}

}  // namespace

void CreatePath(const QString &path)
{
    // For "/tmp/a/b/" the separators at 0, 4, 6 and 8 give "", "/tmp", "/tmp/a" and "/tmp/a/b";
    // the empty part and folders that already exist are skipped.
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] != '/' && path[i] != '\\')
            continue;
        const QString part = QString(path.left(i)).replace('\\', '/');
        if (part.isEmpty() || FolderExists(part))
            continue;
        std::error_code error;
        std::filesystem::create_directory(nativePath(part), error);
        // A create that reports no error but leaves no folder still raises, as not_a_directory.
        if (error || !FolderExists(part))
            raise(part, error ? error : std::make_error_code(std::errc::not_a_directory));
    }
}

void EmptyFolder(const QString &folder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(nativePath(folder), error);
    // A folder that cannot be opened, including a missing one, raises at once.
    if (error)
        raise(folder, error);
    for (const auto &entry : it) {
        // remove_all removes a link itself and never descends through one.
        std::filesystem::remove_all(entry.path(), error);
        if (error)
            raise(pathname::fromBytes(entry.path().c_str()), error);
    }
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(QString(path).replace('\\', '/')).isDir();
}

QString GetSystemFolder(bool withSeparator)
{
    const QString fallback = QDir::homePath() + "/.local/lib/hoxley-system";
    const QString folder = withoutSeparator(folderFromEnvironment("HOXLEY_SYSTEM_DIR", fallback));
    return withSeparator ? folder + "/" : folder;
}

QString legacySystemFolder()
{
    return withoutSeparator(
        folderFromEnvironment("HOXLEY_LEGACY_SYSTEM_DIR", GetSystemFolder(false)));
}

}  // namespace setup
