/*
 * Builds the text columns of one archive list row from an entry's fields: the icon from extension
 * and name rules, the file type from the classes root (cached per extension), the sizes, ratio,
 * saved space, share of the archive and position. Rows come either from fields already decoded
 * (AddListEntry) or from a raw directory record, whose two integers and four NUL-ended texts are
 * parsed here. Overflows and zero divisors throw vb::Error carrying an error number, a source and
 * a text.
 */
#include "archive/ListEntry.h"

#include "archive/KvlFormat.h"
#include "archive/KvlSupport.h"

#include "common/MainMod.h"
#include "common/ModRegDefault.h"
#include "common/ProgramState.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/FileOps.h"

#include <cmath>
#include <limits>

namespace listentry {

namespace {

constexpr int errDivisionByZero = 11;
constexpr int TypeNameLimit = 88;

struct IconRule {
    const char *extensions[4];
    int icon;
};

// Each rule lists up to four lower-case extensions, and the unused slots are null.
const IconRule IconTable[] = {
    {{"abt"}, 1},           {{"avi"}, 5},          {{"bat"}, 6},
    {{"bmp"}, 7},           {{"hox"}, 9},          {{"dll", "sys"}, 14},
    {{"top"}, 15},          {{"exe", "com"}, 16},  {{"ext"}, 17},
    {{"zip"}, 19},          {{"gif"}, 20},         {{"wmf", "tga"}, 21},
    {{"ini", "inf", "css", "dat"}, 23},            {{"jpg", "jpeg"}, 24},
    {{"pwl"}, 25},          {{"mid"}, 26},         {{"mp3"}, 27},
    {{"mpg", "mpe"}, 28},   {{"stp"}, 33},         {{"wav", "wma"}, 34},
    {{"txt", "log", "cfg"}, 35},                   {{"ico"}, 36},
    {{"usr", "user"}, 37},  {{"hlp"}, 38},         {{"htm", "html"}, 39},
};

struct NameRule {
    const char *begins;
    const char *ends;
    int icon;
};

// Matched on the name's first letters and its last three letters, ignoring case.
const NameRule NameRules[] = {
    {"setup", "exe", 33},  {"install", "exe", 33}, {"uninstall", "exe", 33},
    {"readme", "txt", 65}, {"whats new", "txt", 65}, {"help", "txt", 65},
    {"license", "txt", 65}, {"faq", "txt", 65},
};

// Narrows to 32 bits: any value outside the int32_t range throws overflow instead of wrapping.
int32_t toLong(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw vb::Error(vb::errOverflow, "AddListEntry", "Overflow");
    return int32_t(value);
}

// The default value of a classes-root key when it is short enough to be a type name.
bool acceptedTypeName(const QString &value, QString *typeName)
{
    // Values of 88 characters or more are rejected, so the caller tries the next key. An accepted
    // value is cut at its first NUL.
    if (value.size() >= TypeNameLimit)
        return false;
    const qsizetype zero = value.indexOf(QChar(0));
    *typeName = zero < 0 ? value : value.left(zero);
    return true;
}

}  // namespace

// Gives the text after the last dot, lower-cased: "a.tar.GZ" gives "gz". Both a name without a dot
// and a name ending in "." give an empty string.
QString ExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return QString();
    return name.mid(dot + 1).toLower();
}

int IconOf(const QString &name)
{
    const QString extension = ExtensionOf(name);
    // Both tables are scanned to the end, the last match wins, and a name rule overrides the
    // extension rule. For example, "Setup.exe" first gets 16 from exe, then 33 from the setup
    // rule.
    int icon = 36;
    for (const IconRule &rule : IconTable) {
        for (const char *e : rule.extensions) {
            if (e && extension == QLatin1String(e))
                icon = rule.icon;
        }
    }
    const QString lastThree = name.right(3).toLower();
    for (const NameRule &rule : NameRules) {
        const QLatin1String begins(rule.begins);
        if (name.left(begins.size()).toLower() == begins
            && lastThree == QLatin1String(rule.ends))
            icon = rule.icon;
    }
    return icon;
}

QString FileTypeOf(const QString &extension)
{
    if (extension.isEmpty())
        return "No extension";
    QString typeName;
    // The "<ext>file" key is tried before ".<ext>". When neither is usable, "txt" becomes "TXT
    // file".
    if (acceptedTypeName(GetClassesRootDefault(extension + "file"), &typeName))
        return typeName;
    if (acceptedTypeName(GetClassesRootDefault("." + extension), &typeName))
        return typeName;
    return extension.toUpper() + " file";
}

QString FileTypeCache::fileTypeOfStored(QByteArrayView storedName)
{
    std::string extension;
    // Names in plain ASCII are scanned byte by byte, keeping the lower-cased text after the last
    // dot, so "Read.Me.TXT" gives "txt" without decoding. Any byte of 0x80 or above switches to
    // the decoded name and the per-QString cache.
    for (const char c : storedName) {
        if (uchar(c) >= 0x80)
            return fileType(ExtensionOf(kvlsupport::EntryName::fromStored(
                storedName.toByteArray()).text()));
        if (c == '.')
            extension.clear();
        else
            extension += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // Without any dot the whole name was collected, but such a name has no extension.
    if (!storedName.contains('.'))
        extension.clear();
    auto it = asciiTypes_.find(extension);
    if (it == asciiTypes_.end())
        it = asciiTypes_.emplace(extension, fileType(QString::fromLatin1(extension))).first;
    return it->second;
}

QString FileTypeCache::fileType(const QString &extension)
{
    auto it = types_.constFind(extension);
    if (it != types_.constEnd())
        return *it;
    const QString type = FileTypeOf(extension);
    types_.insert(extension, type);
    return type;
}

int32_t RatioOf(int32_t originalSize, int32_t storedSize)
{
    if (originalSize == 0)
        throw vb::Error(errDivisionByZero, "KvlOpen", "Division by zero");
    // Rounds the stored size as a share of the original, capped at 100 so that a grown entry shows
    // 0%. For example, original 200 and stored 50 give w = 25 and a ratio of 75.
    double w = std::nearbyint(100.0 / double(originalSize) * double(storedSize));
    if (w > 100)
        w = 100;
    const double ratio = 100 - w;
    if (ratio > double(std::numeric_limits<int32_t>::max())
        || ratio < double(std::numeric_limits<int32_t>::min()))
        throw vb::Error(vb::errOverflow, "KvlOpen", "Overflow");
    return int32_t(ratio);
}

int32_t OriginalSizeOf(QByteArrayView text)
{
    // Up to nine plain digits always fit; anything else is read as CLng reads it.
    if (text.isEmpty() || text.size() > 9)
        return vb::clng(QString::fromLatin1(text));
    // Nine digits reach at most 999,999,999, which is below int32_t's limit, so this loop cannot
    // overflow.
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return vb::clng(QString::fromLatin1(text));
        value = value * 10 + (c - '0');
    }
    return value;
}

void CheckRow(int32_t originalSize, int32_t storedSize, qint64 archiveLength)
{
    // Runs the same overflow checks and the same zero-length check as building the row, without
    // building it.
    const int32_t d = toLong(int64_t(originalSize) - int64_t(storedSize));
    if (d < 0)
        toLong(-int64_t(d));
    if (archiveLength == 0)
        throw vb::Error(errDivisionByZero, "AddListEntry", "Division by zero");
}

QString SizeText(int32_t bytes)
{
    return FormatByteSize(bytes) + "  (" + QString::number(bytes) + ") bytes";
}

QString SavedSpaceText(int32_t originalSize, int32_t storedSize, int *icon)
{
    // A stored size larger than the original is shown as lost space with its own icon. Equal sizes
    // get a third icon.
    const int32_t d = toLong(int64_t(originalSize) - int64_t(storedSize));
    if (d < 0) {
        *icon = 67;
        return "Lost " + SizeText(toLong(-int64_t(d)));
    }
    *icon = d > 0 ? 66 : 68;
    return SizeText(d);
}

QString ShareText(double share)
{
    const QString text = vb::cstr(share);
    // A share below 0.0001 is written in exponent form, whose cut text ("1.58" for 1.58E-05,
    // "5E-0" for 5E-05) reads as a far larger share: it is cut in its plain decimal form.
    if (text.contains('E'))
        return "0.00";
    const qsizetype dot = text.indexOf('.');
    // Keeps two decimals by cutting, not rounding: "12.3456" gives "12.34", while a whole number
    // such as "100" is cut to four characters.
    if (dot >= 0)
        return text.left(dot + 3);
    return text.left(4);
}

ListEntryRow BuildRow(const kvlsupport::EntryName &name, int32_t dataPosition,
                      int32_t storedSize, const QString &sizeText, const QString &created,
                      int32_t ratio, const QString &added, int32_t originalSize,
                      qint64 archiveLength, int fileNumber, FileTypeCache *types)
{
    ListEntryRow row;
    row.name = name.text();
    row.storedName = name.stored();
    row.icon = IconOf(row.name);
    const QString extension = ExtensionOf(row.name);
    row.fileType = types ? types->fileType(extension) : FileTypeOf(extension);
    row.size = sizeText;
    row.ratio = QString::number(ratio) + "%";
    row.packed = SizeText(storedSize);
    row.savedSpace = SavedSpaceText(originalSize, storedSize, &row.savedSpaceIcon);
    if (archiveLength == 0)
        throw vb::Error(errDivisionByZero, "AddListEntry", "Division by zero");
    row.share = ShareText(double(storedSize) / double(archiveLength) * 100) + "%";
    row.created = created;
    row.added = added;
    row.offset = QString::number(dataPosition);
    row.fileNumber = QString::number(fileNumber);
    return row;
}

ListEntryRow BuildRow(const ListEntryRecord &record, int fileNumber)
{
    // record.bytes holds the data position and the stored size as little-endian 32-bit integers.
    // After them come the name, created, original size and added texts, each ended by a NUL.
    const char *p = record.bytes.data();
    const int32_t dataPosition = kvl::ReadInt32LE(p);
    const int32_t storedSize = kvl::ReadInt32LE(p + 4);
    QByteArrayView texts[4];
    p += 8;
    for (QByteArrayView &text : texts) {
        text = QByteArrayView(p, qstrlen(p));
        p += text.size() + 1;
    }
    const int32_t originalSize = OriginalSizeOf(texts[2]);
    // The size column shows the digits as they were stored rather than reprinting the parsed
    // number.
    const QString sizeText =
        FormatByteSize(originalSize) + "  (" + QString::fromLatin1(texts[2]) + ") bytes";
    ListEntryRow row;
    row.name = kvlsupport::storedText(texts[0].toByteArray());
    row.storedName = texts[0].toByteArray();
    row.icon = IconOf(row.name);
    row.fileType = record.fileType;
    row.size = sizeText;
    row.ratio = QString::number(RatioOf(originalSize, storedSize)) + "%";
    row.packed = SizeText(storedSize);
    row.savedSpace = SavedSpaceText(originalSize, storedSize, &row.savedSpaceIcon);
    row.share = ShareText(double(storedSize) / double(record.archiveLength) * 100) + "%";
    row.created = kvlsupport::storedText(texts[1].toByteArray());
    row.added = kvlsupport::storedText(texts[3].toByteArray());
    row.offset = QString::number(dataPosition);
    row.fileNumber = QString::number(fileNumber);
    return row;
}

}  // namespace listentry

void ArchiveWindow::AppendListRecord(const ListEntryRecord &record)
{
    // Row numbers start at 1: the new row's number is the current count plus one.
    AppendListRow(listentry::BuildRow(record, ListRowCount() + 1));
}

void AddListEntry(ProgramState &state, ArchiveWindow &window,
                  const kvlsupport::EntryName &name, int32_t dataPosition, int32_t storedSize,
                  const QString &sizeText, const QString &created, int32_t ratio,
                  const QString &added, int32_t originalSize,
                  listentry::FileTypeCache *types, qint64 archiveLength)
{
    // A negative archiveLength means the length of state.CurrentArchivePath is read here.
    if (archiveLength < 0)
        archiveLength = vb::fileLen(state.CurrentArchivePath);
    window.AppendListRow(listentry::BuildRow(name, dataPosition, storedSize, sizeText, created,
                                             ratio, added, originalSize, archiveLength,
                                             window.ListRowCount() + 1, types));
    window.SetMenusFilesPresent();
    window.ShowArchiveStatus();
}
