#pragma once

#include "FileSplit.h"
#include "platform/dialogs/CommonDialog.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// "Hoxley File Splitter": cuts a file into a number of parts, joins the parts into the file
// again, and deletes the file that was split, through the control FileSplit1. A window without
// an owner, destroyed when it closes; each showing starts with "2" parts and empty paths.
class splitter : public QWidget {
    Q_OBJECT
public:
    explicit splitter(QWidget *parent = nullptr);

    QLabel *Label8;
    QLabel *Label1;
    QLineEdit *Text1;
    QPushButton *Command5;
    QLabel *Label4;
    QLabel *Label2;
    QLineEdit *Text2;
    QPushButton *Command1;
    QPushButton *Command4;
    QFrame *Line1;
    QLabel *Label5;
    QLabel *Label3;
    QLineEdit *Text3;
    QLabel *Label6;
    QLabel *Label7;
    QPushButton *Command2;
    QPushButton *Command3;
    CommonDialogControl CommonDialog1;
    FileSplit FileSplit1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createSplitArea();
    void createJoinArea();
    void Command5Click();
    void Command1Click();
    void Command2Click();
    void Command4Click();
    void showFailure(const QString &text);
};
