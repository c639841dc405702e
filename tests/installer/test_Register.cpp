/*
 * Tests the registration window by copying component files into both the work folder and the
 * system folder, running frmregister's load(), and comparing its status text and the register log
 * with what each component should give. SetUp empties the work folder and sets the register-log
 * and message-box-log variables before any window is made. TearDown empties the work folder again,
 * so a later test does not meet these components. load() finishes the whole pass before returning,
 * since its results are read right after it.
 */
#include "ProgramFolder.h"
#include "TestEnv.h"
#include "installer/frmregister.h"
#include "installer/mFiles.h"
#include "installer/modSelfExtract.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

// Path of a prebuilt test library beside the build's program folder; the name is passed without
// its ".dll" suffix.
QString fixture(const QString &name)
{
    return hoxtest::buildProgramFolder() + "/../tests/register/" + name + ".dll";
}

class Register : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        work_ = setup::WorkFolder();
        QDir().mkpath(work_);
        // Emptied first so that components left by an earlier run are not registered again.
        setup::EmptyFolder(work_ + "/");
        setEnv("HOXLEY_TEST_REGISTER_LOG", root() + "/registered.log");
        setEnv("HOXLEY_TEST_MSGBOX", root() + "/boxes.log");
        // Names are appended to system_ with no separator, both in add() and in the expected
        // status text, so this folder string ends in one.
        system_ = setup::GetSystemFolder(true);
        QDir().mkpath(system_);
    }
    void TearDown() override
    {
        setup::EmptyFolder(work_ + "/");
        TestEnv::TearDown();
    }
    // The component in the work folder and in the system folder, as the install leaves it.
    void add(const QString &name, const QString &from)
    {
        ASSERT_TRUE(QFile::copy(from, work_ + "/" + name));
        ASSERT_TRUE(QFile::copy(from, system_ + name));
    }
    QString work_;
    QString system_;
};

TEST_F(Register, EveryComponentIsRegisteredAndLogged)
{
    add("a_bad.ole", writeFile("bad.ole", "no library at all"));
    add("b_ok.dll", fixture("register_ok"));
    add("c_noversion.dll", fixture("register_noversion"));
    add("d_slow.ocx", fixture("register_slow"));
    add("e_hang.dll", fixture("register_hang"));
    add("f_noentry.dll", fixture("register_noentry"));
    writeFile("work-extra/readme.txt", "not a component");
    QFile::copy(path("work-extra") + "/readme.txt", work_ + "/readme.txt");

    frmregister window;
    // Set before load(), which runs the whole registration pass, including the slow and hanging
    // fixtures.
    window.timeoutMs = 4000;
    bool closed = false;
    window.closed = [&] { closed = true; };
    window.load();

    // The file without a version block clears the log and keeps the company before it.
    const QString ok = QString("Fixture Makers Ltd.   ").left(21);
    const QString slow = QString("Slow Works Company   ").left(21);
    const QString noEntry = QString("Entry Less Inc.      ").left(21);
    EXPECT_EQ(window.statusText().toStdString(),
              ("(No Product Version available for this file)"
              "\r\nRegistration completed: " + system_ + "c_noversion.dll from: " + ok
                  + "\r\nRegistration completed: " + system_ + "d_slow.ocx from: " + slow
                  + "Process failed in signaled state or time-out.\r\n"
                  + "\r\nProcess failed in obtaining entry point or creating thread for: "
                  + system_ + "f_noentry.dll from: " + noEntry)
                  .toStdString());
    // Only three fixtures reach the log: the non-library file, the hanging one and the one without
    // an entry point add no line.
    EXPECT_EQ(readFile(root() + "/registered.log"),
              "register_ok\nregister_noversion\nregister_slow\n");
    // Once the pass ends, Label3 is shown and Command1 is enabled; its click fires the closed
    // callback.
    EXPECT_FALSE(window.Label3()->isHidden());
    ASSERT_TRUE(window.Command1()->isEnabled());
    window.Command1()->click();
    EXPECT_TRUE(closed);
}

TEST_F(Register, ALibraryThatCannotLoadLogsOnlyThat)
{
    add("b_ok.dll", fixture("register_ok"));
    // The literal is split because 'E' is a hex digit and would otherwise join the \x7f escape;
    // the 11 bytes are 0x7f followed by "ELF broken".
    add("c_bad.dll", writeFile("bad.dll", QByteArray("\x7f" "ELF broken", 11)));
    frmregister window;
    window.load();
    // Its missing version block clears the log first; its name is not logged.
    EXPECT_EQ(window.statusText().toStdString(),
              "(No Product Version available for this file)Failure loading control DLL\r\n");
    EXPECT_EQ(readFile(root() + "/registered.log"), "register_ok\n");
}

}  // namespace
