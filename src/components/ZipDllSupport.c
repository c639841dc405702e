/*
 * Provides the helpers that the archive code shares: formatting text through a caller's print
 * callback, making and clearing temporary files and folders beside a target, reading the umask,
 * and converting ZIP times. Each temporary file or folder gets a random name and an exclusive
 * flock as soon as it is made, and keeps that lock while its descriptor stays open. The stale-temp
 * sweep only removes an entry whose lock it can take without waiting, so it skips anything a live
 * run is still writing. The time helpers convert between time_t and packed DOS date-times, and
 * write or read the little-endian extended time stamp extra field (tag 0x5455).
 */
#define _GNU_SOURCE
#include "ZipDllSupport.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

/* Formats into a 512-byte stack buffer first; when the result needs more, it allocates n + 1 bytes
   and formats again from the copy `again`, because the first vsnprintf used up `args`. The length
   passed to print excludes the NUL, and nothing is printed on a format error or a failed malloc. */
void zdPrintV(ZdPrintFn print, const char *format, va_list args)
{
    if (!print)
        return;
    char small[512];
    va_list again;
    va_copy(again, args);
    const int n = vsnprintf(small, sizeof small, format, args);
    if (n >= 0 && (size_t)n < sizeof small) {
        print(small, (uint32_t)n);
    } else if (n >= 0) {
        char *big = malloc((size_t)n + 1);
        if (big) {
            vsnprintf(big, (size_t)n + 1, format, again);
            print(big, (uint32_t)n);
            free(big);
        }
    }
    va_end(again);
}

void zdPrint(ZdPrintFn print, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    zdPrintV(print, format, args);
    va_end(args);
}

static const char kTempPrefix[] = ".hoxzip-";
static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
enum { TEMP_PREFIX = sizeof kTempPrefix - 1, TEMP_RANDOM = 12 };

/* The name is the 8-character prefix, 12 letters and a NUL, 21 bytes in all. Each letter is a
   random byte modulo 62; if getrandom fails, rand mixed with the pid and `attempt` fills in. */
static void randomName(char *name, int attempt)
{
    unsigned char random[TEMP_RANDOM];
    if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random) {
        for (size_t i = 0; i < sizeof random; ++i)
            random[i] = (unsigned char)(rand() ^ (getpid() + attempt));
    }
    memcpy(name, kTempPrefix, TEMP_PREFIX);
    for (size_t i = 0; i < sizeof random; ++i)
        name[TEMP_PREFIX + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    name[TEMP_PREFIX + TEMP_RANDOM] = '\0';
}

/* Accepts only the prefix followed by exactly 12 characters from kLetters, so ".hoxzip-abc" or a
   name with a 13th character fails. */
int zdIsTempName(const char *name)
{
    return !strncmp(name, kTempPrefix, TEMP_PREFIX) && strlen(name) == TEMP_PREFIX + TEMP_RANDOM
        && strspn(name + TEMP_PREFIX, kLetters) == TEMP_RANDOM;
}

/* Whether `name` in the folder is still the file open as `fd`. */
static int stillNamed(int dirFd, const char *name, int fd)
{
    struct stat mine, named;
    /* A link count of 0 means the file was already unlinked, and a different device or inode means
       the name now points at another file. */
    return fstat(fd, &mine) == 0 && mine.st_nlink > 0
        && fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == mine.st_dev
        && named.st_ino == mine.st_ino;
}

/* Up to 100 tries: EEXIST picks a new name, and any other openat error returns -1 with its errno.
   If a sweep removed the file before the lock was taken, stillNamed fails, so the descriptor is
   dropped and another name is tried. */
int zdCreateTemp(int dirFd, char *name, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        randomName(name, attempt);
        const int fd = openat(dirFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        /* A cleaner may have taken the new file for a stale one before it was locked. Where
         * the file system has no locks, no cleaner removes it either. */
        flock(fd, LOCK_EX);
        if (stillNamed(dirFd, name, fd))
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

int zdCreateTempFolder(int dirFd, char *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        randomName(name, attempt);
        if (mkdirat(dirFd, name, 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            /* Removes the just-made empty folder, so a failed open leaves nothing behind. */
            unlinkat(dirFd, name, AT_REMOVEDIR);
            return -1;
        }
        /* As for a file: locked before anything goes in, and still the folder made. */
        flock(fd, LOCK_EX);
        if (stillNamed(dirFd, name, fd))
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

static int ownedBy(const struct stat *st, mode_t type)
{
    /* The entry must be of the given type and belong to the effective user. */
    return (st->st_mode & S_IFMT) == type && st->st_uid == geteuid();
}

static void removeStaleFile(int dirFd, const char *name)
{
    /* O_NONBLOCK keeps the open from waiting if the name has become a FIFO. The file is removed
       only if it is regular, owned, unlocked by anyone else, and still under this name. */
    const int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return;
    if (fstat(fd, &st) == 0 && ownedBy(&st, S_IFREG) && flock(fd, LOCK_EX | LOCK_NB) == 0
        && stillNamed(dirFd, name, fd))
        unlinkat(dirFd, name, 0);
    close(fd);
}

void zdRemoveTempFolder(int dirFd, const char *name)
{
    const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    /* The folder is left untouched unless it is an owned directory whose lock can be taken without
       waiting. */
    DIR *dir = fd >= 0 && fstat(fd, &st) == 0 && ownedBy(&st, S_IFDIR)
                       && flock(fd, LOCK_EX | LOCK_NB) == 0
                   ? fdopendir(fd)
                   : NULL;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return;
    }
    for (struct dirent *e; (e = readdir(dir));) {
        struct stat inner;
        /* "." and ".." fail the digits-only test, so only nonempty all-digit names of owned
           regular files are removed. */
        if (e->d_name[0] && strspn(e->d_name, "0123456789") == strlen(e->d_name)
            && fstatat(fd, e->d_name, &inner, AT_SYMLINK_NOFOLLOW) == 0
            && ownedBy(&inner, S_IFREG))
            unlinkat(fd, e->d_name, 0);
    }
    closedir(dir);
    /* Fails and leaves the folder if anything else is still in it. */
    unlinkat(dirFd, name, AT_REMOVEDIR);
}

DIR *zdReadFolder(int dirFd)
{
    /* Reopening "." gives a fresh descriptor, so closedir never closes the caller's dirFd. With a
       dirFd of -1, openat fails and null is returned. */
    const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? fdopendir(fd) : NULL;
    if (!dir && fd >= 0)
        close(fd);
    return dir;
}

void zdRemoveStaleTemps(int dirFd, int what)
{
    DIR *dir = zdReadFolder(dirFd);
    if (!dir)
        return;
    for (struct dirent *e; (e = readdir(dir));) {
        struct stat st;
        /* Links are neither regular files nor directories here, so they are skipped. */
        if (!zdIsTempName(e->d_name)
            || fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            removeStaleFile(dirFd, e->d_name);
        else if (S_ISDIR(st.st_mode) && (what & ZD_STALE_FOLDERS))
            zdRemoveTempFolder(dirFd, e->d_name);
    }
    closedir(dir);
}

mode_t zdUmask(void)
{
    /* Reading the Umask line avoids changing the umask, which is shared by the whole process. Only
       if that fails is the umask briefly set to 022 and then restored. */
    FILE *status = fopen("/proc/self/status", "re");
    if (status) {
        char line[256];
        while (fgets(line, sizeof line, status)) {
            unsigned int mask;
            if (sscanf(line, "Umask: %o", &mask) == 1) {
                fclose(status);
                return (mode_t)mask;
            }
        }
        fclose(status);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

uint32_t zdDosTime(time_t t)
{
    struct tm tm;
    /* Years before 1980, or a failed conversion, give the earliest DOS time. Years after 2107 are
       clamped to 207, the largest that 7 bits hold. */
    if (!localtime_r(&t, &tm) || tm.tm_year < 80)
        return (1u << 21) | (1u << 16); /* 1980-01-01 00:00 */
    if (tm.tm_year > 207)
        tm.tm_year = 207;
    /* The year goes in bits 25-31, month 21-24, day 16-20, hour 11-15, minute 5-10, and seconds
       halved in 0-4, so 31 seconds store as 15. */
    return ((uint32_t)(tm.tm_year - 80) << 25) | ((uint32_t)(tm.tm_mon + 1) << 21)
        | ((uint32_t)tm.tm_mday << 16) | ((uint32_t)tm.tm_hour << 11)
        | ((uint32_t)tm.tm_min << 5) | ((uint32_t)tm.tm_sec >> 1);
}

/* Seconds come back even: a stored 15 gives 30. tm_isdst of -1 lets mktime decide daylight saving. */
time_t zdTimeOfDos(uint32_t dos)
{
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    tm.tm_year = (int)((dos >> 25) & 0x7f) + 80;
    tm.tm_mon = (int)((dos >> 21) & 0x0f) - 1;
    tm.tm_mday = (int)((dos >> 16) & 0x1f);
    tm.tm_hour = (int)((dos >> 11) & 0x1f);
    tm.tm_min = (int)((dos >> 5) & 0x3f);
    tm.tm_sec = (int)(dos & 0x1f) * 2;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

static void put16(unsigned char *p, unsigned v)
{
    /* Little-endian, as ZIP headers require. */
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char *p, uint32_t v)
{
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

void zdTimeExtra(unsigned char *out, time_t mtime, int central)
{
    /* Writes the tag, a data length of 9 (local) or 5 (central), and flags 3. The local field
       repeats the modification time as the access time; both are cut to 32 bits. */
    put16(out, 0x5455);
    put16(out + 2, central ? 5 : 9);
    out[4] = 3; /* modification and access time */
    put32(out + 5, (uint32_t)mtime);
    if (!central)
        put32(out + 9, (uint32_t)mtime);
}

/* Walks tag, length, data fields and returns 0 if a field runs past `size`. For bytes 55 54 05 00
   01 t0 t1 t2 t3, the tag matches with length 5 and flag bit 0 set, so mtime is t0..t3 read
   little-endian. */
int zdTimeFromExtra(const unsigned char *extra, size_t size, time_t *mtime)
{
    size_t at = 0;
    while (at + 4 <= size) {
        const unsigned tag = extra[at] | (unsigned)extra[at + 1] << 8;
        const size_t length = extra[at + 2] | (size_t)extra[at + 3] << 8;
        if (at + 4 + length > size)
            return 0;
        const unsigned char *data = extra + at + 4;
        if (tag == 0x5455 && length >= 5 && (data[0] & 1)) {
            *mtime = (time_t)(data[1] | (uint32_t)data[2] << 8 | (uint32_t)data[3] << 16
                              | (uint32_t)data[4] << 24);
            return 1;
        }
        at += 4 + length;
    }
    return 0;
}
