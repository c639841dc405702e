// The registry hive: any bytes parse and are kept byte for byte; the changes a start makes (and
// one to a key the file holds) are found again by the next read, which then has nothing to add,
// and every value and every line the file held before is still there. Nothing crashes.
#include "platform/fs/KeptFile.h"
#include "platform/registry/HiveFile.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace win;

namespace {

struct Change {
    QByteArray path, name;
    DWORD type;
    QByteArray data;
};

struct Seen {
    QByteArray path, name;
    DWORD type;
    QByteArray data;
};

// Every line of `before` but the `replaced` ones stands in `after` in its order, byte for byte.
bool keepsEveryLine(const QByteArray &before, const std::vector<bool> &replaced,
                    const QByteArray &after)
{
    const QList<fs::Line> kept = fs::splitLines(after);
    const QList<fs::Line> lines = fs::splitLines(before);
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (replaced[size_t(i)])
            continue;
        while (at < kept.size() && kept[at].body != lines[i].body)
            ++at;
        if (at++ >= kept.size())
            return false;
    }
    return true;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return hive::foldName(a) == hive::foldName(b);
}

bool changedByUs(const std::vector<Change> &changes, const Seen &s)
{
    for (const Change &c : changes) {
        if (sameName(c.path, s.path) && sameName(c.name, s.name))
            return true;
    }
    return false;
}

const hive::Value *lookUp(const hive::Hive &h, const QByteArray &path, const QByteArray &name)
{
    const hive::Key *k = h.find(path);
    return k ? hive::findValue(k->values, name) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    hive::Hive h = hive::Hive::parse(input);
    if (h.bytes() != input)
        abort();
    std::vector<Seen> seen;
    for (const hive::Key &k : h.keys()) {
        if (const hive::Key *found = h.find(k.path); found != &k)
            abort();
        for (const hive::Value &v : k.values)
            seen.push_back({k.path, v.name, v.type, v.data});
    }

    std::vector<Change> changes = {
        {"HKEY_CLASSES_ROOT\\.Kvl", "", REG_SZ, QByteArray("KvlFile", 8)},
        {"HKEY_CLASSES_ROOT\\KvlFile\\DefaultIcon", "", REG_SZ, QByteArray("/x/hoxley,0", 12)},
        {"HKEY_CLASSES_ROOT\\KvlFile", "", REG_SZ, QByteArray("Kordavel file", 14)},
    };
    for (const hive::Key &k : h.keys()) {
        // A key the file holds a section of, and whose name a section line can carry.
        if (k.after >= 0 && !k.path.contains('\n') && !k.path.contains('\r')
            && !k.path.contains(']') && !k.path.startsWith('-')) {
            changes.push_back({k.path, "fuzz added", REG_BINARY, QByteArray("\x01\\\"", 3)});
            break;
        }
    }
    // The lines of the values the changes replace.
    std::vector<bool> replaced(size_t(fs::splitLines(input).size()), false);
    for (const Change &c : changes) {
        if (const hive::Value *v = lookUp(h, c.path, c.name)) {
            for (int i = v->first; i <= v->last; ++i)
                replaced[size_t(i)] = true;
        }
    }
    for (const Change &c : changes)
        h.setValue(c.path, c.name, c.type, c.data);
    const QByteArray after = h.bytes();
    if (!keepsEveryLine(input, replaced, after))
        abort();

    // The next read: what was there, and what was added, once.
    hive::Hive next = hive::Hive::parse(after);
    for (const Seen &s : seen) {
        if (changedByUs(changes, s))
            continue;
        const hive::Value *v = lookUp(next, s.path, s.name);
        if (!v || v->type != s.type || v->data != s.data)
            abort();
    }
    for (const Change &c : changes) {
        const hive::Value *v = lookUp(next, c.path, c.name);
        if (!v || v->type != c.type || v->data != c.data)
            abort();
        if (next.setValue(c.path, c.name, c.type, c.data))
            abort();
    }
    if (next.bytes() != after)
        abort();
    return 0;
}
