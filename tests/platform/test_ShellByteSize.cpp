/*
 * Tests shell::formatByteSize and formatByteSize64 against fixed text. Sizes below 1024 print as
 * bytes. Larger sizes print with three significant digits, cut rather than rounded, in the next
 * unit up.
 */
#include "platform/shell/ByteSize.h"

#include <gtest/gtest.h>

#include <clocale>

using shell::formatByteSize;

TEST(ShellByteSize, HasTheWindowsShape)
{
    // 1535/1024 = 1.499 shows as 1.49, and 10239 stays 9.99 KB. 1024000 is 1000 KB, which has four
    // digits, so it moves to MB: 1000/1024 = 0.976 gives 0.97.
    const struct { uint32_t in; const char *out; } cases[] = {
        {0, "0 bytes"}, {1, "1 bytes"}, {1023, "1023 bytes"}, {1024, "1.00 KB"},
        {1535, "1.49 KB"}, {1536, "1.50 KB"}, {10239, "9.99 KB"}, {10240, "10.0 KB"},
        {102399, "99.9 KB"}, {102400, "100 KB"}, {1023999, "999 KB"}, {1024000, "0.97 MB"},
        {1048576, "1.00 MB"}, {1073741824, "1.00 GB"}, {4294967295u, "3.99 GB"},
        {uint32_t(-1), "3.99 GB"},  // a negative 32-bit count is read as unsigned
    };
    for (auto c : cases)
        EXPECT_EQ(formatByteSize(c.in), QString(c.out)) << c.in;
    EXPECT_EQ(shell::formatByteSize64(5ULL << 40), "5.00 TB");
    EXPECT_EQ(shell::formatByteSize64(~0ULL), "15.9 EB");
}

TEST(ShellByteSize, UsesTheLocaleDecimalPoint)
{
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE locale not installed";
    EXPECT_EQ(formatByteSize(1536), "1,50 KB");
    std::setlocale(LC_NUMERIC, "C");
}
