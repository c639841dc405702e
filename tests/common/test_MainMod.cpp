/*
 * Tests the main module's path helpers, file deleters, temp-folder lookup, size formatting, status
 * text and compression-level mapping. Every file lives in the scratch folder that the TestEnv
 * fixture exposes through path(), writeFile() and root(). The deleters come in three forms:
 * TryDeleteFile and CloseAllAndDelete return a bool, DeleteFileQuiet returns nothing, and
 * CloseAllAndDelete first closes every file held open by the BinaryFile layer. FakeMainWindow
 * stands in for the window, taking the selected row and receiving the status text.
 */
#include "common/MainMod.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"

#include "FakeMainWindow.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FakeWindow = FakeMainWindow;

class MainMod : public hoxtest::TestEnv {
protected:
    void TearDown() override
    {
        // Closing every BinaryFile before the base teardown keeps a handle left open by one test
        // from carrying into the next.
        vb::closeAllFiles();
        TestEnv::TearDown();
    }
};

bool exists(const QString &p)
{
    return QFileInfo::exists(p);
}

}  // namespace

TEST_F(MainMod, FileNameOf)
{
    // Backslash and slash both count as separators and the last one wins, so "a/b\\c" gives "c". A
    // path ending in a separator gives an empty name, and so does a path with no separator at all,
    // such as "bare".
    const struct { const char *path, *name; } cases[] = {
        {"C:\\dir\\a.txt", "a.txt"}, {"C:/dir/b", "b"}, {"C:\\dir\\", ""}, {"bare", ""},
        {"/home/u/x.kvl", "x.kvl"}, {"a/b\\c", "c"}, {"", ""},
    };
    for (auto c : cases)
        EXPECT_EQ(FileNameOf(c.path), QString(c.name)) << c.path;
}

TEST_F(MainMod, PathPartsAndJoins)
{
    // folderPartOf keeps the trailing separator and lastPartOf takes the rest, so the two joined
    // give back the input. A name with no separator has an empty folder.
    const struct { const char *path, *folder, *name; } parts[] = {
        {"/a/b/x.Hox", "/a/b/", "x.Hox"}, {"c:\\dir\\y.Hox", "c:\\dir\\", "y.Hox"},
        {"bare.Hox", "", "bare.Hox"}, {"/x.Hox", "/", "x.Hox"},
    };
    for (const auto &p : parts) {
        EXPECT_EQ(folderPartOf(p.path), p.folder);
        EXPECT_EQ(lastPartOf(p.path), p.name);
    }
    // joinPath adds a separator only when the folder does not already end in one, so "/" and
    // "x.Hox" make "/x.Hox", not "//x.Hox".
    EXPECT_EQ(joinPath("/", "x.Hox"), "/x.Hox");
    EXPECT_EQ(joinPath("/mnt", "x.Hox"), "/mnt/x.Hox");
}

TEST_F(MainMod, DeletersReportAsTheirFamilyTableSays)
{
    const QString missing = path("missing.kvl");
    // For a missing file both reporting deleters return false. DeleteFileQuiet must return
    // normally, even for an empty path.
    EXPECT_FALSE(TryDeleteFile(missing));
    EXPECT_FALSE(CloseAllAndDelete(missing));
    DeleteFileQuiet(missing);  // nothing happens, nothing raised
    DeleteFileQuiet(QString());

    const QString a = writeFile("a", "1"), b = writeFile("b", "2"), c = writeFile("c", "3");
    EXPECT_TRUE(TryDeleteFile(a));
    DeleteFileQuiet(b);
    EXPECT_TRUE(CloseAllAndDelete(c));
    EXPECT_FALSE(exists(a) || exists(b) || exists(c));

    const QString ro = writeFile("ro", "r");
    ::chmod(ro.toLocal8Bit().constData(), 0444);
    // The file was set to mode 0444 just above. Running as root an unlink would succeed, so a
    // false result there shows that the deleters refuse a read-only file by looking at its mode.
    EXPECT_FALSE(TryDeleteFile(ro));  // no right to delete, also as root
    EXPECT_FALSE(CloseAllAndDelete(ro));
    EXPECT_TRUE(exists(ro));

    // root() is a folder, and TryDeleteFile removes only files, so it returns false here.
    EXPECT_FALSE(TryDeleteFile(root()));  // a folder is not a file
}

TEST_F(MainMod, CloseAllAndDeleteClosesAnArchiveStillOpen)
{
    const QString archive = writeFile("open.kvl", "KVL5.0");
    // While this BinaryFile holds the archive, TryDeleteFile treats the file as in use and fails.
    // CloseAllAndDelete closes the handle, as held.isOpen() confirms, and then removes the file.
    vb::BinaryFile held(archive, vb::BinaryFile::Access::Read);
    EXPECT_FALSE(TryDeleteFile(archive));  // in use
    EXPECT_TRUE(exists(archive));
    EXPECT_TRUE(CloseAllAndDelete(archive));
    EXPECT_FALSE(held.isOpen());
    EXPECT_FALSE(exists(archive));
}

TEST_F(MainMod, DeletersTakeWildcardsAsPartOfTheName)
{
    const QString keep1 = writeFile("w/keep1", "1"), keep2 = writeFile("w/keep2", "2");
    // Wildcards are not expanded: "*" and "keep?" name no existing file, so nothing is deleted. A
    // file literally named "*" is then removed alone.
    EXPECT_FALSE(TryDeleteFile(path("w") + "/*"));
    EXPECT_FALSE(TryDeleteFile(path("w") + "/keep?"));
    EXPECT_TRUE(exists(keep1) && exists(keep2));
    const QString star = writeFile("w/*", "s");
    EXPECT_TRUE(TryDeleteFile(star));
    EXPECT_TRUE(exists(keep1) && exists(keep2));
}

TEST_F(MainMod, DeleteSelectedTempCopyDeletesOnlyAPlainNameInTheTempFolder)
{
    ProgramState state;
    // GetTempFolder returns a padded field, and TempFolderOf cuts it down to the folder itself.
    // The ASSERT below checks that the scratch folder lies inside that folder.
    state.TempFolder = TempFolderOf(GetTempFolder());
    FakeWindow window;
    // The copies lie in this run's own folder inside the temp folder.
    const QString scratch = ScratchFolder(state).mid(root().size() + 1);
    ASSERT_TRUE(ScratchFolder(state).startsWith(state.TempFolder));
    const QString copy = writeFile(scratch + "doc.txt", "x");

    const QString outside = writeFile("tmp/victim", "v");
    const QString dotted = writeFile(scratch + "..x", "v");
    // Each refused name is empty, a dot entry, or contains a slash or a backslash. After every
    // call the file written outside the scratch folder must still exist.
    const char *refused[] = {"", ".", "..", "../victim", "a/b", "..\\victim", "\\"};
    for (const char *name : refused) {
        window.selected = QString(name);
        DeleteSelectedTempCopy(state, window);
        EXPECT_TRUE(exists(outside)) << name;
    }
    window.selected.reset();  // no row selected
    DeleteSelectedTempCopy(state, window);
    EXPECT_TRUE(exists(copy));

    vb::BinaryFile held(copy, vb::BinaryFile::Access::Read);
    window.selected = "doc.txt";
    DeleteSelectedTempCopy(state, window);  // closes every open file first
    EXPECT_FALSE(exists(copy));
    EXPECT_FALSE(held.isOpen());
    DeleteSelectedTempCopy(state, window);  // already gone: ignored
    window.selected = "..x";                // an ordinary name that begins with dots
    DeleteSelectedTempCopy(state, window);
    EXPECT_FALSE(exists(dotted));

    ProgramState noTemp;  // an empty temp folder never turns into the root folder
    window.selected = "victim";
    DeleteSelectedTempCopy(noTemp, window);
    EXPECT_TRUE(exists(outside));
}

TEST_F(MainMod, GetTempFolderIsThePrivateFolderInA255CharacterField)
{
    // The result is the folder path, ending in a separator, followed by NUL characters up to 255.
    // TempFolderOf strips that padding, and an all-NUL field gives an empty string.
    const QString result = GetTempFolder();
    EXPECT_EQ(result.size(), tempFolderFieldLength);
    const QString folder = TempFolderOf(result);
    // The folder is a per-user subfolder, named with the numeric user id, under path("tmp"), and
    // GetTempFolder creates it.
    EXPECT_EQ(folder, path("tmp") + QStringLiteral("/hoxley-%1/").arg(::getuid()));
    EXPECT_EQ(result.mid(folder.size()), QString(255 - folder.size(), QChar(0)));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(TempFolderOf(QString(255, QChar(0))), QString());

    // With TMPDIR missing and the cache fallback placed below a plain file, no folder can be made,
    // so GetTempFolder throws vb::Error. Next, a 240-character TMPDIR plus the subfolder name no
    // longer fits the 255-character field, which also throws.
    setEnv("TMPDIR", path("no/such/folder"));
    setEnv("XDG_CACHE_HOME", writeFile("plain", "x") + "/cache");  // no fallback either
    EXPECT_THROW(GetTempFolder(), vb::Error);  // never an empty field, never "/"
    setEnv("TMPDIR", path(QString(240, 'x')));
    QDir().mkpath(path(QString(240, 'x')));
    EXPECT_THROW(GetTempFolder(), vb::Error);  // a path that does not fit the field
}

TEST_F(MainMod, PathExistsLooksForNormalFiles)
{
    QDir().mkpath(path("empty"));
    writeFile("one/Report.TXT", "x");
    writeFile("hidden/.secret", "x");
    QDir().mkpath(path("onlydir/sub"));
    const QString ro = writeFile("ro/locked", "x");
    ::chmod(ro.toLocal8Bit().constData(), 0444);
    // PathExists behaves like a listing of normal files. A trailing separator matches any normal
    // file in the folder, case is ignored, and * and ? act as wildcards. Dot files and subfolders
    // do not count, while a read-only file does.
    const struct { QString path; bool found; } cases[] = {
        {path("empty") + "/", false},
        {path("one") + "/", true},
        {path("one"), false},  // a folder without the final separator
        {path("one/Report.TXT"), true},
        {path("one/report.txt"), true},
        {path("one/*.txt"), true},
        {path("one/*.doc"), false},
        {path("one/R?port.*"), true},
        {path("hidden") + "/", false},
        {path("hidden/.secret"), false},
        {path("onlydir") + "/", false},
        {ro, true},
        {path("nowhere") + "/x", false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathExists(c.path), c.found) << c.path.toStdString();
}

TEST_F(MainMod, ShortNamesSizesStatusAndLevels)
{
    const QString f = writeFile("A Long File Name.document", "x");
    // An existing path comes back unchanged, and a missing one gives an empty string.
    EXPECT_EQ(GetShortName(f), f);
    EXPECT_EQ(GetShortName(path("absent")), QString());

    EXPECT_EQ(FormatByteSize(0), "0 bytes");
    EXPECT_EQ(FormatByteSize(1536), "1.50 KB");
    // -1 is taken as the unsigned 32-bit value 4,294,967,295, which is 3.9999... in units of
    // 1024^3. It shows as 3.99, so the digits are cut, not rounded. In the same units, 1536 / 1024
    // gives "1.50 KB".
    EXPECT_EQ(FormatByteSize(-1), "3.99 GB");  // the bits of 4,294,967,295

    ProgramState state;
    FakeWindow window;
    ShowArchiveStatus(state, window);
    EXPECT_EQ(window.status, "Choose \"New\" to create or \"Open\" to open an archive");
    state.CurrentArchiveTitle = "a.Kvl";
    ShowArchiveStatus(state, window);
    EXPECT_EQ(window.status, "Kordavel (a.Kvl)");

    // Options 0 to 5 map to levels 9, 6, -1, 3, 1 and 0, and each call also stores its level in
    // state.CompressionLevel. Option 6 throws and leaves the stored level at the last one set, 0.
    const int16_t levels[] = {9, 6, -1, 3, 1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(LevelFromOption(state, i), levels[i]);
        EXPECT_EQ(state.CompressionLevel, levels[i]);
    }
    EXPECT_THROW(LevelFromOption(state, 6), vb::Error);
    EXPECT_EQ(state.CompressionLevel, 0);
}

TEST_F(MainMod, FileHasData)
{
    // Only an existing file with at least one byte counts. Empty, missing, unreachable and folder
    // paths, and the empty path, all give false.
    const struct { QString path; bool data; } cases[] = {
        {writeFile("empty", ""), false},
        {writeFile("one", "1"), true},
        {path("missing"), false},
        {path("nofolder/file"), false},
        {QString(), false},
        {root(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileHasData(c.path), c.data) << c.path.toStdString();
}
