/*
 * Creates the Install Creator window on the first request, together with the prompt windows and
 * the ZIP module it is built on, and keeps all three alive for the launcher's lifetime.
 */
#include "InstallCreatorLauncher.h"

#include "frmMakeInstaller.h"
#include "installcreator/zip/CodeModule.h"
#include "installcreator/zip/ui/ZipPromptWindows.h"
#include "platform/msgbox/SystemMsgBox.h"

InstallCreatorLauncher::InstallCreatorLauncher(QObject *parent) : QObject(parent) {}

InstallCreatorLauncher::~InstallCreatorLauncher() = default;

void InstallCreatorLauncher::showInstallCreator()
{
    if (!window_) {
        prompts_ = std::make_unique<ZipPromptWindows>(win::kDefaultMsgBoxTitle);
        zipModule_ = std::make_unique<CodeModule>(*prompts_);
        window_ = std::make_unique<frmMakeInstaller>(*zipModule_);
        // The window's constructor already shows it, so the first call stops here.
        return;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}
