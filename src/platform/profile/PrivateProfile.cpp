#include "PrivateProfile.h"

#include "platform/fs/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cstring>

namespace win {

namespace {

// One line of the file: its bytes with the line break they end with (none on a last line).
struct Line {
    QByteArray body;
    QByteArray end;
};

QList<Line> splitLines(const QByteArray &bytes)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0) {
            lines += Line{bytes.mid(start), {}};
            break;
        }
        const bool crlf = nl > start && bytes[nl - 1] == '\r';
        lines += Line{bytes.mid(start, nl - start - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"};
        start = nl + 1;
    }
    return lines;
}

QByteArray joinLines(const QList<Line> &lines)
{
    QByteArray out;
    for (const Line &l : lines)
        out += l.body + l.end;
    return out;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line; false for any other line.
bool sectionName(const QByteArray &body, QByteArray &name)
{
    const QByteArray t = body.trimmed();
    if (!t.startsWith('['))
        return false;
    const qsizetype close = t.indexOf(']');
    name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

// The key name of a "key=value" line, and its value as read; false for any other line.
bool keyLine(const QByteArray &body, QByteArray &key, QByteArray *value = nullptr)
{
    const qsizetype eq = body.indexOf('=');
    if (eq < 0 || body.trimmed().startsWith('['))
        return false;
    key = body.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(';'))
        return false;
    if (value) {
        QByteArray v = body.mid(eq + 1).trimmed();
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

// Index of the first line of the named section, or -1.
int findSection(const QList<Line> &lines, const QByteArray &section)
{
    QByteArray name;
    for (int i = 0; i < lines.size(); ++i) {
        if (sectionName(lines[i].body, name) && sameName(name, section))
            return i;
    }
    return -1;
}

// One past the last line of the section that starts at line s.
int sectionEnd(const QList<Line> &lines, int s)
{
    QByteArray name;
    int i = s + 1;
    while (i < lines.size() && !sectionName(lines[i].body, name))
        ++i;
    return i;
}

int findKey(const QList<Line> &lines, int s, int end, const QByteArray &key, QByteArray *value)
{
    QByteArray name;
    for (int i = s + 1; i < end; ++i) {
        if (keyLine(lines[i].body, name, value) && sameName(name, key))
            return i;
    }
    return -1;
}

bool readFile(const QString &fileName, QByteArray &bytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return true;
}

uint32_t copyOut(const QByteArray &text, char *buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return 0;
    const uint32_t n = std::min<uint32_t>(uint32_t(text.size()), size - 1);
    memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
    return n;
}

// A list of names, each ended by a zero and the whole by a second zero, cut to the buffer.
uint32_t copyList(const QList<QByteArray> &names, char *buffer, uint32_t size)
{
    if (!buffer || size < 2)
        return copyOut({}, buffer, size);
    QByteArray list;
    for (const QByteArray &n : names)
        list += n + '\0';
    if (uint32_t(list.size()) + 1 > size) {
        list.truncate(size - 2);
        list += '\0';
    }
    memcpy(buffer, list.constData(), size_t(list.size()));
    buffer[list.size()] = '\0';
    return list.isEmpty() ? 0 : uint32_t(list.size());
}

QList<QByteArray> sectionNames(const QList<Line> &lines)
{
    QList<QByteArray> names;
    QByteArray name;
    for (const Line &l : lines) {
        if (sectionName(l.body, name))
            names += name;
    }
    return names;
}

QList<QByteArray> keyNames(const QList<Line> &lines, int s)
{
    QList<QByteArray> names;
    QByteArray name;
    for (int i = s + 1; s >= 0 && i < sectionEnd(lines, s); ++i) {
        if (keyLine(lines[i].body, name))
            names += name;
    }
    return names;
}

bool hasLineBreak(const char *s)
{
    return s && (strchr(s, '\r') || strchr(s, '\n'));
}

// The line break the file already uses; a new file gets CR LF.
QByteArray lineBreakOf(const QList<Line> &lines)
{
    for (const Line &l : lines) {
        if (!l.end.isEmpty())
            return l.end;
    }
    return "\r\n";
}

// Applies the write to the lines; false when nothing changes.
bool applyWrite(QList<Line> &lines, const char *section, const char *key, const char *value)
{
    const QByteArray nl = lineBreakOf(lines);
    const int s = findSection(lines, section);
    if (s < 0) {
        if (!key || !value)
            return false;
        if (!lines.isEmpty()) {
            if (lines.last().end.isEmpty())
                lines.last().end = nl;
            lines += Line{{}, nl};
        }
        lines += Line{'[' + QByteArray(section) + ']', nl};
        lines += Line{QByteArray(key) + '=' + value, nl};
        return true;
    }
    const int end = sectionEnd(lines, s);
    if (!key) {
        lines.remove(s, end - s);
        return true;
    }
    const int k = findKey(lines, s, end, key, nullptr);
    if (k >= 0) {
        if (!value) {
            lines.removeAt(k);
            return true;
        }
        Line &l = lines[k];
        const QByteArray body = l.body.left(l.body.indexOf('=') + 1) + value;
        const bool changed = body != l.body;
        l.body = body;
        return changed;
    }
    if (!value)
        return false;
    int last = s;
    for (int i = s + 1; i < end; ++i) {
        if (!lines[i].body.trimmed().isEmpty())
            last = i;
    }
    if (lines[last].end.isEmpty())
        lines[last].end = nl;
    lines.insert(last + 1, Line{QByteArray(key) + '=' + value, nl});
    return true;
}

}  // namespace

uint32_t GetPrivateProfileString(const char *section, const char *key, const char *defaultText,
                                 char *buffer, uint32_t size, const QString &fileName)
{
    QByteArray bytes;
    const bool present = readFile(fileName, bytes);
    const QList<Line> lines = splitLines(bytes);
    if (!section)
        return copyList(sectionNames(lines), buffer, size);
    const int s = present ? findSection(lines, section) : -1;
    if (!key)
        return copyList(keyNames(lines, s), buffer, size);
    QByteArray value;
    if (s >= 0 && findKey(lines, s, sectionEnd(lines, s), key, &value) >= 0)
        return copyOut(value, buffer, size);
    QByteArray fallback(defaultText ? defaultText : "");
    while (fallback.endsWith(' '))
        fallback.chop(1);
    return copyOut(fallback, buffer, size);
}

bool WritePrivateProfileString(const char *section, const char *key, const char *value,
                               const QString &fileName)
{
    if (!section || hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    const QString target = fs::writeTarget(fileName);
    const fs::FileLock lock(target);
    if (!lock.isLocked())
        return false;
    QByteArray bytes;
    // A file that is there but cannot be read is never replaced by a new one.
    if (!readFile(target, bytes) && QFileInfo::exists(target))
        return false;
    QList<Line> lines = splitLines(bytes);
    return !applyWrite(lines, section, key, value)
           || fs::replaceFileAtomically(target, joinLines(lines));
}

}  // namespace win
