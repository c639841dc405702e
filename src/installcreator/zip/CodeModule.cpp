/*
 * Runs zip32.dll and Unzip32.dll on behalf of CodeModule. Each run turns the caller's QStrings
 * into local 8-bit byte arrays that stay alive for the whole call, fills the libraries' option and
 * callback records, and binds the entry points by name through SupportLibrary. While a run is in
 * progress, ActiveRun points activeModule at the module. The static callbacks get no context of
 * their own, so they use it to append printed text to DllMessageText and UnzipPrintText and to ask
 * the module's ZipPrompts about overwrites and passwords. Each callback catches its own errors so
 * that no C++ exception travels back into the C library.
 */
#include "CodeModule.h"

#include "platform/vb/Error.h"
#include "platform/vb/Events.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// The longest texts the callbacks take.
constexpr uint32_t zipPrintLimit = 4097;
constexpr uint32_t unzipPrintLimit = 32801;
constexpr uint32_t replaceNameLimit = 256;

const char passwordPrompt[] = "Please Enter The Password!";
const char replaceTitle[] = "RunUnzip32 - File Already Exists!";

// The module whose run is in progress: the libraries' callbacks carry no context of their own.
CodeModule *activeModule = nullptr;

// Sets activeModule for the lifetime of a run and puts back whatever was there before. A run
// started from inside another run's callback therefore hands the slot back to the outer module
// when it ends, and an exception leaving the run still restores it.
class ActiveRun {
public:
    explicit ActiveRun(CodeModule &module) : previous_(activeModule) { activeModule = &module; }
    ~ActiveRun() { activeModule = previous_; }
    ActiveRun(const ActiveRun &) = delete;
    ActiveRun &operator=(const ActiveRun &) = delete;

private:
    CodeModule *previous_;
};

// A text from a library: its bytes up to the first zero byte, at most `length` and `limit`.
QString takeText(const char *text, uint32_t length, uint32_t limit)
{
    if (!text)
        return {};
    // Example: with length 10 and the text "abc", a zero byte, then six more bytes, most is 10 and
    // memchr finds the zero at 3, so 3 bytes become the QString; with no zero in range, all 10 are
    // taken.
    const size_t most = std::min(length, limit);
    const void *zero = std::memchr(text, 0, most);
    const size_t n = zero ? size_t(static_cast<const char *>(zero) - text) : most;
    return QString::fromLocal8Bit(text, qsizetype(n));
}

QByteArray ansi(const QString &text)
{
    return text.toLocal8Bit();
}

// Overwrites a text that held a password.
void wipe(QByteArray &bytes)
{
    // explicit_bzero is used rather than memset because the compiler may drop a plain store to
    // memory that is about to be released.
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString &text)
{
    // The characters are overwritten in place before the text is released.
    text.fill(QChar(0));
    text.clear();
}

// A blank-filled text field of the version record, ended by one zero byte.
template<size_t N>
void blankField(char (&field)[N])
{
    // For N = 5 the field becomes four blanks and a zero.
    std::memset(field, ' ', N - 1);
    field[N - 1] = '\0';
}

UnzipVersionInfo versionRecord()
{
    UnzipVersionInfo info{};
    info.length = sizeof info;
    info.flag = 0;
    blankField(info.betaLevel);
    blankField(info.date);
    blankField(info.zlibVersion);
    return info;
}

}  // namespace

// The callbacks the libraries call. None lets an error out: a step that fails is skipped.
struct CodeModuleCallbacks {
    static int32_t ZipPrintCallback(const char *text, uint32_t length)
    {
        try {
            // The text is appended with no separator; with no active module it is dropped.
            if (activeModule)
                activeModule->DllMessageText += takeText(text, length, zipPrintLimit);
        } catch (...) {
        }
        try {
            // doEvents lets the program's windows update while the zip library works on this
            // thread; it runs even when appending failed.
            vb::doEvents();
        } catch (...) {
        }
        return 0;
    }

    static int32_t ZipPasswordCallback(char *, int32_t, const char *, const char *) { return 1; }

    static char *ZipCommentCallback(char *comment)
    {
        static char copy[ZIP_COMMENT_SIZE];
        if (comment)
            std::memcpy(copy, comment, sizeof copy);
        copy[0] = '\0';
        return copy;
    }

    static int32_t UnzipPrintCallback(const char *text, uint32_t length)
    {
        try {
            if (!activeModule)
                return 0;
            QString taken = takeText(text, length, unzipPrintLimit);
            if (taken.startsWith('\n'))
                taken = "\r\n";
            // After each unzip print, DllMessageText is made a copy of UnzipPrintText, so after an
            // unzip run both hold the same text.
            activeModule->UnzipPrintText += taken;
            activeModule->DllMessageText = activeModule->UnzipPrintText;
        } catch (...) {
        }
        return 0;
    }

    static int32_t UnzipReplaceCallback(const char *fileName)
    {
        // Yes is the answer when no run is active or the question fails, so the library then
        // replaces the file.
        ZipPrompts::Answer answer = ZipPrompts::Answer::Yes;
        try {
            if (activeModule) {
                // The name is read as at most 256 bytes, up to its first zero byte.
                const QString file = takeText(fileName, replaceNameLimit, replaceNameLimit);
                answer = activeModule->prompts_.askYesNoCancel("Overwrite " + file + "?",
                                                               replaceTitle);
            }
        } catch (...) {
        }
        // A message box closed without a button answers Cancel, which reaches the library as
        // UZ_REPLACE_CANCEL.
        switch (answer) {
        case ZipPrompts::Answer::No: return UZ_REPLACE_NO;
        case ZipPrompts::Answer::Cancel: return UZ_REPLACE_CANCEL;
        default: return UZ_REPLACE_YES;
        }
    }

    static int32_t UnzipPasswordCallback(char *buffer, int32_t size, const char *, const char *)
    {
        int32_t answer = UZ_PASSWORD_NONE;
        try {
            // Once the user has left the field empty, later password requests in the same run
            // return UZ_PASSWORD_NONE without asking again; RunUnzip resets the flag when a run
            // begins.
            if (!activeModule || activeModule->PasswordRefused == 1)
                return answer;
            QString typed = activeModule->prompts_.askPassword(passwordPrompt);
            if (typed.isEmpty()) {
                activeModule->PasswordRefused = 1;
                return answer;
            }
            // The typed text is converted to bytes and the QString is wiped at once, so only the
            // byte copy is left to wipe after the buffer is filled.
            QByteArray bytes = ansi(typed);
            wipe(typed);
            if (buffer && size > 0) {
                std::memset(buffer, 0, size_t(size));
                // size - 1 leaves room for the ending zero. With size 81 and a 100-byte password,
                // 80 bytes are copied and buffer[80] is set to zero. A null buffer or a size of 0
                // leaves the answer as NONE.
                const size_t n = std::min(size_t(bytes.size()), size_t(size) - 1);
                std::memcpy(buffer, bytes.constData(), n);
                buffer[n] = '\0';
                answer = UZ_PASSWORD_GIVEN;
            }
            wipe(bytes);
        } catch (...) {
        }
        return answer;
    }

    static void UnzipMessageCallback(uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                     uint32_t, uint32_t, char, const char *, const char *,
                                     uint32_t, char)
    {
    }

    static int32_t UnzipServiceCallback(const char *, uint64_t) { return 0; }
};

CodeModule::CodeModule(ZipPrompts &prompts) : prompts_(prompts) {}

int32_t CodeModule::RunZip(int16_t nameCount, const QString &zipFileName,
                           const ZipNameArray &names, const RunZipFlags &flags,
                           const QString &rootDir)
{
    using C = CodeModuleCallbacks;
    // Cleared before ActiveRun is set, so no text from an earlier run survives; this run's texts
    // and any error description are appended to it.
    DllMessageText.clear();
    const ActiveRun run(*this);

    const ZipCallbacks callbacks{C::ZipPrintCallback, C::ZipPasswordCallback,
                                 C::ZipCommentCallback, nullptr};
    // Only these option slots are copied from flags; every other slot stays 0 from the
    // value-initialised options.
    static constexpr int passed[] = {1, 2, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    ZipOptions options{};
    for (const int slot : passed)
        options.flag[slot] = flags.slot[size_t(slot)];
    options.level = 0;
    options.date = nullptr;
    // root, archive and nameBytes own the bytes whose pointers go into options and list, so they
    // must live until ZpArchive returns.
    const QByteArray root = ansi(rootDir.toUpper());
    options.rootDir = root.constData();

    const QByteArray archive = ansi(zipFileName);
    std::array<QByteArray, ZIP_NAME_SLOTS> nameBytes;
    ZipNameList list{};
    // Each name keeps its slot index, so an empty slot leaves a null pointer at that place in
    // list; nameCount tells ZpArchive how many names to read.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty())
            continue;
        nameBytes[i] = ansi(names[i]);
        list.name[i] = nameBytes[i].constData();
    }

    try {
        // Each bind can throw vb::Error when the library is not yet loaded or lacks the function.
        // The results of ZpInit and ZpSetOptions are overwritten, so only ZpArchive's result
        // reaches the caller.
        int32_t result = zip32_.bind<ZpInitFn>("ZpInit")(&callbacks);
        result = zip32_.bind<ZpSetOptionsFn>("ZpSetOptions")(&options);
        result = zip32_.bind<ZpArchiveFn>("ZpArchive")(nameCount, archive.constData(), &list);
        return result;
    } catch (const vb::Error &e) {
        // The error's description is added to the run's text, and its number (53, 48 or 453 from
        // SupportLibrary) becomes the result.
        DllMessageText += e.description;
        return e.number;
    }
}

int32_t CodeModule::RunUnzip(const QString &zipFileName, const QString &extractDir,
                             const RunUnzipValues &v)
{
    using C = CodeModuleCallbacks;
    try {
        DllMessageText.clear();
        UnzipPrintText.clear();
        // All three are reset before ActiveRun is set, so the callbacks start from empty texts and
        // will ask for a password again.
        PasswordRefused = 0;
        const ActiveRun run(*this);
        const ZipNameList include{}, exclude{};

        const QByteArray archive = ansi(zipFileName);
        const QByteArray folder = ansi(extractDir);
        UnzipOptions options{};
        // Each value is copied by name, so the field order of RunUnzipValues need not match that
        // of UnzipOptions.
        options.ExtractOnlyNewer = v.ExtractOnlyNewer;
        options.SpaceToUnderScore = v.SpaceToUnderScore;
        options.PromptOverwrite = v.PromptOverwrite;
        options.MessageLevel = v.MessageLevel;
        options.WriteToStdOut = v.WriteToStdOut;
        options.TestZip = v.TestZip;
        options.ExtractList = v.ExtractList;
        options.ExtractNewer = v.ExtractNewer;
        options.DisplayComment = v.DisplayComment;
        options.HonorDirectories = v.HonorDirectories;
        options.OverWriteFiles = v.OverWriteFiles;
        options.ConvertCRtoCRLF = v.ConvertCRtoCRLF;
        options.Verbose = v.Verbose;
        options.CaseSensitive = v.CaseSensitive;
        options.Privilege = v.Privilege;
        options.zipFile = archive.constData();
        options.extractDir = folder.constData();

        UnzipCallbacks callbacks{};
        callbacks.print = C::UnzipPrintCallback;
        callbacks.sound = nullptr;
        callbacks.replace = C::UnzipReplaceCallback;
        callbacks.password = C::UnzipPasswordCallback;
        callbacks.message = C::UnzipMessageCallback;
        callbacks.service = C::UnzipServiceCallback;

        // UzpVersion2 gets the blank record built by versionRecord; nothing it writes back is
        // read.
        UnzipVersionInfo version = versionRecord();
        unzip32_.bind<UzpVersion2Fn>("UzpVersion2")(&version);
        return unzip32_.bind<Wiz_SingleEntryUnzipFn>("Wiz_SingleEntryUnzip")(
            0, &include, 0, &exclude, &options, &callbacks);
    } catch (const vb::Error &e) {
        throw vb::Error(e.number, "CodeModule::RunUnzip", e.description);
    } catch (const std::exception &e) {
        throw vb::Error(vb::errInvalidCall, "CodeModule::RunUnzip", e.what());
    }
}
