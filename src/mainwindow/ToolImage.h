#pragma once

#include "archive/ArchiveWindow.h"

#include <QPixmap>
#include <QFont>
#include <QWidget>

// One of frmMain's tool images: a picture with its own Enabled state. A disabled image does not
// react to the mouse; its mouse moves reach the frame below it. The picture is drawn as given,
// so the dimmed picture of a disabled image is that of ImageListGray. Assistive tools see it as a
// button named by its tool tip (its accessible name follows the tip), whose press action is a
// left click on it.
class ToolImage : public QWidget {
    Q_OBJECT

public:
    ToolImage(int number, int picture, QWidget *parent);

    int number() const { return number_; }
    // The picture index that serves both image lists.
    int pictureIndex() const { return picture_; }

    void setPicture(PictureList list, int index);
    PictureList pictureList() const { return list_; }
    int shownIndex() const { return shownIndex_; }
    const QPixmap &picture() const { return pixmap_; }

    void setToolEnabled(bool on) { enabled_ = on; }
    bool isToolEnabled() const { return enabled_; }
    // A left click in the middle of the image, as the mouse gives it.
    void press();

signals:
    void mouseMoved();
    void clicked();
    void released(Qt::MouseButton button, const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int number_;
    int picture_;
    PictureList list_ = PictureList::ImageList;
    int shownIndex_ = 0;
    QPixmap pixmap_;
    bool loaded_ = false;  // setPicture has run
    bool enabled_ = true;
    bool pressed_ = false;
};

// A label that reports clicks: LabelExpand.
class ClickLabel : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    void setText(const QString &text);
    QString text() const { return text_; }
    // The bold font the text is drawn in, made smaller until the text fits the label.
    QFont fittedFont() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString text_;
};
