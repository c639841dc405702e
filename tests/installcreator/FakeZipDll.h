#pragma once

// A stand-in for zip32.dll and Unzip32.dll (built as both): it records what the call layer
// hands it and calls the callbacks as the test scripts. Reached through fakeZipState().

#include "components/ZipDll.h"

#include <string>
#include <vector>

struct FakePrint {
    std::string bytes;  // may hold zero bytes
    uint32_t length;    // the length handed with them
};

struct FakeZipState {
    // The script.
    int32_t initResult = 0, setOptionsResult = 0, archiveResult = 0, unzipResult = 0;
    std::vector<FakePrint> prints;  // printed during ZpArchive or Wiz_SingleEntryUnzip
    void (*afterPrint)() = nullptr;
    std::vector<std::string> replaceNames;  // asked of the replace callback
    std::vector<int32_t> passwordSizes;     // buffers offered to the password callback
    bool askComment = false;                // ZpArchive asks the comment callback
    bool askZipPassword = false;            // ZpArchive asks the password callback

    // What the call layer handed over and answered.
    std::vector<std::string> calls;
    ZipCallbacks zipCallbacks{};
    ZipOptions zipOptions{};
    std::string rootDir;
    int32_t count = -1;
    std::string archive;
    std::vector<std::string> names;  // "<null>" for an empty slot
    std::string commentAnswer;       // the 4,097 bytes the comment callback answered
    int32_t zipPasswordAnswer = -1;
    UnzipOptions unzipOptions{};
    std::string zipFile, extractDir;
    UnzipCallbacks unzipCallbacks{};
    int32_t includeCount = -1, excludeCount = -1;
    bool listsEmpty = false;
    std::string versionBytes;  // the 64 bytes handed to UzpVersion2
    std::vector<int32_t> replaceAnswers, passwordAnswers;
    std::vector<std::string> passwordBuffers;  // each whole buffer after the callback
    int32_t serviceAnswer = -1;
};

extern "C" FakeZipState *fakeZipState();
using FakeZipStateFn = FakeZipState *(*)();
