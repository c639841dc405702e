// Draws every picture of the program and writes them, with the resource file art.qrc, into the
// folder given as the first argument (normally src/common/art), and the desktop's icons (the
// program's and the archive type's, in the hicolor sizes) under the second (normally
// src/platform/desktop/share/icons). The PNG files are kept in the repository; run this again
// after changing a drawing:
//
//   cmake -S . -B build-art -G Ninja -DHOXLEY_ART_GENERATOR=ON
//   cmake --build build-art --target hox_artgen
//   QT_QPA_PLATFORM=offscreen build-art/bin/hox_artgen src/common/art icons
//
// where icons is src/platform/desktop/share/icons.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The folder where save writes its PNG files; main sets it once before any drawing runs.
QString outDir;
// Every file name save writes, in order and relative to outDir. writeQrc lists these, so the
// resource file holds both scales of each picture; desktop and SVG icons are written elsewhere and
// are not added.
QStringList written;
// 1 for the pictures themselves, 2 for their "@2x" versions: the same drawings on a canvas of
// twice the pixels, for screens that scale.
int scaleFactor = 1;

// Palette shared by all pictures.
const QColor outline(0x3c, 0x46, 0x52);
const QColor pageLine(0x78, 0x84, 0x92);
const QColor boxLight(0xf0, 0xc2, 0x7a);
const QColor boxMid(0xd9, 0x9c, 0x4c);
const QColor boxDark(0x8a, 0x57, 0x22);
const QColor folderLight(0xff, 0xd8, 0x6a);
const QColor folderDark(0xd8, 0x9c, 0x22);
const QColor folderEdge(0x9a, 0x6a, 0x10);
const QColor blue(0x2f, 0x74, 0xd0);
const QColor blueLight(0x7a, 0xb4, 0xf2);
const QColor blueDark(0x1c, 0x4a, 0x8c);
const QColor green(0x3a, 0xa8, 0x46);
const QColor greenLight(0x8c, 0xdc, 0x7a);
const QColor greenDark(0x1f, 0x6c, 0x2a);
const QColor red(0xd2, 0x3a, 0x30);
const QColor redLight(0xf4, 0x86, 0x72);
const QColor redDark(0x8c, 0x1c, 0x16);
const QColor gold(0xf0, 0xb8, 0x20);
const QColor goldDark(0x9a, 0x6c, 0x08);
const QColor steel(0x8c, 0x9a, 0xaa);
const QColor steelDark(0x4a, 0x56, 0x64);

// Every outline not drawn with a cosmetic or flat-capped pen uses this, so joins and line ends are
// round throughout the pictures.
QPen pen(const QColor &c, double w = 1.0)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// A pen whose width is in device pixels whatever the painter's scale.
QPen cpen(const QColor &c, double w = 1.0)
{
    // Glyphs are scaled to the box they get (for example 9/16 on a small page), and a cosmetic pen
    // keeps their lines at the given device-pixel width regardless. In the @2x pass that width
    // stays the same in device pixels, so those lines are half as thick relative to the picture.
    QPen p = pen(c, w);
    p.setCosmetic(true);
    return p;
}

QLinearGradient vgrad(double y0, double y1, const QColor &top, const QColor &bottom)
{
    // The gradient runs vertically from y0 to y1 in painter coordinates and is the same at every
    // x.
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QImage canvas(int w, int h)
{
    // The size is the logical size times scaleFactor, so a 32x32 picture is 64x64 pixels in the
    // second pass. It is filled transparent because a new QImage has undefined contents.
    QImage img(w * scaleFactor, h * scaleFactor, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void begin(QPainter &p, QImage &img)
{
    // The scale is applied here, so every drawing works in its logical units (for example 0 to 32)
    // at either factor. Each picture must go through begin before it paints.
    p.begin(&img);
    p.scale(scaleFactor, scaleFactor);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

void save(const QImage &img, const QString &name)
{
    const QString file = name + (scaleFactor == 2 ? QStringLiteral("@2x") : QString())
                         + QStringLiteral(".png");
    // The image is converted from premultiplied to straight alpha before saving. A failed write
    // ends the program with status 1, and files already written stay in place.
    if (!img.convertToFormat(QImage::Format_ARGB32).save(outDir + QLatin1Char('/') + file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        std::exit(1);
    }
    // A name is recorded only after its file has been saved.
    written << file;
}

// The dimmed version: grey, lighter and of less contrast.
QImage dimmed(const QImage &src)
{
    // The image is converted to straight alpha first, so the values written with qRgba are
    // unpremultiplied. Each pixel's grey value is mapped into 110 to 230, blue is raised by 4, and
    // alpha is cut to nine tenths. For example, white at alpha 255 becomes 230,230,234 at alpha
    // 229.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            const int g = 110 + qGray(c) * 120 / 255;
            line[x] = qRgba(g, g, g + 4, qAlpha(c) * 9 / 10);
        }
    }
    return img;
}

void text(QPainter &p, const QRectF &r, const QString &s, double pixelSize, const QColor &c,
          bool bold = true, const QString &family = QStringLiteral("DejaVu Sans"))
{
    // The pixel size is in the painter's logical units, so text doubles along with the drawing in
    // the @2x pass. Text is bold unless asked otherwise and is centred in r.
    QFont f(family);
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, s);
}

// ---- shared motifs (drawn in a 32 x 32 space)

// The archive: a closed cardboard box with a lid and a paper label.
void drawBox(QPainter &p, const QRectF &body, bool label = true)
{
    // The lid is 34% of the body's height, 2 units wider on each side, and overlaps the body by 1.
    // For example, a body 21x12.5 at y 16.5 gets a lid 25 wide and 4.25 high, starting at y 13.25.
    const double lidH = body.height() * 0.34;
    const QRectF lid(body.left() - 2, body.top() - lidH + 1, body.width() + 4, lidH);
    p.setPen(pen(boxDark));
    p.setBrush(vgrad(body.top(), body.bottom(), boxMid, boxMid.darker(118)));
    p.drawRoundedRect(body, 1, 1);
    p.setBrush(vgrad(lid.top(), lid.bottom(), boxLight, boxMid));
    p.drawRoundedRect(lid, 1.2, 1.2);
    // Tape across the lid.
    const double cx = body.center().x();
    // The tape is a 4-unit strip centred on the body, inset half a unit from the top and bottom of
    // the lid.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf8, 0xe4, 0xb8));
    p.drawRect(QRectF(cx - 2, lid.top() + 0.5, 4, lid.height() - 1));
    if (label) {
        // The label covers the middle 52% of the width and 40% of the height, starting 28% down.
        // It carries two lines, the second one shorter.
        const QRectF l(cx - body.width() * 0.26, body.top() + body.height() * 0.28,
                       body.width() * 0.52, body.height() * 0.40);
        p.setPen(pen(QColor(0xa0, 0x80, 0x50), 0.8));
        p.setBrush(QColor(0xfc, 0xf8, 0xee));
        p.drawRect(l);
        p.setPen(pen(QColor(0x9a, 0xa4, 0xb0), 0.9));
        const double y1 = l.top() + l.height() * 0.35, y2 = l.top() + l.height() * 0.68;
        p.drawLine(QPointF(l.left() + 2, y1), QPointF(l.right() - 2, y1));
        p.drawLine(QPointF(l.left() + 2, y2), QPointF(l.right() - 4, y2));
    }
}

// A thick arrow from 'from' to 'to', with a head of the given width.
void drawArrow(QPainter &p, QPointF from, QPointF to, double shaft, double head,
               const QColor &light, const QColor &dark)
{
    // from and to must differ, because the direction is divided by their distance. The outline has
    // seven points: the shaft edges run at shaft/2 from the axis to the head's base, which sits
    // 0.85 of the head width back from the tip; the outline then widens to head/2 and meets at the
    // tip. For example, from (16,19) to (16,1.2) with head 12 puts the base at y 11.4.
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    const double len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    const double nx = -uy, ny = ux;
    const double headLen = head * 0.85;
    const QPointF base(to.x() - ux * headLen, to.y() - uy * headLen);
    QPainterPath path;
    path.moveTo(from.x() + nx * shaft / 2, from.y() + ny * shaft / 2);
    path.lineTo(base.x() + nx * shaft / 2, base.y() + ny * shaft / 2);
    path.lineTo(base.x() + nx * head / 2, base.y() + ny * head / 2);
    path.lineTo(to);
    path.lineTo(base.x() - nx * head / 2, base.y() - ny * head / 2);
    path.lineTo(base.x() - nx * shaft / 2, base.y() - ny * shaft / 2);
    path.lineTo(from.x() - nx * shaft / 2, from.y() - ny * shaft / 2);
    path.closeSubpath();
    // The fill darkens from tail to tip along the arrow's own direction, whichever way it points.
    QLinearGradient g(from, to);
    g.setColorAt(0, light);
    g.setColorAt(1, light.darker(125));
    p.setPen(pen(dark, 1.0));
    p.setBrush(g);
    p.drawPath(path);
}

void drawPadlock(QPainter &p, const QRectF &r)
{
    // Shackle, then body.
    const double w = r.width();
    // The body takes the lower 58% of r. The shackle is a half circle whose diameter spans the
    // middle 56% of the width, and it is drawn twice, thick and dark and then thin and light, to
    // give it a rim.
    const QRectF body(r.left(), r.top() + r.height() * 0.42, w, r.height() * 0.58);
    QPainterPath shackle;
    const double sx0 = r.left() + w * 0.22, sx1 = r.right() - w * 0.22;
    shackle.moveTo(sx0, body.top() + 0.5);
    shackle.lineTo(sx0, r.top() + w * 0.3);
    shackle.arcTo(QRectF(sx0, r.top(), sx1 - sx0, (sx1 - sx0)), 180, -180);
    shackle.lineTo(sx1, body.top() + 0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(steelDark, 3.2));
    p.drawPath(shackle);
    p.setPen(pen(QColor(0xd8, 0xde, 0xe6), 1.4));
    p.drawPath(shackle);
    p.setPen(pen(goldDark));
    p.setBrush(vgrad(body.top(), body.bottom(), QColor(0xff, 0xdc, 0x60), gold.darker(112)));
    p.drawRoundedRect(body, 1.5, 1.5);
    // Keyhole.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5a, 0x3c, 0x04));
    // The keyhole is a round hole 42% of the way down the body, with a slot running below it.
    const QPointF c(body.center().x(), body.top() + body.height() * 0.42);
    p.drawEllipse(c, w * 0.11, w * 0.11);
    p.drawRect(QRectF(c.x() - w * 0.05, c.y(), w * 0.1, body.height() * 0.3));
}

// Two arrows chasing each other round a circle.
void drawCycle(QPainter &p, const QPointF &c, double radius, const QColor &a, const QColor &b,
               double width)
{
    // Two 125-degree arcs start half a turn apart, at 20 and at 200 degrees. Each is drawn over a
    // wider, darker stroke that outlines it, and each gets a head at its end.
    for (int i = 0; i < 2; ++i) {
        const QColor col = i == 0 ? a : b;
        const double start = i == 0 ? 20.0 : 200.0;
        QPainterPath arc;
        const QRectF r(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        arc.arcMoveTo(r, start);
        arc.arcTo(r, start, 125);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(col.darker(150), width + 1.6, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(arc);
        p.setPen(QPen(col, width, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(arc);
        // Head at the arc's end, pointing along the circle (counter-clockwise).
        const double end = (start + 125) * M_PI / 180.0;
        const QPointF tip(c.x() + radius * std::cos(end), c.y() - radius * std::sin(end));
        const QPointF dir(-std::sin(end), -std::cos(end));
        const QPointF nrm(std::cos(end), -std::sin(end));
        const double h = width * 1.9;
        QPolygonF head;
        head << tip + nrm * h << tip - nrm * h << tip + dir * (h * 1.3);
        p.setPen(pen(col.darker(150), 0.9));
        p.setBrush(col);
        p.drawPolygon(head);
    }
}

void drawBadge(QPainter &p, const QPointF &c, double r, const QColor &light, const QColor &dark,
               const QString &glyph, double glyphSize, const QString &family = QString())
{
    // The radial highlight sits above and to the left of the centre. The glyph is centred in the
    // circle's square, nudged down half a unit, and drawn in a serif family unless another is
    // given.
    QRadialGradient g(c.x() - r * 0.35, c.y() - r * 0.45, r * 1.6);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(pen(dark.darker(140), 1.0));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    text(p, QRectF(c.x() - r, c.y() - r + 0.5, 2 * r, 2 * r), glyph, glyphSize, Qt::white, true,
         family.isEmpty() ? QStringLiteral("DejaVu Serif") : family);
}

void drawClosedFolder(QPainter &p, const QRectF &r)
{
    // The tab rises at the left; its top ends 36% of the way across and slopes down to 45%, where
    // the body's top edge begins, 5 units below the top.
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 3);
    back.lineTo(r.left(), r.bottom());
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.right(), r.top() + 5);
    back.lineTo(r.left() + r.width() * 0.45, r.top() + 5);
    back.lineTo(r.left() + r.width() * 0.36, r.top());
    back.lineTo(r.left() + 1.5, r.top());
    back.closeSubpath();
    p.setPen(pen(folderEdge));
    p.setBrush(vgrad(r.top(), r.bottom(), folderLight, folderDark));
    p.drawPath(back);
    // A light line just below the top edge gives the folder a highlight.
    p.setPen(pen(QColor(0xff, 0xf0, 0xb8), 1.0));
    p.drawLine(QPointF(r.left() + 1, r.top() + 6.5), QPointF(r.right() - 1, r.top() + 6.5));
}

// Draws in three layers, so whatever inside paints appears in front of the back and behind the
// front flap; inside may be empty.
void drawOpenFolder(QPainter &p, const QRectF &r, const std::function<void()> &inside)
{
    // Back of the folder with its tab.
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 3);
    back.lineTo(r.left(), r.bottom());
    back.lineTo(r.right() - 3, r.bottom());
    back.lineTo(r.right() - 3, r.top() + 5);
    back.lineTo(r.left() + r.width() * 0.42, r.top() + 5);
    back.lineTo(r.left() + r.width() * 0.33, r.top());
    back.lineTo(r.left() + 1.5, r.top());
    back.closeSubpath();
    p.setPen(pen(folderEdge));
    p.setBrush(vgrad(r.top(), r.bottom(), folderDark, folderDark.darker(115)));
    p.drawPath(back);
    if (inside)
        inside();
    // Front flap, tilted forward.
    QPainterPath front;
    // The front flap starts 42% of the way down. It leans 1 unit past the right edge at its top,
    // and its lower right corner sits 3 units in.
    const double ft = r.top() + r.height() * 0.42;
    front.moveTo(r.left() + 4, ft);
    front.lineTo(r.right() + 1, ft);
    front.lineTo(r.right() - 3, r.bottom());
    front.lineTo(r.left(), r.bottom());
    front.closeSubpath();
    p.setPen(pen(folderEdge));
    p.setBrush(vgrad(ft, r.bottom(), folderLight, folderDark));
    p.drawPath(front);
    p.setPen(pen(QColor(0xff, 0xf2, 0xc0), 0.9));
    p.drawLine(QPointF(r.left() + 5, ft + 1.2), QPointF(r.right() - 0.5, ft + 1.2));
}

void drawPaper(QPainter &p, const QRectF &r, double angle)
{
    // The page is rotated by angle degrees about its own centre. The painter is restored
    // afterwards, so callers keep their transform.
    p.save();
    p.translate(r.center());
    p.rotate(angle);
    const QRectF s(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    p.setPen(pen(pageLine, 0.8));
    p.setBrush(QColor(0xfd, 0xfd, 0xfb));
    p.drawRect(s);
    p.setPen(pen(QColor(0xa8, 0xb4, 0xc2), 0.8));
    // Ruled lines start 2.5 units below the top, repeat every 2.2 units, and stop more than 1 unit
    // above the bottom.
    for (double y = s.top() + 2.5; y < s.bottom() - 1; y += 2.2)
        p.drawLine(QPointF(s.left() + 1.8, y), QPointF(s.right() - 1.8, y));
    p.restore();
}

void drawGear(QPainter &p, const QPointF &c, double outer, double inner, int teeth,
              const QColor &light, const QColor &dark, double lineWidth)
{
    QPainterPath gear;
    // Each tooth takes four outline points, two at the outer radius and two at the inner, so 8
    // teeth give 32 points. The half-step offset centres the first tooth on angle 0.
    const int n = teeth * 4;
    for (int i = 0; i < n; ++i) {
        const double a = (i - 0.5) * 2 * M_PI / n;
        const double rr = (i % 4 < 2) ? outer : inner;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, inner * 0.42, inner * 0.42);
    // The centre hole is 42% of the inner radius and is cut out of the path, so the background
    // shows through it.
    gear = gear.subtracted(hole);
    QRadialGradient g(c.x() - outer * 0.3, c.y() - outer * 0.4, outer * 1.6);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(pen(dark.darker(150), lineWidth));
    p.setBrush(g);
    p.drawPath(gear);
}

// ---- ImageList

void toolOpen(QPainter &p)
{
    // An archive taken out of an open folder.
    drawOpenFolder(p, QRectF(1.5, 9.5, 28, 19), [&] {
        // The box is tilted 8 degrees about (16,10). It is drawn between the folder's back and
        // front flap, so it appears to come out of the folder.
        p.save();
        p.translate(16, 10);
        p.rotate(-8);
        p.translate(-16, -10);
        drawBox(p, QRectF(9.5, 6.5, 13, 10), false);
        p.restore();
    });
}

void toolExtract(QPainter &p)
{
    // Extract and Add share the same unlabelled box. The arrow is drawn after the box so it lies
    // on top: here it rises out of the box, and in Add it comes down into it.
    drawBox(p, QRectF(5.5, 16.5, 21, 12.5), false);
    drawArrow(p, QPointF(16, 19), QPointF(16, 1.2), 5, 12, blueLight, blueDark);
}

void toolAdd(QPainter &p)
{
    drawBox(p, QRectF(5.5, 16.5, 21, 12.5), false);
    drawArrow(p, QPointF(16, 1.2), QPointF(16, 19), 5, 12, greenLight, greenDark);
}

void toolFileInfo(QPainter &p)
{
    drawClosedFolder(p, QRectF(1.5, 5.5, 26, 20));
    // The badge sits over the folder's lower right corner and is drawn last, so it covers the
    // folder.
    drawBadge(p, QPointF(22, 22), 8, blueLight, blue, QStringLiteral("i"), 13);
}

void toolExit(QPainter &p)
{
    // Door frame, the dark opening and the door swung open towards the viewer.
    p.setPen(pen(QColor(0x5a, 0x3a, 0x1c)));
    p.setBrush(QColor(0x8c, 0x64, 0x3c));
    // The frame, the dark doorway and the open door are painted back to front, so each covers the
    // one before.
    p.drawRect(QRectF(5.5, 2.5, 17, 27));
    p.setBrush(vgrad(3, 29, QColor(0x24, 0x2c, 0x38), QColor(0x46, 0x52, 0x62)));
    p.drawRect(QRectF(7.5, 4.5, 13, 25));
    QPolygonF door;
    door << QPointF(7.5, 4.5) << QPointF(14.5, 1.5) << QPointF(14.5, 30.5) << QPointF(7.5, 29.5);
    p.setPen(pen(QColor(0x6a, 0x40, 0x18)));
    p.setBrush(vgrad(1, 30, QColor(0xd8, 0x9a, 0x5a), QColor(0xa8, 0x6a, 0x32)));
    p.drawPolygon(door);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawEllipse(QPointF(13, 16.5), 1.1, 1.1);
    // The point stays inside the picture: the tool frame ends right behind it.
    drawArrow(p, QPointF(15, 17), QPointF(28.5, 17), 5, 10, greenLight, greenDark);
}

void toolPlain(QPainter &p)
{
    drawBox(p, QRectF(5.5, 12.5, 21, 16.5));
}

void toolCompressed(QPainter &p)
{
    drawBox(p, QRectF(10.5, 12.5, 11, 16.5), false);
    // Lines that tell the box is squeezed.
    p.setPen(pen(boxDark, 0.9));
    // Three short lines across the narrow box, drawn at y 18, 21 and 24.
    for (double y : {18.0, 21.0, 24.0})
        p.drawLine(QPointF(13, y), QPointF(19, y));
    // Two arrows point at the box from both sides, and each tip stops 0.7 units short of it.
    drawArrow(p, QPointF(0.8, 20), QPointF(9.8, 20), 3.5, 8, blueLight, blueDark);
    drawArrow(p, QPointF(31.2, 20), QPointF(22.2, 20), 3.5, 8, blueLight, blueDark);
}

void toolWayfinder(QPainter &p)
{
    drawBadge(p, QPointF(16, 16), 13.5, blueLight, blue, QStringLiteral("?"), 21);
}

void toolOptions(QPainter &p)
{
    // Two gears of different size and tooth count overlap diagonally; the smaller one is drawn
    // second, so it lies on top.
    drawGear(p, QPointF(13, 13), 11.5, 8.5, 8, QColor(0xdc, 0xe4, 0xee), steel, 1.0);
    drawGear(p, QPointF(24, 24), 7, 5, 7, QColor(0xbe, 0xd8, 0xf6), blue, 1.0);
}

void toolNew(QPainter &p)
{
    drawBox(p, QRectF(3.5, 14.5, 20, 14.5));
    // A sparkle: the box is new.
    QPainterPath star;
    const QPointF c(24.5, 8);
    for (int i = 0; i < 16; ++i) {
        // The 16 points alternate between rays and a 2-unit inner radius. Even points at multiples
        // of four reach 7.5 and the other even points reach 4.5, so the star has four long and
        // four short rays, the first pointing straight up.
        const double a = i * M_PI / 8 - M_PI / 2;
        const double r = (i % 2 == 0) ? (i % 4 == 0 ? 7.5 : 4.5) : 2.0;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    QRadialGradient g(c, 7.5);
    g.setColorAt(0, QColor(0xff, 0xfa, 0xd0));
    g.setColorAt(1, gold);
    p.setPen(pen(goldDark, 0.9));
    p.setBrush(g);
    p.drawPath(star);
}

void toolEncrypted(QPainter &p)
{
    drawBox(p, QRectF(3.5, 11.5, 20, 15.5));
    // The padlock overlaps the box's right side and is drawn after it.
    drawPadlock(p, QRectF(17.5, 12.5, 13, 17.5));
}

void toolSwap(QPainter &p)
{
    drawBox(p, QRectF(3.5, 11.5, 20, 15.5));
    p.setPen(pen(QColor(0x9c, 0xa8, 0xb6)));
    p.setBrush(vgrad(14, 31, Qt::white, QColor(0xe4, 0xea, 0xf2)));
    // A white disc goes behind the cycle arrows so they stand out against the box.
    p.drawEllipse(QPointF(23, 22.5), 8.5, 8.5);
    drawCycle(p, QPointF(23, 22.5), 5.5, green, blue, 2.2);
}

void makeTools()
{
    // Each number gives a two-digit file name (2 gives tool02), saved together with a -gray dimmed
    // copy. Numbers not in the list, such as 5, produce no file.
    const std::pair<int, void (*)(QPainter &)> tools[] = {
        {2, toolOpen},      {3, toolExtract},    {4, toolAdd},        {6, toolFileInfo},
        {7, toolExit},      {8, toolPlain},      {9, toolCompressed}, {10, toolWayfinder},
        {11, toolOptions},  {12, toolNew},       {13, toolEncrypted}, {14, toolSwap},
    };
    for (const auto &[index, draw] : tools) {
        QImage img = canvas(32, 32);
        QPainter p;
        begin(p, img);
        draw(p);
        p.end();
        const QString name = QStringLiteral("tool%1").arg(index, 2, 10, QLatin1Char('0'));
        save(img, name);
        // The dimmed copy is made from the finished picture at the same scale, so it follows any
        // change to the drawing.
        save(dimmed(img), name + QStringLiteral("-gray"));
    }
}

// ---- Lights

void makeLights()
{
    // The four colours become light1 to light4, in this order.
    const QColor colours[] = {QColor(0xa4, 0xaa, 0xb2), QColor(0x34, 0xc4, 0x48),
                              QColor(0x34, 0x80, 0xe8), QColor(0xe8, 0x3c, 0x34)};
    for (int i = 0; i < 4; ++i) {
        const QColor c = colours[i];
        QImage img = canvas(16, 16);
        QPainter p;
        begin(p, img);
        // The gradient's centre sits above and to the left of the lamp, so the lamp looks lit from
        // that side.
        QRadialGradient g(6.5, 5.5, 9);
        g.setColorAt(0, c.lighter(150));
        g.setColorAt(0.55, c);
        g.setColorAt(1, c.darker(150));
        p.setPen(pen(QColor(0x50, 0x58, 0x62), 1.0));
        p.setBrush(g);
        p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
        p.setPen(Qt::NoPen);
        // A translucent white ellipse adds the shine.
        p.setBrush(QColor(255, 255, 255, 170));
        p.drawEllipse(QPointF(6.3, 5.6), 2.2, 1.5);
        p.end();
        save(img, QStringLiteral("light%1").arg(i + 1));
    }
}

// ---- FilePics

// Glyphs are drawn in a 16 x 16 unit square; the painter is scaled to the space they get.
using Glyph = void (*)(QPainter &, bool small);

void gText(QPainter &p, bool small)
{
    // Small glyphs get four lines spaced 3.6 units apart and large ones six lines spaced 2.6
    // apart. The last line stops at 9, so the text ends short.
    p.setPen(cpen(QColor(0x70, 0x80, 0x92), small ? 1.0 : 1.2));
    const int n = small ? 4 : 6;
    for (int i = 0; i < n; ++i) {
        const double y = 1.5 + i * (small ? 3.6 : 2.6);
        const double right = (i == n - 1) ? 9 : 15;
        p.drawLine(QPointF(1, y), QPointF(right, y));
    }
}

// Draws nothing, leaving the bare page.
void gBlank(QPainter &, bool) {}

void gReadme(QPainter &p, bool small)
{
    gText(p, small);
    // A small page scales the glyph by 9/16, so a 6-unit badge gets a radius of about 3.4 px. A
    // large page without a label scales by 1, giving 5 px.
    if (small)
        drawBadge(p, QPointF(10.5, 10.5), 6, blueLight, blue, QStringLiteral("i"), 11);
    else
        drawBadge(p, QPointF(11, 11), 5, blueLight, blue, QStringLiteral("i"), 8);
}

// The photo and GIF glyphs share this scene and differ only in colour.
void gLandscape(QPainter &p, const QColor &sky, const QColor &hill, const QColor &sun)
{
    p.setPen(cpen(QColor(0x50, 0x60, 0x70), 1));
    p.setBrush(vgrad(1, 15, sky.lighter(130), sky));
    p.drawRect(QRectF(0.5, 1.5, 15, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(11.5, 5), 2.2, 2.2);
    QPolygonF m;
    m << QPointF(0.5, 14.5) << QPointF(5.5, 7) << QPointF(9, 11) << QPointF(11, 9.5)
      << QPointF(15.5, 14.5);
    p.setBrush(hill);
    p.drawPolygon(m);
}

void gPhoto(QPainter &p, bool)
{
    gLandscape(p, QColor(0x4c, 0x9c, 0xe8), QColor(0x3c, 0x9a, 0x3c), QColor(0xff, 0xd2, 0x30));
}

void gGif(QPainter &p, bool)
{
    gLandscape(p, QColor(0x8a, 0x5c, 0xc8), QColor(0xe0, 0x6c, 0x2c), QColor(0xff, 0xf0, 0x80));
}

void gBitmap(QPainter &p, bool)
{
    const QColor cs[] = {QColor(0xe8, 0x44, 0x3c), QColor(0xf4, 0xc0, 0x2c),
                         QColor(0x3c, 0xa8, 0x4c), QColor(0x3c, 0x7c, 0xe0)};
    // A 4x4 grid of 3.75-unit squares fills 15 units. The colour is chosen by (x+y)%4, so each
    // anti-diagonal shares a colour.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            p.setPen(Qt::NoPen);
            p.setBrush(cs[(x + y) % 4]);
            p.drawRect(QRectF(0.5 + x * 3.75, 0.5 + y * 3.75, 3.75, 3.75));
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(cpen(QColor(0x50, 0x60, 0x70), 1));
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
}

void gShapes(QPainter &p, bool)
{
    p.setPen(cpen(QColor(0x1c, 0x4a, 0x8c), 1));
    p.setBrush(blueLight);
    p.drawEllipse(QRectF(0.5, 0.5, 8.5, 8.5));
    p.setPen(cpen(redDark, 1));
    p.setBrush(redLight);
    p.drawRect(QRectF(7, 6.5, 8.5, 8.5));
    QPolygonF t;
    t << QPointF(1, 15.5) << QPointF(4.5, 8.5) << QPointF(8, 15.5);
    p.setPen(cpen(greenDark, 1));
    p.setBrush(greenLight);
    p.drawPolygon(t);
}

void gFilm(QPainter &p, bool small)
{
    p.setPen(cpen(QColor(0x20, 0x22, 0x26), 1));
    p.setBrush(QColor(0x34, 0x38, 0x40));
    p.drawRect(QRectF(1, 0.5, 14, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    // Small glyphs get four sprocket holes per side and large ones five, spaced over the same 13.4
    // units.
    const int holes = small ? 4 : 5;
    for (int i = 0; i < holes; ++i) {
        const double y = 1.6 + i * (13.4 / holes);
        p.drawRect(QRectF(1.8, y, 1.6, 1.5));
        p.drawRect(QRectF(12.6, y, 1.6, 1.5));
    }
    p.setBrush(vgrad(2, 14, QColor(0x7c, 0xc4, 0xf4), QColor(0x2c, 0x74, 0xc4)));
    p.drawRect(QRectF(4.5, 2, 7, 5.5));
    p.drawRect(QRectF(4.5, 8.5, 7, 5.5));
}

void gPrompt(QPainter &p, bool)
{
    p.setPen(cpen(QColor(0x20, 0x24, 0x2a), 1));
    p.setBrush(QColor(0x2a, 0x30, 0x38));
    p.drawRoundedRect(QRectF(0.5, 1.5, 15, 13), 1.5, 1.5);
    p.setPen(cpen(QColor(0x6c, 0xe0, 0x6c), 1.4));
    p.drawLine(QPointF(3, 5.5), QPointF(6, 8));
    p.drawLine(QPointF(6, 8), QPointF(3, 10.5));
    p.drawLine(QPointF(8, 11), QPointF(12.5, 11));
}

// The 32-unit box is drawn at half scale, so it fits the 16-unit glyph space.
void gEmblem(QPainter &p, bool)
{
    p.save();
    p.scale(0.5, 0.5);
    drawBox(p, QRectF(5.5, 13.5, 21, 16));
    p.restore();
}

void gCogs(QPainter &p, bool small)
{
    // The outline is thinner on small pages, where the glyph is already shrunk to 9/16.
    drawGear(p, QPointF(6.5, 6.5), 6.2, 4.4, 7, QColor(0xc4, 0xcc, 0xd8), steelDark,
             small ? 0.5 : 0.7);
    drawGear(p, QPointF(12, 12), 4.2, 3, 6, QColor(0xbe, 0xd8, 0xf6), blue, small ? 0.5 : 0.7);
}

void gTop(QPainter &p, bool)
{
    p.setPen(cpen(QColor(0x70, 0x80, 0x92), 1));
    p.setBrush(QColor(0xd6, 0xde, 0xe8));
    p.drawRect(QRectF(1.5, 10.5, 13, 4));
    p.drawRect(QRectF(1.5, 6.5, 13, 4));
    drawArrow(p, QPointF(8, 6), QPointF(8, 0.5), 3, 7, QColor(0x4c, 0xc0, 0xc0),
              QColor(0x1c, 0x6c, 0x6c));
}

void gProgram(QPainter &p, bool small)
{
    p.setPen(cpen(QColor(0x30, 0x3c, 0x4c), 1));
    p.setBrush(QColor(0xf8, 0xfa, 0xfc));
    p.drawRect(QRectF(0.5, 2.5, 15, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(2.5, 5.5, blueLight, blue));
    // The blue title bar is slightly taller on small glyphs, which leave out the window's content
    // blocks.
    p.drawRect(QRectF(1, 3, 14, small ? 3 : 2.6));
    if (!small) {
        p.setBrush(QColor(0xc4, 0xd0, 0xdc));
        p.drawRect(QRectF(2.5, 7.5, 4, 5.5));
        p.drawRect(QRectF(7.5, 7.5, 6, 2));
        p.drawRect(QRectF(7.5, 11, 6, 2));
    }
}

void gPuzzle(QPainter &p, bool)
{
    // The outline is built with path operations: a square united with knobs on its top and right,
    // minus a notch on the left. The result is a single outline with no inner edges.
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 4, 11, 11), 1, 1);
    QPainterPath knob;
    knob.addEllipse(QPointF(7.5, 3.8), 2.3, 2.3);
    knob.addEllipse(QPointF(13.2, 9.5), 2.3, 2.3);
    path = path.united(knob);
    QPainterPath notch;
    notch.addEllipse(QPointF(2, 9.5), 2, 2);
    path = path.subtracted(notch);
    p.setPen(cpen(QColor(0x6c, 0x2c, 0x80), 1));
    p.setBrush(vgrad(1, 15, QColor(0xd0, 0x90, 0xe8), QColor(0x90, 0x4c, 0xb0)));
    p.drawPath(path);
}

void gZipper(QPainter &p, bool small)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0x44, 0x50));
    const double step = small ? 3.0 : 2.0;
    int i = 0;
    // Teeth alternate between x 5 and x 8 at each step until y reaches 9.5. The small glyph uses a
    // 3-unit step, giving 4 teeth against 5 for the large one.
    for (double y = 0; y < 9.5; y += step, ++i)
        p.drawRect(QRectF(i % 2 ? 8 : 5, y, 3, step * 0.65));
    p.setPen(cpen(QColor(0x30, 0x38, 0x44), 1));
    p.setBrush(vgrad(9, 16, QColor(0xf0, 0xf2, 0xf6), QColor(0x8c, 0x96, 0xa4)));
    p.drawRoundedRect(QRectF(4.5, 9, 7, 7), 1.5, 1.5);
    p.setBrush(QColor(0x3c, 0x44, 0x50));
    p.drawRoundedRect(QRectF(7, 11, 2, 3.5), 0.8, 0.8);
}

void gSettings(QPainter &p, bool small)
{
    // Each slider has its own track height and knob position, listed by index.
    const double ys[] = {3, 8, 13};
    const double knobs[] = {10, 5, 11.5};
    for (int i = 0; i < 3; ++i) {
        p.setPen(cpen(QColor(0x70, 0x80, 0x92), small ? 1 : 1.4));
        p.drawLine(QPointF(1.5, ys[i]), QPointF(14.5, ys[i]));
        p.setPen(cpen(blueDark, 1));
        p.setBrush(blueLight);
        p.drawEllipse(QPointF(knobs[i], ys[i]), 2, 2);
    }
}

void gKey(QPainter &p, bool)
{
    // The key is one path: a ring united with a stroked shaft 2.6 wide and a bit rotated 45
    // degrees about (11.5,12.5), with the hole then cut out. The pen therefore outlines only the
    // outer shape.
    QPainterPath key;
    key.addEllipse(QPointF(4.5, 5.5), 4, 4);
    QPainterPath shaft;
    shaft.moveTo(7, 8);
    shaft.lineTo(14.5, 15.5);
    QPainterPathStroker st;
    st.setWidth(2.6);
    st.setCapStyle(Qt::FlatCap);
    key = key.united(st.createStroke(shaft));
    QPainterPath bit;
    bit.addRect(QRectF(10, 11, 2.5, 4));
    QTransform t;
    t.translate(11.5, 12.5);
    t.rotate(45);
    t.translate(-11.5, -12.5);
    key = key.united(t.map(bit));
    QPainterPath hole;
    hole.addEllipse(QPointF(3.8, 4.8), 1.4, 1.4);
    key = key.subtracted(hole);
    p.setPen(cpen(goldDark, 1));
    p.setBrush(vgrad(1, 16, QColor(0xff, 0xe0, 0x70), gold));
    p.drawPath(key);
}

void gNote(QPainter &p, bool)
{
    QPainterPath n;
    n.addEllipse(QPointF(4, 13), 2.8, 2.1);
    n.addEllipse(QPointF(12, 11.5), 2.8, 2.1);
    n.addRect(QRectF(5.6, 2.5, 1.4, 10.5));
    n.addRect(QRectF(13.6, 1, 1.4, 10.5));
    QPolygonF beam;
    beam << QPointF(5.6, 2.5) << QPointF(15, 1) << QPointF(15, 4) << QPointF(5.6, 5.5);
    n.addPolygon(beam);
    // WindingFill keeps overlapping heads, stems and beam filled, where the default odd-even rule
    // would cancel the overlaps. simplified then merges them into one shape.
    n.setFillRule(Qt::WindingFill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6c, 0x30, 0xa8));
    p.drawPath(n.simplified());
}

void gKeyboard(QPainter &p, bool small)
{
    p.setPen(cpen(QColor(0x30, 0x34, 0x3c), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 4.5, 15, 11));
    const int keys = small ? 4 : 6;
    const double w = 15.0 / keys;
    for (int i = 1; i < keys; ++i)
        p.drawLine(QPointF(0.5 + i * w, 4.5), QPointF(0.5 + i * w, 15.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x24, 0x28, 0x30));
    for (int i = 1; i < keys; ++i) {
        if (i % 3 == 0)
            continue;
        p.drawRect(QRectF(0.5 + i * w - w * 0.3, 4.5, w * 0.6, 6));
    }
    p.setBrush(QColor(0x6c, 0x30, 0xa8));
    p.drawEllipse(QPointF(3, 2.2), 1.6, 1.2);
    p.drawRect(QRectF(4.1, -1, 0.9, 3.2));
}

// The set-up package: an archive box with a green arrow going into it and an install disc.
void drawSetupPackage(QPainter &p)
{
    // The arrow comes down into the box, and the disc overlaps the box's right side and is drawn
    // last.
    drawBox(p, QRectF(2.5, 16.5, 20, 13), false);
    drawArrow(p, QPointF(12.5, 0.5), QPointF(12.5, 21), 6, 13, greenLight, greenDark);
    const QPointF c(23.5, 22.5);
    // The disc's diagonal gradient runs corner to corner across its 16-unit square, and the centre
    // hole is subtracted so it shows through.
    QLinearGradient g(c.x() - 8, c.y() - 8, c.x() + 8, c.y() + 8);
    g.setColorAt(0, QColor(0xf4, 0xf6, 0xfa));
    g.setColorAt(0.35, QColor(0xc8, 0xe0, 0xf8));
    g.setColorAt(0.6, QColor(0xf0, 0xd8, 0xf0));
    g.setColorAt(1, QColor(0xa8, 0xb4, 0xc4));
    p.setPen(pen(steelDark, 1));
    p.setBrush(g);
    QPainterPath disc;
    disc.addEllipse(c, 8, 8);
    QPainterPath hole;
    hole.addEllipse(c, 2, 2);
    p.drawPath(disc.subtracted(hole));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(0x9c, 0xa8, 0xb8), 0.8));
    p.drawEllipse(c, 3.6, 3.6);
}

void gPackage(QPainter &p, bool)
{
    p.save();
    p.scale(0.5, 0.5);
    drawSetupPackage(p);
    p.restore();
}

void gSpeaker(QPainter &p, bool)
{
    QPolygonF s;
    s << QPointF(1, 5.5) << QPointF(4, 5.5) << QPointF(8, 2) << QPointF(8, 14) << QPointF(4, 10.5)
      << QPointF(1, 10.5);
    p.setPen(cpen(QColor(0x30, 0x38, 0x44), 1));
    p.setBrush(vgrad(2, 14, QColor(0x8c, 0x9c, 0xb0), QColor(0x44, 0x50, 0x60)));
    p.drawPolygon(s);
    p.setBrush(Qt::NoBrush);
    p.setPen(cpen(blue, 1.3));
    // QPainter arcs take sixteenths of a degree, so these are two 120-degree arcs facing right,
    // centred on 0 degrees, one inside the other.
    p.drawArc(QRectF(6, 4.5, 5, 7), -60 * 16, 120 * 16);
    p.drawArc(QRectF(6, 1.5, 9, 13), -60 * 16, 120 * 16);
}

void gPerson(QPainter &p, bool)
{
    p.setPen(cpen(blueDark, 1));
    p.setBrush(vgrad(0, 16, blueLight, blue));
    p.drawEllipse(QPointF(8, 4.5), 3.4, 3.4);
    QPainterPath body;
    body.moveTo(1.5, 15.5);
    body.cubicTo(1.5, 8.5, 14.5, 8.5, 14.5, 15.5);
    body.closeSubpath();
    p.drawPath(body);
}

void gBook(QPainter &p, bool small)
{
    p.setPen(cpen(blueDark, 1));
    p.setBrush(QColor(0xf4, 0xf0, 0xe4));
    p.drawRect(QRectF(3, 2.5, 12, 13));
    p.setBrush(vgrad(0, 15, blueLight, blue));
    p.drawRect(QRectF(1.5, 0.5, 12, 13.5));
    p.setPen(Qt::NoPen);
    p.setBrush(blueDark);
    p.drawRect(QRectF(1.5, 0.5, 2, 13.5));
    text(p, QRectF(3, 0.5, 11, 13.5), QStringLiteral("?"), small ? 11 : 11, Qt::white, true,
         QStringLiteral("DejaVu Serif"));
}

void gGlobe(QPainter &p, bool)
{
    const QPointF c(8, 8);
    QRadialGradient g(5.5, 5, 10);
    g.setColorAt(0, QColor(0xa8, 0xd8, 0xff));
    g.setColorAt(1, blue);
    p.setPen(cpen(blueDark, 1));
    p.setBrush(g);
    p.drawEllipse(c, 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4c, 0xb0, 0x4c));
    QPainterPath land;
    land.moveTo(4, 3.5);
    land.cubicTo(7, 2.5, 8.5, 5, 6.5, 7);
    land.cubicTo(5, 8.5, 6.5, 11, 5, 12.5);
    land.cubicTo(2.5, 11, 1.5, 6, 4, 3.5);
    land.moveTo(10, 7.5);
    land.cubicTo(13, 6.5, 14.5, 9, 13.5, 11);
    land.cubicTo(12.5, 13, 10.5, 12.5, 10, 10.5);
    land.closeSubpath();
    QPainterPath disc;
    disc.addEllipse(c, 6.6, 6.6);
    // The land is clipped to a disc slightly smaller than the globe, so it stays inside the
    // outline.
    p.drawPath(land.intersected(disc));
    p.setBrush(Qt::NoBrush);
    p.setPen(cpen(QColor(255, 255, 255, 120), 0.8));
    p.drawEllipse(c, 3, 7);
    p.drawLine(QPointF(1, 8), QPointF(15, 8));
}

void gRibbon(QPainter &p, bool)
{
    QPolygonF tails;
    tails << QPointF(5, 8) << QPointF(3, 15.5) << QPointF(6, 13.5) << QPointF(8, 15.5)
          << QPointF(8, 9) << QPointF(8, 15.5) << QPointF(10, 13.5) << QPointF(13, 15.5)
          << QPointF(11, 8);
    p.setPen(cpen(redDark, 1));
    p.setBrush(red);
    p.drawPolygon(tails);
    QRadialGradient g(6.5, 4, 7);
    g.setColorAt(0, QColor(0xff, 0xe8, 0x90));
    g.setColorAt(1, gold);
    p.setPen(cpen(goldDark, 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(8, 6), 5, 5);
}

void drawPage(QPainter &p, const QColor &band, const QString &label, Glyph glyph,
              bool small)
{
    // The page with its folded corner.
    const double l = small ? 2.5 : 5.5, t = small ? 0.5 : 1.5;
    const double r = small ? 13.5 : 26.5, b = small ? 15.5 : 30.5;
    const double fold = small ? 4 : 7;
    QPainterPath page;
    page.moveTo(l, t);
    page.lineTo(r - fold, t);
    page.lineTo(r, t + fold);
    page.lineTo(r, b);
    page.lineTo(l, b);
    page.closeSubpath();
    p.setPen(pen(pageLine));
    p.setBrush(vgrad(t, b, Qt::white, QColor(0xe8, 0xec, 0xf1)));
    p.drawPath(page);
    QPolygonF corner;
    corner << QPointF(r - fold, t) << QPointF(r - fold, t + fold) << QPointF(r, t + fold);
    p.setBrush(QColor(0xd4, 0xdb, 0xe3));
    p.drawPolygon(corner);

    QRectF glyphBox;
    // A small page never shows label text; a valid band colour gives only a plain 10x2.5 strip
    // below the glyph.
    if (small) {
        glyphBox = QRectF(3.5, 3, 9, 9);
        if (band.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(band);
            p.drawRect(QRectF(3, 12.5, 10, 2.5));
        }
    } else {
        // A large page without a label gives the glyph a 16-unit box. With a label the box shrinks
        // to 14 and moves up, and the band with its text goes below it.
        glyphBox = label.isEmpty() ? QRectF(8, 9, 16, 16) : QRectF(9, 4, 14, 14);
        if (band.isValid() && !label.isEmpty()) {
            const QRectF bandRect(2.5, 19.5, 20, 9);
            p.setPen(pen(band.darker(140)));
            p.setBrush(vgrad(19.5, 28.5, band.lighter(115), band));
            p.drawRoundedRect(bandRect, 1.5, 1.5);
            text(p, bandRect.adjusted(0, 0.5, 0, 0.5), label, 7.0, Qt::white, true);
        }
    }
    if (glyph) {
        p.save();
        p.translate(glyphBox.topLeft());
        // The glyph draws in its own 16-unit space, translated and scaled to glyphBox (9/16 small,
        // 14/16 with a label), and the painter is restored afterwards.
        p.scale(glyphBox.width() / 16.0, glyphBox.height() / 16.0);
        glyph(p, small);
        p.restore();
    }
}

// A picture that is not a page: drawn over the whole square.
void drawFree(QPainter &p, int size, Glyph glyph)
{
    // 16-pixel pictures use the whole square, while larger ones keep a 1-unit margin, so at 32 the
    // glyph is scaled by 30/16. small is true only at 16.
    const double m = size == 16 ? 0 : 1;
    p.save();
    p.translate(m, m);
    p.scale((size - 2 * m) / 16.0, (size - 2 * m) / 16.0);
    glyph(p, size == 16);
    p.restore();
}

void gSaved(QPainter &p, bool)
{
    drawArrow(p, QPointF(8, 1), QPointF(8, 15), 5, 12, greenLight, greenDark);
}

void gLost(QPainter &p, bool)
{
    drawArrow(p, QPointF(8, 15), QPointF(8, 1), 5, 12, redLight, redDark);
}

void gSame(QPainter &p, bool)
{
    p.setPen(cpen(QColor(0x5c, 0x66, 0x72), 1));
    p.setBrush(vgrad(4, 12, QColor(0xd0, 0xd6, 0xde), QColor(0x98, 0xa2, 0xae)));
    p.drawRoundedRect(QRectF(2, 4, 12, 3), 1, 1);
    p.drawRoundedRect(QRectF(2, 9, 12, 3), 1, 1);
}

// One file picture. index numbers the file, label is the band text on large pages, band is its
// colour (invalid for none), glyph is the drawing, and page chooses a page or a free drawing.
struct FileKind {
    int index;
    const char *label;
    QColor band;
    Glyph glyph;
    bool page;
};

void makeFilePics()
{
    const QColor teal(0x1c, 0x9c, 0x9c), purple(0x7c, 0x44, 0xb8), orange(0xe0, 0x7c, 0x1c);
    const QColor slate(0x56, 0x64, 0x74), navy(0x24, 0x4c, 0x9c), wine(0xa8, 0x24, 0x50);
    const QColor olive(0x7c, 0x8c, 0x1c), brown(0x9c, 0x64, 0x2c), rust(0xc8, 0x4c, 0x1c);
    const FileKind kinds[] = {
        {1, "ABT", red, gRibbon, true},        {5, "AVI", wine, gFilm, true},
        {6, "BAT", slate, gPrompt, true},      {7, "BMP", teal, gBitmap, true},
        {9, "HOX", brown, gEmblem, true},      {14, "DLL", slate, gCogs, true},
        {15, "TOP", teal, gTop, true},         {16, "", QColor(), gProgram, false},
        {17, "EXT", purple, gPuzzle, true},    {19, "ZIP", olive, gZipper, true},
        {20, "GIF", purple, gGif, true},       {21, "WMF", orange, gShapes, true},
        {23, "INI", navy, gSettings, true},    {24, "JPG", orange, gPhoto, true},
        {25, "PWL", brown, gKey, true},        {26, "MID", purple, gKeyboard, true},
        {27, "MP3", purple, gNote, true},      {28, "MPG", rust, gFilm, true},
        {33, "", QColor(), gPackage, false},   {34, "WAV", navy, gSpeaker, true},
        {35, "", QColor(), gText, true},       {36, "", QColor(), gBlank, true},
        {37, "USR", blue, gPerson, true},      {38, "", QColor(), gBook, false},
        {39, "HTM", blue, gGlobe, true},       {65, "", QColor(), gReadme, true},
        {66, "", QColor(), gSaved, false},     {67, "", QColor(), gLost, false},
        {68, "", QColor(), gSame, false},
    };
    // Each kind is drawn at 16 and 32, with names such as file05-16 and file05-32.
    for (const FileKind &k : kinds) {
        for (int size : {16, 32}) {
            QImage img = canvas(size, size);
            QPainter p;
            begin(p, img);
            if (k.page)
                drawPage(p, k.band, QString::fromLatin1(k.label), k.glyph, size == 16);
            else
                drawFree(p, size, k.glyph);
            p.end();
            save(img, QStringLiteral("file%1-%2").arg(k.index, 2, 10, QLatin1Char('0')).arg(size));
        }
    }
}

// ---- message box icons, program icon, other windows

void makeMessageIcons()
{
    {
        QImage img = canvas(32, 32);
        QPainter p;
        begin(p, img);
        // The error badge asks for the sans family, overriding drawBadge's serif default.
        drawBadge(p, QPointF(16, 16), 14, redLight, red, QStringLiteral("!"), 22,
                  QStringLiteral("DejaVu Sans"));
        p.end();
        save(img, QStringLiteral("msg-error"));
    }
    {
        QImage img = canvas(32, 32);
        QPainter p;
        begin(p, img);
        QPainterPath tri;
        tri.moveTo(16, 2);
        // The triangle spans nearly the whole canvas, and the mark sits in its lower part so it
        // stays within the sloping sides.
        tri.lineTo(30.5, 28.5);
        tri.lineTo(1.5, 28.5);
        tri.closeSubpath();
        QPen pn = pen(QColor(0x9a, 0x6c, 0x00), 1.6);
        p.setPen(pn);
        p.setBrush(vgrad(2, 29, QColor(0xff, 0xe8, 0x70), QColor(0xf4, 0xb8, 0x10)));
        p.drawPath(tri);
        text(p, QRectF(0, 8.5, 32, 20), QStringLiteral("!"), 19, QColor(0x2a, 0x22, 0x10));
        p.end();
        save(img, QStringLiteral("msg-warning"));
    }
    {
        QImage img = canvas(32, 32);
        QPainter p;
        begin(p, img);
        drawBadge(p, QPointF(16, 16), 14, blueLight, blue, QStringLiteral("i"), 22);
        p.end();
        save(img, QStringLiteral("msg-information"));
    }
}

// One 32-unit design shared by the program icons, the desktop icons and the splash, each scaled to
// its own size.
void drawProgramEmblem(QPainter &p)
{
    // The archive box with the program's blue band and initial.
    drawBox(p, QRectF(4.5, 12.5, 23, 17), false);
    p.setPen(pen(blueDark, 1));
    p.setBrush(vgrad(16, 27, blueLight, blue));
    p.drawRoundedRect(QRectF(10, 16, 12, 11), 1.5, 1.5);
    text(p, QRectF(10, 16.3, 12, 11), QStringLiteral("H"), 9.5, Qt::white);
}

void makeProgramIcons()
{
    // Each size scales the 32-unit design by size/32 (0.5 at 16, 2 at 64) on top of the factor
    // already set by begin.
    for (int size : {16, 32, 48, 64}) {
        QImage img = canvas(size, size);
        QPainter p;
        begin(p, img);
        p.scale(size / 32.0, size / 32.0);
        drawProgramEmblem(p);
        p.end();
        save(img, QStringLiteral("program-%1").arg(size));
    }
}

// The hicolor theme's icons: hoxley (apps) and application-x-kvl (mimetypes), drawn from the
// 32-pixel designs at every size the desktops ask for.
void makeDesktopIcons(const QString &folder)
{
    // The mime-type icon reuses the toolCompressed drawing.
    const std::pair<const char *, void (*)(QPainter &)> icons[] = {
        {"apps/hoxley", drawProgramEmblem},
        {"mimetypes/application-x-kvl", toolCompressed},
    };
    // main sets scaleFactor back to 1 before this runs, so each PNG is exactly size pixels square.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        for (const auto &[name, draw] : icons) {
            QImage img = canvas(size, size);
            QPainter p;
            begin(p, img);
            p.scale(size / 32.0, size / 32.0);
            draw(p);
            p.end();
            // %2 appears twice, so the size fills both places; for example
            // folder/hicolor/48x48/apps/hoxley.png.
            const QString file = QStringLiteral("%1/hicolor/%2x%2/%3.png").arg(folder).arg(size)
                                     .arg(QLatin1String(name));
            QDir().mkpath(QFileInfo(file).path());
            // These files are not added to written, so they stay out of art.qrc and out of the
            // final count.
            if (!img.convertToFormat(QImage::Format_ARGB32).save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                std::exit(1);
            }
        }
    }
}

// The scalable versions: the same designs as SVG in the 32-unit space.
const char svgHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
    "viewBox=\"0 0 32 32\">\n"
    "  <defs>\n"
    "    <linearGradient id=\"body\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#d99c4c\"/><stop offset=\"1\" stop-color=\"#b88440\"/>"
    "</linearGradient>\n"
    "    <linearGradient id=\"lid\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#f0c27a\"/><stop offset=\"1\" stop-color=\"#d99c4c\"/>"
    "</linearGradient>\n"
    "    <linearGradient id=\"band\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#7ab4f2\"/><stop offset=\"1\" stop-color=\"#2f74d0\"/>"
    "</linearGradient>\n"
    "  </defs>\n";

// Writes the same box as drawBox without a label: the lid is 0.34 of the height with a 2-unit
// overhang, and the tape is 4 wide. For x 10.5, y 12.5, w 11, h 16.5 the lid is 15 wide at y 7.89.
QString svgBox(double x, double y, double w, double h)
{
    const double lidH = h * 0.34, cx = x + w / 2;
    return QStringLiteral(
               "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"1\" "
               "fill=\"url(#body)\" stroke=\"#8a5722\"/>\n"
               "  <rect x=\"%5\" y=\"%6\" width=\"%7\" height=\"%8\" rx=\"1.2\" "
               "fill=\"url(#lid)\" stroke=\"#8a5722\"/>\n"
               "  <rect x=\"%9\" y=\"%10\" width=\"4\" height=\"%11\" fill=\"#f8e4b8\"/>\n")
        .arg(x).arg(y).arg(w).arg(h).arg(x - 2).arg(y - lidH + 1).arg(w + 4).arg(lidH)
        .arg(cx - 2).arg(y - lidH + 1.5).arg(lidH - 1);
}

void writeSvg(const QString &file, const QString &body)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        std::exit(1);
    }
    // The shared header, the body and the closing tag are written as one UTF-8 file, replacing any
    // earlier one.
    f.write(svgHead + body.toUtf8() + "</svg>\n");
}

void makeScalableIcons(const QString &folder)
{
    // The band's three strokes form the H that drawProgramEmblem draws as text.
    writeSvg(folder + QStringLiteral("/hicolor/scalable/apps/hoxley.svg"),
             svgBox(4.5, 12.5, 23, 17)
                 + QStringLiteral(
                     "  <rect x=\"10\" y=\"16\" width=\"12\" height=\"11\" rx=\"1.5\" "
                     "fill=\"url(#band)\" stroke=\"#1c4a8c\"/>\n"
                     "  <path d=\"M13 18.5v6M19 18.5v6M13 21.5h6\" stroke=\"#fff\" "
                     "stroke-width=\"1.6\" fill=\"none\"/>\n"));
    // %1 is the start x, %2 the shaft length, %3 the head length and %4 extra attributes. With 1,
    // 5 and 4 the shaft runs from x 1 to 6 and the tip reaches x 10 at y 20.
    const QString arrow = QStringLiteral(
        "  <path d=\"M%1 18.25h%2v-2.25l%3 4l-%3 4v-2.25h-%2z\" fill=\"#7ab4f2\" "
        "stroke=\"#1c4a8c\" stroke-width=\"0.8\" stroke-linejoin=\"round\"%4/>\n");
    writeSvg(folder + QStringLiteral("/hicolor/scalable/mimetypes/application-x-kvl.svg"),
             svgBox(10.5, 12.5, 11, 16.5)
                 + QStringLiteral("  <path d=\"M13 18h6M13 21h6M13 24h6\" stroke=\"#8a5722\" "
                                  "stroke-width=\"0.9\"/>\n")
                 + arrow.arg(1).arg(5).arg(4).arg(QString())
                 + arrow.arg(1).arg(5).arg(4).arg(
                     QStringLiteral(" transform=\"translate(32 0) scale(-1 1)\"")));
}

void makeBusyFolder()
{
    QImage img = canvas(32, 32);
    QPainter p;
    begin(p, img);
    // Both sheets of paper are drawn between the folder's back and its flap, at opposite tilts.
    drawOpenFolder(p, QRectF(2.5, 8.5, 27, 19), [&] {
        drawPaper(p, QRectF(8, 4, 11, 14), -12);
        drawPaper(p, QRectF(13, 3.5, 11, 14), 8);
    });
    p.end();
    save(img, QStringLiteral("busy-folder"));
}

void makeSetupPictures()
{
    for (int size : {16, 32, 48}) {
        QImage img = canvas(size, size);
        QPainter p;
        begin(p, img);
        p.scale(size / 32.0, size / 32.0);
        drawSetupPackage(p);
        p.end();
        save(img, QStringLiteral("setup-%1").arg(size));
    }
}

void makeSplash()
{
    // The splash is 420x240 logical pixels. The emblem is scaled 4 times from (22,30), so its
    // 32-unit design covers 128x128.
    const int w = 420, h = 240;
    QImage img = canvas(w, h);
    QPainter p;
    begin(p, img);
    p.fillRect(QRect(0, 0, w, h), vgrad(0, h, QColor(0xfb, 0xfc, 0xfe), QColor(0xdc, 0xe6, 0xf2)));
    // A soft blue sweep behind the emblem.
    QRadialGradient glow(85, 105, 110);
    // The glow fades to full transparency at its 110-unit radius, so the background shows through
    // at the edge.
    glow.setColorAt(0, QColor(0x9c, 0xc4, 0xf0, 150));
    glow.setColorAt(1, QColor(0x9c, 0xc4, 0xf0, 0));
    p.fillRect(QRect(0, 0, w, h), glow);
    p.save();
    p.translate(22, 30);
    p.scale(4, 4);
    drawProgramEmblem(p);
    p.restore();
    text(p, QRectF(160, 58, 240, 56), QStringLiteral("Hoxley"), 46, blueDark);
    text(p, QRectF(160, 112, 240, 24), QStringLiteral("Archive manager"), 17,
         QColor(0x4a, 0x58, 0x6a), false);
    p.setPen(pen(QColor(0x9c, 0xb4, 0xd0), 1));
    p.drawLine(QPointF(190, 146.5), QPointF(370, 146.5));
    text(p, QRectF(160, 152, 240, 22), QStringLiteral("Version 1.0"), 13,
         QColor(0x4a, 0x58, 0x6a), false);
    // A 10-pixel blue strip runs along the bottom edge.
    p.fillRect(QRect(0, h - 10, w, 10), vgrad(h - 10, h, blueLight, blue));
    p.setPen(pen(QColor(0x7c, 0x8c, 0xa0), 1));
    p.setBrush(Qt::NoBrush);
    // The half-unit offset centres the 1-unit border on the edge pixels, so the border covers
    // exactly one pixel row at factor 1.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    p.end();
    save(img, QStringLiteral("splash"));
}

void makeTipBack()
{
    // A 72-pixel tinted strip on the left, set off by a line, holds the bulb; the rest is plain.
    const int w = 320, h = 167;
    QImage img = canvas(w, h);
    QPainter p;
    begin(p, img);
    p.fillRect(QRect(0, 0, w, h), QColor(0xff, 0xff, 0xfc));
    p.fillRect(QRect(0, 0, 72, h),
               vgrad(0, h, QColor(0xf4, 0xf6, 0xfa), QColor(0xdc, 0xe4, 0xee)));
    p.setPen(pen(QColor(0xc4, 0xcc, 0xd8), 1));
    p.drawLine(QPointF(72.5, 0), QPointF(72.5, h));
    // A light bulb: a good idea.
    const QPointF c(36, 40);
    QRadialGradient glow(c, 30);
    glow.setColorAt(0, QColor(0xff, 0xf0, 0x90, 200));
    glow.setColorAt(1, QColor(0xff, 0xf0, 0x90, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 30, 30);
    QPainterPath bulb;
    bulb.moveTo(29, 58);
    // The bulb's outline is symmetric about x 36, narrowing from its round top to the 14-unit-wide
    // base where the screw cap starts.
    bulb.cubicTo(29, 50, 21, 48, 21, 38);
    bulb.cubicTo(21, 29, 28, 23, 36, 23);
    bulb.cubicTo(44, 23, 51, 29, 51, 38);
    bulb.cubicTo(51, 48, 43, 50, 43, 58);
    bulb.closeSubpath();
    QRadialGradient g(32, 33, 22);
    g.setColorAt(0, QColor(0xff, 0xff, 0xe8));
    g.setColorAt(1, QColor(0xff, 0xd0, 0x30));
    p.setPen(pen(goldDark, 1.2));
    p.setBrush(g);
    p.drawPath(bulb);
    p.setPen(pen(QColor(0xc0, 0x80, 0x10), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(33, 58), QPointF(33, 46));
    p.drawLine(QPointF(39, 58), QPointF(39, 46));
    p.drawLine(QPointF(33, 46), QPointF(36, 43));
    p.drawLine(QPointF(36, 43), QPointF(39, 46));
    p.setPen(pen(steelDark, 1));
    p.setBrush(vgrad(58, 70, QColor(0xe0, 0xe6, 0xec), steel));
    p.drawRoundedRect(QRectF(29, 58, 14, 10), 2, 2);
    p.drawLine(QPointF(29.5, 61.5), QPointF(42.5, 61.5));
    p.drawLine(QPointF(29.5, 64.5), QPointF(42.5, 64.5));
    p.setBrush(steelDark);
    p.drawRoundedRect(QRectF(33, 68, 6, 3), 1, 1);
    p.end();
    save(img, QStringLiteral("tip-back"));
}

void makeProgressBar()
{
    const int w = 369, h = 16;
    QImage img = canvas(w, h);
    // Unlike the other pictures this skips begin and antialiasing: the painter opens on the image
    // directly and is scaled by hand, which is enough for a fill with straight edges.
    QPainter p(&img);
    p.scale(scaleFactor, scaleFactor);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, blueLight.lighter(115));
    g.setColorAt(0.45, blueLight);
    g.setColorAt(0.55, blue);
    g.setColorAt(1, blueDark);
    p.fillRect(QRect(0, 0, w, h), g);
    p.end();
    save(img, QStringLiteral("progress-bar"));
}

void writeQrc()
{
    // Lists each file in written under the /hoxley/art prefix, so tool02.png is reached as
    // :/hoxley/art/tool02.png. It must run after both passes have saved every picture.
    QFile f(outDir + QStringLiteral("/art.qrc"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write art.qrc\n");
        std::exit(1);
    }
    QTextStream out(&f);
    out << "<!-- Written by the generator in generator/main.cpp. -->\n";
    out << "<RCC>\n    <qresource prefix=\"/hoxley/art\">\n";
    for (const QString &file : written)
        out << "        <file>" << file << "</file>\n";
    out << "    </qresource>\n</RCC>\n";
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing text needs a QGuiApplication even when the platform is offscreen.
    QGuiApplication app(argc, argv);
    // The wrong number of arguments exits with status 2, before any folder is created.
    if (argc != 3) {
        std::fprintf(stderr, "usage: hox_artgen <picture folder> <desktop icon folder>\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    for (scaleFactor = 1; scaleFactor <= 2; ++scaleFactor) {
        makeTools();
        makeLights();
        makeFilePics();
        makeMessageIcons();
        makeProgramIcons();
        makeBusyFolder();
        makeSetupPictures();
        makeSplash();
        makeTipBack();
        makeProgressBar();
    }
    // scaleFactor is reset to 1 because canvas and begin both read it, and the desktop icons must
    // come out at their exact sizes.
    scaleFactor = 1;
    writeQrc();
    makeDesktopIcons(QString::fromLocal8Bit(argv[2]));
    makeScalableIcons(QString::fromLocal8Bit(argv[2]));
    // The count covers only the PNGs in the picture folder, including both scales and the gray
    // copies.
    std::printf("%d pictures written to %s\n", int(written.size()), qPrintable(outDir));
    return 0;
}
