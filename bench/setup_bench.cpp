// One setup-program operation per run, for bench/run.d/60-setup.sh:
//   setup_bench build <template> <output> <program file>...
//       the Install Creator window (headless) with the program files listed, Finish pressed
//   setup_bench entry <setup program> <name> <output>
//       writes the payload entry of that name to the output
//   setup_bench install <setup program> <folder>
//       the setup program's extraction of its payload into its work folder, then the setup
//       window's unpacking of the program files into the folder
// The libraries are taken from the program folder ($HOXLEY_PROGRAM_DIR); message boxes are
// answered through HOXLEY_TEST_MSGBOX.
#include "installcreator/frmMakeInstaller.h"
#include "installcreator/zip/CodeModule.h"
#include "installer/ExtractPayload.h"
#include "installer/frmInstaller.h"
#include "installer/mFiles.h"
#include "installer/modSelfExtract.h"

#include <QApplication>
#include <QFile>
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

int build(const QStringList &args)
{
    NoPrompts prompts;
    CodeModule module(prompts);
    frmMakeInstaller form(module);
    form.Text1->setText(args[0]);
    form.Text3->setText(args[1]);
    for (const QString &file : args.mid(2))
        form.lstFiles->addItem(file);
    form.txtProgramName->setText("Bench");
    form.txtVersion->setText("1.0");
    form.Command3_Click();
    if (!form.Frame5->isVisible() || !QFileInfo(args[1]).isFile()) {
        std::fprintf(stderr, "the build did not finish\n");
        return 1;
    }
    return 0;
}

// The setup program's bytes, mapped; empty when it cannot be read.
QByteArray mapped(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    const uchar *bytes = file.map(0, file.size());
    return bytes ? QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), file.size())
                 : QByteArray();
}

int entry(const QStringList &args)
{
    QFile setup(args[0]);
    const QByteArray bytes = mapped(setup);
    const auto contents = setup::checkPayload(bytes);
    for (const payload::Entry &e : contents ? contents->entries : QList<payload::Entry>()) {
        QFile out(args[2]);
        if (e.name == args[1].toUtf8() && out.open(QIODevice::WriteOnly))
            return out.write(bytes.constData() + e.offset, e.size) == e.size ? 0 : 1;
    }
    std::fprintf(stderr, "no entry %s\n", qPrintable(args[1]));
    return 1;
}

int install(const QStringList &args)
{
    QFile setup(args[0]);
    const QByteArray bytes = mapped(setup);
    const auto contents = setup::checkPayload(bytes);
    const QString work = setup::WorkFolder();
    setup::CreatePath(work + "/");
    setup::EmptyFolder(work + "/");
    if (!contents || !setup::ExtractPayload(bytes, *contents, work, {})) {
        std::fprintf(stderr, "the payload could not be extracted\n");
        return 1;
    }
    frmInstaller window;
    window.endProgram = [] {};
    if (!window.load())
        return 1;
    window.txtdirectory()->setText(args[1]);
    setup::CreatePath(args[1] + "/");
    const bool unpacked = window.UnzipProgramFiles() == frmInstaller::StepOutcome::GoOn;
    setup::EmptyFolder(work + "/");
    return unpacked ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == "build" && args.size() >= 5)
        return build(args.mid(2));
    if (mode == "entry" && args.size() == 5)
        return entry(args.mid(2));
    if (mode == "install" && args.size() == 4)
        return install(args.mid(2));
    std::fprintf(stderr, "usage: setup_bench build|entry|install ...\n");
    return 2;
}
