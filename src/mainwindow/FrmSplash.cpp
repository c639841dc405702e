#include "FrmSplash.h"

#include "StartUp.h"
#include "frmMain.h"

#include "common/Art.h"
#include "common/ProgramState.h"
#include "dialogs/FrmTips.h"
#include "dialogs/TipMod.h"

#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"

#include <QLabel>
#include <QTimer>

FrmSplash::FrmSplash(ProgramState &state, frmMain &main, bool anotherInstance,
                     int timerInterval)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      state_(state), main_(main), another_(anotherInstance)
{
    setObjectName("FrmSplash");
    const QPixmap picture = art::SplashBackground();
    // On a scaled screen the picture has twice the pixels: the window takes its size on screen.
    const QSize pictureSize = picture.deviceIndependentSize().toSize();
    auto background = new QLabel(this);
    background->setPixmap(picture);
    background->resize(pictureSize);
    // A window without a title: a screen reader hears the program's name and the progress text.
    ui::exposeAs(this, QAccessible::Window);
    setAccessibleName("Hoxley");
    ui::keepFromReaders(background);
    resize(picture.isNull() ? QSize(ui::twipsToPixels(7200), ui::twipsToPixels(4800))
                            : pictureSize);

    lblProgress = new QLabel("Please wait while Kordavel loads...", this);
    lblProgress->setAttribute(Qt::WA_TranslucentBackground);
    QFont bold = lblProgress->font();
    bold.setBold(true);
    lblProgress->setFont(bold);
    ui::fitLabelInto(*lblProgress, progressRoom());

    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setInterval(timerInterval);
    connect(Timer, &QTimer::timeout, this, &FrmSplash::Timer_Timer);

    ui::centreOnScreen(*this);
}

// From the label's place to the picture's right and lower edges, less a margin.
QRect FrmSplash::progressRoom() const
{
    const QPoint at(ui::twipsToPixels(2400), ui::twipsToPixels(3000));
    const int margin = ui::twipsToPixels(120);
    return QRect(at, QSize(width() - at.x() - margin, height() - at.y() - margin));
}

void FrmSplash::setProgress(const QString &text)
{
    lblProgress->setText(text);
    ui::fitLabelInto(*lblProgress, progressRoom());
    lblProgress->repaint();
}

void FrmSplash::Form_Load()
{
    if (state_.CommandLineArguments.isEmpty() && another_) {
        Timer->stop();
        mainWindow().show();
        return;
    }
    show();
    Timer->start();
}

frmMain &FrmSplash::mainWindow()
{
    if (!loaded_) {
        loaded_ = true;
        MainWindowLoad(main_, *this, state_);
    }
    return main_;
}

void FrmSplash::Timer_Timer()
{
    Timer->stop();
    if (!another_) {
        // Reaching the tip label loads the dialog; with tips off it has closed itself again.
        auto tips = std::make_unique<FrmTips>(state_);
        if (tips->isLoaded())
            ShowRandomTip(tips->lblTip);
        ShowTips(state_, tips, [this] { return static_cast<QWidget *>(&mainWindow()); });
    }
    mainWindow().show();
}
