#pragma once

#include <QObject>
#include <memory>

class CodeModule;
class ZipPromptWindows;
class frmMakeInstaller;

// Holds the program's one Install Creator window and the ZIP call layer it builds with. The
// window is made, loaded and shown at the first showInstallCreator(); later calls show the same
// window with everything as Close left it. The window has no owner.
class InstallCreatorLauncher : public QObject {
    Q_OBJECT
public:
    explicit InstallCreatorLauncher(QObject *parent = nullptr);
    ~InstallCreatorLauncher() override;

    void showInstallCreator();
    frmMakeInstaller *window() const { return window_.get(); }

private:
    std::unique_ptr<ZipPromptWindows> prompts_;
    std::unique_ptr<CodeModule> zipModule_;
    std::unique_ptr<frmMakeInstaller> window_;
};
