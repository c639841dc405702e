#include "mdbMsgBox.h"

#include "ProgramState.h"
#include "StatusLights.h"
#include "frmMessageBox.h"
#include "platform/msgbox/TestAnswers.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Error.h"

#include <QPushButton>
#include <memory>
#include <vector>

namespace {

constexpr int errNoControlArrayElement = 340;

// The child-process seam (see mdbMsgBox.h): logs the box and clicks the chosen button, the
// rightmost one (PctButton(0)) when the answer names none of the set.
bool answerFromEnvironment(frmMessageBox &box, const QString &message, int32_t buttons,
                           int32_t icon)
{
    QStringList captions;
    std::vector<QPushButton *> shown;
    for (QPushButton *b : box.PctButton) {
        if (!b->isHidden()) {
            captions << b->text();
            shown.push_back(b);
        }
    }
    const int chosen = msgbox::answerFromEnvironment(captions, 0, buttons, icon, message);
    if (chosen < 0)
        return false;
    shown[size_t(chosen)]->click();
    return true;
}

}  // namespace

void ShowMessage(ProgramState &state, StatusLights *lights, const QString &message,
                 int32_t buttons, int32_t icon)
{
    if (icon < msgbox::IconError || icon > msgbox::IconNone) {
        throw vb::Error(errNoControlArrayElement, "frmMessageBox",
                        QString("Control array element '%1' doesn't exist").arg(icon));
    }
    auto box = std::make_unique<frmMessageBox>(state, lights);
    box->fill(message, buttons, icon);
    if (answerFromEnvironment(*box, message, buttons, icon))
        return;
    box->setWindowModality(Qt::ApplicationModal);
    ui::centreOnScreen(*box);
    // A test's modal hook may answer in the user's place; its result is the answer code.
    const int answer = ui::runModal(*box);
    if (!box->answered()) {
        if (lights)
            lights->ReadyLights();
        state.MessageResult = int16_t(answer);
    }
}
