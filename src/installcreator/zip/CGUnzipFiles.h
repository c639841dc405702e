#pragma once

#include "CodeModule.h"

#include <QString>
#include <cstdint>

// CGUnzipFiles: the unzip options, and one archive unpacked into a folder through the call
// layer. Boolean options are held as 1 or 0; the library reads them as ZipDll.h says.
class CGUnzipFiles {
public:
    explicit CGUnzipFiles(CodeModule &module);

    bool ExtractNewer() const { return extractNewer_ == 1; }
    void setExtractNewer(bool bExtractNewer) { extractNewer_ = bExtractNewer ? 1 : 0; }
    bool SpaceToUnderScore() const { return spaceToUnderScore_ == 1; }
    void setSpaceToUnderScore(bool bConvert) { spaceToUnderScore_ = bConvert ? 1 : 0; }
    bool PromptOverwrite() const { return promptOverwrite_ == 1; }
    void setPromptOverwrite(bool bPrompt) { promptOverwrite_ = bPrompt ? 1 : 0; }
    int32_t MessageLevel() const { return messageLevel_; }
    void setMessageLevel(int32_t iLevel) { messageLevel_ = iLevel; }
    bool WriteToStdOut() const { return writeToStdOut_ == 1; }
    void setWriteToStdOut(bool bWrite) { writeToStdOut_ = bWrite ? 1 : 0; }
    bool TestZip() const { return testZip_ == 1; }
    void setTestZip(bool bTest) { testZip_ = bTest ? 1 : 0; }
    int32_t ExtractList() const { return extractList_; }
    void setExtractList(int32_t zExType) { extractList_ = zExType; }
    bool ExtractOnlyNewer() const { return extractOnlyNewer_ == 1; }
    void setExtractOnlyNewer(bool bOnlyNewer) { extractOnlyNewer_ = bOnlyNewer ? 1 : 0; }
    bool DisplayComment() const { return displayComment_ == 1; }
    void setDisplayComment(bool bDisplay) { displayComment_ = bDisplay ? 1 : 0; }
    bool HonorDirectories() const { return honorDirectories_ == 1; }
    void setHonorDirectories(bool bHonor) { honorDirectories_ = bHonor ? 1 : 0; }
    bool OverWriteFiles() const { return overWriteFiles_ == 1; }
    void setOverWriteFiles(bool bOverWrite) { overWriteFiles_ = bOverWrite ? 1 : 0; }
    bool ConvertCRtoCRLF() const { return convertCRtoCRLF_ == 1; }
    void setConvertCRtoCRLF(bool bConvert) { convertCRtoCRLF_ = bConvert ? 1 : 0; }
    bool Verbose() const { return verbose_ == 1; }
    void setVerbose(bool bVerbose) { verbose_ = bVerbose ? 1 : 0; }
    bool CaseSensitive() const { return caseSensitive_ == 1; }
    void setCaseSensitive(bool bCaseSensitive) { caseSensitive_ = bCaseSensitive ? 1 : 0; }
    int32_t Privilege() const { return privilege_; }
    void setPrivilege(int32_t zPriv) { privilege_ = zPriv; }
    // The archive to unpack.
    QString ZipFileName() const { return zipFileName_; }
    void setZipFileName(const QString &sZipFileName) { zipFileName_ = sZipFileName; }
    // The folder to unpack into.
    QString ExtractDir() const { return extractDir_; }
    void setExtractDir(const QString &sExtractDir) { extractDir_ = sExtractDir; }

    // A non-empty argument first replaces ZipFileName or ExtractDir; then RunUnzip unpacks
    // ZipFileName into ExtractDir with the options and its result is returned (0 on success).
    // MessageLevel, ExtractList and Privilege must fit 16 bits (else error 6, overflow). Every
    // error is raised again with the source "CGUnZipFiles::Unzip".
    int32_t Unzip(const QString &sZipFileName = {}, const QString &sExtractDir = {});
    // The text the library printed during the last run of any zip or unzip class.
    QString GetLastMessage() const { return module_.DllMessageText; }

private:
    CodeModule &module_;
    int16_t extractNewer_ = 0;
    int16_t spaceToUnderScore_ = 0;
    int16_t promptOverwrite_ = 0;
    int32_t messageLevel_ = 2;
    int16_t writeToStdOut_ = 0;
    int16_t testZip_ = 0;
    int32_t extractList_ = 0;
    int16_t extractOnlyNewer_ = 0;
    int16_t displayComment_ = 0;
    int16_t honorDirectories_ = 1;
    int16_t overWriteFiles_ = 1;
    int16_t convertCRtoCRLF_ = 0;
    int16_t verbose_ = 0;
    int16_t caseSensitive_ = 1;
    int32_t privilege_ = 0;
    QString zipFileName_;
    QString extractDir_;
};
