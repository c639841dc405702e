#include "DesktopBridge.h"

#include "platform/fs/AtomicFile.h"
#include "platform/instance/PrevInstance.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

// The resource lives in a static library, so it has to be registered by hand once; the macro
// must be used outside any namespace.
static void initDesktopResource()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(desktop);
        return true;
    }();
    (void)done;
}

namespace desktop {

namespace {

const char mimePackageName[] = "hoxley-kvl.xml";  // the package as installed
const char resourceFolder[] = ":/hoxley/desktop";

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

enum class Written { Same, Changed, Failed };

// Writes `bytes` to `path` through a temporary file renamed into place; leaves an identical
// file untouched.
Written writeIfChanged(const QString &path, const QByteArray &bytes)
{
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
        return Written::Same;
    old.close();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return Written::Failed;
    return fs::replaceFileAtomically(path, bytes) ? Written::Changed : Written::Failed;
}

QByteArray resourceBytes(const QString &name)
{
    initDesktopResource();
    QFile f(QString(resourceFolder) + "/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a desktop tool when it is installed; its output is of no interest.
void runTool(const char *name, const QStringList &arguments)
{
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty())
        return;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(tool, arguments);
    if (p.waitForStarted(5000) && !p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(1000);
    }
}

// The icons of the program and the archive type into the user's hicolor theme; true when one
// of them changed.
bool writeIcons()
{
    initDesktopResource();
    const QString from = QString(resourceFolder) + "/icons/hicolor";
    bool changed = false;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString icon = it.next();
        QFile f(icon);
        if (f.open(QIODevice::ReadOnly))
            changed |= writeIfChanged(iconsFolder() + icon.mid(from.size()), f.readAll())
                       == Written::Changed;
    }
    return changed;
}

// Whether `c` makes the desktop-entry format ask for a quoted argument.
bool reservedInExec(QChar c)
{
    return QStringLiteral(" \t\n\"'\\><~|&;$*?#()`").contains(c);
}

// The program folder given to this run, when it is not the program's own: a launcher that set
// it must keep doing so when the desktop starts the program.
QString programFolderOverride(const QString &programPath)
{
    QString folder = QDir::cleanPath(qEnvironmentVariable("HOXLEY_PROGRAM_DIR"));
    if (folder == ".")
        return {};
    return folder == QFileInfo(programPath).absolutePath() ? QString() : folder;
}

// `text` as a key file's string value: backslash and the line and tab characters escaped.
QString keyFileString(const QString &text)
{
    QString value;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

}  // namespace

bool integrationEnabled()
{
    return qEnvironmentVariable("HOXLEY_DESKTOP_INTEGRATION") != "0";
}

QString handlerId(Registration registration)
{
    return registration == Registration::DefaultOnly ? kvlHandlerId : buildTreeHandlerId;
}

QString mimePackagePath()
{
    return dataHome() + "/mime/packages/" + buildTreeMimePackage;
}

QString desktopEntryPath()
{
    return dataHome() + "/applications/" + buildTreeHandlerId;
}

QString iconsFolder()
{
    return dataHome() + "/icons/hicolor";
}

QString mimeAppsListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + "/mimeapps.list";
}

QByteArray mimePackage()
{
    return resourceBytes(mimePackageName);
}

QString execArgument(const QString &program)
{
    // Quoting rules of the Exec key first (quotes only around an argument that holds a reserved
    // character), then the escapes of a key-file string value, and "%" doubled so that no part
    // of the path reads as a field code.
    QString quoted;
    if (std::any_of(program.begin(), program.end(), reservedInExec)) {
        for (QChar c : program) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted = '"' + quoted + '"';
    } else {
        quoted = program;
    }
    return keyFileString(quoted).replace('%', "%%");
}

QByteArray desktopEntry(const QString &programPath)
{
    QByteArray e = "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Hoxley\n"
                   "Comment=Open in Kordavel\n";
    e += "Exec=";
    const QString folder = programFolderOverride(programPath);
    // GLib looks for the program under its escaped name: one whose path holds "%" is started
    // through env. env reads a word holding "=" as a variable: such a path is run by sh as its
    // $0.
    const bool throughEnv = !folder.isEmpty() || programPath.contains('%');
    if (!folder.isEmpty())
        e += "env " + execArgument("HOXLEY_PROGRAM_DIR=" + folder).toUtf8() + ' ';
    if (throughEnv && programPath.contains('='))
        e += "sh -c " + execArgument("exec \"$0\" \"$@\"").toUtf8() + ' ';
    else if (folder.isEmpty() && programPath.contains('%'))
        e += "env ";
    e += execArgument(programPath).toUtf8() + " %f\n";
    // Once the clone is gone, menus and the default lookup pass the entry over.
    e += "TryExec=" + keyFileString(programPath).toUtf8() + '\n';
    e += "Icon=hoxley\n";
    e += QByteArray("MimeType=") + kvlMimeType + ";\n";
    e += "NoDisplay=true\n"
         "Terminal=false\n";
    return e;
}

QByteArray withDefaultHandler(const QByteArray &current, Registration registration)
{
    const QByteArray section = "[Default Applications]";
    const QByteArray installed = QByteArray(kvlMimeType) + '=' + kvlHandlerId;
    const QByteArray entry = registration == Registration::DefaultOnly
                                 ? installed
                                 : installed + ';' + buildTreeHandlerId + ';';
    QList<QByteArray> lines = current.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    int start = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == section) {
            start = i;
            break;
        }
    }
    if (start < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append(section);
        lines.append(entry);
    } else {
        int end = start + 1;
        while (end < lines.size() && !lines[end].trimmed().startsWith('['))
            ++end;
        int found = -1;
        for (int i = start + 1; i < end; ++i) {
            const QByteArray key = lines[i].left(lines[i].indexOf('=')).trimmed();
            if (lines[i].contains('=') && key == kvlMimeType) {
                found = i;
                break;
            }
        }
        const bool keep = found >= 0 && registration == Registration::DefaultOnly
                          && (lines[found].trimmed() == installed
                              || lines[found].trimmed().startsWith(installed + ';'));
        if (found < 0)
            lines.insert(start + 1, entry);
        else if (!keep)
            lines[found] = entry;
    }
    return lines.join('\n') + '\n';
}

// The user's own copies of the MIME package, the desktop entry and the icons; each desktop
// cache is brought up to date only when something of its own changed.
void writeUserFiles(const QString &programPath)
{
    const QString mimeFolder = dataHome() + "/mime";
    const Written package = writeIfChanged(mimePackagePath(), mimePackage());
    if (package == Written::Changed
        || (package == Written::Same && !QFileInfo::exists(mimeFolder + "/mime.cache")))
        runTool("update-mime-database", {mimeFolder});

    if (writeIfChanged(desktopEntryPath(), desktopEntry(programPath)) == Written::Changed)
        runTool("update-desktop-database", {"-q", QFileInfo(desktopEntryPath()).path()});

    if (writeIcons())
        runTool("gtk-update-icon-cache", {"-q", "-f", "-t", iconsFolder()});
}

void registerKvlHandler(const QString &programPath, Registration registration)
{
    if (!integrationEnabled())
        return;
    if (registration == Registration::UserFiles)
        writeUserFiles(programPath);

    // Another running instance may be registering too: read and write the list in turn, under
    // a lock of ours in the runtime folder, never beside the user's file.
    QDir().mkpath(QFileInfo(mimeAppsListPath()).path());
    const QString locks = instance::lockFolder();
    if (locks.isEmpty())
        return;
    const fs::FileLock lock(locks + "/mimeapps.list");
    if (!lock.isLocked())
        return;
    QFile list(mimeAppsListPath());
    QByteArray current;
    if (list.open(QIODevice::ReadOnly))
        current = list.readAll();
    else if (list.exists())
        return;  // present but unreadable: leave the user's file alone
    list.close();
    writeIfChanged(mimeAppsListPath(), withDefaultHandler(current, registration));
}

}  // namespace desktop
