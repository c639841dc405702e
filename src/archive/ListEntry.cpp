#include "archive/ListEntry.h"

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

const NameRule NameRules[] = {
    {"setup", "exe", 33},  {"install", "exe", 33}, {"uninstall", "exe", 33},
    {"readme", "txt", 65}, {"whats new", "txt", 65}, {"help", "txt", 65},
    {"license", "txt", 65}, {"faq", "txt", 65},
};

int32_t toLong(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw vb::Error(vb::errOverflow, "AddListEntry", "Overflow");
    return int32_t(value);
}

// The default value of a classes-root key when it is short enough to be a type name.
bool acceptedTypeName(const QString &value, QString *typeName)
{
    if (value.size() >= TypeNameLimit)
        return false;
    const qsizetype zero = value.indexOf(QChar(0));
    *typeName = zero < 0 ? value : value.left(zero);
    return true;
}

}  // namespace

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
    if (acceptedTypeName(GetClassesRootDefault(extension + "file"), &typeName))
        return typeName;
    if (acceptedTypeName(GetClassesRootDefault("." + extension), &typeName))
        return typeName;
    return extension.toUpper() + " file";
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
    double w = std::nearbyint(100.0 / double(originalSize) * double(storedSize));
    if (w > 100)
        w = 100;
    const double ratio = 100 - w;
    if (ratio > double(std::numeric_limits<int32_t>::max())
        || ratio < double(std::numeric_limits<int32_t>::min()))
        throw vb::Error(vb::errOverflow, "KvlOpen", "Overflow");
    return int32_t(ratio);
}

QString SizeText(int32_t bytes)
{
    return FormatByteSize(bytes) + "  (" + QString::number(bytes) + ") bytes";
}

QString SavedSpaceText(int32_t originalSize, int32_t storedSize, int *icon)
{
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
    const qsizetype dot = text.indexOf('.');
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

}  // namespace listentry

void AddListEntry(ProgramState &state, ArchiveWindow &window,
                  const kvlsupport::EntryName &name, int32_t dataPosition, int32_t storedSize,
                  const QString &sizeText, const QString &created, int32_t ratio,
                  const QString &added, int32_t originalSize,
                  listentry::FileTypeCache *types, qint64 archiveLength)
{
    if (archiveLength < 0)
        archiveLength = vb::fileLen(state.CurrentArchivePath);
    window.AppendListRow(listentry::BuildRow(name, dataPosition, storedSize, sizeText, created,
                                             ratio, added, originalSize, archiveLength,
                                             window.ListRowCount() + 1, types));
    window.SetMenusFilesPresent();
    window.ShowArchiveStatus();
}
