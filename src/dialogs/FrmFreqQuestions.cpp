/*
 * Shows a fixed-size dialog with two question lists and an answer box. Each list is filled from
 * one of two constant question/answer tables, and the row a list shows is the index into its
 * table. Choosing a row makes answer() look up that row in the matching table and put its text in
 * QInfo. Positions are given in twips and turned into pixels. createControls builds the lists
 * before fitPrompts, which shrinks the prompts' font until both fit, and before QInfo, which only
 * the list signals read afterwards. An event filter on each list drops printable key presses.
 */
#include "FrmFreqQuestions.h"

#include "platform/ui/Accessible.h"
#include "platform/ui/Colours.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

using ui::twipsRect;

namespace {

// One entry: `question` becomes a list row and `answer` is the text shown in QInfo for it.
struct Question {
    const char *question;
    const char *answer;
};

// Feeds HelpCombo[0]. addList and answer() both read this table, so a row index in the list and an
// index here always name the same entry.
constexpr Question kTechnical[] = {
    {"Whats the Offset?",
     "The Offset is where the file starts in the archive. (Where the appending (Positioning) "
     "point starts for the file)"},
    {"Whats the Virus Scan option?",
     "The VirusScan can only be used when you have specified the VirusScan program location. To "
     "do this enter the VirusScan options and find the program by clicking on the browse button. "
     "After that you can scan you archive for errors."},
    {"Whats QuickView?",
     "QuickView is were you view or test your files, depending on what program you use to do it. "
     "You can configure the settings for QuickView in the QuickView settings. Before using this "
     "feature you must specify a program that can view most type of file(s)."},
    {"Whats the encryption archive for?",
     "If you use the encryption and decryption archive when creating a new archive then when "
     "adding files to the archive they are encrypted. If you add a password list or any text "
     "document to the archive you will not be able to read them while in the archive. You will "
     "first have to extract them."},
    {"Whats the Packed and Size propertie for?",
     "If making an non-compression archive the Size and packed propertie value should be the "
     "same. When having a compression archive the Size and Packed properties are usually "
     "different, this varies because files are compressed into the archive. The Size propertie "
     "shows what the original size of the file is outside of the archive. The Packed propertie "
     "shows the size of the file while in the archive."},
    {"Whats a Swap archive?",
     "A Swap archive acts the same as a normal non-compression archive. But what happens is when "
     "adding a file, this type of archive splits the file up into smallier pieces and uses less "
     "memory."},
    {"Archive versions and opening?",
     "If you are having troubles with opening an archive created with an older version of "
     "Kordavel and the file isn't corrupt, it might need to be converted. To do this open the "
     "archive and wait until a message appears. If not and it doesn't this means that the "
     "archive is not valid within the newer version of Kordavel, but still might be able to open "
     "it in an older version. Click yes on the message box if appears then when the conversion "
     "dialog loads click convert. From then on follow the instructions. When finished conversion "
     "the archive then should open."},
    {"Whats the Saved Space propertie for?",
     "The saved space propertie in the main window is mainly used in the compression archive. It "
     "shows how much space you have saved for each file in the archive, Ie (Size 670 KB - Packed "
     "100 KB) Space Saved (570 KB)."},
    {"Whats the light indercators in the Saved Space propertie for?",
     "The light indercators in the Saved Space propertie specify if you have saved space adding "
     "specified file or if you have lost space adding specified file. Red indercates that you "
     "have lost space, Green indercates that you have saved space and the blue light indercates "
     "you have nor lost or saved space adding the specified file."},
    {"The red light when opening a file stays on for ages?",
     "The only reason the red light might be on for ages while loading an archive is that the "
     "archive might hold a lot of files and has to find the correct data in that archive. When "
     "the archive loads and their hasn't been any errors with doing so, the red light should "
     "turn back to green."},
};

// Feeds HelpCombo[1] in the same way.
constexpr Question kNonTechnical[] = {
    {"Whats the % Of archive propertie?",
     "The % Of archive list item specifys how much that file is taking up of the archive size. "
     "If theirs some percent missing from the % Of archive, ie theirs 99% and one file in the "
     "archive. Weres the other 1%? The other 1% is archive data that holds all information for "
     "the files in the archive."},
    {"Whats the Tip of the Day dialog for?",
     "The Tips screen shows little hints about the program, and how to do little things like "
     "making a new archive."},
    {"Whats the license agreement their for?",
     "The license agreement shows the rules and regulations about this software."},
    {"What are those little lights in the main window?",
     "If your thinking of those two lights in the main window in the status bar then they show "
     "if the program is loading or if it's ok to continue with what you are doing."},
    {"How do I use the Copy Archive function?",
     "When using the 'Copy Archive' option, all you have to do is specify a new location. After "
     "clicking on OK if you add any more files to the archive, they will be added to the first "
     "archive created and not the copied one."},
    {"How do I use the Rename Archive function?",
     "When using the 'Rename Archive' option, all you have to do is specify a new name in the "
     "specified text box. Then click ok."},
    {"Whats the move archive function?",
     "The move archive propertie allows you to change the location of the archive."},
    {"Can I open Zip files with Kordavel?",
     "Sorry in all Kordavel programs Zip files cannot be opened into the Kordavel work area."},
    {"Can I open the Pak files of other programs with Kordavel?",
     "Sorry in all Kordavel programs Pak files cannot be opened into the Kordavel work area. "
     "The idea of keeping many files in one archive file came from the programs and games that "
     "store their data that way, but their archives are not Kvl files."},
    {"How can I access more help?",
     "To access more help you can contact me on my email, find it in the About dialog."},
    {"How can I access the coding Utility?",
     "To access the coding utility, go into the File menu and then click on the 'Coding "
     "Utility'."},
    {"What does this program do?",
     "This program when you get arround to it seems quite complex, but it's not. It works much "
     "like other archive programs, but it adds some different things of its own. The program "
     "adds and extracts files from Kvl files to tidy up your computer."},
    {"Whats new from other version of Kordavel?",
     "To find out about whats new in this version of Kordavel go into the About Dialog."},
    {"How can I find information about Kordavel?",
     "To find out information about Kordavel and other Mossgate Software please read the help "
     "topics or Readme.txt, which comes with the program."},
};

// Bounds-checked lookup: -1 (no row chosen) or any index of N or more gives nullptr. The cast to
// size_t happens only after index >= 0 is known, so a negative index cannot wrap to a huge value.
// With N = 14, index 14 and index -1 both give nullptr, and index 13 gives the last entry.
template<size_t N>
const Question *questionAt(const Question (&table)[N], int index)
{
    return index >= 0 && size_t(index) < N ? &table[index] : nullptr;
}

// Short form of ui::twipsToPixels for sizes not built through twipsRect.
int px(int twips) { return ui::twipsToPixels(twips); }

}  // namespace

// Fixed-size frame with a title, close button and system menu, so the twips layout below cannot be
// resized.
FrmFreqQuestions::FrmFreqQuestions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)
{
    createControls();
}

// Asks the style for the edit-field part of a closed combo box at its current size, which is the
// area without the arrow and frame where the placeholder is painted. The result depends on the
// list's geometry and style, so it is only meaningful after setGeometry.
int FrmFreqQuestions::promptWidth(QComboBox *list)
{
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.rect = QRect(QPoint(), list->size());
    return list->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
        .width();
}

// The stand-in sans font runs wider than the original's: both closed lists take the one font in
// which each prompt is read whole; the open lists keep the window's font.
void FrmFreqQuestions::fitPrompts()
{
    // Starts from the dialog's own font and steps down one point at a time. Every step re-measures
    // both placeholders, so the loop ends only when both fit or the size reaches 6 points. For
    // example, at 8 pt a prompt measuring 215 px against a 200 px field drops the font to 7 pt,
    // and both are measured again.
    QFont font = this->font();
    const auto fits = [&](QComboBox *list) {
        return QFontMetrics(font).horizontalAdvance(list->placeholderText())
               <= promptWidth(list);
    };
    // The 6-point floor ends the loop even when a prompt still does not fit. A font given in
    // pixels reports a pointSize() of -1, so the loop does not shrink it at all.
    while (font.pointSize() > 6 && !(fits(HelpCombo[0]) && fits(HelpCombo[1])))
        font.setPointSize(font.pointSize() - 1);
    for (QComboBox *list : HelpCombo) {
        list->setFont(font);
        // The popup keeps the dialog's font, so the shrunk prompt font does not reach the question
        // rows.
        list->view()->setFont(this->font());
    }
}

// Builds one list at `left` twips on the shared top row; index 0 takes kTechnical and any other
// index takes kNonTechnical.
QComboBox *FrmFreqQuestions::addList(int index, int left, const QString &prompt)
{
    auto *list = new QComboBox(this);
    list->setObjectName(QString("HelpCombo%1").arg(index));
    list->setGeometry(twipsRect(left, 480, 3135, 315));
    list->setPlaceholderText(prompt);
    ui::setReadablePlaceholder(*list);
    if (index == 0) {
        for (const Question &q : kTechnical)
            list->addItem(q.question);
    } else {
        for (const Question &q : kNonTechnical)
            list->addItem(q.question);
    }
    // Adding the first item makes a QComboBox select row 0; resetting to -1 shows the prompt
    // instead. The signal connections below come after this, so neither the filling nor the reset
    // calls answer() while QInfo does not exist yet.
    list->setCurrentIndex(-1);
    // The long questions are read whole in the open list, which may be wider than the box.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + px(240));
    // Sends this list's events through eventFilter below.
    list->installEventFilter(this);
    // The selection and the change of either list both answer.
    connect(list, &QComboBox::activated, this, [this, index] { answer(index); });
    // A mouse pick that changes the row emits both signals, so answer() runs twice and sets the
    // same text twice. activated alone covers choosing the row already shown, and
    // currentIndexChanged alone covers arrow-key moves.
    connect(list, &QComboBox::currentIndexChanged, this, [this, index] { answer(index); });
    return list;
}

// Labels come first so nameByLabel can use them, and fitPrompts must follow both addList calls
// because it reads HelpCombo[0] and HelpCombo[1].
void FrmFreqQuestions::createControls()
{
    setObjectName("FrmFreqQuestions");
    setWindowTitle("Frequently asked questions");
    setFixedSize(px(6615), px(3855));

    Label1 = new QLabel("Technical:", this);
    Label1->setGeometry(twipsRect(120, 240, 3135, 240));
    Label2 = new QLabel("Non-Technical:", this);
    Label2->setGeometry(twipsRect(3360, 240, 3135, 240));
    ui::fitLabelsFont({Label1, Label2});
    HelpCombo[0] = addList(0, 120, "Select a technical explanation");
    HelpCombo[1] = addList(1, 3360, "Select a Non-technical explanation");
    ui::nameByLabel(HelpCombo[0], Label1);
    ui::nameByLabel(HelpCombo[1], Label2);
    fitPrompts();

    QInfo = new QLabel(this);
    QInfo->setObjectName("QInfo");
    // Answers are shown as plain text, so no markup in them is interpreted.
    QInfo->setTextFormat(Qt::PlainText);
    QInfo->setWordWrap(true);
    QInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QInfo->setFrameShape(QFrame::Box);
    ui::setWhiteBox(*QInfo);
    QInfo->setGeometry(twipsRect(120, 960, 6375, 2295));

    OKCmd = new QPushButton("OK", this);
    OKCmd->setDefault(true);
    OKCmd->setGeometry(twipsRect(5520, 3360, 975, 375));
    connect(OKCmd, &QPushButton::clicked, this, &QDialog::accept);

    // Runs after every child exists so the fitting and centring see the final set of widgets.
    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

// `index` is the list that signalled. Its current row selects the entry; for example, row 2 of the
// non-technical list gives kNonTechnical[2]. A null result (row -1) leaves QInfo showing the
// previous answer.
void FrmFreqQuestions::answer(int index)
{
    const int chosen = HelpCombo[index]->currentIndex();
    const Question *q = index == 0 ? questionAt(kTechnical, chosen)
                                   : questionAt(kNonTechnical, chosen);
    if (q) {
        QInfo->setText(q->answer);
        // The font fitting is run again after each new text, since the answers differ greatly in
        // length.
        ui::fitLabelsFont({QInfo});
    }
}

// A typed character is dropped, as a key press of the lists would be; the keys that move the
// selection still work.
bool FrmFreqQuestions::eventFilter(QObject *watched, QEvent *event)
{
    // Only the two lists are filtered; any other watched object goes straight to the base class.
    const bool isList = watched == HelpCombo[0] || watched == HelpCombo[1];
    if (isList && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Any key whose text starts with a printable character is consumed, so the combo box's
        // type-to-search cannot change the row. Arrow and page keys carry no printable text and
        // pass through.
        if (!text.isEmpty() && text.at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
