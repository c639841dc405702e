/*
 * Holds the tip-of-the-day texts and the calls that pick and show them. GetTip reads a tip by
 * index with a bounds check, and RandomTipIndex draws an index after reseeding the generator from
 * the clock. ShowRandomTip joins the two to set a label. ShowTips reuses a dialog the caller
 * loaded or makes a new one, runs it modally over the owner and destroys it when it returns.
 */
#include "TipMod.h"

#include "FrmTips.h"

#include "common/ProgramState.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/Random.h"
#include "platform/ui/Modal.h"
#include "platform/vb/Swallowed.h"

#include <QLabel>

namespace {

// The array is sized by TipCount, so adding a tip past 66 needs that constant raised or the table
// will not compile. The texts are read as Latin-1, so each must stay within that character set.
const char *const TipTexts[TipCount] = {
    "This version of Kordavel holds three different type of archives, Non-Compression archive, "
    "Compression archives and encryption archives.",
    "By opening the options dialog, you can set how you want to view the archive file lists.",
    "If you want a default extraction path you can select on the options dialog, and eather "
    "prompt a path or set an extraction path.",
    "If you want a warning message to popup before extracting files out of an archive, click on "
    "the 'Warn before extracting' check box in the option dialog.",
    "By opening the options dialog and making the 'Archive sort alphabetical' checked, the "
    "viewable files in the archive should be sorted in alphabetical order.",
    "To find out about this program click on the Kordavel logo in the main window menu.",
    "If you need help with any options or how you can be updated with information about newer "
    "versions of Kordavel the click on the question mark in the main window menu.",
    "By double clicking on a file in any type of archive, the file should open with it's owner, "
    "or if it's an excutable it should run.",
    "If after double clicking on files in the archive don't open because of opening errors or "
    "just doesn't open with any program then Kordavel will ask you if you want to extract the "
    "file selected to a location so it can be viewed.",
    "You can set a grid or take the grid off in the archive viewing option, by opening the "
    "options dialog.",
    "That by selecting a file in an opened or created archive, then clicking on the folder icon "
    "with 'in' displayed on it, you can view the file and archive information.",
    "You can view (If the correct format) a picture in the file and archive properties dialog.",
    "You can add all files in one directory at the same time by clicking on add file option in "
    "the main window menu.",
    "You can extract all files in one directory at the same time by clicking on the extract "
    "file option in the main window menu.",
    "You can add a single file by clicking on the add file option in the main window menu.",
    "You can exract a single file by clicking on the extract file option in the main window "
    "menu.",
    "If you have created or opened an compression archive then the compression option in the "
    "main window menu will be enabled. In this you can select what the compression level is.",
    "When adding, extracting or updating archives the loading screen will appear with the "
    "percent of the operation completed.",
    "To view the license agreement you can enter the about screen and the scroll down the "
    "textbox displayed at the base of the dialog.",
    "To see whats new in this version of Kordavel you can enter the about dialog.",
    "The about dialog shows the registered owner and what operation system Kordavels been run "
    "on.",
    "If you don't want this tip screen to appear at startup then uncheck the checkbox displayed "
    "on this dialog.",
    "You can resize the main window to fit your specifications.",
    "The loading screen (While adding, Extracting or updating archives), it displays the files "
    "that are been add or extracted.",
    "The main window will be disabled while any Kordavel option is opened.",
    "The Offset is the start (Positioning) of the file in the archive.",
    "File types are displayed when adding files into the archive.",
    "In the status bar at the base of the main window, their is simple information about the "
    "file selected and the amount of files in the archive.",
    "If an error message appears, Kordavel should display the message. If the message 'An "
    "unknown error occured' appears then the program will end because of internal errors.",
    "Clicking on the new archive type and then clicking OK in the 'New archive' dialog will "
    "then create that type and the file in the location specified.",
    "You can split a large file into smaller parts and join them again by clicking on File "
    "Splitter in the File menu.",
    "You can access the viewing options in the File menu.",
    "You can virus scan you archives.",
    "You can View the file(s) selected in the archive by clicking on QuickView in the Actions "
    "menu.",
    "You can read the license agreement in the about dialog or by clicking on License agreement "
    "in the Help menu.",
    "You can move your archive by clicking on Move Archive in the File menu",
    "You can delete your archive by clicking on Delete Archive in the File menu",
    "You can copy your archive by clicking on Copy Archive in the File menu",
    "You can rename your archive by clicking on Rename Archive in the File menu",
    "You can use the key shortcuts to access different functions.",
    "By clicking on the browse button in some of the windows ether the directory window or the "
    "common dialog box appears.",
    "By using the key shortcut Ctrl+N, you can create a new archive.",
    "By using the key shortcut Ctrl+O, you can open an archive.",
    "By using the key shortcut Ctrl+L, you can close the archive which is currently open.",
    "By using the key shortcut Ctrl+X, you can exit the program.",
    "By using the key shortcut F7, you can move the archive to another location.",
    "By using the key shortcut F8, you can copy the archive to another location.",
    "By using the key shortcut Shift+F7, you can rename the archive.",
    "By using the key shortcut Ctrl+A, you can add a single file to the archive.",
    "By using the key shortcut Ctrl+D, you can add all files in a directory to the archive.",
    "By using the key shortcut Ctrl+E, you can extract a single to a location.",
    "By using the key shortcut Ctrl+L, you can extract all files in the archive to a location.",
    "By using the key shortcut Ctrl+S, you can open file selected in the archive with the "
    "program association.",
    "By using the key shortcut Ctrl+Q, you can QuickView the selected file in the archive.",
    "By using the key shortcut Ctrl+V, you can VirusScan all files in the archive.",
    "By using the key shortcut Ctrl+P, you can view the file selected and archive properites "
    "dialog.",
    "By using the key shortcut Ctrl+B, you can access the compression dialog options.",
    "By using the key shortcut Ctrl+F, you can open the Frequently asked questions dialog.",
    "By using the key shortcut F1, you can access the Contents screen.",
    "You can find out about more software productions at the site.",
    "You can find out about more software productions on our email.",
    "By using the key shortcut Ctrl+U, you can open the Error log dialog.",
    "Compression levels can be changed at any time while any compression archives are "
    "accessed.",
    "You can see when an added file was created in the archive by scrolling across the file "
    "properties in the main window.",
    "You can see what a Swap archive is in the frequently asked questions dialog.",
    "You can access coding utility if the File menu.",
};

}  // namespace

QString GetTip(int32_t index)
{
    // Both ends are checked: -1 and 66 raise the subscript error, while 0 and 65 are the first and
    // last tips.
    if (index < 0 || index >= TipCount)
        throw vb::Error(vb::errSubscript);
    // fromLatin1 maps each byte to the character of the same code.
    return QString::fromLatin1(TipTexts[index]);
}

int16_t RandomTipIndex()
{
    // Timer is a Single: the seed is the time of day at single precision.
    vb::randomize(double(float(vb::timer())));
    // rnd() lies in [0, 1), so the product lies in [0, 65) and the rounding gives 0 to 65. A draw
    // of 0.999 gives 64.935 and so 65, while a product of 0.5 rounds to 0 and 1.5 rounds to 2. The
    // two end indices each take half a unit of the range and every other index a whole one; no
    // draw reaches past GetTip's table.
    return vb::cint(vb::rnd() * 65);
}

void ShowRandomTip(QLabel *label)
{
    // The tip is read even when the label is null. Only vb::Error is caught, so any other
    // exception raised here reaches the caller.
    try {
        const QString tip = GetTip(RandomTipIndex());
        if (label)
            label->setText(tip);
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
    }
}

void ShowTips(ProgramState &state, std::unique_ptr<FrmTips> &loaded,
              const std::function<QWidget *()> &owner)
{
    // A dialog the caller loaded that is still loaded is shown as it is; otherwise a new one is
    // made, whose constructor may close it again.
    if (!loaded || !loaded->isLoaded())
        loaded = std::make_unique<FrmTips>(state);
    // A new dialog that closed itself during its load is skipped silently and still destroyed
    // below.
    if (loaded->isLoaded()) {
        QWidget *parent = owner ? owner() : nullptr;
        // The current flags are passed along because QWidget::setParent without them resets the
        // flags and would turn the dialog into a child widget of the owner. An empty owner
        // function leaves the dialog without a parent.
        loaded->setParent(parent, loaded->windowFlags());
        ui::runModal(*loaded);
    }
    // Once the modal run returns, the dialog is destroyed, so the caller's pointer is null
    // afterwards and the next call loads a new dialog.
    loaded.reset();
}
