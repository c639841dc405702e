/*
 * Tests the tip dialog and the functions around it. It checks the fixed tip table and its index
 * bounds, and how a random value in [0,1) becomes a tip index. It checks that each draw is
 * reseeded from the clock, and how the TipSettings/Report value in Settings.ini decides whether
 * the dialog loads, whether its box is ticked and what closing writes back. The fixture points the
 * program folder at a fresh directory, so each test starts with no Settings.ini. Tests swap in
 * their own random generator and timer clock, and TearDown restores both. The start-up path
 * through ShowRandomTip and ShowTips is driven by a scripted answer to the modal dialog.
 */
#include "dialogs/FrmTips.h"
#include "dialogs/TipMod.h"

#include "common/ProgramState.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Random.h"

#include "ModalAnswer.h"
#include "TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <set>

namespace {

class Tips : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        QDir().mkpath(path("program"));
        setEnv("HOXLEY_PROGRAM_DIR", path("program"));
        // Clears queued modal answers, so an answer left by one test cannot close another test's
        // dialog.
        hoxtest::resetAnswers();
    }
    void TearDown() override
    {
        // Empty functions restore the default generator and clock; without this, a fixed generator
        // from one test would fix every draw in the next.
        vb::setRandomGenerator({});
        vb::setTimerClock({});
        TestEnv::TearDown();
    }
    QString settings() const { return path("program/Settings.ini"); }
    QByteArray reportSetting() const
    {
        // The call copies the value up to its terminating NUL, and the text is cut there.
        // "<missing>" comes back when the key is absent.
        QByteArray buffer(100, '*');
        win::GetPrivateProfileString("TipSettings", "Report", "<missing>", buffer.data(), 100,
                                     settings());
        return buffer.left(buffer.indexOf('\0'));
    }

    ProgramState state;
};

TEST_F(Tips, TableHoldsSixtySixTipsAndRefusesOtherIndexes)
{
    std::set<QString> seen;
    for (int i = 0; i < TipCount; ++i) {
        EXPECT_FALSE(GetTip(i).isEmpty()) << i;
        seen.insert(GetTip(i));
    }
    // The set only grows for distinct strings, so a size equal to TipCount shows no two tips
    // repeat.
    EXPECT_EQ(seen.size(), size_t(TipCount));
    EXPECT_EQ(GetTip(29), "Clicking on the new archive type and then clicking OK in the 'New "
                          "archive' dialog will then create that type and the file in the "
                          "location specified.");
    EXPECT_EQ(GetTip(31), "You can access the viewing options in the File menu.");
    EXPECT_EQ(GetTip(65), "You can access coding utility if the File menu.");
    // -1 and 66 lie just outside 0..65, and each must raise errSubscript rather than return text.
    for (int bad : {-1, 66}) {
        try {
            GetTip(bad);
            ADD_FAILURE() << bad;
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number, vb::errSubscript);
        }
    }
}

TEST_F(Tips, DrawMultipliesBySixtyFiveAndRoundsHalvesToEven)
{
    // Product is the random value times 65, rounded half to even: 0.5 gives 0, 1.5 and 2.5 both
    // give 2, 64.5 gives 64, and anything just past a half rounds up, so 0.5000001 gives 1.
    struct Case { double product; int index; } cases[] = {
        {0.0, 0}, {0.5, 0}, {0.5000001, 1}, {1.5, 2}, {2.5, 2}, {64.5, 64}, {64.51, 65},
        {64.99, 65},
    };
    for (const Case &c : cases) {
        const double r = c.product / 65;
        vb::setRandomGenerator([r] { return r; });
        EXPECT_EQ(RandomTipIndex(), c.index) << c.product;
    }
}

TEST_F(Tips, EveryDrawIsSeededAfreshFromTheClock)
{
    // With the clock held still, each draw reseeds to the same state, so repeated calls never
    // advance to a new index.
    vb::setTimerClock([] { return 43210.25; });
    const int first = RandomTipIndex();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RandomTipIndex(), first);

    // Another time of day gives another sequence (one of these draws differs).
    std::set<int> indexes;
    for (int s = 0; s < 20; ++s) {
        vb::setTimerClock([s] { return 1000.0 + s * 37.5; });
        indexes.insert(RandomTipIndex());
    }
    EXPECT_GT(indexes.size(), 1u);
}

TEST_F(Tips, EndIndexesComeHalfAsOften)
{
    const int n = 65000;
    int k = 0;
    // Value k is (k+0.5)/65000, so the products run 0.0005 to 64.9995 in steps of 0.001, which is
    // 1000 per unit. Index 0 only gets products below 0.5 (500 of them), and index 65 only those
    // above 64.5 (500).
    vb::setRandomGenerator([&k] { return (k++ + 0.5) / n; });
    std::vector<int> counts(TipCount);
    for (int i = 0; i < n; ++i)
        ++counts[RandomTipIndex()];
    EXPECT_EQ(counts[0], 500);
    EXPECT_EQ(counts[1], 1000);
    EXPECT_EQ(counts[64], 1000);
    EXPECT_EQ(counts[65], 500);
}

// How the stored setting decides the dialog's load, and what closing it writes back.
TEST_F(Tips, LoadFollowsTheStoredSetting)
{
    // file is the Settings.ini text, shown is whether the dialog stays loaded, ticked is the box's
    // state, and written is what Report reads after the dialog is gone.
    struct Case {
        const char *file;  // null: no Settings.ini
        int16_t mainWindowLoaded;
        bool shown, ticked;
        QByteArray written;
    } cases[] = {
        {nullptr, vbFalse, true, true, "1"},
        {"", vbFalse, true, true, "1"},
        {"[TipSettings]\nReport=0\n", vbFalse, false, false, "0"},
        {"[TipSettings]\nReport=0\n", vbTrue, true, false, "0"},
        {"[TipSettings]\nReport=1\n", vbFalse, true, true, "1"},
        {"[TipSettings]\nReport=off\n", vbFalse, true, true, "1"},
        {"[tipsettings]\nreport=00\n", vbFalse, true, true, "1"},
        {"[Settings]\nReport=0\n", vbFalse, true, true, "1"},
    };
    for (const Case &c : cases) {
        QFile::remove(settings());
        if (c.file)
            writeFile("program/Settings.ini", c.file);
        state.MainWindowLoaded = c.mainWindowLoaded;
        SCOPED_TRACE(c.file ? c.file : "no file");
        {
            FrmTips tips(state);
            EXPECT_EQ(tips.isLoaded(), c.shown);
            EXPECT_EQ(tips.TipChk->isChecked(), c.ticked);
            if (c.shown) {
                // A shown dialog must have put a drawn tip in place of the label's initial text.
                EXPECT_NE(tips.lblTip->text(), "<Tip>");
                if (!c.file) {
                    EXPECT_EQ(reportSetting(), "<missing>");  // nothing written before closing
                }
                // Closing writes the box's state, so a ticked box writes "1".
                tips.CloseCmd->click();
            }
        }
        EXPECT_EQ(reportSetting(), c.written);
    }
}

TEST_F(Tips, EveryWayOfClosingWritesTheBox)
{
    state.MainWindowLoaded = vbTrue;
    writeFile("program/Settings.ini", "[TipSettings]\nReport=0\n");
    FrmTips tips(state);
    tips.show();
    // A bare close event, not the Close button, must still write the ticked box.
    tips.TipChk->setChecked(true);
    QCloseEvent close;
    QApplication::sendEvent(&tips, &close);
    EXPECT_EQ(reportSetting(), "1");
}

TEST_F(Tips, NextTipDrawsAgain)
{
    int k = 0;
    // The generator alternates products 3.0 and 40.0, so construction shows tip 3 and Next Tip
    // shows tip 40.
    vb::setRandomGenerator([&k] { return (k++ % 2 ? 40.0 : 3.0) / 65; });
    FrmTips tips(state);
    EXPECT_EQ(tips.lblTip->text(), GetTip(3));
    tips.NextTip->click();
    EXPECT_EQ(tips.lblTip->text(), GetTip(40));
    hoxtest::screenshot(&tips, "FrmTips");
}

TEST_F(Tips, StartUpShowsTheLoadedDialogOwnedByTheMainWindow)
{
    vb::setRandomGenerator([] { return 7.0 / 65; });
    QWidget mainWindow;
    int ownerAsked = 0;
    auto owner = [&]() -> QWidget * {
        ++ownerAsked;
        return &mainWindow;
    };
    std::unique_ptr<FrmTips> tips = std::make_unique<FrmTips>(state);
    // The constructor drew with 7/65. Changing to 9/65 before ShowRandomTip shows that
    // ShowRandomTip draws again into the label.
    vb::setRandomGenerator([] { return 9.0 / 65; });
    ShowRandomTip(tips->lblTip);
    QString shownTip;
    QWidget *shownOwner = nullptr;
    hoxtest::answerNextModal("Close", [&](QWidget *w) {
        if (auto *dialog = qobject_cast<FrmTips *>(w))
            shownTip = dialog->lblTip->text();
        shownOwner = w->parentWidget();
    });
    // The owner callback must be asked once, the dialog is parented to it, and tips is emptied
    // once the modal dialog closes.
    ShowTips(state, tips, owner);
    EXPECT_EQ(hoxtest::answerFailures(), "");
    EXPECT_EQ(shownTip, GetTip(9));
    EXPECT_EQ(shownOwner, &mainWindow);
    EXPECT_EQ(ownerAsked, 1);
    EXPECT_EQ(tips, nullptr);
    EXPECT_EQ(reportSetting(), "1");
}

TEST_F(Tips, StartUpWithTipsOffShowsNothing)
{
    writeFile("program/Settings.ini", "[TipSettings]\nReport=0\n");
    std::unique_ptr<FrmTips> tips = std::make_unique<FrmTips>(state);
    ShowRandomTip(tips->isLoaded() ? tips->lblTip : nullptr);
    int ownerAsked = 0;
    // With Report=0, ShowTips neither asks for an owner nor opens a modal dialog, and the setting
    // stays "0".
    ShowTips(state, tips, [&]() -> QWidget * { ++ownerAsked; return nullptr; });
    EXPECT_EQ(ownerAsked, 0);
    EXPECT_EQ(hoxtest::answeredCount(), 0);
    EXPECT_EQ(reportSetting(), "0");
}

}  // namespace
