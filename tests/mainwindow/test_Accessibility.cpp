// Every window of the program as a screen reader meets it: each window has a window's role,
// each control a user can reach has a name of its own (the caption beside it, never the title
// of the group around it), and nothing hidden or empty is offered to the reader.
#include "FileDialogDriver.h"
#include "MainWindowTest.h"

#include "archive/ModConvertArch.h"
#include "archive/ui/FrmCompression.h"
#include "archive/ui/FrmConvert.h"
#include "archive/ui/FrmConvertLoader.h"
#include "archive/ui/FrmConvertTo.h"
#include "archive/ui/FrmNew.h"
#include "common/frmBusy.h"
#include "common/MainMod.h"
#include "common/frmMessageBox.h"
#include "common/mdbMsgBox.h"
#include "dialogs/FrmCopyArch.h"
#include "dialogs/FrmDir.h"
#include "dialogs/FrmErrors.h"
#include "dialogs/FrmFileInfo.h"
#include "dialogs/FrmFreqQuestions.h"
#include "dialogs/FrmMoveArch.h"
#include "dialogs/FrmOptions.h"
#include "dialogs/FrmProgramOpt.h"
#include "dialogs/FrmTips.h"
#include "dialogs/FrmUtility01.h"
#include "dialogs/ReNameArch.h"
#include "dialogs/frmAbout.h"
#include "installcreator/frmMakeInstaller.h"
#include "installcreator/splitter.h"
#include "installcreator/zip/CodeModule.h"
#include "installcreator/zip/ui/ZipPromptWindows.h"
#include "installer/frmInstaller.h"
#include "installer/frmPreinstall.h"
#include "installer/frmregister.h"
#include "mainwindow/FrmSplash.h"
#include "wayfinder/WayfinderWindow.h"

#include <QAccessible>
#include <QGroupBox>
#include <QStackedWidget>
#include <QTabBar>

#include <functional>
#include <memory>
#include <set>

namespace {

// The roles of the things a reader stops at to be told what they are.
const std::set<QAccessible::Role> kControls = {
    QAccessible::PushButton,  QAccessible::CheckBox, QAccessible::RadioButton,
    QAccessible::ComboBox,    QAccessible::EditableText, QAccessible::List,
    QAccessible::Table,       QAccessible::Tree,     QAccessible::SpinBox,
    QAccessible::Slider,      QAccessible::PageTab,  QAccessible::PageTabList,
    QAccessible::ButtonMenu,  QAccessible::ButtonDropDown, QAccessible::Graphic,
    QAccessible::ProgressBar,
};
// The roles of the things that only hold others; the walk goes into these alone (what Qt's own
// controls hold, a combo box's list or a tab strip's scroll buttons, is Qt's).
const std::set<QAccessible::Role> kHolders = {
    QAccessible::Client, QAccessible::Grouping, QAccessible::Pane,    QAccessible::Window,
    QAccessible::Dialog, QAccessible::Border,   QAccessible::ToolBar, QAccessible::StatusBar,
    QAccessible::AlertMessage, QAccessible::LayeredPane, QAccessible::PropertyPage,
};
// Roles that count as a window for the top-level check in faultsOf; a dialog or an alert box
// passes as well as a plain window.
const std::set<QAccessible::Role> kWindows = {QAccessible::Window, QAccessible::Dialog,
                                              QAccessible::AlertMessage};

// Builds the text that a fault line ends with: the class name, the object name and the numeric
// role, with "?" and an empty name when the interface has no QObject behind it.
QString describe(QAccessibleInterface *iface)
{
    QObject *o = iface->object();
    return QString("%1 %2 (role %3)")
        .arg(o ? o->metaObject()->className() : "?", o ? o->objectName() : QString())
        .arg(int(iface->role()));
}

// The titles of the group boxes around `widget`.
QStringList groupTitles(QWidget *widget)
{
    QStringList titles;
    // Climbs through every ancestor, not just the parent, so a group box several layouts up still
    // counts; a null widget yields an empty list.
    for (QWidget *p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *group = qobject_cast<QGroupBox *>(p))
            titles << group->title();
    }
    return titles;
}

// What a reader says for the control: its name; a combo box on Linux takes its text as its
// name, so there it is the label it is labelled by.
QString heardName(QAccessibleInterface *iface)
{
    // For a combo box the name comes from its first Label relation that is not a group box and has
    // a non-empty name, so a group title can never stand in for the caption; with no such label
    // the name is empty and walk reports "no name".
    if (iface->role() == QAccessible::ComboBox) {
        for (const auto &[label, relation] : iface->relations(QAccessible::Label)) {
            if (label->role() != QAccessible::Grouping && !label->text(QAccessible::Name).isEmpty())
                return label->text(QAccessible::Name);
        }
        return QString();
    }
    return iface->text(QAccessible::Name);
}

// Whether the program hid the widget itself (a page of a stacked widget is hidden by the stack:
// its tab reaches it).
bool hiddenByProgram(QWidget *widget)
{
    // isHidden is true only for a widget hidden explicitly. Children named "qt_" belong to Qt
    // itself, and a stacked widget hides every page but the current one, so neither counts as
    // hidden by the program.
    return widget && widget->isHidden() && !widget->objectName().startsWith("qt_")
        && !qobject_cast<QStackedWidget *>(widget->parentWidget());
}

void walk(QAccessibleInterface *iface, QStringList &faults, int depth = 0)
{
    // Recursion stops at depth 30: at that depth the loop visits no children at all.
    for (int i = 0; i < iface->childCount() && depth < 30; ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        auto *widget = qobject_cast<QWidget *>(child->object());
        const QAccessible::State state = child->state();
        // A hidden widget is reported and its children are not walked, so one hidden panel gives
        // one fault, not one per control inside it.
        if (hiddenByProgram(widget)) {
            faults << "hidden, yet offered: " + describe(child);
            continue;
        }
        // Only one fault per control, checked in this order: a focusable, enabled control without
        // a name; then one with no name, value or description and no children; then one whose name
        // equals a surrounding group's title, which images may share.
        if (kControls.count(child->role())) {
            const QString name = heardName(child);
            const bool empty = name.isEmpty() && child->text(QAccessible::Value).isEmpty()
                && child->text(QAccessible::Description).isEmpty();
            if (state.focusable && !state.disabled && name.isEmpty())
                faults << "no name: " + describe(child);
            else if (empty && child->childCount() == 0)
                faults << "empty, yet offered: " + describe(child);
            else if (!name.isEmpty() && groupTitles(widget).contains(name)
                     && child->role() != QAccessible::Graphic)
                faults << "named by its group \"" + name + "\": " + describe(child);
        }
        // kHolders and kControls share no role, so the walk never goes inside a control, such as a
        // combo box's list.
        if (kHolders.count(child->role()))
            walk(child, faults, depth + 1);
    }
}

// The faults of `window` as a reader meets it, all its tabs' pages included.
QStringList faultsOf(QWidget &window)
{
    // The window is shown and events are processed first so the accessible tree reflects the
    // laid-out, visible widgets.
    window.show();
    QApplication::processEvents();
    QStringList faults;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&window);
    if (!iface)
        return {"no interface"};
    if (!kWindows.count(iface->role()))
        faults << QString("a window's role, found %1").arg(int(iface->role()));
    if (iface->text(QAccessible::Name).isEmpty())
        faults << "the window has no name";
    // This walk covers whatever tab pages are current when the window opens.
    walk(iface, faults);
    // Each tab's page as the tab shows it.
    for (QTabBar *tabs : window.findChildren<QTabBar *>()) {
        // Each further tab, from index 1, is made current and the whole window is walked again.
        // Its faults carry the tab's index, e.g. "tab 2: no name: ...".
        for (int i = 1; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            QStringList page;
            walk(iface, page);
            for (const QString &fault : page)
                faults << QString("tab %1: ").arg(i) + fault;
        }
        // Each bar goes back to its first tab, leaving the window as it opened.
        tabs->setCurrentIndex(0);
    }
    return faults;
}

// One entry of the table: the name goes to SCOPED_TRACE, and make builds the window, or returns
// null to mean the main window itself.
struct Window {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
};

class Accessibility : public hoxtest::MainWindowTest {
protected:
    // The open two-entry archive gives the archive dialogs something to show, and row holds the
    // values the file-properties window displays.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        state.CurrentArchivePath = makeArchive("arch/spoken.Hox", {"one.txt", "two.txt"});
        openArchive(state.CurrentArchivePath);
        row.name = "one.txt";
        row.ratio = "50%";
        row.packed = "10 bytes";
        // The entry's temporary copy, as the properties command extracts it.
        QFile copy(ScratchFolder(state) + row.name);
        // The scratch copy must exist before FrmFileInfo is built, as it would after the
        // properties command extracted the entry.
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("data of one.txt");
    }

    // The factories capture the fixture and the main window by reference, so they are only called
    // inside the test while both exist; each window is built only when its turn in the loop comes.
    std::vector<Window> windows()
    {
        frmMain &m = *w;
        // A program query that answers with an empty string, for the two program-option windows.
        const auto noProgram = [](const ProgramQuery &) { return QString(); };
        return {
            {"frmMain", [] { return std::unique_ptr<QWidget>(); }},
            {"FrmSplash", [&] { return std::make_unique<FrmSplash>(state, m, false, 60000); }},
            {"frmBusy", [] { return std::make_unique<frmBusy>(); }},
            {"frmMessageBox", [&] {
                 // The box is filled with a question and Yes/No buttons so it has controls to
                 // check, as it would when asking before a delete.
                 auto box = std::make_unique<frmMessageBox>(state, &m);
                 box->fill("Are you sure you want to delete this archive?", msgbox::YesNo,
                           msgbox::IconCaution);
                 return box;
             }},
            {"FrmNew", [&] { return std::make_unique<FrmNew>(state); }},
            {"FrmCompression", [&] { return std::make_unique<FrmCompression>(state); }},
            {"FrmConvert", [&] { return std::make_unique<FrmConvert>(m.session(), m); }},
            {"FrmConvertTo", [&] { return std::make_unique<FrmConvertTo>(conv); }},
            {"FrmConvertLoader", [&] {
                 return std::make_unique<FrmConvertLoader>(m.session(), m,
                                                           state.CurrentArchivePath);
             }},
            {"FrmDir", [&] {
                 // Set before the folder dialog is built, as the extract command sets it.
                 state.FolderBrowseTarget = 1;
                 return std::make_unique<FrmDir>(m.session(), m, m.folderDialogs(), &m);
             }},
            {"FrmErrors", [&] { return std::make_unique<FrmErrors>(m, &m); }},
            {"FrmFileInfo", [&] { return std::make_unique<FrmFileInfo>(state, m, row, 1, &m); }},
            {"FrmMoveArch", [&] {
                 return std::make_unique<FrmMoveArch>(m.session(), m, m.folderDialogs(),
                                                      fileName, &m);
             }},
            {"FrmCopyArch", [&] {
                 return std::make_unique<FrmCopyArch>(m.session(), m, m.folderDialogs(),
                                                      fileName, &m);
             }},
            {"ReNameArch", [&] {
                 return std::make_unique<ReNameArch>(m.session(), m, fileName, &m);
             }},
            {"FrmOptions", [&] {
                 return std::make_unique<FrmOptions>(m.session(), m, m.folderDialogs(), list,
                                                     &m);
             }},
            {"FrmProgramOpt QuickView", [&] {
                 return std::make_unique<FrmProgramOpt>(FrmProgramOpt::QuickView, m.session(),
                                                        m, m.folderDialogs(), noProgram);
             }},
            {"FrmProgramOpt VirusScan", [&] {
                 return std::make_unique<FrmProgramOpt>(FrmProgramOpt::VirusScan, m.session(),
                                                        m, m.folderDialogs(), noProgram);
             }},
            {"FrmTips", [&] { return std::make_unique<FrmTips>(state); }},
            {"FrmFreqQuestions", [] { return std::make_unique<FrmFreqQuestions>(); }},
            {"FrmUtility01", [] { return std::make_unique<FrmUtility01>(); }},
            {"frmAbout", [] { return std::make_unique<frmAbout>(); }},
            {"frmMakeInstaller", [&] { return std::make_unique<frmMakeInstaller>(zip); }},
            {"splitter", [] { return std::make_unique<splitter>(); }},
            {"frmInstaller", [] { return std::make_unique<frmInstaller>(); }},
            {"frmPreinstall", [] { return std::make_unique<frmPreinstall>(); }},
            {"frmregister", [] { return std::make_unique<frmregister>(); }},
            {"WayfinderWindow Contents", [] {
                 return std::make_unique<WayfinderWindow>(WayfinderWindow::Contents);
             }},
            {"WayfinderWindow Search", [] {
                 return std::make_unique<WayfinderWindow>(WayfinderWindow::Search);
             }},
        };
    }

    // A list look whose setters do nothing, handed to FrmOptions in place of the main window's
    // list.
    struct NoList : ListLook {
        void setView(int) override {}
        void setSorted(bool) override {}
        void setGridLines(bool) override {}
    } list;
    ListEntryRow row;
    ConverterState conv;
    QString fileName = "spoken.Hox";
    // prompts is declared before zip, so it is constructed before zip is given it.
    ZipPromptWindows prompts{"Install Creator"};
    CodeModule zip{prompts};
};

TEST_F(Accessibility, EveryWindowNamesEachControlAndOffersNothingHiddenOrEmpty)
{
    // Each window lives for one pass only: it is hidden and then destroyed when the pointer goes
    // out of scope.
    for (const Window &made : windows()) {
        SCOPED_TRACE(made.name);
        std::unique_ptr<QWidget> window = made.make();
        // A null window from make means the main window of the fixture is the one checked.
        QWidget &shown = window ? *window : static_cast<QWidget &>(*w);
        // The faults are joined into one string so a failure shows every fault at once, with the
        // window's name from the trace.
        EXPECT_EQ(faultsOf(shown).join("\n").toStdString(), "");
        if (window)
            window->hide();
    }
}

// Qt's own file dialog, as the program shows it for Open and Save: its boxes take the labels
// beside them.
TEST_F(Accessibility, TheFileDialogNamesItsBoxes)
{
    // Starts as "not shown" so the test fails if the file dialog never opens and the callback
    // never runs.
    QString faults = "not shown";
    // The callback checks the dialog while it is open; the driver then answers Cancel.
    answerFileDialog(QString(), "Cancel", [&faults](QFileDialog *dialog) {
        faults = faultsOf(*dialog).join("\n");
    });
    w->CommonDialog.CancelError = false;
    // The same title as the Open command's dialog, so the dialog under test is the one the user
    // sees.
    w->CommonDialog.DialogTitle = "Open archive file";
    w->CommonDialog.ShowOpen();
    EXPECT_EQ(faults.toStdString(), "");
}

}  // namespace
