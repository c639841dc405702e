// One setup-program build per run, for bench/run.d/60-setup.sh:
//   setup_bench <template> <output> <program file>...
// The Install Creator window (headless) with the program files listed, Finish pressed. The
// libraries are taken from the program folder ($HOXLEY_PROGRAM_DIR); message boxes are answered
// through HOXLEY_TEST_MSGBOX.
#include "installcreator/frmMakeInstaller.h"
#include "installcreator/zip/CodeModule.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <cstdio>

namespace {

class NoPrompts : public ZipPrompts {
public:
    Answer askYesNoCancel(const QString &, const QString &) override { return Answer::No; }
    QString askPassword(const QString &) override { return {}; }
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: setup_bench <template> <output> <program file>...\n");
        return 2;
    }
    NoPrompts prompts;
    CodeModule module(prompts);
    frmMakeInstaller form(module);
    form.Text1->setText(args[1]);
    form.Text3->setText(args[2]);
    for (const QString &file : args.mid(3))
        form.lstFiles->addItem(file);
    form.txtProgramName->setText("Bench");
    form.txtVersion->setText("1.0");
    form.Command3_Click();
    if (!form.Frame5->isVisible() || !QFileInfo(args[2]).isFile()) {
        std::fprintf(stderr, "the build did not finish\n");
        return 1;
    }
    return 0;
}
