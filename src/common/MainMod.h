#pragma once

#include "common/ProgramState.h"

class MainWindowServices;

#include <QByteArray>
#include <QString>
#include <cstdint>

// MainMod: the plain file and path helpers that the engine, the main window and the dialogs
// share. They keep no state and show no message. The picture helpers (DrawFileIcon, FitPicture)
// are in MainModPictures.h.

// The four deleters. Each deletes exactly the path it is given: wildcard characters in it are
// part of the name, never a pattern.
// Deletes the file; every failure is ignored.
void DeleteFileQuiet(const QString &path);
// Deletes the file; false when it is missing, read-only, in use or cannot be deleted.
bool TryDeleteFile(const QString &path);
// Closes every file the program holds open, then deletes the file as TryDeleteFile does.
bool CloseAllAndDelete(const QString &path);
// Closes every open file, then deletes the selected entry's name in this run's scratch folder
// (ScratchFolder), where the properties command put its copy. Nothing is deleted when no row is
// selected, when TempFolder is empty, or when the name is not a plain entry name
// (isPlainEntryName of its UTF-8 bytes). Every failure is ignored.
void DeleteSelectedTempCopy(const ProgramState &state, const MainWindowServices &window);

// The length of GetTempFolder's result.
constexpr int tempFolderFieldLength = 255;
// The private temp folder (ending with "/"), then zero characters up to 255 characters in all.
// Raises vb::Error 75 when the folder cannot be made or is not safe to use, or its path does not
// fit the field: the program must then stop rather than work in another folder.
QString GetTempFolder();
// The callers' cut of GetTempFolder's result: its longest leading part that ends with "\" or "/".
QString TempFolderOf(const QString &getTempFolderResult);
// This run's own folder inside TempFolder, ending with "/" (fs::runFolder): every copy and work
// file the run writes in the temp folder goes there, under the entry's own name, so that no
// other window of the user's can replace or delete it. Raises vb::Error 75 when it cannot be had
// (also when TempFolder is empty).
QString ScratchFolder(const ProgramState &state);

// True when a search for normal files (not hidden, not folders, not special files; read-only
// ones count) at the path finds a name. The last part of the path may hold "?" and "*" and is
// matched without regard to case; a path ending with "/" looks for any file in that folder.
bool PathExists(const QString &path);

// The short form of a path: the path unchanged when it exists, else the empty text.
QString GetShortName(const QString &path);

// The shell's byte-size text; the count is taken as unsigned 32-bit (-1 is 4,294,967,295 bytes).
QString FormatByteSize(int32_t bytes);

// The path helpers. A path's parts are cut at its last "\" or "/".
// The text after the last "\" or "/"; empty when the path holds neither or ends with one.
QString FileNameOf(const QString &path);
// The same, except that a path without a separator is all name: the whole path.
QString lastPartOf(const QString &path);
// The folder part, up to and including the last "\" or "/"; empty without one.
QString folderPartOf(const QString &path);
// folder & name, with "/" between unless the folder ends in "\" or "/".
QString joinPath(const QString &folder, const QString &name);

// The longest text a directory record of an archive holds, in bytes.
constexpr int entryNameLimit = 254;
// The one rule for archive entry names, for adding and for extracting alike: the name's bytes
// (as the record stores them) can stand as one file name and a directory record can hold
// them: not empty (an empty name ends every walk), not "." or "..", no "/", "\" or zero byte,
// at most entryNameLimit bytes.
bool isPlainEntryName(const QByteArray &name);

// Panel 1 of the status bar: the no-archive hint, or "Kordavel (" & title & ")".
void ShowArchiveStatus(const ProgramState &state, MainWindowServices &window);
// The text ShowArchiveStatus shows for this title.
QString ArchiveStatusText(const QString &archiveTitle);

// Sets CompressionLevel from the compression dialog's option index (0..5: 9, 6, -1, 3, 1, 0)
// and returns it. Another index raises vb::Error 9 and leaves the level alone.
int16_t LevelFromOption(ProgramState &state, int32_t optionIndex);

// True when the file exists and its length is not 0; false when it is empty or missing, its
// folder is missing, the name is not valid, and on any other error. Never raises.
bool FileHasData(const QString &path);
