#include "mdbMsgBox.h"

#include "ProgramState.h"
#include "StatusLights.h"
#include "frmMessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/vb/Error.h"

#include <QGuiApplication>
#include <QScreen>
#include <memory>

namespace {

constexpr int errNoControlArrayElement = 340;

void centreOnScreen(QWidget &w)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = w.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        w.move(r.topLeft());
    }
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
    box->setWindowModality(Qt::ApplicationModal);
    centreOnScreen(*box);
    // A test's modal hook may answer in the user's place; its result is the answer code.
    const int answer = ui::runModal(*box);
    if (!box->answered()) {
        if (lights)
            lights->ReadyLights();
        state.MessageResult = int16_t(answer);
    }
}
