#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class QFileDialog;
class QFileInfo;
class QWidget;

// The Open and Save common dialog, with the properties the program sets before each use.
// FileName and FileTitle keep the last choice until the next use changes them.
class CommonDialogControl {
public:
    // Windows common-dialog flag values that have an effect here.
    enum : int32_t {
        cdlOFNOverwritePrompt = 0x2,
        cdlOFNHideReadOnly = 0x4,
        cdlOFNNoChangeDir = 0x8,
        cdlOFNExtensionDifferent = 0x400,
        cdlOFNPathMustExist = 0x800,
        cdlOFNFileMustExist = 0x1000,
        // A name that does not exist is asked for instead of refused; its folder must exist.
        cdlOFNCreatePrompt = 0x2000,
    };

    explicit CommonDialogControl(QWidget *owner = nullptr) : owner_(owner) {}

    int32_t Flags = 0;
    QString DialogTitle;
    QString Filter;      // "Description|pattern[;pattern]|Description|pattern..."
    int FilterIndex = 1;  // 1-based
    QString DefaultExt;  // with or without the leading "."
    QString FileName;    // full path of the choice; also the name the dialog opens with
    QString FileTitle;   // the chosen file's name without its folder
    bool CancelError = false;

    // Both run modally. A cancel raises vb::Error(32755) when CancelError is set and otherwise
    // leaves FileName and FileTitle unchanged.
    void ShowOpen();
    void ShowSave();

    // The dialog's object name, for tests that drive it.
    static constexpr const char *objectNameText = "CommonDialog";

private:
    void show(bool save);
    QWidget *owner_;
};

// Filter translation, shared with the list boxes.
namespace commondialog {

struct FilterEntry {
    QString description;
    QStringList patterns;  // patterns as given, e.g. "*.Hox", "*.*"
};
// Splits "Desc|pattern|Desc|pattern" into its pairs; a trailing description without
// patterns is dropped.
QList<FilterEntry> parseFilter(const QString &filter);
// True when the file name matches the pattern, without regard to case. "*.*" and "*" match
// every name, with or without an extension; "?" is one character.
bool matchesPattern(const QString &fileName, const QString &pattern);
bool matchesAny(const QString &fileName, const QStringList &patterns);
// True for the pattern of programs, "*.exe" in any case. Programs have no extension here, so
// the dialogs also show an executable file without an extension for it.
bool isProgramPattern(const QString &pattern);
// matchesAny for a file on disk, with the program pattern's rule: an executable regular file
// whose name has no extension matches it too.
bool fileMatches(const QFileInfo &file, const QStringList &patterns);

// The names of a folder's regular files or of its subfolders, as QDir's Files or Dirs filter
// gives them: hidden ones left out, a link counting as what it leads to. Each entry is looked
// at only where the folder does not say its kind, so a large folder reads fast. Unsorted.
enum class EntryKind { Files, Folders };
QStringList entryNames(const QString &folder, EntryKind kind);
// The lists' order: by name without regard to case, names that differ in case only by their
// characters' codes.
void sortNames(QStringList &names);

}  // namespace commondialog
