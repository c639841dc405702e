#pragma once

#include "archive/ArchiveWindow.h"
#include "archive/KvlSupport.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <string>
#include <unordered_map>

struct ProgramState;

// The rows of ListFiles: icon by extension and well-known names, the file type from the
// registry, and the size, packed, saved-space and share texts.
namespace listentry {

// The text after the last "." of the name, in lower case; empty when there is none or the name
// ends with it.
QString ExtensionOf(const QString &name);
// The FilePics picture of a name (36 when nothing matches).
int IconOf(const QString &name);
// "No extension", the registered type name (shorter than 88 characters, up to its first zero
// character), or the upper-case extension and " file".
QString FileTypeOf(const QString &extension);
// The ratio of an entry: 100 - w, w := 100 / original x stored, halves to even, at most 100.
// Error 11 for an original size of 0, error 6 when the ratio leaves the 32-bit range.
int32_t RatioOf(int32_t originalSize, int32_t storedSize);
// FormatByteSize(n) & "  (" & n & ") bytes".
QString SizeText(int32_t bytes);
// The "Saved Space" text and its FilePics picture (66 saved, 67 lost, 68 even).
QString SavedSpaceText(int32_t originalSize, int32_t storedSize, int *icon);
// The "% Of archive" text without the "%": the share written as the system writes a double,
// cut after the second digit behind the first "." or to four characters; a share in exponent
// form (below 0.0001) is "0.00".
QString ShareText(double share);

// The value of a record's original-size text, as CLng reads it (its errors included).
int32_t OriginalSizeOf(QByteArrayView text);
// Raises the errors that building the row of these numbers would raise: the saved space out
// of the 32-bit range (6), an archive length of 0 (11).
void CheckRow(int32_t originalSize, int32_t storedSize, qint64 archiveLength);

// File types by extension, looked up once per extension while one listing runs.
class FileTypeCache {
public:
    QString fileType(const QString &extension);
    // The file type of a stored entry name's extension.
    QString fileTypeOfStored(QByteArrayView storedName);

private:
    QHash<QString, QString> types_;
    std::unordered_map<std::string, QString> asciiTypes_;  // by the lower-case extension
};

// Builds the row (its text and stored bytes from the name); fileNumber is the count of rows
// once it is added, archiveLength the current length of the archive file.
ListEntryRow BuildRow(const kvlsupport::EntryName &name, int32_t dataPosition, int32_t storedSize,
                      const QString &sizeText, const QString &created, int32_t ratio,
                      const QString &added, int32_t originalSize, qint64 archiveLength,
                      int fileNumber, FileTypeCache *types = nullptr);

// The row of a listed record; fileNumber is the count of rows once it is added.
ListEntryRow BuildRow(const ListEntryRecord &record, int fileNumber);

}  // namespace listentry

// Appends one entry's row to ListFiles, then SetMenusFilesPresent and ShowArchiveStatus.
// Errors (the registry read, the archive's length) reach the caller. A listing passes its
// file-type cache and the archive's length as it measured it; otherwise the length of
// CurrentArchivePath is read now. The name is the record's (EntryName::fromStored).
void AddListEntry(ProgramState &state, ArchiveWindow &window,
                  const kvlsupport::EntryName &name, int32_t dataPosition, int32_t storedSize,
                  const QString &sizeText, const QString &created, int32_t ratio,
                  const QString &added, int32_t originalSize,
                  listentry::FileTypeCache *types = nullptr, qint64 archiveLength = -1);
