#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, kept as PNG files in a Qt resource that is linked into hox_common_ui.
// Every function here sets the resource up itself; callers need a QGuiApplication and nothing
// else. Indexes are those the windows use (1-based where the windows count from 1). An index
// that names no picture gives a null QPixmap.
//
// The PNG files are made by the generator in tools/artgen/ (see the comment at the top of its
// main.cpp for how to run it); the generated files are kept in the repository.
namespace art {

// frmMain's image list ImageList: 32 x 32 pictures, normal state.
//    2: OpenPic (open folder)                 3: ExtractPic (archive, arrow out)
//    4: AddPic (archive, arrow in)            6: FileInfoPic (folder with an "i")
//    7: ExitPic (open door)                   8: plain archive (Non-Compression archive)
//    9: compressed archive, also CompressPic  10: Wayfinder (help: "?")
//   11: OptionsPic (gear)                     12: NewPic (new archive)
//   13: encrypted archive (padlock)           14: swap archive (circling arrows)
// Indexes 1 and 5 hold no picture. ArchiveKind() gives 8, 9, 13 and 14 by kind.
QPixmap ImageList(int index);

// frmMain's image list ImageListGray: the dimmed versions under the same indexes as ImageList;
// shown for a disabled tool image and for the tool image under the mouse.
QPixmap ImageListGray(int index);

// frmMain's image list Lights: 16 x 16 status lights for the status-bar panels.
//   1: grey (off)   2: green (ready)   3: blue   4: red (busy)
QPixmap Lights(int index);

// frmMain's image list FilePics: the file icons of the list rows, 16 x 16 (small icons, list and
// report views). Indexes by extension or name:
//    1: abt                 5: avi (film)            6: bat (command prompt)
//    7: bmp (picture)       9: hox (this program's document)
//   14: dll, sys (cogs)    15: top                  16: exe, com (program window)
//   17: ext                19: zip (zipper)         20: gif (picture)
//   21: wmf, tga (shapes)  23: ini, inf, css, dat (settings)
//   24: jpg, jpeg (photo)  25: pwl (key)            26: mid (keyboard and note)
//   27: mp3 (note)         28: mpg, mpe (film)      33: stp and set-up programs (package)
//   34: wav, wma (speaker) 35: txt, log, cfg (text) 36: ico and every other file (blank page)
//   37: usr, user (person) 38: hlp (help book)      39: htm, html (globe)
//   65: readme, whats new, help, license and faq texts (text with an "i")
// Sub-item icons of the "Saved Space" column:
//   66: space saved (green arrow down)   67: space lost (red arrow up)   68: no change (grey)
// Every other index holds no picture.
QPixmap FilePics(int index);
// The same pictures at 32 x 32, for the large-icon view.
QPixmap FilePicsLarge(int index);

// The archive-type picture of an ArchiveKind index (the new-archive and converter dialogs count
// from 0): 0 plain = ImageList(8), 1 compressed = ImageList(9), 2 encrypted = ImageList(13),
// 3 swap = ImageList(14). Any other index gives a null picture.
QPixmap ArchiveKind(int kind);

// frmMessageBox's imgIcon(code), 32 x 32: 0 red exclamation mark (errors), 1 and 2 the yellow
// caution sign (the same picture), 3 blue "i" (information). 4 and any other code: null.
QPixmap MessageIcon(int code);

// The program's icon, 32 x 32: frmBusy's ViewPic1 before an archive type is set, the About box.
QPixmap ProgramIcon();
// The program's icon at 16, 32, 48 and 64 pixels, for window icons.
QIcon WindowIcon();

// frmBusy's ViewPic2: an open yellow folder with papers, 32 x 32.
QPixmap BusyFolder();

// The set-up package (an archive box with an arrow going in), 16, 32 or 48 pixels square: the
// Install Creator's header and panel pictures, the setup program's title strip and imgIcon.
// Any other size gives a null picture.
QPixmap SetupPicture(int size);

// FrmSplash's background picture, 420 x 240; its label sits at 160,200 px.
QPixmap SplashBackground();

// FrmTips' TipBack background picture, 320 x 167.
QPixmap TipBackground();

// The coding utility's progress bar picture (Image1), 369 x 16; stretched to the progress.
QPixmap ProgressBar();

}  // namespace art
