/* One Split or Join of FILESPLITTER.OCX in a process of its own, for the tests that kill it or
 * make its writes fail: FileSplitDriver <library> split <file> <count> | join <file>. Prints
 * the control's failure text and exits with its result (0 when done). */
#include "components/FileSplitter.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    const int splitting = argc == 5 && !strcmp(argv[2], "split");
    if (!splitting && !(argc == 4 && !strcmp(argv[2], "join"))) {
        fprintf(stderr, "usage: %s <library> split <file> <count> | join <file>\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    FileSplitObject *(*create)(void) = (FileSplitObject * (*)(void)) dlsym(library,
                                                                           "FileSplitCreate");
    int32_t (*putNumber)(FileSplitObject *, int32_t, int16_t) =
        (int32_t(*)(FileSplitObject *, int32_t, int16_t))dlsym(library, "FileSplitPutNumber");
    int32_t (*putText)(FileSplitObject *, int32_t, const char *) =
        (int32_t(*)(FileSplitObject *, int32_t, const char *))dlsym(library, "FileSplitPutText");
    int32_t (*invoke)(FileSplitObject *, int32_t) =
        (int32_t(*)(FileSplitObject *, int32_t))dlsym(library, "FileSplitInvoke");
    const char *(*errorText)(const FileSplitObject *) =
        (const char *(*)(const FileSplitObject *))dlsym(library, "FileSplitErrorText");
    FileSplitObject *object = create && putNumber && putText && invoke && errorText ? create()
                                                                                    : NULL;
    if (!object)
        return 2;
    int32_t result;
    if (splitting) {
        putText(object, FILESPLIT_DISPID_SPLITSOURCEFILE, argv[3]);
        putNumber(object, FILESPLIT_DISPID_FRAGMENTCOUNT, (int16_t)atoi(argv[4]));
        result = invoke(object, FILESPLIT_DISPID_SPLIT);
    } else {
        putText(object, FILESPLIT_DISPID_JOINTARGETFILE, argv[3]);
        result = invoke(object, FILESPLIT_DISPID_JOIN);
    }
    printf("%s\n", errorText(object));
    return (int)result;
}
