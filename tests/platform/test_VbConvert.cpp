/*
 * Tests the VB conversion functions: how cint and clng round and check their ranges, the strict
 * parsing of cdbl against the lenient parsing of val, the words and numbers cbool accepts, how
 * cstr formats numbers, and the locale's decimal separator. Failures are checked by the error
 * number they raise.
 */
#include "VbErrors.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace vb;

TEST(VbConvert, CintRoundsHalfToEvenAndChecksRange)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4; -32768.5 rounds to -32768 and
    // stays in range, while 32767.5 rounds to 32768 and overflows.
    const struct { double in; int out; } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2},
        {32767.4, 32767}, {-32768.5, -32768}, {32766.5, 32766},
    };
    for (auto c : cases)
        EXPECT_EQ(cint(c.in), c.out) << c.in;
    for (double bad : {32767.5, -32769.0, 40000.0, double(NAN)})
        EXPECT_EQ(hoxtest::errorOf([&] { cint(bad); }), errOverflow) << bad;
}

TEST(VbConvert, ClngCoversThe32BitRange)
{
    EXPECT_EQ(clng(2147483647.0), 2147483647);
    // The literal 2147483648 does not fit an int, so the bound is written as a long long and
    // narrowed.
    EXPECT_EQ(clng(-2147483648.0), int32_t(-2147483648LL));
    EXPECT_EQ(clng(100000.5), 100000);
    EXPECT_EQ(hoxtest::errorOf([] { clng(2147483647.5); }), errOverflow);
    EXPECT_EQ(clng(QString(" 70000 ")), 70000);
}

TEST(VbConvert, CdblIsStrict)
{
    const struct { const char *in; double out; } good[] = {
        {"12", 12}, {" -3.25 ", -3.25}, {"+1E3", 1000}, {"2D2", 200}, {".5", 0.5},
        {"&H10", 16}, {"&HFFFF", -1}, {"&O17", 15},
    };
    for (auto c : good)
        EXPECT_DOUBLE_EQ(cdbl(c.in), c.out) << c.in;
    // The whole string must be one number: any stray character, or an empty string, is a type
    // mismatch.
    for (const char *bad : {"", "  ", "abc", "12abc", "1.2.3", "1E", "&H", "--1", "1 2"})
        EXPECT_EQ(hoxtest::errorOf([&] { cdbl(bad); }), errTypeMismatch) << bad;
    EXPECT_EQ(hoxtest::errorOf([] { cint(QString("x")); }), errTypeMismatch);
}

TEST(VbConvert, ValIsLenient)
{
    const struct { const char *in; double out; } cases[] = {
        {"", 0}, {"abc", 0}, {"12abc", 12}, {" 1 2 3", 123}, {"\t-4.5x", -4.5},
        {"1.2.3", 1.2}, {"2e3", 2000}, {"2e", 2}, {"&HFF", 255}, {"&HFFFF", -1},
        {"&HFFFFFFFF", -1}, {"&H10000", 65536}, {"&O10", 8}, {"&Z1", 0}, {"1,5", 1},
    };
    for (auto c : cases)
        EXPECT_DOUBLE_EQ(val(c.in), c.out) << c.in;
}

TEST(VbConvert, CboolAcceptsWordsAndNumbers)
{
    EXPECT_TRUE(cbool(QString("true")));
    EXPECT_FALSE(cbool(QString("FALSE")));
    EXPECT_TRUE(cbool(QString("-1")));
    EXPECT_FALSE(cbool(QString("0")));
    EXPECT_TRUE(cbool(0.1));
    EXPECT_EQ(hoxtest::errorOf([] { cbool(QString("yes")); }), errTypeMismatch);
}

TEST(VbConvert, CstrUsesFifteenSignificantDigits)
{
    // Fifteen significant digits turn 0.1 + 0.2 into 0.3 and round 123456789012345678 to
    // 1.23456789012346E+17.
    const struct { double in; const char *out; } cases[] = {
        {0.5, "0.5"}, {12, "12"}, {-3.25, "-3.25"}, {1e20, "1E+20"}, {0.1 + 0.2, "0.3"},
        {123456789012345678.0, "1.23456789012346E+17"}, {0, "0"},
    };
    for (auto c : cases)
        EXPECT_EQ(cstr(c.in), QString(c.out)) << c.out;
    EXPECT_EQ(cstr(true), "True");
    EXPECT_EQ(cstr(false), "False");
}

TEST(VbConvert, LocaleDecimalPointIsUsed)
{
    // The test is skipped where the locale is missing; the expectations below do not stop the test
    // on failure, so the locale is always set back to "C".
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE locale not installed";
    EXPECT_EQ(cstr(2.5), "2,5");
    EXPECT_DOUBLE_EQ(cdbl("2,5"), 2.5);
    EXPECT_DOUBLE_EQ(val("2,5"), 2);  // Val always reads "."
    std::setlocale(LC_NUMERIC, "C");
}
