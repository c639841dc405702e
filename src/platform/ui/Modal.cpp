/*
 * Routes every modal run through an optional process-wide hook kept in a function-local static:
 * setModalHook swaps it and askHook consults it first. Without an answer, dialogs use exec, and
 * other windows get a local event loop that a HideWatcher or the window's destruction ends. A
 * FocusReturn built before the window shows gives the keyboard back once runModal returns.
 */
#include "Modal.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace ui {

namespace {

ModalHook &hook()
{
    static ModalHook h;
    return h;
}

std::optional<int> askHook(QWidget &window)
{
    if (!hook())
        return std::nullopt;
    ModalHook h = hook();  // the hook may replace itself
    return h(window);
}

// Ends a local event loop when the watched window hides.
class HideWatcher : public QObject {
public:
    HideWatcher(QEventLoop &loop) : loop_(loop) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            loop_.quit();
        return false;
    }

private:
    QEventLoop &loop_;
};

}  // namespace

ModalHook setModalHook(ModalHook h)
{
    ModalHook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

FocusReturn::FocusReturn(const QWidget &modal) : before_(QApplication::activeWindow())
{
    // The window that had the keyboard may be a modal window that has just gone.
    if ((!before_ || !before_->isVisible()) && modal.parentWidget())
        before_ = modal.parentWidget()->window();
}

FocusReturn::~FocusReturn()
{
    if (!before_ || !before_->isVisible())
        return;
    const QWidget *now = QApplication::activeWindow();
    if (!now || !now->isVisible())
        before_->activateWindow();
}

int runModal(QDialog &dialog)
{
    if (const auto answer = askHook(dialog))
        return *answer;
    FocusReturn focus(dialog);
    return dialog.exec();
}

int runModal(QWidget &window)
{
    if (auto *dialog = qobject_cast<QDialog *>(&window))
        return runModal(*dialog);
    if (const auto answer = askHook(window))
        return *answer;
    // The window may be deleted while the loop runs; the guard keeps the filter removal below off
    // a dead widget, and the removal is needed because watcher dies when this function returns.
    QPointer<QWidget> guard(&window);
    FocusReturn focus(window);
    QEventLoop loop;
    HideWatcher watcher(loop);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window.installEventFilter(&watcher);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->removeEventFilter(&watcher);
    return 0;
}

}  // namespace ui
