/* FILESPLITTER.OCX: splitting a file into numbered parts and joining them (FileSplitter.h). */
#define _GNU_SOURCE /* copy_file_range */
#include "FileSplitter.h"
#include "ZipDllSupport.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct FileSplitObject {
    int16_t fragmentCount;
    int countSet;
    char *joinTarget;
    char *splitSource;
    char error[1024];
};

/* The room for a temporary name of zdCreateTemp. */
typedef char TempName[32];

/* A copy moves at most this much per call, and the plain read-and-write copy uses a buffer of
 * this size. */
enum { COPY_STEP = 64 << 20, BUFFER_SIZE = 1 << 20 };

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

/* A path as its folder, opened, and its last part. */
typedef struct {
    int dirFd;
    const char *leaf;
} Place;

static int32_t openPlace(FileSplitObject *o, const char *path, Place *place)
{
    place->dirFd = -1;
    const char *slash = strrchr(path, '/');
    place->leaf = slash ? slash + 1 : path;
    if (!place->leaf[0] || !strcmp(place->leaf, ".") || !strcmp(place->leaf, ".."))
        return fail(o, FILESPLIT_ERR_PATH_NOT_FOUND, "%s names no file", path);
    char *folder = slash ? strndup(path, slash == path ? 1 : (size_t)(slash - path)) : strdup(".");
    if (!folder)
        return fail(o, FILESPLIT_ERR_OUT_OF_MEMORY, "out of memory");
    place->dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = errno;
    free(folder);
    if (place->dirFd < 0)
        return fail(o, FILESPLIT_ERR_PATH_NOT_FOUND, "The folder of %s cannot be opened: %s",
                    path, strerror(err));
    return 0;
}

static void partName(char *out, size_t size, const char *leaf, int number)
{
    snprintf(out, size, "%s.%03d", leaf, number);
}

static int writeAll(int fd, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t done = write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return -1;
        bytes += done;
        size -= (size_t)done;
    }
    return 0;
}

/* Copies `length` bytes of `in` from `offset` (or everything from there when `length` is -1)
 * to the end of `out`: in the kernel where it can, else through one small buffer. Returns 0,
 * or -1 with errno (EIO when the file ends early). */
static int copyBytes(int in, off_t offset, off_t length, int out)
{
    int kernel = 1;
    char *buffer = NULL;
    int rc = 0;
    while (length != 0) {
        const size_t step = length < 0 || length > COPY_STEP ? COPY_STEP : (size_t)length;
        ssize_t done;
        if (kernel) {
            done = copy_file_range(in, &offset, out, NULL, step, 0);
            if (done < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS
                             || errno == EOPNOTSUPP || errno == EBADF)) {
                kernel = 0;
                continue;
            }
        } else {
            if (!buffer && !(buffer = malloc(BUFFER_SIZE))) {
                rc = -1;
                break;
            }
            done = pread(in, buffer, step < BUFFER_SIZE ? step : BUFFER_SIZE, offset);
            if (done > 0 && writeAll(out, buffer, (size_t)done) != 0)
                done = -1;
            if (done > 0)
                offset += done;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0) {
            rc = -1;
            break;
        }
        if (done == 0) {
            if (length > 0) {
                errno = EIO;
                rc = -1;
            }
            break;
        }
        if (length > 0)
            length -= done;
    }
    free(buffer);
    return rc;
}

/* Deletes the parts numbered from `first` on that follow without a gap; only files are
 * deleted, and the first name that is no file ends the walk. */
static void deleteFollowingParts(int dirFd, const char *leaf, int first)
{
    char name[PATH_MAX];
    for (long number = first; number <= INT16_MAX + 1L; ++number) {
        struct stat st;
        partName(name, sizeof name, leaf, (int)number);
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || unlinkat(dirFd, name, 0) != 0)
            return;
    }
}

/* Writes the parts of `in` (size bytes) under new names in the folder, into temps[]. */
static int32_t writeParts(FileSplitObject *o, int dirFd, int in, off_t size, int count,
                          TempName *temps, int *written)
{
    const off_t chunk = size / count;
    for (int i = 0; i < count; ++i) {
        const int fd = zdCreateTemp(dirFd, temps[i], 0666);
        if (fd < 0)
            return failErrno(o, errno, "A fragment cannot be created beside", o->splitSource);
        *written = i + 1;
        const off_t length = i == count - 1 ? size - chunk * i : chunk;
        const int copied = copyBytes(in, chunk * i, length, fd);
        const int err = errno;
        if (close(fd) != 0 || copied != 0)
            return failErrno(o, copied ? err : errno, "A fragment cannot be written from",
                             o->splitSource);
    }
    return 0;
}

static int32_t renameParts(FileSplitObject *o, int dirFd, const char *leaf, int count,
                           TempName *temps, int *renamed)
{
    char name[PATH_MAX];
    for (int i = 0; i < count; ++i) {
        partName(name, sizeof name, leaf, i + 1);
        if (renameat(dirFd, temps[i], dirFd, name) != 0)
            return failErrno(o, errno, "A fragment cannot be put in place as", name);
        *renamed = i + 1;
    }
    return 0;
}

static int32_t splitInFolder(FileSplitObject *o, int dirFd, const char *leaf)
{
    const int in = openat(dirFd, leaf, O_RDONLY | O_CLOEXEC);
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
    TempName *temps = rc ? NULL : calloc((size_t)o->fragmentCount, sizeof(TempName));
    if (!rc && !temps)
        rc = fail(o, FILESPLIT_ERR_OUT_OF_MEMORY, "out of memory");
    int written = 0, renamed = 0;
    if (!rc)
        rc = writeParts(o, dirFd, in, st.st_size, o->fragmentCount, temps, &written);
    if (!rc)
        rc = renameParts(o, dirFd, leaf, o->fragmentCount, temps, &renamed);
    if (!rc)
        deleteFollowingParts(dirFd, leaf, o->fragmentCount + 1);
    for (int i = renamed; i < written; ++i)
        unlinkat(dirFd, temps[i], 0);
    free(temps);
    close(in);
    return rc;
}

static int32_t split(FileSplitObject *o)
{
    if (!o->splitSource || !o->countSet)
        return fail(o, FILESPLIT_ERR_BAD_CALL, "SplitSourceFile and FragmentCount must be set");
    Place place;
    int32_t rc = openPlace(o, o->splitSource, &place);
    if (!rc)
        rc = splitInFolder(o, place.dirFd, place.leaf);
    if (place.dirFd >= 0)
        close(place.dirFd);
    return rc;
}

/* The highest number n of a part "<leaf>.nnn" in the folder; 0 when there is none. */
static long highestPart(int dirFd, const char *leaf)
{
    const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? fdopendir(fd) : NULL;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    const size_t leafSize = strlen(leaf);
    long highest = 0;
    char formatted[16];
    for (struct dirent *e; (e = readdir(dir));) {
        const char *tail = e->d_name + leafSize + 1;
        if (strncmp(e->d_name, leaf, leafSize) || e->d_name[leafSize] != '.'
            || strspn(tail, "0123456789") != strlen(tail) || strlen(tail) > 6)
            continue;
        const long number = strtol(tail, NULL, 10);
        snprintf(formatted, sizeof formatted, "%03ld", number);
        if (!strcmp(formatted, tail) && number > highest)
            highest = number;
    }
    closedir(dir);
    return highest;
}

/* The number of parts that follow each other from part 1 on. */
static int countParts(int dirFd, const char *leaf)
{
    char name[PATH_MAX];
    int count = 0;
    struct stat st;
    for (;;) {
        partName(name, sizeof name, leaf, count + 1);
        if (count == INT16_MAX || fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            return count;
        ++count;
    }
}

static int32_t appendParts(FileSplitObject *o, int dirFd, const char *leaf, int count, int out)
{
    char name[PATH_MAX];
    for (int i = 1; i <= count; ++i) {
        partName(name, sizeof name, leaf, i);
        const int in = openat(dirFd, name, O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return failErrno(o, errno, "Cannot open the fragment", name);
        const int copied = copyBytes(in, 0, -1, out);
        const int err = errno;
        close(in);
        if (copied != 0)
            return failErrno(o, err, "Cannot join the fragment", name);
    }
    return 0;
}

static int32_t joinInFolder(FileSplitObject *o, int dirFd, const char *leaf)
{
    const int count = countParts(dirFd, leaf);
    if (count == 0)
        return fail(o, FILESPLIT_ERR_FILE_NOT_FOUND, "No fragment found: %s.001", o->joinTarget);
    if (highestPart(dirFd, leaf) > count)
        return fail(o, FILESPLIT_ERR_FILE_NOT_FOUND, "The fragment %s.%03d is missing",
                    o->joinTarget, count + 1);
    struct stat old;
    const int exists = fstatat(dirFd, leaf, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail(o, FILESPLIT_ERR_PATH_ACCESS, "%s is a folder", o->joinTarget);
    TempName temp;
    const int fd = zdCreateTemp(dirFd, temp, 0666);
    if (fd < 0)
        return failErrno(o, errno, "Cannot create a file beside", o->joinTarget);
    int32_t rc = appendParts(o, dirFd, leaf, count, fd);
    if (!rc && exists && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0)
        rc = failErrno(o, errno, "Cannot keep the permissions of", o->joinTarget);
    if (close(fd) != 0 && !rc)
        rc = failErrno(o, errno, "Cannot write", o->joinTarget);
    if (!rc && renameat(dirFd, temp, dirFd, leaf) != 0)
        rc = failErrno(o, errno, "Cannot put in place", o->joinTarget);
    if (rc)
        unlinkat(dirFd, temp, 0);
    return rc;
}

static int32_t join(FileSplitObject *o)
{
    if (!o->joinTarget)
        return fail(o, FILESPLIT_ERR_BAD_CALL, "JoinTargetFile must be set");
    Place place;
    int32_t rc = openPlace(o, o->joinTarget, &place);
    if (!rc)
        rc = joinInFolder(o, place.dirFd, place.leaf);
    if (place.dirFd >= 0)
        close(place.dirFd);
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
