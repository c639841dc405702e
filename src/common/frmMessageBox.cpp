#include "frmMessageBox.h"

#include "ProgramState.h"
#include "StatusLights.h"
#include "mdbMsgBox.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int twips(int t) { return t / 15; }

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

void drawMark(QPainter &p, const QColor &colour, bool info, int centreY)
{
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRect(0, centreY - 12, 32, 24), Qt::AlignCenter, info ? "i" : "!");
}

// The four message pictures, 32 x 32: error, caution (twice) and information.
QPixmap messagePicture(int index)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == msgbox::IconError || index == msgbox::IconInformation) {
        const QColor fill = index == msgbox::IconError ? QColor(0xd0, 0x20, 0x20) : QColor(0x20, 0x50, 0xc8);
        p.setPen(QPen(fill.darker(140), 1.5));
        p.setBrush(fill);
        p.drawEllipse(QRectF(2, 2, 28, 28));
        drawMark(p, Qt::white, index == msgbox::IconInformation, 16);
    } else {
        QPainterPath triangle;
        triangle.moveTo(16, 2);
        triangle.lineTo(30.5, 29);
        triangle.lineTo(1.5, 29);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(QColor(0xff, 0xd0, 0x20));
        p.drawPath(triangle);
        drawMark(p, Qt::black, false, 19);
    }
    return pm;
}

}  // namespace

int16_t AnswerCodeOf(const QString &caption)
{
    static const char *const captions[] = {"OK", "Yes", "No", "Cancel", "Retry", "Ignore", "Abort"};
    for (int16_t code = 0; code < 7; ++code) {
        if (caption == QLatin1String(captions[code]))
            return code;
    }
    return msgbox::AnswerOther;
}

frmMessageBox::frmMessageBox(ProgramState &state, StatusLights *lights)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      state_(state), lights_(lights)
{
    setObjectName("frmMessageBox");
    setWindowTitle("Hoxley");
    setFixedSize(twips(4650), twips(1995));

    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setGeometry(twipsRect(840, 120, 3645, 1275));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setTextFormat(Qt::PlainText);
    QFont bold = lblMessage->font();
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    lblMessage->setFont(bold);

    Shape1 = new QFrame(this);
    Shape1->setObjectName("Shape1");
    Shape1->setGeometry(twipsRect(180, 480, 495, 615));
    Shape1->setStyleSheet("QFrame#Shape1 { border: 1px solid black; background: transparent; }");

    for (int i = 0; i < 4; ++i) {
        imgIcon[i] = new QLabel(this);
        imgIcon[i]->setObjectName(QString("imgIcon%1").arg(i));
        const int left = i == 0 ? 135 : 225;
        imgIcon[i]->setGeometry(twipsRect(left, 540, 480, 480));
        imgIcon[i]->setPixmap(messagePicture(i));
        imgIcon[i]->hide();
    }

    const int lefts[3] = {3600, 2520, 1200};
    for (int i = 0; i < 3; ++i) {
        PctButton[i] = new QPushButton(this);
        PctButton[i]->setObjectName(QString("PctButton%1").arg(i));
        PctButton[i]->setGeometry(twipsRect(lefts[i], 1560, 975, 375));
        // Enter is handled by keyPressEvent: it presses the focused button, never a default one.
        PctButton[i]->setAutoDefault(false);
        PctButton[i]->hide();
        connect(PctButton[i], &QPushButton::clicked, this, [this, i] { PctButton_Click(i); });
    }
    setTabOrder(PctButton[2], PctButton[1]);
    setTabOrder(PctButton[1], PctButton[0]);

    if (lights_)
        lights_->BusyLights();
}

void frmMessageBox::fill(const QString &message, int32_t buttons, int32_t icon)
{
    lblMessage->setText(message);

    for (QLabel *img : imgIcon)
        img->hide();
    if (icon != msgbox::IconNone)
        imgIcon[icon]->show();

    for (QPushButton *b : PctButton) {
        b->hide();
        QFont f = b->font();
        f.setBold(false);
        b->setFont(f);
    }
    // Right to left. A code outside the table gets one OK button, so the box can be closed.
    static const char *const sets[6][3] = {
        {"OK", nullptr, nullptr},    {"OK", "Cancel", nullptr},  {"Yes", "No", nullptr},
        {"Yes", "No", "Cancel"},     {"Retry", "Cancel", nullptr}, {"Retry", "Ignore", "Abort"},
    };
    const int set = buttons >= msgbox::OK && buttons <= msgbox::AbortIgnoreRetry ? buttons : msgbox::OK;
    for (int i = 0; i < 3; ++i) {
        if (sets[set][i]) {
            PctButton[i]->setText(sets[set][i]);
            PctButton[i]->show();
        }
    }
    QFont f = PctButton[0]->font();
    f.setBold(true);
    PctButton[0]->setFont(f);
}

void frmMessageBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    focusLeftmostButton();
}

void frmMessageBox::focusLeftmostButton()
{
    for (int i = 2; i >= 0; --i) {
        if (!PctButton[i]->isHidden()) {
            PctButton[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void frmMessageBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto b = qobject_cast<QPushButton *>(focusWidget()); b && b->isVisible())
            b->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmMessageBox::PctButton_Click(int index)
{
    if (lights_)
        lights_->ReadyLights();
    state_.MessageResult = AnswerCodeOf(PctButton[index]->text());
    done(state_.MessageResult);
}
