/*
 * Answers registry reads for a few keys from the host system rather than the hive file: a
 * CurrentVersion key built from the user account, the kernel release and os-release, and
 * HKEY_CLASSES_ROOT\<ext>file keys whose default value is the MIME comment for that extension.
 * Paths are matched through hive::foldName, so case does not matter. An environment variable, read
 * on each call, switches both answers off.
 */
#include "SystemView.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QStringList>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace win::sysview {

namespace {

const char kCurrentVersion[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION";
const char kClassesRoot[] = "HKEY_CLASSES_ROOT\\";

hive::Value text(const QByteArray &name, const QString &value)
{
    // The stored text carries its terminating zero, as hive REG_SZ data does.
    return hive::Value{name, REG_SZ, value.toUtf8() + '\0'};
}

QString registeredOwner()
{
    // The owner is the first comma-separated GECOS field, else the login name, else $USER when the
    // account has no passwd entry.
    if (const passwd *pw = getpwuid(getuid())) {
        const QString fullName = QString::fromLocal8Bit(pw->pw_gecos).section(',', 0, 0).trimmed();
        return fullName.isEmpty() ? QString::fromLocal8Bit(pw->pw_name) : fullName;
    }
    return qEnvironmentVariable("USER");
}

QString kernelRelease()
{
    utsname u;
    return uname(&u) == 0 ? QString::fromLocal8Bit(u.release) : QString();
}

// Reads KEY=value lines from the first os-release file that opens, skipping comments and lines
// without a key, and strips one pair of matching quotes: NAME="x y" gives x y.
QHash<QString, QString> osRelease()
{
    QHash<QString, QString> fields;
    QFile f("/etc/os-release");
    if (!f.open(QIODevice::ReadOnly)) {
        f.setFileName("/usr/lib/os-release");
        if (!f.open(QIODevice::ReadOnly))
            return fields;
    }
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf('=');
        if (line.startsWith('#') || eq <= 0)
            continue;
        QString value = line.mid(eq + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        fields.insert(line.left(eq), value);
    }
    return fields;
}

std::vector<hive::Value> currentVersionValues()
{
    const QHash<QString, QString> os = osRelease();
    // ProductId joins ID and VERSION_ID with a dash, so it is "-" when both are missing.
    return {text("RegisteredOwner", registeredOwner()), text("VersionNumber", kernelRelease()),
            text("ProductName", os.value("PRETTY_NAME")),
            text("ProductId", os.value("ID") + '-' + os.value("VERSION_ID"))};
}

// "<ext>file" directly under HKEY_CLASSES_ROOT gives its extension; anything else gives "".
QString extensionOfTypeKey(const QByteArray &path)
{
    const QString p = QString::fromUtf8(path);
    // sizeof counts the terminating zero, hence the -1.
    const int rootLen = int(sizeof(kClassesRoot)) - 1;
    if (!p.startsWith(QLatin1String(kClassesRoot), Qt::CaseInsensitive))
        return {};
    const QString name = p.mid(rootLen);
    // Only one level below the root with something before "file": "txtfile" gives "txt", while
    // "file" alone or "a\bfile" give nothing.
    if (name.contains('\\') || name.size() <= 4 || !name.endsWith("file", Qt::CaseInsensitive))
        return {};
    return name.left(name.size() - 4);
}

// The MIME database's comment for files named *.<ext>, found by the name alone.
QString mimeComment(const QString &ext)
{
    // Cached by folded extension, empty comments too, so the MIME database is asked once per
    // extension in a run.
    static QHash<QString, QString> cache;
    const QString folded = ext.toCaseFolded();
    auto it = cache.constFind(folded);
    if (it != cache.constEnd())
        return *it;
    QString comment;
    // The made-up file name makes the lookup go by the extension alone; the first match's comment
    // is used.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName("name." + ext);
    if (!types.isEmpty())
        comment = types.first().comment();
    cache.insert(folded, comment);
    return comment;
}

}  // namespace

bool enabled()
{
    // Anything but exactly "0", an unset variable included, keeps the view on.
    return qEnvironmentVariable("HOXLEY_REGISTRY_SYSTEM") != "0";
}

bool exists(const QByteArray &path)
{
    if (!enabled())
        return false;
    const QString p = hive::foldName(path);
    const QString cv = hive::foldName(kCurrentVersion);
    // The CurrentVersion key and every key above it exist, so they can be opened level by level.
    if (cv == p || cv.startsWith(p + '\\'))
        return true;
    const QString ext = extensionOfTypeKey(path);
    return !ext.isEmpty() && !mimeComment(ext).isEmpty();
}

std::vector<hive::Value> values(const QByteArray &path)
{
    if (!enabled())
        return {};
    if (hive::foldName(path) == hive::foldName(kCurrentVersion)) {
        // Built on the first call and kept for the run.
        static const std::vector<hive::Value> fixed = currentVersionValues();
        return fixed;
    }
    const QString ext = extensionOfTypeKey(path);
    const QString comment = ext.isEmpty() ? QString() : mimeComment(ext);
    if (comment.isEmpty())
        return {};
    // The comment is the default value, under the empty name.
    return {text(QByteArray(), comment)};
}

}  // namespace win::sysview
