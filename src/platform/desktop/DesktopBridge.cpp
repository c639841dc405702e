#include "DesktopBridge.h"

#include "platform/fs/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace desktop {

namespace {

const char mimePackageName[] = "hoxley-kvl.xml";

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Writes `bytes` to `path` through a temporary file renamed into place; leaves an identical
// file untouched. Returns true when the file now holds `bytes`.
bool writeIfChanged(const QString &path, const QByteArray &bytes)
{
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
        return true;
    old.close();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    return fs::replaceFileAtomically(path, bytes);
}

void updateMimeDatabase(const QString &mimeFolder)
{
    const QString tool = QStandardPaths::findExecutable("update-mime-database");
    if (tool.isEmpty())
        return;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(tool, {mimeFolder});
    if (p.waitForStarted(5000) && !p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(1000);
    }
}

}  // namespace

bool integrationEnabled()
{
    return qEnvironmentVariable("HOXLEY_DESKTOP_INTEGRATION") != "0";
}

QString mimePackagePath()
{
    return dataHome() + "/mime/packages/" + mimePackageName;
}

QString desktopEntryPath()
{
    return dataHome() + "/applications/" + kvlHandlerId;
}

QString mimeAppsListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + "/mimeapps.list";
}

QByteArray mimePackage()
{
    return QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"") + kvlMimeType + "\">\n"
        "    <comment>Kordavel file</comment>\n"
        "    <glob pattern=\"*.Kvl\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
}

QString execArgument(const QString &program)
{
    // Quoting rules of the Exec key first, then the escapes of a key-file string value, and
    // "%" doubled so that no part of the path reads as a field code.
    QString quoted;
    for (QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    QString value;
    for (QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        case '%': value += "%%"; break;
        default: value += c;
        }
    }
    return '"' + value + '"';
}

QByteArray desktopEntry(const QString &programPath)
{
    QByteArray e = "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Hoxley\n"
                   "Comment=Open in Kordavel\n";
    e += "Exec=" + execArgument(programPath).toUtf8() + " %f\n";
    e += QByteArray("MimeType=") + kvlMimeType + ";\n";
    e += "NoDisplay=true\n"
         "Terminal=false\n";
    return e;
}

QByteArray withDefaultHandler(const QByteArray &current)
{
    const QByteArray section = "[Default Applications]";
    const QByteArray entry = QByteArray(kvlMimeType) + '=' + kvlHandlerId;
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
        if (found >= 0)
            lines[found] = entry;
        else
            lines.insert(start + 1, entry);
    }
    return lines.join('\n') + '\n';
}

void registerKvlHandler(const QString &programPath)
{
    if (!integrationEnabled())
        return;
    const QString mimeFolder = dataHome() + "/mime";
    const bool cacheThere = QFileInfo::exists(mimeFolder + "/mime.cache");
    QFile old(mimePackagePath());
    const bool packageSame = old.open(QIODevice::ReadOnly) && old.readAll() == mimePackage();
    old.close();
    if (writeIfChanged(mimePackagePath(), mimePackage()) && !(packageSame && cacheThere))
        updateMimeDatabase(mimeFolder);

    writeIfChanged(desktopEntryPath(), desktopEntry(programPath));

    // Another running instance may be registering too: read and write the list in turn.
    QDir().mkpath(QFileInfo(mimeAppsListPath()).path());
    const fs::FileLock lock(mimeAppsListPath());
    if (!lock.isLocked())
        return;
    QFile list(mimeAppsListPath());
    QByteArray current;
    if (list.open(QIODevice::ReadOnly))
        current = list.readAll();
    else if (list.exists())
        return;  // present but unreadable: leave the user's file alone
    list.close();
    writeIfChanged(mimeAppsListPath(), withDefaultHandler(current));
}

}  // namespace desktop
