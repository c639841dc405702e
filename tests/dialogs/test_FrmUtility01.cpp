/*
 * Tests the encryption utility window, which codes each character by taking its Windows-1252 code,
 * inverting it (255 minus the code, except that 128 stays 128) and mapping the result back to a
 * character. Text reaches the box through the clipboard and CmdCrypt, and results are read back
 * the same way, so each test sees what a user would paste and copy. windows1252() and its table
 * give the expected characters. The tests cover the inversion, the round trip, code 0, the
 * 32767-character cut with its message, the progress bar and label, and Exit.
 */
#include "dialogs/FrmUtility01.h"

#include "ModalAnswer.h"
#include "TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Each test gets a new window, so the bar and label start from their initial values.
class Utility : public hoxtest::TestEnv {
protected:
    // Clicks "Encrypt / Decrypt" and gives what the box then holds, as a user copies it out.
    QString clickCrypt()
    {
        window.CmdCrypt->click();
        return copyOut();
    }
    // Puts the text into the box as a user pastes it, then codes it.
    QString codeInBox(const QString &text)
    {
        // Cleared first so that the paste replaces the box contents instead of inserting into
        // them.
        window.CryptText->clear();
        QApplication::clipboard()->setText(text);
        // Pasting goes through the clipboard as a user's paste does, so characters such as
        // carriage returns and no-break spaces are tested on that path.
        window.CryptText->paste();
        return clickCrypt();
    }
    QString copyOut()
    {
        // Read out by copying rather than through toPlainText(), so the result is what a user
        // would get; for code 0 that is U+2400, as a test below shows.
        window.CryptText->selectAll();
        window.CryptText->copy();
        return QApplication::clipboard()->text();
    }

    FrmUtility01 window;
};

// Builds a QString from single UTF-16 units, for expected values that are awkward to write as
// literals.
QString codes(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t c : list)
        s += QChar(c);
    return s;
}

// The characters of Windows-1252's codes 0x80 to 0x9F, from the code page's definition; its
// five undefined codes stand for themselves.
const char16_t kWindows1252High[32] = {
    u'\u20AC', 0x81, u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0x8D, u'\u017D', 0x8F,
    0x90, u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0x9D, u'\u017E', u'\u0178',
};

// Codes below 0x80 and from 0xA0 up map to the same Unicode value; 0x80 to 0x9F go through the
// table, so 0x80 gives its entry 0.
QChar windows1252(int code)
{
    return QChar(code >= 0x80 && code < 0xA0 ? kWindows1252High[code - 0x80] : char16_t(code));
}

TEST_F(Utility, InvertCodeComplementsEveryCodeButOneHundredTwentyEight)
{
    // 97 gives 255 - 97 = 158, 127 gives 128, and 128 stays 128, so both 127 and 128 code to 128.
    struct Case { int in, out; } cases[] = {
        {0, 255}, {255, 0}, {97, 158}, {13, 242}, {127, 128}, {128, 128}, {129, 126},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FrmUtility01::InvertCode(c.in), c.out) << c.in;
}

TEST_F(Utility, CodingTwiceGivesTheTextBackThroughTheBox)
{
    QString longest;
    // 32767 characters is the longest text that is not cut, as the length test shows.
    for (int i = 0; i < 32767; ++i) {
        // i % 255 + 1 cycles through 1 to 255; 127 and carriage return are swapped for 'q' before
        // the text is built.
        const int c = i % 255 + 1;  // codes 1 to 255, without 13 and 127
        longest += c == 127 || c == '\r' ? QChar('q') : windows1252(c);
    }
    const QString texts[] = {
        "abc",
        "line one\nline two\ttabbed",
        // 255 becomes code 0, 242 a carriage return, "_" a no-break space: all stay in the box.
        QString("before ") + QChar(0xFF) + " after " + QChar(0xF2) + " snake_case end",
        QString::fromUtf8("beyond the code page: \u20ac \u4e2d \U0001F600 stay as they are"),
        longest,
    };
    for (const QString &text : texts) {
        const QString coded = codeInBox(text);
        // Coding keeps one character for each character, so the length never changes.
        EXPECT_EQ(coded.size(), text.size()) << text.left(40).toStdString();
        EXPECT_NE(coded, text);
        EXPECT_EQ(clickCrypt(), text) << text.left(40).toStdString();
    }
}

TEST_F(Utility, CodedCharacterOfCodeZeroLeavesTheBoxAsTheNulPicture)
{
    const QString coded = codeInBox(QString("ab") + QChar(0xFF) + "cd");
    // 'a' (97) gives 158, shown as U+017E; 'b' gives 157, which the code page leaves undefined;
    // 0xFF gives code 0, copied out as U+2400; 'c' gives 156, U+0153; and 'd' gives 155, U+203A.
    EXPECT_EQ(coded, codes({0x17E, 0x9D, 0x2400, 0x153, 0x203A}));
}

TEST_F(Utility, CodesAreThoseOfWindows1252)
{
    struct Case { QString in, out; } cases[] = {
        {"abc", codes({0x17E, 0x9D, 0x153})},                          // 158, 157, 156
        {QString::fromUtf8("\u201A\u0192\u201E\u2026\u2020"), "}|{zy"},  // 130 to 134
        {QString::fromUtf8("\u20AC"), QString::fromUtf8("\u20AC")},      // 128 stays
        {QString::fromUtf8("\u0178"), codes({0x60})},                  // 159
        {QString::fromUtf8("\u00E9\u00A0"), codes({0x16, 0x5F})},        // Latin-1 letters
        {"\t", codes({0xF6})},                                         // a control
        // Characters the code page has no code for stay as they are.
        {QString::fromUtf8("\u4e2d\u0080\u0100"), QString::fromUtf8("\u4e2d\u0080\u0100")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(window.CodeText(c.in), c.out) << c.in.toStdString();
    // Checks codedChar over all 256 codes: each code maps to 255 minus itself, except 128, which
    // keeps its own code.
    for (int code = 0; code < 256; ++code) {
        const int inverted = code == 128 ? 128 : 255 - code;
        EXPECT_EQ(FrmUtility01::codedChar(windows1252(code)), windows1252(inverted)) << code;
    }
}

TEST_F(Utility, TextLongerThan32767CharactersIsCutThereWithTheMessage)
{
    // Exactly at the limit, one past it, and far past it.
    for (const int length : {32767, 32768, 40000}) {
        SCOPED_TRACE(length);
        const QString text(length, QChar('a'));
        QString shown;
        if (length > 32767) {
            // The message is expected only past the limit; its text is captured, and OK answers
            // it.
            hoxtest::answerNextModal("OK", [&](QWidget *box) {
                shown = static_cast<QMessageBox *>(box)->text();
            });
        }
        // Every 'a' codes to U+017E, and the result is cut to min(length, 32767) characters.
        EXPECT_EQ(codeInBox(text), QString(std::min(length, 32767), QChar(0x17E)));
        EXPECT_EQ(shown, length > 32767
                             ? "Error, the string that was meant be be coded / decoded was too long."
                             : "");
        // The bar is back to zero width after each run, even after the message.
        EXPECT_EQ(window.Image1->width(), 0);
    }
    EXPECT_EQ(hoxtest::answerFailures(), "");
}

TEST_F(Utility, CodedTextSurvivesCopyAndPaste)
{
    // "_" codes to a no-break space, 242 to a carriage return, 255 to code 0.
    const QString text = QString("snake_case ") + QChar(0xF2) + " and " + QChar(0xFF) + " end";
    const QString coded = codeInBox(text);
    // These two characters are those most at risk when pasting, and the next line pastes them back
    // in.
    EXPECT_TRUE(coded.contains(QChar(0xA0)));
    EXPECT_TRUE(coded.contains(QChar('\r')));
    EXPECT_EQ(codeInBox(coded), text);
}

TEST_F(Utility, CodeOneHundredTwentySevenComesBackAsOneHundredTwentyEight)
{
    const QChar euro = windows1252(128);
    // 'a' gives 158 (U+017E); 127 gives 128, the euro sign; and the euro, 128, stays itself.
    EXPECT_EQ(window.CodeText(QString("a") + QChar(127) + euro),
              QString(windows1252(158)) + euro + euro);
    codeInBox(QString("a") + QChar(127) + euro + "b");
    // Decoding turns the euro that 127 became back into a euro, not into 127.
    EXPECT_EQ(clickCrypt(), QString("a") + euro + euro + "b");
}

TEST_F(Utility, BarIsEmptyAfterARunAndTheLabelKeepsTheLastPercentage)
{
    EXPECT_EQ(window.Image1->width(), 0);
    EXPECT_EQ(window.PgrLabel->text(), "0%");
    // Empty text leaves the label at its initial "0%".
    codeInBox({});
    EXPECT_EQ(window.CryptText->toPlainText(), "");
    EXPECT_EQ(window.PgrLabel->text(), "0%");

    // Three characters: 33.3, 66.7 and, summed in doubles, 100.
    codeInBox("abc");
    // After three characters the label reads "100%" and the bar is reset to zero width.
    EXPECT_EQ(window.Image1->width(), 0);
    EXPECT_EQ(window.PgrLabel->text(), "100%");
    hoxtest::screenshot(&window, "FrmUtility01");
}

TEST_F(Utility, ExitClosesTheWindow)
{
    window.show();
    // Exit closes the window, and its title is still the one the user saw.
    window.OKCmd->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Encryption Utility");
}

}  // namespace
