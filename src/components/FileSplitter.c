/* FILESPLITTER.OCX: splitting a file into numbered parts and joining them (FileSplitter.h). */
#define _GNU_SOURCE
#include "FileSplitter.h"
#include "ZipDllSupport.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

struct FileSplitObject {
    int16_t fragmentCount;
    int countSet;
    char *joinTarget;
    char *splitSource;
    char error[1024];
};

/* The room for a temporary name of zdCreateTemp. */
typedef char TempName[32];

/* Copies go through a buffer of this size, small enough that a piece read is still in the
 * processor's cache when its check sum is taken and when it is written. Each time this much
 * more was written into a file, what was written of it so far is flushed on a thread of its
 * own (Flusher), so that the flush at its end waits for little more. */
enum { BUFFER_SIZE = 256 << 10, WRITE_BEHIND = 8 << 20 };

static int32_t fail(FileSplitObject *o, int32_t code, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

static int32_t fail(FileSplitObject *o, int32_t code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(o->error, sizeof o->error, format, args);
    va_end(args);
    return code;
}

static int32_t failErrno(FileSplitObject *o, int err, const char *what, const char *path)
{
    int32_t code = FILESPLIT_ERR_PATH_ACCESS;
    if (err == ENOENT)
        code = FILESPLIT_ERR_FILE_NOT_FOUND;
    else if (err == ENOTDIR)
        code = FILESPLIT_ERR_PATH_NOT_FOUND;
    else if (err == ENOSPC || err == EDQUOT)
        code = FILESPLIT_ERR_DISK_FULL;
    else if (err == ENOMEM)
        code = FILESPLIT_ERR_OUT_OF_MEMORY;
    return fail(o, code, "%s %s: %s", what, path, strerror(err));
}

/* Flushes, on a thread of its own, what was written so far of the file being written, while
 * the writing goes on: what a flush costs grows with what was written since the last one, so
 * the writer's own flush at the end then waits for little. The thread is asked after every
 * WRITE_BEHIND bytes; what is asked while it flushes makes one flush after. A file the writer
 * is done with is flushed once more while the next one is written (letGo). The thread flushes
 * through a descriptor of its own, a new open of the file, never the writer's: a write-back
 * error it meets is still reported to the writer's own flush on that file (each open of a file
 * is told of such an error once). The writer's flushes and their order stay what they would be
 * without it; an error it met is handed to the writer too (waitForFlushes), for a flush
 * through an open made later would not hear of it. Where no descriptor of its own can be had,
 * or no thread, the writing to disk is only started. The thread is started for the first file
 * that needs it and ends with the split or join (stopFlusher). */
typedef struct {
    pthread_mutex_t lock;
    pthread_cond_t asked, idle;
    pthread_t thread;
    int state; /* FLUSHER_NONE, _RUNNING or _UNAVAILABLE */
    int fd; /* its own descriptor of the file being written; -1 when there is none */
    int last; /* its own of the file let go, to flush once more and close; -1 when none */
    int unavailable; /* none can be had for the file being written */
    int wanted; /* a flush of fd was asked for since the last one began */
    int busy; /* a flush is at work */
    int ending;
    int error; /* the first error a flush met since waitForFlushes last told one */
} Flusher;

enum { FLUSHER_NONE, FLUSHER_RUNNING, FLUSHER_UNAVAILABLE };

/* One split or join: the file's folder, opened, the file's last part and the path as given. */
typedef struct {
    FileSplitObject *o;
    int dirFd;
    const char *leaf;
    const char *path;
    unsigned char *buffer;
    Flusher flusher;
} Work;

static void *flushWhenAsked(void *context)
{
    Flusher *f = context;
    pthread_mutex_lock(&f->lock);
    for (;;) {
        while (!f->wanted && f->last < 0 && !f->ending)
            pthread_cond_wait(&f->asked, &f->lock);
        if (!f->wanted && f->last < 0)
            break;
        const int closing = f->last >= 0, fd = closing ? f->last : f->fd;
        if (!closing)
            f->wanted = 0;
        f->busy = 1;
        pthread_mutex_unlock(&f->lock);
        const int err = fdatasync(fd) == 0 ? 0 : errno;
        if (closing)
            close(fd);
        pthread_mutex_lock(&f->lock);
        if (err && !f->error)
            f->error = err;
        if (closing)
            f->last = -1;
        f->busy = 0;
        pthread_cond_signal(&f->idle);
    }
    pthread_mutex_unlock(&f->lock);
    return NULL;
}

/* Starts the thread, with every signal blocked: they are for the caller's threads. */
static void startFlusher(Flusher *f)
{
    f->state = FLUSHER_UNAVAILABLE;
    if (pthread_mutex_init(&f->lock, NULL) != 0)
        return;
    if (pthread_cond_init(&f->asked, NULL) != 0) {
        pthread_mutex_destroy(&f->lock);
        return;
    }
    if (pthread_cond_init(&f->idle, NULL) != 0) {
        pthread_cond_destroy(&f->asked);
        pthread_mutex_destroy(&f->lock);
        return;
    }
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const int started = pthread_create(&f->thread, NULL, flushWhenAsked, f) == 0;
    pthread_sigmask(SIG_SETMASK, &before, NULL);
    if (started) {
        f->state = FLUSHER_RUNNING;
        return;
    }
    pthread_cond_destroy(&f->idle);
    pthread_cond_destroy(&f->asked);
    pthread_mutex_destroy(&f->lock);
}

/* A new open of the file that `fd` is open on, to read; -1 when none can be had. */
static int openAgain(int fd)
{
    char name[32];
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    const int again = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    struct stat mine, its;
    if (again >= 0 && (fstat(again, &mine) != 0 || fstat(fd, &its) != 0
                       || mine.st_dev != its.st_dev || mine.st_ino != its.st_ino)) {
        close(again);
        return -1;
    }
    return again;
}

/* Has what was written so far into `out` flushed soon (or its writing to disk started). */
static void flushSoon(Flusher *f, int out)
{
    if (f->state == FLUSHER_NONE)
        startFlusher(f);
    if (f->fd < 0 && !f->unavailable && f->state == FLUSHER_RUNNING) {
        const int fd = openAgain(out);
        pthread_mutex_lock(&f->lock);
        f->fd = fd;
        pthread_mutex_unlock(&f->lock);
        f->unavailable = fd < 0;
    }
    if (f->fd < 0) {
        sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
        return;
    }
    pthread_mutex_lock(&f->lock);
    f->wanted = 1;
    pthread_cond_signal(&f->asked);
    pthread_mutex_unlock(&f->lock);
}

/* The writer is done with the file being written: the thread flushes it once more as soon as
 * it can, and closes its descriptor, while the writer goes on (once a file let go before has
 * been flushed). */
static void letGo(Flusher *f)
{
    f->unavailable = 0;
    if (f->fd < 0)
        return;
    pthread_mutex_lock(&f->lock);
    while (f->last >= 0)
        pthread_cond_wait(&f->idle, &f->lock);
    f->last = f->fd;
    f->fd = -1;
    f->wanted = 0;
    pthread_cond_signal(&f->asked);
    pthread_mutex_unlock(&f->lock);
}

/* Waits until every flush asked for is done, and ends the flushing of the file being written.
 * Returns the first error a flush met since the last call, 0 when none did: an error that no
 * open of the file made later hears of. */
static int waitForFlushes(Flusher *f)
{
    f->unavailable = 0;
    if (f->state != FLUSHER_RUNNING)
        return 0;
    pthread_mutex_lock(&f->lock);
    while (f->busy || f->wanted || f->last >= 0)
        pthread_cond_wait(&f->idle, &f->lock);
    const int fd = f->fd, err = f->error;
    f->fd = -1;
    f->error = 0;
    pthread_mutex_unlock(&f->lock);
    if (fd >= 0)
        close(fd);
    return err;
}

static void stopFlusher(Flusher *f)
{
    if (f->state != FLUSHER_RUNNING)
        return;
    waitForFlushes(f);
    pthread_mutex_lock(&f->lock);
    f->ending = 1;
    pthread_cond_signal(&f->asked);
    pthread_mutex_unlock(&f->lock);
    pthread_join(f->thread, NULL);
    pthread_cond_destroy(&f->idle);
    pthread_cond_destroy(&f->asked);
    pthread_mutex_destroy(&f->lock);
    f->state = FLUSHER_NONE;
}

static int32_t openPlace(Work *w, const char *path)
{
    w->dirFd = -1;
    w->flusher.fd = w->flusher.last = -1;
    w->path = path;
    const char *slash = strrchr(path, '/');
    w->leaf = slash ? slash + 1 : path;
    if (!w->leaf[0] || !strcmp(w->leaf, ".") || !strcmp(w->leaf, ".."))
        return fail(w->o, FILESPLIT_ERR_PATH_NOT_FOUND, "%s names no file", path);
    char *folder = slash ? strndup(path, slash == path ? 1 : (size_t)(slash - path)) : strdup(".");
    w->buffer = malloc(BUFFER_SIZE);
    if (!folder || !w->buffer) {
        free(folder);
        return fail(w->o, FILESPLIT_ERR_OUT_OF_MEMORY, "out of memory");
    }
    w->dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = errno;
    free(folder);
    if (w->dirFd < 0)
        return fail(w->o, FILESPLIT_ERR_PATH_NOT_FOUND, "The folder of %s cannot be opened: %s",
                    path, strerror(err));
    return 0;
}

static void closePlace(Work *w)
{
    stopFlusher(&w->flusher);
    if (w->dirFd >= 0)
        close(w->dirFd);
    free(w->buffer);
}

/* Part 0 is the set record. */
static void partName(char *out, size_t size, const char *leaf, int number)
{
    snprintf(out, size, "%s.%03d", leaf, number);
}

static int writeAll(int fd, const unsigned char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t done = write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done == 0)
            errno = EIO;
        if (done <= 0)
            return -1;
        bytes += done;
        size -= (size_t)done;
    }
    return 0;
}

/* Copies `length` bytes of `in` from `offset` (or everything from there when `length` is -1)
 * to the end of `out` through the work's buffer, adding them to *crc. Returns 0, or -1 with
 * errno (EIO when the file ends early). */
static int copyBytes(Work *w, int in, off_t offset, off_t length, int out, uint32_t *crc)
{
    off_t unflushed = 0;
    while (length != 0) {
        const size_t step = length < 0 || length > BUFFER_SIZE ? BUFFER_SIZE : (size_t)length;
        const ssize_t done = pread(in, w->buffer, step, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return -1;
        if (done == 0 && length > 0)
            errno = EIO;
        if (done == 0)
            return length > 0 ? -1 : 0;
        *crc = (uint32_t)crc32_z(*crc, w->buffer, (z_size_t)done);
        if (writeAll(out, w->buffer, (size_t)done) != 0)
            return -1;
        unflushed += done;
        if (unflushed >= WRITE_BEHIND) {
            flushSoon(&w->flusher, out);
            unflushed = 0;
        }
        offset += done;
        if (length > 0)
            length -= done;
    }
    return 0;
}

/* ---- The set record -------------------------------------------------------------------------
 * A split writes <file>.000 beside the parts: what it wrote, so that a join takes exactly that
 * set or refuses. Little-endian:
 *    0  "HOXPARTS"                     8  version (4)        12  number of parts n (4)
 *   16  total size (8)                24  the folder that held the new parts (20 characters)
 *   44  zero (4)                      48  per part: its size (8), its CRC-32 (4)
 *   48 + 12 n  the CRC-32 of all the bytes before it (4)
 * Renaming the record into place is the one step that commits a split: before it the old set
 * stands whole, after it the new one, whose parts are then moved out of that folder to their
 * names. A split or join that finds the folder of the record still there finishes the moves. */

enum { RECORD_HEAD = 48, RECORD_ITEM = 12, RECORD_VERSION = 1, FOLDER_NAME = 20 };
static const char kRecordMagic[8] = {'H', 'O', 'X', 'P', 'A', 'R', 'T', 'S'};

typedef struct {
    uint64_t size;
    uint32_t crc;
} PartInfo;

typedef struct {
    int count;
    uint64_t total;
    char folder[FOLDER_NAME + 1];
    PartInfo *parts;
    int ours; /* the record is the user's own file, so its moves may be finished */
} SetRecord;

enum RecordState { RECORD_NONE, RECORD_READ, RECORD_BAD };

static size_t recordSize(int count)
{
    return RECORD_HEAD + (size_t)count * RECORD_ITEM + 4;
}

static void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}

static void put64(unsigned char *p, uint64_t v)
{
    put32(p, (uint32_t)v);
    put32(p + 4, (uint32_t)(v >> 32));
}

static uint32_t get32(const unsigned char *p)
{
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint64_t get64(const unsigned char *p)
{
    return get32(p) | (uint64_t)get32(p + 4) << 32;
}

static uint32_t crcOf(const unsigned char *bytes, size_t size)
{
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), bytes, (uInt)size);
}

static unsigned char *encodeRecord(const SetRecord *r)
{
    const size_t size = recordSize(r->count);
    unsigned char *b = calloc(1, size);
    if (!b)
        return NULL;
    memcpy(b, kRecordMagic, sizeof kRecordMagic);
    put32(b + 8, RECORD_VERSION);
    put32(b + 12, (uint32_t)r->count);
    put64(b + 16, r->total);
    memcpy(b + 24, r->folder, FOLDER_NAME);
    for (int i = 0; i < r->count; ++i) {
        put64(b + RECORD_HEAD + RECORD_ITEM * i, r->parts[i].size);
        put32(b + RECORD_HEAD + RECORD_ITEM * i + 8, r->parts[i].crc);
    }
    put32(b + size - 4, crcOf(b, size - 4));
    return b;
}

/* Fills *r from the bytes of a record; 0 when they are not one, whole and sound. */
static int decodeRecord(const unsigned char *b, size_t size, SetRecord *r)
{
    if (size < recordSize(1) || memcmp(b, kRecordMagic, sizeof kRecordMagic)
        || get32(b + 8) != RECORD_VERSION || get32(b + 12) < 1 || get32(b + 12) > INT16_MAX)
        return 0;
    const int count = (int)get32(b + 12);
    if (size != recordSize(count) || get32(b + size - 4) != crcOf(b, size - 4)
        || get32(b + 44) != 0)
        return 0;
    memcpy(r->folder, b + 24, FOLDER_NAME);
    r->folder[FOLDER_NAME] = '\0';
    r->total = get64(b + 16);
    if (r->total > INT64_MAX || !zdIsTempName(r->folder)
        || !(r->parts = calloc((size_t)count, sizeof *r->parts)))
        return 0;
    r->count = count;
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        r->parts[i].size = get64(b + RECORD_HEAD + RECORD_ITEM * i);
        r->parts[i].crc = get32(b + RECORD_HEAD + RECORD_ITEM * i + 8);
        if (r->parts[i].size == 0 || r->parts[i].size > r->total - sum)
            return 0;
        sum += r->parts[i].size;
    }
    return sum == r->total;
}

/* The record of the parts of `leaf`, if there is one; a link or anything else unsound is BAD. */
static enum RecordState readRecord(int dirFd, const char *leaf, SetRecord *r)
{
    char name[PATH_MAX];
    partName(name, sizeof name, leaf, 0);
    const int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY
                                           | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? RECORD_NONE : RECORD_BAD;
    struct stat st;
    unsigned char *bytes = NULL;
    int sound = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= (off_t)recordSize(1)
                && st.st_size <= (off_t)recordSize(INT16_MAX)
                && (bytes = malloc((size_t)st.st_size)) != NULL
                && pread(fd, bytes, (size_t)st.st_size, 0) == st.st_size
                && decodeRecord(bytes, (size_t)st.st_size, r);
    r->ours = sound && st.st_uid == geteuid();
    free(bytes);
    close(fd);
    return sound ? RECORD_READ : RECORD_BAD;
}

/* Writes the record under a temporary name (with the permissions `mode`) and renames it into
 * place: a split's commit. */
static int32_t writeRecord(Work *w, const SetRecord *r, mode_t mode)
{
    char name[PATH_MAX];
    partName(name, sizeof name, w->leaf, 0);
    unsigned char *bytes = encodeRecord(r);
    if (!bytes)
        return fail(w->o, FILESPLIT_ERR_OUT_OF_MEMORY, "out of memory");
    TempName temp;
    const int fd = zdCreateTemp(w->dirFd, temp, mode);
    int32_t rc = 0;
    if (fd < 0)
        rc = failErrno(w->o, errno, "The list of the fragments cannot be created beside", w->path);
    else if (writeAll(fd, bytes, recordSize(r->count)) != 0 || fsync(fd) != 0)
        rc = failErrno(w->o, errno, "The list of the fragments cannot be written as", name);
    else if (renameat(w->dirFd, temp, w->dirFd, name) != 0)
        rc = failErrno(w->o, errno, "The list of the fragments cannot be put in place as", name);
    if (fd >= 0 && rc)
        unlinkat(w->dirFd, temp, 0);
    if (fd >= 0)
        close(fd);
    free(bytes);
    return rc;
}

/* ---- What every split and join does first --------------------------------------------------- */

/* Calls `each` with the number of every part "<leaf>.nnn" in the folder (the number written
 * with three digits at least, as partName writes it). */
static void forEachPart(int dirFd, const char *leaf, void (*each)(int dirFd, const char *name,
                                                                  long number, void *context),
                        void *context)
{
    DIR *dir = zdReadFolder(dirFd);
    if (!dir)
        return;
    const size_t leafSize = strlen(leaf);
    char formatted[16];
    for (struct dirent *e; (e = readdir(dir));) {
        const char *tail = e->d_name + leafSize + 1;
        if (strncmp(e->d_name, leaf, leafSize) || e->d_name[leafSize] != '.'
            || strspn(tail, "0123456789") != strlen(tail) || strlen(tail) > 6)
            continue;
        const long number = strtol(tail, NULL, 10);
        snprintf(formatted, sizeof formatted, "%03ld", number);
        if (!strcmp(formatted, tail))
            each(dirFd, e->d_name, number, context);
    }
    closedir(dir);
}

/* Deletes a part numbered above *(int *)count when it is a file. */
static void deleteIfAbove(int dirFd, const char *name, long number, void *count)
{
    struct stat st;
    if (number > *(const int *)count && fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode))
        unlinkat(dirFd, name, 0);
}

/* Moves the parts of a committed split of `leaf` that are still in its folder to their names,
 * then deletes every part of a higher number (files only) and the emptied folder. Once the
 * folder is gone there is nothing to do. */
static int32_t finishSplit(Work *w, const char *leaf, const SetRecord *r)
{
    const int folderFd = openat(w->dirFd, r->folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW
                                                         | O_CLOEXEC);
    struct stat st;
    if (folderFd < 0)
        return 0;
    if (fstat(folderFd, &st) != 0 || st.st_uid != geteuid()) {
        close(folderFd);
        return 0;
    }
    char from[16], to[PATH_MAX];
    int32_t rc = 0;
    for (int i = 1; i <= r->count && !rc; ++i) {
        snprintf(from, sizeof from, "%03d", i);
        partName(to, sizeof to, leaf, i);
        if (renameat(folderFd, from, w->dirFd, to) != 0 && errno != ENOENT)
            rc = failErrno(w->o, errno, "A fragment cannot be put in place as", to);
    }
    close(folderFd);
    if (!rc) {
        int count = r->count;
        forEachPart(w->dirFd, leaf, deleteIfAbove, &count);
        unlinkat(w->dirFd, r->folder, AT_REMOVEDIR);
    }
    return rc;
}

/* A folder's temporary folders, and the files that may have a record there ("<leaf>.000"). */
typedef struct {
    char (*folders)[FOLDER_NAME + 1];
    int folderCount;
    char **leaves;
    int leafCount;
} Leftovers;

static int addName(void **items, int *count, size_t itemSize, const void *item)
{
    void *more = realloc(*items, (size_t)(*count + 1) * itemSize);
    if (!more)
        return -1;
    *items = more;
    memcpy((char *)more + (size_t)*count * itemSize, item, itemSize);
    ++*count;
    return 0;
}

/* Lists the folder's temporary folders and the names "<leaf>.000" that may be records (none in
 * a folder that cannot be read); -1 when there is no memory. */
static int listLeftovers(int dirFd, Leftovers *l)
{
    DIR *dir = zdReadFolder(dirFd);
    if (!dir)
        return 0;
    int rc = 0;
    for (struct dirent *e; !rc && (e = readdir(dir));) {
        const size_t size = strlen(e->d_name);
        struct stat st;
        if (zdIsTempName(e->d_name) && size == FOLDER_NAME
            && fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            rc = addName((void **)&l->folders, &l->folderCount, sizeof *l->folders, e->d_name);
        } else if (size > 4 && !strcmp(e->d_name + size - 4, ".000")) {
            char *leaf = strndup(e->d_name, size - 4);
            rc = !leaf || addName((void **)&l->leaves, &l->leafCount, sizeof leaf, &leaf) ? -1
                                                                                          : 0;
            if (rc)
                free(leaf);
        }
    }
    closedir(dir);
    return rc;
}

/* Finishes every committed split in the folder whose parts still wait in their folder, of
 * whatever file, then removes what runs cut short left: temporary files no one holds, and
 * temporary folders that no record names and no live run holds. A split of this work's own
 * file that cannot be finished is its failure; one of another file stays for a later run. */
static int32_t tidyFolder(Work *w)
{
    Leftovers l = {0};
    int32_t rc = 0;
    if (listLeftovers(w->dirFd, &l) != 0)
        rc = fail(w->o, FILESPLIT_ERR_OUT_OF_MEMORY, "out of memory");
    char *named = l.folderCount ? calloc((size_t)l.folderCount, 1) : NULL;
    if (!rc && l.folderCount && !named)
        rc = fail(w->o, FILESPLIT_ERR_OUT_OF_MEMORY, "out of memory");
    for (int i = 0; !rc && l.folderCount && i < l.leafCount; ++i) {
        SetRecord r = {0};
        int folder = -1;
        if (readRecord(w->dirFd, l.leaves[i], &r) == RECORD_READ)
            for (int k = 0; k < l.folderCount && folder < 0; ++k)
                folder = strcmp(l.folders[k], r.folder) ? -1 : k;
        if (folder >= 0)
            named[folder] = 1;
        if (folder >= 0 && r.ours) {
            const int32_t finished = finishSplit(w, l.leaves[i], &r);
            if (!strcmp(l.leaves[i], w->leaf))
                rc = finished;
            else
                w->o->error[0] = '\0';
        }
        free(r.parts);
    }
    for (int k = 0; !rc && k < l.folderCount; ++k)
        if (!named[k])
            zdRemoveTempFolder(w->dirFd, l.folders[k]);
    if (!rc)
        zdRemoveStaleTemps(w->dirFd, ZD_STALE_FILES);
    for (int i = 0; i < l.leafCount; ++i)
        free(l.leaves[i]);
    free(l.leaves);
    free(l.folders);
    free(named);
    return rc;
}

/* Keeps other splits and joins out of the folder while this one works (the lock ends when the
 * folder is closed), tidies the folder, and tells the record of this work's file: *r and
 * *state. */
static int32_t prepareFolder(Work *w, SetRecord *r, enum RecordState *state)
{
    *state = RECORD_NONE;
    if (flock(w->dirFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return fail(w->o, FILESPLIT_ERR_PATH_ACCESS,
                    "Another split or join is at work in the folder of %s; try again when it "
                    "has finished.", w->path);
    const int32_t rc = tidyFolder(w);
    if (!rc)
        *state = readRecord(w->dirFd, w->leaf, r);
    return rc;
}

/* ---- Split ---------------------------------------------------------------------------------- */

/* Flushes the file `name` of the folder, written and closed before: its data, and any error
 * its writing met that no one was told of yet. */
static int flushFile(int folderFd, const char *name)
{
    const int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int ok = fsync(fd) == 0;
    const int err = errno;
    close(fd);
    errno = err;
    return ok ? 0 : -1;
}

/* Writes the parts of `in` (r->total bytes) into the new folder as 001, 002, ..., each with the
 * permissions `mode`, then flushes them and the folder. The flushes come once every part is
 * written: most of each was flushed while it was copied, so they wait for little, and they
 * share the file system's commits. */
static int32_t writeParts(Work *w, int in, int folderFd, SetRecord *r, mode_t mode)
{
    const off_t size = (off_t)r->total, chunk = size / r->count;
    char name[16];
    for (int i = 0; i < r->count; ++i) {
        snprintf(name, sizeof name, "%03d", i + 1);
        const int fd = openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW
                                                  | O_CLOEXEC, mode);
        if (fd < 0)
            return failErrno(w->o, errno, "A fragment cannot be created beside", w->path);
        const off_t length = i == r->count - 1 ? size - chunk * i : chunk;
        uint32_t crc = (uint32_t)crc32(0L, Z_NULL, 0);
        int ok = copyBytes(w, in, chunk * i, length, fd, &crc) == 0;
        int err = errno;
        letGo(&w->flusher);
        if (close(fd) != 0 && ok) {
            ok = 0;
            err = errno;
        }
        if (!ok)
            return failErrno(w->o, err, "A fragment cannot be written from", w->path);
        r->parts[i].size = (uint64_t)length;
        r->parts[i].crc = crc;
    }
    /* Each part's flush below opens it again, and so hears only of errors no one was told of:
     * an error that the flushes while they were written met fails them here. */
    const int flushed = waitForFlushes(&w->flusher);
    if (flushed)
        return failErrno(w->o, flushed, "A fragment cannot be written from", w->path);
    for (int i = 0; i < r->count; ++i) {
        snprintf(name, sizeof name, "%03d", i + 1);
        if (flushFile(folderFd, name) != 0)
            return failErrno(w->o, errno, "A fragment cannot be written from", w->path);
    }
    if (fsync(folderFd) != 0)
        return failErrno(w->o, errno, "The fragments cannot be written beside", w->path);
    return 0;
}

/* Writes the new set beside the old one, commits it and puts its parts in place. The parts and
 * the record get the permission bits of the file split (the umask applies). The new folder
 * stays open, and so locked, until its parts are in place. */
static int32_t writeSet(Work *w, int in, SetRecord *r, mode_t mode)
{
    if (!(r->parts = calloc((size_t)r->count, sizeof *r->parts)))
        return fail(w->o, FILESPLIT_ERR_OUT_OF_MEMORY, "out of memory");
    const int folderFd = zdCreateTempFolder(w->dirFd, r->folder);
    if (folderFd < 0)
        return failErrno(w->o, errno, "A fragment cannot be created beside", w->path);
    int32_t rc = writeParts(w, in, folderFd, r, mode);
    if (!rc)
        rc = writeRecord(w, r, mode);
    const int committed = !rc;
    if (committed)
        rc = finishSplit(w, w->leaf, r);
    close(folderFd);
    if (!committed)
        zdRemoveTempFolder(w->dirFd, r->folder);
    return rc;
}

static int32_t splitInFolder(Work *w)
{
    FileSplitObject *o = w->o;
    const int in = openat(w->dirFd, w->leaf, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failErrno(o, errno, "Cannot open", o->splitSource);
    struct stat st;
    int32_t rc = 0;
    if (fstat(in, &st) != 0)
        rc = failErrno(o, errno, "Cannot read", o->splitSource);
    else if (!S_ISREG(st.st_mode))
        rc = fail(o, FILESPLIT_ERR_PATH_ACCESS, "%s is not a file", o->splitSource);
    else if (o->fragmentCount < 1 || o->fragmentCount > st.st_size)
        rc = fail(o, FILESPLIT_ERR_BAD_VALUE,
                  "The number of fragments must be from 1 to the file's size in bytes (%lld); "
                  "it was %d.", (long long)st.st_size, o->fragmentCount);
    SetRecord old = {0}, r = {0};
    enum RecordState state;
    if (!rc)
        rc = prepareFolder(w, &old, &state);
    r.count = o->fragmentCount;
    r.total = (uint64_t)st.st_size;
    if (!rc)
        rc = writeSet(w, in, &r, st.st_mode & 0777);
    free(old.parts);
    free(r.parts);
    close(in);
    return rc;
}

static int32_t split(FileSplitObject *o)
{
    if (!o->splitSource || !o->countSet)
        return fail(o, FILESPLIT_ERR_BAD_CALL, "SplitSourceFile and FragmentCount must be set");
    Work w = {.o = o, .dirFd = -1};
    int32_t rc = openPlace(&w, o->splitSource);
    if (!rc)
        rc = splitInFolder(&w);
    closePlace(&w);
    return rc;
}

/* ---- Join ----------------------------------------------------------------------------------- */

static void keepHighest(int dirFd, const char *name, long number, void *highest)
{
    (void)dirFd;
    (void)name;
    if (number > *(long *)highest)
        *(long *)highest = number;
}

/* The highest number n of a part "<leaf>.nnn" in the folder; 0 when there is none. */
static long highestPart(int dirFd, const char *leaf)
{
    long highest = 0;
    forEachPart(dirFd, leaf, keepHighest, &highest);
    return highest;
}

/* For a set without a record (written by older builds): the number of parts that follow each
 * other from part 1 on, whatever kind of file each name is. */
static int countParts(int dirFd, const char *leaf)
{
    char name[PATH_MAX];
    int count = 0;
    struct stat st;
    for (;;) {
        partName(name, sizeof name, leaf, count + 1);
        if (count == INT16_MAX || fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return count;
        ++count;
    }
}

/* Opens part `number` to read it: a file, never through a link, of the size the record gives
 * (when there is one). */
static int32_t openPart(Work *w, int number, const PartInfo *want, int *fd)
{
    char name[PATH_MAX];
    partName(name, sizeof name, w->leaf, number);
    *fd = openat(w->dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    int32_t rc = 0;
    if (*fd < 0 && errno == ELOOP)
        rc = fail(w->o, FILESPLIT_ERR_PATH_ACCESS,
                  "The fragment %s.%03d is a symbolic link; nothing was joined.", w->path, number);
    else if (*fd < 0 && errno == ENOENT)
        rc = fail(w->o, FILESPLIT_ERR_FILE_NOT_FOUND, "The fragment %s.%03d is missing", w->path,
                  number);
    else if (*fd < 0)
        rc = failErrno(w->o, errno, "Cannot open the fragment", name);
    else if (fstat(*fd, &st) != 0)
        rc = failErrno(w->o, errno, "Cannot open the fragment", name);
    else if (!S_ISREG(st.st_mode))
        rc = fail(w->o, FILESPLIT_ERR_PATH_ACCESS,
                  "The fragment %s.%03d is not a file; nothing was joined.", w->path, number);
    else if (want && (uint64_t)st.st_size != want->size)
        rc = fail(w->o, FILESPLIT_ERR_BAD_FILE,
                  "The fragment %s.%03d has %lld bytes where the split wrote %llu; nothing was "
                  "joined.", w->path, number, (long long)st.st_size,
                  (unsigned long long)want->size);
    if (rc && *fd >= 0)
        close(*fd);
    return rc;
}

static int32_t appendParts(Work *w, const SetRecord *r, int count, int out)
{
    for (int i = 1; i <= count; ++i) {
        const PartInfo *want = r ? &r->parts[i - 1] : NULL;
        int in;
        int32_t rc = openPart(w, i, want, &in);
        if (rc)
            return rc;
        uint32_t crc = (uint32_t)crc32(0L, Z_NULL, 0);
        const int copied = copyBytes(w, in, 0, want ? (off_t)want->size : -1, out, &crc);
        const int err = errno;
        close(in);
        char name[PATH_MAX];
        partName(name, sizeof name, w->leaf, i);
        if (copied != 0)
            return failErrno(w->o, err, "Cannot join the fragment", name);
        if (want && crc != want->crc)
            return fail(w->o, FILESPLIT_ERR_BAD_FILE,
                        "The fragment %s.%03d is not the one the split wrote (its bytes differ); "
                        "nothing was joined.", w->path, i);
    }
    return 0;
}

/* How many parts to join: what the record says, or for a set without one the parts that
 * follow each other from part 1 on, when no part after a gap would be left out. */
static int32_t partsToJoin(Work *w, enum RecordState state, const SetRecord *r, int *count)
{
    if (state == RECORD_BAD)
        return fail(w->o, FILESPLIT_ERR_BAD_FILE,
                    "%s.000, the list of the fragments, is damaged or was not written by the "
                    "file splitter; nothing was joined.", w->path);
    *count = state == RECORD_READ ? r->count : countParts(w->dirFd, w->leaf);
    if (*count == 0)
        return fail(w->o, FILESPLIT_ERR_FILE_NOT_FOUND, "No fragment found: %s.001", w->path);
    if (state == RECORD_NONE && highestPart(w->dirFd, w->leaf) > *count)
        return fail(w->o, FILESPLIT_ERR_FILE_NOT_FOUND, "The fragment %s.%03d is missing",
                    w->path, *count + 1);
    return 0;
}

static int32_t joinInFolder(Work *w)
{
    SetRecord r = {0};
    enum RecordState state;
    int count = 0;
    int32_t rc = prepareFolder(w, &r, &state);
    if (!rc)
        rc = partsToJoin(w, state, &r, &count);
    struct stat old;
    const int exists = fstatat(w->dirFd, w->leaf, &old, AT_SYMLINK_NOFOLLOW) == 0;
    TempName temp;
    int fd = -1;
    if (!rc && exists && S_ISDIR(old.st_mode))
        rc = fail(w->o, FILESPLIT_ERR_PATH_ACCESS, "%s is a folder", w->path);
    /* The new file takes the permission bits of the first part (the umask applies); an older
     * target's own are given to it below. */
    char first[PATH_MAX];
    struct stat part;
    partName(first, sizeof first, w->leaf, 1);
    const mode_t mode =
        fstatat(w->dirFd, first, &part, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(part.st_mode)
            ? part.st_mode & 0777
            : 0600;
    if (!rc && (fd = zdCreateTemp(w->dirFd, temp, mode)) < 0)
        rc = failErrno(w->o, errno, "Cannot create a file beside", w->path);
    if (!rc)
        rc = appendParts(w, state == RECORD_READ ? &r : NULL, count, fd);
    waitForFlushes(&w->flusher); /* an error they met is also told to the flush of fd below */
    if (!rc && exists && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0)
        rc = failErrno(w->o, errno, "Cannot keep the permissions of", w->path);
    if (!rc && fsync(fd) != 0)
        rc = failErrno(w->o, errno, "Cannot write", w->path);
    if (!rc && renameat(w->dirFd, temp, w->dirFd, w->leaf) != 0)
        rc = failErrno(w->o, errno, "Cannot put in place", w->path);
    if (fd >= 0 && rc)
        unlinkat(w->dirFd, temp, 0);
    if (fd >= 0)
        close(fd);
    free(r.parts);
    return rc;
}

static int32_t join(FileSplitObject *o)
{
    if (!o->joinTarget)
        return fail(o, FILESPLIT_ERR_BAD_CALL, "JoinTargetFile must be set");
    Work w = {.o = o, .dirFd = -1};
    int32_t rc = openPlace(&w, o->joinTarget);
    if (!rc)
        rc = joinInFolder(&w);
    closePlace(&w);
    return rc;
}

FileSplitObject *FileSplitCreate(void)
{
    return calloc(1, sizeof(FileSplitObject));
}

void FileSplitRelease(FileSplitObject *object)
{
    if (!object)
        return;
    free(object->joinTarget);
    free(object->splitSource);
    free(object);
}

int32_t FileSplitPutNumber(FileSplitObject *object, int32_t dispId, int16_t value)
{
    object->error[0] = '\0';
    if (dispId != FILESPLIT_DISPID_FRAGMENTCOUNT)
        return fail(object, FILESPLIT_ERR_NO_MEMBER, "No number property 0x%x", dispId);
    object->fragmentCount = value;
    object->countSet = 1;
    return 0;
}

int32_t FileSplitPutText(FileSplitObject *object, int32_t dispId, const char *value)
{
    object->error[0] = '\0';
    char **slot = dispId == FILESPLIT_DISPID_JOINTARGETFILE    ? &object->joinTarget
                  : dispId == FILESPLIT_DISPID_SPLITSOURCEFILE ? &object->splitSource
                                                               : NULL;
    if (!slot)
        return fail(object, FILESPLIT_ERR_NO_MEMBER, "No text property 0x%x", dispId);
    char *copy = strdup(value ? value : "");
    if (!copy)
        return fail(object, FILESPLIT_ERR_OUT_OF_MEMORY, "out of memory");
    free(*slot);
    *slot = copy;
    return 0;
}

int32_t FileSplitInvoke(FileSplitObject *object, int32_t dispId)
{
    object->error[0] = '\0';
    if (dispId == FILESPLIT_DISPID_SPLIT)
        return split(object);
    if (dispId == FILESPLIT_DISPID_JOIN)
        return join(object);
    return fail(object, FILESPLIT_ERR_NO_MEMBER, "No method 0x%x", dispId);
}

const char *FileSplitErrorText(const FileSplitObject *object)
{
    return object->error;
}
