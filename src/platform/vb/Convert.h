#pragma once

#include <QString>
#include <cstdint>

// Visual Basic's conversion functions, with its rounding, range and error rules.
namespace vb {

// CInt: rounds to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4); error 6
// (overflow) outside -32768..32767 or for a value that is not a number.
int16_t cint(double value);
// CInt of a text: the text is read as by cdbl (error 13 when it is not a number), then rounded.
int16_t cint(const QString &text);

// CLng: as cint, for the 32-bit range.
int32_t clng(double value);
int32_t clng(const QString &text);

// CBool: true for any value other than 0.
bool cbool(double value);
// CBool of a text: "True" / "False" in any case, else a number as read by cdbl; error 13 otherwise.
bool cbool(const QString &text);

// CDbl of a text, strictly: surrounding blanks allowed, an optional sign, digits with the
// locale's decimal point, an optional exponent (E or D), or "&H" / "&O" numbers. Anything else,
// the empty text included, raises error 13 (type mismatch).
double cdbl(const QString &text);

// Val: leniently reads the longest leading number, skipping blanks, tabs and line feeds; the
// decimal point is always "."; "&H" / "&O" numbers of up to 4 digits are 16-bit signed, up to 8
// digits 32-bit signed. No number gives 0. Never raises.
double val(const QString &text);

// CStr of a number: printf's "%.15G" with the locale's decimal point (0.5 -> "0.5", 1E+20).
QString cstr(double value);
// CStr of a Boolean: "True" or "False".
QString cstr(bool value);
// CStr of whole numbers: plain decimal digits.
inline QString cstr(int value) { return QString::number(value); }
inline QString cstr(int16_t value) { return QString::number(value); }
inline QString cstr(long long value) { return QString::number(value); }

// The decimal point of the current C locale (LC_NUMERIC).
QChar decimalPoint();

}  // namespace vb
