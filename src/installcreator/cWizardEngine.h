#pragma once

#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// cWizardEngine: panels of one window laid on top of each other, shown one at a time, and the
// window's Cancel, Finish, Next and Back buttons enabled as the wizard moves. The engine handles
// the Next and Back clicks; Cancel and Finish are the owner's. Panels are numbered from 1.
class cWizardEngine : public QObject {
    Q_OBJECT
public:
    explicit cWizardEngine(QObject *parent = nullptr);

    // The panel takes the last place; from the second on it is moved onto the first panel's
    // place and size.
    void AddPanel(QWidget *PanelToAdd);
    // Cancel, Next and (with FinishEnabledOnAllPanels) Finish enabled, Back disabled; panel 1
    // shown, the others hidden.
    void StartWizard();

    void setCancelButton(QAbstractButton *button) { m_cmdCancelButton = button; }
    void setFinishButton(QAbstractButton *button) { m_cmdFinishButton = button; }
    void setNextButton(QAbstractButton *button);
    void setPrevButton(QAbstractButton *button);
    int32_t CurrentPanelNbr() const { return currentPanelNbr_; }
    bool FinishEnabledOnAllPanels() const { return finishEnabledOnAllPanels_; }
    void setFinishEnabledOnAllPanels(bool enabled) { finishEnabledOnAllPanels_ = enabled; }

signals:
    // Raised when Next is clicked, before anything moves; setting Cancel stops the step.
    void BeforeNext(int32_t CurrentPanelNbr, bool &Cancel);
    // Raised after a forward step with the number of the panel now shown.
    void AfterNext(int32_t NewPanelNbr);

private:
    void m_cmdNextButton_Click();
    void m_cmdPrevButton_Click();
    QWidget *panel(int32_t number) const;
    static void enable(QAbstractButton *button, bool enabled);

    QList<QPointer<QWidget>> panels_;
    int32_t currentPanelNbr_ = 0;
    bool finishEnabledOnAllPanels_ = false;
    QPointer<QAbstractButton> m_cmdCancelButton;
    QPointer<QAbstractButton> m_cmdFinishButton;
    QPointer<QAbstractButton> m_cmdNextButton;
    QPointer<QAbstractButton> m_cmdPrevButton;
};
