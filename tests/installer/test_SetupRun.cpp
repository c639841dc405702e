/*
 * Runs a built setup program end to end. build() fills the Install Creator form and presses Finish
 * to write the program from the template, and payloadFiles() reads back the files it embeds. The
 * test then starts the program with a preloaded driver that steps through its windows from the
 * list in HOXLEY_TEST_DRIVE and logs each step. A polling callback watches that log, copies the
 * work folder mid-run and releases the install by creating a file. Afterwards the installed
 * folder, the system folder, the register log, the work folder's leftovers and the menu entry are
 * checked.
 */
#include "../installcreator/ZipTestSupport.h"
#include "SetupRun.h"
#include "ProgramFolder.h"
#include "TestEnv.h"
#include "components/ShellLink.h"
#include "installcreator/frmMakeInstaller.h"
#include "installcreator/zip/CodeModule.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>

using namespace setuptest;

namespace {

// A setup program written by the Install Creator's Finish from the real template, run as a
// child in the test's private folders and driven through its windows by the preloaded driver.
class SetupRun : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("XDG_CACHE_HOME", path("home/.cache"));
        setEnv("XDG_RUNTIME_DIR", path("run"));
        // The runtime folder is made readable, writable and searchable by its owner only, the mode
        // the XDG runtime directory is expected to have.
        QFile::setPermissions(path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner);
        // Collects the boxes shown while building; build() expects just the single "Done!" box.
        setEnv("HOXLEY_TEST_MSGBOX", path("build-boxes.log"));
        target_ = root() + "/inst/My App";
        system_ = path("system");
    }

    // Finish of the Install Creator on the program files and components.
    void build(const QStringList &files, const QStringList &components, const QString &output)
    {
        // Records every question the build would ask; build() expects none.
        ziptest::FakePrompts prompts;
        CodeModule module(prompts);
        frmMakeInstaller form(module);
        form.Text1->setText(templatePath());
        form.Text3->setText(output);
        form.lstFiles->addItems(files);
        form.lstdep->addItems(components);
        form.txtProgramName->setText("My App");
        form.txtVersion->setText("2.5");
        form.txtcompany->setText("Acme");
        form.txtAbout->setText(target_);
        form.txtexename->setText("app.bin");
        form.Command3_Click();
        EXPECT_EQ(readFile(path("build-boxes.log")).toStdString(), "0\t64\tDone!\tOK\n");
        EXPECT_EQ(prompts.asked, QStringList());
    }

    // The payload of the setup program: {name: bytes}.
    static std::map<QString, QByteArray> payloadFiles(const QByteArray &setup)
    {
        std::map<QString, QByteArray> files;
        // Each entry gives an offset and a size into the setup bytes, so the payload is copied out
        // of the program itself; a failed read yields an empty map and a failed expectation.
        const auto contents = payload::readPayload(setup);
        EXPECT_TRUE(contents);
        if (contents) {
            for (const payload::Entry &e : contents->entries)
                files[QString::fromUtf8(e.name)] = setup.mid(e.offset, e.size);
        }
        return files;
    }

    std::map<QString, QByteArray> filesIn(const QString &folder) const
    {
        std::map<QString, QByteArray> files;
        for (const QString &name : folderNames(folder))
            files[name] = readFile(folder + "/" + name);
        return files;
    }

    QString target_;
    QString system_;
};

TEST_F(SetupRun, TheSetupProgramExtractsInstallsRegistersAndMakesTheMenuEntry)
{
    QByteArray noise(400000, Qt::Uninitialized);
    // Seed 17 makes the bytes the same on every run; fillRange counts quint32 words, so 400000
    // bytes take 100000 of them.
    QRandomGenerator(17).fillRange(reinterpret_cast<quint32 *>(noise.data()),
                                   noise.size() / sizeof(quint32));
    const QString app = writeFile("files/app.bin", noise);
    const QString readme = writeFile("files/docs/readme.txt", "read me\r\n");
    const QString component = path("components/reg.dll");
    ASSERT_TRUE(QFile::copy(hoxtest::buildProgramFolder() + "/../tests/register/register_ok.dll", component));
    const QString setup = path("out/setup");
    build({app, readme}, {component}, setup);
    const std::map<QString, QByteArray> payload = payloadFiles(readFile(setup));
    // The payload includes setupinfo.ini and DummyIns.ZIP, which the work folder must no longer
    // hold at the end.
    ASSERT_EQ(payload.size(), 5u);

    // An older Unzip32.dll in the system folder: the overwrite question is answered No.
    writeFile("system/Unzip32.dll", "an older library");
    const QString work = sharedWorkFolder();
    const QString go = root() + "/go";
    // The callback below creates the "file:" step's file only after the first two steps are logged
    // and the work folder is copied, so cmdExtract comes after that copy.
    const QStringList steps = {
        "frmInstaller/lblWelcome=My App 2.5",
        "frmInstaller/txtdirectory=" + target_,
        "file:" + go,
        "frmInstaller/cmdExtract",
        "frmregister/Command1",
        "frmInstaller/lblExtract=Installation is completed...",
        "frmInstaller/cmdCancel=CLOSE",
    };
    setEnv("HOXLEY_TEST_DRIVE", steps.join('|'));
    setEnv("HOXLEY_TEST_DRIVE_LOG", path("drive.log"));
    setEnv("HOXLEY_TEST_REGISTER_LOG", path("registered.log"));
    // Removed again right after the run, so that later processes such as desktop-file-validate
    // start without the driver.
    setEnv("LD_PRELOAD", SETUP_DRIVER);
    std::map<QString, QByteArray> extracted;
    const auto stepsDone = [&] {
        return QString::fromUtf8(readFile(path("drive.log"))).split('\n', Qt::SkipEmptyParts);
    };
    // The setup window waits for the user once the install is complete: the run ends there.
    const RunResult run = runSetup(setup, path("boxes.log"), "no", [&] {
        const QStringList done = stepsDone();
        // The go check keeps later polls from taking the copy again once the file exists.
        if (done.size() == 2 && !QFileInfo::exists(go)) {
            // The setup window is up: the payload as Install finds it.
            extracted = filesIn(work);
            writeFile("go", {});
        }
        return done.size() == steps.size();
    });
    unsetEnv("LD_PRELOAD");
    ASSERT_EQ(stepsDone(), steps);

    EXPECT_EQ(extracted, payload);
    // The system path in the question is upper-cased, so a folder "/a/system" appears as
    // "/A/SYSTEM".
    EXPECT_EQ(run.boxes, QStringList{"3\t32\tThe file " + system_.toUpper()
                                     + "/Unzip32.dll already exists. Do you wish to overwrite it?"
                                     + "\tNo"});
    EXPECT_EQ(filesIn(target_), (std::map<QString, QByteArray>{{"app.bin", noise},
                                                               {"readme.txt", "read me\r\n"}}));
    EXPECT_EQ(folderNames(system_),
              (QStringList{HOX_SHORTCUT_LIBRARY_NAME, "Unzip32.dll", "reg.dll"}));
    // Because the answer was No, the older library stays unchanged.
    EXPECT_EQ(readFile(system_ + "/Unzip32.dll"), "an older library");
    EXPECT_EQ(readFile(system_ + "/reg.dll"), readFile(component));
    EXPECT_EQ(readFile(path("registered.log")), "register_ok\n");
    // The work folder keeps the components; setupinfo.ini and DummyIns.ZIP are gone.
    std::map<QString, QByteArray> kept = payload;
    kept.erase("setupinfo.ini");
    kept.erase("DummyIns.ZIP");
    EXPECT_EQ(filesIn(work), kept);

    // Exactly one menu entry is expected under the test's home, and it must point at the installed
    // program.
    QDirIterator entries(path("home/.local/share/applications"), {"*.desktop"}, QDir::Files);
    ASSERT_TRUE(entries.hasNext());
    const QString entry = entries.next();
    EXPECT_FALSE(entries.hasNext());
    EXPECT_TRUE(readFile(entry).contains(QFile::encodeName(target_ + "/app.bin")));
    QProcess validate;
    validate.start("desktop-file-validate", {entry});
    // When the tool is missing the test is skipped here, after every other check has already run.
    if (!validate.waitForStarted())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    ASSERT_TRUE(validate.waitForFinished());
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
}

}  // namespace
