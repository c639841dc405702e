/*
 * Tests the main options dialog, FrmOptions. It checks what the dialog reads from Settings.ini in
 * the program folder, what OK writes back and applies to the file list and program state, and how
 * its option buttons, tabs and panels behave. The Options fixture points the program-folder
 * environment variable at the temporary root. It sets an extraction path and the extraction
 * warning to non-default values, so each test can tell whether OK changed them. A RecordingList
 * receives the file-list settings, and each load() builds a new dialog that reads the file as it
 * is at that moment.
 */
#include "dialogs/FrmOptions.h"

#include "ArchiveDialogTest.h"
#include "FakeArchiveWindow.h"
#include "FakeMainWindow.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "archive/ArchiveSession.h"
#include "common/ProgramState.h"
#include "common/SettingsFile.h"
#include "dialogs/FrmDir.h"
#include "platform/dialogs/DirListBox.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <memory>
#include <optional>

using namespace settings;

namespace {

// The file list as the dialog sets it; nothing set stays unset.
struct RecordingList : ListLook {
    // Each field stays empty until the dialog calls its setter, so "never set" can be told apart
    // from false or 0.
    std::optional<int> view;
    std::optional<bool> sorted, grid;
    void setView(int v) override { view = v; }
    void setSorted(bool on) override { sorted = on; }
    void setGridLines(bool on) override { grid = on; }
};

class Options : public ArchiveDialogTest {
protected:
    void SetUp() override
    {
        ArchiveDialogTest::SetUp();
        // Settings.ini is read and written under the temporary root, where the tests look for it.
        setEnv("HOXLEY_PROGRAM_DIR", root());
        // Values the dialog would never produce on its own, so a test can see whether OK replaced
        // them.
        state.ExtractPath = "/before";
        state.WarnBeforeExtract = vbTrue;
    }
    void TearDown() override
    {
        // Destroys the dialog first, so events it posts while going away are delivered before the
        // answer check.
        dialog.reset();
        QApplication::processEvents();
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }
    void writeSettings(const QByteArray &text) { writeFile("Settings.ini", text); }
    FrmOptions &load()
    {
        // Replaces any earlier dialog, so a loop gets a fresh one that reads the current file.
        dialog = std::make_unique<FrmOptions>(session, main, folders, list, &owner);
        return *dialog;
    }
    // The selected view options, as a text such as "1000".
    QString viewOptions() const
    {
        // One character per view option in order: "1000" means the first, report, is chosen.
        QString s;
        for (QRadioButton *b : {dialog->Arch01, dialog->Arch02, dialog->Arch03, dialog->Arch04})
            s += b->isChecked() ? '1' : '0';
        return s;
    }
    QString extraction() const
    {
        // Gives "prompt", "to", "" when neither is chosen, or both words joined if both were ever
        // checked.
        return QString(dialog->Extr01->isChecked() ? "prompt" : "")
               + (dialog->Extr02->isChecked() ? "to" : "");
    }

    RecordingList list;
    std::unique_ptr<FrmOptions> dialog;
};

TEST_F(Options, WithoutSettingsFileShowsTheDesignAndOkWritesEveryKeyAndAppliesThem)
{
    FrmOptions &d = load();
    EXPECT_EQ(d.windowTitle(), "Main Options");
    EXPECT_EQ(viewOptions(), "1000");
    EXPECT_TRUE(d.ArchS01->isChecked());
    EXPECT_TRUE(d.ArchS02->isChecked());
    EXPECT_EQ(extraction(), "prompt");
    EXPECT_EQ(d.ExPath->text(), "");
    // With prompting chosen, the path box and its browse button are disabled.
    EXPECT_FALSE(d.ExPath->isEnabled());
    EXPECT_FALSE(d.ExtrBrowse->isEnabled());
    EXPECT_FALSE(d.ExtrS01->isChecked());
    EXPECT_TRUE(d.ChkTips->isChecked());
    EXPECT_TRUE(d.OK->isDefault());
    hoxtest::screenshot(&d, "FrmOptions");

    d.OK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Every key is written, with CRLF line ends and a blank line between sections. The view keys
    // are True or False, while Sort, Grid, Warn and the tip setting are numbers.
    EXPECT_EQ(readFile(root() + "/Settings.ini").toStdString(),
              std::string("[Settings]\r\nReport=True\r\nSmallIcons=False\r\nLists=False\r\n"
              "NormalIcons=False\r\nSort=1\r\nGrid=1\r\nPrompt=True\r\nSendTo=False\r\n"
              "ExPath=\r\nWarn=0\r\n\r\n[TipSettings]\r\nReport=1\r\n"));
    // The report option gives view code 3, as the per-option test below also shows.
    EXPECT_EQ(list.view, 3);
    EXPECT_EQ(list.sorted, true);
    EXPECT_EQ(list.grid, true);
    // Prompting empties the extraction path, and the unchecked warning box sets the flag false.
    EXPECT_EQ(state.ExtractPath, "");
    EXPECT_EQ(state.WarnBeforeExtract, vbFalse);
}

TEST_F(Options, TheOptionButtonsAreRadioButtonsToAssistiveTools)
{
    FrmOptions &d = load();
    // Shown, so the accessibility interfaces report the live checked state.
    d.show();
    const struct {
        QRadioButton *option;
        const char *name;
    } options[] = {{d.Arch01, "View archive as a report"},
                   {d.Arch02, "View archive as small icons"},
                   {d.Arch03, "View archive as lists"},
                   {d.Arch04, "View archive as normal icons"},
                   {d.Extr01, "Prompt extraction location"},
                   {d.Extr02, "Extract to:"}};
    const auto checked = [](QRadioButton *b) {
        return QAccessible::queryAccessibleInterface(b)->state().checked;
    };
    // The list runs through each group in order, so the last press in each group sets the checks
    // after the loop.
    for (const auto &o : options) {
        SCOPED_TRACE(o.name);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(o.option);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::RadioButton);
        EXPECT_EQ(a->text(QAccessible::Name), o.name);
        EXPECT_TRUE(a->state().checkable);
        ASSERT_TRUE(a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(o.option->isChecked()) << "the press action chooses it";
        EXPECT_TRUE(checked(o.option));
    }
    // After Arch04 was pressed, the first view option reads unchecked. After "Extract to:" was
    // pressed, the prompt option does too.
    EXPECT_FALSE(checked(d.Arch01)) << "its group's choice moved on";
    EXPECT_TRUE(checked(d.Arch04));
    EXPECT_FALSE(checked(d.Extr01));
    // The check boxes stay check boxes.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.ArchS01)->role(), QAccessible::CheckBox);
}

TEST_F(Options, LoadTakesEachKeyByItsRule)
{
    const struct {
        const char *settings;
        const char *views, *extraction, *exPath;
        bool sort, grid, warn, tips;
    } cases[] = {
        // All four view keys false: no view selected. A number is a truth value too.
        {"[Settings]\nReport=False\nSmallIcons=0\nLists=false\nNormalIcons=FALSE\n",
         "0000", "prompt", "", true, true, false, true},
        // The last true view key wins; one that does not convert changes nothing.
        {"[Settings]\nReport=yes\nSmallIcons=True\nLists=-1\nNormalIcons=\n",
         "0010", "prompt", "", true, true, false, true},
        // A number a check box does not take leaves it as designed; 0 and 1 set it.
        {"[Settings]\nSort=7\nGrid=0\nWarn=1\n[TipSettings]\nReport=0\n",
         "1000", "prompt", "", true, false, true, false},
        {"[Settings]\nSort=x\nGrid=1.2\nWarn=-1\n[TipSettings]\nReport=00\n",
         "1000", "prompt", "", true, true, false, true},
        // "Extract to:" with its folder.
        {"[Settings]\nPrompt=False\nSendTo=True\nExPath=/data/out\n",
         "1000", "to", "/data/out", true, true, false, true},
        // An ExPath beginning with false in any case empties the box and prompts.
        {"[Settings]\nPrompt=False\nSendTo=True\nExPath=FALSE/and more\n",
         "1000", "prompt", "", true, true, false, true},
        // Prompt false and SendTo missing: neither extraction option is selected.
        {"[Settings]\nPrompt=False\n", "1000", "", "", true, true, false, true},
    };
    for (const auto &c : cases) {
        writeSettings(c.settings);
        FrmOptions &d = load();
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(viewOptions(), c.views);
        EXPECT_EQ(extraction(), c.extraction);
        EXPECT_EQ(d.ExPath->text(), c.exPath);
        // The path box is usable only when "Extract to:" is the chosen option.
        EXPECT_EQ(d.ExPath->isEnabled(), extraction() == "to");
        EXPECT_EQ(d.ArchS01->isChecked(), c.sort);
        EXPECT_EQ(d.ArchS02->isChecked(), c.grid);
        EXPECT_EQ(d.ExtrS01->isChecked(), c.warn);
        EXPECT_EQ(d.ChkTips->isChecked(), c.tips);
    }
}

TEST_F(Options, ExtractToWithoutAPathIsRefusedWithNothingWritten)
{
    FrmOptions &d = load();
    // Choosing "Extract to:" enables the path box and its browse button.
    d.Extr02->click();
    EXPECT_TRUE(d.ExPath->isEnabled());
    EXPECT_TRUE(d.ExtrBrowse->isEnabled());
    d.OK->click();
    EXPECT_EQ(window.messages,
              QStringList{"Please click on the browse button to enter an extraction path."});
    // The dialog stays open, no file is written, nothing is applied to the list, and the
    // extraction path keeps its earlier value.
    EXPECT_EQ(d.result(), 0);
    EXPECT_FALSE(QFile::exists(root() + "/Settings.ini"));
    EXPECT_FALSE(list.view.has_value());
    EXPECT_EQ(state.ExtractPath, "/before");
}

TEST_F(Options, BrowseFillsThePathAndOkExtractsThereWithoutAsking)
{
    const QString folder = path("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    FrmOptions &d = load();
    d.Extr02->click();
    hoxtest::answerNextModal("OK", [&](QWidget *w) {
        auto *dir = qobject_cast<FrmDir *>(w);
        ASSERT_NE(dir, nullptr);
        // The folder dialog is opened as a child of the options dialog.
        EXPECT_EQ(dir->parentWidget(), &d);
        dir->DirS->setPath(folder);
    });
    d.ExtrBrowse->click();
    EXPECT_EQ(state.FolderBrowseTarget, FolderTargetExtractPath);
    EXPECT_EQ(d.ExPath->text(), folder);
    // The warning box starts unchecked and the tips box checked, so these clicks turn warning on
    // and tips off; the tip key is then written as "0".
    d.ExtrS01->click();
    d.ChkTips->click();
    d.OK->click();
    EXPECT_EQ(state.ExtractPath, folder);
    EXPECT_EQ(state.WarnBeforeExtract, vbTrue);
    EXPECT_EQ(ReadSetting(kSettings, kSendTo), "True");
    EXPECT_EQ(ReadSetting(kSettings, kExPath), folder);
    EXPECT_EQ(ReadSetting(kTipSettings, kReport), "0");
}

TEST_F(Options, PromptKeepsTheFolderInTheFileButExtractPathEmpties)
{
    writeSettings("[Settings]\nPrompt=False\nSendTo=True\nExPath=/data/out\n");
    FrmOptions &d = load();
    // Switching back to prompting disables the path box but does not clear the text loaded into
    // it.
    d.Extr01->click();
    EXPECT_FALSE(d.Extr02->isChecked());
    EXPECT_FALSE(d.ExPath->isEnabled());
    d.OK->click();
    // The folder stays in the file for next time, while the state's extraction path empties
    // because prompting is chosen.
    EXPECT_EQ(ReadSetting(kSettings, kExPath), "/data/out");
    EXPECT_EQ(ReadSetting(kSettings, kSendTo), "False");
    EXPECT_EQ(ReadSetting(kSettings, kPrompt), "True");
    EXPECT_EQ(state.ExtractPath, "");
}

TEST_F(Options, NoViewSelectedLeavesTheViewAndWritesFalseForAllFour)
{
    writeSettings("[Settings]\nReport=False\nSmallIcons=False\nLists=False\nNormalIcons=False\n"
                  "Sort=0\nGrid=0\nPrompt=False\nSendTo=False\n");
    FrmOptions &d = load();
    d.OK->click();
    // With no view option chosen, the list's view is never set, but sort and grid are still
    // applied.
    EXPECT_FALSE(list.view.has_value());
    EXPECT_EQ(list.sorted, false);
    EXPECT_EQ(list.grid, false);
    EXPECT_EQ(state.ExtractPath, "/before");  // neither extraction option selected
    for (const char *key : {kReport, kSmallIcons, kLists, kNormalIcons})
        EXPECT_EQ(ReadSetting(kSettings, key), "False") << key;
}

// Sort and Grid each come from a box of their own, in the file and in the list.
TEST_F(Options, SortAndGridAreWrittenEachFromItsOwnBox)
{
    // The two boxes differ in each case, so a swap between them would show.
    const struct { bool sort, grid; } cases[] = {{true, false}, {false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("sort %1, grid %2").arg(c.sort).arg(c.grid).toStdString());
        FrmOptions &d = load();
        if (d.ArchS01->isChecked() != c.sort)
            d.ArchS01->click();
        if (d.ArchS02->isChecked() != c.grid)
            d.ArchS02->click();
        d.OK->click();
        EXPECT_EQ(ReadSetting(kSettings, kSort), c.sort ? "1" : "0");
        EXPECT_EQ(ReadSetting(kSettings, kGrid), c.grid ? "1" : "0");
        EXPECT_EQ(list.sorted, c.sort);
        EXPECT_EQ(list.grid, c.grid);
        // And the next showing reads them back into their own boxes.
        FrmOptions &again = load();
        EXPECT_EQ(again.ArchS01->isChecked(), c.sort);
        EXPECT_EQ(again.ArchS02->isChecked(), c.grid);
    }
}

TEST_F(Options, AGreyedBoxIsWrittenBackGreyedAndCountsAsOff)
{
    // 2 loads as a greyed box, and OK writes it back as 2. For the list and the warning flag it
    // counts as off.
    writeSettings("[Settings]\nSort=2\nWarn=2\n");
    FrmOptions &d = load();
    EXPECT_EQ(d.ArchS01->checkState(), Qt::PartiallyChecked);
    d.OK->click();
    EXPECT_EQ(ReadSetting(kSettings, kSort), "2");
    EXPECT_EQ(ReadSetting(kSettings, kWarn), "2");
    EXPECT_EQ(list.sorted, false);
    EXPECT_EQ(state.WarnBeforeExtract, vbFalse);
}

TEST_F(Options, EachViewOptionGivesItsViewCode)
{
    // Option index to view code: the report option 0 gives 3, options 1 and 2 give themselves, and
    // the fourth gives 0.
    const struct { int option; int view; } cases[] = {{0, 3}, {1, 1}, {2, 2}, {3, 0}};
    for (const auto &c : cases) {
        FrmOptions &d = load();
        QRadioButton *options[] = {d.Arch01, d.Arch02, d.Arch03, d.Arch04};
        options[c.option]->click();
        // A second click on a chosen option does not clear it, so exactly one option stays chosen.
        options[c.option]->click();  // a second click keeps it selected
        d.OK->click();
        EXPECT_EQ(list.view, c.view) << c.option;
        EXPECT_EQ(viewOptions().count('1'), 1);
    }
}

TEST_F(Options, TabsShowOnePanelEachAndTheCloseBoxWritesNothing)
{
    FrmOptions &d = load();
    d.show();
    // Tab index to panel: 0 shows Frame1, 1 shows Frame2, 2 shows BackMenu01. The order ends on
    // tab 0, the tab the dialog starts on.
    const struct { int tab; QWidget *shown; } cases[] = {
        {1, d.Frame2}, {2, d.BackMenu01}, {0, d.Frame1},
    };
    for (const auto &c : cases) {
        d.TabMenu->setCurrentIndex(c.tab);
        for (QWidget *panel : {(QWidget *)d.Frame1, (QWidget *)d.Frame2, (QWidget *)d.BackMenu01})
            EXPECT_EQ(panel->isVisible(), panel == c.shown) << c.tab;
        if (c.tab == 1)
            hoxtest::screenshot(&d, "FrmOptions-Extracting");
        if (c.tab == 2)
            hoxtest::screenshot(&d, "FrmOptions-Other");
    }
    d.Arch04->click();
    // Closing with the window's close box discards the changed view choice: no file is written and
    // nothing is applied.
    d.close();
    EXPECT_FALSE(QFile::exists(root() + "/Settings.ini"));
    EXPECT_FALSE(list.view.has_value());
}

TEST_F(Options, EveryControlOfAPanelLiesInsideItsFrame)
{
    FrmOptions &d = load();
    // Checks geometry only, without showing the dialog. Each direct child must lie fully within
    // its panel's contents rectangle.
    for (QWidget *panel : {(QWidget *)d.Frame1, (QWidget *)d.Frame2, (QWidget *)d.BackMenu01}) {
        const QRect inside = panel->contentsRect();
        for (QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_TRUE(inside.contains(control->geometry()));
        }
    }
}

}  // namespace
