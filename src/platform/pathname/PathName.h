#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>

// A file path is a string of bytes to the system and need not be UTF-8. The program carries it
// as a QString: valid UTF-8 becomes its characters, every other byte b becomes the lone
// surrogate U+DC00 + b, which no valid UTF-8 decodes to. toBytes(fromBytes(b)) == b for every
// b, so a name handed to the program by a file manager opens, and is written beside, as given.
namespace pathname {

QString fromBytes(const QByteArray &bytes);

// Whether every byte is ASCII: such bytes read the same as UTF-8, as Latin-1 and as a path.
inline bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// A path for the system. A lone surrogate that stands for no byte becomes U+FFFD.
QByteArray toBytes(const QString &path);

// The path for people to read: a byte that is not UTF-8 shows as U+FFFD.
QString readable(const QString &path);

// The same file's path without "." components and repeated "/" (a final "/" stays, and so does
// a last "." without one: "d/." is a folder, "d" need not be): exact, as no link is followed.
// ".." stays where it is, since a link before it would change what it names.
QString withoutDotParts(const QString &path);

}  // namespace pathname
