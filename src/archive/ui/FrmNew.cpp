/*
 * Defines the clickable archive-type picture, the helpers that build, load and frame a box of
 * twelve of them (shared with the converter dialog), and the new-archive dialog. Each picture
 * reports a click through its clicked signal, and makeArchiveTypeBox forwards that click with the
 * picture's index. frameArchiveType clears every border before framing one, and framedArchiveType
 * reads the choice back by scanning the border styles. FrmNew frames the first kind while it
 * opens, so OK is enabled from the start. OK stores the framed index in NewArchiveType, and
 * ShowFrmNew runs the dialog modally and returns that value.
 */
#include "archive/ui/FrmNew.h"

#include "common/Art.h"
#include "common/ProgramState.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Twips.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using ui::twipsRect;
using ui::twipsToPixels;

namespace {

// Indexed by kind; a tip is also the picture's accessible name.
const char *const kToolTips[] = {
    "Kordavel Non-Compression archive",
    "Kordavel Compression archive",
    "Kordavel Algorithm encryption archive",
    "Kordavel Swap archive",
};

// Each caption serves both as the window title and as TypeCaption's text.
const char *const kCaptions[] = {
    "New archive type (Non-Compression archive)",
    "New archive type (Compression archive)",
    "New archive type (Algorithm encryption archive)",
    "New archive type (Swap archive)",
};

// Where the sans font runs wider than the original one, the text gets a smaller size so that
// the label still shows all of it.
void fitTextToBox(QLabel &label)
{
    QFont f = label.font();
    const QRect box(0, 0, label.width(), 10000);
    // Measures at the label's width with room for any number of lines. For example, 9 points tries
    // 8.5, then 8, and so on, until the text fits the label's height or the size reaches 6.
    auto needed = [&](const QFont &font) {
        return QFontMetrics(font).boundingRect(box, Qt::TextWordWrap, label.text()).height();
    };
    while (needed(f) > label.height() && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    label.setFont(f);
}

// Returns null for every other class, so other factories can answer. A picture is reported as a
// radio button named by its tip, checked while its border is set, and its action calls click().
QAccessibleInterface *accessibleTypeImage(const QString &className, QObject *object)
{
    auto *image = qobject_cast<ArchiveTypeImage *>(object);
    if (className != QLatin1String("ArchiveTypeImage") || !image)
        return nullptr;
    return new ui::AccessibleControl(
        image, {QAccessible::RadioButton, [image] { return image->toolTip(); }, {},
                [image] { return std::optional<bool>(image->BorderStyle() != 0); },
                [image] { image->click(); }});
}

}  // namespace

ArchiveTypeImage::ArchiveTypeImage(QWidget *parent) : QWidget(parent)
{
    // Takes focus from both Tab and a mouse click, which keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    ui::addAccessibleFactory(accessibleTypeImage);
}

void ArchiveTypeImage::setPicture(const QPixmap &picture)
{
    picture_ = picture;
    update();
}

void ArchiveTypeImage::setBorderStyle(int16_t style)
{
    borderStyle_ = style;
    update();
}

void ArchiveTypeImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!picture_.isNull()) {
        // Centres by the logical size, so a doubled-pixel picture takes the same place. A 64-pixel
        // picture at ratio 2 is 32 wide, so in a 41-pixel widget it starts at (41 - 32) / 2 = 4.
        const QSize size = picture_.deviceIndependentSize().toSize();
        p.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, picture_);
    }
    if (borderStyle_ == 1) {
        p.setPen(palette().color(QPalette::WindowText));
        // With a one-pixel pen, drawRect covers one pixel past the rectangle's right and bottom,
        // so the rectangle is shrunk by one to stay visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // The focus mark: a dotted frame inside the border, whatever the style draws for focus.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void ArchiveTypeImage::mouseReleaseEvent(QMouseEvent *event)
{
    // Fires only when the release is inside the picture, so dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ArchiveTypeImage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Ignoring auto-repeat means holding Space clicks once.
        if (!event->isAutoRepeat())
            emit clicked();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNeighbour(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNeighbour(1);
        return;
    default:
        // Return and Escape go on to the dialog: its default button.
        QWidget::keyPressEvent(event);
    }
}

// The next enabled picture of the same box in reading order; none past either end.
void ArchiveTypeImage::focusNeighbour(int step)
{
    // Direct children are listed in creation order, which in makeArchiveTypeBox is index order.
    // Disabled pictures are skipped, and nothing wraps past the ends. In a box loaded by
    // loadArchiveTypes, Right on picture 3 finds only disabled pictures, so the focus stays put.
    const auto images = parentWidget()->findChildren<ArchiveTypeImage *>(
        Qt::FindDirectChildrenOnly);
    for (qsizetype i = images.indexOf(this) + step; i >= 0 && i < images.size(); i += step) {
        if (images[i]->isEnabled()) {
            images[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

FrmNew::FrmNew(ProgramState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), state_(state)
{
    setObjectName("FrmNew");
    setWindowTitle("New archive type (Select one)");
    setFixedSize(twipsToPixels(4680), twipsToPixels(2880));

    SelObJ = makeArchiveTypeBox(this, 120, 120, PicImage,
                                [this](int i) { PicImage_Click(i); });

    Label1 = new QLabel("Select one of the archive types above to see what the type does in the "
                        "form caption, then select OK.",
                        this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(twipsRect(120, 1800, 4365, 390));
    Label1->setWordWrap(true);
    // Runs after the geometry and word wrap are set, because it measures at the label's width.
    fitTextToBox(*Label1);

    OKCmd = new QPushButton("OK", this);
    OKCmd->setObjectName("OKCmd");
    OKCmd->setGeometry(twipsRect(3600, 2400, 975, 375));
    OKCmd->setDefault(true);
    OKCmd->setEnabled(false);
    connect(OKCmd, &QPushButton::clicked, this, &FrmNew::OKCmd_Click);

    // A window manager cuts the caption to the width of its title bar: the caption is shown
    // here too, whole, in one font for every type.
    TypeCaption = new QLabel(this);
    TypeCaption->setObjectName("TypeCaption");
    TypeCaption->setGeometry(twipsRect(120, 2400, 3375, 375));
    // Starts from empty text (advance 0) and keeps the widest caption. fitLabelsFont then sizes
    // the font once for that caption, so every caption shown later fits in the same font.
    for (const char *caption : kCaptions) {
        if (fontMetrics().horizontalAdvance(caption)
            > fontMetrics().horizontalAdvance(TypeCaption->text()))
            TypeCaption->setText(caption);
    }
    ui::fitLabelsFont({TypeCaption});

    // Load: the four archive types, the plain one framed.
    loadArchiveTypes(PicImage, [](int kind) { return QString(kToolTips[kind]); });
    // Picture 0 can be framed here only because loadArchiveTypes has already enabled it. Framing
    // it enables OK, and 0 is the default if nothing else is chosen.
    state_.NewArchiveType = 0;
    PicImage_Click(0);
    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

QWidget *makeArchiveTypeBox(QWidget *parent, int x, int y, ArchiveTypeImages &images,
                            const std::function<void(int)> &clicked)
{
    auto *box = new QWidget(parent);
    box->setObjectName("SelObJ");
    box->setGeometry(twipsRect(x, y, 4455, 1575));
    box->setBackgroundRole(QPalette::Base);
    box->setAutoFillBackground(true);
    // A picture without a kind is empty: only the kinds are there for a screen reader.
    ui::exposeAs(box, QAccessible::Client);
    for (int i = 0; i < int(images.size()); ++i) {
        auto *image = new ArchiveTypeImage(box);
        image->setObjectName(QString("PicImage%1").arg(i));
        // Column i % 6 and two rows. For i = 7: column 1, so x = 120 + 720 = 840 twips, and the
        // second row, y = 840.
        image->setGeometry(twipsRect(120 + 720 * (i % 6), i < 6 ? 120 : 840, 615, 615));
        // Every picture starts disabled and hidden from screen readers until loadArchiveTypes
        // shows it.
        image->setEnabled(false);
        ui::keepFromReaders(image);
        // i is captured by value, so each connection passes its own index. Using box as the
        // context ends the connection when the box is destroyed.
        QObject::connect(image, &ArchiveTypeImage::clicked, box, [clicked, i] { clicked(i); });
        images[size_t(i)] = image;
    }
    return box;
}

void loadArchiveTypes(ArchiveTypeImages &images, const std::function<QString(int)> &tipOf)
{
    // Only the first four pictures are loaded; the rest stay blank, disabled and hidden from
    // readers.
    for (int k = 0; k < 4; ++k) {
        images[size_t(k)]->setPicture(art::ArchiveKind(k));
        images[size_t(k)]->setToolTip(tipOf(k));
        images[size_t(k)]->setEnabled(true);
        ui::keepFromReaders(images[size_t(k)], false);
    }
}

bool frameArchiveType(ArchiveTypeImages &images, int index)
{
    // An index outside the array or a disabled picture returns false before any border is touched.
    if (index < 0 || index >= int(images.size()) || !images[size_t(index)]->isEnabled())
        return false;
    for (ArchiveTypeImage *image : images)
        image->setBorderStyle(0);
    images[size_t(index)]->setBorderStyle(1);
    return true;
}

int framedArchiveType(const ArchiveTypeImages &images)
{
    // Returns the first picture with a border; -1 when none has one.
    for (int i = 0; i < int(images.size()); ++i) {
        if (images[size_t(i)]->BorderStyle() != 0)
            return i;
    }
    return -1;
}

void FrmNew::PicImage_Click(int index)
{
    if (!frameArchiveType(PicImage, index))
        return;
    // Keeps the kCaptions index in range.
    if (index < 4) {
        setWindowTitle(kCaptions[index]);
        TypeCaption->setText(kCaptions[index]);
    }
    OKCmd->setEnabled(true);
}

void FrmNew::OKCmd_Click()
{
    // -1 leaves NewArchiveType at the 0 set while the dialog opened.
    if (const int framed = framedArchiveType(PicImage); framed >= 0)
        state_.NewArchiveType = int16_t(framed);
    accept();
}

int16_t ShowFrmNew(ProgramState &state, QWidget *owner)
{
    // The dialog lives on the stack. Because reject does nothing, Escape does not close it, and
    // runModal returns only after OK accepts.
    FrmNew dialog(state, owner);
    ui::runModal(dialog);
    return state.NewArchiveType;
}
