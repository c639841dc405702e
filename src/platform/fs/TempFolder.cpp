#include "TempFolder.h"

#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"
#include "platform/vb/Process.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

// An absolute folder from the environment without its trailing "/"; the root folder is "".
QString absoluteFolder(const char *variable, const QString &fallback)
{
    QString base = pathname::fromBytes(qgetenv(variable));
    if (!base.startsWith('/'))
        base = fallback;
    while (base.endsWith('/'))
        base.chop(1);
    return base;
}

QString cacheFolder()
{
    const QString home = absoluteFolder("HOME", QString());
    return absoluteFolder("XDG_CACHE_HOME", home.isEmpty() ? QString() : home + "/.cache");
}

// A real folder (not a link) of the user's that no one else may enter.
bool isPrivateFolder(const QString &folder)
{
    struct stat st {};
    return ::lstat(pathname::toBytes(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

// The usual folder, made when missing; an existing one is used only as it is, never changed.
bool usualFolder(const QString &folder)
{
    const QByteArray native = pathname::toBytes(folder);
    if (::mkdir(native.constData(), 0700) == 0)
        ::chmod(native.constData(), 0700);  // ours, just made: the umask does not decide
    return isPrivateFolder(folder);
}

// A folder of this run only, made by mkdtemp in `parent`; empty when that fails.
QString freshFolder(const QString &parent)
{
    QByteArray name = pathname::toBytes(parent + '/' + privateFolderName() + ".XXXXXX");
    if (!::mkdtemp(name.data()))
        return {};
    ::chmod(name.constData(), 0700);
    const QString folder = pathname::fromBytes(name);
    if (!isPrivateFolder(folder))
        return {};
    vb::atEndProcess([name] { ::rmdir(name.constData()); });  // only when it is empty
    return folder;
}

// The fresh folder this run uses in place of a usual folder it could not use.
struct RunFolder {
    QString usual;
    QString fresh;
};

RunFolder &runFolder()
{
    static RunFolder r;
    return r;
}

[[noreturn]] void refuse(const QString &folder, const QString &reason)
{
    throw vb::Error(vb::errPathFileAccess, folder,
                    QStringLiteral("Cannot use the temp folder %1: %2").arg(folder, reason));
}

}  // namespace

QString privateFolderName()
{
    return QStringLiteral("hoxley-%1").arg(::getuid());
}

QString privateTempFolder()
{
    const QString base = absoluteFolder("TMPDIR", QStringLiteral("/tmp"));
    const QString usual = base + '/' + privateFolderName();
    RunFolder &run = runFolder();
    if (run.usual == usual && isPrivateFolder(run.fresh))
        return run.fresh + '/';
    if (usualFolder(usual))
        return usual + '/';
    QString fresh = freshFolder(base);
    const QString cache = cacheFolder();
    if (fresh.isEmpty() && !cache.isEmpty() && QDir().mkpath(cache))
        fresh = freshFolder(cache);
    if (fresh.isEmpty())
        refuse(usual, QStringLiteral("no private folder can be made there or in %1")
                          .arg(cache.isEmpty() ? QStringLiteral("the cache folder") : cache));
    run = RunFolder{usual, fresh};
    return fresh + '/';
}

}  // namespace fs
