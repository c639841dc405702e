#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The Windows private-profile functions on an INI file of ours: section and key names are found
// without regard to case; a value is read without the blanks around it and without one pair of
// matching quotes around it, and cut to the caller's buffer; a missing file, section or key gives
// the default (the empty text when none). The file is parsed once per change of it on disk, so
// reading many keys reads it once. A write changes the one line it needs and keeps every other
// line byte for byte, also lines it cannot read; it rewrites the file only when a value changed,
// atomically (a temporary file beside it, renamed into place) under a lock, so two running
// instances cannot tear it. A name that is a link is written through only when its target is an
// INI file as a whole; any other link, a folder or a device is left alone and the values written
// live in memory for the rest of the run. Texts are the bytes of the file (ANSI, that is UTF-8).
namespace win {

// Copies the value and a terminating zero into buffer (size counts the zero) and returns the
// number of characters copied without the zero. A null section lists the section names, a null
// key the key names of the section, each ended by a zero, the list by a second zero.
uint32_t GetPrivateProfileString(const char *section, const char *key, const char *defaultText,
                                 char *buffer, uint32_t size, const QString &fileName);

// Creates the file, the section and the key as needed and sets the value; a null value deletes
// the key, a null key deletes the section. Returns false, leaving the file as it was, when the
// file cannot be read or written, is not ours to write (the value then lives in memory), or a
// name or the value holds a CR or LF (it would split the line).
bool WritePrivateProfileString(const char *section, const char *key, const char *value,
                               const QString &fileName);

}  // namespace win
