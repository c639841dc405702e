// The zip and unzip classes over the real zip32.dll and Unzip32.dll, checked against Info-ZIP's
// zip, unzip and zipinfo.
#include "TestEnv.h"
#include "ZipTestSupport.h"
#include "installcreator/zip/CGUnzipFiles.h"
#include "installcreator/zip/CGZipFiles.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

using namespace ziptest;

namespace {

// These tests run over the real libraries, with FakePrompts answering the questions. TestEnv
// supplies the path, writeBytes, runTool and snapshot helpers used below.
class ZipInterop : public hoxtest::TestEnv {
protected:
    FakePrompts prompts;
    CodeModule module{prompts};

    // zipinfo's lines for the archive: name -> permission text ("-rwxr-xr-x").
    QMap<QString, QString> zipinfoModes(const QString &archive)
    {
        QMap<QString, QString> modes;
        // Only lines of at least 10 words whose first word starts with '-' or 'd' count as
        // entries. The name is the last word and the mode the first.
        const Output out = runTool("zipinfo", {"-l", archive});
        for (const QString &line : out.text.split('\n')) {
            const QStringList words = line.split(' ', Qt::SkipEmptyParts);
            if (words.size() >= 10 && (words[0].startsWith('-') || words[0].startsWith('d')))
                modes[words.last()] = words[0];
        }
        return modes;
    }
    QStringList names(const QString &archive)
    {
        // unzip -Z1 runs in zipinfo mode and prints one entry name per line.
        return runTool("unzip", {"-Z1", archive}).text.split('\n', Qt::SkipEmptyParts);
    }
    // A CGUnzipFiles set up as the setup program's unpacking sets it.
    int unzipInto(CGUnzipFiles &unzip, const QString &archive, const QString &folder)
    {
        return unzip.Unzip(archive, folder);
    }
    bool leftovers(const QString &folder)
    {
        // Any entry named .hoxzip-*, hidden ones included, counts as left over in the folder.
        return !QDir(folder).entryList({".hoxzip-*"}, QDir::AllEntries | QDir::Hidden).isEmpty();
    }
};

}  // namespace

TEST_F(ZipInterop, FilesFromThreeFoldersAreStoredUnderBareNamesWithTheirModes)
{
    const QString one = path("src/docs/one.txt"), two = path("src/bin/two"),
                  three = path("other/three.dat");
    writeBytes(one, textBytes(50000), 0644);
    writeBytes(two, noiseBytes(30000), 0755);
    writeBytes(three, QByteArray(), 0600);
    const QString archive = path("out/DummyIns.ZIP");
    // The existing file at the archive path must be replaced: afterwards the listing holds only
    // the three new names.
    writeBytes(archive, "an archive of an earlier build");

    CGZipFiles zip(module);
    zip.setZipFileName(archive);
    for (const QString &f : {one, two, three})
        zip.AddFile(f);

    ASSERT_EQ(zip.MakeZipFile(), 0) << zip.GetLastMessage().toStdString();
    EXPECT_EQ(zip.GetLastMessage(), "");
    // Files from three folders are stored under their bare names, in the order added, and keep
    // their permission bits.
    EXPECT_EQ(names(archive), QStringList({"one.txt", "two", "three.dat"}));
    const Output test = runTool("unzip", {"-t", archive});
    EXPECT_EQ(test.exitCode, 0) << test.text.toStdString();
    const QMap<QString, QString> modes = zipinfoModes(archive);
    EXPECT_EQ(modes.value("one.txt"), "-rw-r--r--");
    EXPECT_EQ(modes.value("two"), "-rwxr-xr-x");
    EXPECT_EQ(modes.value("three.dat"), "-rw-------");

    // Info-ZIP's own unzip extracts the archive so the bytes can be compared with the sources.
    runTool("unzip", {"-q", archive, "-d", path("check")});
    EXPECT_EQ(readFile(path("check/one.txt")), readFile(one));
    EXPECT_EQ(readFile(path("check/two")), readFile(two));
    EXPECT_FALSE(leftovers(path("out")));
}

TEST_F(ZipInterop, FoldersAreRecursedAndUpdatingKeepsOtherEntries)
{
    writeBytes(path("tree/top.txt"), "top");
    writeBytes(path("tree/sub/deep.txt"), "deep", 0750);
    writeBytes(path("loose.txt"), "first");
    const QString archive = path("a.zip");

    CGZipFiles zip(module);
    zip.setZipFileName(archive);
    zip.setRecurseFolders(true);
    // With recursion on, the folder brings entries for tree/ and tree/sub/ along with its files,
    // stored under names starting with tree/.
    zip.AddFile(path("tree"));
    zip.AddFile(path("loose.txt"));
    ASSERT_EQ(zip.MakeZipFile(), 0) << zip.GetLastMessage().toStdString();
    EXPECT_EQ(names(archive), QStringList({"tree/", "tree/sub/", "tree/sub/deep.txt",
                                           "tree/top.txt", "loose.txt"}));

    writeBytes(path("loose.txt"), "second");
    writeBytes(path("new.txt"), "new");
    CGZipFiles update(module);
    update.setZipFileName(archive);
    // Updating keeps the entries already there, replaces loose.txt with its new content and
    // appends new.txt.
    update.setUpdatingZip(true);
    update.AddFile(path("loose.txt"));
    update.AddFile(path("new.txt"));
    ASSERT_EQ(update.MakeZipFile(), 0) << update.GetLastMessage().toStdString();
    EXPECT_EQ(names(archive), QStringList({"tree/", "tree/sub/", "tree/sub/deep.txt",
                                           "tree/top.txt", "loose.txt", "new.txt"}));
    EXPECT_EQ(runTool("unzip", {"-p", archive, "loose.txt"}).text, "second");
    EXPECT_EQ(runTool("unzip", {"-t", archive}).exitCode, 0);

    // Without UpdatingZip the archive is written anew, so only new.txt remains.
    CGZipFiles anew(module);
    anew.setZipFileName(archive);
    anew.AddFile(path("new.txt"));
    ASSERT_EQ(anew.MakeZipFile(), 0);
    EXPECT_EQ(names(archive), QStringList({"new.txt"}));
}

TEST_F(ZipInterop, AFailedZipLeavesTheArchiveAsItWas)
{
    const QString archive = path("out/setup.zip");
    writeBytes(archive, "the archive before");
    // This is 4 MiB of input, 4 << 20 bytes, against the 1 MiB file-size limit set below.
    writeBytes(path("big.bin"), noiseBytes(4 << 20));

    CGZipFiles zip(module);
    zip.setZipFileName(archive);
    zip.AddFile(path("big.bin"));
    // Writes beyond 1 MiB fail in this process while the limit holds.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 1 << 20;
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // process. The limit is lowered only around MakeZipFile, and both settings are restored
    // straight after, the limit first.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const int32_t result = zip.MakeZipFile();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    // A write failure returns ZIP_ERR_WRITE with a "zip error: " message. The earlier archive
    // keeps its bytes, and nothing is left beside it.
    EXPECT_EQ(result, ZIP_ERR_WRITE);
    EXPECT_TRUE(zip.GetLastMessage().startsWith("zip error: "))
        << zip.GetLastMessage().toStdString();
    EXPECT_EQ(readFile(archive), "the archive before");
    EXPECT_FALSE(leftovers(path("out")));
}

TEST_F(ZipInterop, TwoFilesOfOneBareNameAreRefusedAndNothingIsWritten)
{
    writeBytes(path("a/same.txt"), "a");
    writeBytes(path("b/same.txt"), "b");
    CGZipFiles zip(module);
    zip.setZipFileName(path("x.zip"));
    zip.AddFile(path("a/same.txt"));
    zip.AddFile(path("b/same.txt"));
    // Both files would be stored as same.txt, so MakeZipFile returns ZIP_ERR_PARMS and names the
    // file in its message. It creates neither the archive nor anything else in root().
    EXPECT_EQ(zip.MakeZipFile(), ZIP_ERR_PARMS);
    EXPECT_TRUE(zip.GetLastMessage().contains("same.txt"));
    EXPECT_FALSE(QFileInfo::exists(path("x.zip")));
    EXPECT_FALSE(leftovers(root()));
}

TEST_F(ZipInterop, InfoZipArchivesUnpackByteForByteIntoANewFolder)
{
    writeBytes(path("pack/app/run.sh"), "#!/bin/sh\necho hi\n", 0755);
    writeBytes(path("pack/app/data/table.bin"), noiseBytes(200000, 7), 0640);
    writeBytes(path("pack/app/readme.txt"), textBytes(100000), 0644);
    writeBytes(path("pack/app/empty"), QByteArray(), 0600);
    // The archive is made by Info-ZIP's zip run inside pack, so its entries start with app/.
    ASSERT_EQ(runTool("zip", {"-q", "-r", path("app.zip"), "app"}, path("pack")).exitCode, 0);

    CGUnzipFiles unzip(module);
    // The target and its parents do not exist yet; Unzip must create them.
    const QString target = path("install") + "/not/yet/there";
    ASSERT_EQ(unzipInto(unzip, path("app.zip"), target), 0) << unzip.GetLastMessage().toStdString();
    EXPECT_EQ(snapshot(target + "/app"), snapshot(path("pack/app")));
    EXPECT_EQ(unzip.ZipFileName(), path("app.zip"));
    EXPECT_EQ(unzip.ExtractDir(), target);
    // The last message carries the library's printed lines, such as the inflating line for each
    // file with its full target path.
    EXPECT_TRUE(unzip.GetLastMessage().contains("inflating: " + target + "/app/readme.txt"));
}

TEST_F(ZipInterop, PasswordArchivesAskOnceAndAnEmptyAnswerRefusesTheRest)
{
    writeBytes(path("pack/a.txt"), textBytes(5000, 1), 0644);
    writeBytes(path("pack/b.bin"), noiseBytes(5000, 2), 0755);
    ASSERT_EQ(runTool("zip", {"-q", "-P", "s3cret", path("p.zip"), "a.txt", "b.bin"},
                      path("pack")).exitCode, 0);

    // One answer is enough for both entries: a single question is asked.
    prompts.passwords = {"s3cret"};
    CGUnzipFiles unzip(module);
    unzip.setHonorDirectories(false);
    ASSERT_EQ(unzip.Unzip(path("p.zip"), path("out")), 0) << unzip.GetLastMessage().toStdString();
    EXPECT_EQ(snapshot(path("out")), snapshot(path("pack")));
    EXPECT_EQ(prompts.asked, QStringList({"password|Please Enter The Password!"}));

    prompts.asked.clear();
    prompts.passwords = {""};
    // An empty answer gives UZ_BADPWD after one question, sets PasswordRefused and writes nothing
    // into "again".
    EXPECT_EQ(unzip.Unzip(path("p.zip"), path("again")), UZ_BADPWD);
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(module.PasswordRefused, 1);
    EXPECT_TRUE(QDir(path("again")).isEmpty());

    prompts.asked.clear();
    prompts.passwords = {"s3cret"};
    // Unzip without arguments reuses the archive and folder stored by the last call, and the new
    // run asks again.
    EXPECT_EQ(unzip.Unzip(), 0);
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(readFile(path("again/b.bin")), readFile(path("pack/b.bin")));
}

TEST_F(ZipInterop, HonorDirectoriesOffPutsEveryFileIntoTheFolderItself)
{
    writeBytes(path("pack/top.txt"), "top");
    writeBytes(path("pack/deep/down/low.txt"), "low");
    // zip -r . from inside pack stores top.txt and deep/down/low.txt together with their folders.
    ASSERT_EQ(runTool("zip", {"-q", "-r", path("f.zip"), "."}, path("pack")).exitCode, 0);
    CGUnzipFiles unzip(module);
    unzip.setHonorDirectories(false);
    ASSERT_EQ(unzip.Unzip(path("f.zip"), path("flat")), 0);
    // With HonorDirectories off, only the two files appear, with no folders.
    EXPECT_EQ(QDir(path("flat")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"low.txt", "top.txt"}));
}

TEST_F(ZipInterop, FilesThatExistAreReplacedAskedAboutOrKept)
{
    writeBytes(path("pack/a.txt"), "new a");
    writeBytes(path("pack/b.txt"), "new b");
    writeBytes(path("pack/c.txt"), "new c");
    ASSERT_EQ(runTool("zip", {"-q", path("o.zip"), "a.txt", "b.txt", "c.txt"}, path("pack"))
                  .exitCode, 0);
    const auto prepare = [&] {
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeBytes(path("dest/") + name, "old");
    };
    const auto contents = [&] {
        return QStringList{readFile(path("dest/a.txt")), readFile(path("dest/b.txt")),
                           readFile(path("dest/c.txt"))};
    };
    CGUnzipFiles unzip(module);
    unzip.setZipFileName(path("o.zip"));
    unzip.setExtractDir(path("dest"));

    prepare();
    // By default, files that already exist are replaced without a question.
    EXPECT_EQ(unzip.Unzip(), 0);
    EXPECT_EQ(contents(), QStringList({"new a", "new b", "new c"}));
    EXPECT_TRUE(prompts.asked.isEmpty());

    prepare();
    // With OverWriteFiles off, each existing file is kept.
    unzip.setOverWriteFiles(false);
    EXPECT_EQ(unzip.Unzip(), 0);
    EXPECT_EQ(contents(), QStringList({"old", "old", "old"}));

    prepare();
    // With PromptOverwrite on and OverWriteFiles still off, each file is asked about. No keeps
    // a.txt and Yes replaces b.txt. Cancel keeps c.txt and makes Unzip return UZ_ABORT.
    unzip.setPromptOverwrite(true);
    prompts.answers = {ZipPrompts::Answer::No, ZipPrompts::Answer::Yes,
                       ZipPrompts::Answer::Cancel};
    EXPECT_EQ(unzip.Unzip(), UZ_ABORT);
    EXPECT_EQ(contents(), QStringList({"old", "new b", "old"}));
    ASSERT_EQ(prompts.asked.size(), 3);
    EXPECT_EQ(prompts.asked[0],
              "box|RunUnzip32 - File Already Exists!|Overwrite " + path("dest") + "/a.txt?");
    EXPECT_FALSE(leftovers(path("dest")));
}
