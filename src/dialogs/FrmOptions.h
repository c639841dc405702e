#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class ArchiveSession;
class FolderDialogs;
class MainWindowServices;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
struct ProgramState;

// The main window's file list as the options dialog sets it.
class ListLook {
public:
    virtual ~ListLook() = default;
    // View codes: 0 large icons, 1 small icons, 2 list, 3 report.
    virtual void setView(int view) = 0;
    virtual void setSorted(bool on) = 0;
    virtual void setGridLines(bool on) = 0;
};

// Option buttons of one group that may all be cleared: selecting one clears the others, while
// clearing one leaves the rest as they are. A click of the user always selects.
class OptionGroup {
public:
    void add(QRadioButton *button);
    void select(QRadioButton *button);
    // The load's way: true selects, false only clears this one.
    void setValue(QRadioButton *button, bool value);
    void onSelected(std::function<void(QRadioButton *)> selected) { selected_ = selected; }

private:
    QList<QRadioButton *> buttons_;
    std::function<void(QRadioButton *)> selected_;
};

// "Main Options": how the file list looks, how entries are extracted and whether tips are shown
// at start-up. The constructor is the load: it reads Settings.ini. OK writes the file's keys and
// applies the list and extraction settings at once; the close box keeps everything.
class FrmOptions : public QDialog {
    Q_OBJECT
public:
    FrmOptions(ArchiveSession &session, MainWindowServices &main, FolderDialogs &folders,
               ListLook &list, QWidget *owner);

    QTabBar *TabMenu;
    QGroupBox *Frame1;
    QRadioButton *Arch01, *Arch02, *Arch03, *Arch04;
    QCheckBox *ArchS01, *ArchS02;
    QGroupBox *Frame2;
    QRadioButton *Extr01, *Extr02;
    QLineEdit *ExPath;
    QPushButton *ExtrBrowse;
    QCheckBox *ExtrS01;
    QFrame *BackMenu01;
    QCheckBox *ChkTips;
    QPushButton *OK;

private:
    void createControls();
    void createViewingPanel();
    void createExtractingPanel();
    void Form_Load();
    void TabMenu_Click();
    void ExtrBrowse_Click();
    void OK_Click();
    void writeSettings();
    void applySettings();

    ArchiveSession &session_;
    ProgramState &state_;
    MainWindowServices &main_;
    FolderDialogs &folders_;
    ListLook &list_;
    OptionGroup views_;
    OptionGroup extraction_;
};
