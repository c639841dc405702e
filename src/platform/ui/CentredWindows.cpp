#include "CentredWindows.h"
#include "Twips.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <xcb/xcb.h>

namespace ui {

namespace {

// The frame each window was last centred by, relative to the window's client area (its left
// and top margins and its outer size), kept on the window itself.
constexpr char kCentredBy[] = "hoxCentredByFrame";

// Centres the top-level window again when its frame is not the one it was last centred by, in
// outer size or in where the client area sits in it (a frame still being built can read with
// the right size but the client area in its corner), so a window that is only moved stays where
// it is put. A window that is showing is not yet visible: it is placed before it maps.
void centreIfFrameChanged(QWidget &window, bool showing)
{
    if (!window.isWindow() || window.windowType() == Qt::Popup
        || window.windowType() == Qt::ToolTip || (!showing && !window.isVisible()))
        return;
    const QRect frame = frameGeometryNow(window).translated(-window.geometry().topLeft());
    if (window.property(kCentredBy).toRect() == frame)
        return;
    window.setProperty(kCentredBy, frame);
    centreOnScreen(window);
}

class CentreFilter : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        if (auto *window = qobject_cast<QWidget *>(watched))
            centreIfFrameChanged(*window, type == QEvent::Show);
        return false;
    }

    // A window manager frames a window after it maps and tells of the frame by the window's
    // _NET_FRAME_EXTENTS and by configuring it, often with its position and size unchanged, so
    // that the window sees no event of its own. The window's frame is looked at again once
    // the toolkit has taken in such a notice.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t id = XCB_WINDOW_NONE;
        switch (event->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY:
            id = reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window;
            break;
        case XCB_PROPERTY_NOTIFY:
            id = reinterpret_cast<const xcb_property_notify_event_t *>(event)->window;
            break;
        default:
            return false;
        }
        if (QWidget *window = QWidget::find(WId(id)); window && window->isWindow()) {
            QMetaObject::invokeMethod(
                this, [target = QPointer<QWidget>(window)] {
                    if (target)
                        centreIfFrameChanged(*target, false);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

void keepWindowsCentred(QCoreApplication &app)
{
    auto *filter = new CentreFilter(&app);
    app.installEventFilter(filter);
    app.installNativeEventFilter(filter);
}

}  // namespace ui
