/* zip32.dll: makes ZIP archives from lists of names (ZipDll.h says what every option means). */
#define _GNU_SOURCE
#include "ZipDll.h"
#include "ZipDllSupport.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    kMadeByUnix = (3 << 8) | 30,
    kWholeFileLimit = 16 << 20, /* files up to this size are compressed in memory */
    kChunk = 1 << 20,
    kMaxEntryName = 65535
};

static ZipCallbacks g_callbacks;
static ZipOptions g_options;
static char *g_rootDir;
static int g_dateGiven;
static int g_busy;

#define PRINT(...) zdPrint(g_callbacks.print, __VA_ARGS__)

typedef struct Entry {
    char *source; /* the path read */
    char *stored; /* the name in the archive; folders end with "/" */
    int folder;
} Entry;

/* The buffers and the deflate state that pack files: the run's own, and one of each worker's. */
typedef struct Packer {
    unsigned char *in, *out;
    size_t inSize, outSize;
    z_stream z; /* one deflate state for all its files, reset for every one */
    int zReady;
} Packer;

typedef struct Run {
    int verbose, quiet, junk, recurse, noFolders, store, level, update;
    Entry *entries;
    size_t count, capacity;
    const Entry **byName; /* the entries sorted by stored name */
    dev_t archiveDev;
    ino_t archiveIno;
    int archiveExists;
    Packer pack;
} Run;

static void warn(const Run *run, const char *what, const char *name)
{
    if (!run->quiet)
        PRINT("zip warning: %s: %s\n", what, name);
}

static int fail(int code, const char *what, const char *name)
{
    PRINT("zip error: %s: %s\n", what, name);
    return code;
}

/* As fail, with the reason that the system call just failed gave. */
static int failErrno(int code, const char *what, const char *name)
{
    const int err = errno;
    PRINT("zip error: %s: %s (%s)\n", what, name, strerror(err));
    return code;
}

static char *joinPath(const char *a, const char *b)
{
    char *joined = NULL;
    if (!a[0])
        return strdup(b);
    const size_t n = strlen(a);
    if (asprintf(&joined, "%s%s%s", a, a[n - 1] == '/' ? "" : "/", b) < 0)
        return NULL;
    return joined;
}

static void slashes(char *s)
{
    for (; *s; ++s) {
        if (*s == '\\')
            *s = '/';
    }
}

/* The name's last part, trailing "/" ignored. */
static char *bareName(const char *name)
{
    size_t end = strlen(name);
    while (end > 0 && name[end - 1] == '/')
        --end;
    size_t start = end;
    while (start > 0 && name[start - 1] != '/')
        --start;
    return strndup(name + start, end - start);
}

/* A relative name without "." and empty parts; *dotDot tells whether it held "..". */
static char *plainRelative(const char *name, int *dotDot)
{
    char *out = malloc(strlen(name) + 1);
    if (!out)
        return NULL;
    size_t o = 0;
    *dotDot = 0;
    const char *p = name;
    while (*p) {
        const char *end = strchr(p, '/');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.')
            *dotDot = 1;
        if (n && !(n == 1 && p[0] == '.')) {
            if (o)
                out[o++] = '/';
            memcpy(out + o, p, n);
            o += n;
        }
        p += n;
        if (*p)
            ++p;
    }
    out[o] = '\0';
    return out;
}

/* The root folder as given, or else found one part at a time without regard to case. */
static char *findRoot(const char *given)
{
    char *root = strdup(given && given[0] ? given : ".");
    if (!root)
        return NULL;
    slashes(root);
    struct stat st;
    if (stat(root, &st) == 0)
        return root;
    char *found = strdup(root[0] == '/' ? "/" : ".");
    for (char *part = strtok(root, "/"); part && found; part = strtok(NULL, "/")) {
        char *next = joinPath(found, part);
        if (next && stat(next, &st) != 0) {
            DIR *d = opendir(found);
            struct dirent *de;
            while (d && (de = readdir(d))) {
                if (strcasecmp(de->d_name, part) == 0) {
                    free(next);
                    next = joinPath(found, de->d_name);
                    break;
                }
            }
            if (d)
                closedir(d);
        }
        free(found);
        found = next;
    }
    free(root);
    return found;
}

static int addEntry(Run *run, char *source, char *stored, int folder)
{
    if (!source || !stored) {
        free(source);
        free(stored);
        return ZIP_ERR_MEM;
    }
    if (run->count == run->capacity) {
        const size_t capacity = run->capacity ? run->capacity * 2 : 64;
        Entry *grown = realloc(run->entries, capacity * sizeof *grown);
        if (!grown) {
            free(source);
            free(stored);
            return ZIP_ERR_MEM;
        }
        run->entries = grown;
        run->capacity = capacity;
    }
    run->entries[run->count++] = (Entry){source, stored, folder};
    return ZIP_OK;
}

static int isArchive(const Run *run, const struct stat *st)
{
    return run->archiveExists && st->st_dev == run->archiveDev && st->st_ino == run->archiveIno;
}

static int compareText(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

static int walkFolder(Run *run, const char *folder, const char *prefix);

static int addFolder(Run *run, const char *source, const char *stored)
{
    if (stored[0] && !run->noFolders && !run->junk) {
        char *name = NULL;
        if (asprintf(&name, "%s/", stored) < 0)
            return ZIP_ERR_MEM;
        const int rc = addEntry(run, strdup(source), name, 1);
        if (rc != ZIP_OK)
            return rc;
    }
    return walkFolder(run, source, stored);
}

/* One name found below a folder being recursed. */
static int addFound(Run *run, const char *folder, const char *prefix, const char *name)
{
    char *source = joinPath(folder, name);
    char *stored = run->junk ? strdup(name) : joinPath(prefix, name);
    struct stat st;
    int rc = ZIP_OK;
    if (!source || !stored) {
        rc = ZIP_ERR_MEM;
    } else if (lstat(source, &st) != 0) {
        warn(run, "cannot read", source);
    } else if (S_ISLNK(st.st_mode)) {
        if (stat(source, &st) == 0 && S_ISREG(st.st_mode) && !isArchive(run, &st))
            return addEntry(run, source, stored, 0);
        if (run->verbose)
            warn(run, "link not followed", source);
    } else if (S_ISDIR(st.st_mode)) {
        rc = addFolder(run, source, stored);
    } else if (S_ISREG(st.st_mode)) {
        if (!isArchive(run, &st))
            return addEntry(run, source, stored, 0);
    } else if (run->verbose) {
        warn(run, "not a file, not packed", source);
    }
    free(source);
    free(stored);
    return rc;
}

static int walkFolder(Run *run, const char *folder, const char *prefix)
{
    DIR *d = opendir(folder);
    if (!d)
        return failErrno(ZIP_ERR_READ, "cannot read folder", folder);
    char **names = NULL;
    size_t count = 0, capacity = 0;
    int rc = ZIP_OK;
    struct dirent *de;
    while (rc == ZIP_OK && (de = readdir(d))) {
        if (!strcmp(de->d_name, ".") || !strcmp(de->d_name, ".."))
            continue;
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 32;
            char **grown = realloc(names, capacity * sizeof *grown);
            if (!grown) {
                rc = ZIP_ERR_MEM;
                break;
            }
            names = grown;
        }
        if (!(names[count++] = strdup(de->d_name)))
            rc = ZIP_ERR_MEM;
    }
    closedir(d);
    if (rc == ZIP_OK)
        qsort(names, count, sizeof *names, compareText);
    for (size_t i = 0; i < count; ++i) {
        if (rc == ZIP_OK)
            rc = addFound(run, folder, prefix, names[i]);
        free(names[i]);
    }
    free(names);
    return rc;
}

/* A name that matches no file stops the run, but for the placeholder that callers put first. */
static int collectName(Run *run, const char *root, const char *given, int first)
{
    char *name = strdup(given);
    if (!name)
        return ZIP_ERR_MEM;
    slashes(name);
    const int absolute = name[0] == '/';
    int dotDot = 0;
    char *source = absolute ? strdup(name) : joinPath(root, name);
    char *stored = plainRelative(name, &dotDot);
    if (stored && (absolute || dotDot || run->junk)) {
        free(stored);
        stored = bareName(name);
    }
    int rc = ZIP_OK;
    struct stat st;
    if (!source || !stored) {
        rc = ZIP_ERR_MEM;
    } else if (stat(source, &st) != 0) {
        if (!first || strcasecmp(given, ZIP_PLACEHOLDER_NAME) != 0)
            rc = failErrno(ZIP_ERR_OPEN, "name not matched", given);
        else if (run->verbose)
            warn(run, "name not matched", given);
    } else if (S_ISREG(st.st_mode) && stored[0]) {
        if (!isArchive(run, &st)) {
            rc = addEntry(run, source, stored, 0);
            source = stored = NULL;
        }
    } else if (S_ISDIR(st.st_mode) && run->recurse) {
        rc = addFolder(run, source, stored);
    } else if (run->verbose) {
        warn(run, S_ISDIR(st.st_mode) ? "folder not packed" : "not a file, not packed", given);
    }
    free(name);
    free(source);
    free(stored);
    return rc;
}

static int compareEntries(const void *a, const void *b)
{
    return strcmp((*(const Entry *const *)a)->stored, (*(const Entry *const *)b)->stored);
}

/* Sorts the entries by stored name and refuses two of the same name. */
static int checkNames(Run *run)
{
    run->byName = malloc((run->count ? run->count : 1) * sizeof *run->byName);
    if (!run->byName)
        return ZIP_ERR_MEM;
    for (size_t i = 0; i < run->count; ++i)
        run->byName[i] = &run->entries[i];
    qsort(run->byName, run->count, sizeof *run->byName, compareEntries);
    for (size_t i = 1; i < run->count; ++i) {
        if (!strcmp(run->byName[i - 1]->stored, run->byName[i]->stored)) {
            PRINT("zip error: %s and %s would both be stored as %s\n", run->byName[i - 1]->source,
                  run->byName[i]->source, run->byName[i]->stored);
            return ZIP_ERR_PARMS;
        }
    }
    return ZIP_OK;
}

static int storedAgain(const Run *run, const char *name)
{
    const Entry key = {NULL, (char *)name, 0};
    const Entry *keyPtr = &key;
    return bsearch(&keyPtr, run->byName, run->count, sizeof *run->byName, compareEntries) != NULL;
}

static voidpf ZCALLBACK openTempStream(voidpf opaque, const void *filename, int mode)
{
    (void)filename;
    (void)mode;
    const int fd = dup(*(const int *)opaque);
    if (fd < 0)
        return NULL;
    FILE *f = fdopen(fd, "wb");
    if (!f)
        close(fd);
    return f;
}

/* Extra fields without a Zip64 field (the writer adds its own). Returns the new length. */
static uLong withoutZip64(unsigned char *extra, uLong size)
{
    uLong in = 0, out = 0;
    while (in + 4 <= size) {
        const uLong tag = extra[in] | (uLong)extra[in + 1] << 8;
        const uLong length = 4 + (extra[in + 2] | (uLong)extra[in + 3] << 8);
        if (in + length > size)
            break;
        if (tag != 0x0001) {
            memmove(extra + out, extra + in, length);
            out += length;
        }
        in += length;
    }
    return out;
}

/* Copies one entry of the archive being updated as it is stored. */
static int copyEntry(Run *run, unzFile old, zipFile zf)
{
    static char name[kMaxEntryName + 1], comment[kMaxEntryName + 1];
    static unsigned char central[kMaxEntryName + 1], local[kMaxEntryName + 1];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(old, &info, name, sizeof name, central, sizeof central, comment,
                                sizeof comment) != UNZ_OK)
        return fail(ZIP_ERR_FORM, "damaged entry in", "the archive to update");
    if (storedAgain(run, name))
        return ZIP_OK;
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(old, &method, &level, 1) != UNZ_OK)
        return fail(ZIP_ERR_FORM, "cannot read entry", name);
    const int localSize = unzGetLocalExtrafield(old, local, sizeof local);
    const uLong localLength = withoutZip64(local, localSize > 0 ? (uLong)localSize : 0);
    const uLong centralLength = withoutZip64(central, info.size_file_extra);
    zip_fileinfo zi;
    memset(&zi, 0, sizeof zi);
    zi.dosDate = info.dosDate;
    zi.internal_fa = info.internal_fa;
    zi.external_fa = info.external_fa;
    int rc = ZIP_OK;
    if (zipOpenNewFileInZip4_64(zf, name, &zi, local, (uInt)localLength, central,
                                (uInt)centralLength, info.size_file_comment ? comment : NULL,
                                method, level, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, NULL, 0, info.version, info.flag,
                                info.uncompressed_size >= 0xffffffffu) != ZIP_OK)
        rc = fail(ZIP_ERR_WRITE, "cannot write entry", name);
    int n;
    while (rc == ZIP_OK
           && (n = unzReadCurrentFile(old, run->pack.in, (unsigned)run->pack.inSize)) > 0) {
        if (zipWriteInFileInZip(zf, run->pack.in, (unsigned)n) != ZIP_OK)
            rc = fail(ZIP_ERR_WRITE, "cannot write entry", name);
    }
    if (rc == ZIP_OK && n < 0)
        rc = fail(ZIP_ERR_FORM, "cannot read entry", name);
    if (rc == ZIP_OK && zipCloseFileInZipRaw64(zf, info.uncompressed_size, info.crc) != ZIP_OK)
        rc = fail(ZIP_ERR_WRITE, "cannot write entry", name);
    unzCloseCurrentFile(old);
    return rc;
}

static int copyOldEntries(Run *run, unzFile old, zipFile zf)
{
    int status = unzGoToFirstFile(old);
    while (status == UNZ_OK) {
        const int rc = copyEntry(run, old, zf);
        if (rc != ZIP_OK)
            return rc;
        status = unzGoToNextFile(old);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return fail(ZIP_ERR_FORM, "damaged", "the archive to update");
    return ZIP_OK;
}

static int readAll(int fd, Packer *pack, size_t *length)
{
    size_t n = 0;
    for (;;) {
        if (n == pack->inSize) {
            const size_t size = pack->inSize * 2;
            unsigned char *grown = realloc(pack->in, size);
            if (!grown)
                return ZIP_ERR_MEM;
            pack->in = grown;
            pack->inSize = size;
        }
        const ssize_t got = read(fd, pack->in + n, pack->inSize - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ZIP_ERR_READ;
        if (got == 0)
            break;
        n += (size_t)got;
    }
    *length = n;
    return ZIP_OK;
}

/* The packer's deflate state, ready for a new entry. Keeping one state saves allocating and
 * clearing its buffers for every file; a reset state deflates exactly as a new one. */
static z_stream *startDeflate(Packer *pack, int level)
{
    if (pack->zReady)
        return deflateReset(&pack->z) == Z_OK ? &pack->z : NULL;
    memset(&pack->z, 0, sizeof pack->z);
    if (deflateInit2(&pack->z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return NULL;
    pack->zReady = 1;
    return &pack->z;
}

/* Raw deflate of the whole of `in` into pack->out; 0 when it does not come out smaller. */
static size_t deflateWhole(Packer *pack, int level, size_t length)
{
    z_stream *z = startDeflate(pack, level);
    if (!z)
        return 0;
    const size_t bound = deflateBound(z, (uLong)length);
    if (bound > pack->outSize) {
        unsigned char *grown = realloc(pack->out, bound);
        if (!grown)
            return 0;
        pack->out = grown;
        pack->outSize = bound;
    }
    z->next_in = pack->in;
    z->avail_in = (uInt)length;
    z->next_out = pack->out;
    z->avail_out = (uInt)(length - 1 < bound ? length - 1 : bound);
    return deflate(z, Z_FINISH) == Z_STREAM_END ? z->total_out : 0;
}

static void endPacker(Packer *pack)
{
    free(pack->in);
    free(pack->out);
    if (pack->zReady)
        deflateEnd(&pack->z);
}

typedef struct Packed {
    uint64_t size, compressed;
    uLong crc;
    int method;
} Packed;

static int openEntry(zipFile zf, const Run *run, const char *stored, const struct stat *st,
                     int method, int zip64)
{
    zip_fileinfo zi;
    memset(&zi, 0, sizeof zi);
    zi.dosDate = zdDosTime(st->st_mtime);
    zi.external_fa = ((uLong)(st->st_mode & 0xffff) << 16) | ((st->st_mode & 0200) ? 0 : 1)
        | (S_ISDIR(st->st_mode) ? 0x10 : 0);
    unsigned char local[ZD_TIME_LOCAL_SIZE], central[ZD_TIME_CENTRAL_SIZE];
    zdTimeExtra(local, st->st_mtime, 0);
    zdTimeExtra(central, st->st_mtime, 1);
    const int level = method ? run->level : 0;
    return zipOpenNewFileInZip4_64(zf, stored, &zi, local, sizeof local, central, sizeof central,
                                   NULL, method, level, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                   Z_DEFAULT_STRATEGY, NULL, 0, kMadeByUnix, 0, zip64);
}

/* Deflates the `length` bytes of pack->in into pack->out, or leaves them to be stored when that
 * does not come out smaller. */
static void packBytes(Packer *pack, size_t length, int store, int level, Packed *p)
{
    p->size = length;
    p->crc = crc32(0, pack->in, (uInt)length);
    p->compressed = store || length == 0 ? 0 : deflateWhole(pack, level, length);
    p->method = p->compressed ? Z_DEFLATED : 0;
    if (!p->method)
        p->compressed = length;
}

/* Writes an entry packed in memory: `data` holds its p->compressed bytes as stored. */
static int writeWhole(const Run *run, zipFile zf, const Entry *e, const struct stat *st,
                      const Packed *p, const unsigned char *data)
{
    if (openEntry(zf, run, e->stored, st, p->method, 0) != ZIP_OK
        || zipWriteInFileInZip(zf, data, (unsigned)p->compressed) != ZIP_OK
        || zipCloseFileInZipRaw64(zf, p->size, p->crc) != ZIP_OK)
        return failErrno(ZIP_ERR_WRITE, "cannot write the archive for", e->source);
    return ZIP_OK;
}

static int packWhole(Run *run, zipFile zf, int fd, const Entry *e, const struct stat *st,
                     Packed *p)
{
    size_t length = 0;
    const int rc = readAll(fd, &run->pack, &length);
    if (rc != ZIP_OK)
        return rc == ZIP_ERR_READ ? fail(rc, "cannot read", e->source) : rc;
    packBytes(&run->pack, length, run->store, run->level, p);
    return writeWhole(run, zf, e, st, p, p->method ? run->pack.out : run->pack.in);
}

static int writeOut(zipFile zf, z_stream *z, Packer *pack, int finish)
{
    do {
        z->next_out = pack->out;
        z->avail_out = (uInt)pack->outSize;
        const int status = deflate(z, finish ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR)
            return ZIP_ERR_WRITE;
        const size_t n = pack->outSize - z->avail_out;
        if (n && zipWriteInFileInZip(zf, pack->out, (unsigned)n) != ZIP_OK)
            return ZIP_ERR_WRITE;
        if (finish && status == Z_STREAM_END)
            return ZIP_OK;
    } while (z->avail_out == 0 || finish);
    return ZIP_OK;
}

/* A large file, read and deflated a chunk at a time. */
static int packStream(Run *run, zipFile zf, int fd, const Entry *e, const struct stat *st,
                      Packed *p)
{
    p->method = run->store ? 0 : Z_DEFLATED;
    if (openEntry(zf, run, e->stored, st, p->method, st->st_size >= 0xffffffffLL) != ZIP_OK)
        return fail(ZIP_ERR_WRITE, "cannot write the archive for", e->source);
    Packer *pack = &run->pack;
    z_stream *z = p->method ? startDeflate(pack, run->level) : NULL;
    if (p->method && !z)
        return ZIP_ERR_MEM;
    int rc = ZIP_OK;
    p->crc = crc32(0, NULL, 0);
    for (;;) {
        const ssize_t got = read(fd, pack->in, pack->inSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            rc = fail(ZIP_ERR_READ, "cannot read", e->source);
            break;
        }
        p->crc = crc32(p->crc, pack->in, (uInt)got);
        p->size += (uint64_t)got;
        if (!p->method) {
            if (got && zipWriteInFileInZip(zf, pack->in, (unsigned)got) != ZIP_OK)
                rc = ZIP_ERR_WRITE;
        } else {
            z->next_in = pack->in;
            z->avail_in = (uInt)got;
            rc = writeOut(zf, z, pack, got == 0);
        }
        if (rc != ZIP_OK || got == 0)
            break;
    }
    p->compressed = p->method ? z->total_out : p->size;
    if (rc == ZIP_OK && zipCloseFileInZipRaw64(zf, p->size, p->crc) != ZIP_OK)
        rc = ZIP_ERR_WRITE;
    return rc == ZIP_ERR_WRITE ? failErrno(rc, "cannot write the archive for", e->source) : rc;
}

static void tellPacked(const Run *run, const Entry *e, const Packed *p)
{
    if (!run->verbose)
        return;
    if (p->method)
        PRINT("  adding: %s (deflated %d%%)\n", e->stored,
              p->size ? (int)(100 - p->compressed * 100 / p->size) : 0);
    else
        PRINT("  adding: %s (stored 0%%)\n", e->stored);
}

static int packEntry(Run *run, zipFile zf, const Entry *e)
{
    const int fd = open(e->source, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failErrno(ZIP_ERR_OPEN, "cannot open", e->source);
    struct stat st;
    int rc = ZIP_OK;
    if (fstat(fd, &st) != 0) {
        rc = fail(ZIP_ERR_READ, "cannot read", e->source);
    } else if (e->folder != !!S_ISDIR(st.st_mode)) {
        warn(run, "changed while packing, left out", e->source);
    } else if (g_callbacks.service && g_callbacks.service(e->stored, (uint64_t)st.st_size)) {
        rc = ZIP_ERR_ABORT;
    } else if (e->folder) {
        if (openEntry(zf, run, e->stored, &st, 0, 0) != ZIP_OK || zipCloseFileInZip(zf) != ZIP_OK)
            rc = fail(ZIP_ERR_WRITE, "cannot write the archive for", e->source);
        else if (run->verbose)
            PRINT("  adding: %s (stored 0%%)\n", e->stored);
    } else {
        Packed p = {0, 0, 0, 0};
        rc = st.st_size <= kWholeFileLimit ? packWhole(run, zf, fd, e, &st, &p)
                                           : packStream(run, zf, fd, e, &st, &p);
        if (rc == ZIP_OK)
            tellPacked(run, e, &p);
    }
    close(fd);
    return rc;
}

/* ---- Packing ahead on worker threads ---------------------------------------------------
 * The main thread writes the entries in the list's order as above. Meanwhile up to kMaxWorkers
 * threads open, read and deflate the regular files that come next, each as packWhole would,
 * into buffers of their own. Nothing that a caller sees happens on them: no callback, no
 * message, no write to the archive. A file that a worker cannot prepare (not opened or read,
 * changed, too large for the budget) is left to the main thread, which packs it as though no
 * worker had been there, messages and all. The threads end before ZpArchive returns. */

enum {
    kMaxWorkers = 8,
    kAheadPerWorker = 4,    /* entries taken ahead of the one being written, per worker */
    kAheadBudget = 32 << 20 /* bytes that the entries taken ahead hold, read and packed */
};

enum { kSlotBusy = 1, kSlotReady, kSlotLeft };

/* An entry taken ahead: by a worker (busy, then ready or left) or by the main thread (left). */
typedef struct Prepared {
    int state;
    struct stat st;
    Packed packed;
    unsigned char *data; /* the bytes to store: deflated, or as read */
    size_t dataSize;     /* the size of the buffer at data */
    size_t held;         /* what it holds of the budget */
} Prepared;

typedef struct Ahead {
    const Run *run;
    pthread_mutex_t lock;
    pthread_cond_t changed; /* any of the counts or states below */
    Prepared *slots;        /* entry i is slots[i % window] */
    size_t window;
    size_t next;    /* the first entry that no thread took */
    size_t current; /* the entry being written: those before it are done */
    size_t held;    /* bytes held by the entries taken */
    int stop;
    int workers;
    pthread_t threads[kMaxWorkers];
} Ahead;

/* One worker for each processor that the process may run on, none on one processor nor for a
 * run that only stores. */
static int workersWanted(const Run *run)
{
    if (run->store || run->count < 2)
        return 0;
#ifdef HOXLEY_TEST_HOOKS
    /* The tests compare runs on a given number of workers, 0 for none. */
    const char *forced = getenv("HOXLEY_TEST_ZIP_WORKERS");
    if (forced && forced[0]) {
        const int n = atoi(forced);
        return n < 0 ? 0 : n < kMaxWorkers ? n : kMaxWorkers;
    }
#endif
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < processors)
        processors = CPU_COUNT(&cpus);
    return processors < 2 ? 0 : processors < kMaxWorkers ? (int)processors : kMaxWorkers;
}

/* Holds `cost` bytes of the budget for entry j, waiting while the entries taken before hold
 * too much. The entry being written never waits: the main thread waits for it, and packs it
 * itself when the budget is spent. */
static int holdBudget(Ahead *a, size_t j, Prepared *s, size_t cost)
{
    pthread_mutex_lock(&a->lock);
    while (!a->stop && j != a->current && a->held + cost > kAheadBudget)
        pthread_cond_wait(&a->changed, &a->lock);
    const int held = !a->stop && a->held + cost <= kAheadBudget;
    if (held) {
        a->held += cost;
        s->held = cost;
    }
    pthread_mutex_unlock(&a->lock);
    return held;
}

/* A worker's buffer of kChunk or more is pages of its own, which go back to the system once
 * its entry is written: the allocator would keep them for the worker's thread, every worker
 * its own. Pages that are never written (the end of an output buffer) take no memory. */
static unsigned char *newBuffer(size_t size)
{
    if (size < kChunk)
        return malloc(size);
    void *p = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? NULL : p;
}

static void dropBuffer(unsigned char *p, size_t size)
{
    if (size < kChunk)
        free(p);
    else if (p)
        munmap(p, size);
}

/* Reads the file whole into `in`, which has room for one byte more; 0 when it cannot be read or
 * is not `size` bytes long any more. */
static int readExactly(int fd, unsigned char *in, size_t size)
{
    size_t n = 0;
    for (;;) {
        const ssize_t got = read(fd, in + n, size + 1 - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 && n == size;
        n += (size_t)got;
        if (n > size)
            return 0;
    }
}

/* Reads and packs entry j as packWhole would; 0 leaves it to the main thread. */
static int prepare(Ahead *a, Packer *pack, size_t j, Prepared *s)
{
    const Run *run = a->run;
    const Entry *e = &run->entries[j];
    const int fd = e->folder ? -1 : open(e->source, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    /* A file that says it is empty is left to the main thread: an empty one costs nothing, and
     * one of the kernel's that says so (in /proc, say) is then read but once, as before. */
    int ready = 0;
    z_stream *z = NULL;
    if (fstat(fd, &s->st) == 0 && S_ISREG(s->st.st_mode) && s->st.st_size > 0
        && s->st.st_size <= kWholeFileLimit
        && (run->store || (z = startDeflate(pack, run->level)))) {
        const size_t size = (size_t)s->st.st_size;
        /* pack->out gets the room that deflateWhole asks for, so it never grows it. */
        pack->inSize = size + 1;
        pack->outSize = z ? deflateBound(z, (uLong)size) : 0;
        const size_t cost = pack->inSize + pack->outSize;
        if (cost <= kAheadBudget && holdBudget(a, j, s, cost)) {
            pack->in = newBuffer(pack->inSize);
            pack->out = pack->outSize ? newBuffer(pack->outSize) : NULL;
            ready = pack->in && (pack->out || !pack->outSize) && readExactly(fd, pack->in, size);
            if (ready)
                packBytes(pack, size, run->store, run->level, &s->packed);
        }
    }
    close(fd);
    if (ready && s->packed.method) {
        s->data = pack->out;
        s->dataSize = pack->outSize;
        dropBuffer(pack->in, pack->inSize);
    } else if (ready) {
        s->data = pack->in;
        s->dataSize = pack->inSize;
        dropBuffer(pack->out, pack->outSize);
    } else {
        dropBuffer(pack->in, pack->inSize);
        dropBuffer(pack->out, pack->outSize);
    }
    pack->in = pack->out = NULL;
    pack->inSize = pack->outSize = 0;
    return ready;
}

static void dropPrepared(Prepared *s)
{
    dropBuffer(s->data, s->dataSize);
    s->data = NULL;
}

static void *workAhead(void *arg)
{
    Ahead *a = arg;
    Packer pack;
    memset(&pack, 0, sizeof pack);
    pthread_mutex_lock(&a->lock);
    for (;;) {
        while (!a->stop && a->next < a->run->count && a->next >= a->current + a->window)
            pthread_cond_wait(&a->changed, &a->lock);
        if (a->stop || a->next >= a->run->count)
            break;
        const size_t j = a->next++;
        Prepared *s = &a->slots[j % a->window];
        memset(s, 0, sizeof *s);
        s->state = kSlotBusy;
        pthread_mutex_unlock(&a->lock);
        const int ready = prepare(a, &pack, j, s);
        pthread_mutex_lock(&a->lock);
        const size_t keep = ready ? (size_t)s->packed.compressed : 0;
        a->held = a->held - s->held + keep;
        s->held = keep;
        s->state = ready ? kSlotReady : kSlotLeft;
        pthread_cond_broadcast(&a->changed);
    }
    pthread_mutex_unlock(&a->lock);
    endPacker(&pack);
    return NULL;
}

static void startAhead(Ahead *a, const Run *run)
{
    memset(a, 0, sizeof *a);
    a->run = run;
    const int wanted = workersWanted(run);
    a->window = (size_t)wanted * kAheadPerWorker;
    a->slots = wanted ? calloc(a->window, sizeof *a->slots) : NULL;
    if (!a->slots)
        return;
    pthread_mutex_init(&a->lock, NULL);
    pthread_cond_init(&a->changed, NULL);
    /* Signals stay with the caller's thread. */
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    while (a->workers < wanted
           && pthread_create(&a->threads[a->workers], NULL, workAhead, a) == 0)
        ++a->workers;
    pthread_sigmask(SIG_SETMASK, &old, NULL);
}

/* Ends the workers and drops what they prepared and was not written. */
static void stopAhead(Ahead *a)
{
    if (!a->slots)
        return;
    pthread_mutex_lock(&a->lock);
    a->stop = 1;
    pthread_cond_broadcast(&a->changed);
    pthread_mutex_unlock(&a->lock);
    for (int i = 0; i < a->workers; ++i)
        pthread_join(a->threads[i], NULL);
    for (size_t i = 0; i < a->window; ++i)
        dropPrepared(&a->slots[i]);
    free(a->slots);
    pthread_cond_destroy(&a->changed);
    pthread_mutex_destroy(&a->lock);
}

/* An entry that a worker packed: asked of the service callback and written as packEntry
 * writes it. */
static int packPrepared(Run *run, zipFile zf, const Entry *e, const Prepared *s)
{
    if (g_callbacks.service && g_callbacks.service(e->stored, (uint64_t)s->st.st_size))
        return ZIP_ERR_ABORT;
    const int rc = writeWhole(run, zf, e, &s->st, &s->packed, s->data);
    if (rc == ZIP_OK)
        tellPacked(run, e, &s->packed);
    return rc;
}

/* Packs entry i as a worker prepared it, or else as packEntry does. */
static int packNext(Run *run, zipFile zf, Ahead *a, size_t i)
{
    const Entry *e = &run->entries[i];
    if (!a->workers)
        return packEntry(run, zf, e);
    Prepared *s = &a->slots[i % a->window];
    pthread_mutex_lock(&a->lock);
    if (a->next == i) {
        a->next = i + 1;
        memset(s, 0, sizeof *s);
        s->state = kSlotLeft;
    }
    while (s->state == kSlotBusy)
        pthread_cond_wait(&a->changed, &a->lock);
    pthread_mutex_unlock(&a->lock);
    const int rc = s->state == kSlotReady ? packPrepared(run, zf, e, s) : packEntry(run, zf, e);
    dropPrepared(s);
    pthread_mutex_lock(&a->lock);
    a->held -= s->held;
    s->held = 0;
    a->current = i + 1;
    pthread_cond_broadcast(&a->changed);
    pthread_mutex_unlock(&a->lock);
    return rc;
}

/* The comment to close the archive with: asked from the comment callback. */
static char *askComment(void)
{
    if (!g_options.flag[ZIP_OPT_COMMENT] || !g_callbacks.comment)
        return NULL;
    char *buffer = calloc(1, ZIP_COMMENT_SIZE);
    if (!buffer)
        return NULL;
    const char *answer = g_callbacks.comment(buffer);
    char *comment = answer ? strndup(answer, ZIP_COMMENT_SIZE - 1) : NULL;
    free(buffer);
    if (comment && !comment[0]) {
        free(comment);
        return NULL;
    }
    return comment;
}

static int fillArchive(Run *run, zipFile zf, unzFile old)
{
    Ahead ahead;
    startAhead(&ahead, run);
    int rc = old ? copyOldEntries(run, old, zf) : ZIP_OK;
    for (size_t i = 0; rc == ZIP_OK && i < run->count; ++i)
        rc = packNext(run, zf, &ahead, i);
    stopAhead(&ahead);
    char *comment = rc == ZIP_OK ? askComment() : NULL;
    if (zipClose(zf, comment) != ZIP_OK && rc == ZIP_OK)
        rc = fail(ZIP_ERR_WRITE, "cannot write", "the archive");
    free(comment);
    return rc;
}

static int writeArchive(Run *run, const char *zipPath)
{
    char *folder = strdup(zipPath), *base = bareName(zipPath);
    if (!folder || !base) {
        free(folder);
        free(base);
        return ZIP_ERR_MEM;
    }
    char *slash = strrchr(folder, '/');
    if (slash == folder)
        slash[1] = '\0';
    else if (slash)
        *slash = '\0';
    int rc = ZIP_OK;
    const int dirFd = open(slash ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat old;
    const int exists = dirFd >= 0 && fstatat(dirFd, base, &old, 0) == 0;
    unzFile oldZip = NULL;
    if (dirFd < 0 || !base[0])
        rc = failErrno(ZIP_ERR_CREAT, "cannot create", zipPath);
    else if (exists && S_ISDIR(old.st_mode))
        rc = fail(ZIP_ERR_CREAT, "a folder has the archive's name", zipPath);
    else if (exists && run->update && !(oldZip = unzOpen64(zipPath)))
        rc = fail(ZIP_ERR_FORM, "not a ZIP archive", zipPath);
    char temp[32];
    int fd = -1;
    if (rc == ZIP_OK && (fd = zdCreateTemp(dirFd, temp, 0666)) < 0)
        rc = failErrno(ZIP_ERR_CREAT, "cannot create", zipPath);
    if (rc == ZIP_OK) {
        zlib_filefunc64_def io;
        fill_fopen64_filefunc(&io);
        io.zopen64_file = openTempStream;
        io.opaque = &fd;
        zipFile zf = zipOpen2_64(temp, APPEND_STATUS_CREATE, NULL, &io);
        rc = zf ? fillArchive(run, zf, oldZip) : fail(ZIP_ERR_CREAT, "cannot create", zipPath);
        if (rc == ZIP_OK && exists)
            fchmod(fd, old.st_mode & 07777);
        if (rc == ZIP_OK && renameat(dirFd, temp, dirFd, base) != 0)
            rc = failErrno(ZIP_ERR_WRITE, "cannot write", zipPath);
        if (rc != ZIP_OK)
            unlinkat(dirFd, temp, 0);
        close(fd);
    }
    if (oldZip)
        unzClose(oldZip);
    if (dirFd >= 0)
        close(dirFd);
    free(folder);
    free(base);
    return rc;
}

static int checkOptions(void)
{
    static const int used[] = {ZIP_OPT_STORE,   ZIP_OPT_NO_FOLDERS, ZIP_OPT_VERBOSE,
                               ZIP_OPT_QUIET,   ZIP_OPT_JUNK,       ZIP_OPT_RECURSE,
                               ZIP_OPT_UPDATE,  ZIP_OPT_COMMENT};
    for (int slot = 0; slot < ZIP_FLAG_SLOTS; ++slot) {
        int known = 0;
        for (size_t i = 0; i < sizeof used / sizeof *used; ++i)
            known |= used[i] == slot;
        if (g_options.flag[slot] && !known) {
            PRINT("zip error: option slot %d is not supported\n", slot);
            return ZIP_ERR_PARMS;
        }
    }
    if (g_dateGiven || g_options.level > 9) {
        PRINT("zip error: %s is not supported\n", g_dateGiven ? "a date" : "that level");
        return ZIP_ERR_PARMS;
    }
    return ZIP_OK;
}

static void startRun(Run *run, const char *zipPath)
{
    memset(run, 0, sizeof *run);
    const int32_t *f = g_options.flag;
    run->store = f[ZIP_OPT_STORE] != 0;
    run->noFolders = f[ZIP_OPT_NO_FOLDERS] != 0;
    run->verbose = f[ZIP_OPT_VERBOSE] != 0;
    run->quiet = f[ZIP_OPT_QUIET] != 0;
    run->junk = f[ZIP_OPT_JUNK] != 0;
    run->recurse = f[ZIP_OPT_RECURSE] != 0;
    run->update = f[ZIP_OPT_UPDATE] != 0;
    run->level = g_options.level ? g_options.level : Z_DEFAULT_COMPRESSION;
    struct stat st;
    if (stat(zipPath, &st) == 0) {
        run->archiveExists = 1;
        run->archiveDev = st.st_dev;
        run->archiveIno = st.st_ino;
    }
}

static void endRun(Run *run)
{
    for (size_t i = 0; i < run->count; ++i) {
        free(run->entries[i].source);
        free(run->entries[i].stored);
    }
    free(run->entries);
    free(run->byName);
    endPacker(&run->pack);
}

static int archive(Run *run, int32_t count, const char *zipPath, const ZipNameList *names)
{
    int rc = checkOptions();
    char *root = rc == ZIP_OK ? findRoot(g_rootDir) : NULL;
    if (rc == ZIP_OK && !root)
        rc = ZIP_ERR_MEM;
    for (int32_t i = 0; rc == ZIP_OK && i < count; ++i) {
        if (names->name[i] && names->name[i][0])
            rc = collectName(run, root, names->name[i], i == 0);
    }
    free(root);
    if (rc == ZIP_OK && run->count == 0)
        rc = fail(ZIP_ERR_NONE, "nothing to do", zipPath);
    if (rc == ZIP_OK)
        rc = checkNames(run);
    run->pack.inSize = run->pack.outSize = kChunk;
    run->pack.in = malloc(run->pack.inSize);
    run->pack.out = malloc(run->pack.outSize);
    if (rc == ZIP_OK && (!run->pack.in || !run->pack.out))
        rc = ZIP_ERR_MEM;
    if (rc == ZIP_OK)
        rc = writeArchive(run, zipPath);
    return rc;
}

ZIPDLL_API int32_t ZpInit(const ZipCallbacks *callbacks)
{
    if (!callbacks || g_busy)
        return callbacks ? ZIP_ERR_LOGIC : ZIP_ERR_PARMS;
    g_callbacks = *callbacks;
    return ZIP_OK;
}

ZIPDLL_API int32_t ZpSetOptions(const ZipOptions *options)
{
    if (!options || g_busy)
        return options ? ZIP_ERR_LOGIC : ZIP_ERR_PARMS;
    char *root = options->rootDir ? strdup(options->rootDir) : NULL;
    if (options->rootDir && !root)
        return ZIP_ERR_MEM;
    free(g_rootDir);
    g_rootDir = root;
    g_options = *options;
    g_options.rootDir = g_rootDir;
    g_options.date = NULL;
    g_dateGiven = options->date != NULL;
    return ZIP_OK;
}

ZIPDLL_API int32_t ZpGetOptions(ZipOptions *options)
{
    if (!options)
        return ZIP_ERR_PARMS;
    *options = g_options;
    return ZIP_OK;
}

ZIPDLL_API int32_t ZpArchive(int32_t count, const char *zipPath, const ZipNameList *names)
{
    if (g_busy)
        return ZIP_ERR_LOGIC;
    if (count < 0 || count > ZIP_NAME_SLOTS || !zipPath || !zipPath[0] || (count && !names)) {
        PRINT("zip error: invalid arguments\n");
        return ZIP_ERR_PARMS;
    }
    g_busy = 1;
    Run run;
    startRun(&run, zipPath);
    const int rc = archive(&run, count, zipPath, names);
    endRun(&run);
    g_busy = 0;
    return rc;
}
