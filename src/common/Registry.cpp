/*
 * Turns a full key path into a predefined root and a sub-key, then reads one value through a
 * 255-byte buffer. SplitKeyPath refuses malformed paths, RootKeyFromName maps the leading part
 * through a fixed table, and GetRegString opens the key, queries the value and closes the key
 * again.
 */
#include "Registry.h"

#include "platform/vb/Trim.h"

#include <QByteArray>

namespace {

constexpr win::DWORD kValueBufferSize = 255;

struct RootName {
    const char *name;
    win::HKEY key;
};

constexpr RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", win::HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", win::HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", win::HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", win::HKEY_DYN_DATA},
};

}  // namespace

win::HKEY RootKeyFromName(const QString &rootName)
{
    for (const RootName &r : kRoots) {
        if (rootName == QLatin1String(r.name))
            return r.key;
    }
    return 0;
}

KeyPathParts SplitKeyPath(const QString &keyPath, const ShowSystemMessage &showMessage)
{
    if (!keyPath.startsWith("HKEY_") || keyPath.endsWith('\\')) {
        if (showMessage)
            showMessage("Incorrect Format:" + QString("\n\n") + keyPath);
        return {};
    }
    // Example: "HKEY_CURRENT_USER\Software\X" gives that root and "Software\X"; "HKEY_USERS" alone
    // gives the root with an empty sub-key; an unknown root such as "HKEY_FOO" gives 0 without a
    // message.
    const qsizetype cut = keyPath.indexOf('\\');
    if (cut < 0)
        return {RootKeyFromName(keyPath), QString()};
    return {RootKeyFromName(keyPath.left(cut)), keyPath.mid(cut + 1)};
}

QString GetRegString(const QString &keyPath, const QString &valueName,
                     const ShowSystemMessage &showMessage)
{
    const KeyPathParts parts = SplitKeyPath(keyPath, showMessage);
    if (!parts.root)
        return {};
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(parts.root, parts.subKey.toUtf8().constData(), 0, win::KEY_READ, &key)
        != win::ERROR_SUCCESS)
        return "Error";
    // The buffer starts as blanks so that trimming removes what the value did not fill: "abc"
    // comes back as "abc", a zero and blanks, which trim to "abc" and the zero, and the chop then
    // drops the zero.
    QByteArray buffer(kValueBufferSize, ' ');
    win::DWORD size = kValueBufferSize;
    win::DWORD type = 0;
    const win::LONG rc = win::RegQueryValueEx(key, valueName.toUtf8().constData(), nullptr, &type,
                                              reinterpret_cast<win::BYTE *>(buffer.data()), &size);
    win::RegCloseKey(key);
    if (rc != win::ERROR_SUCCESS)
        return "Error";
    QByteArray text = vb::trim(buffer);
    text.chop(1);  // the value's terminating zero
    return QString::fromUtf8(text);
}
