#include "frmBusy.h"

#include "Art.h"
#include "StatusLights.h"
#include "ctlProgress.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Twips.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace {

int px(int twips)
{
    return ui::twipsToPixels(twips);
}

QFont sansFont(double points)
{
    QFont f = QGuiApplication::font();
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

// A label sized to its text keeps to its place between the two pictures: where the sans font
// runs wider than the original one, the text gets a smaller size.
void fitTextToWidth(QLabel &label)
{
    QFont f = label.font();
    while (QFontMetrics(f).horizontalAdvance(label.text()) > label.width() && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    label.setFont(f);
}

constexpr int exposeWaitMs = 2000;

// Ends the loop once the watched window is exposed.
class ExposeWatch : public QObject {
public:
    explicit ExposeWatch(QEventLoop &loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, &loop_, &QEventLoop::quit);
        return false;
    }

private:
    QEventLoop &loop_;
};

QLabel *picture(QWidget *parent, const char *name, int x, int y, const QPixmap &pixmap)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(px(x), px(y), px(480), px(480));
    label->setPixmap(pixmap);
    return label;
}

// Qt paints only a window that the display server has exposed, and the work that follows a
// Show runs without the event loop: wait (a bounded time) until the window is mapped and
// exposed, handling no user input meanwhile. Whatever else waits to be painted (the main window
// under a dialog that just closed) is painted on the way.
void waitUntilExposed(QWidget &w)
{
    QWindow *handle = w.windowHandle();
    if (!handle || handle->isExposed())
        return;
    QEventLoop loop;
    ExposeWatch watch(loop);
    handle->installEventFilter(&watch);
    QTimer::singleShot(exposeWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&watch);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

frmBusy::frmBusy(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName("frmBusy");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Processing please wait...");
    setCursor(Qt::WaitCursor);
    setFixedSize(px(5160), px(1830));

    ViewPic1 = picture(this, "ViewPic1", 360, 360, art::ProgramIcon());
    ViewPic2 = picture(this, "ViewPic2", 4320, 360, art::BusyFolder());
    // The two pictures are decoration: a screen reader hears the texts.
    ui::exposeAs(this, QAccessible::Dialog);
    ui::keepFromReaders(ViewPic1);
    ui::keepFromReaders(ViewPic2);

    Label1 = new QLabel("Processing Please wait...", this);
    Label1->setObjectName("Label1");
    Label1->setFont(sansFont(13.5));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setGeometry(px(1080), px(480), px(3135), px(360));
    fitTextToWidth(*Label1);

    lblFile = new QLabel(this);
    lblFile->setObjectName("lblFile");
    lblFile->setGeometry(0, px(960), px(5115), px(435));
    lblFile->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblFile->setWordWrap(true);

    prgFile = new ctlProgress(this);
    prgFile->setObjectName("prgFile");
    prgFile->setGeometry(px(120), px(1440), px(4935), px(255));
    prgFile->ReadProperties({{"Appearance", 1},
                             {"ForeColor", 0x80000012u},
                             {"BackColor", 0x8000000Fu},
                             {"FillColor", 0u},
                             {"Caption", QString()},
                             {"CaptionFont", sansFont(8.25)}});
    for (QWidget *part : {static_cast<QWidget *>(ViewPic1), static_cast<QWidget *>(lblFile),
                          static_cast<QWidget *>(prgFile->picProgress)})
        part->installEventFilter(this);
}

void frmBusy::partChanged(QWidget *part)
{
    if (std::find(changed_.begin(), changed_.end(), part) == changed_.end())
        changed_.push_back(part);
}

QRect frmBusy::contentOf(QWidget *part) const
{
    // The bar's frame never changes with its value: its content is the drawing inside.
    return part == prgFile->picProgress ? prgFile->picProgress->contentsRect() : part->rect();
}

bool frmBusy::eventFilter(QObject *watched, QEvent *event)
{
    // A part whose content was painted whole shows it: it need not be painted again.
    if (event->type() == QEvent::Paint) {
        auto *part = static_cast<QWidget *>(watched);
        const QRegion painted = static_cast<QPaintEvent *>(event)->region();
        if ((QRegion(contentOf(part)) - painted).isEmpty())
            changed_.erase(std::remove(changed_.begin(), changed_.end(), part), changed_.end());
    }
    return QWidget::eventFilter(watched, event);
}

void frmBusy::repaintNow()
{
    if (!wholePainted_ || !isVisible()) {
        repaint();
        wholePainted_ = isVisible();
        changed_.clear();
        return;
    }
    // Each repaint removes its part from the list through the paint event.
    while (!changed_.empty()) {
        QWidget *part = changed_.back();
        changed_.pop_back();
        part->repaint(contentOf(part));
    }
}

void frmBusy::setPicture(const QPixmap &picture)
{
    // The same picture again leaves the label alone (no new pixmap, no repaint).
    if (hasPicture_ && picture.cacheKey() == pictureKey_)
        return;
    hasPicture_ = true;
    pictureKey_ = picture.cacheKey();
    ViewPic1->setPixmap(picture);
    partChanged(ViewPic1);
}

BusyWindow::BusyWindow(StatusLights &lights, QWidget *mainWindow)
    : lights_(lights), mainWindow_(mainWindow)
{
}

BusyWindow::~BusyWindow()
{
    delete window_.data();
}

frmBusy &BusyWindow::form()
{
    // Whoever reaches the controls directly may change any of them.
    frmBusy &w = window();
    takeWaitingText(w);
    w.wholeChanged();
    return w;
}

frmBusy &BusyWindow::window()
{
    if (!window_) {
        window_ = new frmBusy;
        lights_.BusyLights();
    }
    return *window_;
}

void BusyWindow::Show()
{
    frmBusy &w = window();
    w.wholeChanged();
    QRect area;
    if (mainWindow_ && mainWindow_->isVisible())
        area = mainWindow_->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    QRect r = w.frameGeometry();
    r.moveCenter(area.center());
    w.move(r.topLeft());
    w.show();
    waitUntilExposed(w);
    w.repaintNow();
}

void BusyWindow::Close()
{
    // The closed window goes away at once for the program: the next touch makes a fresh one,
    // also before the event loop has run the deferred delete.
    paced_ = false;
    waitingText_.reset();
    if (frmBusy *w = window_.data()) {
        window_.clear();
        w->close();
    }
    if (mainWindow_) {
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}

void BusyWindow::setStepText(const QString &text)
{
    frmBusy &w = window();
    if (!paced_ || !w.isVisible()) {
        showText(w, text);
        paintIfShown(w);
        return;
    }
    // Paced: the label is set only when it is painted, at the next due paint or turn of events.
    if (!waitingText_)
        QMetaObject::invokeMethod(&w, [this] {
            if (window_)
                takeWaitingText(*window_);
        }, Qt::QueuedConnection);
    waitingText_ = text;
    paintNow(w);
}

void BusyWindow::showText(frmBusy &w, const QString &text)
{
    if (w.lblFile->text() == text)
        return;
    w.lblFile->setText(text);
    w.partChanged(w.lblFile);
}

void BusyWindow::takeWaitingText(frmBusy &w)
{
    if (const std::optional<QString> text = std::exchange(waitingText_, std::nullopt))
        showText(w, *text);
}

void BusyWindow::setPicture(const QPixmap &picture)
{
    frmBusy &w = window();
    w.setPicture(picture);
    paintIfShown(w);
}

void BusyWindow::setProgressMax(int32_t max)
{
    window().prgFile->setMax(max);
}

void BusyWindow::setProgressValue(int32_t value)
{
    frmBusy &w = window();
    w.prgFile->setValue(value);
    w.partChanged(w.prgFile->picProgress);
    paintIfShown(w);
}

void BusyWindow::paintIfShown(frmBusy &w)
{
    // The work runs without the event loop: a shown window shows each change at once.
    if (w.isVisible())
        paintNow(w);
}

void BusyWindow::paintNow(frmBusy &w)
{
    if (!paced_) {
        w.repaintNow();
        return;
    }
    if (paints_.due()) {
        takeWaitingText(w);
        w.repaintNow();
    }
}

void BusyWindow::Repaint()
{
    paintNow(window());
}
