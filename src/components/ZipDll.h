/*
 * The C interface of zip32.dll and Unzip32.dll: the functions they export, the records those
 * take, what every option means and the result codes. The call layer (installcreator/zip) and
 * both libraries include this one header, so the two sides cannot drift apart.
 *
 * Texts are zero-ended 8-bit strings in the locale's code page (UTF-8 here). Integers are 32-bit
 * unless a field says otherwise. The records are laid out for 64-bit Linux: pointers are 8 bytes
 * and 8-byte aligned, so a pointer that follows 32-bit fields may be preceded by 4 bytes of
 * alignment; the offsets are checked at the end of this file.
 *
 * Both libraries run on the caller's thread and call the callbacks on it, one at a time, from
 * within ZpArchive or Wiz_SingleEntryUnzip. A second run started from a callback is refused.
 * ZpArchive reads and deflates the files to come on threads of its own, one per processor (at
 * most 8), which end before it returns; the archive is the same on any number of them.
 * A message handed to a print callback never begins with a line feed.
 */
#ifndef HOXLEY_COMPONENTS_ZIPDLL_H
#define HOXLEY_COMPONENTS_ZIPDLL_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef HOXLEY_ZIPDLL_BUILD
#define ZIPDLL_API __attribute__((visibility("default")))
#else
#define ZIPDLL_API
#endif

/* ---- Name lists ------------------------------------------------------------------------- */

/* A list of up to 100 texts; slots behind the last name are null. Used for the names to pack
 * and for the include and exclude lists of the unzip library. */
#define ZIP_NAME_SLOTS 100
/* The name that zip callers put first in every list of names to pack; no file is meant by it. */
#define ZIP_PLACEHOLDER_NAME "querty"
typedef struct ZipNameList {
    const char *name[ZIP_NAME_SLOTS];
} ZipNameList;

/* ---- zip32.dll -------------------------------------------------------------------------- */

/* The size of the buffer handed to the comment callback, the terminating zero included. */
#define ZIP_COMMENT_SIZE 4097

/* print: a text of `length` bytes that the library reports; answer 0. */
typedef int32_t (*ZipPrintFn)(const char *text, uint32_t length);
/* password: asks for a password into `buffer` of `size` bytes; answer 0 when one was given,
 * anything else for none. No option of this library asks for one at present. */
typedef int32_t (*ZipPasswordFn)(char *buffer, int32_t size, const char *prompt,
                                 const char *name);
/* comment: `comment` holds ZIP_COMMENT_SIZE bytes, the current comment (empty for a new
 * archive); answer a buffer of as many bytes whose text, up to its first zero byte, becomes the
 * archive comment. Asked only with ZIP_OPT_COMMENT. */
typedef char *(*ZipCommentFn)(char *comment);
/* service: called before each entry is packed with its stored name and size; a non-zero answer
 * stops the run (ZIP_ERR_ABORT). May be null. */
typedef int32_t (*ZipServiceFn)(const char *name, uint64_t size);

typedef struct ZipCallbacks {
    ZipPrintFn print;
    ZipPasswordFn password;
    ZipCommentFn comment;
    ZipServiceFn service;
} ZipCallbacks;

/* Flag slots of ZipOptions (1 on, 0 off). A slot not named here is reserved: it must be 0, and
 * ZpArchive refuses a run with a reserved slot set (ZIP_ERR_PARMS). */
enum ZipOptionSlot {
    ZIP_OPT_STORE = 3,      /* entries are stored without compression */
    ZIP_OPT_NO_FOLDERS = 5, /* recursing, folders get no entries of their own */
    ZIP_OPT_VERBOSE = 8,    /* one line per entry packed and per name that matched nothing */
    ZIP_OPT_QUIET = 9,      /* warnings are not printed (errors still are) */
    ZIP_OPT_JUNK = 12,      /* every entry is stored under its bare file name */
    ZIP_OPT_RECURSE = 13,   /* a name that is a folder packs everything below it */
    ZIP_OPT_UPDATE = 18,    /* see ZpArchive */
    ZIP_OPT_COMMENT = 22,   /* the archive comment is asked from the comment callback */
    ZIP_FLAG_SLOTS = 27
};

/* The option record: 27 flag slots, the compression level, the date text and the root folder.
 * level: 0 is zlib's default (6), 1 to 9 that zlib level; above 9 is refused.
 * date: reserved, must be null.
 * rootDir: the folder that relative names are read from; null or empty is the current folder.
 *     "\" and "/" both separate; a folder that does not exist as given is looked up one part
 *     at a time without regard to case (callers may hand it upper-cased). */
typedef struct ZipOptions {
    int32_t flag[ZIP_FLAG_SLOTS]; /* offset 0, 108 bytes */
    uint8_t level;                /* offset 108 */
    uint8_t alignment[3];
    const char *date;    /* offset 112 */
    const char *rootDir; /* offset 120 */
} ZipOptions;

/* Zip result codes. */
enum ZipResult {
    ZIP_OK = 0,
    ZIP_ERR_FORM = 3,   /* the archive to update is not a ZIP archive, or is damaged */
    ZIP_ERR_MEM = 4,    /* out of memory */
    ZIP_ERR_LOGIC = 5,  /* a run started while another runs */
    ZIP_ERR_ABORT = 9,  /* the service callback stopped the run */
    ZIP_ERR_READ = 11,  /* a file to pack could not be read */
    ZIP_ERR_NONE = 12,  /* no name matched a file: nothing to do, no archive written */
    ZIP_ERR_WRITE = 14, /* the archive could not be written */
    ZIP_ERR_CREAT = 15, /* the archive could not be created */
    ZIP_ERR_PARMS = 16, /* a bad argument or option, or two files with the same stored name */
    ZIP_ERR_OPEN = 18   /* a name matched no file, or a file to pack could not be opened */
};

/* Keeps the callbacks for the runs that follow (copied; null callbacks are not called).
 * ZIP_OK, or ZIP_ERR_PARMS for a null record. */
ZIPDLL_API int32_t ZpInit(const ZipCallbacks *callbacks);
/* Keeps the options for the runs that follow (copied, texts included). ZIP_OK, or
 * ZIP_ERR_PARMS for a null record. */
ZIPDLL_API int32_t ZpSetOptions(const ZipOptions *options);
/* Copies the options kept into `options`; its texts stay valid until the next ZpSetOptions. */
ZIPDLL_API int32_t ZpGetOptions(ZipOptions *options);
/* Packs the first `count` names of `names` (0 to 100; null or empty names are skipped) into the
 * archive `zipFile`.
 * - A full path is read as given and stored under its bare name; a relative name is read from
 *   the root folder and stored under that relative name ("\" read as "/", "." parts dropped),
 *   or under its bare name when it holds "..".
 * - A name that matches no file stops the run (ZIP_ERR_OPEN) and no archive is written; only
 *   ZIP_PLACEHOLDER_NAME (any case) as the first name may match nothing: it is then left out
 *   (ZIP_OPT_VERBOSE says so).
 * - A folder is packed only with ZIP_OPT_RECURSE: its files are stored under the folder's
 *   stored name followed by their path below it, in name order. Recursing, links to files are
 *   read as the file, links to folders are not entered, other special files and the archive
 *   itself are left out.
 *   A file that is read is stored with its Unix mode bits and modification time.
 * - Two files that would be stored under the same name refuse the run (ZIP_ERR_PARMS).
 * - Without ZIP_OPT_UPDATE the archive is made anew; with it the entries of an existing archive
 *   are kept, except those stored again in this run, which the new file replaces.
 * - The archive is built under a temporary name in its folder and renamed over `zipFile` only
 *   when complete: a failed run leaves `zipFile` as it was. A new archive gets the mode that
 *   the umask allows, a replaced one keeps its mode.
 * Errors and warnings are printed as "zip error: ..." and "zip warning: ..." lines. */
ZIPDLL_API int32_t ZpArchive(int32_t count, const char *zipFile, const ZipNameList *names);

typedef int32_t (*ZpInitFn)(const ZipCallbacks *);
typedef int32_t (*ZpSetOptionsFn)(const ZipOptions *);
typedef int32_t (*ZpGetOptionsFn)(ZipOptions *);
typedef int32_t (*ZpArchiveFn)(int32_t, const char *, const ZipNameList *);

/* ---- Unzip32.dll ------------------------------------------------------------------------ */

/* The size of the buffer the library offers the password callback. */
#define UZ_PASSWORD_SIZE 256

/* print: a text of `length` bytes (messages, the archive comment, or entry data with
 * WriteToStdOut); answer 0. */
typedef int32_t (*UnzipPrintFn)(const char *text, uint32_t length);
/* sound: never called; may be null. */
typedef void (*UnzipSoundFn)(void);
/* replace: asked with PromptOverwrite before a file that exists is replaced; `path` is the full
 * path of that file. Answers: UZ_REPLACE_NO, UZ_REPLACE_YES, UZ_REPLACE_ALL (yes, and no more
 * questions in this run), UZ_REPLACE_CANCEL (the run stops, UZ_ABORT). Any other answer is
 * taken as no. */
typedef int32_t (*UnzipReplaceFn)(const char *path);
/* password: asked for an encrypted entry when the password of the entry before does not fit
 * it: `buffer` of `size` bytes, a prompt and the entry's name. Answer UZ_PASSWORD_GIVEN with the
 * password in the buffer (zero-ended), or anything else for none: the entry is skipped. A wrong
 * password is asked again, three times in all per entry. */
typedef int32_t (*UnzipPasswordFn)(char *buffer, int32_t size, const char *prompt,
                                   const char *name);
/* message: one call per entry with ExtractList 1: sizes, the compression in per mille, the
 * month, day, year, hour and minute of its time, its kind ('-' file, 'd' folder, 'l' link),
 * name, method text ("Stored", "Deflated" or "Method N"), CRC and 1 when it is encrypted. */
typedef void (*UnzipMessageFn)(uint64_t size, uint64_t compressedSize, uint32_t ratio,
                               uint32_t month, uint32_t day, uint32_t year, uint32_t hour,
                               uint32_t minute, char kind, const char *name, const char *method,
                               uint32_t crc, char encrypted);
/* service: called before each entry with its name and size; a non-zero answer stops the run
 * (UZ_ABORT). May be null. */
typedef int32_t (*UnzipServiceFn)(const char *name, uint64_t size);

/* The callbacks, then what the library reports when the run ends: the compressed and
 * uncompressed sizes of the entries handled (each capped at 0xFFFFFFFF), their compression in
 * per mille, their number and the length of the archive comment. */
typedef struct UnzipCallbacks {
    UnzipPrintFn print;       /* offset 0 */
    UnzipSoundFn sound;       /* offset 8 */
    UnzipReplaceFn replace;   /* offset 16 */
    UnzipPasswordFn password; /* offset 24 */
    UnzipMessageFn message;   /* offset 32 */
    UnzipServiceFn service;   /* offset 40 */
    uint32_t totalCompressed; /* offset 48 */
    uint32_t totalSize;       /* offset 52 */
    uint32_t ratio;           /* offset 56 */
    uint32_t entryCount;      /* offset 60 */
    uint16_t commentLength;   /* offset 64; the record is 72 bytes */
} UnzipCallbacks;

enum UnzipReplaceAnswer {
    UZ_REPLACE_NO = 100,
    UZ_REPLACE_YES = 102,
    UZ_REPLACE_ALL = 103,
    UZ_REPLACE_CANCEL = 104
};
enum UnzipPasswordAnswer { UZ_PASSWORD_GIVEN = 0, UZ_PASSWORD_NONE = 1 };

/* The option record: 15 values (Booleans 1 or 0), 4 bytes of alignment, two texts.
 * ExtractOnlyNewer: only entries whose file exists already and is older are written.
 * SpaceToUnderScore: blanks in names become "_".
 * PromptOverwrite: the replace callback decides about every file that exists already.
 * MessageLevel: 0 prints nothing, 1 errors and warnings, 2 or more also one line per entry.
 * WriteToStdOut: entry data goes to the print callback; nothing is written to disk.
 * TestZip: every entry is read and its CRC checked; nothing is written.
 * ExtractList: 0 extracts, 1 lists through the message callback; other values are refused.
 * ExtractNewer: only entries whose file is missing or older are written.
 * DisplayComment: the archive comment is printed first.
 * HonorDirectories: 1 keeps the folders of entry names below extractDir; 0 writes every entry
 *     under its last name part directly into extractDir, and folder entries are skipped.
 * OverWriteFiles: without PromptOverwrite, 1 replaces files that exist, 0 keeps them.
 * ConvertCRtoCRLF: entries marked as text get CR LF line ends (lone LF and CR become CR LF).
 * Verbose: the line of each entry also gives its size, method and CRC.
 * CaseSensitive: the include and exclude lists (with "*" and "?") match with regard to case.
 * Privilege: 0 restores the permission bits (0777) of entries made on Unix, 1 or more also
 *     the set-user-ID, set-group-ID and sticky bits. Entries made elsewhere get the umask's mode.
 * zipFile: the archive. extractDir: the target folder, created with its parents when missing;
 *     null or empty is the current folder.
 * Whatever the options, nothing is written outside extractDir or through a link: names that
 * are absolute, begin with a drive ("C:"), hold "." or ".." parts or empty parts, or are empty,
 * are refused (with HonorDirectories 0 only the last part counts), and so are names with a
 * part longer than the target folder takes; a refused entry is skipped and the run goes on.
 * Entries for links and other special files are never created; a folder on the way that is a
 * link stops the entry. A file
 * is written under a temporary name beside its target and renamed over it when complete, with
 * its mode and modification time. Only stored and deflated entries with traditional
 * encryption (or none) are read. */
typedef struct UnzipOptions {
    int32_t ExtractOnlyNewer;  /* offset 0 */
    int32_t SpaceToUnderScore; /* 4 */
    int32_t PromptOverwrite;   /* 8 */
    int32_t MessageLevel;      /* 12 */
    int32_t WriteToStdOut;     /* 16 */
    int32_t TestZip;           /* 20 */
    int32_t ExtractList;       /* 24 */
    int32_t ExtractNewer;      /* 28 */
    int32_t DisplayComment;    /* 32 */
    int32_t HonorDirectories;  /* 36 */
    int32_t OverWriteFiles;    /* 40 */
    int32_t ConvertCRtoCRLF;   /* 44 */
    int32_t Verbose;           /* 48 */
    int32_t CaseSensitive;     /* 52 */
    int32_t Privilege;         /* 56 */
    int32_t alignment;         /* 60 */
    const char *zipFile;       /* 64 */
    const char *extractDir;    /* 72 */
} UnzipOptions;

/* Filled by UzpVersion2: 64 bytes. */
typedef struct UnzipVersionNumber {
    uint8_t major, minor, patch, reserved;
} UnzipVersionNumber;
typedef struct UnzipVersionInfo {
    uint32_t length;    /* offset 0: must be 64 */
    uint32_t flag;      /* 4: 0 for a release */
    char betaLevel[10]; /* 8 */
    char date[20];      /* 18 */
    char zlibVersion[10]; /* 38 */
    UnzipVersionNumber unzip;      /* 48 */
    UnzipVersionNumber zipinfo;    /* 52 */
    UnzipVersionNumber library;    /* 56 */
    UnzipVersionNumber apiMinimum; /* 60 */
} UnzipVersionInfo;

/* Unzip result codes: the largest code met in the run. */
enum UnzipResult {
    UZ_OK = 0,
    UZ_WARN = 1,    /* some entries were skipped: refused names, links, unsupported methods */
    UZ_ERR = 2,     /* some entries are damaged (bad CRC or data) and were not written */
    UZ_BADERR = 3,  /* the archive's directory is damaged; also an archive whose entries share
                     * data or claim more than its bytes could give: then nothing is written,
                     * tested or printed (a listing lists it) */
    UZ_MEM = 4,     /* out of memory */
    UZ_NOZIP = 9,   /* the archive is missing or is not a ZIP archive */
    UZ_PARAM = 10,  /* a bad argument or option */
    UZ_FIND = 11,   /* the include list matched no entry */
    UZ_DISK = 50,   /* a folder or file could not be created or written; the run stops */
    UZ_ABORT = 80,  /* the replace or service callback stopped the run */
    UZ_BADPWD = 82  /* encrypted entries were skipped for want of the right password */
};

/* Fills `info` (its length must be 64). UZ_OK, or UZ_PARAM. */
ZIPDLL_API int32_t UzpVersion2(UnzipVersionInfo *info);
/* Extracts (lists, tests) the entries of options->zipFile that match one of the first
 * `includeCount` names of `include` (every entry when 0) and none of the first `excludeCount`
 * of `exclude`. Messages are printed as "unzip: ..." lines and, at level 2, one line per
 * entry. */
ZIPDLL_API int32_t Wiz_SingleEntryUnzip(int32_t includeCount, const ZipNameList *include,
                                        int32_t excludeCount, const ZipNameList *exclude,
                                        const UnzipOptions *options,
                                        UnzipCallbacks *callbacks);

typedef int32_t (*UzpVersion2Fn)(UnzipVersionInfo *);
typedef int32_t (*Wiz_SingleEntryUnzipFn)(int32_t, const ZipNameList *, int32_t,
                                          const ZipNameList *, const UnzipOptions *,
                                          UnzipCallbacks *);

/* ---- Layout checks (64-bit pointers) ---------------------------------------------------- */

static_assert(sizeof(void *) == 8, "the records are laid out for 64-bit pointers");
static_assert(sizeof(ZipNameList) == 800, "ZipNameList");
static_assert(sizeof(ZipCallbacks) == 32, "ZipCallbacks");
static_assert(offsetof(ZipOptions, level) == 108, "ZipOptions.level");
static_assert(offsetof(ZipOptions, date) == 112, "ZipOptions.date");
static_assert(offsetof(ZipOptions, rootDir) == 120, "ZipOptions.rootDir");
static_assert(sizeof(ZipOptions) == 128, "ZipOptions");
static_assert(offsetof(UnzipOptions, Privilege) == 56, "UnzipOptions.Privilege");
static_assert(offsetof(UnzipOptions, zipFile) == 64, "UnzipOptions.zipFile");
static_assert(offsetof(UnzipOptions, extractDir) == 72, "UnzipOptions.extractDir");
static_assert(sizeof(UnzipOptions) == 80, "UnzipOptions");
static_assert(offsetof(UnzipCallbacks, totalCompressed) == 48, "UnzipCallbacks.totals");
static_assert(offsetof(UnzipCallbacks, commentLength) == 64, "UnzipCallbacks.commentLength");
static_assert(sizeof(UnzipCallbacks) == 72, "UnzipCallbacks");
static_assert(offsetof(UnzipVersionInfo, date) == 18, "UnzipVersionInfo.date");
static_assert(offsetof(UnzipVersionInfo, zlibVersion) == 38, "UnzipVersionInfo.zlibVersion");
static_assert(offsetof(UnzipVersionInfo, unzip) == 48, "UnzipVersionInfo.unzip");
static_assert(sizeof(UnzipVersionInfo) == 64, "UnzipVersionInfo");

#ifdef __cplusplus
}
#endif

#endif
