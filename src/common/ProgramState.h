#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The program-wide variables of hoxley. One instance is made in main() and handed by reference
// to every window and module that needs it. 16-bit Booleans hold -1 for true and 0 for false,
// as the stored settings and the answer codes expect; use vbTrue / vbFalse.
constexpr int16_t vbTrue = -1;
constexpr int16_t vbFalse = 0;

struct ProgramState {
    QString CurrentArchivePath;   // empty when no archive is open
    QString CurrentArchiveTitle;  // file name shown in the status line and captions
    QString TempFolder;           // the private temp folder, always ending with "/"

    int16_t IsCompressed = vbFalse;
    int16_t IsEncrypted = vbFalse;
    int16_t IsSwap = vbFalse;

    int16_t CompressionLevel = 0;  // one of 9, 6, -1, 3, 1, 0; 0 until the settings are read
    int16_t NewArchiveType = 0;    // ArchiveKind index chosen in the new-archive dialog
    int16_t CryptDirection = 1;    // 1 while adding, -1 while extracting
    int16_t MessageResult = 0;     // answer code of the last ShowMessage

    int16_t StartedFromCommandLine = vbFalse;
    QString CommandLineArguments;  // the text after the program's name on its command line
    int16_t RowOnAdd = vbFalse;
    QString AddRefusal;  // why the last KvlAdd failed, when it was for a rule of our own
    QString ExtractFailure;  // why the last extraction could not write its file: the system's
                             // reason; empty when it failed for another cause
    int16_t MainWindowLoaded = vbFalse;

    double TotalOriginalSize = 0;  // sums of the listed entries' sizes
    double TotalPackedSize = 0;

    int16_t FolderBrowseTarget = 0;  // folder dialog mode 1 to 7
    int16_t ExtractThenReopen = vbFalse;

    // Settings, filled from Settings.ini at start-up and changed by the dialogs that edit them.
    QString ExtractPath;  // empty: ask each time
    int16_t WarnBeforeExtract = vbFalse;
    QString QuickViewProgram;
    QString QuickViewFolder;
    int16_t QuickViewAlert = vbFalse;
    int16_t QuickViewUseFolder = vbFalse;
    QString VirusScanProgram;
    QString VirusScanFolder;
    int16_t VirusScanAlert = vbFalse;
    int16_t VirusScanUseFolder = vbFalse;

    // The key of encrypted archives; loaded from its own setting file, never logged or shown.
    QString ArchiveKey;
    QByteArray ArchiveKeyStamp;  // the key file as it was when ArchiveKey was read from it
};
