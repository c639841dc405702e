/*
 * Builds and runs the program's message box. The constructor lays out a bold message label, a
 * framed spot with four hidden pictures and three hidden buttons, then sets the busy lights. fill
 * shows one picture and the caption set for a message. Showing the box takes the keyboard and
 * focuses the leftmost shown button; Enter clicks the focused button. A click sets the ready
 * lights, stores the caption's answer code in ProgramState and ends the dialog with that code.
 */
#include "frmMessageBox.h"

#include "ProgramState.h"
#include "StatusLights.h"
#include "mdbMsgBox.h"
#include "common/Art.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using ui::twipsRect;

// The table's order is the answer code: "Retry" sits at index 4 and so returns 4, matching
// msgbox::AnswerRetry; a caption that differs in case, such as "ok", returns AnswerOther.
int16_t AnswerCodeOf(const QString &caption)
{
    static const char *const captions[] = {"OK",    "Yes",    "No",   "Cancel",
                                           "Retry", "Ignore", "Abort"};
    for (int16_t code = 0; code < 7; ++code) {
        if (caption == QLatin1String(captions[code]))
            return code;
    }
    return msgbox::AnswerOther;
}

namespace {

// The box is an alert to assistive tools; its message is the description.
QAccessibleInterface *accessibleMessageBox(const QString &className, QObject *object)
{
    auto *box = qobject_cast<frmMessageBox *>(object);
    // Returns null for any object that is not a frmMessageBox, so only the box itself gets the
    // alert role.
    if (className != QLatin1String("frmMessageBox") || !box)
        return nullptr;
    return new ui::AccessibleControl(box, {QAccessible::AlertMessage});
}

// What the picture stands for. The caution sign serves warnings and questions alike: a box that
// offers a choice asks one.
QString iconName(int32_t icon, int32_t buttons)
{
    switch (icon) {
    case 0:
        return "Error";
    case 1:
    case 2:
        return buttons == msgbox::OK ? "Warning" : "Question";
    case 3:
        return "Information";
    default:
        return QString();
    }
}

}  // namespace

frmMessageBox::frmMessageBox(ProgramState &state, StatusLights *lights)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      state_(state), lights_(lights)
{
    setObjectName("frmMessageBox");
    setWindowTitle("Hoxley");
    setFixedSize(ui::twipsToPixels(4650), ui::twipsToPixels(1995));
    ui::addAccessibleFactory(accessibleMessageBox);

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
        // Picture 0 sits 90 twips further left than the other three.
        const int left = i == 0 ? 135 : 225;
        imgIcon[i]->setGeometry(twipsRect(left, 540, 480, 480));
        imgIcon[i]->setPixmap(art::MessageIcon(i));
        imgIcon[i]->hide();
    }

    // Index 0 at 3600 twips is the rightmost slot and index 2 at 1200 the leftmost.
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
    // Tab runs left to right: PctButton 2, then 1, then 0.
    setTabOrder(PctButton[2], PctButton[1]);
    setTabOrder(PctButton[1], PctButton[0]);

    if (lights_)
        lights_->BusyLights();
}

void frmMessageBox::fill(const QString &message, int32_t buttons, int32_t icon)
{
    lblMessage->setText(message);
    setAccessibleDescription(message);

    for (QLabel *img : imgIcon)
        img->hide();
    // The index is not checked here; ShowMessage rejects icons outside 0 to 4 before calling fill.
    // IconNone shows only the empty Shape1 frame.
    if (icon != msgbox::IconNone) {
        imgIcon[icon]->setAccessibleName(iconName(icon, buttons));
        imgIcon[icon]->show();
    }

    // Every button starts hidden and plain, so only this message's set shows and only PctButton 0
    // ends up bold.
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
    // For example, buttons 3 picks row 3: Yes at the right, No, then Cancel at the left. A code of
    // 9 or -1 picks row 0.
    const bool known = buttons >= msgbox::OK && buttons <= msgbox::AbortIgnoreRetry;
    const int set = known ? buttons : msgbox::OK;
    for (int i = 0; i < 3; ++i) {
        if (sets[set][i]) {
            PctButton[i]->setText(sets[set][i]);
            PctButton[i]->show();
        }
    }
    // Each row's first caption is set, so PctButton 0 is shown and bold in every set.
    QFont f = PctButton[0]->font();
    f.setBold(true);
    PctButton[0]->setFont(f);
    ui::fitControlsFont({PctButton[0], PctButton[1], PctButton[2]});
}

void frmMessageBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Its buttons are the only way on: the box takes the keyboard, also where no window
    // manager gives it.
    activateWindow();
    focusLeftmostButton();
}

void frmMessageBox::focusLeftmostButton()
{
    // Sets fill the slots from index 0 upward, so the highest visible index is the leftmost
    // button; a two-button set focuses PctButton 1.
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
        // Enter is accepted even when no visible button has focus, so QDialog never handles it.
        if (auto b = qobject_cast<QPushButton *>(focusWidget()); b && b->isVisible())
            b->click();
        event->accept();
        return;
    // Escape is swallowed here as well; reject is empty too.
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
    // Tells ShowMessage the answer is already stored, so it does not overwrite it with runModal's
    // return value.
    answered_ = true;
    state_.MessageResult = AnswerCodeOf(PctButton[index]->text());
    // The dialog's result equals the stored code; for example, clicking "Cancel" ends it with 3.
    done(state_.MessageResult);
}
