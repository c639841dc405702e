/*
 * Implements the zip and unzip entry points over one file-scope state. Each call appends its own
 * name to state.calls, copies what it was handed, drives the caller's callbacks as the state's
 * script says, and returns the scripted result. A test reaches the same state through
 * fakeZipState, fills in the script fields before the call, and reads the recorded fields
 * afterwards. printAll replays the scripted prints through whichever print callback was handed.
 */
#include "FakeZipDll.h"

#include <cstring>

namespace {

// A test resets this state by assigning a fresh FakeZipState through the pointer fakeZipState
// returns.
FakeZipState state;

std::string text(const char *s)
{
    // A null pointer is recorded as "<null>", because building std::string from a null pointer is
    // undefined.
    return s ? std::string(s) : std::string("<null>");
}

template<typename Print>
void printAll(Print print)
{
    for (const FakePrint &p : state.prints) {
        // The length handed is the scripted one, not bytes.size(). A null print callback still
        // lets afterPrint run once per scripted print.
        if (print)
            print(p.bytes.data(), p.length);
        if (state.afterPrint)
            state.afterPrint();
    }
}

}  // namespace

#define FAKE_API extern "C" ZIPDLL_API

FAKE_API FakeZipState *fakeZipState()
{
    return &state;
}

ZIPDLL_API int32_t ZpInit(const ZipCallbacks *callbacks)
{
    state.calls.push_back("ZpInit");
    // ZpArchive later calls the print, comment and password callbacks from this copy, so ZpInit
    // must come first.
    state.zipCallbacks = *callbacks;
    return state.initResult;
}

ZIPDLL_API int32_t ZpSetOptions(const ZipOptions *options)
{
    state.calls.push_back("ZpSetOptions");
    state.zipOptions = *options;
    state.rootDir = text(options->rootDir);
    return state.setOptionsResult;
}

ZIPDLL_API int32_t ZpGetOptions(ZipOptions *options)
{
    state.calls.push_back("ZpGetOptions");
    *options = state.zipOptions;
    return 0;
}

ZIPDLL_API int32_t ZpArchive(int32_t count, const char *zipFile, const ZipNameList *names)
{
    state.calls.push_back("ZpArchive");
    state.count = count;
    state.archive = text(zipFile);
    state.names.clear();
    // Walks every slot of the list, not just count of them, so empty slots show up as "<null>".
    for (const char *name : names->name)
        state.names.push_back(text(name));
    printAll(state.zipCallbacks.print);
    if (state.askComment) {
        std::string buffer(ZIP_COMMENT_SIZE, 'C');
        const char *answer = state.zipCallbacks.comment(buffer.data());
        // Exactly ZIP_COMMENT_SIZE bytes are taken from the answer, so the callback must return at
        // least that many readable bytes.
        state.commentAnswer.assign(answer, ZIP_COMMENT_SIZE);
    }
    if (state.askZipPassword) {
        char buffer[32] = {};
        state.zipPasswordAnswer = state.zipCallbacks.password(buffer, 32, "prompt", "name");
    }
    return state.archiveResult;
}

ZIPDLL_API int32_t UzpVersion2(UnzipVersionInfo *info)
{
    state.calls.push_back("UzpVersion2");
    // Records the raw bytes of the caller's structure, whatever its fields hold.
    state.versionBytes.assign(reinterpret_cast<const char *>(info), sizeof *info);
    return 0;
}

ZIPDLL_API int32_t Wiz_SingleEntryUnzip(int32_t includeCount, const ZipNameList *include,
                                      int32_t excludeCount, const ZipNameList *exclude,
                                      const UnzipOptions *options, UnzipCallbacks *callbacks)
{
    state.calls.push_back("Wiz_SingleEntryUnzip");
    state.includeCount = includeCount;
    state.excludeCount = excludeCount;
    state.listsEmpty = true;
    for (int i = 0; i < ZIP_NAME_SLOTS; ++i)
        state.listsEmpty = state.listsEmpty && !include->name[i] && !exclude->name[i];
    state.unzipOptions = *options;
    state.zipFile = text(options->zipFile);
    state.extractDir = text(options->extractDir);
    state.unzipCallbacks = *callbacks;
    printAll(callbacks->print);
    for (const std::string &name : state.replaceNames)
        state.replaceAnswers.push_back(callbacks->replace(name.c_str()));
    for (const int32_t size : state.passwordSizes) {
        // The buffer is filled with 'X' beforehand and kept afterwards, so a test can see which
        // bytes the callback overwrote.
        std::string buffer(size_t(size), 'X');
        state.passwordAnswers.push_back(
            callbacks->password(buffer.data(), size, "Enter password", "entry"));
        state.passwordBuffers.push_back(buffer);
    }
    // The message and service callbacks are called on every run with fixed values, so both must be
    // set.
    callbacks->message(1, 1, 0, 1, 1, 2024, 0, 0, '-', "entry", "Stored", 0, 0);
    state.serviceAnswer = callbacks->service("entry", 1);
    return state.unzipResult;
}
