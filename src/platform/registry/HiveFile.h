#pragma once

#include "WinRegistry.h"

#include "platform/fs/KeptFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <vector>

namespace win::hive {

struct Value {
    QByteArray name;  // empty: the key's default value
    DWORD type = REG_NONE;
    QByteArray data;
    int first = -1;  // its lines in the file (a long hex value continues over several)
    int last = -1;
};

struct Key {
    QByteArray path;  // full path with its root name, levels joined by "\"
    std::vector<Value> values;
    int after = -1;  // the line a new value goes after; -1: the file has no section of it
};

// A REGEDIT4 hive file as its lines, byte for byte, and the keys they hold, in file order. Lines
// it cannot read (a comment, a broken line, binary bytes, a deleted key's section) stay where
// they are; a change rewrites or adds only the lines of what it changes. Names are found without
// regard to case. Hex data goes on over the next line after a trailing "\" only when that line
// holds hex data, so no line written after a value cut short is ever taken into it.
class Hive {
public:
    static Hive parse(const QByteArray &text);
    QByteArray bytes() const { return fs::joinLines(lines_); }
    // True when the file begins with "REGEDIT4" and every line of it was read.
    bool wellFormed() const { return wellFormed_; }

    const Key *find(const QByteArray &path) const;
    // True when the key or one below it is stored.
    bool exists(const QByteArray &path) const;
    const std::vector<Key> &keys() const { return keys_; }

    // Gives the key a section of its own, and every missing one above it (below the root), at
    // the end of the file; false when the key was already stored.
    bool ensure(const QByteArray &path);
    // Sets a value of the key (made as by ensure); false when it already held these bytes.
    bool setValue(const QByteArray &path, const QByteArray &name, DWORD type,
                  const QByteArray &data);

private:
    Key *findKey(const QByteArray &path);
    Key &addKey(const QByteArray &path);
    void appendSection(Key &key);
    // Replaces `count` lines at `at` with `insert` and moves every index behind them.
    void splice(int at, int count, const QList<fs::Line> &insert);

    QList<fs::Line> lines_;
    std::vector<Key> keys_;
    fs::FoldedIndex index_;  // paths: the key's number
    bool wellFormed_ = false;
};

QString foldName(const QByteArray &name);
const Value *findValue(const std::vector<Value> &values, const QByteArray &name);
Value *findValue(std::vector<Value> &values, const QByteArray &name);

}  // namespace win::hive
