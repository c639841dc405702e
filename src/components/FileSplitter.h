/*
 * FILESPLITTER.OCX, the file-splitter control: cuts a file into a number of parts beside it,
 * <file>.001, <file>.002, ... (three digits at least), and joins such parts into the file again.
 * The window binds the control's members late, by their dispatch ids, through the functions
 * below; a result of 0 means done, any other result is a VB error number, with a text that
 * FileSplitErrorText gives until the next call.
 */
#ifndef HOXLEY_COMPONENTS_FILESPLITTER_H
#define HOXLEY_COMPONENTS_FILESPLITTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HOX_FILESPLITTER_LIBRARY_NAME "FILESPLITTER.OCX"

#ifdef HOXLEY_FILESPLITTER_BUILD
#define FILESPLITTER_API __attribute__((visibility("default")))
#else
#define FILESPLITTER_API
#endif

enum {
    /* Properties, set only. */
    FILESPLIT_DISPID_FRAGMENTCOUNT = 0x68030000,   /* a 16-bit number */
    FILESPLIT_DISPID_JOINTARGETFILE = 0x68030001,  /* a path (UTF-8) */
    FILESPLIT_DISPID_SPLITSOURCEFILE = 0x68030002, /* a path (UTF-8) */
    /* Methods without arguments. */
    FILESPLIT_DISPID_SPLIT = 0x60030003,
    FILESPLIT_DISPID_JOIN = 0x60030004,
};

/* The results other than 0. */
enum {
    FILESPLIT_ERR_BAD_CALL = 5,          /* a property that was never set */
    FILESPLIT_ERR_OUT_OF_MEMORY = 7,
    FILESPLIT_ERR_FILE_NOT_FOUND = 53,   /* the file to split, or a part to join */
    FILESPLIT_ERR_DISK_FULL = 61,
    FILESPLIT_ERR_PATH_ACCESS = 75,      /* a read, write or rename failed */
    FILESPLIT_ERR_PATH_NOT_FOUND = 76,
    FILESPLIT_ERR_BAD_FILE = 321,        /* a part or the list of the parts is not as split */
    FILESPLIT_ERR_BAD_VALUE = 380,       /* a part count out of range */
    FILESPLIT_ERR_NO_MEMBER = 438,       /* no member of that dispatch id and kind */
};

typedef struct FileSplitObject FileSplitObject;

/* A new control with no property set; null when there is no memory. */
FILESPLITTER_API FileSplitObject *FileSplitCreate(void);
FILESPLITTER_API void FileSplitRelease(FileSplitObject *object);

FILESPLITTER_API int32_t FileSplitPutNumber(FileSplitObject *object, int32_t dispId,
                                            int16_t value);
FILESPLITTER_API int32_t FileSplitPutText(FileSplitObject *object, int32_t dispId,
                                          const char *value);
/*
 * Split: SplitSourceFile, a regular file of n bytes, is cut into FragmentCount parts (1 to n):
 * parts 1 to k - 1 hold n / k bytes each (rounded down), the last one the rest. The parts are
 * written into a new folder beside the file, then <file>.000, the list of the parts (their
 * number, sizes and check sums), is renamed into place: that one rename commits the split.
 * Then the parts are moved to their names and every part of a higher number left by an earlier
 * split is deleted. A split that fails before the commit leaves every file as it was; one cut
 * short after it is finished by the next split or join in that folder, of whatever file. The
 * parts and the list get the permission bits of the file split (the umask applies).
 * Join: JoinTargetFile is rebuilt from the parts that <JoinTargetFile>.000 lists, each checked
 * against its size and check sum, in a new file in the target's folder that replaces the target
 * only once every part was read; it keeps the permission bits of the target it replaces, or
 * takes those of the first part (the umask applies). A part that is missing, is no file, is a
 * symbolic link or is not the one the split wrote (its size or its check sum differs) joins
 * nothing. A set without a list (written by older builds) is
 * taken from <JoinTargetFile>.001 and the parts that follow it without a gap; a gap (a missing
 * part before one that is there) or no first part joins nothing.
 * Both first finish every committed split in the folder and remove what splits and joins cut
 * short left there (its ".hoxzip-" files, and folders that no list names and no live run
 * holds), and refuse while another split or join works in the same folder.
 * Parts are copied in pieces; no part is ever held whole in memory.
 */
FILESPLITTER_API int32_t FileSplitInvoke(FileSplitObject *object, int32_t dispId);
/* The text of the last failure; "" after a call that succeeded. */
FILESPLITTER_API const char *FileSplitErrorText(const FileSplitObject *object);

#ifdef __cplusplus
}
#endif

#endif
