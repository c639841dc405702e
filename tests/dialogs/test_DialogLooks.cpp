// The fixed dialogs in a dark palette and with a large application font: every text is read
// against its background, every control of a group box lies inside its frame, whole, and every
// window fits its texts at the desktop's font from 8 to 16 points.
#include "dialogs/FrmCopyArch.h"
#include "dialogs/FrmErrors.h"
#include "dialogs/FrmFileInfo.h"
#include "dialogs/FrmFreqQuestions.h"
#include "dialogs/FrmMoveArch.h"
#include "dialogs/FrmOptions.h"
#include "dialogs/FrmProgramOpt.h"
#include "dialogs/FrmTips.h"
#include "dialogs/FrmUtility01.h"
#include "dialogs/ReNameArch.h"
#include "dialogs/TipMod.h"
#include "dialogs/frmAbout.h"

#include "ArchiveDialogTest.h"
#include "ModalAnswer.h"
#include "WindowFit.h"
#include "archive/ListEntry.h"
#include "platform/ui/Colours.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTabBar>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Light text goes on dark window, base and button colours, with Link and Highlight set too; every
// other role keeps whatever a default-built QPalette holds.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Link, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    return p;
}

// The background of a grab is its most frequent colour; its text is the pixel farthest from it.
struct Looks {
    QColor background;
    QColor text;
    // For a grab of a single colour, text equals background, so the contrast is that of a colour
    // with itself.
    double contrast() const { return ui::contrastRatio(background, text); }
};

Looks looksOf(const QPixmap &grab)
{
    // Converting to RGB32 drops alpha, so pixels that differ only in alpha are counted as one
    // colour.
    const QImage image = grab.toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    // The map iterates in ascending QRgb order and only a strictly larger count wins, so on a tie
    // the lowest QRgb value becomes the background; e.g. five black and five white pixels give
    // black.
    for (const auto &[rgb, count] : counts) {
        if (count > most) {
            most = count;
            background = rgb;
        }
    }
    // Text starts equal to the background, so any colour with more contrast replaces it; because
    // contrast() reads the current text, the loop ends holding the colour of highest contrast.
    Looks looks{QColor(background), QColor(background)};
    for (const auto &entry : counts) {
        if (ui::contrastRatio(QColor(entry.first), looks.background) > looks.contrast())
            looks.text = QColor(entry.first);
    }
    return looks;
}

// The fixture adds a program folder at the test root, an open archive file with its sizes and one
// selected row. TearDown restores the palette and font, since the tests change them for the whole
// application.
class DialogLooks : public ArchiveDialogTest {
protected:
    void SetUp() override
    {
        ArchiveDialogTest::SetUp();
        setEnv("HOXLEY_PROGRAM_DIR", root());
        setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
        state.CurrentArchivePath = writeFile("open.Hox", "x");
        state.CurrentArchiveTitle = "open.Hox";
        state.TempFolder = root() + "/";
        state.TotalOriginalSize = 123456789;
        state.TotalPackedSize = 1;
        main.rows = {"Report of the year.txt"};
        // `selected` points at the single row; fileInfo() later dereferences it.
        main.selected = main.rows.first();
    }
    void TearDown() override
    {
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
        TestEnv::TearDown();
    }

    // The fixed dialogs that lay their controls out for the application's font.
    std::vector<std::unique_ptr<QDialog>> optionDialogs()
    {
        // This stands in for the program lookup and answers every query with an empty string.
        const auto noProgram = [](const ProgramQuery &) { return QString(); };
        std::vector<std::unique_ptr<QDialog>> dialogs;
        // There are four dialogs: About, Options, and FrmProgramOpt once for each of its two
        // kinds.
        dialogs.push_back(std::make_unique<frmAbout>());
        dialogs.push_back(std::make_unique<FrmOptions>(session, main, folders, list_, &owner));
        for (FrmProgramOpt::Kind kind : {FrmProgramOpt::QuickView, FrmProgramOpt::VirusScan})
            dialogs.push_back(
                std::make_unique<FrmProgramOpt>(kind, session, main, folders, noProgram));
        return dialogs;
    }

    // Only the point size of the current application font changes; family and weight stay as they
    // are.
    static void setApplicationPointSize(int points)
    {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }

    // Both are captured when the fixture is constructed, before SetUp or any test changes them,
    // and TearDown puts them back.
    QPalette palette_ = QApplication::palette();
    QFont font_ = QApplication::font();
    // FrmOptions needs a ListLook; this one ignores every setting it is given.
    struct NoList : ListLook {
        void setView(int) override {}
        void setSorted(bool) override {}
        void setGridLines(bool) override {}
    } list_;
};

// A text and the widget whose picture holds it with its background, from a dialog made anew.
struct TextOnBackground {
    const char *name;
    std::function<std::unique_ptr<QDialog>(ProgramState &)> make;
    std::function<QPixmap(QDialog &)> grab;
};

// The static_cast is unchecked, so it relies on each kTexts entry pairing a maker and a grab of
// the same dialog type.
template<typename Dialog>
Dialog &as(QDialog &dialog) { return static_cast<Dialog &>(dialog); }

// Each entry grabs the rectangle a text widget occupies, taken from a widget behind it, so the
// picture holds both the text and its background.
const TextOnBackground kTexts[] = {
    {"tip",
     [](ProgramState &state) { return std::make_unique<FrmTips>(state); },
     [](QDialog &d) {
         const auto &tips = as<FrmTips>(d);
         return tips.TipBack->grab(tips.lblTip->geometry());
     }},
    {"tip heading",
     [](ProgramState &state) { return std::make_unique<FrmTips>(state); },
     [](QDialog &d) {
         const auto &tips = as<FrmTips>(d);
         return tips.TipBack->grab(tips.Label1->geometry());
     }},
    {"answer",
     [](ProgramState &) {
         auto faq = std::make_unique<FrmFreqQuestions>();
         // An item is chosen before the grab so that QInfo holds text to measure.
         faq->HelpCombo[0]->setCurrentIndex(5);
         return faq;
     },
     [](QDialog &d) {
         QLabel *info = as<FrmFreqQuestions>(d).QInfo;
         // contentsRect leaves out the label's frame, so frame pixels are not taken for text or
         // background.
         return info->grab(info->contentsRect());
     }},
    {"licensed to",
     [](ProgramState &) { return std::make_unique<frmAbout>(); },
     [](QDialog &d) {
         const auto &about = as<frmAbout>(d);
         return about.Frame1->grab(about.UserName->geometry());
     }},
    {"run on",
     [](ProgramState &) { return std::make_unique<frmAbout>(); },
     [](QDialog &d) {
         const auto &about = as<frmAbout>(d);
         return about.Frame1->grab(about.OsLabel->geometry());
     }},
};

TEST_F(DialogLooks, EveryTextIsReadAgainstItsBackgroundInADarkPalette)
{
    // The palette is set before each dialog is built, so every dialog starts in it.
    QApplication::setPalette(darkPalette());
    for (const TextOnBackground &t : kTexts) {
        SCOPED_TRACE(t.name);
        std::unique_ptr<QDialog> dialog = t.make(state);
        dialog->show();
        const Looks looks = looksOf(t.grab(*dialog));
        // On failure the message names the background and text colours that were found.
        EXPECT_GE(looks.contrast(), 4.5) << "background " << looks.background.name().toStdString()
                                         << ", text " << looks.text.name().toStdString();
        hoxtest::screenshot(dialog.get(), QString("dark-") + t.name);
    }
}

// In a light palette the answer box is white and the About box's values are pure blue.
TEST_F(DialogLooks, TheLightPaletteKeepsTheNamedColours)
{
    // This test runs in the palette the application had when the fixture was built; TearDown of
    // the previous test has already restored it.
    FrmFreqQuestions faq;
    faq.HelpCombo[1]->setCurrentIndex(2);
    faq.show();
    EXPECT_EQ(looksOf(faq.QInfo->grab(faq.QInfo->contentsRect())).background, QColor(Qt::white));
    frmAbout about;
    about.show();
    for (QLabel *value : {about.UserName, about.OsLabel}) {
        // The exact pure-blue value is compared, not a contrast.
        EXPECT_EQ(looksOf(about.Frame1->grab(value->geometry())).text, QColor(0, 0, 255))
            << value->objectName().toStdString();
    }
}

// Whether a control shows its whole text in its own place.
bool holdsItsText(const QWidget *control)
{
    // A word-wrapped label's sizeHint does not measure its need; the height it needs at its
    // current width is compared instead. For example, a label needing 60 pixels at its width but
    // only 48 high fails.
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->wordWrap())
            return label->heightForWidth(label->width()) <= label->height();
    }
    // Every other control, including a label that does not wrap, must fit its sizeHint in both
    // width and height.
    const QSize needed = control->sizeHint();
    return needed.width() <= control->width() && needed.height() <= control->height();
}

TEST_F(DialogLooks, WithASixteenPointFontEveryControlOfAGroupBoxLiesWholeInsideItsFrame)
{
    setApplicationPointSize(16);
    for (const std::unique_ptr<QDialog> &dialog : optionDialogs()) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        for (QGroupBox *box : dialog->findChildren<QGroupBox *>()) {
            SCOPED_TRACE(box->title().toStdString());
            // The box itself must lie whole within its parent's rectangle.
            EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry()))
                << "box cut by its container";
            // The title must be no wider than the box.
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()), box->width());
            // The area a control may occupy starts half a line of the box's font below the box's
            // top edge.
            const QRect inside = box->rect().adjusted(0, box->fontMetrics().height() / 2, 0, 0);
            for (QWidget *control : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // Only labels, check boxes and radio buttons are checked; any other direct child
                // is skipped.
                if (!qobject_cast<QLabel *>(control) && !qobject_cast<QCheckBox *>(control)
                    && !qobject_cast<QRadioButton *>(control))
                    continue;
                // Check boxes and radio buttons both read their caption through QAbstractButton.
                const QString text = qobject_cast<QLabel *>(control)
                                         ? qobject_cast<QLabel *>(control)->text()
                                         : qobject_cast<QAbstractButton *>(control)->text();
                SCOPED_TRACE(text.toStdString());
                EXPECT_TRUE(inside.contains(control->geometry()));
                // A control with no text is checked only for its position.
                if (!text.isEmpty()) {
                    EXPECT_TRUE(holdsItsText(control));
                }
            }
        }
        hoxtest::screenshot(dialog.get(), "large-" + dialog->windowTitle());
    }
}

// A tab strip keeps its designed place: each tab shows its whole caption, all side by side,
// in the application's font where they fit so, else in a smaller one; never behind arrows.
TEST_F(DialogLooks, EveryTabShowsItsWholeCaptionWithoutScrollArrows)
{
    // At 9 points the tabs must keep the application size; at 16 they only have to fit.
    for (int points : {9, 16}) {
        SCOPED_TRACE(points);
        setApplicationPointSize(points);
        for (const std::unique_ptr<QDialog> &dialog : optionDialogs()) {
            SCOPED_TRACE(dialog->windowTitle().toStdString());
            dialog->show();
            for (QTabBar *bar : dialog->findChildren<QTabBar *>()) {
                const QRect strip = bar->rect();
                for (int i = 0; i < bar->count(); ++i) {
                    SCOPED_TRACE(bar->tabText(i).toStdString());
                    // Each tab lies within the bar and is at least as wide as its caption and as
                    // tall as a line.
                    EXPECT_TRUE(strip.contains(bar->tabRect(i)));
                    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->tabText(i)),
                              bar->tabRect(i).width());
                    EXPECT_LE(bar->fontMetrics().height(), bar->tabRect(i).height());
                }
                // A QTabBar's scroll arrows are QToolButton children; none may be visible.
                for (QToolButton *arrow : bar->findChildren<QToolButton *>())
                    EXPECT_FALSE(arrow->isVisible());
                // Above the panels; only the page, lowest of the window's children, meets it.
                const auto children = dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
                for (QWidget *child : children) {
                    if (child != bar && child != children.first()) {
                        EXPECT_FALSE(child->geometry().intersects(bar->geometry()))
                            << child->objectName().toStdString();
                    }
                }
                // Only at 9 points must the bar keep the application's size; at 16 a smaller font
                // is allowed by the checks above.
                if (points == 9) {
                    EXPECT_EQ(bar->font().pointSize(), 9);
                }
            }
            hoxtest::screenshot(dialog.get(),
                                QString("tabs-%1pt-%2").arg(points).arg(dialog->windowTitle()));
        }
    }
}

// The tip and the answer have fixed boxes: with a large font every tip and every answer is
// still read whole in its box.
TEST_F(DialogLooks, WithASixteenPointFontEveryTipAndAnswerFitsItsBox)
{
    QFont large = QApplication::font();
    large.setPointSize(16);
    // The application font is changed directly here; TearDown restores it.
    QApplication::setFont(large);
    FrmTips tips(state);
    // Each of the TipCount tips is set and shown in turn, and the window is hidden again before
    // the next one.
    for (int i = 0; i < TipCount; ++i) {
        tips.lblTip->setText(GetTip(i));
        tips.show();
        EXPECT_TRUE(holdsItsText(tips.lblTip)) << i;
        tips.hide();
    }
    FrmFreqQuestions faq;
    faq.show();
    // Every item of every list is chosen once, and QInfo is checked after each choice.
    for (QComboBox *list : faq.HelpCombo) {
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentIndex(i);
            EXPECT_TRUE(holdsItsText(faq.QInfo)) << list->itemText(i).toStdString();
        }
    }
}

}  // namespace

namespace {

// This fixture adds a builder for the file information window and an empty file name that the
// move, copy and rename dialogs share.
class WindowsFit : public DialogLooks {
public:
    std::unique_ptr<QWidget> fileInfo()
    {
        ListEntryRow row;
        // The row names the selected entry, and a file of that name with 123456 bytes is written
        // for the window to describe.
        row.name = *main.selected;
        writeFile(row.name, QByteArray(123456, 't'));
        row.ratio = "100%";
        row.packed = "120.5 KB";
        row.savedSpace = "0 bytes";
        row.share = "100.00%";
        row.created = "28/12/2003 23:59:59";
        row.added = "28/12/2003 23:59:59";
        row.offset = "1234567";
        return std::make_unique<FrmFileInfo>(state, main, row, 1, &owner);
    }
    QString dialogFileName;
};

// Every window of the dialogs, filled with values of their longest kind, at 8, 12 and 16
// points, each page of its tab strip in turn.
TEST_F(WindowsFit, EveryWindowFitsItsTextsAtTheDesktopsFont)
{
    const auto noProgram = [](const ProgramQuery &) { return QString(); };
    // There are thirteen windows, each given as a factory so it can be built anew for each size.
    const std::vector<hoxtest::WindowToFit> windows = {
        {"about", [] { return std::make_unique<frmAbout>(); }},
        {"options", [this] {
             return std::make_unique<FrmOptions>(session, main, folders, list_, &owner);
         }},
        {"viewer options", [=, this] {
             return std::make_unique<FrmProgramOpt>(FrmProgramOpt::QuickView, session, main,
                                                    folders, noProgram);
         }},
        {"scanner options", [=, this] {
             return std::make_unique<FrmProgramOpt>(FrmProgramOpt::VirusScan, session, main,
                                                    folders, noProgram);
         }},
        {"file information", [this] { return fileInfo(); }},
        {"move", [this] {
             return std::make_unique<FrmMoveArch>(session, main, folders, dialogFileName, &owner);
         }},
        {"copy", [this] {
             return std::make_unique<FrmCopyArch>(session, main, folders, dialogFileName, &owner);
         }},
        {"rename", [this] {
             return std::make_unique<ReNameArch>(session, main, dialogFileName, &owner);
         }},
        {"folder", [this] { return std::make_unique<FrmDir>(session, main, folders, &owner); }},
        {"errors", [this] { return std::make_unique<FrmErrors>(main, &owner); }},
        {"tip", [this] { return std::make_unique<FrmTips>(state); }},
        {"questions", [] { return std::make_unique<FrmFreqQuestions>(); }},
        {"coding utility", [] { return std::make_unique<FrmUtility01>(); }},
    };
    // Comparing the joined list to an empty string prints every misfit in the failure message at
    // once.
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}

// The red captions of the file information and the prompts of the questions' lists read at
// 4.5:1 or better in a light and a dark palette; the captions stay red.
TEST_F(WindowsFit, RedCaptionsAndPromptsAreReadInBothPalettes)
{
    // The light pass uses the palette saved at fixture construction, and the dark pass uses
    // darkPalette().
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? darkPalette() : palette_);
        std::unique_ptr<QWidget> info = fileInfo();
        info->show();
        // Page index 1 is shown so that the labels on it are visible.
        static_cast<FrmFileInfo &>(*info).TabStrip->setCurrentIndex(1);
        int red = 0;
        for (QLabel *label : info->findChildren<QLabel *>()) {
            const QColor colour = label->palette().color(QPalette::WindowText);
            // Hidden labels and text colours with HSL saturation under 128 of 255 are skipped; the
            // labels that remain are the red captions, and their hue must be 0.
            if (!label->isVisible() || colour.hslSaturation() < 128)
                continue;
            SCOPED_TRACE(label->text().toStdString());
            ++red;
            const Looks looks = looksOf(label->grab());
            EXPECT_GE(looks.contrast(), 4.5) << looks.text.name().toStdString() << " on "
                                             << looks.background.name().toStdString();
            EXPECT_EQ(colour.hslHue(), 0) << colour.name().toStdString();
        }
        // Exactly two such captions are expected in each palette.
        EXPECT_EQ(red, 2);
        FrmFreqQuestions faq;
        faq.show();
        for (QComboBox *list : faq.HelpCombo) {
            // The prompt as it shows on the list's face (a see-through colour blended).
            const QColor face = list->palette().color(QPalette::Button);
            const QColor prompt = list->palette().color(QPalette::PlaceholderText);
            const double a = prompt.alphaF();
            // Each channel is blended as prompt times alpha plus face times one minus alpha; e.g.
            // white at alpha 0.5 over black gives a mid grey of 0.5.
            const QColor shown = QColor::fromRgbF(prompt.redF() * a + face.redF() * (1 - a),
                                                  prompt.greenF() * a + face.greenF() * (1 - a),
                                                  prompt.blueF() * a + face.blueF() * (1 - a));
            EXPECT_GE(ui::contrastRatio(shown, face), 4.5) << shown.name().toStdString();
            hoxtest::screenshot(&faq, dark ? "prompts-dark" : "prompts-light");
        }
    }
}

}  // namespace
