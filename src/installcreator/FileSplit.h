#pragma once

#include "installcreator/zip/SupportLibrary.h"

#include <QString>
#include <cstdint>

struct FileSplitObject;

// The file splitter's control FileSplitter.FileSplit in FILESPLITTER.OCX, loaded from the
// program folder at the first use of a member and bound by the members' dispatch ids. What the
// control reports is raised as vb::Error with its number and text; the library's own load
// failures as SupportLibrary raises them.
class FileSplit {
public:
    FileSplit();
    ~FileSplit();
    FileSplit(const FileSplit &) = delete;
    FileSplit &operator=(const FileSplit &) = delete;

    void setFragmentCount(int16_t count);
    void setJoinTargetFile(const QString &path);
    void setSplitSourceFile(const QString &path);
    void Split();
    void Join();

private:
    FileSplitObject *object();
    void check(int32_t result);
    void putText(int32_t dispId, const QString &value);
    void invoke(int32_t dispId);

    SupportLibrary library_;
    FileSplitObject *object_ = nullptr;
};
