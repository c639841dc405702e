#include "mdbMsgBox.h"

#include "ProgramState.h"
#include "StatusLights.h"
#include "frmMessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Error.h"

#include <QFile>
#include <QPushButton>
#include <memory>

namespace {

constexpr int errNoControlArrayElement = 340;

// The child-process seam (see mdbMsgBox.h): logs the box and clicks the chosen button.
bool answerFromEnvironment(frmMessageBox &box, const QString &message, int32_t buttons,
                           int32_t icon)
{
    const QString logPath = qEnvironmentVariable("HOXLEY_TEST_MSGBOX");
    if (logPath.isEmpty())
        return false;
    QFile log(logPath);
    int shown = 0;
    if (log.open(QIODevice::ReadOnly)) {
        shown = int(log.readAll().count('\n'));
        log.close();
    }
    const QStringList answers = qEnvironmentVariable("HOXLEY_TEST_ANSWERS").split(',');
    const QString wanted = shown < answers.size() ? answers[shown].trimmed() : QString();
    QPushButton *chosen = box.PctButton[0];
    for (QPushButton *b : box.PctButton) {
        if (!b->isHidden() && b->text().compare(wanted, Qt::CaseInsensitive) == 0)
            chosen = b;
    }
    QString text = message;
    text.replace('\n', "\\n").replace('\r', "");
    if (log.open(QIODevice::Append)) {
        log.write(QString("%1\t%2\t%3\t%4\n").arg(buttons).arg(icon).arg(text, chosen->text())
                      .toUtf8());
    }
    chosen->click();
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
