/*
 * Runs the registration entry point of each component after the install. load lists the component
 * files of the work folder and joins each name to the system folder. For each one it reads the
 * version block and calls RegisterServer, which loads the library, looks up DllRegisterServer and
 * runs it through runWithin on a detached thread with a bounded wait. Every outcome is added to
 * the status log; at the end the closing label shows and Close is enabled.
 */
#include "frmregister.h"
#include "FormLayout.h"

#include "Timepause.h"
#include "VersionInfo.h"
#include "mFiles.h"
#include "modSelfExtract.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/pathname/PathName.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <condition_variable>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <thread>

using installer::px;
using installer::place;

namespace {

// What the worker and the waiting window share; the worker keeps it alive when left running.
struct Registration {
    std::mutex mutex;
    std::condition_variable done;
    // finished is only read and written under mutex, so the waiting predicate cannot miss the
    // worker's update.
    bool finished = false;
};

using EntryPoint = long (*)();

// Runs the entry point on a thread of its own. True when it returned within the time.
bool runWithin(EntryPoint entry, int timeoutMs)
{
    // Shared ownership lets the detached worker outlive this call: after a time-out the state
    // stays alive until the worker finishes.
    auto state = std::make_shared<Registration>();
    // Raises std::system_error when no thread can be had.
    std::thread([entry, state] {
        entry();
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    // The predicate also covers spurious wakeups. False means the time ran out before finished was
    // set, for example a timeoutMs of 10000 with an entry point that takes 12 seconds.
    return state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return state->finished; });
}

}  // namespace

// A tool window with its close box and without minimise and maximise boxes.
frmregister::frmregister(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    createControls();
}

void frmregister::createControls()
{
    setObjectName("frmregister");
    setWindowTitle("Registering the dependencies:");
    ui::exposeAs(this, QAccessible::Window);
    setFixedSize(px(6825), px(3315));
    auto *band = place(new QLabel(this), "Shape1", 120, 120, 6615, 1455);
    band->setStyleSheet("background: rgb(0,0,128); color: white;");
    auto *grey = place(new QLabel(this), "Shape2", 120, 1560, 6615, 1695);
    grey->setStyleSheet("background: rgb(224,224,224);");
    auto *text = place(new QLabel("If there are any dependencies in the installer, It will now be "
                                  "registered in your system folder. ",
                                  band),
                       "Label2", 480, 120, 4095, 615);
    text->setWordWrap(true);
    Label3_ = place(new QLabel("All files have been registered to you computer.", band), "Label3",
                    480, 960, 4500, 255);
    Label3_->hide();
    // The band's closing text is there for a screen reader once it shows.
    ui::exposeAs(band, QAccessible::Client);
    Command1_ = place(new QPushButton("Close", this), "Command1", 5280, 1080, 1095, 375);
    Command1_->setEnabled(false);
    auto *statusCaption = place(new QLabel("Status:", this), "Label1", 360, 1800, 1000, 255);
    Status_ = place(new QPlainTextEdit(this), "Status", 360, 2040, 6255, 975);
    ui::nameByLabel(Status_, statusCaption);
    Status_->setReadOnly(true);
    Status_->setStyleSheet("background: rgb(192,192,192);");
    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
    connect(Command1_, &QPushButton::clicked, this, [this] {
        // closed runs only when set, and before close, so the callback runs while the window still
        // exists.
        if (closed)
            closed();
        close();
    });
}

// setStatus replaces the whole log; appendStatus builds on statusText_, so line ends are kept
// exactly as written.
void frmregister::setStatus(const QString &text)
{
    statusText_ = text;
    Status_->setPlainText(text);
}

void frmregister::appendStatus(const QString &text)
{
    setStatus(statusText_ + text);
}

void frmregister::load()
{
    const QDir work(setup::WorkFolder());
    // With no work folder nothing is registered and Close stays disabled.
    if (!work.exists()) {
        win::MsgBox("something is wrong, check the path", win::vbOKOnly, "Installer", this);
        return;
    }
    QStringList list;
    // Takes files only, sorted by name; each name is joined to the system folder, which
    // GetSystemFolder(true) returns with its trailing separator.
    for (const QString &name : work.entryList({"*.ocx", "*.dll", "*.ole"},
                                              QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        list << setup::GetSystemFolder(true) + name;
    show();
    setup::PauseSeconds(2);
    for (const QString &file : list) {
        CurrentFile = file;
        CheckProductVersion(CurrentFile);
        RegisterServer(CurrentFile);
    }
    Label3_->show();
    setup::PauseSeconds(2);
    Command1_->setEnabled(true);
}

bool frmregister::ReadVersionInfo(const QString &path)
{
    const auto block = setup::versionBlock(path);
    if (!block || block->isEmpty())
        return false;
    const QString text = QString::fromLatin1(*block);
    FileCompany.clear();
    FileProductVersion.clear();
    const qsizetype company = text.indexOf("CompanyName");
    // The offset 12 skips the 11 characters of CompanyName and one more, and at most 21 characters
    // follow: in "CompanyName?abc" the company read is "abc".
    if (company >= 0)
        FileCompany = text.mid(company + 12, 21);
    const qsizetype version = text.indexOf("ProductVersion");
    // The offset 16 skips the 14 characters of ProductVersion and two more; everything after that,
    // up to the block's end, is taken.
    if (version >= 0)
        FileProductVersion = text.mid(version + 16);
    // False when the version text is empty or all spaces, since count(' ') then equals its size.
    return FileProductVersion.count(' ') != FileProductVersion.size();
}

void frmregister::CheckProductVersion(const QString &path)
{
    if (!ReadVersionInfo(path))
        setStatus("(No Product Version available for this file)");
}

void frmregister::RegisterServer(const QString &path)
{
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here;
    // RTLD_LOCAL keeps its symbols out of later lookups.
    void *library = ::dlopen(pathname::toBytes(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        appendStatus("Failure loading control DLL\r\n");
        return;
    }
    auto entry = reinterpret_cast<EntryPoint>(::dlsym(library, "DllRegisterServer"));
    if (entry) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool inTime = false;
        bool started = true;
        try {
            // A std::system_error from starting the thread sets started to false, which leads to
            // the entry-point failure message below.
            inTime = runWithin(entry, timeoutMs);
        } catch (const std::system_error &) {
            started = false;
        }
        QApplication::restoreOverrideCursor();
        if (started && inTime) {
            ::dlclose(library);
            appendStatus("\r\nRegistration completed: " + CurrentFile + " from: " + FileCompany);
            return;
        }
        if (started) {
            // The worker may still be inside the library: it stays loaded for good.
            appendStatus("Process failed in signaled state or time-out.\r\n");
            return;
        }
    }
    // Reached when there is no DllRegisterServer symbol or no thread could be started; the library
    // is closed because nothing runs inside it.
    appendStatus("\r\nProcess failed in obtaining entry point or creating thread for: "
                 + CurrentFile + " from: " + FileCompany);
    ::dlclose(library);
}
