/*
 * Parses a REGEDIT4 text into a Hive that keeps every line as read, plus a list of keys whose
 * values point back at their line ranges, and writes changes as line edits. parse joins hex
 * continuation lines, sorts each joined line by readLine, and records for each key the line after
 * which a new value goes. wellFormed_ ends false on a junk line, a missing header, a zero byte or
 * a value outside any section. setValue goes through ensure and addKey to find or make the key,
 * then splice replaces or inserts lines and shifts every stored line index behind the edit, so
 * keys_ and lines_ stay in step.
 */
#include "HiveFile.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace win::hive {

// Case-folds the UTF-8 text so names compare without regard to case; the system view matches paths
// with it.
QString foldName(const QByteArray &name)
{
    return QString::fromUtf8(name).toCaseFolded();
}

// Linear search on folded names; the first match is returned, so the earliest of two equal names
// wins.
const Value *findValue(const std::vector<Value> &values, const QByteArray &name)
{
    const QByteArray folded = fs::foldedName(name);
    for (const Value &v : values) {
        if (fs::foldedName(v.name) == folded)
            return &v;
    }
    return nullptr;
}

// Reuses the const search and turns the found pointer back into a mutable one by its offset in the
// vector.
Value *findValue(std::vector<Value> &values, const QByteArray &name)
{
    const Value *v = findValue(std::as_const(values), name);
    return v ? &values[size_t(v - values.data())] : nullptr;
}

namespace {

// A quoted REGEDIT4 text starting at pos (on the opening quote); pos ends after the closing one.
bool readQuoted(const QByteArray &line, int &pos, QByteArray &out)
{
    // Fails when pos is not on a quote; a line that ends before a closing quote also fails,
    // leaving out partly filled.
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

// Empty items between commas are skipped, so "01,,02," reads as two bytes; any item that is not
// hex or is above ff fails the whole list.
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

// Picks the type by the prefix; anything unknown fails and makes the line junk.
bool readData(const QByteArray &text, Value &v)
{
    if (text.startsWith('"')) {
        int pos = 0;
        QByteArray s;
        if (!readQuoted(text, pos, s))
            return false;
        v.type = REG_SZ;
        // The quoted text is stored with its terminating zero, as a REG_SZ counts it.
        v.data = s + '\0';
        return true;
    }
    if (text.startsWith("dword:")) {
        bool ok = false;
        // A number past 32 bits or a non-hex byte fails.
        const uint n = text.mid(6).trimmed().toUInt(&ok, 16);
        if (!ok)
            return false;
        v.type = REG_DWORD;
        // The four bytes are copied in host byte order.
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
        // The type between the parentheses is hex, e.g. "hex(2):41,00" gives type 2 with the bytes
        // 'A' and a zero.
        const uint type = text.mid(4, close - 4).toUInt(&ok, 16);
        if (close < 0 || !ok)
            return false;
        v.type = type;
        return readHexBytes(text.mid(close + 2), v.data);
    }
    return false;
}

enum class LineKind { Blank, Header, DeletedKey, Value, Junk };

// What one line (continued lines joined, blanks around it cut) says.
LineKind readLine(const QByteArray &line, QByteArray &path, Value &v)
{
    // Comment and empty lines are Blank, so they stay untouched without marking the file
    // malformed.
    if (line.isEmpty() || line.startsWith(';'))
        return LineKind::Blank;
    if (line.startsWith('[')) {
        // The last ']' closes the header; close <= 1 covers a missing ']' (-1) and "[]".
        const int close = line.lastIndexOf(']');
        if (close <= 1)
            return LineKind::Junk;
        path = line.mid(1, close - 1);
        // A path starting with '-' is a key-deletion section; parse reads its values but gives
        // them to no key.
        return path.startsWith('-') ? LineKind::DeletedKey : LineKind::Header;
    }
    int pos = 0;
    // '@' names the default value, which keeps an empty name.
    if (line.startsWith('@'))
        pos = 1;
    else if (!readQuoted(line, pos, v.name))
        return LineKind::Junk;
    // The '=' must follow the name directly: a blank between them makes the line junk.
    if (pos >= line.size() || line[pos] != '=' || !readData(line.mid(pos + 1), v))
        return LineKind::Junk;
    return LineKind::Value;
}

// Long hex data continues on the next line after a trailing "\".
bool continues(const QByteArray &line)
{
    // The trailing backslash marks a continuation only on a line holding "=hex" that is not a
    // header.
    return line.endsWith('\\') && !line.startsWith('[') && line.contains("=hex");
}

// A line that carries on hex data: hex bytes, commas and blanks, with a trailing "\" when it
// goes on again. Anything else (a blank line, a section, a value, a comment) starts afresh, so
// a value cut short never takes in what follows it.
bool continuesHexData(const QByteArray &line)
{
    // t is the line without surrounding blanks and without one trailing backslash; a line of only
    // "\" or blanks ends the value.
    QByteArray t = line.trimmed();
    if (t.endsWith('\\'))
        t.chop(1);
    if (t.trimmed().isEmpty())
        return false;
    for (char c : t) {
        if (!isxdigit(uchar(c)) && c != ',' && c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// Escapes only backslash and quote, the reverse of readQuoted, so a text written and read back
// keeps its bytes.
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

// Two lowercase hex digits per byte joined by commas: bytes 0x01 and 0xAB give "01,ab"; empty data
// gives an empty list.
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
    // A REG_SZ without its trailing zero, or with a zero or line break inside, goes out as
    // "hex(1):" so its bytes survive.
    if (v.type != REG_SZ || !v.data.endsWith('\0'))
        return false;
    const QByteArray body = v.data.left(v.data.size() - 1);
    return !body.contains('\0') && !body.contains('\n') && !body.contains('\r');
}

QByteArray dataText(const Value &v)
{
    if (isPlainText(v))
        return quoted(v.data.left(v.data.size() - 1));
    // A REG_DWORD of other than four bytes falls to the "hex(4):" form.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t n;
        memcpy(&n, v.data.constData(), 4);
        return "dword:" + QByteArray::number(n, 16).rightJustified(8, '0');
    }
    if (v.type == REG_BINARY)
        return "hex:" + hexList(v.data);
    // Every other type keeps its number, e.g. type 7 with the bytes "a", zero, zero gives
    // "hex(7):61,00,00".
    return "hex(" + QByteArray::number(v.type, 16) + "):" + hexList(v.data);
}

QByteArray entryText(const Value &v)
{
    // An empty name is written as "@", as readLine reads it.
    return (v.name.isEmpty() ? QByteArray("@") : quoted(v.name)) + '=' + dataText(v);
}

}  // namespace

Hive Hive::parse(const QByteArray &text)
{
    Hive h;
    h.lines_ = fs::splitLines(text);
    // The header line is not read as an entry; without it keys are still read, but the file counts
    // as not understood.
    const bool header = !h.lines_.isEmpty() && h.lines_.front().body.trimmed() == "REGEDIT4";
    bool understood = header && !text.contains('\0');
    Key *current = nullptr;
    bool deleted = false;
    // Where each value read so far stands among its key's values, indexed under the key's
    // number: a key of many values is read in time linear in their number.
    fs::FoldedIndex valueAt;
    for (int i = header ? 1 : 0; i < h.lines_.size(); ++i) {
        const int first = i;
        QByteArray line = h.lines_[i].body;
        // Each trailing backslash is dropped, and the next line is taken in only when it holds
        // nothing but hex data; i ends on the last line taken, so first..i is the value's line
        // range.
        while (continues(line)) {
            line.chop(1);
            // Otherwise the following line is read on its own in the next round.
            if (i + 1 >= h.lines_.size() || !continuesHexData(h.lines_[i + 1].body))
                break;
            line += h.lines_[++i].body.trimmed();
        }
        QByteArray path;
        Value v;
        switch (readLine(line.trimmed(), path, v)) {
        case LineKind::Blank:
            break;
        case LineKind::Header:
            current = &h.addKey(path);
            // A repeated section header gets the key already stored from addKey, so values
            // accumulate and new ones go after the later header.
            current->after = first;
            deleted = false;
            break;
        case LineKind::DeletedKey:
            // Values under a deleted key's section are read but kept by no key.
            current = nullptr;
            deleted = true;
            break;
        case LineKind::Value:
            // A value before any section makes the file not understood; one under a deleted
            // section does not.
            understood = understood && (current || deleted);
            if (!current)
                break;
            // The index is keyed by the value name and the key's number, offering the current
            // count as the new position; a result below the count names a value already read.
            if (const int at = valueAt.findOrAdd(
                    v.name, quint64(current - h.keys_.data()), int(current->values.size()),
                    [&](int n) {
                        return size_t(n) < current->values.size()
                               && fs::sameFoldedName(current->values[size_t(n)].name, v.name);
                    });
                size_t(at) < current->values.size()) {
                Value &old = current->values[size_t(at)];
                // A repeated name takes the later line's type, data and lines but keeps its first
                // spelling and place in the order.
                old = Value{old.name, v.type, v.data, first, i};
            } else {
                current->values.push_back(Value{v.name, v.type, v.data, first, i});
            }
            // after follows the last value's last line, so new values go right below the section's
            // existing ones.
            current->after = i;
            break;
        case LineKind::Junk:
            // Junk lines stay in lines_ and still mark the file not understood.
            understood = false;
            break;
        }
    }
    h.wellFormed_ = understood;
    return h;
}

const Key *Hive::find(const QByteArray &path) const
{
    // The callback confirms the index's candidate by comparing folded names.
    const int at = index_.find(path, 0, [&](int n) {
        return fs::sameFoldedName(keys_[size_t(n)].path, path);
    });
    return at < 0 ? nullptr : &keys_[size_t(at)];
}

Key *Hive::findKey(const QByteArray &path)
{
    // Mutable lookup through the const find, converted by offset.
    const Key *k = std::as_const(*this).find(path);
    return k ? &keys_[size_t(k - keys_.data())] : nullptr;
}

bool Hive::exists(const QByteArray &path) const
{
    // Every level above a stored key is in the index too (see addKey).
    return find(path) != nullptr;
}

// The key in the index, and every missing one above it; no line is written for them.
Key &Hive::addKey(const QByteArray &path)
{
    // A stored key is returned as it is, keeping its after.
    if (Key *k = findKey(path))
        return *k;
    const int cut = path.lastIndexOf('\\');
    // Ancestors are registered first, recursively, with after = -1 and no section, which is what
    // lets exists() answer for every level above a stored key.
    if (cut > 0)
        addKey(path.left(cut));
    // push_back may reallocate keys_, so a Key pointer or reference taken before addKey must not
    // be used after it.
    keys_.push_back(Key{path, {}, -1});
    // The findKey check above has ruled out a match, so the always-false callback has the path
    // added under the new key's number.
    index_.findOrAdd(path, 0, int(keys_.size()) - 1, [](int) { return false; });
    return keys_.back();
}

void Hive::appendSection(Key &key)
{
    // New lines take the break lineBreakOf picks from the file's lines, with "\n" as the fallback
    // given.
    const QByteArray nl = fs::lineBreakOf(lines_, "\n");
    // An empty file first gets the REGEDIT4 header.
    if (lines_.isEmpty())
        fs::appendLine(lines_, "REGEDIT4", nl);
    // A blank line goes before the new header; after then points at the header line.
    fs::appendLine(lines_, {}, nl);
    fs::appendLine(lines_, '[' + key.path + ']', nl);
    key.after = int(lines_.size()) - 1;
}

bool Hive::ensure(const QByteArray &path)
{
    // A key that already has a section is left alone; one known only as an ancestor (after == -1)
    // still gets a section.
    const Key *k = find(path);
    if (k && k->after >= 0)
        return false;
    // The levels below the root that are not stored at all get a section each, top down.
    for (int cut = path.indexOf('\\'); cut > 0; cut = path.indexOf('\\', cut + 1)) {
        const QByteArray above = path.left(cut);
        // The root level holds no backslash and never gets a section; levels not stored at all do,
        // top down: with nothing stored, "R\A\B" writes [R\A] and then [R\A\B].
        if (above.contains('\\') && !find(above))
            appendSection(addKey(above));
    }
    appendSection(addKey(path));
    return true;
}

bool Hive::setValue(const QByteArray &path, const QByteArray &name, DWORD type,
                    const QByteArray &data)
{
    // Ensure first, so findKey cannot give null; its result does not matter here.
    ensure(path);
    Key *k = findKey(path);
    Value *old = findValue(k->values, name);
    // The same type and bytes change nothing, and the false return keeps the file from being
    // rewritten.
    if (old && old->type == type && old->data == data)
        return false;
    const QByteArray nl = fs::lineBreakOf(lines_, "\n");
    // An existing value's lines, several for continued hex, become one line in its place; splice
    // moves every later index up by the lines removed.
    if (old) {
        old->type = type;
        old->data = data;
        // A last line without a break keeps having none.
        splice(old->first, old->last - old->first + 1, {{entryText(*old), lines_[old->last].end}});
        return true;
    }
    // A new value goes on the line after the key's last line, below its existing values.
    const int at = k->after + 1;
    // That line gets a break first, in case it was the file's last line and had none.
    fs::endLine(lines_[k->after], nl);
    const Value added{name, type, data, at, at};
    splice(at, 0, {{entryText(added), nl}});
    // Pushed after splice; pushed before, the shift would move the new value's own line numbers by
    // one.
    k->values.push_back(added);
    k->after = at;
    return true;
}

void Hive::splice(int at, int count, const QList<fs::Line> &insert)
{
    lines_.remove(at, count);
    for (qsizetype i = 0; i < insert.size(); ++i)
        lines_.insert(at + i, insert[i]);
    const int added = int(insert.size());
    auto moved = [&](int &line) {
        if (line < at)
            return;
        if (line >= at + count)
            line += added - count;
        else
            line = at + std::min(line - at, std::max(added - 1, 0));
    };
    for (Key &k : keys_) {
        moved(k.after);
        for (Value &v : k.values) {
            moved(v.first);
            moved(v.last);
        }
    }
}

}  // namespace win::hive
