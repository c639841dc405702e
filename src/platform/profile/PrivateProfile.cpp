#include "PrivateProfile.h"

#include "platform/fs/KeptFile.h"

#include <QHash>

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace win {

namespace {

using fs::Line;

// The section name of a "[name]" line; false for any other line.
bool sectionName(QByteArrayView body, QByteArrayView &name)
{
    const QByteArrayView t = body.trimmed();
    if (!t.startsWith('['))
        return false;
    const qsizetype close = t.indexOf(']');
    name = (close < 0 ? t.sliced(1) : t.sliced(1, close - 1)).trimmed();
    return true;
}

// The key name of a "key=value" line, and its value as read; false for any other line.
bool keyLine(QByteArrayView body, QByteArrayView &key, QByteArray *value = nullptr)
{
    const qsizetype eq = body.indexOf('=');
    if (eq < 0 || body.trimmed().startsWith('['))
        return false;
    key = body.first(eq).trimmed();
    if (key.isEmpty() || key.startsWith(';'))
        return false;
    if (value) {
        QByteArrayView v = body.sliced(eq + 1).trimmed();
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.sliced(1, v.size() - 2);
        *value = v.toByteArray();
    }
    return true;
}

bool isComment(QByteArrayView body)
{
    const QByteArrayView t = body.trimmed();
    return t.isEmpty() || t.startsWith(';') || t.startsWith('#');
}

// An INI file as its lines, with an index of its sections and keys built once per parse.
// Reads see the first section of a name only, and in it the first line of a key.
class Profile {
public:
    static Profile parse(const QByteArray &bytes)
    {
        Profile p;
        p.lines_ = fs::splitLines(bytes);
        const bool linesRead = p.index();
        p.wellFormed_ = linesRead && !bytes.contains('\0');
        return p;
    }

    QByteArray bytes() const { return fs::joinLines(lines_); }
    bool wellFormed() const { return wellFormed_; }

    std::optional<QByteArray> value(const char *section, const char *key) const
    {
        const int k = keyAt(find(section), key);
        QByteArrayView name;
        QByteArray v;
        if (k < 0 || !keyLine(lines_[k].body, name, &v))
            return std::nullopt;
        return v;
    }

    QList<QByteArray> sectionNames() const
    {
        QList<QByteArray> names;
        QByteArrayView name;
        for (const Section &s : sections_) {
            if (sectionName(lines_[s.header].body, name))
                names += name.toByteArray();
        }
        return names;
    }

    QList<QByteArray> keyNames(const char *section) const
    {
        QList<QByteArray> names;
        const Section *s = find(section);
        QByteArrayView name;
        for (int i = s ? s->header + 1 : 0; s && i < s->end; ++i) {
            if (keyLine(lines_[i].body, name))
                names += name.toByteArray();
        }
        return names;
    }

    // Sets (null value: deletes) the key, or deletes the section (null key); false when
    // nothing changes.
    bool write(const char *section, const char *key, const char *value)
    {
        const QByteArray nl = fs::lineBreakOf(lines_, "\r\n");
        const Section *s = find(section);
        if (!s) {
            if (!key || !value)
                return false;
            if (!lines_.isEmpty())
                fs::appendLine(lines_, {}, nl);
            fs::appendLine(lines_, '[' + QByteArray(section) + ']', nl);
            fs::appendLine(lines_, QByteArray(key) + '=' + value, nl);
            return reindexed();
        }
        if (!key) {
            lines_.remove(s->header, s->end - s->header);
            return reindexed();
        }
        const int k = keyAt(s, key);
        if (k >= 0)
            return value ? replaceValue(lines_[k], value) : (lines_.removeAt(k), reindexed());
        if (!value)
            return false;
        insertKey(*s, QByteArray(key) + '=' + value, nl);
        return reindexed();
    }

private:
    struct Section {
        int header = 0;  // the "[name]" line
        int end = 0;     // one past its last line
    };

    const Section *find(const char *section) const
    {
        const int i = findSection(section);
        return i < 0 ? nullptr : &sections_[size_t(i)];
    }

    int findSection(QByteArrayView section) const
    {
        return sectionIndex_.find(section, 0, [&](int at) { return isSection(at, section); });
    }

    // Whether section number `at` has this name.
    bool isSection(int at, QByteArrayView section) const
    {
        QByteArrayView name;
        return sectionName(lines_[sections_[size_t(at)].header].body, name)
               && fs::sameFoldedName(name, section);
    }

    // Whether the line is a key of this name in the section.
    bool isKey(int line, const Section &s, QByteArrayView key) const
    {
        QByteArrayView name;
        return line > s.header && line < s.end && keyLine(lines_[line].body, name)
               && fs::sameFoldedName(name, key);
    }

    // The keys are indexed under their section's number.
    quint64 seedOf(const Section &s) const { return quint64(&s - sections_.data()) + 1; }

    // The line of the key's first occurrence in the section; -1 when it has none.
    int keyAt(const Section *s, const char *key) const
    {
        return s ? keyIndex_.find(key, seedOf(*s), [&](int line) { return isKey(line, *s, key); })
                 : -1;
    }

    // Builds the index; true when every line is a section, key, comment or blank line and
    // no key stands before the first section.
    bool index()
    {
        sections_.clear();
        sectionIndex_.clear();
        keyIndex_.clear();
        bool wellFormed = true;
        QByteArrayView name;
        for (int i = 0; i < lines_.size(); ++i) {
            const QByteArray &body = lines_[i].body;
            if (sectionName(body, name)) {
                if (!sections_.empty())
                    sections_.back().end = i;
                const int number = int(sections_.size());
                sections_.push_back(Section{i, i + 1});
                sectionIndex_.findOrAdd(name, 0, number,
                                        [&](int at) { return isSection(at, name); });
            } else if (keyLine(body, name)) {
                if (sections_.empty()) {
                    wellFormed = false;
                    continue;
                }
                Section &s = sections_.back();
                s.end = i + 1;  // for isKey while the section is read
                keyIndex_.findOrAdd(name, seedOf(s), i,
                                    [&](int line) { return isKey(line, s, name); });
            } else if (!isComment(body)) {
                wellFormed = false;
            }
        }
        if (!sections_.empty())
            sections_.back().end = int(lines_.size());
        return wellFormed;
    }

    bool reindexed()
    {
        index();
        return true;
    }

    static bool replaceValue(Line &l, const char *value)
    {
        const QByteArray body = l.body.left(l.body.indexOf('=') + 1) + value;
        const bool changed = body != l.body;
        l.body = body;
        return changed;
    }

    // A new key goes after the section's last line that is not blank.
    void insertKey(const Section &s, const QByteArray &body, const QByteArray &nl)
    {
        int last = s.header;
        for (int i = s.header + 1; i < s.end; ++i) {
            if (!lines_[i].body.trimmed().isEmpty())
                last = i;
        }
        fs::endLine(lines_[last], nl);
        lines_.insert(last + 1, Line{body, nl});
    }

    QList<Line> lines_;
    std::vector<Section> sections_;
    // A name found twice means its first occurrence.
    fs::FoldedIndex sectionIndex_;  // section names: the section's number
    fs::FoldedIndex keyIndex_;      // key names under their section's (seedOf): the key's line
    bool wellFormed_ = false;
};

// Every profile file the program uses, each parsed once per change of it.
struct Profiles {
    std::mutex mutex;
    QHash<QString, fs::KeptFile<Profile>> files;
};

Profiles &profiles()
{
    static Profiles p;
    return p;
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

bool hasLineBreak(const char *s)
{
    return s && (strchr(s, '\r') || strchr(s, '\n'));
}

}  // namespace

uint32_t GetPrivateProfileString(const char *section, const char *key, const char *defaultText,
                                 char *buffer, uint32_t size, const QString &fileName)
{
    Profiles &p = profiles();
    const std::lock_guard guard(p.mutex);
    const Profile &profile = p.files[fileName].current(fileName);
    if (!section)
        return copyList(profile.sectionNames(), buffer, size);
    if (!key)
        return copyList(profile.keyNames(section), buffer, size);
    if (const std::optional<QByteArray> value = profile.value(section, key))
        return copyOut(*value, buffer, size);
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
    const QByteArray s(section);
    const std::optional<QByteArray> k = key ? std::optional<QByteArray>(key) : std::nullopt;
    const std::optional<QByteArray> v = value ? std::optional<QByteArray>(value) : std::nullopt;
    Profiles &p = profiles();
    const std::lock_guard guard(p.mutex);
    const fs::KeptWrite result = p.files[fileName].modify(fileName, [=](Profile &profile) {
        return profile.write(s.constData(), k ? k->constData() : nullptr,
                             v ? v->constData() : nullptr);
    });
    return result == fs::KeptWrite::Written || result == fs::KeptWrite::Unchanged;
}

}  // namespace win
