#pragma once

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

// A colour as the program stores it: 0x00BBGGRR, or a system colour with the top bit set.
using OleColor = uint32_t;
QColor colorFromOle(OleColor color);

// One drawing of the bar, with everything it depends on taken when it was asked for.
struct ProgressDrawing {
    QColor back;
    QColor fore;
    QRgb fill = 0;
    QFont font;
    QString text;
    long long offset = 0;  // value - Min
    long long range = 0;   // Max - Min
};

// The drawing surface of ctlProgress: keeps what was drawn on it until it is drawn anew.
// A drawing asked for is made when the image is next looked at or painted, so a value that
// is replaced before anyone sees it costs nothing; the image is the same as if drawn at once.
class ProgressSurface : public QFrame {
    Q_OBJECT
public:
    explicit ProgressSurface(QWidget *parent = nullptr);
    QImage &image();
    const QImage &image() const;
    // Gives the image the inner size, keeping what was drawn.
    void fitImage();
    // Draws on the whole image (later, see above). False when the image would not change: the
    // same colours, font and text and as much of the bar filled as on the image now.
    bool draw(const ProgressDrawing &drawing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawPending() const;

    mutable QImage image_;
    mutable std::optional<ProgressDrawing> pending_;
    // What the image shows once the pending drawing is made: its drawing, the filled width
    // and the image's size then.
    struct Shown {
        ProgressDrawing drawing;
        int fillRight = 0;
        QSize size;
    };
    std::optional<Shown> shown_;
};

// The progress-bar control: a bar and a centred percentage or caption, drawn by the control
// itself. The bar is drawn with the not-xor raster operation, so with a black fill it inverts
// the background and the text under it and the text stays readable on both sides of its end.
class ctlProgress : public QWidget {
    Q_OBJECT
public:
    explicit ctlProgress(QWidget *parent = nullptr);

    int16_t Appearance() const { return appearance_; }
    void setAppearance(int16_t value);
    QString Caption() const { return caption_; }
    void setCaption(const QString &value);
    int32_t Max() const { return max_; }
    void setMax(int32_t value);
    int32_t Min() const { return min_; }
    void setMin(int32_t value);
    bool Enabled() const;
    void setEnabled(bool value);
    int16_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int16_t value);
    int16_t CaptionStyle() const { return captionStyle_; }
    void setCaptionStyle(int16_t value);
    QFont CaptionFont() const { return captionFont_; }
    void setCaptionFont(const QFont &font);
    OleColor FillColor() const { return fillColor_; }
    void setFillColor(OleColor value);
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor value);
    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor value);
    int32_t Value() const { return value_; }
    // Stores the value (unclamped) and draws the bar at once.
    void setValue(int32_t value);
    // Repaints the drawing surface now.
    void Refresh();

    // The saved properties, by their names; a missing name takes its read default.
    void ReadProperties(const QVariantMap &bag);
    QVariantMap WriteProperties() const;

    // The text drawn for value v (already clamped); empty when Max equals Min.
    QString textFor(int32_t v) const;
    // The percentage of v in the range, halves going up; false when Max equals Min.
    bool percentOf(int32_t v, int &percent) const;

    ProgressSurface *picProgress;

signals:
    // The saved properties changed (every property set except Value).
    void PropertyChanged(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyBorder();
    void draw(int32_t v);

    int32_t max_ = 100;
    int32_t min_ = 0;
    int32_t value_ = 0;
    OleColor fillColor_ = 0xFF0000;
    OleColor foreColor_ = 0x80000012;
    OleColor backColor_ = 0x8000000F;
    int16_t captionStyle_ = 2;
    int16_t appearance_ = 1;
    int16_t borderStyle_ = 1;
    QString caption_;
    QFont captionFont_;
};
