/*
 * Checks what opening an archive file shows in a fake window: the recorded window calls, the rows
 * and the program state it leaves. Each test builds file bytes with the format's header and
 * entry-record encoders, writes them to a test file, and calls KvlOpen, KvlValid or ChkFile. The
 * fixture swaps in an end-process hook, so an end request is recorded as a code plus an
 * "EndProcess" call instead of ending the test run. The listentry text helpers (types, icons,
 * ratios, size texts, original-size parsing) are checked on their own and against the rows the
 * open builds.
 */
#include "archive/KvlFormat.h"
#include "archive/KvlOpen.h"
#include "archive/KvlSupport.h"
#include "archive/ListEntry.h"
#include "FakeArchiveWindow.h"
#include "TestEnv.h"
#include "common/MainMod.h"
#include "platform/registry/WinRegistry.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/Process.h"

using kvl::ArchiveKind;
using kvl::EncodeEntryRecord;
using kvl::EncodeHeader;

namespace {

const QString EmptyArchive = "ShowMessage(Empty archive!|0|3)";
const QString AccessFailure = "ShowMessage(Error, could not access file.|0|0)";
// The three calls KvlValid makes for a plain archive, as the KVL5.0 case of KvlValidShowsEachKind
// shows.
const QStringList PlainKind = {"CompressPic(off|ImageListGray|9)", "CompressionMenu(off)",
                               "BusyPicture(8)"};

// Position and stored size pass through unchecked, so tests can put negative or out-of-file values
// into the directory.
kvl::EntryRecord record(int32_t position, int32_t stored, const QByteArray &name,
                        const QByteArray &original)
{
    // Field order is data position, stored size, name, created text, original-size text, added
    // text; the two dates are fixed for every record.
    return {position, stored, name, "7/3/2001 17:5:9", original, "07/03/2001 18:05:12"};
}

// A plain archive whose entries' data blocks are filler bytes of their stored sizes; `extra` is
// appended to the directory.
QByteArray archiveOf(const std::vector<kvl::EntryRecord> &records, const QByteArray &extra = {},
                     const QByteArray &magic = "KVL5.0")
{
    QByteArray data;
    for (const auto &r : records)
        data += QByteArray(std::max(r.storedSize, 0), 'd');
    // The directory position is 11 plus the data length, the same value the worked example writes
    // by hand (11 + 3 = 14).
    QByteArray file = EncodeHeader(magic, 11 + data.size()) + data;
    for (const auto &r : records)
        file += EncodeEntryRecord(r);
    return file + extra;
}

// Shares one ProgramState with a FakeArchiveWindow bound to it; endCalls collects every code
// passed to the end-process hook.
class KvlOpenTest : public hoxtest::TestEnv {
protected:
    ProgramState state;
    FakeArchiveWindow win{&state};
    std::vector<int> endCalls;
    // Kept so TearDown can restore it and no later test is left with a hook that captures this
    // destroyed fixture.
    std::function<void(int)> previousHook;

    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
        // Appending "EndProcess" to the window's call list lets tests see where the end came in
        // the call order.
        previousHook = vb::setEndProcessHook([this](int code) {
            endCalls.push_back(code);
            win.calls << "EndProcess";
        });
    }
    void TearDown() override
    {
        vb::setEndProcessHook(previousHook);
        TestEnv::TearDown();
    }

    bool open(const QByteArray &bytes)
    {
        // Always the same file name, so each call overwrites it and CurrentArchivePath can be
        // compared with path("a.Kvl").
        return KvlOpen(state, win, writeFile("a.Kvl", bytes));
    }
    void registerType(const char *key, const QByteArray &text)
    {
        using namespace win;
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &k, nullptr), ERROR_SUCCESS);
        // The appended NUL is counted in the size passed below, as REG_SZ data carries its
        // terminator.
        const QByteArray data = text + '\0';
        RegSetValueEx(k, "", 0, REG_SZ, reinterpret_cast<const BYTE *>(data.constData()),
                      DWORD(data.size()));
        RegCloseKey(k);
    }
};

}  // namespace

TEST_F(KvlOpenTest, WorkedExampleListsOneRow)
{
    // Header points the directory at 14, after three data bytes at 11..13; the one record stores 3
    // of 3 bytes, so the ratio is 0% and saved space is "0 bytes" with icon 68.
    QByteArray file = EncodeHeader(ArchiveKind::Plain, 14) + "abc";
    file += EncodeEntryRecord(record(11, 3, "a.txt", "3"));
    ASSERT_TRUE(open(file));
    EXPECT_EQ(win.calls, (QStringList{"ClearList"} + PlainKind
                             + QStringList{"EnableArchiveTools", "AppendListRow(a.txt)",
                                           "SetMenusFilesPresent", "ShowArchiveStatus"}));
    EXPECT_EQ(state.CurrentArchivePath, path("a.Kvl"));
    EXPECT_EQ(state.TotalOriginalSize, 3);
    EXPECT_EQ(state.TotalPackedSize, 3);
    ASSERT_EQ(win.rows.size(), 1u);
    EXPECT_EQ(win.rows[0].subItems(),
              (QStringList{"TXT file", "3 bytes  (3) bytes", "0%", "3 bytes  (3) bytes",
                           "0 bytes  (0) bytes", "4.61%", "7/3/2001 17:5:9",
                           "07/03/2001 18:05:12", "11", "1"}));
    EXPECT_EQ(win.rows[0].icon, 35);
    EXPECT_EQ(win.rows[0].savedSpaceIcon, 68);
}

TEST_F(KvlOpenTest, EmptyArchives)
{
    // A directory position of 0 with no records is reported as an empty archive, not as an access
    // failure.
    EXPECT_FALSE(open(EncodeHeader(ArchiveKind::Plain, 0)));
    EXPECT_EQ(win.calls, (QStringList{"ClearList"} + PlainKind
                             + QStringList{"ResetToNoArchive", EmptyArchive}));
    EXPECT_TRUE(state.CurrentArchivePath.isEmpty());

    // Two rows, then a record with an empty name: the list is reset and the message shown.
    win.calls.clear();
    // Rows already appended are dropped when a later record has an empty name: the list is reset
    // and the empty-archive message shown.
    EXPECT_FALSE(open(archiveOf({record(11, 1, "one", "1"), record(12, 1, "two", "1"),
                                 record(13, 1, "", "1")})));
    EXPECT_EQ(win.callsWithoutRowFollowUps(),
              (QStringList{"ClearList"} + PlainKind
                  + QStringList{"EnableArchiveTools", "AppendListRow(one)", "AppendListRow(two)",
                                "ResetToNoArchive", EmptyArchive}));
    EXPECT_TRUE(win.rows.empty());
    EXPECT_TRUE(state.CurrentArchivePath.isEmpty());
    // No end request, because this open was not a command-line start.
    EXPECT_TRUE(endCalls.empty());

    // Records read past the end of the file are empty records with no original-size text:
    // still an empty archive, never a listing without rows and without a message.
    const QStringList none;
    struct Case {
        const char *what;
        QByteArray file;
        QStringList rows;
    } cases[] = {
        {"directory past the end", EncodeHeader(ArchiveKind::Plain, 99999) + "d", none},
        {"directory just past the end", EncodeHeader(ArchiveKind::Plain, 12) + "d", none},
        {"zeros after the last record",
         archiveOf({record(11, 1, "one", "1")}, QByteArray(3, '\0')), {"AppendListRow(one)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        win.calls.clear();
        // Each case appends the rows before the first empty record, then resets exactly as for an
        // empty archive.
        EXPECT_FALSE(open(c.file));
        EXPECT_EQ(win.callsWithoutRowFollowUps(),
                  (QStringList{"ClearList"} + PlainKind + QStringList{"EnableArchiveTools"}
                   + c.rows + QStringList{"ResetToNoArchive", EmptyArchive}));
        EXPECT_TRUE(state.CurrentArchivePath.isEmpty());
    }
}

// The "lower case" case shows the magic is compared case-sensitively; only the "old" magic gets
// its own message before the reset.
TEST_F(KvlOpenTest, FilesThatAreNotCurrentArchives)
{
    const QString old = "ShowMessage(This archive has been created in an older version of "
                        "Kordavel and needs updating. Please run the archive convertor in the "
                        "menu.|0|0)";
    struct Case {
        const char *what;
        std::optional<QByteArray> bytes;
        QStringList calls;
    } cases[] = {
        {"missing", std::nullopt, {"ClearList", "ResetToNoArchiveKeepCompressPic", AccessFailure}},
        {"empty", QByteArray(), {"ClearList", "ResetToNoArchiveKeepCompressPic", AccessFailure}},
        {"short", QByteArray("KVL"), {"ClearList", "ResetToNoArchiveKeepCompressPic",
                                      AccessFailure}},
        {"unknown magic", EncodeHeader("KVL9.0", 0),
         {"ClearList", "ResetToNoArchiveKeepCompressPic", AccessFailure}},
        {"lower case", EncodeHeader("kvl5.0", 0),
         {"ClearList", "ResetToNoArchiveKeepCompressPic", AccessFailure}},
        {"old", EncodeHeader("KVL2.0", 0),
         {"ClearList", old, "ResetToNoArchiveKeepCompressPic", AccessFailure}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        win.calls.clear();
        // A compressed archive was open before: its CompressPic stays as it was.
        win.SetCompressPic(true, PictureList::ImageList, 9);
        // Cleared after the setup call so only the open's own calls are compared; the kept picture
        // is then checked directly.
        win.calls.clear();
        // Set beforehand so the check below shows that a failed open clears the path.
        state.CurrentArchivePath = "/before.Kvl";
        const QString file = c.bytes ? writeFile("x.Kvl", *c.bytes) : path("missing.Kvl");
        EXPECT_FALSE(KvlOpen(state, win, file));
        EXPECT_EQ(win.calls, c.calls);
        EXPECT_TRUE(win.compressPicEnabled);
        EXPECT_TRUE(state.CurrentArchivePath.isEmpty());
    }
}

TEST_F(KvlOpenTest, TextWithoutTerminatorEmptiesTheList)
{
    // The second name's 300 bytes leave its text without a terminator inside the record.
    const QByteArray file = archiveOf({record(11, 1, "one", "1"),
                                       record(12, 1, QByteArray(300, 'n'), "1")});
    EXPECT_FALSE(open(file));
    // Unlike the empty-archive path, this clears the list a second time and keeps the compress
    // picture.
    EXPECT_EQ(win.callsWithoutRowFollowUps(),
              (QStringList{"ClearList"} + PlainKind
                  + QStringList{"EnableArchiveTools", "AppendListRow(one)", "ClearList",
                                "ResetToNoArchiveKeepCompressPic", AccessFailure}));
    EXPECT_TRUE(win.rows.empty());
    EXPECT_TRUE(state.CurrentArchivePath.isEmpty());
}

TEST_F(KvlOpenTest, OtherErrorsKeepTheRowsSoFarWithoutAMessage)
{
    const auto good = record(11, 1, "one", "1");
    struct Case {
        const char *what;
        QByteArray file;
        size_t rows;
    } cases[] = {
        {"original size empty", archiveOf({good, record(12, 1, "two", "")}), 1},
        {"original size not a number", archiveOf({good, record(12, 1, "two", "12ab")}), 1},
        {"original size 0", archiveOf({good, record(12, 1, "two", "0")}), 1},
        {"original size past 32 bits", archiveOf({good, record(12, 1, "two", "9999999999")}), 1},
        {"directory before the file", EncodeHeader(ArchiveKind::Plain, -20) + "d", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        win.calls.clear();
        // A command-line start with arguments, so any end request on these paths would appear in
        // endCalls.
        state.StartedFromCommandLine = vbTrue;
        state.CommandLineArguments = "a.Kvl";
        // The open still succeeds: rows read before the bad record stay, with no message.
        EXPECT_TRUE(open(c.file));
        EXPECT_EQ(win.rows.size(), c.rows);
        EXPECT_TRUE(win.messages.isEmpty());
        EXPECT_EQ(state.CurrentArchivePath, path("a.Kvl"));
        EXPECT_TRUE(endCalls.empty());
    }
}

TEST_F(KvlOpenTest, HostileSizesAndPositionsAreListed)
{
    // The engine only shows the numbers; the texts follow the Part's rules for each sign.
    ASSERT_TRUE(open(archiveOf({record(-7, 20, "a", "10"), record(11, -3, "b", "-4")})));
    ASSERT_EQ(win.rows.size(), 2u);
    EXPECT_EQ(win.rows[0].offset, "-7");
    EXPECT_EQ(win.rows[0].savedSpace, "Lost 10 bytes  (10) bytes");
    EXPECT_EQ(win.rows[0].savedSpaceIcon, 67);
    EXPECT_EQ(win.rows[1].packed, "3.99 GB  (-3) bytes");
    EXPECT_EQ(win.rows[1].savedSpace, "Lost 1 bytes  (1) bytes");
    // Totals add the raw signed values: 20 + (-3) = 17 packed and 10 + (-4) = 6 original.
    EXPECT_EQ(state.TotalPackedSize, 17);
    EXPECT_EQ(state.TotalOriginalSize, 6);
}

// The end rule needs both the command-line flag and a non-empty argument text; it then ends with
// code 0 right after the message.
TEST_F(KvlOpenTest, EndRuleOnlyForACommandLineStart)
{
    const QByteArray empty = EncodeHeader(ArchiveKind::Plain, 0);
    // Opened from the menu: the message, and the program goes on.
    EXPECT_FALSE(open(empty));
    EXPECT_TRUE(endCalls.empty());
    // Flag set but no arguments: goes on as well.
    state.StartedFromCommandLine = vbTrue;
    EXPECT_FALSE(open(empty));
    EXPECT_TRUE(endCalls.empty());

    state.CommandLineArguments = "a.Kvl";
    win.calls.clear();
    EXPECT_FALSE(open(empty));
    EXPECT_EQ(win.calls.mid(win.calls.size() - 2), (QStringList{EmptyArchive, "EndProcess"}));
    win.calls.clear();
    // Bytes too short for a header take the access-failure path, which also ends the program here.
    EXPECT_FALSE(open("not an archive"));
    EXPECT_EQ(win.calls.mid(win.calls.size() - 2), (QStringList{AccessFailure, "EndProcess"}));
    EXPECT_EQ(endCalls, (std::vector<int>{0, 0}));
}

TEST_F(KvlOpenTest, TotalsDoNotOverflow)
{
    QByteArray data(4, 'd');
    // Directory at 15 = 11 + 4 data bytes; each record claims 2,000,000,000 bytes, far past the
    // file, which the listing accepts.
    QByteArray file = EncodeHeader(ArchiveKind::Plain, 15) + data;
    for (int k = 0; k < 3; ++k)
        file += EncodeEntryRecord(record(11, 2000000000, "big", "2000000000"));
    ASSERT_TRUE(open(file));
    // Three times 2e9 is 6e9, past the 32-bit range, so the totals must be kept in a wider type.
    EXPECT_EQ(state.TotalOriginalSize, 6e9);
    EXPECT_EQ(state.TotalPackedSize, 6e9);
    EXPECT_EQ(win.rows[2].fileNumber, "3");
}

// Each magic sets only its own flag to -1 and picks its busy picture; only KVL6.0 turns the
// compression picture and menu on.
TEST_F(KvlOpenTest, KvlValidShowsEachKind)
{
    struct Case {
        const char *magic;
        int16_t compressed, encrypted, swap;
        QStringList calls;
    } cases[] = {
        {"KVL5.0", 0, 0, 0, PlainKind},
        {"KVL6.0", -1, 0, 0, {"CompressPic(on|ImageList|9)", "CompressionMenu(on)",
                              "BusyPicture(9)"}},
        {"KVL7.0", 0, -1, 0, {"CompressPic(off|ImageListGray|9)", "CompressionMenu(off)",
                              "BusyPicture(13)"}},
        {"KVL8.0", 0, 0, -1, {"CompressPic(off|ImageListGray|9)", "CompressionMenu(off)",
                              "BusyPicture(14)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.magic);
        win.calls.clear();
        EXPECT_TRUE(KvlValid(state, win, writeFile("k.Kvl", EncodeHeader(c.magic, 0))));
        EXPECT_EQ(win.calls, c.calls);
        EXPECT_EQ(state.IsCompressed, c.compressed);
        EXPECT_EQ(state.IsEncrypted, c.encrypted);
        EXPECT_EQ(state.IsSwap, c.swap);
    }
}

TEST_F(KvlOpenTest, ChkFile)
{
    EXPECT_TRUE(ChkFile(state, win, writeFile("k.Kvl", "x")));
    EXPECT_TRUE(win.calls.isEmpty());
    // A missing file shows the message, resets the window and clears a current path that named it.
    state.CurrentArchivePath = path("gone.Kvl");
    EXPECT_FALSE(ChkFile(state, win, path("gone.Kvl")));
    EXPECT_EQ(win.calls, (QStringList{"ShowMessage(Error, Could not find default Kvl archive. "
                                      "Please create a new archive before adding files.|0|0)",
                                      "ResetToNoArchive"}));
    EXPECT_TRUE(state.CurrentArchivePath.isEmpty());
}

// A registered text is not always taken: xyzfile's 88 characters give the fallback "XYZ file", and
// doc yields the text set on ".doc", not docfile's 90 characters.
TEST_F(KvlOpenTest, FileTypeFromTheRegistry)
{
    registerType("txtfile", "Text Document");
    registerType("docfile", QByteArray(90, 'L'));
    registerType(".doc", "Word Document");
    registerType("xyzfile", QByteArray(88, 'L'));
    struct { const char *extension, *type; } cases[] = {
        {"txt", "Text Document"}, {"doc", "Word Document"}, {"xyz", "XYZ file"},
        {"gz", "GZ file"}, {"", "No extension"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(listentry::FileTypeOf(c.extension), c.type);
    }
}

TEST(ListEntryTexts, IconsByExtensionAndName)
{
    struct { const char *name; int icon; const char *extension; } cases[] = {
        {"Readme.TXT", 65, "txt"}, {"Setup.exe", 33, "exe"}, {"install.exe", 33, "exe"},
        {"UNINSTALL.EXE", 33, "exe"}, {"setupexe", 33, ""}, {"notes", 36, ""},
        {"a.b.gz", 36, "gz"}, {"report.hox", 9, "hox"}, {"photo.JPEG", 24, "jpeg"},
        {"trailing.", 36, ""}, {"whats new.txt", 65, "txt"}, {"faq.log", 35, "log"},
        {"program.exe", 16, "exe"}, {"page.html", 39, "html"}, {"x.user", 37, "user"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listentry::IconOf(c.name), c.icon);
        EXPECT_EQ(listentry::ExtensionOf(c.name), c.extension);
    }
}

// Saved share rounded half to even: 1000/25 saves 97.5% and 1000/15 saves 98.5%, both giving 98;
// 1000/5 gives 99.5, so 100; a loss (1/9) gives 0.
TEST(ListEntryTexts, RatioHalvesToEvenAndStopsAt100)
{
    struct { int32_t original, stored, ratio; } cases[] = {
        {1000, 333, 67}, {1000, 995, 0}, {1, 9, 0}, {1000, 1000, 0}, {1000, 5, 100},
        {1000, 15, 98}, {1000, 25, 98}, {3, 1, 67},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(listentry::RatioOf(c.original, c.stored), c.ratio);
    }
}

// Two decimals are cut off, not rounded: 12.3456 gives "12.34" and 99.999 gives "99.99"; whole and
// one-decimal values keep their short form.
TEST(ListEntryTexts, ShareIsCutNotRounded)
{
    struct { double share; const char *text; } cases[] = {
        {50, "50"}, {100.0 / 3, "33.33"}, {0.5, "0.5"}, {12.3456, "12.34"}, {100, "100"},
        {99.999, "99.99"}, {0.0001, "0.00"},
        // Below 0.0001 the number's text has an exponent: cut in the plain decimal form.
        {0.00005, "0.00"}, {100.0 / 6300000, "0.00"}, {1e-300, "0.00"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(listentry::ShareText(c.share), c.text);
    }
}

TEST(ListEntryTexts, SavedSpace)
{
    // 3000 - 1000 = 2000 bytes, and 2000 / 1024 = 1.953 gives "1.95 KB"; icons are 66 for saved,
    // 67 for lost and 68 for none.
    struct { int32_t original, stored; const char *text; int icon; } cases[] = {
        {100, 100, "0 bytes  (0) bytes", 68},
        {3000, 1000, "1.95 KB  (2000) bytes", 66},
        {10, 23, "Lost 13 bytes  (13) bytes", 67},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        int icon = 0;
        EXPECT_EQ(listentry::SavedSpaceText(c.original, c.stored, &icon), c.text);
        EXPECT_EQ(icon, c.icon);
    }
}

// Value and error number must both match vb::clng, so overflowing, padded, signed, hex, exponent
// and fractional texts fail or pass the same way.
TEST(ListEntryTexts, OriginalSizeIsReadAsCLngReadsIt)
{
    const char *texts[] = {"0",  "7",   "007",        "123456789", "1234567890", "2147483647",
                           "2147483648", "9999999999", "",   " 12",  "12 ", "12ab",
                           "-4", "+5",  "&H10",       "1e3",       "1.5",        "2.5"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        // Both start at zero, so when both sides throw only the error numbers are compared.
        int expected = 0, got = 0, expectedError = 0, gotError = 0;
        try {
            expected = vb::clng(QString::fromLatin1(text));
        } catch (const vb::Error &e) {
            expectedError = e.number;
        }
        try {
            got = listentry::OriginalSizeOf(QByteArrayView(text));
        } catch (const vb::Error &e) {
            gotError = e.number;
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(gotError, expectedError);
    }
}

TEST_F(KvlOpenTest, FileTypeOfAStoredNameIsThatOfItsExtension)
{
    registerType("txtfile", "Text Document");
    registerType(".gz", "Gzip archive");
    listentry::FileTypeCache types;
    // Names cover mixed case, UTF-8 and a lone Latin-1 byte that is not valid UTF-8, and a
    // repeated "a.TXT" so the second lookup goes through the cache.
    const QByteArray names[] = {"a.TXT", "b.txt", "a.", ".gz", "x.GZ", "noext", "a.b.gz",
                                "Gr\xc3\xb6\xc3\x9f" "e.T\xc3\x9cT", "caf\xe9.Txt", "caf\xe9",
                                "a.b.txt", "a.TXT"};
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.constData());
        const QString text = kvlsupport::EntryName::fromStored(name).text();
        EXPECT_EQ(types.fileTypeOfStored(name),
                  listentry::FileTypeOf(listentry::ExtensionOf(text)));
    }
}

TEST_F(KvlOpenTest, RowsOfRecordsAreTheRowsOfTheirTexts)
{
    // A row built from a listed record shows what the row of the record's texts shows.
    struct Case {
        kvl::EntryRecord record;
        qint64 archiveLength;
    } cases[] = {
        {record(11, 3, "a.txt", "3"), 65},
        {record(11, 30, "Readme.TXT", "007"), 3},
        {record(-7, 20, "setup.exe", "10"), 1000},
        {record(11, -3, "b", "-4"), 7},
        {record(11, 1, "Gr\xc3\xb6\xc3\x9f" "e.doc", "2147483647"), 1 << 30},
        {{11, 5, "caf\xe9.txt", "1/1/2000 0:0:0", "5", "caf\xe9 time"}, 100},
    };
    int fileNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record.name.constData());
        const kvl::EntryRecord &r = c.record;
        // Read as the open reads it, so the row built from text gets the same original size as the
        // one built from bytes.
        const int32_t original = vb::clng(QString::fromLatin1(r.originalSize));
        const QByteArray bytes = EncodeEntryRecord(r);
        ListEntryRecord listed;
        listed.bytes = bytes;
        listed.archiveLength = c.archiveLength;
        listed.fileType = "Some type";
        const ListEntryRow row = listentry::BuildRow(listed, ++fileNumber);
        const ListEntryRow expected = listentry::BuildRow(
            kvlsupport::EntryName::fromStored(r.name), r.dataPosition, r.storedSize,
            FormatByteSize(original) + "  (" + QString::fromLatin1(r.originalSize) + ") bytes",
            kvlsupport::storedText(r.created), listentry::RatioOf(original, r.storedSize),
            kvlsupport::storedText(r.added), original, c.archiveLength, fileNumber);
        EXPECT_EQ(row.name, expected.name);
        EXPECT_EQ(row.storedName, expected.storedName);
        EXPECT_EQ(row.icon, expected.icon);
        EXPECT_EQ(row.savedSpaceIcon, expected.savedSpaceIcon);
        QStringList expectedItems = expected.subItems();
        // The byte-built row takes its type from listed.fileType, so the expected first sub-item
        // is replaced to match.
        expectedItems[0] = "Some type";
        EXPECT_EQ(row.subItems(), expectedItems);
    }
}

TEST_F(KvlOpenTest, RowFailuresEndTheListingBeforeTheRow)
{
    // A saved space outside 32 bits ends the listing as the row's texts would; the rows so far
    // stay.
    const QByteArray file = archiveOf({record(11, 1, "one", "1"),
                                       record(12, -2147483647 - 1, "two", "2147483647"),
                                       record(13, 1, "three", "1")});
    EXPECT_TRUE(open(file));
    ASSERT_EQ(win.rows.size(), 1u);
    EXPECT_EQ(win.rows[0].name, "one");
    EXPECT_THROW(listentry::CheckRow(2147483647, -2147483647 - 1, 10), vb::Error);
    EXPECT_THROW(listentry::CheckRow(-2, 2147483647, 10), vb::Error);
    // A zero third argument throws too, while 0 - 2147483647 still fits and passes.
    EXPECT_THROW(listentry::CheckRow(5, 5, 0), vb::Error);
    EXPECT_NO_THROW(listentry::CheckRow(0, 2147483647, 10));
}
