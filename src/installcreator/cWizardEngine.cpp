/*
 * Steps through a list of stacked panels, keeping a 1-based current number and the enabled state
 * of the four buttons in step with it. AddPanel collects the panels, and StartWizard must then run
 * to show panel 1 and set the buttons. After that, the Next and Back clicks connected by the
 * setters move one panel at a time, and a BeforeNext handler can veto a forward step.
 */
#include "cWizardEngine.h"

#include "platform/vb/Error.h"

#include <QAbstractButton>
#include <QWidget>

namespace {

constexpr int errObjectNotSet = 91;

}  // namespace

cWizardEngine::cWizardEngine(QObject *parent) : QObject(parent) {}

void cWizardEngine::AddPanel(QWidget *PanelToAdd)
{
    if (!PanelToAdd)
        throw vb::Error(errObjectNotSet, "cWizardEngine::AddPanel()",
                        "Object variable or With block variable not set");
    panels_.append(PanelToAdd);
    // panel(1) is null once the first panel has been destroyed; the new panel then keeps its own
    // geometry.
    if (panels_.size() > 1 && panel(1))
        PanelToAdd->setGeometry(panel(1)->geometry());
}

void cWizardEngine::StartWizard()
{
    enable(m_cmdCancelButton, true);
    enable(m_cmdFinishButton, finishEnabledOnAllPanels_);
    enable(m_cmdNextButton, true);
    enable(m_cmdPrevButton, false);
    for (int32_t n = 1; n <= panels_.size(); ++n) {
        if (panel(n))
            panel(n)->setVisible(n == 1);
    }
    // Set even with no panels; Next then returns at once, since 1 is not below a size of 0.
    currentPanelNbr_ = 1;
}

void cWizardEngine::setNextButton(QAbstractButton *button)
{
    // The old button's connections to this engine are dropped so that it no longer steps the
    // wizard.
    if (m_cmdNextButton)
        disconnect(m_cmdNextButton, nullptr, this, nullptr);
    m_cmdNextButton = button;
    if (button)
        connect(button, &QAbstractButton::clicked, this, &cWizardEngine::m_cmdNextButton_Click);
}

void cWizardEngine::setPrevButton(QAbstractButton *button)
{
    if (m_cmdPrevButton)
        disconnect(m_cmdPrevButton, nullptr, this, nullptr);
    m_cmdPrevButton = button;
    if (button)
        connect(button, &QAbstractButton::clicked, this, &cWizardEngine::m_cmdPrevButton_Click);
}

// With no panel behind the current one (an engine of fewer than two panels) nothing moves.
void cWizardEngine::m_cmdNextButton_Click()
{
    bool cancel = false;
    emit BeforeNext(currentPanelNbr_, cancel);
    // With four panels, a click on panel 3 shows panel 4, enables Finish and disables Next; a
    // click on panel 4 does nothing and emits no AfterNext.
    if (cancel || currentPanelNbr_ >= panels_.size())
        return;
    if (QWidget *next = panel(currentPanelNbr_ + 1))
        next->show();
    if (QWidget *current = panel(currentPanelNbr_))
        current->hide();
    ++currentPanelNbr_;
    enable(m_cmdPrevButton, true);
    if (currentPanelNbr_ == panels_.size()) {
        enable(m_cmdFinishButton, true);
        enable(m_cmdNextButton, false);
    }
    emit AfterNext(currentPanelNbr_);
}

void cWizardEngine::m_cmdPrevButton_Click()
{
    if (currentPanelNbr_ <= 1)
        return;
    if (QWidget *previous = panel(currentPanelNbr_ - 1))
        previous->show();
    if (QWidget *current = panel(currentPanelNbr_))
        current->hide();
    --currentPanelNbr_;
    enable(m_cmdNextButton, true);
    // Finish goes back to the FinishEnabledOnAllPanels setting, since the last panel is no longer
    // the one shown.
    enable(m_cmdFinishButton, finishEnabledOnAllPanels_);
    if (currentPanelNbr_ == 1)
        enable(m_cmdPrevButton, false);
}

QWidget *cWizardEngine::panel(int32_t number) const
{
    // Out-of-range numbers and panels whose widgets have been destroyed both give null.
    return number >= 1 && number <= panels_.size() ? panels_[number - 1].data() : nullptr;
}

void cWizardEngine::enable(QAbstractButton *button, bool enabled)
{
    if (button)
        button->setEnabled(enabled);
}
