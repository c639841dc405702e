/* What zip32.dll and Unzip32.dll share: printing through a callback, temporary files beside
 * their targets and ZIP times. Linked into each library, exported by neither. */
#ifndef HOXLEY_COMPONENTS_ZIPDLLSUPPORT_H
#define HOXLEY_COMPONENTS_ZIPDLLSUPPORT_H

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
 * The name is written into `name` (at least 32 bytes). Returns the descriptor, or -1. */
int zdCreateTemp(int dirFd, char *name, mode_t mode);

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
