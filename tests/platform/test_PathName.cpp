/*
 * Tests how raw path bytes and QString convert both ways. fromBytes decodes well-formed UTF-8 and
 * turns every other byte into one lone low surrogate. toBytes turns that text back into the same
 * bytes, and readable shows each escape as U+FFFD. withoutDotParts removes "." parts and repeated
 * slashes from a path. The tests use tables and exhaustive byte loops, and they check their
 * expectations through the two helpers below.
 */
#include "platform/pathname/PathName.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Builds the text fromBytes is expected to give for bytes it cannot decode: byte b becomes the one
// code unit 0xDC00 + b, so 0xE9 becomes U+DCE9.
QString escaped(std::initializer_list<int> bytes)
{
    QString s;
    for (int b : bytes)
        s += QChar(char16_t(0xDC00 + b));
    return s;
}

// The text a byte string names, written out: each character's code as hex.
std::string codes(const QString &s)
{
    // The text is compared as a std::string of hex codes, so a failed EXPECT_EQ prints each code
    // unit, lone surrogates included, in readable form.
    std::string out;
    for (QChar c : s)
        out += QString::number(c.unicode(), 16).toStdString() + ' ';
    return out;
}

// Each case is checked in both directions, so toBytes must give back the exact input bytes. For
// example, "lead before a lead" escapes only the first C3, and decoding starts again at the second
// C3, which forms one character with A9. "cut sequence" escapes E2 82 but keeps the slash that cut
// it.
TEST(PathName, DecodesValidUtf8AndEscapesEveryOtherByte)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"ASCII", "/tmp/a b.Kvl", "/tmp/a b.Kvl"},
        {"two-byte", "caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
        {"three-byte", "\xe2\x82\xac", QString(QChar(0x20AC))},
        {"four-byte", "\xf0\x9d\x84\x9e", QString::fromUcs4(U"\U0001D11E", 1)},
        {"Latin-1 byte", "caf\xe9.Kvl", "caf" + escaped({0xE9}) + ".Kvl"},
        {"byte 0xFF", "\xff", escaped({0xFF})},
        {"lone continuation", "a\x80" "b\xbf", "a" + escaped({0x80}) + "b" + escaped({0xBF})},
        {"overlong slash", "\xc0\xaf", escaped({0xC0, 0xAF})},
        {"overlong three-byte", "\xe0\x80\xaf", escaped({0xE0, 0x80, 0xAF})},
        {"overlong four-byte", "\xf0\x80\x80\xaf", escaped({0xF0, 0x80, 0x80, 0xAF})},
        {"encoded surrogate", "\xed\xa0\x80", escaped({0xED, 0xA0, 0x80})},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", escaped({0xF4, 0x90, 0x80, 0x80})},
        {"lead of no sequence", "\xf5\x80\x80\x80", escaped({0xF5, 0x80, 0x80, 0x80})},
        {"cut sequence", "\xe2\x82/", escaped({0xE2, 0x82}) + "/"},
        {"lead before a lead", "\xc3\xc3\xa9", escaped({0xC3}) + QString::fromUtf8("\xc3\xa9")},
        {"no-break space of zero width", "\xef\xbb\xbf" "a", QString(QChar(0xFEFF)) + "a"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codes(pathname::fromBytes(c.bytes)), codes(c.text));
        EXPECT_EQ(pathname::toBytes(c.text), c.bytes);
    }
}

TEST(PathName, EveryByteAndBytePairSurvivesTheRoundTrip)
{
    // On its own, each byte from 0x80 to 0xFF is ill-formed, so it must come back as its escape
    // and then as the same single byte.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray one(1, char(b));
        EXPECT_EQ(pathname::fromBytes(one), escaped({b})) << b;
        EXPECT_EQ(pathname::toBytes(pathname::fromBytes(one)), one) << b;
    }
    int mismatches = 0;
    // Goes through all 255 x 255 pairs of nonzero bytes, each set between slashes. Failures go
    // into one count rather than an assertion per pair, so a broken decoder reports once instead
    // of up to 130050 times.
    for (int a = 1; a < 256; ++a) {
        for (int b = 1; b < 256; ++b) {
            const QByteArray pair = QByteArray("/") + char(a) + char(b) + '/';
            const QString text = pathname::fromBytes(pair);
            // A pair counts as valid when Qt decodes it and encodes it back to the same bytes.
            // "/\xc3\xa9/" passes this, while "/\xc3\xc3/" gets replacement characters that encode
            // differently.
            const bool valid = QString::fromUtf8(pair).toUtf8() == pair;
            mismatches += pathname::toBytes(text) != pair;
            // Valid UTF-8 reads as the characters it encodes, nothing else does.
            mismatches += valid != (text == QString::fromUtf8(pair));
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// readable turns each escape and each lone high surrogate into U+FFFD. It leaves real characters
// as they are, including the clef, which is stored as a valid high-low surrogate pair.
TEST(PathName, ReadableFormAndSurrogatesThatStandForNoByte)
{
    const QString clef = QString::fromUcs4(U"\U0001D11E", 1);
    EXPECT_EQ(pathname::readable("caf" + escaped({0xE9}) + clef),
              "caf" + QString(QChar(0xFFFD)) + clef);
    EXPECT_EQ(pathname::readable("plain.Kvl"), "plain.Kvl");
    EXPECT_EQ(pathname::readable(QString(QChar(0xD800)) + "a"), QString(QChar(0xFFFD)) + "a");
    // A high surrogate alone, or a low one outside the escapes, names no byte.
    EXPECT_EQ(pathname::toBytes(QString(QChar(0xD800)) + "a"), "\xef\xbf\xbd" "a");
    // 0xDC10 would be the escape of byte 0x10, but fromBytes never escapes ASCII bytes. So this
    // unit stands for no byte, and it is written as U+FFFD's UTF-8 bytes, like the lone high
    // surrogate above.
    EXPECT_EQ(pathname::toBytes(QString(QChar(0xDC10))), "\xef\xbf\xbd");
}

// Only "." parts and repeated slashes go. A trailing slash, a final "." and ".." parts stay. A
// path made only of "./" becomes "." and does not become empty, and escaped bytes pass through
// unchanged.
TEST(PathName, DotPartsAndRepeatedSlashesGo)
{
    struct Case {
        QString path, clean;
    } cases[] = {
        {"./a.Kvl", "a.Kvl"},
        {"/tmp/./././a.Kvl", "/tmp/a.Kvl"},
        {"//tmp//d///a.Kvl", "/tmp/d/a.Kvl"},
        {"d/./e/", "d/e/"},
        {"d/./", "d/"},
        {"./", "."},
        {"/./", "/"},
        {"d/.", "d/."},  // the last part stays: "d/." is a folder, "d" need not be
        {"d/../a.Kvl", "d/../a.Kvl"},
        {".", "."},
        {"/", "/"},
        {"a.Kvl", "a.Kvl"},
        {"", ""},
        {"./" + escaped({0xE9}), escaped({0xE9})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pathname::withoutDotParts(c.path), c.clean) << c.path.toStdString();
}

}  // namespace
