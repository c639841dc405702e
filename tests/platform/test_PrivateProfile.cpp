/*
 * Tests win::GetPrivateProfileString and WritePrivateProfileString on an INI file in the folder
 * each test gets from hoxtest::TestEnv. The read tests check how names are matched and values
 * trimmed, unquoted and cut to the buffer, and how key and section lists are returned. The write
 * tests check that a change touches only its own line and keeps every other byte. They also check
 * that bad names and values are refused without a change, and that concurrent writers, huge files,
 * names sharing an index slot and symbolic links give the expected results. fs::keptFileReads and
 * identity show whether the file was read again or rewritten.
 */
#include "KeptBytes.h"
#include "TestEnv.h"
#include "platform/fs/KeptFile.h"
#include "platform/profile/PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
#include <thread>

using win::GetPrivateProfileString;
using win::WritePrivateProfileString;

using hoxtest::bytes;
using hoxtest::identity;

namespace {

class PrivateProfileTest : public hoxtest::TestEnv {
protected:
    // writeFile takes the same path relative to the root as "prog/Settings.ini", so both name one
    // file.
    QString ini() const { return path("prog/Settings.ini"); }

    // The buffer is first filled with '*', and qstrnlen then stops at the terminator the call
    // wrote, or after size bytes if there is none. The EXPECT_EQ makes every read also check that
    // the returned count equals that length.
    QByteArray read(const char *section, const char *key, uint32_t size = 100,
                    const char *def = nullptr)
    {
        QByteArray buf(int(size), '*');
        const uint32_t n = GetPrivateProfileString(section, key, def, buf.data(), size, ini());
        const QByteArray text(buf.constData(), qstrnlen(buf.constData(), size));
        EXPECT_EQ(n, uint32_t(text.size()));
        return text;
    }
};

TEST_F(PrivateProfileTest, Reads)
{
    const QByteArray longValue(120, 'v');
    // The cases set out the lookup rules. Spaces around names and values are trimmed, and double
    // quotes keep inner spaces but a lone quote stays. The first duplicate key wins, even across a
    // repeated section. A value longer than the buffer is cut to size - 1 bytes, so 120 'v' give
    // 99 with the default size of 100.
    struct Case {
        const char *what;
        QByteArray file;  // empty: no file
        const char *section, *key;
        QByteArray expected;
    } cases[] = {
        {"missing file", {}, "Settings", "Report", ""},
        {"missing section", "[Other]\r\nReport=True\r\n", "Settings", "Report", ""},
        {"missing key", "[Settings]\r\nGrid=1\r\n", "Settings", "Report", ""},
        {"names without case", "[sETTINGS]\r\nrePORT=True\r\n", "Settings", "Report", "True"},
        {"non-ASCII names without case", "[\xc3\x9c\x62\x65r]\r\nSchl\xc3\xbcssel=1\r\n",
         "\xc3\xbc\x62\x65R", "SCHL\xc3\x9cSSEL", "1"},
        {"a key of another section", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n", "B", "k", ""},
        {"LF file", "[Settings]\nGrid=0\nSort=1\n", "Settings", "Sort", "1"},
        {"no last line break", "[Settings]\r\nSort=1", "Settings", "Sort", "1"},
        {"spaced", "  [ Settings ]  \r\n  ExPath =  /a b  \r\n", "Settings", "ExPath", "/a b"},
        {"quoted", "[Settings]\r\nExPath=\" /a b \"\r\n", "Settings", "ExPath", " /a b "},
        {"one quote only", "[Settings]\r\nExPath=\"/a\r\n", "Settings", "ExPath", "\"/a"},
        {"empty value", "[Settings]\r\nExPath=\r\n", "Settings", "ExPath", ""},
        {"first of two", "[S]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n", "S", "k", "1"},
        {"next section ends it", "[A]\r\n[B]\r\nk=2\r\n", "A", "k", ""},
        {"comment is no key", "[S]\r\n;k=1\r\n", "S", ";k", ""},
        {"cut to the buffer", "[S]\r\nk=" + longValue + "\r\n", "S", "k", longValue.left(99)},
    };
    // The file is removed before each case, so a case with an empty file field runs with no file
    // at all rather than with the last case's file.
    for (const Case &c : cases) {
        QFile::remove(ini());
        if (!c.file.isEmpty())
            writeFile("prog/Settings.ini", c.file);
        EXPECT_EQ(read(c.section, c.key), c.expected) << c.what;
    }
}

TEST_F(PrivateProfileTest, DefaultAndNameLists)
{
    writeFile("prog/Settings.ini", "[A]\r\nx=1\r\ny=2\r\n[B]\r\n");
    // A default is trimmed like a value: "fallback  " comes back as "fallback".
    EXPECT_EQ(read("A", "z", 100, "fallback  "), "fallback");
    QByteArray buf(16, '*');
    // With a null key, the call lists the section's keys. Each key ends in a zero and the list
    // ends in a second zero, and the count of 4 covers "x\0y\0" without the final zero. Section
    // "a" finds "[A]" regardless of case.
    EXPECT_EQ(GetPrivateProfileString("a", nullptr, nullptr, buf.data(), 16, ini()), 4u);
    EXPECT_EQ(buf.left(5), QByteArray("x\0y\0\0", 5));
    // With a null section, the call lists the section names, "[B]" included even though it has no
    // keys.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, buf.data(), 16, ini()), 4u);
    EXPECT_EQ(buf.left(5), QByteArray("A\0B\0\0", 5));
}

// Each step must change only the line it names. Each section keeps its own line breaks: "\n" in
// Settings and "\r\n" in Compression. The hand-written comment, the "Unknown" line and "# odd
// line" stay as they are. A key matched in another case keeps the file's spelling ("Level"). A new
// key goes after the section's last line, a new section is added after a blank line, and a null
// value deletes the key's line.
TEST_F(PrivateProfileTest, WritesKeepEveryOtherLineByteForByte)
{
    const QByteArray before = "; written by hand\n[Settings]\nUnknown = keep me \nReport=True\n"
                              "\n[Compression]\r\nLevel=6\r\n# odd line\r\n";
    writeFile("prog/Settings.ini", before);
    struct Step {
        const char *section, *key, *value;
        QByteArray expected;
    } steps[] = {
        {"compression", "LEVEL", "-1",
         "; written by hand\n[Settings]\nUnknown = keep me \nReport=True\n"
         "\n[Compression]\r\nLevel=-1\r\n# odd line\r\n"},
        {"Compression", "Level", "-1", {}},  // unchanged
        {"Settings", "Grid", "1",
         "; written by hand\n[Settings]\nUnknown = keep me \nReport=True\nGrid=1\n"
         "\n[Compression]\r\nLevel=-1\r\n# odd line\r\n"},
        {"TipSettings", "Report", "0",
         "; written by hand\n[Settings]\nUnknown = keep me \nReport=True\nGrid=1\n"
         "\n[Compression]\r\nLevel=-1\r\n# odd line\r\n\n[TipSettings]\nReport=0\n"},
        {"Settings", "Unknown", nullptr,
         "; written by hand\n[Settings]\nReport=True\nGrid=1\n"
         "\n[Compression]\r\nLevel=-1\r\n# odd line\r\n\n[TipSettings]\nReport=0\n"},
    };
    // A step with an empty expected text must leave the file as it was after the previous step, so
    // the expected text carries over.
    QByteArray expected = before;
    for (const Step &s : steps) {
        EXPECT_TRUE(WritePrivateProfileString(s.section, s.key, s.value, ini()));
        if (!s.expected.isEmpty())
            expected = s.expected;
        EXPECT_EQ(readFile(ini()), expected) << s.section << "/" << s.key;
    }
}

// A last line without a break whose bytes end in a CR keeps that CR when a line goes after it.
TEST_F(PrivateProfileTest, ALastLineEndingInACarriageReturnKeepsIt)
{
    // The file ends in a bare CR. That CR stays part of the last line, a CRLF break is added after
    // it, and the new lines end in "\n" like the rest of the file.
    const QByteArray before = "[Settings]\nSort=1\n; note\r";
    const struct { const char *section, *key; QByteArray expected; } cases[] = {
        {"Settings", "Grid", before + "\r\nGrid=0\n"},
        {"TipSettings", "Report", before + "\r\n\n[TipSettings]\nReport=0\n"},
    };
    for (const auto &c : cases) {
        writeFile("prog/Settings.ini", before);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, "0", ini()));
        EXPECT_EQ(readFile(ini()), c.expected) << c.section;
    }
}

TEST_F(PrivateProfileTest, FirstWriteCreatesTheFileWithWindowsLineBreaks)
{
    // With no file, the first write creates one with CRLF breaks and sets a second section off
    // with an empty line. An empty value writes "ExPath=" rather than deleting the key.
    EXPECT_TRUE(WritePrivateProfileString("Compression", "Level", "1", ini()));
    EXPECT_TRUE(WritePrivateProfileString("Settings", "ExPath", "", ini()));
    EXPECT_EQ(readFile(ini()), "[Compression]\r\nLevel=1\r\n\r\n[Settings]\r\nExPath=\r\n");
}

TEST_F(PrivateProfileTest, RefusedAndFailingWritesChangeNothing)
{
    writeFile("prog/Settings.ini", "[Settings]\r\nExPath=/old\r\n");
    // A CR or LF in a value, key or section is refused. Written out, "/a\r\n[Evil]" would start a
    // section of its own. The file must stay byte for byte as it was.
    EXPECT_FALSE(WritePrivateProfileString("Settings", "ExPath", "/a\r\n[Evil]", ini()));
    EXPECT_FALSE(WritePrivateProfileString("Settings", "Ex\nPath", "/a", ini()));
    EXPECT_FALSE(WritePrivateProfileString("Set\rtings", "ExPath", "/a", ini()));
    EXPECT_EQ(readFile(ini()), "[Settings]\r\nExPath=/old\r\n");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", root() + "/missing/dir/Settings.ini"));
    // No temporary file is left beside the settings.
    const QStringList left = QDir(root() + "/prog").entryList(QDir::Files | QDir::Hidden);
    // Any hidden file beside the settings named ".Settings.ini." followed by something that does
    // not begin with 'l' counts as a leftover.
    EXPECT_EQ(left.filter(QRegularExpression("^\\.Settings\\.ini\\.[^l]")), QStringList());
}

TEST_F(PrivateProfileTest, ConcurrentWritersLoseNoKey)
{
    // Two threads each add 40 keys to one section. The return values are not checked; only the
    // final file counts, and it must hold all 80 keys.
    auto writer = [this](char name) {
        for (int i = 0; i < 40; ++i) {
            const QByteArray key = name + QByteArray::number(i);
            WritePrivateProfileString("S", key.constData(), "v", ini());
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(read("S", ("a" + QByteArray::number(i)).constData()), "v");
        EXPECT_EQ(read("S", ("b" + QByteArray::number(i)).constData()), "v");
    }
}

TEST_F(PrivateProfileTest, BinaryBytesStayAndAnUnchangedValueLeavesTheFile)
{
    // bytes() is used because the literal holds a zero byte, where a QByteArray made from a plain
    // char pointer would stop.
    const QByteArray before = bytes("[Settings]\r\nSort=1\r\n\x00\xff junk\r\nno equals\r\r\n"
                                    "[Compression]\r\nLevel=6");
    writeFile("prog/Settings.ini", before);
    const auto untouched = identity(ini());
    // Writing the value the key already has, with the names in another case, must not rewrite the
    // file, and identity shows that it was not.
    EXPECT_TRUE(WritePrivateProfileString("settings", "SORT", "1", ini()));
    EXPECT_EQ(identity(ini()), untouched);
    EXPECT_EQ(read("Settings", "Sort"), "1");

    // The last line had no break and still has none after its value changes. The new Settings key
    // goes after the junk lines, which close that section, and gets a CRLF break.
    EXPECT_TRUE(WritePrivateProfileString("Compression", "Level", "9", ini()));
    EXPECT_EQ(readFile(ini()), bytes("[Settings]\r\nSort=1\r\n\x00\xff junk\r\nno equals\r\r\n"
                                     "[Compression]\r\nLevel=9"));
    EXPECT_TRUE(WritePrivateProfileString("Settings", "Grid", "0", ini()));
    EXPECT_EQ(readFile(ini()), bytes("[Settings]\r\nSort=1\r\n\x00\xff junk\r\nno equals\r\r\n"
                                     "Grid=0\r\n[Compression]\r\nLevel=9"));
}

TEST_F(PrivateProfileTest, AHugeFileIsReadOncePerChange)
{
    const QByteArray head = "[Settings]\r\nSort=0\r\n";
    const QByteArray tail = "\r\n[Compression]\r\nLevel=6\r\n";
    // 100 << 20 is 100 MiB of zero bytes between the head and the tail.
    const qint64 padding = 100 << 20;
    {
        QFile f(path("prog/Settings.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        f.seek(head.size() + padding);  // a hole: made at once, read as zero bytes
        f.write(tail);
    }
    const auto untouched = identity(ini());
    // Twenty rounds of three reads and one write of the same value must cost a single read of the
    // file in total, with no rewrite.
    const int reads = fs::keptFileReads(ini());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(read("Settings", "Sort"), "0");
        EXPECT_EQ(read("Compression", "Level"), "6");
        EXPECT_EQ(read("Settings", "Grid"), "");
        EXPECT_TRUE(WritePrivateProfileString("Compression", "Level", "6", ini()));
    }
    EXPECT_EQ(fs::keptFileReads(ini()), reads + 1);
    EXPECT_EQ(identity(ini()), untouched);

    // A real change rewrites the file without reading it again. "Sort=0" and "Sort=1" have the
    // same length, so the size is unchanged and every zero byte must still be there.
    EXPECT_TRUE(WritePrivateProfileString("Settings", "Sort", "1", ini()));
    EXPECT_EQ(read("Settings", "Sort"), "1");
    EXPECT_EQ(fs::keptFileReads(ini()), reads + 1);
    const QByteArray after = readFile(ini());
    ASSERT_EQ(after.size(), head.size() + padding + tail.size());
    EXPECT_TRUE(after.startsWith("[Settings]\r\nSort=1\r\n"));
    EXPECT_TRUE(after.endsWith(tail));
    EXPECT_EQ(after.count('\0'), padding);
}

TEST_F(PrivateProfileTest, AMillionSmallSectionsAreReadAsAFewAre)
{
    // Each section a key of the same name; a section's name again in other case later on,
    // whose keys stay unread.
    constexpr int sections = 1000000;
    // 24 bytes per section is reserved up front, so the million appends do not keep growing the
    // buffer. The sections are s0 to s999999, so s1000000 does not exist.
    QByteArray text = "[Settings]\r\nSort=0\r\n";
    text.reserve(sections * 24);
    for (int i = 0; i < sections; ++i)
        text += "[s" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    // "[S17]" repeats "[s17]" in another case. Only the first section of a name is used, so "k"
    // still reads "17" and "extra" is not found.
    text += "[S17]\r\nk=again\r\nextra=1\r\n[Compression]\r\nLevel=9\r\n";
    writeFile("prog/Settings.ini", text);

    EXPECT_EQ(read("Compression", "Level"), "9");
    EXPECT_EQ(read("settings", "SORT"), "0");
    EXPECT_EQ(read("S999999", "K"), "999999");
    EXPECT_EQ(read("s17", "k"), "17");
    EXPECT_EQ(read("s17", "extra"), "");
    EXPECT_EQ(read("s1000000", "k"), "");
    EXPECT_TRUE(WritePrivateProfileString("s500000", "k", "changed", ini()));
    EXPECT_EQ(read("s500000", "k"), "changed");
    EXPECT_EQ(read("s500001", "k"), "500001");
    const QByteArray after = readFile(ini());
    // "500000" (6 bytes) becomes "changed" (7 bytes), so the file grows by exactly one byte.
    EXPECT_EQ(after.size(), text.size() + 1);
    EXPECT_TRUE(after.contains("[s500000]\r\nk=changed\r\n[s500001]\r\n"));
}

// Names the index keeps in one slot (its slots narrowed for the test) are told apart by their
// names: every section and key reads as its own, the first of a name as before.
TEST_F(PrivateProfileTest, NamesThatShareASlotAreToldApart)
{
    // Widen's destructor turns the narrowing off again when the test body ends, so later tests use
    // the normal index.
    fs::narrowFoldedIndexes(true);
    const struct Widen {
        ~Widen() { fs::narrowFoldedIndexes(false); }
    } widen;
    QByteArray text;
    for (int i = 0; i < 100; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each section has "k", a key "K<n>" and a second "k". Read without case, "k<n>" must find
        // "K<n>" and return "x<n>", and "K" must find the first "k".
        text += "[S" + n + "]\r\nk=" + n + "\r\nK" + n + "=x" + n + "\r\nk=again\r\n";
    }
    text += "[s5]\r\nk=later\r\nextra=1\r\n";
    writeFile("prog/Settings.ini", text);
    int wrong = 0;
    for (int i = 0; i < 100; ++i) {
        const QByteArray n = QByteArray::number(i);
        wrong += read("s" + n, "K") != n;
        wrong += read("S" + n, "k" + n) != "x" + n;
        wrong += read("S" + n, "k" + QByteArray::number(i + 1)) != "";
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(read("s5", "extra"), "");
    EXPECT_EQ(read("s100", "k"), "");
}

// A write goes through a link only when the target is a file that reads fully as INI; otherwise it
// fails. The link stays a link to the same target, the target keeps its bytes, and no new file
// appears beside it. For a link to nothing, the target folder stays without files.
TEST_F(PrivateProfileTest, ALinkIsWrittenThroughOnlyToAnIniFile)
{
    struct Case {
        const char *what;
        QByteArray target;  // empty: the link leads nowhere
        QByteArray written;  // empty: the target is left as it was
    } cases[] = {
        {"a link to an INI file", "; mine\n[Settings]\nSort=0\n", "; mine\n[Settings]\nSort=1\n"},
        {"a link to a script", "export A=1\nif true; then echo; fi\n", {}},
        {"a link to an INI file with a stray line", "[Settings]\nSort=0\nstray words\n", {}},
        {"a link to nothing", {}, {}},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QString("case%1").arg(++i);
        const QString target = path(folder + "/target/file");
        if (!c.target.isEmpty())
            writeFile(folder + "/target/file", c.target);
        const QString link = path(folder + "/prog/Settings.ini");
        // In the last case the target does not exist, so the link is left dangling.
        ASSERT_TRUE(QFile::link(target, link));

        const bool ok = WritePrivateProfileString("Settings", "Sort", "1", link);
        EXPECT_EQ(ok, !c.written.isEmpty());
        QByteArray buf(100, '*');
        GetPrivateProfileString("Settings", "Sort", nullptr, buf.data(), 100, link);
        // Even when the write failed, a read through the same link returns the new value.
        EXPECT_EQ(QByteArray(buf.constData()), "1");  // in memory at least
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_EQ(readFile(target), c.written.isEmpty() ? c.target : c.written);
        if (c.written.isEmpty()) {
            EXPECT_EQ(QDir(path(folder + "/target")).entryList(QDir::Files | QDir::Hidden),
                      c.target.isEmpty() ? QStringList() : QStringList{"file"});
        }
    }
}

}  // namespace
