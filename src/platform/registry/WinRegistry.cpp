#include "WinRegistry.h"

#include "HiveFile.h"
#include "SystemView.h"
#include "platform/fs/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace win {

namespace {

struct OpenKey {
    QByteArray path;  // full path with the root name
    REGSAM access = 0;
};

// What the hive file looked like when it was read; a change of any field means a new read.
struct FileStamp {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};

    bool operator==(const FileStamp &o) const
    {
        return present == o.present && dev == o.dev && ino == o.ino && size == o.size
               && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct Registry {
    std::mutex mutex;
    std::map<HKEY, OpenKey> handles;
    HKEY nextHandle = 0x1000;
    QString cachedPath;
    FileStamp cachedStamp;
    hive::Hive cached;
};

Registry &registry()
{
    static Registry r;
    return r;
}

QString hivePath()
{
    const QString env = qEnvironmentVariable("HOXLEY_REGISTRY_FILE");
    if (!env.isEmpty())
        return env;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + "/.config";
    return config + "/hoxley/registry.reg";
}

FileStamp stampOf(const QString &path)
{
    FileStamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.present = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
    }
    return s;
}

// The hive file's values; a missing file is an empty hive. `readable` turns false when the
// file is there but cannot be read, so a change never replaces values it could not see.
hive::Hive readHive(const QString &path, bool *readable = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (readable)
            *readable = !f.exists();
        return {};
    }
    if (readable)
        *readable = true;
    return hive::parse(f.readAll());
}

// The hive as the file holds it now; read again only when the file changed.
const hive::Hive &currentHive(Registry &r)
{
    const QString path = hivePath();
    const FileStamp stamp = stampOf(path);
    if (path != r.cachedPath || !(stamp == r.cachedStamp)) {
        r.cached = readHive(path);
        r.cachedPath = path;
        r.cachedStamp = stamp;
    }
    return r.cached;
}

// One change of the hive file: under the lock, read the file as it is now, change it, write it.
template <typename Change>
LONG modifyHive(Registry &r, Change change)
{
    const QString path = hivePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const fs::FileLock lock(path);
    if (!lock.isLocked())
        return ERROR_WRITE_FAULT;
    bool readable = true;
    hive::Hive h = readHive(path, &readable);
    if (!readable)
        return ERROR_ACCESS_DENIED;
    LONG result = ERROR_SUCCESS;
    if (change(h)) {
        if (fs::replaceFileAtomically(path, hive::serialize(h), 0600)) {
            r.cached = h;
            r.cachedPath = path;
            r.cachedStamp = stampOf(path);
        } else {
            result = ERROR_WRITE_FAULT;
        }
    }
    return result;
}

const char *rootName(HKEY key)
{
    switch (key) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_PERFORMANCE_DATA: return "HKEY_PERFORMANCE_DATA";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
    default: return nullptr;
    }
}

// The open key behind a handle; the predefined roots are always open with every right.
const OpenKey *lookup(Registry &r, HKEY key, OpenKey &rootSlot)
{
    if (const char *root = rootName(key)) {
        rootSlot = OpenKey{root, KEY_ALL_ACCESS};
        return &rootSlot;
    }
    auto it = r.handles.find(key);
    return it == r.handles.end() ? nullptr : &it->second;
}

// The open key behind a handle when it was opened with the right asked for; else null, and rc
// tells why.
const OpenKey *keyWithRight(Registry &r, HKEY key, REGSAM right, OpenKey &rootSlot, LONG &rc)
{
    const OpenKey *k = lookup(r, key, rootSlot);
    rc = !k ? ERROR_INVALID_HANDLE : !(k->access & right) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    return rc == ERROR_SUCCESS ? k : nullptr;
}

bool hasLineBreak(const QByteArray &s)
{
    return s.contains('\n') || s.contains('\r');
}

// The full path of a sub-key; empty levels are dropped.
QByteArray joinPath(const QByteArray &base, const char *subKey)
{
    QByteArray path = base;
    for (const QByteArray &level : QByteArray(subKey ? subKey : "").split('\\')) {
        if (!level.isEmpty())
            path += '\\' + level;
    }
    return path;
}

bool keyExists(Registry &r, const QByteArray &path)
{
    return !path.contains('\\') || currentHive(r).exists(path) || sysview::exists(path);
}

// The key's values: those of the file first, then the system's that the file does not hold.
std::vector<hive::Value> valuesOf(Registry &r, const QByteArray &path)
{
    std::vector<hive::Value> values;
    if (const hive::Key *k = currentHive(r).find(path))
        values = k->values;
    for (const hive::Value &v : sysview::values(path)) {
        if (!hive::findValue(values, v.name))
            values.push_back(v);
    }
    return values;
}

HKEY newHandle(Registry &r, const QByteArray &path, REGSAM access)
{
    const HKEY h = r.nextHandle++;
    r.handles[h] = OpenKey{path, access};
    return h;
}

LONG copyData(const hive::Value &v, DWORD *type, BYTE *data, DWORD *dataSize)
{
    if (type)
        *type = v.type;
    const DWORD need = DWORD(v.data.size());
    if (!data) {
        if (dataSize)
            *dataSize = need;
        return ERROR_SUCCESS;
    }
    if (!dataSize)
        return ERROR_INVALID_PARAMETER;
    if (*dataSize < need) {
        *dataSize = need;
        return ERROR_MORE_DATA;
    }
    memcpy(data, v.data.constData(), need);
    *dataSize = need;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, const char *subKey, DWORD, REGSAM desired, HKEY *result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    OpenKey rootSlot;
    const OpenKey *base = lookup(r, key, rootSlot);
    if (!base)
        return ERROR_INVALID_HANDLE;
    const QByteArray path = joinPath(base->path, subKey);
    if (!keyExists(r, path))
        return ERROR_FILE_NOT_FOUND;
    *result = newHandle(r, path, desired);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const char *subKey, DWORD, const char *, DWORD, REGSAM desired,
                    const void *, HKEY *result, DWORD *disposition)
{
    if (!result || !subKey)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    OpenKey rootSlot;
    const OpenKey *base = lookup(r, key, rootSlot);
    if (!base)
        return ERROR_INVALID_HANDLE;
    if (hasLineBreak(subKey) || QByteArray(subKey).contains(']'))
        return ERROR_INVALID_PARAMETER;
    const QByteArray path = joinPath(base->path, subKey);
    const bool existed = keyExists(r, path);
    if (!existed) {
        const LONG rc = modifyHive(r, [&](hive::Hive &h) {
            h.ensure(path);
            return true;
        });
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = newHandle(r, path, desired);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char *valueName, DWORD *, DWORD *type, BYTE *data,
                     DWORD *dataSize)
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    OpenKey rootSlot;
    LONG rc = ERROR_SUCCESS;
    const OpenKey *k = keyWithRight(r, key, KEY_QUERY_VALUE, rootSlot, rc);
    if (!k)
        return rc;
    const std::vector<hive::Value> values = valuesOf(r, k->path);
    const hive::Value *v = hive::findValue(values, valueName ? valueName : "");
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return copyData(*v, type, data, dataSize);
}

LONG RegEnumValue(HKEY key, DWORD index, char *valueName, DWORD *nameSize, DWORD *, DWORD *type,
                  BYTE *data, DWORD *dataSize)
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    OpenKey rootSlot;
    LONG rc = ERROR_SUCCESS;
    const OpenKey *k = keyWithRight(r, key, KEY_QUERY_VALUE, rootSlot, rc);
    if (!k)
        return rc;
    if (!valueName || !nameSize)
        return ERROR_INVALID_PARAMETER;
    const std::vector<hive::Value> values = valuesOf(r, k->path);
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const hive::Value &v = values[index];
    if (DWORD(v.name.size()) + 1 > *nameSize)
        return ERROR_MORE_DATA;
    memcpy(valueName, v.name.constData(), size_t(v.name.size()));
    valueName[v.name.size()] = '\0';
    *nameSize = DWORD(v.name.size());
    return copyData(v, type, data, dataSize);
}

LONG RegSetValueEx(HKEY key, const char *valueName, DWORD, DWORD type, const BYTE *data,
                   DWORD dataSize)
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    OpenKey rootSlot;
    LONG rc = ERROR_SUCCESS;
    const OpenKey *k = keyWithRight(r, key, KEY_SET_VALUE, rootSlot, rc);
    if (!k)
        return rc;
    const QByteArray name(valueName ? valueName : "");
    if ((!data && dataSize > 0) || hasLineBreak(name))
        return ERROR_INVALID_PARAMETER;
    const QByteArray bytes(reinterpret_cast<const char *>(data), data ? qsizetype(dataSize) : 0);
    const QByteArray path = k->path;
    return modifyHive(r, [&](hive::Hive &h) {
        hive::Key &target = h.ensure(path);
        if (hive::Value *old = hive::findValue(target.values, name)) {
            old->type = type;
            old->data = bytes;
        } else {
            target.values.push_back(hive::Value{name, type, bytes});
        }
        return true;
    });
}

LONG RegCloseKey(HKEY key)
{
    if (rootName(key))
        return ERROR_SUCCESS;
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    return r.handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int regOpenKeyCount()
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    return int(r.handles.size());
}

}  // namespace win
