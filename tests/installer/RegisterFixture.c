/*
 * A component for the registration tests. Its DllRegisterServer (when FIXTURE_ENTRY is set)
 * waits FIXTURE_SECONDS, then appends FIXTURE_NAME and a line end to the file named by
 * HOXLEY_TEST_REGISTER_LOG. FIXTURE_VERINFO, when set, is its version block.
 */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#ifdef FIXTURE_VERINFO
__attribute__((used, section(".verinfo"))) static const char verinfo[] = FIXTURE_VERINFO;
#endif

#ifdef FIXTURE_ENTRY
__attribute__((visibility("default"))) long DllRegisterServer(void)
{
    sleep(FIXTURE_SECONDS);
    const char *log = getenv("HOXLEY_TEST_REGISTER_LOG");
    FILE *file = log ? fopen(log, "a") : NULL;
    if (file) {
        fputs(FIXTURE_NAME "\n", file);
        fclose(file);
    }
    return 0;
}
#endif

__attribute__((visibility("default"))) int fixtureLoaded = 1;
