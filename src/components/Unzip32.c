/* Unzip32.dll: extracts, lists and tests ZIP archives (ZipDll.h says what every option means).
 * Entries are read raw through minizip and decrypted and inflated here, so that traditional
 * encryption is read and every byte written is checked against the entry's size and CRC. */
#define _GNU_SOURCE
#include "ZipDll.h"
#include "ZipDllSupport.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* kChunk is the size of each read and inflate buffer (256 KiB); kMaxName bounds an entry's name
   and its extra field; kPasswordTries is how many times the password callback is asked for one
   entry. */
enum { kChunk = 256 << 10, kMaxName = 65535, kPasswordTries = 3 };

/* A folder whose Unix mode is applied after every entry is written: its path below the target, as
   targetPath made it, and its mode masked to 0777. */
typedef struct FolderMode {
    char *path;
    mode_t mode;
} FolderMode;

/* The state of one call to Wiz_SingleEntryUnzip, zeroed at its start and passed to every step;
   `result` only grows through raise, and `stop` ends the walk over the entries after the current
   one. */
typedef struct Run {
    const UnzipOptions *o;
    UnzipCallbacks *cb;
    const char *target; /* extractDir as given, "." when empty */
    int targetFd;       /* -1 when nothing is written to disk */
    int result;
    int stop;
    int replaceAll;
    int havePassword;
    char password[UZ_PASSWORD_SIZE];
    /* `in` holds raw entry bytes and `out` inflated bytes, kChunk each; `converted` holds twice
       kChunk, because toCrLf can turn every byte into two. */
    unsigned char *in, *out, *converted;
    mode_t umask;
    FolderMode *folders;
    size_t folderCount, folderCapacity;
    /* Totals over the matched entries, written to the callbacks at the end of the run and capped
       there to 32 bits. */
    uint64_t totalSize, totalCompressed, entryCount;
    size_t nameMax; /* the longest name part that the target folder takes */
} Run;

/* One central-directory entry with its name and extra field, plus what readEntryInfo derives from
   them: the Unix mode, the kind (folder, link or special) and the modification time. */
typedef struct Entry {
    unz_file_info64 info;
    char name[kMaxName + 1];
    unsigned char extra[kMaxName + 1];
    int unixMode; /* the entry was made on Unix and holds a mode */
    mode_t mode;
    int folder, link, special;
    time_t mtime;
} Entry;

/* g_busy refuses a second run while one is under way, since g_entry and extractEntry's path buffer
   are shared. g_entry is static because it holds two buffers of 64 KiB each. */
static int g_busy;
static Entry g_entry;

/* Keeps the largest code passed in any step, so a later, smaller code never hides an earlier,
   larger one: raising 2 and then 1 leaves 2. */
static void raise(Run *run, int code)
{
    if (code > run->result)
        run->result = code;
}

static void say(const Run *run, int level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
/* Prints through the print callback only when the caller's MessageLevel is at least `level`;
   failures use level 1 and progress lines level 2, so a MessageLevel of 1 shows only failures. */
static void say(const Run *run, int level, const char *format, ...)
{
    if (run->o->MessageLevel < level)
        return;
    va_list args;
    va_start(args, format);
    zdPrintV(run->cb->print, format, args);
    va_end(args);
}

/* Reports a skipped entry and raises the run's result to `code`. */
static void skip(Run *run, int code, const char *name, const char *why)
{
    say(run, 1, "unzip: skipping %s: %s\n", name, why);
    raise(run, code);
}

/* ---- Traditional encryption ---------------------------------------------------------------- */

typedef struct Keys {
    uint32_t k[3];
} Keys;

static uint32_t crcByte(uint32_t crc, unsigned char b)
{
    return (uint32_t)get_crc_table()[(crc ^ b) & 0xff] ^ (crc >> 8);
}

/* Folds one plaintext byte into the three keys; keysInit feeds it the password and decrypt the
   decrypted data, so both drive the same key stream. */
static void keysUpdate(Keys *keys, unsigned char c)
{
    keys->k[0] = crcByte(keys->k[0], c);
    keys->k[1] = (keys->k[1] + (keys->k[0] & 0xff)) * 134775813u + 1;
    keys->k[2] = crcByte(keys->k[2], (unsigned char)(keys->k[1] >> 24));
}

static void keysInit(Keys *keys, const char *password)
{
    keys->k[0] = 0x12345678u;
    keys->k[1] = 0x23456789u;
    keys->k[2] = 0x34567890u;
    for (; *password; ++password)
        keysUpdate(keys, (unsigned char)*password);
}

/* Decrypts in place; each byte's key byte comes from k[2], and the keys then advance with the
   decrypted byte, so the data must pass through in order, chunk after chunk, with the same Keys. */
static void decrypt(Keys *keys, unsigned char *bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned t = (keys->k[2] & 0xffff) | 2;
        bytes[i] ^= (unsigned char)((t * (t ^ 1)) >> 8);
        keysUpdate(keys, bytes[i]);
    }
}

/* Whether the password opens the entry: its decrypted header ends with the check byte. */
static int passwordFits(const char *password, const unsigned char header[12],
                        const Entry *e, Keys *keys)
{
    /* With flag bit 3 the CRC is not known before the data, so the check byte is the high byte of
       the DOS time field; otherwise it is the top byte of the CRC. */
    const unsigned char check = (e->info.flag & 8) ? (unsigned char)(e->info.dosDate >> 8)
                                                   : (unsigned char)(e->info.crc >> 24);
    /* Works on copies, so a wrong password leaves *keys and the header untouched; the keys of a
       right password are handed out ready to decrypt the data that follows the header. */
    Keys k;
    unsigned char h[12];
    keysInit(&k, password);
    memcpy(h, header, sizeof h);
    decrypt(&k, h, sizeof h);
    const int fits = h[11] == check;
    if (fits)
        *keys = k;
    explicit_bzero(&k, sizeof k);
    return fits;
}

/* 1 with the keys of the right password, 0 when none was given, -1 when every one was wrong. */
static int findPassword(Run *run, const Entry *e, const unsigned char header[12], Keys *keys)
{
    /* The password that opened an earlier entry is tried first, so an archive with one password
       asks only once. */
    if (run->havePassword && passwordFits(run->password, header, e, keys))
        return 1;
    for (int attempt = 0; attempt < kPasswordTries; ++attempt) {
        if (!run->cb->password)
            return 0;
        char buffer[UZ_PASSWORD_SIZE];
        memset(buffer, 0, sizeof buffer);
        const int32_t answer = run->cb->password(
            buffer, (int32_t)sizeof buffer,
            attempt ? "Password incorrect, enter it again" : "Enter password", e->name);
        /* The last byte is forced to NUL, so a callback that fills the whole buffer still leaves a
           terminated string. */
        buffer[sizeof buffer - 1] = '\0';
        const int fits = answer == UZ_PASSWORD_GIVEN && passwordFits(buffer, header, e, keys);
        if (fits) {
            /* Remembered for the entries that follow. */
            memcpy(run->password, buffer, sizeof buffer);
            run->havePassword = 1;
        }
        explicit_bzero(buffer, sizeof buffer);
        /* Any answer other than UZ_PASSWORD_GIVEN ends the asking with 0 ("no password"), even
           after wrong tries. */
        if (answer != UZ_PASSWORD_GIVEN)
            return 0;
        if (fits)
            return 1;
    }
    /* Every one of the kPasswordTries answers was given and was wrong. */
    return -1;
}

/* ---- Reading an entry ---------------------------------------------------------------------- */

/* Takes the entry's data as it comes; 0 when it cannot (the run stops). */
typedef int (*Sink)(Run *run, void *context, const unsigned char *data, size_t n);

typedef enum ReadResult { READ_OK, READ_SKIPPED, READ_SINK_FAILED } ReadResult;

/* Loops because one read may return fewer bytes than asked; 0 at the end of the entry or on a read
   error. */
static int readExactly(unzFile uf, unsigned char *to, unsigned n)
{
    unsigned got = 0;
    while (got < n) {
        const int r = unzReadCurrentFile(uf, to + got, n - got);
        if (r <= 0)
            return 0;
        got += (unsigned)r;
    }
    return 1;
}

/* One entry's inflate stream, with the count and CRC of the bytes produced so far; `ended` is set
   once inflate reports the end of the stream. */
typedef struct Decoder {
    Run *run;
    const Entry *e;
    Sink sink;
    void *context;
    z_stream z;
    uint64_t produced;
    uLong crc;
    int ended;
} Decoder;

/* Hands `n` bytes of entry data to the sink; 0 when the entry is longer than it says. */
static int emit(Decoder *d, const unsigned char *data, size_t n, int *sinkFailed)
{
    /* Counted before the sink is called, so bytes beyond the declared size never reach it: with
       100 bytes declared and 60 produced, a piece of 50 makes 110 and fails. */
    d->produced += n;
    if (d->produced > d->e->info.uncompressed_size)
        return 0;
    d->crc = crc32(d->crc, data, (uInt)n);
    /* A pass that produced nothing skips the sink. */
    if (n && !d->sink(d->run, d->context, data, n)) {
        *sinkFailed = 1;
        return 0;
    }
    return 1;
}

/* Inflates one chunk of input into run->out and passes each filled output buffer to emit; an `n`
   of 0 asks inflate to finish with the input it already holds. */
static int inflateChunk(Decoder *d, unsigned char *data, size_t n, int *sinkFailed)
{
    d->z.next_in = data;
    d->z.avail_in = (uInt)n;
    /* Repeats while input remains, since one chunk can inflate to many output buffers; input after
       the end of the stream is ignored. */
    while (!d->ended && (d->z.avail_in > 0 || n == 0)) {
        d->z.next_out = d->run->out;
        d->z.avail_out = kChunk;
        const int status = inflate(&d->z, Z_NO_FLUSH);
        /* Z_BUF_ERROR only means that no progress was possible and is not taken as damage; any
           other status besides Z_OK and Z_STREAM_END fails the entry. */
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return 0;
        if (!emit(d, d->run->out, kChunk - d->z.avail_out, sinkFailed))
            return 0;
        d->ended = status == Z_STREAM_END;
        /* An output buffer that was not filled means inflate needs more input or cannot move, so
           the next chunk is read. */
        if (d->z.avail_out != 0 && (d->z.avail_in == 0 || status == Z_BUF_ERROR))
            break;
    }
    return 1;
}

static ReadResult readData(Decoder *d, unzFile uf, Keys *keys, int encrypted)
{
    const int deflated = d->e->info.compression_method == Z_DEFLATED;
    int sinkFailed = 0, ok = 1, n = 0;
    /* The loop ends when `ok` turns 0, at the end of the raw data (n of 0) or on a read error (n
       below 0). */
    while (ok && (n = unzReadCurrentFile(uf, d->run->in, kChunk)) > 0) {
        if (encrypted)
            decrypt(keys, d->run->in, (size_t)n);
        ok = deflated ? inflateChunk(d, d->run->in, (size_t)n, &sinkFailed)
                      : emit(d, d->run->in, (size_t)n, &sinkFailed);
    }
    if (sinkFailed)
        return READ_SINK_FAILED;
    /* When all input is read but inflate has not reported the end of the stream, one last call
       with no input must end it, else the entry is damaged. */
    if (ok && n == 0 && deflated && !d->ended)
        ok = inflateChunk(d, d->run->in, 0, &sinkFailed) && d->ended;
    /* The entry passes only when the bytes produced match both its declared size and its CRC, so
       truncated, padded or altered data is skipped with UZ_ERR. */
    if (!ok || n < 0 || d->produced != d->e->info.uncompressed_size || d->crc != d->e->info.crc) {
        skip(d->run, UZ_ERR, d->e->name, "bad CRC or damaged data");
        return READ_SKIPPED;
    }
    return READ_OK;
}

/* Reads one entry through raw minizip access, checks the password when the entry is encrypted and
   streams the checked data to `sink`; READ_SINK_FAILED means the sink refused, READ_SKIPPED that
   the entry was reported and passed over. */
static ReadResult readEntry(Run *run, unzFile uf, const Entry *e, Sink sink, void *context)
{
    const unz_file_info64 *info = &e->info;
    const int encrypted = info->flag & 1;
    /* Only stored (method 0) and deflated entries are read. */
    if (info->compression_method != 0 && info->compression_method != Z_DEFLATED) {
        skip(run, UZ_WARN, e->name, "unsupported compression method");
        return READ_SKIPPED;
    }
    /* Flag bit 6 marks strong encryption, which the traditional decryption here cannot read. */
    if (encrypted && (info->flag & 0x40)) {
        skip(run, UZ_WARN, e->name, "unsupported encryption");
        return READ_SKIPPED;
    }
    int method = 0, level = 0;
    /* The last argument asks for raw data, so minizip neither inflates nor decrypts; both are done
       here. */
    if (unzOpenCurrentFile2(uf, &method, &level, 1) != UNZ_OK) {
        skip(run, UZ_ERR, e->name, "cannot be read");
        return READ_SKIPPED;
    }
    Keys keys;
    unsigned char header[12];
    ReadResult result = READ_OK;
    if (encrypted) {
        /* -2 marks an encryption header that could not be read, kept apart from findPassword's 0
           and -1 to pick the code and the message. */
        const int found = readExactly(uf, header, sizeof header)
            ? findPassword(run, e, header, &keys) : -2;
        if (found != 1) {
            skip(run, found == -2 ? UZ_ERR : UZ_BADPWD, e->name,
                 found == -2 ? "cannot be read" : found ? "incorrect password" : "no password");
            result = READ_SKIPPED;
        }
    }
    if (result == READ_OK) {
        Decoder d;
        memset(&d, 0, sizeof d);
        d.run = run;
        d.e = e;
        d.sink = sink;
        d.context = context;
        d.crc = crc32(0, NULL, 0);
        /* Negative window bits select raw deflate, the form ZIP stores without a zlib header. */
        if (method == Z_DEFLATED && inflateInit2(&d.z, -MAX_WBITS) != Z_OK) {
            skip(run, UZ_MEM, e->name, "out of memory");
            result = READ_SKIPPED;
        } else {
            result = readData(&d, uf, &keys, encrypted);
            if (method == Z_DEFLATED)
                inflateEnd(&d.z);
        }
    }
    /* The keys are wiped on every path, whether or not the entry was encrypted or read. */
    explicit_bzero(&keys, sizeof keys);
    unzCloseCurrentFile(uf);
    return result;
}

/* ---- Sinks --------------------------------------------------------------------------------- */

static int discardSink(Run *run, void *context, const unsigned char *data, size_t n)
{
    (void)run, (void)context, (void)data, (void)n;
    return 1;
}

/* Used when writing to standard output: data goes to the print callback in the pieces it arrives
   in. */
static int printSink(Run *run, void *context, const unsigned char *data, size_t n)
{
    (void)context;
    if (run->cb->print)
        run->cb->print((const char *)data, (uint32_t)n);
    return 1;
}

/* The temporary file of one entry being extracted. */
typedef struct FileOut {
    int fd;
    int text;      /* convert line ends to CR LF */
    int pendingCR; /* the last byte written was a CR */
} FileOut;

/* Retries after EINTR; a write of 0 bytes counts as a failure, so the loop cannot spin. */
static int writeAll(int fd, const unsigned char *data, size_t n)
{
    while (n) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return 0;
        data += w;
        n -= (size_t)w;
    }
    return 1;
}

/* Lone LF and lone CR become CR LF; `converted` holds twice a chunk. */
static size_t toCrLf(FileOut *f, const unsigned char *data, size_t n, unsigned char *out)
{
    /* Worked cases: "a\nb" becomes "a\r\nb", "a\rb" also becomes "a\r\nb", and "\r\n" stays as it
       is; pendingCR carries across calls, so a CR LF split between two chunks is not doubled. */
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = data[i];
        if (f->pendingCR && c != '\n')
            out[o++] = '\n';
        if (c == '\n' && !f->pendingCR)
            out[o++] = '\r';
        out[o++] = c;
        f->pendingCR = c == '\r';
    }
    return o;
}

static int fileSink(Run *run, void *context, const unsigned char *data, size_t n)
{
    FileOut *f = context;
    if (!f->text)
        return writeAll(f->fd, data, n);
    while (n) {
        /* Pieces of at most kChunk keep the converted bytes within run->converted, which holds 2 *
           kChunk. */
        const size_t part = n < kChunk ? n : kChunk;
        if (!writeAll(f->fd, run->converted, toCrLf(f, data, part, run->converted)))
            return 0;
        data += part;
        n -= part;
    }
    return 1;
}

/* ---- Names and folders --------------------------------------------------------------------- */

enum NameRule { NAME_OK, NAME_REFUSED, NAME_TOO_LONG, NAME_SKIPPED };

/* A name part that is not empty and is neither "." nor "..". */
static int plainPart(const char *p, size_t n)
{
    return n && !(n == 1 && p[0] == '.') && !(n == 2 && p[0] == '.' && p[1] == '.');
}

/* A drive prefix such as "C:x" or "c:". */
static int beginsWithDrive(const char *p)
{
    return isalpha((unsigned char)p[0]) && p[1] == ':';
}

/* Whether each part of the path ("/" between parts) is one the target folder takes. */
static int partsFit(const Run *run, const char *path)
{
    for (const char *p = path; *p;) {
        const char *end = strchr(p, '/');
        const size_t len = end ? (size_t)(end - p) : strlen(p);
        /* With a nameMax of 255, one part of 300 bytes fails the whole path. */
        if (len > run->nameMax)
            return 0;
        p += len + (end ? 1 : 0);
    }
    return 1;
}

/* The path below the target folder that the entry is written to ("/" between parts). */
static enum NameRule targetPath(const Run *run, const Entry *e, char *out)
{
    /* out holds kMaxName + 1 bytes, as e->name does, so the copy fits. */
    strcpy(out, e->name);
    for (char *p = out; *p; ++p) {
        if (*p == '\\')
            *p = '/';
    }
    size_t n = strlen(out);
    /* A folder's trailing slash is dropped, so its last part is checked like any other. */
    if (e->folder && n && out[n - 1] == '/')
        out[--n] = '\0';
    /* A name that begins with a drive is refused whether or not its folders are kept. */
    if (beginsWithDrive(out))
        return NAME_REFUSED;
    /* Without HonorDirectories, folder entries create nothing and a file keeps only its last part:
       "a/b/c.txt" becomes "c.txt"; a last part of "", "." or ".." is refused. */
    if (!run->o->HonorDirectories) {
        if (e->folder)
            return NAME_SKIPPED;
        const char *leaf = strrchr(out, '/');
        leaf = leaf ? leaf + 1 : out;
        memmove(out, leaf, strlen(leaf) + 1);
        if (!plainPart(out, strlen(out)) || beginsWithDrive(out))
            return NAME_REFUSED;
    } else {
        /* Absolute names are refused; then every part must be plain, so "a/../b", "a//b" and "./a"
           are all refused. */
        if (!n || out[0] == '/')
            return NAME_REFUSED;
        for (const char *p = out; *p;) {
            const char *end = strchr(p, '/');
            const size_t len = end ? (size_t)(end - p) : strlen(p);
            if (!plainPart(p, len))
                return NAME_REFUSED;
            p += len + (end ? 1 : 0);
            /* A slash that ends the name of a file entry, as in "a/b/", would leave an empty leaf. */
            if (end && !*p)
                return NAME_REFUSED;
        }
    }
    if (!partsFit(run, out))
        return NAME_TOO_LONG;
    /* Applied after the length check; swapping one byte for another keeps every length. */
    if (run->o->SpaceToUnderScore) {
        for (char *p = out; *p; ++p) {
            if (*p == ' ')
                *p = '_';
        }
    }
    return NAME_OK;
}

/* Opens the folders of the first `length` bytes of `path` below the target, one part at a time
 * and never through a link; `create` makes the missing ones. -1 with errno on failure
 * (ELOOP or ENOTDIR when a link or a file is in the way). */
static int openFolders(const Run *run, const char *path, size_t length, int create)
{
    /* Starts from a duplicate, so the caller can always close the result, also when `length` is 0
       and no part is walked; the target's own descriptor stays open. */
    int fd = dup(run->targetFd);
    size_t at = 0;
    while (fd >= 0 && at < length) {
        const char *slash = memchr(path + at, '/', length - at);
        const size_t end = slash ? (size_t)(slash - path) : length;
        char part[kMaxName + 1];
        memcpy(part, path + at, end - at);
        part[end - at] = '\0';
        /* The result of mkdirat is not checked: an existing folder is fine, and any real failure
           shows in the openat that follows. The umask narrows 0777. */
        if (create)
            mkdirat(fd, part, 0777);
        const int next = openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        /* The errno of openat is kept across close, so the caller sees why the part could not be
           opened. */
        const int err = errno;
        close(fd);
        errno = err;
        fd = next;
        /* `at` jumps past the slash; after the last part it becomes length + 1, which ends the
           loop. */
        at = end + 1;
    }
    return fd;
}

static void rememberFolder(Run *run, const char *path, mode_t mode)
{
    /* The capacity doubles from 16; when growing or copying fails, the folder is not remembered
       and keeps the mode it was created with. */
    if (run->folderCount == run->folderCapacity) {
        const size_t capacity = run->folderCapacity ? run->folderCapacity * 2 : 16;
        FolderMode *grown = realloc(run->folders, capacity * sizeof *grown);
        if (!grown)
            return;
        run->folders = grown;
        run->folderCapacity = capacity;
    }
    char *copy = strdup(path);
    if (copy)
        run->folders[run->folderCount++] = (FolderMode){copy, mode};
}

/* Folder modes are set last, so that a folder without write permission still gets its files. */
static void setFolderModes(Run *run)
{
    /* Walks in reverse of the order recorded, so when an archive lists a folder before what it
       holds, a nested folder gets its mode before a parent that may take away search permission.
       Each path is reopened without creating anything and never through a link. */
    for (size_t i = run->folderCount; i-- > 0;) {
        const int fd = openFolders(run, run->folders[i].path, strlen(run->folders[i].path), 0);
        if (fd >= 0) {
            fchmod(fd, run->folders[i].mode);
            close(fd);
        }
        free(run->folders[i].path);
    }
    free(run->folders);
}

/* ---- Extracting ---------------------------------------------------------------------------- */

static mode_t fileMode(const Run *run, const Entry *e)
{
    /* Unix entries keep their stored mode without the umask, with setuid, setgid and sticky bits
       only at a Privilege of 1 or more; others get 0444 when the read-only attribute (bit 0) is
       set, else 0666, less the umask: with a umask of 022, 0644 or 0444. */
    if (e->unixMode)
        return e->mode & (run->o->Privilege >= 1 ? 07777 : 0777);
    const mode_t mode = (e->info.external_fa & 1) ? 0444 : 0666;
    return mode & ~run->umask;
}

/* Whether the file that exists is to be replaced; may stop the run. */
static int mayReplace(Run *run, const char *shown, const struct stat *st, const Entry *e)
{
    /* With either newer option, an existing file at least as new as the entry is kept; equal times
       keep it too. */
    if ((run->o->ExtractNewer || run->o->ExtractOnlyNewer) && st->st_mtime >= e->mtime)
        return 0;
    /* Once the user answers "all", replaceAll stops further prompts for the rest of the run. */
    if (run->o->PromptOverwrite && !run->replaceAll) {
        const int32_t answer = run->cb->replace ? run->cb->replace(shown) : UZ_REPLACE_NO;
        /* Cancel stops the whole run after this entry and keeps the file. */
        if (answer == UZ_REPLACE_CANCEL) {
            say(run, 1, "unzip: stopped at %s\n", shown);
            raise(run, UZ_ABORT);
            run->stop = 1;
        }
        run->replaceAll = answer == UZ_REPLACE_ALL;
        return answer == UZ_REPLACE_YES || answer == UZ_REPLACE_ALL;
    }
    /* Without prompting, OverWriteFiles alone decides. */
    if (!run->o->OverWriteFiles)
        say(run, 2, "unzip: kept %s (it exists)\n", shown);
    return run->o->OverWriteFiles != 0;
}

static void writeFile(Run *run, unzFile uf, const Entry *e, int dirFd, const char *leaf,
                      const char *shown)
{
    struct stat st;
    /* AT_SYMLINK_NOFOLLOW: a link at the leaf counts as an existing non-folder, and the rename
       below replaces the link itself, not what it points to. */
    const int exists = fstatat(dirFd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        skip(run, UZ_WARN, e->name, "a folder of that name is in the way");
        return;
    }
    /* ExtractOnlyNewer updates only files that exist; a missing file is not created. */
    if ((!exists && run->o->ExtractOnlyNewer) || (exists && !mayReplace(run, shown, &st, e)))
        return;
    char temp[32];
    /* Data goes to a new temporary file in the same folder; a Unix entry's file starts as 0600
       until its own mode is set once the data has been checked. */
    FileOut out = {zdCreateTemp(dirFd, temp, e->unixMode ? 0600 : 0666), 0, 0};
    if (out.fd < 0) {
        say(run, 1, "unzip: cannot create %s (%s)\n", shown, strerror(errno));
        raise(run, UZ_DISK);
        run->stop = 1;
        return;
    }
    /* Bit 0 of the internal attributes marks a text entry; only those are converted. */
    out.text = run->o->ConvertCRtoCRLF && (e->info.internal_fa & 1);
    ReadResult r = readEntry(run, uf, e, fileSink, &out);
    /* A CR that is the last byte still waits for its LF, which is added here. */
    if (r == READ_OK && out.pendingCR && !writeAll(out.fd, (const unsigned char *)"\n", 1))
        r = READ_SINK_FAILED;
    const struct timespec times[2] = {{e->mtime, 0}, {e->mtime, 0}};
    if (r == READ_OK && (fchmod(out.fd, fileMode(run, e)) != 0 || futimens(out.fd, times) != 0))
        r = READ_SINK_FAILED;
    if (close(out.fd) != 0 && r == READ_OK)
        r = READ_SINK_FAILED;
    /* The rename comes last, so an existing file is replaced only by complete, checked data whose
       mode and time are already set. */
    if (r == READ_OK && renameat(dirFd, temp, dirFd, leaf) != 0)
        r = READ_SINK_FAILED;
    if (r != READ_OK) {
        /* errno is taken before unlinkat can change it. */
        const int err = errno;
        unlinkat(dirFd, temp, 0);
        /* Bad data (READ_SKIPPED) only drops this entry; a failure to write, set the mode or time,
           close or rename stops the run with UZ_DISK. */
        if (r == READ_SINK_FAILED) {
            say(run, 1, "unzip: cannot write %s (%s)\n", shown, strerror(err));
            raise(run, UZ_DISK);
            run->stop = 1;
        }
        return;
    }
    char details[96] = "";
    if (run->o->Verbose)
        snprintf(details, sizeof details, "  (%llu bytes, %s, CRC %08lx)",
                 (unsigned long long)e->info.uncompressed_size,
                 e->info.compression_method ? "deflated" : "stored", (unsigned long)e->info.crc);
    say(run, 2, "%s: %s%s\n", e->info.compression_method ? "  inflating" : " extracting", shown,
        details);
}

static void extractEntry(Run *run, unzFile uf, const Entry *e)
{
    /* Static to keep 64 KiB off the stack; g_busy keeps two runs from sharing it at once. */
    static char path[kMaxName + 1];
    const enum NameRule rule = targetPath(run, e, path);
    if (rule == NAME_SKIPPED)
        return;
    if (rule == NAME_REFUSED || rule == NAME_TOO_LONG) {
        skip(run, UZ_WARN, e->name,
             rule == NAME_TOO_LONG ? "the name is too long"
                                   : "the name could lead outside the target folder");
        return;
    }
    if (e->link || e->special) {
        skip(run, UZ_WARN, e->name, e->link ? "links are not created" : "not a file or folder");
        return;
    }
    char *shown = NULL;
    /* `shown` is the target plus the path, used only in messages and in the replace prompt. */
    if (asprintf(&shown, "%s/%s", run->target, path) < 0) {
        raise(run, UZ_MEM);
        return;
    }
    const char *slash = strrchr(path, '/');
    /* The folders to open: the whole path for a folder entry, the part before the last slash for a
       file, none for a file at the top; "a/b/c.txt" gives 3 ("a/b") and the leaf "c.txt". */
    const size_t folderLength = e->folder ? strlen(path) : slash ? (size_t)(slash - path) : 0;
    const int dirFd = openFolders(run, path, folderLength, 1);
    if (dirFd < 0) {
        const int inTheWay = errno == ELOOP || errno == ENOTDIR;
        skip(run, inTheWay ? UZ_WARN : UZ_DISK, e->name,
             inTheWay ? "a link or a file is in the way" : strerror(errno));
    } else if (e->folder) {
        /* Only Unix entries carry a mode to apply; setFolderModes sets it after every file is
           written. */
        if (e->unixMode)
            rememberFolder(run, path, e->mode & 0777);
        say(run, 2, "   creating: %s/\n", shown);
    } else {
        writeFile(run, uf, e, dirFd, slash ? slash + 1 : path, shown);
    }
    if (dirFd >= 0)
        close(dirFd);
    free(shown);
}

/* ---- Listing and testing ------------------------------------------------------------------- */

static uint32_t ratioOf(uint64_t size, uint64_t compressed)
{
    /* Per mille saved: a size of 1000 compressed to 250 gives 750; an empty entry or one that did
       not shrink gives 0. */
    if (!size || compressed >= size)
        return 0;
    return (uint32_t)(1000 - compressed * 1000 / size);
}

static void listEntry(Run *run, const Entry *e)
{
    if (!run->cb->message)
        return;
    const unz_file_info64 *i = &e->info;
    char method[32];
    if (i->compression_method == 0)
        strcpy(method, "Stored");
    else if (i->compression_method == Z_DEFLATED)
        strcpy(method, "Deflated");
    else
        snprintf(method, sizeof method, "Method %u", (unsigned)i->compression_method);
    /* tm_mon counts from 0, hence the + 1; the type letter is 'd' for a folder, 'l' for a link and
       '-' otherwise, and the last argument is the encryption bit. */
    run->cb->message(i->uncompressed_size, i->compressed_size,
                     ratioOf(i->uncompressed_size, i->compressed_size), i->tmu_date.tm_mon + 1,
                     i->tmu_date.tm_mday, i->tmu_date.tm_year, i->tmu_date.tm_hour,
                     i->tmu_date.tm_min, e->folder ? 'd' : e->link ? 'l' : '-', e->name, method,
                     (uint32_t)i->crc, (char)(i->flag & 1));
}

static void testEntry(Run *run, unzFile uf, const Entry *e)
{
    /* Only file data is tested; folders, links and special entries hold nothing to check. */
    if (e->folder || e->link || e->special)
        return;
    if (readEntry(run, uf, e, discardSink, NULL) == READ_OK)
        say(run, 2, "    testing: %s   OK\n", e->name);
}

/* ---- The archive's layout ------------------------------------------------------------------ */

/* The most that one byte of deflated data gives: 258 bytes for two bits. */
enum { kMaxRatio = 1032 };

typedef struct Span {
    uint64_t start, end;
} Span;

/* Returns -1, 0 or 1 without subtracting, so large 64-bit starts cannot wrap the result. */
static int byStart(const void *a, const void *b)
{
    const Span *x = a, *y = b;
    return x->start < y->start ? -1 : x->start > y->start;
}

/* Whether two of the spans share a byte. */
static int spansOverlap(Span *spans, size_t n)
{
    if (n < 2)
        return 0;
    /* Sorts in place by start, then compares each span with the furthest end so far: [0,100) and
       [50,80) overlap since 50 < 100, while [0,100) and [100,200) do not. */
    qsort(spans, n, sizeof *spans, byStart);
    uint64_t end = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i && spans[i].start < end)
            return 1;
        if (spans[i].end > end)
            end = spans[i].end;
    }
    return 0;
}

static uint64_t sumCapped(uint64_t a, uint64_t b)
{
    /* Saturates at UINT64_MAX instead of wrapping, so a huge total cannot come out small and pass
       the checks. */
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

/* The data of every entry (where its local header puts it) and the sizes the stored and
 * deflated entries claim, read before anything is written. An archive whose entries share
 * data, or that claims more than its bytes could give, is damaged, whatever it was made for
 * (one local entry behind many central ones fills a disk): UZ_BADERR. */
static int checkLayout(Run *run, unzFile uf, uint64_t archiveSize)
{
    Span *spans = NULL;
    size_t n = 0, capacity = 0;
    uint64_t claimed = 0;
    int result = UZ_OK;
    for (int status = unzGoToFirstFile(uf); status == UNZ_OK && result == UZ_OK;
         status = unzGoToNextFile(uf)) {
        unz_file_info64 info;
        int method = 0, level = 0;
        /* A failure to read an entry's info ends this check early; walkEntries reports the damaged
           directory when it reaches it. */
        if (unzGetCurrentFileInfo64(uf, &info, NULL, 0, NULL, 0, NULL, 0) != UNZ_OK)
            break;
        /* Only stored and deflated sizes count, as entries of other methods are skipped when read. */
        if (info.compression_method == 0 || info.compression_method == Z_DEFLATED)
            claimed = sumCapped(claimed, info.uncompressed_size);
        /* Entries without data, or that cannot be opened, take no span; readEntry reports the
           latter when it reaches them. */
        if (!info.compressed_size || unzOpenCurrentFile2(uf, &method, &level, 1) != UNZ_OK)
            continue;
        /* The offset of the entry's data after its local header, found by opening the entry raw. */
        const uint64_t start = unzGetCurrentFileZStreamPos64(uf);
        unzCloseCurrentFile(uf);
        if (n == capacity) {
            const size_t grown = capacity ? capacity * 2 : 64;
            Span *more = realloc(spans, grown * sizeof *more);
            if (!more) {
                result = UZ_MEM;
                break;
            }
            spans = more;
            capacity = grown;
        }
        spans[n++] = (Span){start, sumCapped(start, info.compressed_size)};
    }
    if (result == UZ_OK && spansOverlap(spans, n)) {
        say(run, 1, "unzip: the archive is damaged: its entries overlap\n");
        result = UZ_BADERR;
    } else if (result == UZ_OK && claimed / kMaxRatio > archiveSize) {
        say(run, 1, "unzip: the archive is damaged: its entries claim more than it holds\n");
        result = UZ_BADERR;
    }
    free(spans);
    return result;
}

/* ---- The run ------------------------------------------------------------------------------- */

static int matches(const Run *run, int32_t count, const ZipNameList *list, const char *name)
{
    /* Patterns go to fnmatch without FNM_PATHNAME, so "*.txt" also matches "a/b.txt"; case is
       folded unless CaseSensitive is set. */
    const int flags = run->o->CaseSensitive ? 0 : FNM_CASEFOLD;
    for (int32_t i = 0; i < count; ++i) {
        /* Null slots are passed over; a count of 0 never matches, so an empty exclude list
           excludes nothing. */
        if (list->name[i] && fnmatch(list->name[i], name, flags) == 0)
            return 1;
    }
    return 0;
}

static int readEntryInfo(unzFile uf, Entry *e)
{
    if (unzGetCurrentFileInfo64(uf, &e->info, e->name, sizeof e->name, e->extra, sizeof e->extra,
                                NULL, 0) != UNZ_OK)
        return 0;
    const size_t n = strlen(e->name);
    /* The high byte of the made-by version is the host system, 3 for Unix; the mode is the high 16
       bits of the external attributes, used only when they are not zero. */
    e->unixMode = (e->info.version >> 8) == 3 && (e->info.external_fa >> 16) != 0;
    e->mode = (mode_t)(e->info.external_fa >> 16);
    const mode_t type = e->unixMode ? (e->mode & S_IFMT) : 0;
    /* A folder is a name ending in "/" or "\", a Unix directory type, or, for other hosts, the
       directory attribute 0x10. */
    e->folder = (n && (e->name[n - 1] == '/' || e->name[n - 1] == '\\')) || type == S_IFDIR
        || (!e->unixMode && (e->info.external_fa & 0x10));
    e->link = type == S_IFLNK;
    /* Any Unix type other than file, folder or link, such as a device or a pipe. */
    e->special = type && type != S_IFREG && type != S_IFDIR && type != S_IFLNK;
    /* The time in the extra field wins; the DOS date and time are the fallback. */
    if (!zdTimeFromExtra(e->extra, e->info.size_file_extra, &e->mtime))
        e->mtime = zdTimeOfDos((uint32_t)e->info.dosDate);
    return 1;
}

static void handleEntry(Run *run, unzFile uf, const Entry *e)
{
    const UnzipOptions *o = run->o;
    /* One action per run: listing first, then testing, printing and extracting; when printing,
       folders, links and special entries are passed over without a message. */
    if (o->ExtractList)
        listEntry(run, e);
    else if (o->TestZip)
        testEntry(run, uf, e);
    else if (o->WriteToStdOut && !e->folder && !e->link && !e->special)
        readEntry(run, uf, e, printSink, NULL);
    else if (!o->WriteToStdOut)
        extractEntry(run, uf, e);
}

static void walkEntries(Run *run, unzFile uf, int32_t includeCount, const ZipNameList *include,
                        int32_t excludeCount, const ZipNameList *exclude)
{
    int matched = 0;
    int status = unzGoToFirstFile(uf);
    while (status == UNZ_OK && !run->stop) {
        /* The shared g_entry is reused for every entry; nothing keeps a pointer to it after
           handleEntry returns. */
        Entry *e = &g_entry;
        if (!readEntryInfo(uf, e)) {
            status = UNZ_BADZIPFILE;
            break;
        }
        /* An entry is handled when no include list is given or one of its patterns matches, and no
           exclude pattern matches. */
        if ((!includeCount || matches(run, includeCount, include, e->name))
            && !matches(run, excludeCount, exclude, e->name)) {
            matched = 1;
            /* A non-zero answer from the service callback stops the run before this entry, with
               UZ_ABORT. */
            if (run->cb->service && run->cb->service(e->name, e->info.uncompressed_size)) {
                say(run, 1, "unzip: stopped at %s\n", e->name);
                raise(run, UZ_ABORT);
                break;
            }
            /* The totals count every matched entry, also those skipped later. */
            run->totalSize += e->info.uncompressed_size;
            run->totalCompressed += e->info.compressed_size;
            ++run->entryCount;
            handleEntry(run, uf, e);
        }
        status = unzGoToNextFile(uf);
    }
    /* Any status other than the end of the list means the directory could not be walked to its
       end. */
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE) {
        say(run, 1, "unzip: the archive's directory is damaged\n");
        raise(run, UZ_BADERR);
    }
    /* UZ_FIND only when an include list was given and no entry matched it. */
    if (includeCount && !matched) {
        say(run, 1, "unzip: no entry matched\n");
        raise(run, UZ_FIND);
    }
}

static void showComment(Run *run, unzFile uf, uLong size)
{
    /* One byte more for the terminator that unzGetGlobalComment writes. */
    char *comment = malloc(size + 1);
    if (comment && unzGetGlobalComment(uf, comment, size + 1) >= 0) {
        const char *text = comment;
        /* Leading newlines are dropped; a comment of nothing else prints nothing, and a printed
           one ends with CR LF. */
        while (*text == '\n')
            ++text;
        if (*text && run->cb->print) {
            run->cb->print(text, (uint32_t)strlen(text));
            run->cb->print("\r\n", 2);
        }
    }
    free(comment);
}

/* Creates the target folder and its parents, as the caller named them. */
static int openTarget(Run *run)
{
    char *path = strdup(run->target);
    if (!path)
        return -1;
    /* Starts after the first byte, so a leading "/" makes no empty name: "out/a/b" makes "out",
       "out/a", then "out/a/b". mkdir errors are ignored and the open below decides; unlike the
       folders below it, the target may be reached through a link. */
    for (char *p = path + 1; *p; ++p) {
        if (*p == '/') {
            *p = '\0';
            mkdir(path, 0777);
            *p = '/';
        }
    }
    mkdir(path, 0777);
    free(path);
    return open(run->target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

/* The longest name part that the folder takes. */
static size_t longestName(int dirFd)
{
    /* Listing, testing and printing open no target, so -1 leads to NAME_MAX, as does a folder that
       reports no limit. */
    const long n = dirFd >= 0 ? fpathconf(dirFd, _PC_NAME_MAX) : -1;
    return n > 0 ? (size_t)n : NAME_MAX;
}

static int valid(int32_t includeCount, const ZipNameList *include, int32_t excludeCount,
                 const ZipNameList *exclude, const UnzipOptions *o, const UnzipCallbacks *cb)
{
    /* A call is refused unless the archive name is set, both counts lie in 0 to ZIP_NAME_SLOTS
       with a list given for each non-zero count, and ExtractList is 0 or 1. */
    return o && cb && o->zipFile && o->zipFile[0] && includeCount >= 0
        && includeCount <= ZIP_NAME_SLOTS && excludeCount >= 0 && excludeCount <= ZIP_NAME_SLOTS
        && (!includeCount || include) && (!excludeCount || exclude)
        && (o->ExtractList == 0 || o->ExtractList == 1);
}

static void unzipArchive(Run *run, unzFile uf, int32_t includeCount, const ZipNameList *include,
                         int32_t excludeCount, const ZipNameList *exclude)
{
    unz_global_info64 global;
    if (unzGetGlobalInfo64(uf, &global) != UNZ_OK) {
        raise(run, UZ_BADERR);
        return;
    }
    /* commentLength is reported whether or not the comment is shown. */
    run->cb->commentLength = (uint16_t)global.size_comment;
    if (run->o->DisplayComment && global.size_comment)
        showComment(run, uf, global.size_comment);
    const UnzipOptions *o = run->o;
    struct stat st;
    /* When the archive cannot be stat'ed, its size counts as UINT64_MAX, which no claimed total
       can exceed. */
    const uint64_t archiveSize = stat(o->zipFile, &st) == 0 ? (uint64_t)st.st_size : UINT64_MAX;
    /* The layout is checked before anything is written, for testing and printing as well; listing
       reads no data and skips it. */
    const int layout = o->ExtractList ? UZ_OK : checkLayout(run, uf, archiveSize);
    if (layout != UZ_OK) {
        raise(run, layout);
        return;
    }
    /* Only extraction opens the target; the other modes leave targetFd at -1. */
    if (!o->ExtractList && !o->TestZip && !o->WriteToStdOut
        && (run->targetFd = openTarget(run)) < 0) {
        say(run, 1, "unzip: cannot create %s (%s)\n", run->target, strerror(errno));
        raise(run, UZ_DISK);
        return;
    }
    run->nameMax = longestName(run->targetFd);
    zdRemoveStaleTemps(run->targetFd, ZD_STALE_FILES);
    walkEntries(run, uf, includeCount, include, excludeCount, exclude);
    /* Folder modes are applied after the last entry, also when the run was stopped. */
    if (run->targetFd >= 0)
        setFolderModes(run);
}

static uint32_t capped(uint64_t v)
{
    /* Totals go into 32-bit fields; a larger value shows as 0xffffffff. */
    return v > 0xffffffffu ? 0xffffffffu : (uint32_t)v;
}

ZIPDLL_API int32_t Wiz_SingleEntryUnzip(int32_t includeCount, const ZipNameList *include,
                                        int32_t excludeCount, const ZipNameList *exclude,
                                        const UnzipOptions *options, UnzipCallbacks *callbacks)
{
    if (!valid(includeCount, include, excludeCount, exclude, options, callbacks))
        return UZ_PARAM;
    /* Refuses a call made while another run is under way, such as one from inside a callback. */
    if (g_busy)
        return UZ_PARAM;
    g_busy = 1;
    Run run;
    memset(&run, 0, sizeof run);
    run.o = options;
    run.cb = callbacks;
    run.target = options->extractDir && options->extractDir[0] ? options->extractDir : ".";
    run.targetFd = -1;
    run.umask = zdUmask();
    run.in = malloc(kChunk);
    run.out = malloc(kChunk);
    run.converted = malloc(2 * kChunk);
    struct stat st;
    unzFile uf = NULL;
    if (!run.in || !run.out || !run.converted) {
        raise(&run, UZ_MEM);
    } else if (!(uf = unzOpen64(options->zipFile))) {
        /* stat tells a missing archive apart from a file that minizip cannot open as a ZIP
           archive. */
        const char *why = stat(options->zipFile, &st) ? "cannot find" : "not a ZIP archive:";
        say(&run, 1, "unzip: %s %s\n", why, options->zipFile);
        raise(&run, UZ_NOZIP);
    } else {
        unzipArchive(&run, uf, includeCount, include, excludeCount, exclude);
        unzClose(uf);
    }
    if (run.targetFd >= 0)
        close(run.targetFd);
    /* The totals and the ratio are written back even when the run failed, as far as it got. */
    callbacks->totalSize = capped(run.totalSize);
    callbacks->totalCompressed = capped(run.totalCompressed);
    callbacks->ratio = ratioOf(run.totalSize, run.totalCompressed);
    callbacks->entryCount = capped(run.entryCount);
    explicit_bzero(run.password, sizeof run.password);
    free(run.in);
    free(run.out);
    free(run.converted);
    g_busy = 0;
    /* The largest code raised during the run, or the 0 of the zeroed Run when none was. */
    return run.result;
}

ZIPDLL_API int32_t UzpVersion2(UnzipVersionInfo *info)
{
    /* The caller's length must equal this build's structure size, so a structure of another layout
       is refused before any field is written. */
    if (!info || info->length != sizeof *info)
        return UZ_PARAM;
    info->flag = 0;
    snprintf(info->betaLevel, sizeof info->betaLevel, "%s", "");
    snprintf(info->date, sizeof info->date, "%s", "2024");
    snprintf(info->zlibVersion, sizeof info->zlibVersion, "%s", zlibVersion());
    const UnzipVersionNumber one = {1, 0, 0, 0};
    /* All four version numbers report 1.0.0.0. */
    info->unzip = info->zipinfo = info->library = info->apiMinimum = one;
    return UZ_OK;
}
