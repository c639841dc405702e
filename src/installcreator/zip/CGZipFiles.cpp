#include "CGZipFiles.h"

#include "platform/vb/Error.h"

namespace {
constexpr int errAlreadyListed = vb::vbObjectError + 2001;
constexpr int errNotListed = vb::vbObjectError + 2002;
}  // namespace

CGZipFiles::CGZipFiles(CodeModule &module) : module_(module) {}

qsizetype CGZipFiles::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < names_.size(); ++i) {
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The name the zip library stores the entry under: a full path, or a name that climbs out with
// "..", goes in under its bare name; any other name under itself, without "." and empty parts.
QString CGZipFiles::storedName(const QString &name)
{
    const QStringList parts = QString(name).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    if (name.startsWith('/') || name.startsWith('\\') || parts.contains(".."))
        return parts.isEmpty() ? QString() : parts.last();
    QStringList kept = parts;
    kept.removeAll(".");
    return kept.join('/');
}

// A name listed already under the name it would be stored under counts as listed: a file
// named like the placeholder is refused from any folder.
void CGZipFiles::AddFile(const QString &sFileName)
{
    if (indexOf(sFileName) >= 0 || indexOf(storedName(sFileName)) >= 0)
        throw vb::Error(errAlreadyListed, "CGZip::AddFile", "File is already in Zip List");
    names_.append(sFileName);
}

void CGZipFiles::RemoveFile(const QString &sFileName)
{
    const qsizetype at = indexOf(sFileName);
    if (at < 0)
        throw vb::Error(errNotListed, "CGZip::RemoveFile", "File is not in Zip List");
    names_.removeAt(at);
}

int32_t CGZipFiles::MakeZipFile()
{
    try {
        ZipNameArray list;
        for (qsizetype i = 0; i < names_.size(); ++i) {
            if (i >= qsizetype(list.size()))
                throw vb::Error(vb::errSubscript, {}, "Subscript out of range");
            list[size_t(i)] = names_[i];
        }
        RunZipFlags flags;
        flags.slot[ZIP_OPT_RECURSE] = recurseFolders_;
        flags.slot[ZIP_OPT_UPDATE] = updatingZip_;
        return module_.RunZip(int16_t(names_.size()), zipFileName_, list, flags, rootDirectory_);
    } catch (const vb::Error &e) {
        throw vb::Error(e.number, "CGZipFiles::MakeZipFile", e.description);
    }
}
