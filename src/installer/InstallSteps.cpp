/*
 * Carries out the install steps that need no window: reading one INI value, copying a folder's
 * matching files with overwrite questions routed through CopyHost, and creating a menu entry
 * through the shortcut library's fCreateShellLink. The steps report failure in different ways:
 * CopyFiles returns false or collects the failed names, while CreateShortcut raises vb::Error.
 */
#include "InstallSteps.h"

#include "components/ShellLink.h"
#include "platform/fs/AtomicFile.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/pathname/PathName.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace setup {

namespace {

QString withSeparator(const QString &folder)
{
    // Either slash counts as an ending separator, so "C:\dir\" and "/dir/" are left as they are.
    return folder.endsWith('/') || folder.endsWith('\\') ? folder : folder + "/";
}

bool copyOne(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The whole source is read into memory and handed to fs::replaceFileAtomically; an unreadable
    // source fails only that one name.
    return fs::replaceFileAtomically(to, in.readAll());
}

bool targetReadable(const QString &path)
{
    QFile file(path);
    // A target that exists but cannot be opened for reading counts as absent, so it is replaced
    // without a question.
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

}  // namespace

QString ReadINI(const QString &file, const QString &section, const QString &key)
{
    // The 255-byte buffer holds at most 254 characters plus the ending zero; a count of 0 gives
    // QString(), the same result as a key whose value is empty.
    char buffer[255] = {};
    const uint32_t n = win::GetPrivateProfileString(section.toUtf8().constData(),
                                                    key.toUtf8().constData(), "", buffer,
                                                    sizeof buffer, file);
    return n == 0 ? QString() : QString::fromUtf8(buffer);
}

QString StripQuotes(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Example: '  "a b"  ' trims to '"a b"' and yields 'a b'; a lone '"' has size 1 and is
    // returned as it is.
    if (trimmed.size() >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"'))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

bool CopyFiles(const QString &source, const QString &target, const QString &pattern,
               const CopyHost &host, QStringList &failed)
{
    const QString from = withSeparator(source);
    const QString to = withSeparator(target);
    const QDir dir(from);
    if (!dir.exists()) {
        host.status("Error: Path not found");
        return false;
    }
    // Only plain files are listed; links and the . and .. entries are left out.
    const QStringList names =
        dir.entryList({pattern}, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        host.status("Copying Systemfiles " + name);
        if (targetReadable(to + name)) {
            // Only the folder is upper-cased in the question; the file name keeps its own case.
            const QString question = "The file " + to.toUpper() + name
                                     + " already exists. Do you wish to overwrite it?";
            const int answer = host.askOverwrite(question);
            // Cancel ends the walk with false and leaves earlier copies in place; No skips this
            // file; any other answer replaces it.
            if (answer == win::vbCancel) {
                host.status("Moving files Aborted !!");
                return false;
            }
            if (answer == win::vbNo)
                continue;
        }
        // A failed copy is recorded and the walk goes on, so the result can be true while names
        // sit in failed.
        if (!copyOne(from + name, to + name))
            failed << name;
    }
    return true;
}

void CreateShortcut(const QString &libraryFolder, const QString &target, const QString &group,
                    const QString &arguments, const QString &linkName, int privateFlag,
                    const QString &parent)
{
    using CreateShellLinkFn = int32_t (*)(const char *, const char *, const char *, const char *,
                                          int32_t, const char *);
    const QString path = withSeparator(libraryFolder) + HOX_SHORTCUT_LIBRARY_NAME;
    // Loaded once for the run and never unloaded, as a bound library stays.
    void *handle = ::dlopen(pathname::toBytes(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw vb::Error(48, "CreateShortcut",
                        QString("Error in loading DLL: %1").arg(HOX_SHORTCUT_LIBRARY_NAME));
    auto create = reinterpret_cast<CreateShellLinkFn>(::dlsym(handle, "fCreateShellLink"));
    if (!create)
        throw vb::Error(453, "CreateShortcut",
                        QString("Can't find DLL entry point fCreateShellLink in %1")
                            .arg(HOX_SHORTCUT_LIBRARY_NAME));
    const QString name = StripQuotes(linkName);
    // Quotes are stripped from the link name and the target only, not from group, arguments or
    // parent. A zero result from fCreateShellLink raises error 75 naming the entry.
    if (!create(group.toUtf8().constData(), name.toUtf8().constData(),
                StripQuotes(target).toUtf8().constData(), arguments.toUtf8().constData(),
                privateFlag, parent.toUtf8().constData()))
        throw vb::Error(75, "CreateShortcut",
                        QString("The menu entry %1 could not be made.").arg(name));
}

}  // namespace setup
