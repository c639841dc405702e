/*
 * Tests the three folder-browsing list boxes on real folders in the test area. FileListBox is
 * pointed at a folder and a pattern and then read back row by row. DirListBox is checked for its
 * rows and for which clicks change Path and emit Change. DriveListBox is given a fixed volume
 * list, so the mapping of paths to volumes and the Change signal can be checked without depending
 * on the machine's mounts.
 */
#include "platform/dialogs/DirListBox.h"
#include "platform/dialogs/DriveListBox.h"
#include "platform/dialogs/FileListBox.h"

#include "TestEnv.h"
#include "platform/vb/Error.h"

#include <sys/stat.h>

namespace {

using ListBoxTest = hoxtest::TestEnv;

// Collects the rows in display order, from List(0) to ListCount() - 1.
QStringList names(const FileListBox &box)
{
    QStringList out;
    for (int i = 0; i < box.ListCount(); ++i)
        out << box.List(i);
    return out;
}

TEST_F(ListBoxTest, FileListShowsNormalFilesSortedByName)
{
    writeFile("f/b.txt", "1");
    writeFile("f/A.Hox", "1");
    writeFile("f/c", "");
    writeFile("f/.hidden", "1");
    writeFile("f/sub/inner.txt", "1");
    // A named pipe is not a normal file and must not be listed.
    ASSERT_EQ(::mkfifo(path("f/pipe").toLocal8Bit().constData(), 0600), 0);
    // A link counts as what it leads to; one that leads nowhere is not listed.
    ASSERT_TRUE(QFile::link(path("f/b.txt"), path("f/to-b")));
    ASSERT_TRUE(QFile::link(path("f/sub"), path("f/to-sub")));
    ASSERT_TRUE(QFile::link(path("f/gone"), path("f/broken")));

    FileListBox box;
    box.setPath(path("f"));
    // The hidden file, the subfolder, the pipe, the link to a folder and the broken link are all
    // left out. A.Hox sorts first because case is ignored.
    EXPECT_EQ(names(box), QStringList({"A.Hox", "b.txt", "c", "to-b"}));
    // The pattern matches without regard to case, so "*.hox" still finds A.Hox.
    box.setPattern("*.hox");
    EXPECT_EQ(names(box), QStringList({"A.Hox"}));

    box.setPattern("*.*");
    // A missing folder throws, and both the old path and its four rows stay.
    EXPECT_THROW(box.setPath(path("f") + "/missing"), vb::Error);
    EXPECT_EQ(box.Path(), path("f"));
    EXPECT_EQ(box.ListCount(), 4);
}

// By name without regard to case; names that differ in case only, upper case first. The same
// order for a folder of ASCII names as for one that also holds others.
TEST_F(ListBoxTest, FileListOrdersNamesWithoutRegardToCase)
{
    // The expected order: "[x]" and "_z" come before letters, "A" comes before "a", and "f10"
    // comes before "f9" since digits compare one character at a time.
    const QStringList ascii = {"[x]", "_z",  "A",   "a", "Ab", "aB",  "ab", "ab.txt",
                               "ab_", "abc", "B", "b~", "f10", "f9", "Z"};
    for (const bool other : {false, true}) {
        SCOPED_TRACE(other ? "with a name that is not ASCII" : "ASCII names");
        const QString folder = other ? "mixed" : "ascii";
        for (const QString &name : ascii)
            writeFile(folder + "/" + name, "1");
        if (other)
            writeFile(folder + "/\u00e9t\u00e9", "1");
        FileListBox box;
        box.setPath(path(folder));
        QStringList expected = ascii;
        if (other)
            expected << QString("\u00e9t\u00e9");
        EXPECT_EQ(names(box), expected);
    }
}

TEST_F(ListBoxTest, FolderListOpensOnDoubleClickOnly)
{
    path("top/alpha/");
    path("top/Beta/");
    path("top/.dot/");
    writeFile("top/file.txt", "1");
    ASSERT_TRUE(QFile::link(path("top/alpha"), path("top/Link")));
    ASSERT_TRUE(QFile::link(path("top/file.txt"), path("top/file-link")));

    DirListBox box;
    int changes = 0;
    QObject::connect(&box, &DirListBox::Change, [&] { ++changes; });
    // The trailing slash is dropped from Path, and setting the path emits Change once.
    box.setPath(path("top") + "/");
    EXPECT_EQ(box.Path(), path("top"));
    ASSERT_EQ(changes, 1);

    // The last rows are the subfolders (a link to one among them), sorted by name; the open
    // folder is highlighted.
    const int n = box.count();
    // Above the subfolders sit the folders from "/" down to top. .dot is hidden and file-link
    // leads to a file, so neither is a subfolder row.
    EXPECT_EQ(box.List(n - 3), path("top/alpha"));
    EXPECT_EQ(box.List(n - 2), path("top/Beta"));
    EXPECT_EQ(box.List(n - 1), path("top/Link"));
    EXPECT_EQ(box.List(n - 4), path("top"));
    EXPECT_EQ(box.List(box.currentRow()), path("top"));
    EXPECT_EQ(box.List(0), "/");

    // A single click or a change of the current row leaves Path and the Change count as they were.
    emit box.itemClicked(box.item(n - 2));
    box.setCurrentRow(n - 2);
    EXPECT_EQ(box.Path(), path("top"));
    EXPECT_EQ(changes, 1);

    // Only a double click opens the folder, which updates Path and emits Change.
    emit box.itemDoubleClicked(box.item(n - 2));
    EXPECT_EQ(box.Path(), path("top/Beta"));
    EXPECT_EQ(changes, 2);

    // A missing folder throws and keeps the open folder.
    EXPECT_THROW(box.setPath(path("top") + "/nothing"), vb::Error);
    EXPECT_EQ(box.Path(), path("top/Beta"));

    box.setPath("/");
    EXPECT_EQ(box.Path(), "/");
}

TEST_F(ListBoxTest, DriveListOffersRootAndVolumes)
{
    DriveListBox box;
    // Before any volumes are set, the list starts with "/".
    EXPECT_EQ(box.volumes().value(0), "/");
    box.setVolumes({"/", "/media/usb", "/media/usb/inner"});
    int changes = 0;
    QObject::connect(&box, &DriveListBox::Change, [&] { ++changes; });

    // The deepest volume that holds the path wins, and a match must end at a path separator, so
    // "/media/usbstick" falls back to "/".
    EXPECT_EQ(box.volumeOf("/media/usb/inner/x"), "/media/usb/inner");
    EXPECT_EQ(box.volumeOf("/media/usbstick"), "/");
    // A path inside a volume selects that volume.
    box.setDrive("/media/usb/docs");
    EXPECT_EQ(box.Drive(), "/media/usb");
    EXPECT_EQ(box.currentText(), "/media/usb");
    // Selecting the same volume again emits no Change.
    box.setDrive("/media/usb");
    EXPECT_EQ(changes, 1);
    // A path on no listed volume selects "/", which is a change.
    box.setDrive("/etc");
    EXPECT_EQ(box.Drive(), "/");
    EXPECT_EQ(changes, 2);
}

}  // namespace
