#pragma once

// The real main window over real archives, for the tests of its commands: the dialogs are
// answered as a user would answer them.
#include "mainwindow/FileListView.h"
#include "mainwindow/frmMain.h"

#include "FakeArchiveWindow.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "archive/KvlOpen.h"
#include "archive/KvlWrite.h"
#include "common/frmMessageBox.h"
#include "platform/fs/TempFolder.h"
#include "platform/vb/Process.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace hoxtest {

class MainWindowTest : public TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        resetAnswers();
        state.TempFolder = fs::privateTempFolder();
        previousHook = vb::setEndProcessHook([this](int code) { endCodes.push_back(code); });
        w = std::make_unique<frmMain>(state);
        w->ListFiles->setSorted(false);
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        w.reset();
        vb::setEndProcessHook(previousHook);
        EXPECT_EQ(answerFailures(), "");
        EXPECT_TRUE(endCodes.empty());
        TestEnv::TearDown();
    }

    // Answers the next message box with `button`, noting its text in `messages`; `then` runs
    // before the click (to answer what the click leads to).
    void answerMessage(const QString &button, std::function<void()> then = {})
    {
        answerNextModal(button, [this, then](QWidget *wnd) {
            if (auto *box = qobject_cast<frmMessageBox *>(wnd))
                messages << box->lblMessage->text();
            else
                messages << "<not a message box: " + wnd->objectName() + ">";
            if (then)
                then();
        });
    }
    // An archive written by the engine with these entries, each holding "data of <name>".
    QString makeArchive(const QString &relative, const QStringList &entries)
    {
        const QString archive = path(relative);
        FakeArchiveWindow fake(&state);
        EXPECT_TRUE(KvlCreate(state, fake, [this] { state.NewArchiveType = 0; }, archive));
        int n = 0;
        for (const QString &e : entries) {
            const QString src =
                writeFile(QString("src/%1.bin").arg(++n), "data of " + e.toUtf8());
            EXPECT_TRUE(KvlAdd(state, fake, archive, src, e)) << e.toStdString();
        }
        return archive;
    }
    void openArchive(const QString &archive)
    {
        state.CurrentArchivePath = archive;
        state.CurrentArchiveTitle = QFileInfo(archive).fileName();
        ASSERT_TRUE(KvlOpen(state, *w, archive));
        w->EnableArchiveTools();
    }
    // An archive without entries, as New Archive leaves it (the engine lists no empty archive).
    void useNewArchive(const QString &archive)
    {
        state.CurrentArchivePath = archive;
        state.CurrentArchiveTitle = QFileInfo(archive).fileName();
        w->SetMenusNewArchive();
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < w->ListFiles->count(); ++i)
            out << w->ListFiles->rowText(i);
        return out;
    }
    // The busy window is not on the screen (the engine's listing may have loaded it hidden).
    bool busyClosed() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !w->busyWindow.isLoaded() || !w->busyWindow.form().isVisible();
    }
    bool readyLights() const { return w->lightShown(2) == 2 && w->lightShown(3) == 1; }
    // The window as a long command leaves it.
    bool restored() const { return busyClosed() && w->isEnabled(); }

    ProgramState state;
    std::unique_ptr<frmMain> w;
    QStringList messages;
    std::function<void(int)> previousHook;
    std::vector<int> endCodes;
};

}  // namespace hoxtest
