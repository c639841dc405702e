#pragma once

#include <QDialog>

class ArchiveSession;
class FolderDialogs;
class MainWindowServices;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
struct ProgramState;

// The layout the move, copy and rename dialogs share: a frame with two labelled boxes, then
// "&Cancel" (closes, nothing else) and the default button "&OK".
class ArchiveFileForm : public QDialog {
    Q_OBJECT
public:
    QFrame *Frame1;
    QLabel *FirstLabel;
    QLabel *SecondLabel;
    QPushButton *CloseCmd;
    QPushButton *OKCmd;

protected:
    // `dialogFileName`: the file name of the main window's Open and Save dialog.
    ArchiveFileForm(ArchiveSession &session, MainWindowServices &main, QString &dialogFileName,
                    QWidget *owner);
    // A locked box in the button-face colours, or an editable one, on row 0 or 1.
    QLineEdit *addBox(int row, const QString &label, int widthTwips, bool locked);
    virtual void OKCmd_Click() = 0;
    // The open archive's path; a bare file name counts in the current folder.
    QString archivePath() const;
    // The archive now lives at `path`: the program's path and the main window's file name.
    void movedTo(const QString &path);
    // The failure of a move or copy, in the program's message box.
    void showFailure(const QString &text);

    ArchiveSession &session_;
    ProgramState &state_;
    MainWindowServices &main_;
    QString &dialogFileName_;
};

// The move and copy dialogs: the archive's folder, the new folder chosen through "...", OK.
class ArchiveFolderForm : public ArchiveFileForm {
    Q_OBJECT
public:
    QLineEdit *CurArchPath;
    QLineEdit *NewArchLoc;
    QPushButton *NBrowse;

protected:
    struct Texts {
        const char *caption;      // up to the archive's name
        const char *secondLabel;  // "New location:" / "Copy location:"
        const char *noFolder;     // the message when no folder is chosen
        const char *verb;         // "move" / "copy", for the failure message
    };
    ArchiveFolderForm(ArchiveSession &session, MainWindowServices &main, FolderDialogs &folders,
                      QString &dialogFileName, QWidget *owner, const Texts &texts,
                      int16_t browseMode, bool move);
    void OKCmd_Click() override;

private:
    void Form_Load();
    void NBrowse_Click();

    FolderDialogs &folders_;
    Texts texts_;
    int16_t browseMode_;
    bool move_;
    QString archiveName_;
};
