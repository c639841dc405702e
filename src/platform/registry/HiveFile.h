#pragma once

#include "WinRegistry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace win::hive {

struct Value {
    QByteArray name;  // empty: the key's default value
    DWORD type = REG_NONE;
    QByteArray data;
};

struct Key {
    QByteArray path;  // full path with its root name, levels joined by "\"
    std::vector<Value> values;
};

// The keys of one hive file, in file order. Names are found without regard to case.
class Hive {
public:
    const Key *find(const QByteArray &path) const;
    Key *find(const QByteArray &path);
    // True when the key or one below it is stored.
    bool exists(const QByteArray &path) const;
    // Adds the key and every missing one above it (below the root); returns the key.
    Key &ensure(const QByteArray &path);
    const std::vector<Key> &keys() const { return keys_; }

private:
    std::vector<Key> keys_;
    QHash<QString, size_t> index_;
};

QString foldName(const QByteArray &name);
const Value *findValue(const std::vector<Value> &values, const QByteArray &name);
Value *findValue(std::vector<Value> &values, const QByteArray &name);

// REGEDIT4 text. Lines that cannot be read are skipped.
Hive parse(const QByteArray &text);
QByteArray serialize(const Hive &hive);

}  // namespace win::hive
