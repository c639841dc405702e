#include "CentredWindows.h"
#include "Twips.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

// The outer size each window was last centred by, kept on the window itself.
constexpr char kCentredBy[] = "hoxCentredByFrame";

class CentreFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The frame a window manager gives a window is known by its first paint at the latest,
        // though no event of its own tells of it.
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize
            && type != QEvent::Paint && type != QEvent::WindowActivate)
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || window->windowType() == Qt::Popup
            || window->windowType() == Qt::ToolTip)
            return false;
        if (type != QEvent::Show && !window->isVisible())
            return false;
        const QSize outer = window->frameGeometry().size();
        if (window->property(kCentredBy).toSize() == outer)
            return false;
        window->setProperty(kCentredBy, outer);
        centreOnScreen(*window);
        return false;
    }
};

}  // namespace

void keepWindowsCentred(QCoreApplication &app)
{
    app.installEventFilter(new CentreFilter(&app));
}

}  // namespace ui
