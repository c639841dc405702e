// zip32.dll and Unzip32.dll as files: they travel inside setup programs, so they must need
// nothing but libc and export nothing but their functions.
#include "ZipDllTestSupport.h"

#include <gtest/gtest.h>

using namespace zipdll;

// Each library must list libc.so.6 as its one needed library and export exactly the listed
// functions, compared after sorting.
TEST(ZipDllFiles, EachNeedsLibcAloneAndExportsItsFunctionsOnly)
{
    const struct {
        const char *file;
        QStringList functions;
    } cases[] = {
        {"zip32.dll", {"ZpArchive", "ZpGetOptions", "ZpInit", "ZpSetOptions"}},
        {"Unzip32.dll", {"UzpVersion2", "Wiz_SingleEntryUnzip"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = programFolder() + "/" + c.file;
        int exitCode = -1;
        // In the dynamic section from readelf -d, each NEEDED line carries the library name in
        // square brackets, which is what the loop below keeps.
        const QString dynamic = runTool("readelf", {"-d", "-W", path}, &exitCode);
        ASSERT_EQ(exitCode, 0);
        QStringList needed;
        for (const QString &line : dynamic.split('\n')) {
            if (line.contains("(NEEDED)"))
                needed << line.section('[', 1).section(']', 0, 0);
        }
        // The list must be exactly this one name, so any second NEEDED library fails.
        EXPECT_EQ(needed, QStringList({"libc.so.6"}));

        QStringList exported;
        for (const QString &line : runTool("nm", {"-D", "--defined-only", path}).split('\n')) {
            const QStringList words = line.split(' ', Qt::SkipEmptyParts);
            // nm prints address, type and name per line; type A marks absolute symbols, which are
            // not functions and are skipped.
            if (words.size() == 3 && words[1] != "A")
                exported << words[2];
        }
        // nm's order is not relied on; the expected names are written in sorted order.
        exported.sort();
        EXPECT_EQ(exported, c.functions);
    }
}
