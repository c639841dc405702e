#pragma once

#include "SupportLibrary.h"
#include "ZipPrompts.h"
#include "components/ZipDll.h"

#include <QString>
#include <array>
#include <cstdint>

// The names handed to the zip library, slots 0 to 99; an empty slot holds no name.
using ZipNameArray = std::array<QString, ZIP_NAME_SLOTS>;

// RunZip's flag values, by the ZipOptions slot each fills (components/ZipDll.h says what each
// slot means). Only slots 1, 2, 5 and 8 to 19 reach the library; the others are always 0.
struct RunZipFlags {
    std::array<int16_t, ZIP_FLAG_SLOTS> slot{};
};

// RunUnzip's 15 option values (1 or 0 for the Boolean ones), in the order of CGUnzipFiles'
// properties.
struct RunUnzipValues {
    int16_t ExtractNewer = 0;
    int16_t SpaceToUnderScore = 0;
    int16_t PromptOverwrite = 0;
    int16_t MessageLevel = 0;
    int16_t WriteToStdOut = 0;
    int16_t TestZip = 0;
    int16_t ExtractList = 0;
    int16_t ExtractOnlyNewer = 0;
    int16_t DisplayComment = 0;
    int16_t HonorDirectories = 0;
    int16_t OverWriteFiles = 0;
    int16_t ConvertCRtoCRLF = 0;
    int16_t Verbose = 0;
    int16_t CaseSensitive = 0;
    int16_t Privilege = 0;
};

// CodeModule: the layer between the zip and unzip classes and zip32.dll / Unzip32.dll, which it
// finds and loads at the first call (SupportLibrary). One per program, made in main() and handed
// to every CGZipFiles and CGUnzipFiles, which share its texts. The libraries call back on the
// caller's thread during a run; the callbacks reach the module of the run in progress.
class CodeModule {
public:
    explicit CodeModule(ZipPrompts &prompts);
    CodeModule(const CodeModule &) = delete;
    CodeModule &operator=(const CodeModule &) = delete;

    // What the library printed during the last run of RunZip or RunUnzip, joined without
    // separators; emptied when a run begins.
    QString DllMessageText;
    // The unzip print texts of the current RunUnzip run; emptied when it begins.
    QString UnzipPrintText;
    // 1 once the user left the password question empty during the current RunUnzip run.
    int16_t PasswordRefused = 0;

    // Hands the callbacks to ZpInit, the options to ZpSetOptions (level 0, no date, the root
    // folder upper-cased) and the first `nameCount` names to ZpArchive, and returns the result
    // of the last of them (0 is success). Raises nothing: when zip32.dll or one of these
    // functions cannot be called, the run stops there and returns the error's number (53 no
    // library, 48 not loadable, 453 no such function) with its description in DllMessageText.
    int32_t RunZip(int16_t nameCount, const QString &zipFileName, const ZipNameArray &names,
                   const RunZipFlags &flags, const QString &rootDir);
    // Hands a version record to UzpVersion2 (its answer unused), then the options, empty
    // include and exclude lists and the callbacks to Wiz_SingleEntryUnzip, and returns its
    // result (0 is success). Every error, a missing Unzip32.dll or function among them, is
    // raised again with the source "CodeModule::RunUnzip".
    int32_t RunUnzip(const QString &zipFileName, const QString &extractDir,
                     const RunUnzipValues &values);

private:
    friend struct CodeModuleCallbacks;
    ZipPrompts &prompts_;
    SupportLibrary zip32_{"zip32.dll"};
    SupportLibrary unzip32_{"Unzip32.dll"};
};
