// The wizard engine on a real window: the panel shown and the four buttons' states over a walk
// of Next and Back clicks, the events, and the panels' places.
#include "installcreator/cWizardEngine.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets a shown window with four panels and four buttons, all handed to one engine in
// SetUp. The engine is declared last, so it is destroyed before the buttons and the window it
// points at.
class WizardEngine : public ::testing::Test {
protected:
    QWidget window;
    // Each panel is made with window as its parent, so Qt deletes it along with window.
    QWidget *panels[4];
    QPushButton cancel{"Close", &window}, finish{"Finish", &window}, next{"Next >", &window},
        prev{"< Back", &window};
    cWizardEngine engine;

    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            panels[i] = new QWidget(&window);
            // Each panel starts at its own geometry, so PanelsTakeTheFirstPanelsPlace can see
            // every one moved to panel 0's rect (0, 64, 100, 200).
            panels[i]->setGeometry(10 * i, 64 + 5 * i, 100 + i, 200 + i);
            engine.AddPanel(panels[i]);
        }
        engine.setCancelButton(&cancel);
        engine.setFinishButton(&finish);
        engine.setNextButton(&next);
        engine.setPrevButton(&prev);
        // isVisible is false for any widget whose window is hidden, so the window must be shown
        // for state() to tell which panel the engine shows.
        window.show();
    }
    // "cancel finish next back" as 0/1, and the panel shown.
    std::string state() const
    {
        std::string s;
        for (const QPushButton *b : {&cancel, &finish, &next, &prev})
            s += b->isEnabled() ? '1' : '0';
        // shown ends as the 1-based number of the only visible panel, 0 when none is visible, and
        // -1 once a second one is: panels 2 and 3 visible give 3, then -1.
        int shown = 0;
        for (int i = 0; i < 4; ++i) {
            if (panels[i]->isVisible())
                shown = shown ? -1 : i + 1;
        }
        return s + " panel " + std::to_string(shown) + " nbr "
               + std::to_string(engine.CurrentPanelNbr());
    }
};

}  // namespace

TEST_F(WizardEngine, ButtonsAndPanelsOverAWalk)
{
    for (const bool allPanels : {false, true}) {
        SCOPED_TRACE(allPanels ? "Finish on all panels" : "Finish on the last panel");
        engine.setFinishEnabledOnAllPanels(allPanels);
        engine.StartWizard();
        // f is the Finish digit on panels 1 to 3. On panel 4, Finish is on and Next off in both
        // modes.
        const char f = allPanels ? '1' : '0';
        const struct {
            QPushButton *click;
            std::string expected;
        } steps[] = {
            {nullptr, std::string("1") + f + "10 panel 1 nbr 1"},
            {&next, std::string("1") + f + "11 panel 2 nbr 2"},
            {&next, std::string("1") + f + "11 panel 3 nbr 3"},
            {&next, "1101 panel 4 nbr 4"},
            {&prev, std::string("1") + f + "11 panel 3 nbr 3"},
            {&prev, std::string("1") + f + "11 panel 2 nbr 2"},
            {&prev, std::string("1") + f + "10 panel 1 nbr 1"},
        };
        for (const auto &step : steps) {
            if (step.click)
                step.click->click();
            EXPECT_EQ(state(), step.expected);
        }
    }
}

TEST_F(WizardEngine, PanelsTakeTheFirstPanelsPlace)
{
    for (QWidget *p : panels)
        EXPECT_EQ(p->geometry(), QRect(0, 64, 100, 200));
}

TEST_F(WizardEngine, BeforeNextCanStopTheStepAndAfterNextNamesTheNewPanel)
{
    engine.StartWizard();
    std::vector<int> before, after;
    bool stop = true;
    // The bool arrives false on each emit, and setting it true keeps the wizard where it is. The
    // first click reports panel 1 and stays there. The second also reports 1, moves to panel 2 and
    // only then fires AfterNext with 2.
    QObject::connect(&engine, &cWizardEngine::BeforeNext, [&](int32_t nbr, bool &c) {
        before.push_back(nbr);
        EXPECT_FALSE(c);
        c = stop;
    });
    QObject::connect(&engine, &cWizardEngine::AfterNext, [&](int32_t nbr) { after.push_back(nbr); });
    next.click();
    EXPECT_EQ(state(), "1010 panel 1 nbr 1");
    stop = false;
    next.click();
    EXPECT_EQ(state(), "1011 panel 2 nbr 2");
    EXPECT_EQ(before, std::vector<int>({1, 1}));
    EXPECT_EQ(after, std::vector<int>({2}));
}

TEST_F(WizardEngine, CancelAndFinishClicksLeaveTheWizardAlone)
{
    engine.StartWizard();
    next.click();
    const std::string before = state();
    cancel.click();
    // click() does nothing on a disabled button, so Finish is enabled just for the click and
    // disabled again, leaving only the engine's own changes in the compared state.
    finish.setEnabled(true);
    finish.click();
    finish.setEnabled(false);
    EXPECT_EQ(state(), before);
}
