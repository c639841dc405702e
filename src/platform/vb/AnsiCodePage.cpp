/*
 * Converts between Windows-1252 codes and characters: codes 0x80 to 0x9F go through a 32-entry
 * table indexed by code minus 0x80, and every other code maps to the same Unicode value.
 */
#include "platform/vb/AnsiCodePage.h"

namespace vb {

namespace {

constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool inHighRange(char16_t u)
{
    return u >= 0x80 && u < 0xA0;
}

}  // namespace

QChar ansiChar(int code)
{
    // Only the low byte counts: 0x141 gives the character of 0x41.
    const auto u = char16_t(code & 0xFF);
    return QChar(inHighRange(u) ? kHigh[u - 0x80] : u);
}

int ansiCode(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0xFF && !inHighRange(u))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u)
            return 0x80 + i;
    }
    return -1;
}

}  // namespace vb
