/*
 * Test-only window checker, built only with HOXLEY_TEST_HOOKS. When HOXLEY_TEST_FIT_LOG names a
 * file, logWindowFitsFromEnvironment installs an application-wide event filter. The filter defers
 * each top-level window's Show to a zero-delay timer, after which logWindow appends that window's
 * lines. Controls with a scroll area or combo box among their ancestors are left out.
 */
#include "platform/ui/FitLog.h"

#ifdef HOXLEY_TEST_HOOKS
#include "platform/ui/FitFont.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#endif

namespace ui {

#ifdef HOXLEY_TEST_HOOKS
namespace {

// Controls Qt places itself inside a list or a combo box are its own affair.
bool placedByQt(const QWidget *w, const QWidget *window)
{
    // Walks up from the parent and stops at the window itself, so a window that is itself a scroll
    // area does not exclude all of its controls.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p) || qobject_cast<const QComboBox *>(p))
            return true;
    }
    return false;
}

void logWindow(const QString &path, QWidget *window)
{
    // Opened anew for each window in append mode, so the lines of every shown window accumulate; a
    // file that cannot be opened drops this window's report silently.
    QFile log(path);
    if (!log.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    const QString title = window->windowTitle();
    QStringList lines{QString("shown %1|%2").arg(title).arg(QApplication::font().pointSize())};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow() || placedByQt(w, window))
            continue;
        const QString name = QString("%1 %2").arg(w->metaObject()->className(), w->objectName());
        // One pixel of slack on each side: a child at x = -1 still passes, at x = -2 it is
        // reported. One control can give both misfit lines.
        if (!w->parentWidget()->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            lines << QString("misfit %1|%2|outside its parent").arg(title, name);
        if (!showsItsText(w))
            lines << QString("misfit %1|%2|text cut").arg(title, name);
    }
    log.write((lines.join('\n') + '\n').toUtf8());
}

class FitLogger : public QObject {
public:
    explicit FitLogger(QString path) : QObject(qApp), path_(std::move(path)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && w && w->isWindow()) {
            // Once the window has laid itself out for its size.
            QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(w)] {
                if (window && window->isVisible())
                    logWindow(path_, window);
            });
        }
        return false;
    }

private:
    QString path_;
};

}  // namespace
#endif

void logWindowFitsFromEnvironment()
{
#ifdef HOXLEY_TEST_HOOKS
    const QString path = qEnvironmentVariable("HOXLEY_TEST_FIT_LOG");
    if (!path.isEmpty())
        qApp->installEventFilter(new FitLogger(path));
#endif
}

}  // namespace ui
