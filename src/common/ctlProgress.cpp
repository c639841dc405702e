/*
 * A progress-bar control drawn into an off-screen image. ctlProgress holds the range, value,
 * colours, caption and border; setValue clamps the value and builds a ProgressDrawing, which
 * ProgressSurface::draw accepts only when the image size, the filled width or the look changed. An
 * accepted drawing waits as pending and is rendered into image_ only on a paint, a read through
 * image(), or a resize. The filled part is made by inverting the background and caption against
 * the fill colour, and the properties travel through a QVariantMap that leaves defaults out.
 */
#include "ctlProgress.h"

#include "platform/vb/Trim.h"

#include <QApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QResizeEvent>

namespace {

// The system colours the program uses, by their index (the low byte).
QColor systemColor(int index)
{
    const QPalette pal = QApplication::palette();
    // Only these indices are mapped; any other falls back to the window colour.
    switch (index) {
    case 5: return pal.color(QPalette::Base);             // window background
    case 8: return pal.color(QPalette::Text);             // window text
    case 15: return pal.color(QPalette::Button);          // button face
    case 16: return pal.color(QPalette::Dark);            // button shadow
    case 18: return pal.color(QPalette::ButtonText);      // button text
    case 20: return pal.color(QPalette::Light);           // button highlight
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    default: return pal.color(QPalette::Window);
    }
}

// Rounds num / den to the nearest whole number, an exact half going up (den > 0).
long long roundHalfUp(long long num, long long den)
{
    // Computes floor((2 num + den) / (2 den)), that is num / den + 1/2 rounded down: 250 / 100
    // gives 3, and -250 / 100 gives -2.
    const long long twice = 2 * num + den;
    const long long d = 2 * den;
    return twice >= 0 ? twice / d : -((-twice + d - 1) / d);
}

}  // namespace

QColor colorFromOle(OleColor color)
{
    // A colour with the top bit set names a system colour by its low byte; otherwise the low byte
    // is red, then green, then blue, so 0x00FF8000 gives red 0, green 128, blue 255.
    if (color & 0x80000000u)
        return systemColor(int(color & 0xFF));
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

ProgressSurface::ProgressSurface(QWidget *parent) : QFrame(parent) {}

QImage &ProgressSurface::image()
{
    drawPending();
    return image_;
}

const QImage &ProgressSurface::image() const
{
    drawPending();
    return image_;
}

namespace {

int filledWidth(const ProgressDrawing &d, int width)
{
    if (d.range == 0)
        return 0;
    // Truncates toward zero and clamps to the image: offset 30 of range 100 on a 200-pixel image
    // fills 60 pixels.
    return int(std::clamp<long long>(d.offset * width / d.range, 0, width));
}

bool sameLook(const ProgressDrawing &a, const ProgressDrawing &b)
{
    // Offset and range are not compared, so a new value that moves neither the fill edge nor the
    // text is not redrawn.
    return a.back == b.back && a.fore == b.fore && a.fill == b.fill && a.font == b.font
           && a.text == b.text;
}

}  // namespace

bool ProgressSurface::draw(const ProgressDrawing &drawing)
{
    const int fillRight = filledWidth(drawing, image_.width());
    // Because the size is stored, any resize lets the next drawing through.
    if (shown_ && shown_->size == image_.size() && shown_->fillRight == fillRight
        && sameLook(shown_->drawing, drawing))
        return false;
    pending_ = drawing;
    shown_ = Shown{drawing, fillRight, image_.size()};
    return true;
}

void ProgressSurface::drawPending() const
{
    if (!pending_)
        return;
    const ProgressDrawing d = std::move(*pending_);
    pending_.reset();
    QImage &img = image_;
    img.fill(d.back);
    // The caption is drawn before the inversion, so caption pixels inside the fill are inverted
    // too.
    if (!d.text.isEmpty()) {
        QPainter p(&img);
        p.setFont(d.font);
        p.setPen(d.fore);
        p.drawText(img.rect(), Qt::AlignCenter, d.text);
    }
    if (d.range != 0) {
        const int fillRight = filledWidth(d, img.width());
        // Not-xor: each pixel becomes NOT (fill XOR pixel).
        for (int y = 0; y < img.height(); ++y) {
            // The scan line is read as QRgb, which fits the Format_RGB32 image that fitImage
            // makes.
            QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            // Example: fill 0x0000FF over a white pixel gives 0x0000FF and over a black one
            // 0xFFFF00; alpha is forced opaque.
            for (int x = 0; x < fillRight; ++x)
                line[x] = 0xFF000000u | (~(d.fill ^ line[x]) & 0xFFFFFFu);
        }
    }
}

void ProgressSurface::paintEvent(QPaintEvent *event)
{
    // A paint inside the drawing alone (a new value) would clip the whole frame away.
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    drawPending();
    QPainter p(this);
    p.drawImage(contentsRect().topLeft(), image_);
}

void ProgressSurface::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitImage();
}

void ProgressSurface::fitImage()
{
    // Never smaller than 1 x 1, so the image is not null even before layout.
    const QSize size = contentsRect().size().expandedTo(QSize(1, 1));
    if (image_.size() == size)
        return;
    drawPending();  // drawn at the size it was asked for
    // What was drawn stays; new room shows the background until the next drawing.
    QImage resized(size, QImage::Format_RGB32);
    resized.fill(palette().color(QPalette::Button));
    QPainter p(&resized);
    p.drawImage(0, 0, image_);
    p.end();
    image_ = resized;
}

ctlProgress::ctlProgress(QWidget *parent) : QWidget(parent), picProgress(new ProgressSurface(this))
{
    picProgress->setObjectName("picProgress");
    captionFont_ = font();
    picProgress->setFont(captionFont_);
    applyBorder();
}

void ctlProgress::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    picProgress->setGeometry(0, 0, width(), height());
}

void ctlProgress::applyBorder()
{
    if (borderStyle_ == 0) {
        picProgress->setFrameStyle(QFrame::NoFrame);
    } else if (appearance_ == 0) {
        picProgress->setFrameStyle(QFrame::Box | QFrame::Plain);
        picProgress->setLineWidth(1);
    } else {
        picProgress->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    }
    // The frame style changes the contents rect, so the surface is resized and its image refitted
    // afterwards.
    picProgress->setGeometry(rect());
    picProgress->fitImage();
}

void ctlProgress::setAppearance(int16_t value)
{
    appearance_ = value;
    applyBorder();
    emit PropertyChanged("Appearance");
}

void ctlProgress::setCaption(const QString &value)
{
    // Setters other than Appearance and BorderStyle change no pixels; the new look shows at the
    // next setValue.
    caption_ = vb::trim(value);
    emit PropertyChanged("Caption");
}

void ctlProgress::setMax(int32_t value)
{
    max_ = value;
    emit PropertyChanged("Max");
}

void ctlProgress::setMin(int32_t value)
{
    min_ = value;
    emit PropertyChanged("Min");
}

bool ctlProgress::Enabled() const
{
    return picProgress->isEnabled();
}

void ctlProgress::setEnabled(bool value)
{
    picProgress->setEnabled(value);
    emit PropertyChanged("Enabled");
}

void ctlProgress::setBorderStyle(int16_t value)
{
    borderStyle_ = value;
    applyBorder();
    emit PropertyChanged("BorderStyle");
}

void ctlProgress::setCaptionStyle(int16_t value)
{
    captionStyle_ = value;
    emit PropertyChanged("CaptionStyle");
}

void ctlProgress::setCaptionFont(const QFont &font)
{
    captionFont_ = font;
    picProgress->setFont(font);
    emit PropertyChanged("CaptionFont");
}

void ctlProgress::setFillColor(OleColor value)
{
    fillColor_ = value;
    emit PropertyChanged("FillColor");
}

void ctlProgress::setForeColor(OleColor value)
{
    foreColor_ = value;
    emit PropertyChanged("ForeColor");
}

void ctlProgress::setBackColor(OleColor value)
{
    backColor_ = value;
    emit PropertyChanged("BackColor");
}

void ctlProgress::setValue(int32_t value)
{
    // value_ keeps the value as given; only the drawn value is clamped, so with range 0 to 100 a
    // value of 150 is drawn as 100.
    value_ = value;
    int32_t v = value;
    if (v > max_)
        v = max_;
    else if (v < min_)
        v = min_;
    draw(v);
}

void ctlProgress::Refresh()
{
    picProgress->repaint();
}

bool ctlProgress::percentOf(int32_t v, int &percent) const
{
    // Done in 64 bits so that a range spanning all of int32 cannot overflow. A reversed range has
    // both signs flipped, which keeps the denominator positive for roundHalfUp. Example: min 0,
    // max 3 and value 2 give 200 / 3, which is 67%.
    long long num = 100LL * (static_cast<long long>(v) - min_);
    long long den = static_cast<long long>(max_) - min_;
    if (den == 0)
        return false;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    percent = int(roundHalfUp(num, den));
    return true;
}

QString ctlProgress::textFor(int32_t v) const
{
    int percent = 0;
    // With max equal to min no caption is drawn at all, even for style 1.
    if (!percentOf(v, percent))
        return {};
    const QString pct = QString::number(percent) + "%";
    switch (captionStyle_) {
    case 0: return {};
    case 1: return caption_;
    case 2: return pct;
    // Any style outside 0 to 2, negative ones included, gives the caption and the percent, or the
    // percent alone when the caption is empty.
    default: return caption_.isEmpty() ? pct : caption_ + " " + pct;
    }
}

void ctlProgress::draw(int32_t v)
{
    // A hidden control gets its resize events late; the surface covers it all the same.
    picProgress->setGeometry(rect());
    picProgress->fitImage();
    ProgressDrawing d;
    d.back = colorFromOle(backColor_);
    d.fore = colorFromOle(foreColor_);
    // Only the RGB bits take part in the not-xor, which sets alpha itself.
    d.fill = colorFromOle(fillColor_).rgb() & 0xFFFFFF;
    d.font = captionFont_;
    d.text = textFor(v);
    d.offset = static_cast<long long>(v) - min_;
    d.range = static_cast<long long>(max_) - min_;
    // Only the drawing changed, if anything; the frame stays as painted.
    if (picProgress->draw(d))
        picProgress->update(picProgress->contentsRect());
}

void ctlProgress::ReadProperties(const QVariantMap &bag)
{
    // Appearance and the colours default to their current values. The others fall back to fixed
    // defaults (BorderStyle 1, CaptionStyle 3, Max 100, Min 0, enabled), the same ones
    // WriteProperties leaves out. The font changes only when the bag holds one. No PropertyChanged
    // is emitted, and no new drawing is made until the next setValue.
    appearance_ = int16_t(bag.value("Appearance", appearance_).toInt());
    foreColor_ = bag.value("ForeColor", foreColor_).toUInt();
    backColor_ = bag.value("BackColor", backColor_).toUInt();
    fillColor_ = bag.value("FillColor", fillColor_).toUInt();
    borderStyle_ = int16_t(bag.value("BorderStyle", 1).toInt());
    captionStyle_ = int16_t(bag.value("CaptionStyle", 3).toInt());
    picProgress->setEnabled(bag.value("Enabled", true).toBool());
    caption_ = vb::trim(bag.value("Caption", QString()).toString());
    max_ = bag.value("Max", 100).toInt();
    min_ = bag.value("Min", 0).toInt();
    if (bag.contains("CaptionFont")) {
        captionFont_ = bag.value("CaptionFont").value<QFont>();
        picProgress->setFont(captionFont_);
    }
    applyBorder();
}

QVariantMap ctlProgress::WriteProperties() const
{
    // Keys equal to ReadProperties' fixed defaults are left out; Appearance, the colours, Caption
    // and CaptionFont are always written.
    QVariantMap bag;
    bag["Appearance"] = appearance_;
    bag["ForeColor"] = foreColor_;
    bag["BackColor"] = backColor_;
    bag["FillColor"] = fillColor_;
    if (borderStyle_ != 1)
        bag["BorderStyle"] = borderStyle_;
    if (captionStyle_ != 3)
        bag["CaptionStyle"] = captionStyle_;
    if (!Enabled())
        bag["Enabled"] = false;
    bag["Caption"] = caption_;
    if (max_ != 100)
        bag["Max"] = max_;
    if (min_ != 0)
        bag["Min"] = min_;
    bag["CaptionFont"] = captionFont_;
    return bag;
}
