/*
 * Finds a named shared library in up to three configured folders and loads it with dlopen at the
 * first function lookup. The handle is then kept and reused for every later lookup. folders()
 * builds the search list from environment variables with fallbacks, find() picks the file within
 * those folders, and function() turns each failure into a vb::Error with a fixed number.
 */
#include "SupportLibrary.h"

#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

constexpr int errDllLoad = 48;

// An unset or empty variable gives the fallback.
QString folderFromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

}  // namespace

SupportLibrary::SupportLibrary(QString fileName) : fileName_(std::move(fileName)) {}

QStringList SupportLibrary::folders()
{
    const QString program =
        folderFromEnvironment("HOXLEY_PROGRAM_DIR", QCoreApplication::applicationDirPath());
    const QString system =
        folderFromEnvironment("HOXLEY_SYSTEM_DIR", QDir::homePath() + "/.local/lib/hoxley-system");
    const QString legacy = folderFromEnvironment("HOXLEY_LEGACY_SYSTEM_DIR", system);
    QStringList list;
    // Empty, relative and repeated folders are dropped; when no legacy variable is set, the legacy
    // folder equals the system folder and the list has at most two entries.
    for (const QString &folder : {program, system, legacy}) {
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && !list.contains(folder))
            list << folder;
    }
    return list;
}

QString SupportLibrary::find(const QString &fileName)
{
    for (const QString &folder : folders()) {
        const QDir dir(folder);
        // The name filter matches without regard to case because QDir::CaseSensitive is not given.
        // removeIf then keeps only names equal to fileName ignoring case, dropping any that
        // matched only as a wildcard pattern.
        QStringList names = dir.entryList({fileName}, QDir::Files | QDir::System | QDir::Hidden,
                                          QDir::Name);
        names.removeIf([&](const QString &n) {
            return n.compare(fileName, Qt::CaseInsensitive) != 0;
        });
        // An exact match wins; otherwise the candidates are tried in name order and the first
        // regular file is taken.
        if (names.contains(fileName))
            names = QStringList{fileName};
        for (const QString &name : names) {
            const QFileInfo info(dir.absoluteFilePath(name));
            if (info.isFile())
                return info.absoluteFilePath();
        }
    }
    return {};
}

void *SupportLibrary::function(const char *name)
{
    if (!handle_) {
        const QString path = find(fileName_);
        if (path.isEmpty())
            throw vb::Error(vb::errFileNotFound, {}, "File not found: " + fileName_);
        // RTLD_NOW resolves every symbol at load time, so a library with unresolved dependencies
        // fails here as error 48 rather than at a later call.
        handle_ = dlopen(pathname::toBytes(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw vb::Error(errDllLoad, {}, "Error in loading DLL: " + fileName_);
    }
    void *address = dlsym(handle_, name);
    if (!address) {
        throw vb::Error(vb::errMissingDll, {},
                        QString("Can't find DLL entry point %1 in %2").arg(name, fileName_));
    }
    return address;
}
