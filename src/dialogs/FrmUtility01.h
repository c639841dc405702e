#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Encryption Utility": codes the text of its box, and decodes it again with the same button,
// by replacing every character with the one whose code is its complement (InvertCode). Codes
// are those of the ANSI code page (Windows-1252); a character it has no code for is left as it
// is, so coding twice gives back every text that holds no code 127. A text of more than 32,767
// characters is coded up to there, and the rest is dropped with a message. The box keeps the
// no-break space; it cannot hold a lone carriage return or code 0, so it shows them as U+240D
// and U+2400 and reads those back as the codes. Copying hands out the coded text itself (code 0
// as U+2400, which a paste into the box reads as code 0 again).
class FrmUtility01 : public QDialog {
    Q_OBJECT
public:
    explicit FrmUtility01(QWidget *parent = nullptr);

    QLabel *Label1;
    QPlainTextEdit *CryptText;
    QWidget *Picture1;
    QLabel *Image1;
    QLabel *PgrLabel;
    QPushButton *CmdCrypt;
    QPushButton *OKCmd;

    // 255 - c, except for 128, which stays 128.
    static int InvertCode(int c);
    // Every character coded by InvertCode, with the progress shown on Image1 and PgrLabel; the
    // bar is empty again afterwards and the label keeps the last percentage.
    QString CodeText(const QString &text);
    // The character whose ANSI code is InvertCode of the character's code; the character itself
    // when the code page has none for it.
    static QChar codedChar(QChar c);

private:
    void createControls();
    void formLoad();
    void CmdCryptClick();
    void showProgress(double progress);
};
