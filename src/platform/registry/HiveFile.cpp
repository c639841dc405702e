#include "HiveFile.h"

#include <QList>
#include <cstring>
#include <utility>

namespace win::hive {

QString foldName(const QByteArray &name)
{
    return QString::fromUtf8(name).toCaseFolded();
}

const Value *findValue(const std::vector<Value> &values, const QByteArray &name)
{
    const QString folded = foldName(name);
    for (const Value &v : values) {
        if (foldName(v.name) == folded)
            return &v;
    }
    return nullptr;
}

Value *findValue(std::vector<Value> &values, const QByteArray &name)
{
    const Value *v = findValue(std::as_const(values), name);
    return v ? &values[size_t(v - values.data())] : nullptr;
}

const Key *Hive::find(const QByteArray &path) const
{
    auto it = index_.constFind(foldName(path));
    return it == index_.constEnd() ? nullptr : &keys_[*it];
}

Key *Hive::find(const QByteArray &path)
{
    auto it = index_.constFind(foldName(path));
    return it == index_.constEnd() ? nullptr : &keys_[*it];
}

bool Hive::exists(const QByteArray &path) const
{
    if (find(path))
        return true;
    const QString prefix = foldName(path) + '\\';
    for (auto it = index_.constBegin(); it != index_.constEnd(); ++it) {
        if (it.key().startsWith(prefix))
            return true;
    }
    return false;
}

Key &Hive::ensure(const QByteArray &path)
{
    if (Key *k = find(path))
        return *k;
    const int cut = path.lastIndexOf('\\');
    if (cut > 0)
        ensure(path.left(cut));
    keys_.push_back(Key{path, {}});
    index_.insert(foldName(path), keys_.size() - 1);
    return keys_.back();
}

namespace {

// A quoted REGEDIT4 text starting at pos (on the opening quote); pos ends after the closing one.
bool readQuoted(const QByteArray &line, int &pos, QByteArray &out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '\\' && pos + 1 < line.size()) {
            out += line[++pos];
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

bool readHexBytes(const QByteArray &text, QByteArray &out)
{
    out.clear();
    for (const QByteArray &part : text.split(',')) {
        const QByteArray t = part.trimmed();
        if (t.isEmpty())
            continue;
        bool ok = false;
        const uint b = t.toUInt(&ok, 16);
        if (!ok || b > 0xFF)
            return false;
        out += char(b);
    }
    return true;
}

bool readData(const QByteArray &text, Value &v)
{
    if (text.startsWith('"')) {
        int pos = 0;
        QByteArray s;
        if (!readQuoted(text, pos, s))
            return false;
        v.type = REG_SZ;
        v.data = s + '\0';
        return true;
    }
    if (text.startsWith("dword:")) {
        bool ok = false;
        const uint n = text.mid(6).trimmed().toUInt(&ok, 16);
        if (!ok)
            return false;
        v.type = REG_DWORD;
        v.data = QByteArray(reinterpret_cast<const char *>(&n), 4);
        return true;
    }
    if (text.startsWith("hex:")) {
        v.type = REG_BINARY;
        return readHexBytes(text.mid(4), v.data);
    }
    if (text.startsWith("hex(")) {
        const int close = text.indexOf("):");
        bool ok = false;
        const uint type = text.mid(4, close - 4).toUInt(&ok, 16);
        if (close < 0 || !ok)
            return false;
        v.type = type;
        return readHexBytes(text.mid(close + 2), v.data);
    }
    return false;
}

QList<QByteArray> joinedLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    QByteArray pending;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!pending.isEmpty())
            line = pending + line.trimmed();
        pending.clear();
        // Long hex data continues on the next line after a trailing "\".
        if (line.endsWith('\\') && !line.startsWith('[') && line.contains("=hex")) {
            pending = line.left(line.size() - 1);
            continue;
        }
        lines += line;
    }
    if (!pending.isEmpty())
        lines += pending;
    return lines;
}

}  // namespace

Hive parse(const QByteArray &text)
{
    Hive hive;
    Key *current = nullptr;
    for (const QByteArray &raw : joinedLines(text)) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            const int close = line.lastIndexOf(']');
            const QByteArray path = line.mid(1, close - 1);
            current = (close > 1 && !path.startsWith('-')) ? &hive.ensure(path) : nullptr;
            continue;
        }
        if (!current || line.isEmpty() || line.startsWith(';'))
            continue;
        Value v;
        int pos = 0;
        if (line.startsWith('@')) {
            pos = 1;
        } else if (!readQuoted(line, pos, v.name)) {
            continue;
        }
        if (pos >= line.size() || line[pos] != '=' || !readData(line.mid(pos + 1), v))
            continue;
        if (Value *old = findValue(current->values, v.name))
            *old = Value{old->name, v.type, v.data};
        else
            current->values.push_back(v);
    }
    return hive;
}

namespace {

QByteArray quoted(const QByteArray &s)
{
    QByteArray out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

QByteArray hexList(const QByteArray &data)
{
    QByteArray out;
    for (int i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        out += QByteArray::number(uchar(data[i]), 16).rightJustified(2, '0');
    }
    return out;
}

// A REG_SZ is written as a quoted text when it reads back byte for byte: one terminating zero,
// no other zero and no line break inside.
bool isPlainText(const Value &v)
{
    if (v.type != REG_SZ || !v.data.endsWith('\0'))
        return false;
    const QByteArray body = v.data.left(v.data.size() - 1);
    return !body.contains('\0') && !body.contains('\n') && !body.contains('\r');
}

QByteArray dataText(const Value &v)
{
    if (isPlainText(v))
        return quoted(v.data.left(v.data.size() - 1));
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t n;
        memcpy(&n, v.data.constData(), 4);
        return "dword:" + QByteArray::number(n, 16).rightJustified(8, '0');
    }
    if (v.type == REG_BINARY)
        return "hex:" + hexList(v.data);
    return "hex(" + QByteArray::number(v.type, 16) + "):" + hexList(v.data);
}

}  // namespace

QByteArray serialize(const Hive &hive)
{
    QByteArray out = "REGEDIT4\n";
    for (const Key &k : hive.keys()) {
        out += "\n[" + k.path + "]\n";
        for (const Value &v : k.values)
            out += (v.name.isEmpty() ? QByteArray("@") : quoted(v.name)) + '=' + dataText(v) + '\n';
    }
    return out;
}

}  // namespace win::hive
