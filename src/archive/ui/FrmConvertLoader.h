#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class ArchiveSession;
class MainWindowServices;
class ctlProgress;

// The converter's progress window: modeless and without an owner, so the main window stays
// usable while a conversion runs. Its OK, enabled once the conversion is complete, opens the
// converted archive in the main window. It deletes itself when it closes.
class FrmConvertLoader : public QWidget {
    Q_OBJECT
public:
    FrmConvertLoader(ArchiveSession &session, MainWindowServices &main,
                     const QString &archivePath);

    QFrame *Frame1;
    QLabel *Label1;
    QLabel *lblPr;
    ctlProgress *ProgressBar;
    QPushButton *OKCmd;

    void setStep(const QString &text);
    void setProgressMax(int max);
    void setProgressValue(int value);
    int progressValue() const;
    int progressMax() const;

signals:
    // Every step text and every move of the bar, in order.
    void stepShown(const QString &text);
    void progressShown(int value, int max);

private:
    void OKCmd_Click();
    ArchiveSession &session_;
    MainWindowServices &main_;
    const QString archivePath_;
};
