/*
 * Picks text and background colours for widgets that were designed with fixed named colours, so
 * that they stay readable in a dark palette. Colours are compared by relative luminance and
 * contrast ratio. readableBlue and readableOn step the HSL lightness until a 4.5:1 ratio is
 * reached. setColours writes the chosen colour into both text roles of a copy of the widget's
 * palette, and fills the background only when one is given.
 */
#include "platform/ui/Colours.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// What a text should reach against its background to be read comfortably.
constexpr double kReadableContrast = 4.5;

double linear(double channel)
{
    // Undoes the sRGB gamma for one channel in 0..1: a straight segment at the dark end and a
    // power curve above it.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    // Relative luminance runs from 0 for black to 1 for white, using the standard sRGB channel
    // weights.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor readableBlue(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor link = palette.color(QPalette::Link);
    if (contrastRatio(link, window) >= kReadableContrast)
        return link;
    QColor blue(0, 0, 255);
    // Starts from pure blue's HSL lightness and steps by 8 at full saturation. If no step reaches
    // the ratio, the loop ends having set lightness 255, which is white.
    for (int lightness = blue.lightness(); lightness <= 255; lightness += 8) {
        blue.setHsl(240, 255, lightness);
        if (contrastRatio(blue, window) >= kReadableContrast)
            break;
    }
    return blue;
}

// With a null background only the text roles change, and the widget keeps its own background fill.
void setColours(QWidget &widget, const QColor &text, const QColor *background = nullptr)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    if (background) {
        palette.setColor(QPalette::Window, *background);
        // Without auto-fill, the Window colour would not be painted behind the widget.
        widget.setAutoFillBackground(true);
    }
    widget.setPalette(palette);
}

}  // namespace

bool isDarkPalette(const QPalette &palette)
{
    // Judged by HSL lightness, not luminance.
    return palette.color(QPalette::Window).lightness()
           < palette.color(QPalette::WindowText).lightness();
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps black from dividing by zero; white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void setWhiteBox(QWidget &widget)
{
    const QPalette &palette = widget.palette();
    if (isDarkPalette(palette)) {
        const QColor base = palette.color(QPalette::Base);
        setColours(widget, palette.color(QPalette::Text), &base);
    } else {
        const QColor white(Qt::white);
        setColours(widget, palette.color(QPalette::WindowText), &white);
    }
}

void setBlueText(QWidget &widget)
{
    const QPalette &palette = widget.palette();
    setColours(widget, isDarkPalette(palette) ? readableBlue(palette) : QColor(0, 0, 255));
}

void setTextOnPicture(QWidget &widget) { setColours(widget, Qt::black); }

QColor readableOn(const QColor &colour, const QColor &background)
{
    // A see-through colour is read as it shows on the background.
    const double a = colour.alphaF();
    // For example, red at alpha 0.5 on white blends to (1, 0.5, 0.5).
    QColor readable = QColor::fromRgbF(colour.redF() * a + background.redF() * (1 - a),
                                       colour.greenF() * a + background.greenF() * (1 - a),
                                       colour.blueF() * a + background.blueF() * (1 - a))
                          .toHsl();
    // Backgrounds above 0.18 luminance get darker text, others lighter.
    const bool darker = luminance(background) > 0.18;
    const int hue = readable.hslHue(), saturation = readable.hslSaturation();
    int lightness = readable.lightness();
    // Lightness 0 or 255 ends the search whatever the ratio is, so the result may still read below
    // 4.5.
    while (contrastRatio(readable, background) < kReadableContrast && lightness > 0
           && lightness < 255) {
        lightness = std::clamp(lightness + (darker ? -4 : 4), 0, 255);
        readable.setHsl(hue, saturation, lightness);
    }
    return readable.toRgb();
}

void setRedText(QWidget &widget)
{
    setColours(widget, readableOn(QColor(255, 0, 0), widget.palette().color(QPalette::Window)));
}

void setReadablePlaceholder(QWidget &widget)
{
    QPalette palette = widget.palette();
    // Only the Active and Inactive groups are adjusted; the Disabled group keeps its placeholder
    // colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor face = palette.color(group, QPalette::Button);
        palette.setColor(group, QPalette::PlaceholderText,
                         readableOn(palette.color(group, QPalette::PlaceholderText), face));
    }
    widget.setPalette(palette);
}

}  // namespace ui
