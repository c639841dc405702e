/*
 * Tests the registry calls (create, open, query, set, enumerate, close) over a REGEDIT4 text hive,
 * and the hive::Hive parser and writer behind them. The fixture's helpers store and read values
 * through the API, while readFile on hiveFile() shows what reached disk. Later tests drive
 * hive::Hive directly: parse text, find keys and values, setValue, and compare bytes() with the
 * input. This shows that unreadable or odd lines survive byte for byte, that only the lines a
 * change needs are added, and that an unchanged value writes nothing.
 */
#include "KeptBytes.h"
#include "TestEnv.h"
#include "platform/fs/KeptFile.h"
#include "platform/registry/HiveFile.h"
#include "platform/registry/WinRegistry.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace win;

using hoxtest::bytes;
using hoxtest::identity;

namespace {

class WinRegistryTest : public hoxtest::TestEnv {
protected:
    // Read on each call, so a path changed later with setEnv is followed.
    QString hiveFile() const { return qEnvironmentVariable("HOXLEY_REGISTRY_FILE"); }

    // Creates the key if needed and stores the text as REG_SZ with its terminating zero counted in
    // the size.
    void setText(HKEY root, const char *sub, const char *name, const QByteArray &text)
    {
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyEx(root, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        const QByteArray data = text + '\0';
        ASSERT_EQ(RegSetValueEx(k, name, 0, REG_SZ,
                                reinterpret_cast<const BYTE *>(data.constData()),
                                DWORD(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }

    // The value's bytes, or the status code as text when the read fails.
    QByteArray query(HKEY root, const char *sub, const char *name, DWORD *type = nullptr)
    {
        // A failure returns text such as "rc2", which the tests compare to tell a missing key or
        // value; reads are bounded by the 512-byte buffer.
        HKEY k = 0;
        LONG rc = RegOpenKeyEx(root, sub, 0, KEY_READ, &k);
        if (rc != ERROR_SUCCESS)
            return "rc" + QByteArray::number(rc);
        BYTE buf[512];
        DWORD size = sizeof buf;
        rc = RegQueryValueEx(k, name, nullptr, type, buf, &size);
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS)
            return "rc" + QByteArray::number(rc);
        return QByteArray(reinterpret_cast<char *>(buf), size);
    }

    // The bytes a REG_SZ stored by setText reads back as: the text and one zero.
    QByteArray text(const char *value) const { return QByteArray(value) + '\0'; }
};

// head, `hole` zero bytes (a hole of the file, made at once), tail.
void writeSparse(const QString &p, const QByteArray &head, qint64 hole, const QByteArray &tail)
{
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(head);
    // Seeking past the end and writing leaves a gap that reads as zero bytes, so a huge file costs
    // no writes of its own.
    f.seek(head.size() + hole);
    f.write(tail);
}

// Every line of `before` stands in `after` in its order, byte for byte.
bool keepsEveryLine(const QByteArray &before, const QByteArray &after)
{
    const QList<fs::Line> kept = fs::splitLines(after);
    qsizetype at = 0;
    // Each line of before is matched to the first equal line at or after the previous match, so
    // lines may be inserted between them but none dropped or reordered.
    for (const fs::Line &line : fs::splitLines(before)) {
        while (at < kept.size() && kept[at].body != line.body)
            ++at;
        // at++ steps past the match, so a line repeated in before needs its own copy in after.
        if (at++ >= kept.size())
            return false;
    }
    return true;
}

TEST_F(WinRegistryTest, TextValueRoundTripsWithItsTerminatorCounted)
{
    // Stored in mixed case and read back below in another case: key names are matched without
    // case.
    setText(HKEY_CLASSES_ROOT, "KvlFile\\shell\\open", "", "hoxley \"%1\"");
    DWORD type = 0;
    // 12 bytes: the 11 characters and the terminator setText counts.
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "kvlfile\\SHELL\\open", nullptr, &type),
              QByteArray("hoxley \"%1\"", 12));
    EXPECT_EQ(type, REG_SZ);
    // Parents exist, the stored case is kept, the file reads as REGEDIT4.
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "KVLFILE", "x"), "rc2");
    const QByteArray file = readFile(hiveFile());
    EXPECT_TRUE(file.startsWith("REGEDIT4\n"));
    // Quotes in the data are written backslash-escaped, and the default value is written as @.
    EXPECT_TRUE(file.contains("[HKEY_CLASSES_ROOT\\KvlFile\\shell\\open]\n@=\"hoxley \\\"%1\\\"\"\n"));
    // Every handle the helpers opened has been closed again.
    EXPECT_EQ(regOpenKeyCount(), 0);
}

TEST_F(WinRegistryTest, StatusCodes)
{
    HKEY k = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "NoSuchKey", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the handle at 0.
    EXPECT_EQ(k, 0u);
    // 0x1234 is not a handle the registry gave out, for open or close.
    EXPECT_EQ(RegOpenKeyEx(0x1234, "", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(0x1234), ERROR_INVALID_HANDLE);

    setText(HKEY_CLASSES_ROOT, ".kvl", "", "KvlFile");
    // .KVL finds the key stored as .kvl.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".KVL", 0, KEY_QUERY_VALUE, &k), ERROR_SUCCESS);
    BYTE small[4] = {'x', 'x', 'x', 'x'};
    DWORD size = sizeof small;
    // The 8-byte value (KvlFile and its zero) does not fit 4 bytes: ERROR_MORE_DATA, the needed
    // size in size, and the buffer untouched.
    EXPECT_EQ(RegQueryValueEx(k, "", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(memcmp(small, "xxxx", 4), 0);
    size = 0;
    // A null buffer asks only for the size; a null name means the default value, as the empty name
    // does.
    EXPECT_EQ(RegQueryValueEx(k, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(RegQueryValueEx(k, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    const BYTE one[] = {'1', 0};
    // The key was opened with KEY_QUERY_VALUE only, so writing is refused.
    EXPECT_EQ(RegSetValueEx(k, "x", 0, REG_SZ, one, 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // A closed handle is no longer valid, so closing it again fails.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(WinRegistryTest, EnumerationKeepsInsertionOrderAndChecksTheNameBuffer)
{
    setText(HKEY_CURRENT_USER, "Order", "Zeta", "z");
    setText(HKEY_CURRENT_USER, "Order", "", "default");
    // Value names match without case, so this replaces the data of Zeta but keeps its first name
    // and its first place.
    setText(HKEY_CURRENT_USER, "Order", "zeta", "replaced");  // same value, other case
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Order", 0, KEY_READ, &k), ERROR_SUCCESS);
    char name[16];
    BYTE data[64];
    DWORD nameSize = sizeof name, dataSize = sizeof data;
    ASSERT_EQ(RegEnumValue(k, 0, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Zeta");
    // The returned name size leaves out the terminator.
    EXPECT_EQ(nameSize, 4u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(data), dataSize), QByteArray("replaced", 9));

    // A one-character name buffer holds only the empty name of a default value.
    nameSize = 1;
    // Index 0 is Zeta, which does not fit a one-character buffer (room for the terminator only);
    // dataSize comes back as passed.
    dataSize = 40;
    EXPECT_EQ(RegEnumValue(k, 0, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 40u);
    nameSize = 1;
    // Index 1 is the default value, whose empty name fits the one-character buffer; 8 bytes is
    // default and its zero.
    EXPECT_EQ(RegEnumValue(k, 1, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_SUCCESS);
    EXPECT_EQ(dataSize, 8u);
    nameSize = sizeof name;
    // Only two values exist, so index 2 ends the enumeration.
    EXPECT_EQ(RegEnumValue(k, 2, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(k);
}

TEST_F(WinRegistryTest, EveryValueFormSurvivesTheFile)
{
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Forms", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr),
              ERROR_SUCCESS);
    // Each form is stored raw and must read back byte for byte with its type, including a REG_SZ
    // without a terminator, a two-byte REG_DWORD, and quotes, backslashes and CR LF in text.
    struct Case {
        const char *name;
        DWORD type;
        QByteArray data;
    } cases[] = {
        {"plain", REG_SZ, QByteArray("a \\ \" b", 8)},
        {"noTerminator", REG_SZ, QByteArray("abc")},
        {"twoLines", REG_SZ, QByteArray("a\r\nb", 5)},
        {"number", REG_DWORD, QByteArray("\x0a\x00\x00\x00", 4)},
        {"shortNumber", REG_DWORD, QByteArray("\x0a\x00", 2)},
        {"binary", REG_BINARY, QByteArray("\x00\xff\x10", 3)},
        {"expand", REG_EXPAND_SZ, QByteArray("%HOME%", 7)},
    };
    for (const Case &c : cases) {
        RegSetValueEx(k, c.name, 0, c.type, reinterpret_cast<const BYTE *>(c.data.constData()),
                      DWORD(c.data.size()));
    }
    RegCloseKey(k);
    // Another instance rewrites the file: it is read anew, and what it says is found.
    const QByteArray file = readFile(hiveFile());
    // Writing a copy with one more key elsewhere and renaming it over the hive replaces the file
    // the way another process would; the reads below must notice the new file and parse it.
    writeFile("elsewhere.reg", file + "\n[HKEY_LOCAL_MACHINE\\Other]\n\"v\"=\"w\"\n");
    ASSERT_EQ(::rename(path("elsewhere.reg").toUtf8().constData(),
                       hiveFile().toUtf8().constData()), 0);
    for (const Case &c : cases) {
        DWORD type = 0;
        EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Forms", c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // The text "w" from the file reads back with a terminating zero, two bytes.
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Other", "v"), QByteArray("w", 2));
}

TEST_F(WinRegistryTest, SystemViewStandsBehindTheFileAndCanBeSwitchedOff)
{
    // Keys the hive file lacks are answered from the system: txtfile from the MIME database's
    // comment for a .txt name, and values under CurrentVersion.
    const char *cv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName("a.txt");
    ASSERT_FALSE(types.isEmpty());
    const QByteArray comment = types.first().comment().toUtf8() + '\0';

    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "txtfile", ""), comment);
    EXPECT_FALSE(query(HKEY_LOCAL_MACHINE, cv, "ProductName").startsWith("rc"));
    EXPECT_FALSE(query(HKEY_LOCAL_MACHINE, cv, "RegisteredOwner").startsWith("rc"));
    EXPECT_TRUE(query(HKEY_LOCAL_MACHINE, cv, "ProductId").contains('-'));
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, cv, "Nothing"), "rc2");
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "nosuchextension42file", ""), "rc2");

    // A value in the hive file stands before the system's one, and its name still matches without
    // case.
    setText(HKEY_LOCAL_MACHINE, cv, "ProductName", "Mine");
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, cv, "productname"), QByteArray("Mine", 5));

    // HOXLEY_REGISTRY_SYSTEM=0 turns the system answers off: only what the file holds is found.
    setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, "txtfile", ""), "rc2");
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, cv, "RegisteredOwner"), "rc2");
    EXPECT_EQ(query(HKEY_LOCAL_MACHINE, cv, "ProductName"), QByteArray("Mine", 5));
}

TEST_F(WinRegistryTest, RefusesLineBreaksInNames)
{
    HKEY k = 0;
    // A line break in a key name or a value name is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "a\nb", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr),
              ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "ok", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                             nullptr),
              ERROR_SUCCESS);
    const BYTE one[] = {'1', 0};
    EXPECT_EQ(RegSetValueEx(k, "x\ny", 0, REG_SZ, one, 2), ERROR_INVALID_PARAMETER);
    RegCloseKey(k);
}

TEST_F(WinRegistryTest, NeverReplacesAHiveItCannotRead)
{
    // Root reads a file without read permission, so the refusal could not be seen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    setText(HKEY_CLASSES_ROOT, ".Kvl", "", "KvlFile");
    const QByteArray before = readFile(hiveFile());
    // Write-only: the hive cannot be read, so a change is refused with ERROR_ACCESS_DENIED and the
    // file keeps its bytes, checked after read permission is back.
    QFile::setPermissions(hiveFile(), QFileDevice::WriteOwner);
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr),
              ERROR_ACCESS_DENIED);
    QFile::setPermissions(hiveFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(hiveFile()), before);
}

TEST_F(WinRegistryTest, TheUsersLinesStayAndOnlyAChangedValueIsWritten)
{
    // Each case gives a hand-written hive and its exact bytes after a changed default value and
    // after an added value. Comments, unreadable lines, CR LF endings, a missing last line break,
    // a value over two lines and a key in two sections must all stay.
    struct Case {
        const char *what;
        QByteArray before, changed, added;  // as written, after a changed value, after a new one
    } cases[] = {
        {"junk lines",
         "REGEDIT4\n; mine\nnot a line of a hive\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n@=\"KvlFile\"\n"
         "\"odd\"=garbage\n[-HKEY_CLASSES_ROOT\\Gone]\n\"v\"=\"w\"\n",
         "REGEDIT4\n; mine\nnot a line of a hive\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n@=\"Other\"\n"
         "\"odd\"=garbage\n[-HKEY_CLASSES_ROOT\\Gone]\n\"v\"=\"w\"\n",
         "REGEDIT4\n; mine\nnot a line of a hive\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n@=\"Other\"\n"
         "\"New\"=\"v\"\n\"odd\"=garbage\n[-HKEY_CLASSES_ROOT\\Gone]\n\"v\"=\"w\"\n"},
        {"binary bytes, CR LF, no last line break",
         bytes("REGEDIT4\r\n\x00\x01\xff\r\x7f\r\n[HKEY_CLASSES_ROOT\\.Kvl]\r\n@=\"KvlFile\""),
         bytes("REGEDIT4\r\n\x00\x01\xff\r\x7f\r\n[HKEY_CLASSES_ROOT\\.Kvl]\r\n@=\"Other\""),
         bytes("REGEDIT4\r\n\x00\x01\xff\r\x7f\r\n[HKEY_CLASSES_ROOT\\.Kvl]\r\n@=\"Other\"\r\n"
               "\"New\"=\"v\"\r\n")},
        {"a long value over two lines, a key twice",
         "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n\"bin\"=hex:01,02,\\\n  03\n@=\"KvlFile\"\n"
         "[HKEY_CLASSES_ROOT\\.kvl]\n\"bin\"=hex:05\n",
         "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n\"bin\"=hex:01,02,\\\n  03\n@=\"Other\"\n"
         "[HKEY_CLASSES_ROOT\\.kvl]\n\"bin\"=hex:05\n",
         "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n\"bin\"=hex:01,02,\\\n  03\n@=\"Other\"\n"
         "[HKEY_CLASSES_ROOT\\.kvl]\n\"bin\"=hex:05\n\"New\"=\"v\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The checks below read hiveFile() back as c.before, so this path is the fixture's hive
        // file.
        writeFile("home/.config/hoxley/registry.reg", c.before);
        // The file's identity before a write of the same value shows the file was not rewritten at
        // all.
        const auto untouched = identity(hiveFile());
        setText(HKEY_CLASSES_ROOT, ".Kvl", "", "KvlFile");  // what the file holds already
        EXPECT_EQ(readFile(hiveFile()), c.before);
        EXPECT_EQ(identity(hiveFile()), untouched);

        // Only the @= line changes. In the expected bytes a new value goes after the last readable
        // value line of the key's last section: before "odd"=garbage in the first case and into
        // the second section in the third. In the second case it gets the file's CR LF, and the
        // unterminated last line gains a line break.
        setText(HKEY_CLASSES_ROOT, ".Kvl", "", "Other");
        EXPECT_EQ(readFile(hiveFile()), c.changed);
        setText(HKEY_CLASSES_ROOT, ".KVL", "New", "v");
        EXPECT_EQ(readFile(hiveFile()), c.added);
        EXPECT_EQ(query(HKEY_CLASSES_ROOT, ".Kvl", ""), text("Other"));
        EXPECT_EQ(query(HKEY_CLASSES_ROOT, ".Kvl", "New"), text("v"));
        // "odd"=garbage is not a readable value, so no value odd exists.
        EXPECT_EQ(query(HKEY_CLASSES_ROOT, ".Kvl", "odd"), "rc2");
    }
    // The long value and the later section of the same key were read.
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, ".Kvl", "bin"), QByteArray("\x05"));
    // A new key goes at the end, with the one above it.
    const QByteArray before = readFile(hiveFile());
    // The missing parent KvlFile gets an empty section before the new key's section, each after a
    // blank line.
    setText(HKEY_CLASSES_ROOT, "KvlFile\\DefaultIcon", "", "x");
    EXPECT_EQ(readFile(hiveFile()),
              before + "\n[HKEY_CLASSES_ROOT\\KvlFile]\n"
                       "\n[HKEY_CLASSES_ROOT\\KvlFile\\DefaultIcon]\n@=\"x\"\n");
}

// A "\" at the end of a line carries hex data on to the next line only when that line holds
// hex data: what follows a value cut short (a blank line, a section, a value) is never taken
// into it, so a section added after it is found again and not added twice.
TEST_F(WinRegistryTest, ATrailingBackslashNeverTakesInTheLinesAfterIt)
{
    const QByteArray head = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n";
    struct Case {
        const char *what;
        QByteArray tail;  // after head
        QByteArray bin;   // the value "bin" of .txt as read; empty: not a value that reads
    } cases[] = {
        {"one at the end of the file", "\"bin\"=hex:01,02,\\", "\x01\x02"},
        {"two at the end of the file", "\"bin\"=hex:01,02\\\\", {}},
        {"one, then the last line break", "\"bin\"=hex:01,02,\\\n", "\x01\x02"},
        {"two, then the last line break", "\"bin\"=hex:01,02\\\\\n", {}},
        {"one, then a blank line", "\"bin\"=hex:01,\\\n\n", "\x01"},
        {"two, then a blank line", "\"bin\"=hex:01\\\\\n\n", {}},
        {"one, then a section", "\"bin\"=hex:01,\\\n[HKEY_CLASSES_ROOT\\.doc]\n@=\"docfile\"\n",
         "\x01"},
        {"one, then a value", "\"bin\"=hex:01,\\\n\"next\"=\"v\"\n", "\x01"},
        {"one on a text value", "\"bin\"=\"a=hex\\\\", {}},
        {"a value over three lines", "\"bin\"=hex:01,\\\n  02,\\\n  03\n", "\x01\x02\x03"},
    };
    // Neither key exists in any case, so setValue must add them; .txt exists and gets a new value
    // after the possibly cut bin line.
    const QByteArray kvl = "HKEY_CLASSES_ROOT\\.Kvl";
    const QByteArray icon = "HKEY_CLASSES_ROOT\\KvlFile\\DefaultIcon";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = head + c.tail;
        // The text is kept as given: bytes() returns it unchanged before any change.
        hive::Hive h = hive::Hive::parse(before);
        ASSERT_EQ(h.bytes(), before);
        // .TXT finds .txt: key lookup ignores case.
        const hive::Key *txt = h.find("HKEY_CLASSES_ROOT\\.TXT");
        ASSERT_TRUE(txt);
        const hive::Value *bin = hive::findValue(txt->values, "bin");
        // A doubled backslash is no continuation, and such a line, like a backslash on a text
        // value, leaves bin unread.
        EXPECT_EQ(bin ? bin->data : QByteArray(), c.bin);
        // Only the section case holds .doc, which must stay a key and not be taken into the cut
        // value.
        const bool doc = before.contains(".doc]");
        if (doc) {
            EXPECT_TRUE(h.find("HKEY_CLASSES_ROOT\\.doc"));
        }

        // Values added at the end and after the cut value, as a start and the user add them.
        ASSERT_TRUE(h.setValue(kvl, "", REG_SZ, text("KvlFile")));
        ASSERT_TRUE(h.setValue(icon, "", REG_SZ, text("/bin/hoxley,0")));
        ASSERT_TRUE(h.setValue("HKEY_CLASSES_ROOT\\.txt", "added", REG_SZ, text("a")));
        const QByteArray after = h.bytes();
        // Adding must drop or change no earlier line, the cut one included.
        EXPECT_TRUE(keepsEveryLine(before, after)) << after.toStdString();

        // The next start reads all of it back and has nothing to add.
        hive::Hive next = hive::Hive::parse(after);
        // false means nothing changed: what the first pass added is found again, so a second start
        // appends no section twice.
        EXPECT_FALSE(next.setValue(kvl, "", REG_SZ, text("KvlFile")));
        EXPECT_FALSE(next.setValue(icon, "", REG_SZ, text("/bin/hoxley,0")));
        EXPECT_FALSE(next.setValue("HKEY_CLASSES_ROOT\\.txt", "added", REG_SZ, text("a")));
        EXPECT_EQ(next.bytes(), after);
        // .Kvl has exactly one section after both passes.
        EXPECT_EQ(after.count("[HKEY_CLASSES_ROOT\\.Kvl]"), 1);
        const hive::Value *binAgain =
            hive::findValue(next.find("HKEY_CLASSES_ROOT\\.txt")->values, "bin");
        EXPECT_EQ(binAgain ? binAgain->data : QByteArray(), c.bin);
        if (doc) {
            EXPECT_TRUE(next.find("HKEY_CLASSES_ROOT\\.doc"));
        }
    }
}

// Only hex data goes on over a trailing backslash: any other line that ends in one (a cut
// number, a comment, a section) stays a line of its own, and the line after it too, though that
// line would read as hex bytes.
TEST_F(WinRegistryTest, OnlyHexDataGoesOnOverATrailingBackslash)
{
    const QByteArray head = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n";
    const struct {
        const char *what;
        QByteArray tail;  // after head
        QByteArray n;     // the value "n" of .txt as read; empty: none
        bool wellFormed;  // every line read
    } cases[] = {
        {"hex data", "\"n\"=hex:01,\\\n02\n", "\x01\x02", true},
        {"hex data, then a comment", "\"n\"=hex:01,\\\n; note\n", "\x01", true},
        {"a number cut", "\"n\"=dword:0000000\\\n1\n", {}, false},
        {"a comment", "; a comment\\\nab\n", {}, false},
        {"a section", "[HKEY_CLASSES_ROOT\\.doc]=hex\\\n01\n", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = head + c.tail;
        // A line ending in a backslash carries on only when it holds hex data; otherwise it and
        // the line after it are unread, so n is absent and wellFormed() is false.
        const hive::Hive h = hive::Hive::parse(before);
        // bytes() returns the input unchanged whatever was read.
        EXPECT_EQ(h.bytes(), before);
        EXPECT_EQ(h.wellFormed(), c.wellFormed);
        const hive::Key *txt = h.find("HKEY_CLASSES_ROOT\\.txt");
        ASSERT_TRUE(txt);
        const hive::Value *n = hive::findValue(txt->values, "n");
        EXPECT_EQ(n ? n->data : QByteArray(), c.n);
    }
}

// Lines that do not read as the hive's own keep the hive from counting as read whole (so a
// link to it is not written through), and say nothing.
TEST_F(WinRegistryTest, LinesThatDoNotReadSayNothing)
{
    const QByteArray head = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n";
    const struct {
        const char *what;
        QByteArray text;
        QByteArray n;     // the value "n" of .txt as read; empty: none
        bool wellFormed;  // every line read
    } cases[] = {
        {"all of it read", head + "\"n\"=hex:01,ff\n", "\x01\xff", true},
        {"no header", head.mid(9) + "\"n\"=hex:01\n", "\x01", false},
        {"a byte past 0xFF", head + "\"n\"=hex:100\n", {}, false},
        {"no equals sign", head + "\"n\":\"v\"\n", {}, false},
        {"a zero byte in a comment", head + QByteArray("; a\0b\n", 6), {}, false},
        {"an empty section name", head + "[]\n", {}, false},
        {"a value before any section", "REGEDIT4\n\"n\"=\"v\"\n" + head.mid(9), {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each text still parses: bytes() is unchanged and .txt is found, but one unreadable line
        // makes wellFormed() false. Without the header the hex value still reads; a byte over
        // 0xFF, a missing =, a zero byte in a comment and a value before any section do not.
        const hive::Hive h = hive::Hive::parse(c.text);
        EXPECT_EQ(h.bytes(), c.text);
        EXPECT_EQ(h.wellFormed(), c.wellFormed);
        const hive::Key *txt = h.find("HKEY_CLASSES_ROOT\\.txt");
        ASSERT_TRUE(txt);
        const hive::Value *n = hive::findValue(txt->values, "n");
        EXPECT_EQ(n ? n->data : QByteArray(), c.n);
        // The empty section name and the stray value before any section create no key.
        EXPECT_EQ(h.keys().size(), 2u);  // .txt and its root
    }
}

// A change writes the lines it needs: a section for a key that is only the level above a
// stored one (under the name it was first seen by), none for a root, and a value whose type
// alone changes is written anew.
TEST_F(WinRegistryTest, AChangeWritesTheLinesItNeeds)
{
    // An empty text gets the REGEDIT4 header, then a blank line before the first section.
    hive::Hive empty = hive::Hive::parse({});
    ASSERT_TRUE(empty.setValue("HKEY_CLASSES_ROOT\\.x", "", REG_SZ, text("y")));
    EXPECT_EQ(empty.bytes(), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.x]\n@=\"y\"\n");

    hive::Hive h = hive::Hive::parse("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\a\\b]\n@=\"v\"\n");
    // A value on A, known only as the parent of a\b, adds a section named a, as first seen, not A.
    ASSERT_TRUE(h.setValue("HKEY_CLASSES_ROOT\\A", "n", REG_SZ, text("w")));
    EXPECT_EQ(h.bytes(), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\a\\b]\n@=\"v\"\n"
                         "\n[HKEY_CLASSES_ROOT\\a]\n\"n\"=\"w\"\n");
    // Same data under a name differing only in case: nothing changes, so false.
    EXPECT_FALSE(h.setValue("HKEY_CLASSES_ROOT\\a", "N", REG_SZ, text("w")));
    // Same bytes with another type is a change; REG_BINARY is written as a hex line of the same
    // two bytes.
    ASSERT_TRUE(h.setValue("HKEY_CLASSES_ROOT\\a", "n", REG_BINARY, text("w")));
    EXPECT_TRUE(h.bytes().endsWith("[HKEY_CLASSES_ROOT\\a]\n\"n\"=hex:77,00\n"));
    // Parsing the written bytes back gives the new type.
    const hive::Value *n = hive::findValue(hive::Hive::parse(h.bytes()).find(
                                               "HKEY_CLASSES_ROOT\\a")->values, "n");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->type, REG_BINARY);
}

// Keys and values the index keeps in one slot (its slots narrowed for the test) are told apart
// by their names.
TEST_F(WinRegistryTest, NamesThatShareASlotAreToldApart)
{
    // Narrowed slots make names collide in the index; Widen's destructor widens them again at
    // scope exit.
    fs::narrowFoldedIndexes(true);
    const struct Widen {
        ~Widen() { fs::narrowFoldedIndexes(false); }
    } widen;
    QByteArray text = "REGEDIT4\n";
    // 60 keys K<i>\Sub, each with a default, V<i> and w, so many names share slots.
    for (int i = 0; i < 60; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "\n[HKEY_CLASSES_ROOT\\K" + n + "\\Sub]\n@=\"" + n + "\"\n\"V" + n + "\"=\"x"
                + n + "\"\n\"w\"=\"" + n + "\"\n";
    }
    const hive::Hive h = hive::Hive::parse(text);
    int wrong = 0;
    for (int i = 0; i < 60; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Found in other case; the parent K<i> must exist too, though it has no section of its
        // own.
        const hive::Key *k = h.find("hkey_classes_root\\k" + n + "\\SUB");
        wrong += !k || !h.exists("HKEY_CLASSES_ROOT\\k" + n);
        if (!k)
            continue;
        const hive::Value *v = hive::findValue(k->values, "v" + n);
        // Each key holds three values, and V<i> holds x<i> with a terminating zero.
        wrong += k->values.size() != 3 || !v || v->data != "x" + n + '\0';
        // The path keeps the case written in the file.
        wrong += k->path != "HKEY_CLASSES_ROOT\\K" + n + "\\Sub";
    }
    EXPECT_EQ(wrong, 0);
    // K60 was never written, so a shared slot must not make it appear.
    EXPECT_FALSE(h.exists("HKEY_CLASSES_ROOT\\K60"));
}

TEST_F(WinRegistryTest, AHugeHiveIsReadOncePerChange)
{
    const QByteArray head = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n@=\"KvlFile\"\n";
    const QByteArray tail = "\n[HKEY_CLASSES_ROOT\\KvlFile]\n@=\"Kordavel file\"\n";
    // 100 MiB of zero bytes between head and tail, as a hole of the file.
    const qint64 padding = 100 << 20;
    writeSparse(hiveFile(), head, padding, tail);
    const auto untouched = identity(hiveFile());
    // keptFileReads counts full reads of the file; 20 rounds of reads and unchanged writes must
    // cost one read in all.
    const int reads = fs::keptFileReads(hiveFile());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(query(HKEY_CLASSES_ROOT, ".Kvl", ""), text("KvlFile"));
        EXPECT_EQ(query(HKEY_CLASSES_ROOT, "KvlFile", ""), text("Kordavel file"));
        // The data the file already holds, so nothing is written and the identity stays.
        setText(HKEY_CLASSES_ROOT, "KvlFile", "", "Kordavel file");
    }
    EXPECT_EQ(fs::keptFileReads(hiveFile()), reads + 1);
    EXPECT_EQ(identity(hiveFile()), untouched);

    // A real change rewrites the file but is not read back; the padding and the tail stay, only
    // the value changing.
    setText(HKEY_CLASSES_ROOT, ".Kvl", "", "Changed");
    EXPECT_EQ(query(HKEY_CLASSES_ROOT, ".Kvl", ""), text("Changed"));
    EXPECT_EQ(fs::keptFileReads(hiveFile()), reads + 1);  // its own write is not read back
    const QByteArray after = readFile(hiveFile());
    const QByteArray changedHead = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n@=\"Changed\"\n";
    // Size adds up to changed head, padding and tail, so no line was added or lost.
    ASSERT_EQ(after.size(), changedHead.size() + padding + tail.size());
    EXPECT_TRUE(after.startsWith(changedHead));
    EXPECT_TRUE(after.endsWith(tail));
    EXPECT_EQ(after.count('\0'), padding);
}

TEST_F(WinRegistryTest, ALinkIsWrittenThroughOnlyToAHive)
{
    const QByteArray hive = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n@=\"OtherFile\"\n";
    struct Case {
        const char *what;
        QByteArray target;  // empty: the link leads nowhere
        bool writtenThrough;
    } cases[] = {
        {"a link to a hive", hive, true},
        {"a link to a text of the user's", "my notes\n", false},
        {"a link to a hive with a line it cannot read", hive + "stray words\n", false},
        {"a link to nothing", {}, false},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QString("case%1").arg(++i);
        // The target exists only for cases with content; otherwise the link leads nowhere.
        const QString target = path(folder + "/target/file");
        if (!c.target.isEmpty())
            writeFile(folder + "/target/file", c.target);
        const QString link = path(folder + "/config/registry.reg");
        ASSERT_TRUE(QFile::link(target, link));
        setEnv("HOXLEY_REGISTRY_FILE", link);

        // The value is set in memory in every case; the file behind the link is replaced only when
        // it reads whole as a hive.
        setText(HKEY_CLASSES_ROOT, ".Kvl", "", "KvlFile");
        EXPECT_EQ(query(HKEY_CLASSES_ROOT, ".Kvl", ""), text("KvlFile"));  // in memory at least
        // The link stays a link and keeps its target.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        if (c.writtenThrough) {
            EXPECT_EQ(readFile(target), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.Kvl]\n@=\"KvlFile\"\n");
            continue;
        }
        EXPECT_EQ(readFile(target), c.target);
        // No other file is left in the target's folder, and none is made for a link to nothing.
        EXPECT_EQ(QDir(path(folder + "/target")).entryList(QDir::Files | QDir::Hidden),
                  c.target.isEmpty() ? QStringList() : QStringList{"file"});
        // A new read of the file (it changed) keeps the values written in memory.
        if (!c.target.isEmpty()) {
            writeFile(folder + "/target/file", c.target + "more notes\n");
            EXPECT_EQ(query(HKEY_CLASSES_ROOT, ".Kvl", ""), text("KvlFile"));
        }
    }
}

}  // namespace
