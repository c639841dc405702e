/* What zip32.dll, Unzip32.dll and FILESPLITTER.OCX share: printing through a callback,
 * temporary files beside their targets and their removal after a run that was cut short, ZIP
 * times. Linked into each library, exported by none. */
#ifndef HOXLEY_COMPONENTS_ZIPDLLSUPPORT_H
#define HOXLEY_COMPONENTS_ZIPDLLSUPPORT_H

#include <dirent.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

typedef int32_t (*ZdPrintFn)(const char *text, uint32_t length);

/* Formats a text and hands it to `print` (nothing when `print` is null). */
void zdPrint(ZdPrintFn print, const char *format, ...) __attribute__((format(printf, 2, 3)));
void zdPrintV(ZdPrintFn print, const char *format, va_list args)
    __attribute__((format(printf, 2, 0)));

/* Creates a new file in the folder `dirFd` under a fresh name ".hoxzip-" + 12 random
 * characters, exclusively and without following links, with `mode` (the umask applies).
 * The name is written into `name` (at least 32 bytes). Returns the descriptor, or -1.
 * The descriptor holds an exclusive flock on the file: that is how zdRemoveStaleTemps tells a
 * file still being written from one that a run cut short left behind, so rename the file into
 * place before closing it. */
int zdCreateTemp(int dirFd, char *name, mode_t mode);

/* Creates a new folder of such a name (mode 0700) and returns it opened, or -1. Like a file of
 * zdCreateTemp, the descriptor holds an exclusive flock on the folder: keep it open while the
 * folder is worked on, so that zdRemoveTempFolder leaves it alone. */
int zdCreateTempFolder(int dirFd, char *name);

/* Removes from the folder `dirFd` what runs that were cut short left there: regular files
 * named as zdCreateTemp names them, owned by the user and locked by no one; with
 * ZD_STALE_FOLDERS also every folder of that name as zdRemoveTempFolder does. Nothing else is
 * touched; what cannot be removed stays. A folder of -1 is no folder: nothing is done. */
enum { ZD_STALE_FILES = 0, ZD_STALE_FOLDERS = 1 };
void zdRemoveStaleTemps(int dirFd, int what);
/* Removes such a folder of the user's that no one holds locked: the files in it (regular,
 * owned by the user, named with digits only), then the folder. */
void zdRemoveTempFolder(int dirFd, const char *name);
/* The folder `dirFd` opened anew to read its entries (closedir ends it); null when it cannot be. */
DIR *zdReadFolder(int dirFd);
/* Whether `name` is one that zdCreateTemp or zdCreateTempFolder makes. */
int zdIsTempName(const char *name);

/* The umask of the process, read without changing it. */
mode_t zdUmask(void);

/* A ZIP (DOS) date and time, local time, from and to a time. */
uint32_t zdDosTime(time_t t);
time_t zdTimeOfDos(uint32_t dos);

/* The extended time stamp extra fields: the local one (modification and access time, 13 bytes)
 * and the central one (modification time, 9 bytes). */
enum { ZD_TIME_LOCAL_SIZE = 13, ZD_TIME_CENTRAL_SIZE = 9 };
void zdTimeExtra(unsigned char *out, time_t mtime, int central);
/* The modification time from an extended time stamp in the extra fields; 0 when none. */
int zdTimeFromExtra(const unsigned char *extra, size_t size, time_t *mtime);

#endif
