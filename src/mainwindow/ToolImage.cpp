/*
 * Shows the main window's tool pictures and turns mouse input into clicked, released and
 * mouseMoved signals. A ToolImage gates this on its own enabled flag rather than QWidget's, so a
 * disabled image still gets events but ignores them and lets them pass on to its parent.
 * ClickLabel draws its text bold and right-aligned, shrunk to fit, and emits clicked on a left
 * release inside it. An accessibility factory, registered on construction, presents each ToolImage
 * as a button whose action calls press.
 */
#include "ToolImage.h"

#include "FilePictures.h"
#include "platform/ui/Accessible.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

QAccessibleInterface *accessibleToolImage(const QString &className, QObject *object)
{
    auto *tool = qobject_cast<ToolImage *>(object);
    // The factory is asked about every object; nullptr leaves the others to other factories.
    if (className != QLatin1String("ToolImage") || !tool)
        return nullptr;
    return new ui::AccessibleControl(
        tool, {QAccessible::Button, [tool] { return tool->toolTip(); },
               [tool] { return tool->isToolEnabled(); }, {}, [tool] { tool->press(); }});
}

}  // namespace

ToolImage::ToolImage(int number, int picture, QWidget *parent)
    : QWidget(parent), number_(number), picture_(picture)
{
    setMouseTracking(true);
    ui::addAccessibleFactory(accessibleToolImage);
}

void ToolImage::press()
{
    if (!enabled_)
        return;
    // The release is reported at the image's centre in global coordinates, so images that open a
    // menu on release open it there.
    emit clicked();
    emit released(Qt::LeftButton, mapToGlobal(rect().center()));
}

void ToolImage::setPicture(PictureList list, int index)
{
    // The pictures never change: the one shown already is neither loaded nor drawn again.
    if (loaded_ && list == list_ && index == shownIndex_)
        return;
    loaded_ = true;
    list_ = list;
    shownIndex_ = index;
    pixmap_ = toolPicture(list, index);
    update();
}

bool ToolImage::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QWidget::event(event);
}

void ToolImage::paintEvent(QPaintEvent *)
{
    if (pixmap_.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, pixmap_);
}

void ToolImage::mouseMoveEvent(QMouseEvent *event)
{
    if (!enabled_) {
        // An ignored event goes on to the parent widget, where the frame's mouse moves restore the
        // other images.
        event->ignore();
        return;
    }
    emit mouseMoved();
}

void ToolImage::mousePressEvent(QMouseEvent *event)
{
    if (!enabled_) {
        event->ignore();
        return;
    }
    pressed_ = true;
}

void ToolImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (!enabled_) {
        event->ignore();
        return;
    }
    // pressed_ is cleared on every release, so only a press and release both on this image count
    // as a click.
    const bool wasPressed = pressed_;
    pressed_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    // A release outside the image or with another button gives no click, but released is still
    // emitted below for any button.
    if (wasPressed && inside && event->button() == Qt::LeftButton)
        emit clicked();
    emit released(event->button(), event->globalPosition().toPoint());
}

void ClickLabel::setText(const QString &text)
{
    text_ = text;
    update();
}

QFont ClickLabel::fittedFont() const
{
    // Bold, and no larger than the label: the stand-in font runs wider than the one the label
    // was sized for, and the text must not spill over the pictures beside it.
    QFont f = font();
    f.setBold(true);
    // Shrinks in half-point steps and stops at 5 points, even if the text still does not fit.
    // Example: a 9-point text too wide tries 8.5, then 8, and so on.
    while (f.pointSizeF() > 5 && (QFontMetrics(f).horizontalAdvance(text_) > width()
                                  || QFontMetrics(f).height() > height()))
        f.setPointSizeF(f.pointSizeF() - 0.5);
    return f;
}

void ClickLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(fittedFont());
    // Word wrap lets a text too long for one line break within the label's rectangle.
    p.drawText(rect(), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, text_);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Fires on release only, and only for a left button inside the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
