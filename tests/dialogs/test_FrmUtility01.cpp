#include "dialogs/FrmUtility01.h"

#include "ModalAnswer.h"
#include "TestEnv.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace {

class Utility : public hoxtest::TestEnv {
protected:
    // Clicks "Encrypt / Decrypt" and gives what the box then holds: its raw text keeps the
    // no-break spaces that its plain text shows as spaces.
    QString clickCrypt()
    {
        window.CmdCrypt->click();
        return window.CryptText->document()->toRawText().replace(QChar::ParagraphSeparator, '\n');
    }
    QString codeInBox(const QString &text)
    {
        window.CryptText->setPlainText(text);
        return clickCrypt();
    }

    FrmUtility01 window;
};

QString codes(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t c : list)
        s += QChar(c);
    return s;
}

TEST_F(Utility, InvertCodeComplementsEveryCodeButOneHundredTwentyEight)
{
    struct Case { int in, out; } cases[] = {
        {0, 255}, {255, 0}, {97, 158}, {13, 242}, {127, 128}, {128, 128}, {129, 126},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FrmUtility01::InvertCode(c.in), c.out) << c.in;
}

TEST_F(Utility, CodingTwiceGivesTheTextBackThroughTheBox)
{
    QString long40k;
    for (int i = 0; i < 40000; ++i) {
        const char16_t c = i % 255 + 1;  // codes 1 to 255, without 13 and 127
        long40k += QChar(c == 127 || c == '\r' ? char16_t('q') : c);
    }
    const QString texts[] = {
        "abc",
        "line one\nline two\ttabbed",
        // 255 becomes code 0, 242 a carriage return, "_" a no-break space: all stay in the box.
        QString("before ") + QChar(0xFF) + " after " + QChar(0xF2) + " snake_case end",
        QString::fromUtf8("beyond the code page: \u20ac \u4e2d \U0001F600 stay as they are"),
        long40k,
    };
    for (const QString &text : texts) {
        const QString coded = codeInBox(text);
        EXPECT_EQ(coded.size(), text.size()) << text.left(40).toStdString();
        EXPECT_NE(coded, text);
        EXPECT_EQ(clickCrypt(), text) << text.left(40).toStdString();
    }
}

TEST_F(Utility, CodedCharacterOfCodeZeroStaysInTheMiddleOfTheBox)
{
    const QString coded = codeInBox(QString("ab") + QChar(0xFF) + "cd");
    EXPECT_EQ(coded, codes({158, 157, 0, 156, 155}));
}

TEST_F(Utility, CodeOneHundredTwentySevenComesBackAsOneHundredTwentyEight)
{
    EXPECT_EQ(window.CodeText(codes({'a', 127, 128})), codes({158, 128, 128}));
    codeInBox(codes({'a', 127, 128, 'b'}));
    EXPECT_EQ(clickCrypt(), codes({'a', 128, 128, 'b'}));
}

TEST_F(Utility, BarIsEmptyAfterARunAndTheLabelKeepsTheLastPercentage)
{
    EXPECT_EQ(window.Image1->width(), 0);
    EXPECT_EQ(window.PgrLabel->text(), "0%");
    codeInBox({});
    EXPECT_EQ(window.CryptText->toPlainText(), "");
    EXPECT_EQ(window.PgrLabel->text(), "0%");

    // Three characters: 33.3, 66.7 and, summed in doubles, 100.
    codeInBox("abc");
    EXPECT_EQ(window.Image1->width(), 0);
    EXPECT_EQ(window.PgrLabel->text(), "100%");
    hoxtest::screenshot(&window, "FrmUtility01");
}

TEST_F(Utility, ExitClosesTheWindow)
{
    window.show();
    window.OKCmd->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Encryption Utility");
}

}  // namespace
