#pragma once

#include "CodeModule.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// CGZipFiles: gathers file names and makes one ZIP archive of them through the call layer.
// The name list always starts with the placeholder "querty", which the zip library finds no
// file for; names are keys compared without regard to case.
class CGZipFiles {
public:
    explicit CGZipFiles(CodeModule &module);

    // Handed to the library as its recurse-into-folders flag.
    bool RecurseFolders() const { return recurseFolders_ == 1; }
    void setRecurseFolders(bool bRecurse) { recurseFolders_ = bRecurse ? 1 : 0; }
    // The path of the archive to make.
    QString ZipFileName() const { return zipFileName_; }
    void setZipFileName(const QString &sZipFileName) { zipFileName_ = sZipFileName; }
    // Held and returned; never handed to the library.
    bool Encrypted() const { return encrypted_ == 1; }
    void setEncrypted(bool bEncrypt) { encrypted_ = bEncrypt ? 1 : 0; }
    // Held and returned; never handed to the library.
    bool IncludeSystemFiles() const { return includeSystemFiles_ == 1; }
    void setIncludeSystemFiles(bool bInclude) { includeSystemFiles_ = bInclude ? 1 : 0; }
    // The number of names added (the placeholder not counted).
    int32_t ZipFileCount() const { return int32_t(names_.size()) - 1; }
    // Handed to the library, upper-cased, as its root folder.
    QString RootDirectory() const { return rootDirectory_; }
    void setRootDirectory(const QString &sRootDir) { rootDirectory_ = sRootDir; }
    // Handed to the library as its update flag.
    bool UpdatingZip() const { return updatingZip_ == 1; }
    void setUpdatingZip(bool bUpdating) { updatingZip_ = bUpdating ? 1 : 0; }

    // Appends the name; raises -2147219503 "File is already in Zip List" (source
    // "CGZip::AddFile") when the list holds it, or the name the library would store it under,
    // already in any case (so "/any/folder/QUERTY" meets the placeholder).
    void AddFile(const QString &sFileName);
    // Removes the name; raises -2147219502 "File is not in Zip List" (source
    // "CGZip::RemoveFile") when the list does not hold it in any case.
    void RemoveFile(const QString &sFileName);
    // Hands the names (the placeholder first; at most 100 in all, so 99 added files) to RunZip
    // with RecurseFolders, UpdatingZip and RootDirectory, every other flag 0, and returns its
    // result: 0 on success. Errors (error 9 for a 101st name) are raised again with the source
    // "CGZipFiles::MakeZipFile". The names stay in the list.
    int32_t MakeZipFile();
    // The text the library printed during the last run of any zip or unzip class.
    QString GetLastMessage() const { return module_.DllMessageText; }

private:
    static QString storedName(const QString &name);
    qsizetype indexOf(const QString &name) const;

    CodeModule &module_;
    QStringList names_{QStringLiteral(ZIP_PLACEHOLDER_NAME)};
    int16_t recurseFolders_ = 0;
    QString zipFileName_;
    int16_t encrypted_ = 0;
    int16_t includeSystemFiles_ = 0;
    QString rootDirectory_ = QStringLiteral("\\");
    int16_t updatingZip_ = 0;
};
