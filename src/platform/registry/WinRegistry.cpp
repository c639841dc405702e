/*
 * Implements the registry calls over one process-wide Registry: a handle table mapping numbers
 * from 0x1000 up to full key paths and their rights, the hive file kept by fs::KeptFile, and the
 * batch state. Each call takes the mutex and resolves the handle, the predefined roots being
 * always valid. Reads go through currentHive and valuesOf, which puts the system view behind the
 * file's values; writes go through modifyHive as change functions, so they can be replayed on a
 * newer read of the file. Inside a RegBatch changes go to an in-memory copy and are replayed
 * together when the outermost batch ends.
 */
#include "WinRegistry.h"

#include "HiveFile.h"
#include "SystemView.h"
#include "platform/fs/KeptFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace win {

namespace {

struct OpenKey {
    QByteArray path;  // full path with the root name
    // Rights as asked when the key was opened; only KEY_QUERY_VALUE and KEY_SET_VALUE are checked.
    REGSAM access = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<HKEY, OpenKey> handles;
    // Handles count up from here, above the 0 that failed opens return and below the predefined
    // roots.
    HKEY nextHandle = 0x1000;
    fs::KeptFile<hive::Hive> file;
    // A batch's hive: the file as it was read, with the batch's changes; they reach the file
    // when the outermost batch ends.
    int batchDepth = 0;
    std::optional<hive::Hive> batched;
    std::vector<fs::KeptFile<hive::Hive>::Change> batchChanges;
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

// The hive as the file holds it now, with the changes kept in memory (and a batch's).
const hive::Hive &currentHive(Registry &r)
{
    // Once a batch has written, reads see its copy, so another instance's writes do not show until
    // the batch ends.
    return r.batched ? *r.batched : r.file.current(hivePath());
}

// Writes the change to the file, which is read first when it changed.
LONG writeHive(Registry &r, const fs::KeptFile<hive::Hive>::Change &change)
{
    const QString path = hivePath();
    // The parent folder is made only when the file is missing.
    if (!fs::stampOf(path).present)
        QDir().mkpath(QFileInfo(path).absolutePath());
    // 0600: a new file is readable and writable only by its owner.
    switch (r.file.modify(path, change, 0600)) {
    case fs::KeptWrite::Unchanged:
    case fs::KeptWrite::Written:
    // A value kept only in memory still counts as success.
    case fs::KeptWrite::InMemory:
        return ERROR_SUCCESS;
    case fs::KeptWrite::Unreadable:
        return ERROR_ACCESS_DENIED;
    case fs::KeptWrite::Failed:
        break;
    }
    return ERROR_WRITE_FAULT;
}

// One change of the hive; it keeps the values it is given, as it may be replayed on a new read.
// Within a batch it is kept for the batch's one write, when it changed something.
LONG modifyHive(Registry &r, const fs::KeptFile<hive::Hive>::Change &change)
{
    if (r.batchDepth == 0)
        return writeHive(r, change);
    // The batch copy is taken from the file at the batch's first write.
    if (!r.batched)
        r.batched = r.file.current(hivePath());
    // Only changes that altered the copy are kept for the replay.
    if (change(*r.batched))
        r.batchChanges.push_back(change);
    return ERROR_SUCCESS;
}

// The batch's changes, in their order, as one change of the file.
void writeBatch(Registry &r)
{
    // Moved out and reset before writing, so the batch state is clear whatever the write does.
    const std::vector<fs::KeptFile<hive::Hive>::Change> changes = std::move(r.batchChanges);
    r.batchChanges.clear();
    r.batched.reset();
    if (changes.empty())
        return;
    // The replay reports a change when any step altered the freshly read hive, so a batch whose
    // values the file already holds causes no rewrite; the write's result is dropped.
    writeHive(r, [changes](hive::Hive &h) {
        bool changed = false;
        for (const auto &change : changes)
            changed = change(h) || changed;
        return changed;
    });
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
    // A root is filled into the caller's slot on each call, so roots need no table entry.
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
    // An unknown handle gives ERROR_INVALID_HANDLE, a known one lacking the right
    // ERROR_ACCESS_DENIED.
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
    // Empty levels are dropped, so a doubled or trailing backslash adds no level; a null subKey
    // gives the base itself.
    for (const QByteArray &level : QByteArray(subKey ? subKey : "").split('\\')) {
        if (!level.isEmpty())
            path += '\\' + level;
    }
    return path;
}

bool keyExists(Registry &r, const QByteArray &path)
{
    // A path without a backslash is a bare root and always exists; any other exists when the file
    // or the system view holds it or a key below it.
    return !path.contains('\\') || currentHive(r).exists(path) || sysview::exists(path);
}

// The key's values: those of the file first, then the system's that the file does not hold.
std::vector<hive::Value> valuesOf(Registry &r, const QByteArray &path)
{
    // File values come first and hide a system value of the same folded name; the system's others
    // follow in their fixed order.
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
    // With data null only the size is told; the type is set in every case, ERROR_MORE_DATA
    // included.
    if (!data) {
        if (dataSize)
            *dataSize = need;
        return ERROR_SUCCESS;
    }
    if (!dataSize)
        return ERROR_INVALID_PARAMETER;
    // A short buffer gets ERROR_MORE_DATA and the size needed: a REG_SZ "ab" needs 3 bytes.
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
    // A line break or ']' in the sub-key would break the "[path]" header line, so they are refused
    // before anything is written.
    if (hasLineBreak(subKey) || QByteArray(subKey).contains(']'))
        return ERROR_INVALID_PARAMETER;
    const QByteArray path = joinPath(base->path, subKey);
    // A key the system view holds counts as existing and gets no section in the file.
    const bool existed = keyExists(r, path);
    if (!existed) {
        // The change captures the path by value so it can be replayed on a newer read.
        const LONG rc = modifyHive(r, [path](hive::Hive &h) { return h.ensure(path); });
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
    // A null or empty valueName finds the default value, stored under the empty name.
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
    // Rights are checked before the arguments, so a key lacking KEY_QUERY_VALUE gives
    // ERROR_ACCESS_DENIED even with null arguments.
    if (!valueName || !nameSize)
        return ERROR_INVALID_PARAMETER;
    const std::vector<hive::Value> values = valuesOf(r, k->path);
    // index counts over the merged list, file values first.
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const hive::Value &v = values[index];
    // The name needs room for its zero: a 3-character name needs *nameSize of at least 4.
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
    // Null data with size 0 stores an empty value; a line break in the name would split the entry
    // line.
    if ((!data && dataSize > 0) || hasLineBreak(name))
        return ERROR_INVALID_PARAMETER;
    const QByteArray bytes(reinterpret_cast<const char *>(data), data ? qsizetype(dataSize) : 0);
    // Path, name and bytes are copied into the change, which keeps nothing the caller or the
    // handle table owns.
    const QByteArray path = k->path;
    return modifyHive(r, [path, name, type, bytes](hive::Hive &h) {
        return h.setValue(path, name, type, bytes);
    });
}

LONG RegCloseKey(HKEY key)
{
    // Roots are not in the table, so closing one always succeeds.
    if (rootName(key))
        return ERROR_SUCCESS;
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    return r.handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

RegBatch::RegBatch()
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    // Only counts; the batch copy is taken at the first write.
    ++r.batchDepth;
}

RegBatch::~RegBatch()
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    // The outermost end writes the batch under the mutex.
    if (--r.batchDepth == 0)
        writeBatch(r);
}

int regOpenKeyCount()
{
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    return int(r.handles.size());
}

}  // namespace win
