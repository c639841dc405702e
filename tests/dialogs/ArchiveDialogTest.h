#pragma once

#include "FakeArchiveWindow.h"
#include "FakeMainWindow.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "archive/ArchiveSession.h"
#include "common/ProgramState.h"
#include "dialogs/FrmDir.h"

#include <QWidget>

// The fixture of the tests that drive a dialog of the archive: the program state, the engine's
// window, a session, the main window's services (their owner widget `owner`) and the folder
// dialogs; the modal answers are cleared before each test.
class ArchiveDialogTest : public hoxtest::TestEnv {
protected:
    // The folder dialog's OK asks the session whether the archive is still there.
    struct Session : ArchiveSession {
        using ArchiveSession::ArchiveSession;
        bool check(const QString &) override { return true; }
    };

    void SetUp() override
    {
        TestEnv::SetUp();
        hoxtest::resetAnswers();
        main.owner = &owner;
        main.messageWindow = &window;
    }

    ProgramState state;
    FakeArchiveWindow window{&state};
    Session session{state, window};
    FakeMainWindow main;
    QWidget owner;
    FolderDialogs folders;
};
