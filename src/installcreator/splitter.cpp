/*
 * Builds a fixed-size tool window from twip coordinates, with a split area above a sunken line and
 * a join area below. Its buttons drive FileSplit1, or the file-deletion helper for the source
 * file. The path typed or browsed into Text1 is copied into Text3 as it changes, so joining
 * defaults to the file last chosen for splitting. Each action runs inside a try block and turns a
 * raised vb::Error into an exclamation box. Both area builders run before the connections, which
 * need their controls to exist.
 */
#include "splitter.h"

#include "platform/msgbox/SystemMsgBox.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Error.h"
#include "platform/vb/FileOps.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <optional>

using ui::twipsRect;

namespace {

// Also the title of every failure box that showFailure shows.
constexpr char kTitle[] = "Hoxley File Splitter";

// The whole number of a text that holds nothing else, if it fits 16 bits.
std::optional<int16_t> wholeNumber(const QString &text)
{
    // Allows blanks around the digits and one sign before them, so "1.5", "2x" and "" are refused
    // here; toInt then sees the trimmed text.
    static const QRegularExpression digits("^\\s*[+-]?[0-9]+\\s*$");
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A digit run too long for int makes ok false, and values beyond 16 bits are refused too:
    // "32767" gives 32767, "40000" gives no value.
    if (!ok || value < INT16_MIN || value > INT16_MAX)
        return std::nullopt;
    return int16_t(value);
}

// A label sized to its text, in a font that keeps it inside the window and above the next
// control, `room` twips below its top (and left of it, when `right` is given).
QLabel *addLabel(QWidget *parent, const QString &text, int left, int top, int room,
                 int right = 3630, bool heading = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (heading) {
        QFont large = label->font();
        // Integer scaling: an 8-point font becomes 12 points, a 9-point one 13.
        large.setPointSize(large.pointSize() * 3 / 2);
        large.setBold(true);
        label->setFont(large);
    }
    // The default right edge 3630 is the 3750-twip window width less the 120-twip margin, so a
    // label at left 120 gets 3510 twips, the width of the full-width text boxes.
    ui::fitLabelInto(*label, twipsRect(left, top, right - left, room));
    return label;
}

QLabel *addHeading(QWidget *parent, const QString &text, int left, int top, int room)
{
    return addLabel(parent, text, left, top, room, 3630, true);
}

QPushButton *addButton(QWidget *parent, const QString &text, QRect place)
{
    auto *button = new QPushButton(text, parent);
    button->setGeometry(place);
    return button;
}

}  // namespace

// CommonDialog1 gets this window as its owner; FileSplit1 is default-constructed.
splitter::splitter(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      CommonDialog1(this)
{
    createControls();
}

void splitter::createControls()
{
    setObjectName("splitter");
    setWindowTitle(kTitle);
    ui::exposeAs(this, QAccessible::Window);
    setFixedSize(ui::twipsToPixels(3750), ui::twipsToPixels(4740));
    createSplitArea();
    Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    // Sits between the split area, which ends at 2325 twips (Command4 at 1950 plus 375), and the
    // join heading at 2520.
    Line1->setGeometry(twipsRect(0, 2430, 3750, 30));
    createJoinArea();
    Command2 = addButton(this, "Join", twipsRect(120, 4245, 1095, 375));
    Command3 = addButton(this, "Exit", twipsRect(2535, 4245, 1095, 375));

    connect(Command5, &QPushButton::clicked, this, &splitter::Command5Click);
    // Because the split path is copied into the join field, any text typed into Text3 is
    // overwritten whenever Text1 changes.
    connect(Text1, &QLineEdit::textChanged, Text3, &QLineEdit::setText);
    connect(Command1, &QPushButton::clicked, this, &splitter::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &splitter::Command2Click);
    connect(Command4, &QPushButton::clicked, this, &splitter::Command4Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    // Lets eventFilter clear the fragment count each time the box gains focus.
    Text2->installEventFilter(this);
    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

void splitter::createSplitArea()
{
    Label8 = addHeading(this, "Split File", 120, 60, 480);
    Label1 = addLabel(this, "File to split (click browse to find file):", 120, 540, 240);
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setGeometry(twipsRect(120, 780, 2535, 315));
    ui::nameByLabel(Text1, Label1);
    Command5 = addButton(this, "Browse", twipsRect(2760, 780, 870, 315));
    Label4 = addLabel(this, "e.g. - C:\\windows\\desktop\\mygame.exe", 120, 1140, 360);
    Label2 = addLabel(this, "Number of fragments", 120, 1560, 255, 2010);
    Text2 = new QLineEdit("2", this);
    Text2->setObjectName("Text2");
    Text2->setGeometry(twipsRect(2070, 1500, 585, 315));
    ui::nameByLabel(Text2, Label2);
    Command1 = addButton(this, "Split", twipsRect(2760, 1500, 870, 315));
    Command4 = addButton(this, "Delete source file", twipsRect(120, 1950, 3510, 375));
}

void splitter::createJoinArea()
{
    Label5 = addHeading(this, "Join Files", 120, 2520, 480);
    Label3 = addLabel(this, "File to create:", 120, 3000, 240);
    Text3 = new QLineEdit(this);
    Text3->setObjectName("Text3");
    Text3->setGeometry(twipsRect(120, 3240, 3510, 315));
    ui::nameByLabel(Text3, Label3);
    Label6 = new QLabel(
        "Enter path to fragments and original filename of file before it was split", this);
    Label6->setWordWrap(true);
    Label6->setGeometry(twipsRect(120, 3570, 3510, 405));
    Label7 = addLabel(this, "e.g. - C:\\windows\\desktop\\mygame.exe", 120, 3975, 270);
}

bool splitter::eventFilter(QObject *watched, QEvent *event)
{
    // Clearing on every focus means a typed count is lost if focus leaves and returns; the event
    // is still passed on, so focus proceeds.
    if (watched == Text2 && event->type() == QEvent::FocusIn)
        Text2->clear();
    return QWidget::eventFilter(watched, event);
}

void splitter::showFailure(const QString &text)
{
    win::MsgBox(text, win::vbExclamation, kTitle, this);
}

void splitter::Command5Click()
{
    CommonDialog1.DialogTitle = "Select a file to split";
    // Cleared first so that a FileName still empty after ShowOpen counts as no choice, leaving
    // Text1 and Text3 untouched.
    CommonDialog1.FileName.clear();
    CommonDialog1.Filter = "Any File|*.*";
    CommonDialog1.ShowOpen();
    if (!CommonDialog1.FileName.isEmpty())
        Text1->setText(CommonDialog1.FileName);
}

void splitter::Command1Click()
{
    // Checked before FileSplit1 is touched, so a bad count changes none of its settings.
    const std::optional<int16_t> count = wholeNumber(Text2->text());
    if (!count) {
        showFailure("Please enter the number of fragments as a whole number.");
        return;
    }
    try {
        FileSplit1.setSplitSourceFile(Text1->text());
        FileSplit1.setFragmentCount(*count);
        FileSplit1.Split();
    } catch (const vb::Error &e) {
        showFailure("The file could not be split.\n" + e.description);
    }
}

void splitter::Command2Click()
{
    try {
        FileSplit1.setJoinTargetFile(Text3->text());
        FileSplit1.Join();
    } catch (const vb::Error &e) {
        showFailure("The fragments could not be joined.\n" + e.description);
    }
}

void splitter::Command4Click()
{
    const int answer =
        win::MsgBox("This will delete the file permanently.\nDo you want to proceed ?",
                    win::vbYesNo, "FileSplitter test", this);
    if (answer != win::vbYes)
        return;
    try {
        // Deletes whatever path Text1 holds now, which need not be a file that was split.
        vb::killFile(Text1->text());
    } catch (const vb::Error &) {
        showFailure("The file could not be deleted:\n" + Text1->text());
    }
}
