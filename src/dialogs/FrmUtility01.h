#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Encryption Utility": codes the text of its box, and decodes it again with the same button,
// by replacing every character with the one whose code is its complement (InvertCode). Codes
// are those of the single-byte code page (Latin-1); a character beyond it is left as it is, so
// coding twice gives back every text that holds no code 127. The box keeps code 0 and the
// no-break space; it cannot hold a lone carriage return, so a coded character of code 13 is shown
// there as U+240D and read back as code 13.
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

private:
    void createControls();
    void formLoad();
    void CmdCryptClick();
    void showProgress(double progress);
};
