/*
 * Loads zip32.dll and Unzip32.dll by path with dlopen, hands them callbacks that write into one
 * process-wide Recorder, and builds ZIP archives byte by byte with zlib for them to read. unzip
 * and zip resolve their entry points once and keep them in statics, then fill the name lists and
 * option structs for each call. A test sets the Recorder's queues (passwords, replace answers,
 * comment, stop point) before a run and reads what was printed, listed or serviced afterwards;
 * nothing in this header clears that state. makeZip writes the local headers, the central
 * directory and the end record in that order, so the offsets it records stay correct.
 */
#pragma once

// What the tests of zip32.dll and Unzip32.dll share: the libraries loaded from the program folder
// by their C interface, callbacks that record, a writer of small ZIP archives with any name,
// mode, encryption or damage, and a runner for the standard tools.

#include "components/ZipDll.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <dlfcn.h>
#include <string>
#include <zlib.h>

namespace zipdll {

inline QString programFolder()
{
    // Empty when the variable is unset, which leaves a library path that starts with a bare slash.
    return qEnvironmentVariable("HOXLEY_PROGRAM_DIR");
}

// A function of a library in the program folder.
template<typename F>
F function(const char *library, const char *name)
{
    const QString path = programFolder() + "/" + library;
    // Opens the library again on every call; a repeated dlopen of the same file returns the same
    // handle. The result is null when either the library or the symbol is missing.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

// ---- Callbacks that record ----------------------------------------------------------------

struct Recorder {
    QByteArray printed;
    // Each ask takes the front answer; once the queue is empty, UZ_PASSWORD_NONE is returned.
    std::deque<std::string> passwords;  // answers; none left: no password
    int passwordAsks = 0;
    std::deque<int32_t> replaceAnswers;  // UZ_REPLACE_YES once empty
    QStringList replaced;
    QStringList listed;  // "<kind> <name> <method>"
    std::string comment;  // the zip comment callback's answer
    QStringList serviced;  // "<name> <size>" of every zip service call
    // Example: with 2, the second service call returns 1 and the first returns 0; with 0 no call
    // stops the run, because the count is at least 1 once appended.
    int stopAtService = 0;  // the zip service call (1: the first) that stops the run; 0: none
    int threadsInService = 0;  // the most threads the process had in a zip service call
};

// The threads of this process.
inline int threadCount()
{
    // Counts the entries under /proc/self/task, one per thread, so this works only on Linux.
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

inline Recorder &recorder()
{
    // One Recorder per process, shared by every test and every callback.
    static Recorder r;
    return r;
}

inline int32_t recordPrint(const char *text, uint32_t length)
{
    recorder().printed.append(text, qsizetype(length));
    return 0;
}

inline int32_t recordPassword(char *buffer, int32_t size, const char *, const char *)
{
    Recorder &r = recorder();
    ++r.passwordAsks;
    if (r.passwords.empty())
        return UZ_PASSWORD_NONE;
    const std::string p = r.passwords.front();
    r.passwords.pop_front();
    // Copies at most size minus 1 characters and always terminates, so a password longer than the
    // buffer arrives cut short.
    qstrncpy(buffer, p.c_str(), uint(size));
    return UZ_PASSWORD_GIVEN;
}

inline int32_t recordReplace(const char *path)
{
    Recorder &r = recorder();
    // The path is recorded before the answer is chosen, so every ask is listed whatever it is
    // answered.
    r.replaced << QString::fromLocal8Bit(path);
    if (r.replaceAnswers.empty())
        return UZ_REPLACE_YES;
    const int32_t a = r.replaceAnswers.front();
    r.replaceAnswers.pop_front();
    return a;
}

inline void recordMessage(uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                          uint32_t, char kind, const char *name, const char *method, uint32_t,
                          char)
{
    // Only kind, name and method are kept; the sizes, ratio and time arguments are ignored.
    recorder().listed << QString("%1 %2 %3").arg(QChar(kind), name, method);
}

inline int32_t recordService(const char *name, uint64_t size)
{
    Recorder &r = recorder();
    r.serviced << QString("%1 %2").arg(QString::fromLocal8Bit(name)).arg(size);
    r.threadsInService = std::max(r.threadsInService, threadCount());
    // Stores the highest thread count seen across all service calls, not the count during the
    // latest one.
    return r.serviced.size() == r.stopAtService;
}

inline char *recordComment(char *buffer)
{
    qstrncpy(buffer, recorder().comment.c_str(), ZIP_COMMENT_SIZE);
    return buffer;
}

inline UnzipCallbacks unzipCallbacks()
{
    // Zero-initialised, so every callback not set here is null.
    UnzipCallbacks c{};
    c.print = recordPrint;
    c.replace = recordReplace;
    c.password = recordPassword;
    c.message = recordMessage;
    return c;
}

// The options the setup program's unpacking uses, at message level 1.
inline UnzipOptions unzipOptions(const QByteArray &zipFile, const QByteArray &extractDir)
{
    UnzipOptions o{};
    o.MessageLevel = 1;
    o.HonorDirectories = 1;
    o.OverWriteFiles = 1;
    o.CaseSensitive = 1;
    o.zipFile = zipFile.constData();
    o.extractDir = extractDir.constData();
    return o;
}

inline int32_t unzip(const UnzipOptions &o, const QStringList &include = {},
                     const QStringList &exclude = {})
{
    // Resolved once per process; if the library or its symbol is missing, every call returns -1.
    static const auto run = function<Wiz_SingleEntryUnzipFn>("Unzip32.dll", "Wiz_SingleEntryUnzip");
    // Holds the encoded names so that the pointers placed in the name lists stay valid until run
    // returns.
    std::vector<QByteArray> bytes;
    ZipNameList in{}, ex{};
    for (int i = 0; i < include.size(); ++i)
        in.name[i] = bytes.emplace_back(include[i].toLocal8Bit()).constData();
    for (int i = 0; i < exclude.size(); ++i)
        ex.name[i] = bytes.emplace_back(exclude[i].toLocal8Bit()).constData();
    UnzipCallbacks callbacks = unzipCallbacks();
    return run ? run(int32_t(include.size()), &in, int32_t(exclude.size()), &ex, &o, &callbacks)
               : -1;
}

// Runs zip32.dll on the names with the options, its callbacks recording.
inline int32_t zip(const QString &zipFile, const QStringList &names, ZipOptions options = {})
{
    // All three must resolve, or zip returns -1 without calling anything.
    static const auto init = function<ZpInitFn>("zip32.dll", "ZpInit");
    static const auto set = function<ZpSetOptionsFn>("zip32.dll", "ZpSetOptions");
    static const auto archive = function<ZpArchiveFn>("zip32.dll", "ZpArchive");
    if (!init || !set || !archive)
        return -1;
    const ZipCallbacks callbacks{recordPrint, recordPassword, recordComment, recordService};
    // Callbacks are installed first and the options set next, so the archive call runs with both
    // in place.
    init(&callbacks);
    set(&options);
    std::vector<QByteArray> bytes;
    ZipNameList list{};
    for (int i = 0; i < names.size(); ++i)
        list.name[i] = bytes.emplace_back(names[i].toLocal8Bit()).constData();
    // The encoded archive path is a temporary that lives until the end of this full expression,
    // which covers the call.
    return archive(int32_t(names.size()), zipFile.toLocal8Bit().constData(), &list);
}

// ---- A writer of test archives ------------------------------------------------------------

struct TestEntry {
    TestEntry(QByteArray n, QByteArray d, uint32_t m = 0100644)
        : name(std::move(n)), data(std::move(d)), mode(m)
    {
    }
    TestEntry &encrypted(const QByteArray &p) { password = p; return *this; }
    TestEntry &damaged() { badCrc = true; return *this; }
    TestEntry &withMethod(uint16_t m) { method = m; return *this; }
    TestEntry &text() { internal = 1; return *this; }

    QByteArray name;
    QByteArray data;
    uint32_t mode;           // Unix mode; 0 for an entry made on DOS
    QByteArray password;     // traditional encryption when set
    bool badCrc = false;
    uint16_t method = 0;     // 0 stored, 8 deflated here, anything else stored as it is
    uint16_t internal = 0;   // 1 marks a text entry
    // Packed in the DOS layout: year since 1980 in bits 25 and up, month at 21, day at 16, hour at
    // 11.
    uint32_t dosTime = (40u << 25) | (6u << 21) | (15u << 16) | (12u << 11);  // 2020-06-15 12:00
};

struct ZipKeys {
    // The three keys of traditional ZIP encryption, starting from their standard initial values.
    uint32_t k[3] = {0x12345678u, 0x23456789u, 0x34567890u};
    void update(unsigned char c)
    {
        const z_crc_t *t = get_crc_table();
        // Mixes one plaintext byte into the keys through zlib's CRC-32 table, the key update of
        // that scheme.
        k[0] = uint32_t(t[(k[0] ^ c) & 0xff] ^ (k[0] >> 8));
        k[1] = (k[1] + (k[0] & 0xff)) * 134775813u + 1;
        k[2] = uint32_t(t[(k[2] ^ (k[1] >> 24)) & 0xff] ^ (k[2] >> 8));
    }
    explicit ZipKeys(const QByteArray &password)
    {
        for (const char c : password)
            update(uchar(c));
    }
    unsigned char stream() const
    {
        // Derives the next keystream byte from key 2 alone, without changing any key.
        const unsigned t = (k[2] & 0xffff) | 2;
        return uchar((t * (t ^ 1)) >> 8);
    }
};

// The fixed encryption header of the writer: its last byte is the CRC's high byte.
inline QByteArray encryptionHeader(uint32_t crc)
{
    QByteArray h;
    // Eleven fixed bytes, so a header depends only on the CRC; a real writer would use random
    // bytes here.
    for (int i = 0; i < 11; ++i)
        h += char(i * 37 + 5);
    return h + char(crc >> 24);
}

inline QByteArray encrypt(const QByteArray &plain, const QByteArray &password)
{
    ZipKeys keys(password);
    QByteArray out = plain;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const uchar p = uchar(plain[i]);
        // Each byte is XORed with the keystream, and then the plain byte, not the cipher byte,
        // updates the keys, as the scheme requires.
        out[i] = char(p ^ keys.stream());
        keys.update(p);
    }
    return out;
}

// Whether `candidate` decrypts the writer's header, encrypted with `password`, to one that ends
// with the check byte.
inline bool passesCheck(const QByteArray &candidate, const QByteArray &password, uint32_t crc)
{
    ZipKeys keys(candidate);
    const QByteArray encrypted = encrypt(encryptionHeader(crc), password);
    uchar last = 0;
    for (const char c : encrypted) {
        // Decrypts with the candidate's keys and feeds each decrypted byte back, so last ends as
        // the decrypted check byte; a wrong candidate passes when that byte happens to match.
        last = uchar(c) ^ keys.stream();
        keys.update(last);
    }
    return last == uchar(crc >> 24);
}

inline QByteArray rawDeflate(const QByteArray &data)
{
    z_stream z{};
    // Negative window bits give raw deflate data with no zlib header or trailer, which is what ZIP
    // method 8 stores.
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Sized by deflateBound, so the single Z_FINISH call below has room to finish the whole
    // stream.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

inline void put16(QByteArray &b, uint32_t v)
{
    // Little-endian, as every ZIP field is: the low byte comes first.
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}

inline void put32(QByteArray &b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

inline QByteArray makeZip(const std::vector<TestEntry> &entries, const QByteArray &comment = {})
{
    QByteArray out, central;
    for (const TestEntry &e : entries) {
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()),
                                      uInt(e.data.size())));
        // Method 8 is compressed here; any other method stores the bytes as they are, under that
        // method number.
        QByteArray stored = e.method == 8 ? rawDeflate(e.data) : e.data;
        if (!e.password.isEmpty())
            stored = encrypt(encryptionHeader(crc) + stored, e.password);
        if (e.badCrc)
            crc ^= 0x00ff0000u;
        const uint32_t flag = e.password.isEmpty() ? 0 : 1;
        // Taken before the local header is written, so the central entry points at its start.
        const uint32_t offset = uint32_t(out.size());
        // Local file header.
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flag);
        put16(out, e.method);
        put32(out, e.dosTime);
        put32(out, crc);
        put32(out, uint32_t(stored.size()));
        put32(out, uint32_t(e.data.size()));
        put16(out, uint32_t(e.name.size()));
        put16(out, 0);
        out += e.name + stored;

        // Central directory entry, repeating the local header's fields.
        put32(central, 0x02014b50);
        // With a mode, the high byte names Unix as the host so readers take the mode from the
        // upper 16 bits of the external attributes; with none, the entry reads as made on DOS.
        put16(central, e.mode ? (3 << 8) | 30 : 20);
        put16(central, 20);
        put16(central, flag);
        put16(central, e.method);
        put32(central, e.dosTime);
        put32(central, crc);
        put32(central, uint32_t(stored.size()));
        put32(central, uint32_t(e.data.size()));
        put16(central, uint32_t(e.name.size()));
        // Writes both 16-bit lengths as zero in one 32-bit field.
        put32(central, 0);  // extra and comment lengths
        put16(central, 0);  // disk
        put16(central, e.internal);
        put32(central, e.mode << 16);
        put32(central, offset);
        central += e.name;
    }
    // The central directory starts right after the last entry's data.
    const uint32_t centralAt = uint32_t(out.size());
    out += central;
    // End-of-central-directory record: both disk numbers are zero, and the entry counts for this
    // disk and in total are equal.
    put32(out, 0x06054b50);
    put32(out, 0);
    put16(out, uint32_t(entries.size()));
    put16(out, uint32_t(entries.size()));
    put32(out, uint32_t(central.size()));
    put32(out, centralAt);
    put16(out, uint32_t(comment.size()));
    // The comment length was written just before, so the comment must end the archive.
    return out + comment;
}

// ---- Files and tools ----------------------------------------------------------------------

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so a path into a new folder can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

inline QString runTool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 60 seconds; stdout is read even if the tool has not finished by then.
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Every path below `root` with its kind: "f" file, "d" folder, "l" link; sorted.
inline QStringList tree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // The link test comes first because QFileInfo::isDir follows links, which would report a
        // link to a folder as "d".
        const QString kind = info.isSymLink() ? "l" : info.isDir() ? "d" : "f";
        out << kind + " " + QDir(root).relativeFilePath(info.filePath());
    }
    // Sorted so that the listing order does not depend on the file system.
    out.sort();
    return out;
}

}  // namespace zipdll
