#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The payload of a setup program: the template's bytes, then one entry per payload file (its
// data, its bare name right-aligned in 40 bytes behind CR bytes, its length right-aligned in 10
// decimal digits behind "0" characters), then the trailer (the entry count right-aligned in 5
// bytes behind CR bytes, the welcome text and the install path right-aligned in 256 bytes each
// behind TAB bytes, CR LF). Nothing marks the start: a reader counts back from the end.
namespace payload {

inline constexpr int kNameWidth = 40;
inline constexpr int kLengthWidth = 10;
inline constexpr int kCountWidth = 5;
inline constexpr int kTextWidth = 256;
inline constexpr qint64 kEntryOverhead = kNameWidth + kLengthWidth;
inline constexpr qint64 kTrailerSize = kCountWidth + 2 * kTextWidth + 2;
inline constexpr int kMaxEntries = 99999;
// File sizes are 32-bit signed in the setup program: the whole file stays below this.
inline constexpr qint64 kMaxSetupSize = 2147483647;

// The names of the files a build adds behind the dependencies. A dependency of one of these
// names would take the real one's place in the setup program's work folder.
inline const char kSetupInfoName[] = "setupinfo.ini";
inline const char kZipLibraryName[] = "Unzip32.dll";
inline const char kProgramZipName[] = "DummyIns.ZIP";
// The section of setupinfo.ini and its keys, in the order they are written.
inline const char kDataSection[] = "data";
inline const char *const kSetupInfoKeys[] = {"dir", "company", "version", "pname", "exename"};

// The text after the last "/" or "\" of the path; the whole path when it holds neither.
QString bareName(const QString &path);

// The name and length fields behind an entry's data; empty when the name has more than 40 bytes
// (or none).
QByteArray entryTail(const QByteArray &name, qint64 length);
// The trailer; texts longer than their fields are cut to the field.
QByteArray trailer(int count, const QByteArray &welcome, const QByteArray &installPath);

struct Entry {
    QByteArray name;
    qint64 offset = 0;  // of the data, from the start of the file
    qint64 size = 0;
};
struct Contents {
    QList<Entry> entries;  // the last written first, as a reader meets them
    QByteArray welcome;
    QByteArray installPath;
};

// Reads the payload of a whole setup program, `file` being its bytes. No value when the layout
// does not hold: a field that is no number, an entry that runs past the start of the file, or a
// name that could name a path (empty, ".", "..", or holding "/" or "\"). A count of 0 gives no
// entries.
std::optional<Contents> readPayload(const QByteArray &file);

}  // namespace payload
