#include "common/Art.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QString>

// The resource lives in a static library, so it has to be registered by hand once; the macro
// must be used outside any namespace.
static void initArtResource()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(art);
        return true;
    }();
    (void)done;
}

namespace art {

namespace {

// Every picture is a PNG of the resource: read by Qt's own PNG reader alone. Left to guess,
// the reader would first load every image format plugin installed to ask each of them.
QPixmap readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// On a scaled screen the picture drawn at twice the pixels, at its own size in device-independent
// pixels, so it stays sharp.
QPixmap load(const QString &name)
{
    initArtResource();
    const QString base = QStringLiteral(":/hoxley/art/") + name;
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        QPixmap sharp = readPng(base + QStringLiteral("@2x.png"));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return readPng(base + QStringLiteral(".png"));
}

bool isToolIndex(int index)
{
    return index >= 2 && index <= 14 && index != 5;
}

bool isFileIndex(int index)
{
    static const int used[] = {1,  5,  6,  7,  9,  14, 15, 16, 17, 19, 20, 21, 23, 24, 25,
                               26, 27, 28, 33, 34, 35, 36, 37, 38, 39, 65, 66, 67, 68};
    for (int i : used) {
        if (i == index)
            return true;
    }
    return false;
}

QString number(int index)
{
    return QString::number(index).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QPixmap ImageList(int index)
{
    if (!isToolIndex(index))
        return QPixmap();
    return load(QStringLiteral("tool") + number(index));
}

QPixmap ImageListGray(int index)
{
    if (!isToolIndex(index))
        return QPixmap();
    return load(QStringLiteral("tool") + number(index) + QStringLiteral("-gray"));
}

QPixmap Lights(int index)
{
    if (index < 1 || index > 4)
        return QPixmap();
    return load(QStringLiteral("light") + QString::number(index));
}

QPixmap FilePics(int index)
{
    if (!isFileIndex(index))
        return QPixmap();
    return load(QStringLiteral("file") + number(index) + QStringLiteral("-16"));
}

QPixmap FilePicsLarge(int index)
{
    if (!isFileIndex(index))
        return QPixmap();
    return load(QStringLiteral("file") + number(index) + QStringLiteral("-32"));
}

QPixmap ArchiveKind(int kind)
{
    static const int pictures[] = {8, 9, 13, 14};
    if (kind < 0 || kind > 3)
        return QPixmap();
    return ImageList(pictures[kind]);
}

QPixmap MessageIcon(int code)
{
    switch (code) {
    case 0:
        return load(QStringLiteral("msg-error"));
    case 1:
    case 2:
        return load(QStringLiteral("msg-warning"));
    case 3:
        return load(QStringLiteral("msg-information"));
    default:
        return QPixmap();
    }
}

QPixmap ProgramIcon()
{
    return load(QStringLiteral("program-32"));
}

QIcon WindowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(load(QStringLiteral("program-") + QString::number(size)));
    return icon;
}

QPixmap BusyFolder()
{
    return load(QStringLiteral("busy-folder"));
}

QPixmap SetupPicture(int size)
{
    if (size != 16 && size != 32 && size != 48)
        return QPixmap();
    return load(QStringLiteral("setup-") + QString::number(size));
}

QPixmap SplashBackground()
{
    return load(QStringLiteral("splash"));
}

QPixmap TipBackground()
{
    return load(QStringLiteral("tip-back"));
}

QPixmap ProgressBar()
{
    return load(QStringLiteral("progress-bar"));
}

} // namespace art
