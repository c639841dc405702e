/*
 * Implements Visual Basic's conversions. cdbl reads text strictly and throws type mismatch or
 * overflow, while val reads the longest leading number and falls back to 0. Both pass "&H"/"&O"
 * text to readRadix and radixValue. The text forms of cint, clng and cbool go through cdbl before
 * roundInto rounds halves to even and checks the range. decimalPoint supplies the C locale's
 * point, which cdbl accepts and cstr writes.
 */
#include "Convert.h"

#include "Error.h"

#include <clocale>
#include <cmath>
#include <limits>

namespace vb {

namespace {

double roundHalfEven(double value)
{
    return std::nearbyint(value);  // the default rounding mode rounds halves to even
}

template<typename T>
T roundInto(double value, const char *source)
{
    // NaN fails every comparison, so without this check it would pass the range test below.
    if (std::isnan(value))
        throw Error(errOverflow, source, "Overflow");
    const double r = roundHalfEven(value);
    // The range is tested after rounding: 32767.5 rounds to 32768 and overflows, -32768.5 rounds
    // to -32768 and fits, and infinities fail.
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        throw Error(errOverflow, source, "Overflow");
    return T(r);
}

bool isBlank(QChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads "&H..." / "&O..." digits starting after the prefix; returns the digit count read.
int readRadix(const QString &s, int &i, int radix, quint64 &out)
{
    int digits = 0;
    out = 0;
    while (i < s.size()) {
        const char c = s[i].toUpper().toLatin1();
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (d >= radix)
            break;
        out = out * radix + quint64(d);
        ++digits;
        ++i;
    }
    return digits;
}

double radixValue(quint64 raw, int digits, int radix)
{
    // The width comes from the digit count, not the value: "&HFFFF" (16 bits) is -1, "&H0FFFF" (20
    // bits) is 65535, "&HFFFFFFFF" is -1, "&O177777" (18 bits) is 65535.
    const int bits = radix == 16 ? digits * 4 : digits * 3;
    if (bits <= 16 && raw <= 0xFFFF)
        return double(int16_t(uint16_t(raw)));
    if (bits <= 32 && raw <= 0xFFFFFFFFull)
        return double(int32_t(uint32_t(raw)));
    return double(raw);
}

}  // namespace

QChar decimalPoint()
{
    const lconv *lc = std::localeconv();
    if (lc && lc->decimal_point && lc->decimal_point[0])
        return QChar::fromLatin1(lc->decimal_point[0]);
    return '.';
}

int16_t cint(double value) { return roundInto<int16_t>(value, "CInt"); }
int16_t cint(const QString &text) { return cint(cdbl(text)); }
int32_t clng(double value) { return roundInto<int32_t>(value, "CLng"); }
int32_t clng(const QString &text) { return clng(cdbl(text)); }

bool cbool(double value) { return value != 0; }

bool cbool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare("True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare("False", Qt::CaseInsensitive) == 0)
        return false;
    return cbool(cdbl(t));
}

double cdbl(const QString &text)
{
    const Error mismatch(errTypeMismatch, "CDbl", "Type mismatch");
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw mismatch;
    if (t.startsWith('&')) {
        // Radix 0 when the second character is neither H nor O; readRadix is then skipped and the
        // zero digit count rejects the text, as it does "&" alone.
        const int radix = t.size() > 1 && t[1].toUpper() == 'H' ? 16
                          : t.size() > 1 && t[1].toUpper() == 'O' ? 8 : 0;
        int i = 2;
        quint64 raw = 0;
        const int digits = radix ? readRadix(t, i, radix, raw) : 0;
        // Trailing characters are rejected: "&H1G" is a mismatch here, while val reads it as 1.
        if (!digits || i != t.size())
            throw mismatch;
        return radixValue(raw, digits, radix);
    }
    QString c = t;
    const QChar dp = decimalPoint();
    if (dp != '.') {
        if (c.contains('.'))
            throw mismatch;
        c.replace(dp, '.');
    }
    int i = 0;
    if (i < c.size() && (c[i] == '+' || c[i] == '-'))
        ++i;
    // Counts digits on both sides of the point: ".5" and "5." pass, "." and "-" alone do not.
    int mantissa = 0;
    while (i < c.size() && c[i].isDigit()) { ++i; ++mantissa; }
    if (i < c.size() && c[i] == '.') {
        ++i;
        while (i < c.size() && c[i].isDigit()) { ++i; ++mantissa; }
    }
    if (!mantissa)
        throw mismatch;
    if (i < c.size() && (c[i].toUpper() == 'E' || c[i].toUpper() == 'D')) {
        c[i] = 'E';
        ++i;
        if (i < c.size() && (c[i] == '+' || c[i] == '-'))
            ++i;
        int exp = 0;
        while (i < c.size() && c[i].isDigit()) { ++i; ++exp; }
        if (!exp)
            throw mismatch;
    }
    if (i != c.size())
        throw mismatch;
    bool ok = false;
    const double v = c.toDouble(&ok);
    // The syntax is already checked, so a failed or infinite result is reported as overflow, e.g.
    // "1E400".
    if (!ok || std::isinf(v))
        throw Error(errOverflow, "CDbl", "Overflow");
    return v;
}

double val(const QString &text)
{
    QString s;
    // Blanks go wherever they are, so "1 2 3" reads as 123.
    for (QChar ch : text)
        if (!isBlank(ch))
            s += ch;
    // A lone "&" falls through to the decimal scan and gives 0.
    if (s.startsWith('&') && s.size() > 1) {
        const int radix = s[1].toUpper() == 'H' ? 16 : s[1].toUpper() == 'O' ? 8 : 0;
        if (!radix)
            return 0;
        int i = 2;
        quint64 raw = 0;
        const int digits = readRadix(s, i, radix, raw);
        return digits ? radixValue(raw, digits, radix) : 0;
    }
    int i = 0;
    QString num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        num += s[i++];
    bool point = false;
    int mantissa = 0;
    for (; i < s.size(); ++i) {
        if (s[i].isDigit()) {
            num += s[i];
            ++mantissa;
        } else if (s[i] == '.' && !point) {
            point = true;
            num += '.';
        } else {
            break;
        }
    }
    if (!mantissa)
        return 0;
    // An exponent without digits is dropped: "12E" gives 12, "1.5D2" gives 150.
    if (i < s.size() && (s[i].toUpper() == 'E' || s[i].toUpper() == 'D')) {
        QString exp = "E";
        int j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exp += s[j++];
        int expDigits = 0;
        while (j < s.size() && s[j].isDigit()) { exp += s[j++]; ++expDigits; }
        if (expDigits)
            num += exp;
    }
    const double v = num.toDouble();
    return std::isinf(v) ? 0 : v;
}

QString cstr(double value)
{
    // Gives 15 significant digits, drops trailing zeros and uses exponent form for very large or
    // small magnitudes; the point is swapped for the locale's so cdbl in that locale accepts the
    // text.
    QString s = QString::asprintf("%.15G", value);
    const QChar dp = decimalPoint();
    if (dp != '.')
        s.replace('.', dp);
    return s;
}

QString cstr(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace vb
