#pragma once

#include <QString>
#include <cstdint>

// "Settings.ini" in the program folder: the names of its sections and keys, the forms of its
// values, and the one way the readers and writers reach it.
namespace settings {

// Sections.
inline const char kSettings[] = "Settings";
inline const char kTipSettings[] = "TipSettings";
inline const char kQuickView[] = "QuickView";
inline const char kVirusScan[] = "VirusScan";
inline const char kCompression[] = "Compression";

// Keys of "Settings" (in the order FrmOptions writes them).
inline const char kReport[] = "Report";  // also the one key of "TipSettings"
inline const char kSmallIcons[] = "SmallIcons";
inline const char kLists[] = "Lists";
inline const char kNormalIcons[] = "NormalIcons";
inline const char kSort[] = "Sort";
inline const char kGrid[] = "Grid";
inline const char kPrompt[] = "Prompt";
inline const char kSendTo[] = "SendTo";
inline const char kExPath[] = "ExPath";
inline const char kWarn[] = "Warn";
// Keys of "QuickView".
inline const char kQViewOpt[] = "QViewOpt";
inline const char kQViewAlert[] = "QViewAlert";
inline const char kQuickViewProgram[] = "QuickView";
inline const char kQViewOther[] = "QViewOther";
// Keys of "VirusScan".
inline const char kVScanOpt[] = "VScanOpt";
inline const char kVScanAlert[] = "VScanAlert";
inline const char kVirusScanProgram[] = "VirusScan";
inline const char kVScanOther[] = "VScanOther";
// Key of "Compression".
inline const char kLevel[] = "Level";

// The folder that holds the running program ($HOXLEY_PROGRAM_DIR when set), without a trailing "/".
QString ProgramFolder();
// The file that `cmake --install` puts into an installed program folder: its presence moves the
// files the program writes out of that folder.
inline const char kInstalledMarker[] = "hoxley-installed";
// True when the program folder holds that mark.
bool InstalledProgram();
// Where the program writes Settings.ini and its other files: $XDG_CONFIG_HOME/hoxley (created
// on demand) for an installed program, the program folder itself for a build-tree run.
QString WritableFolder();
// The writable folder joined with "Settings.ini"; built anew for every call.
QString SettingsFilePath();

// The value as the program reads it: through a buffer of 100 "*" characters, so at most 99
// characters come back; a missing file, section or key gives the empty text.
QString ReadSetting(const char *section, const char *key);
// Writes one key, creating the file and section as needed. The first write that fails in a run
// is handed to the failure handler (the others would repeat it).
void WriteSetting(const char *section, const char *key, const QString &value);
// Called with the settings file's path when a write first fails; the program shows a message.
void setWriteFailureHandler(void (*handler)(const QString &path));

// Value forms.
QString OptionState(bool selected);  // "True" / "False"
QString BoxState(int checkValue);    // "1" ticked, "0" cleared, "2" greyed
QString LevelText(int16_t level);    // decimal, "-1" with its sign

}  // namespace settings
