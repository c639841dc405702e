/*
 * Turns a byte count into a short size text: plain bytes below 1024, otherwise a value in KB up to
 * EB with three significant digits, truncated. The 32-bit entry forwards to the 64-bit one.
 */
#include "ByteSize.h"

#include "platform/vb/Convert.h"

namespace shell {

QString formatByteSize(uint32_t bytes)
{
    return formatByteSize64(bytes);
}

QString formatByteSize64(uint64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    // The divisor and the product below are 128-bit because bytes times scale can pass 64 bits
    // when the value is near 16 EB.
    unsigned __int128 divisor = 1024;
    // Move up while the value in this unit has four or more whole digits.
    while (unit < 5 && bytes / divisor >= 1000) {
        divisor *= 1024;
        ++unit;
    }
    const uint64_t whole = uint64_t(bytes / divisor);
    const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
    unsigned __int128 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // For example, 1536 bytes gives whole 1, two decimals and scale 100, so scaled is 153600 /
    // 1024 = 150 and the text is "1.50 KB".
    const uint64_t scaled = uint64_t(bytes * scale / divisor);  // truncated
    QString text = QString::number(scaled / uint64_t(scale));
    if (decimals) {
        const QString fraction = QString::number(scaled % uint64_t(scale))
                                     .rightJustified(decimals, '0');
        text += vb::decimalPoint() + fraction;
    }
    return text + ' ' + QLatin1String(units[unit]);
}

}  // namespace shell
