#pragma once

#include <QChar>

// The Windows ANSI code page the program reasoned in, Windows-1252: codes 0x80 to 0x9F are the
// typographic characters (the euro sign, quotes, dashes, ...), the five codes it leaves
// undefined stand for themselves (U+0081, U+008D, U+008F, U+0090, U+009D), as in Windows, and
// every other code is the Latin-1 character of that number.
namespace vb {

// The character of a code from 0 to 255.
QChar ansiChar(int code);

// The code of a character, or -1 when the code page has no code for it.
int ansiCode(QChar c);

}  // namespace vb
