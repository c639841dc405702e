// CGZipFiles and CGUnzipFiles over stand-ins for the libraries: defaults, name list, errors, and
// what reaches the call layer.
#include "FakeZipFixture.h"
#include "VbErrors.h"
#include "installcreator/zip/CGUnzipFiles.h"
#include "installcreator/zip/CGZipFiles.h"
#include "platform/vb/Error.h"

#include <QFileInfo>
#include <functional>

using namespace ziptest;

namespace {

// FakeZipTest is reused unchanged; the tests build CGZipFiles and CGUnzipFiles over its module.
class ZipClasses : public FakeZipTest {};

// Returns the vb::Error that f throws, or one numbered 0 when it throws none, so refused and
// accepted calls are compared the same way.
vb::Error raised(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::Error &e) {
        return e;
    }
    return vb::Error(0);
}

// These are compared with as they stand: the numbers the classes raise for a duplicate add and for
// removing an unlisted name.
constexpr int errAlreadyListed = -2147219503;
constexpr int errNotListed = -2147219502;

}  // namespace

TEST_F(ZipClasses, NewObjectsHoldTheirDefaults)
{
    CGZipFiles z(module);
    // ZipFileCount is 0 on a new object, though the list already holds "querty", as the next tests
    // show.
    EXPECT_EQ(z.ZipFileCount(), 0);
    EXPECT_EQ(z.RootDirectory(), "\\");
    EXPECT_EQ(z.ZipFileName(), "");
    EXPECT_FALSE(z.RecurseFolders() || z.Encrypted() || z.IncludeSystemFiles() || z.UpdatingZip());

    CGUnzipFiles u(module);
    const bool offs[] = {u.ExtractNewer(), u.SpaceToUnderScore(), u.PromptOverwrite(),
                         u.WriteToStdOut(), u.TestZip(), u.ExtractOnlyNewer(),
                         u.DisplayComment(), u.ConvertCRtoCRLF(), u.Verbose()};
    for (const bool off : offs)
        EXPECT_FALSE(off);
    EXPECT_TRUE(u.HonorDirectories() && u.OverWriteFiles() && u.CaseSensitive());
    EXPECT_EQ(u.MessageLevel(), 2);
    EXPECT_EQ(u.ExtractList(), 0);
    EXPECT_EQ(u.Privilege(), 0);
    EXPECT_EQ(u.ZipFileName() + u.ExtractDir(), "");
}

TEST_F(ZipClasses, NamesAreKeysWithoutRegardToCase)
{
    CGZipFiles z(module);
    CGZipFiles other(module);
    z.AddFile("/src/Setup.exe");
    // Keys match without regard to case: "/SRC/setup.EXE" meets "/src/Setup.exe". "querty" in any
    // case is refused even on the untouched other, whose list holds it from the start.
    struct {
        std::function<void()> call;
        int number;
        const char *source, *description;
    } cases[] = {
        {[&] { z.AddFile("/SRC/setup.EXE"); }, errAlreadyListed, "CGZip::AddFile",
         "File is already in Zip List"},
        {[&] { z.AddFile("QUERTY"); }, errAlreadyListed, "CGZip::AddFile",
         "File is already in Zip List"},
        {[&] { other.AddFile("querty"); }, errAlreadyListed, "CGZip::AddFile",
         "File is already in Zip List"},
        {[&] { z.RemoveFile("/src/never.txt"); }, errNotListed, "CGZip::RemoveFile",
         "File is not in Zip List"},
    };
    for (const auto &c : cases) {
        const vb::Error e = raised(c.call);
        EXPECT_EQ(e.number, c.number);
        EXPECT_EQ(e.source, c.source);
        EXPECT_EQ(e.description, c.description);
    }
    EXPECT_EQ(z.ZipFileCount(), 1);
    // Removal also ignores case, and once removed the name can be added again.
    z.RemoveFile("/SRC/SETUP.exe");
    EXPECT_EQ(z.ZipFileCount(), 0);
    EXPECT_EQ(hoxtest::errorOf([&] { z.AddFile("/src/Setup.exe"); }), 0);
}

// A name meets a listed one under the name the library stores it under: a file named like the
// placeholder is refused from any folder, one stored under a longer name is not.
TEST_F(ZipClasses, AFileStoredAsThePlaceholderIsAlreadyListed)
{
    // By these cases, absolute names with / or \, names opening with ./ or ../, and a trailing
    // slash all meet the placeholder "querty". A relative "sub/querty" and names that merely
    // contain querty do not. A refused add leaves the count at 0.
    const struct {
        QString name;
        bool refused;
    } cases[] = {
        {"/home/me/app/Querty", true}, {"\\win\\dir\\QUERTY", true}, {"../up/querty", true},
        {"./querty", true},           {"/app/querty/", true},          {"sub/querty", false},
        {"/app/querty.txt", false},   {"/app/xquerty", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        CGZipFiles z(module);
        const vb::Error e = raised([&] { z.AddFile(c.name); });
        EXPECT_EQ(e.number, c.refused ? errAlreadyListed : 0);
        if (c.refused) {
            EXPECT_EQ(e.source, "CGZip::AddFile");
            EXPECT_EQ(e.description, "File is already in Zip List");
        }
        EXPECT_EQ(z.ZipFileCount(), c.refused ? 0 : 1);
    }
    // Only the placeholder's own name takes it out of the list.
    CGZipFiles z(module);
    EXPECT_EQ(raised([&] { z.RemoveFile("/app/querty"); }).number, errNotListed);
    z.RemoveFile("QUERTY");
    // With the placeholder removed, "/app/querty" is no longer refused.
    EXPECT_EQ(hoxtest::errorOf([&] { z.AddFile("/app/querty"); }), 0);
}

TEST_F(ZipClasses, MakeZipFileHandsTheListAndThreeSettingsOnly)
{
    CGZipFiles z(module);
    z.setZipFileName("/out/DummyIns.ZIP");
    z.setRootDirectory("/Home/Build");
    z.AddFile("/a/one.txt");
    z.AddFile("/b/two.txt");
    zip->archiveResult = 12;
    EXPECT_EQ(z.MakeZipFile(), 12);
    // count is the listed files plus the placeholder: two files give 3, with "querty" in slot 0
    // and "<null>" after the last name.
    EXPECT_EQ(zip->count, 3);
    EXPECT_EQ(std::vector<std::string>(zip->names.begin(), zip->names.begin() + 4),
              std::vector<std::string>({"querty", "/a/one.txt", "/b/two.txt", "<null>"}));
    EXPECT_EQ(zip->archive, "/out/DummyIns.ZIP");
    // The root folder reaches the library upper-cased, as RunZip does.
    EXPECT_EQ(zip->rootDir, "/HOME/BUILD");
    const auto setFlags = [&] {
        std::vector<int> on;
        for (int slot = 0; slot < ZIP_FLAG_SLOTS; ++slot) {
            if (zip->zipOptions.flag[slot])
                on.push_back(slot);
        }
        return on;
    };
    // With no setter called, no flag slot is set.
    EXPECT_TRUE(setFlags().empty());

    z.setRecurseFolders(true);
    z.setUpdatingZip(true);
    z.setEncrypted(true);
    z.setIncludeSystemFiles(true);
    EXPECT_TRUE(z.Encrypted() && z.IncludeSystemFiles());
    z.MakeZipFile();
    // All four setters are on, yet only two slots are set, 13 and 18. The getters still report the
    // stored Encrypted and IncludeSystemFiles values.
    EXPECT_EQ(setFlags(), std::vector<int>({13, 18}));
    EXPECT_EQ(zip->count, 3);
    EXPECT_EQ(zip->names[2], "/b/two.txt");
}

TEST_F(ZipClasses, NinetyNineNamesFitAHundredthRaises)
{
    CGZipFiles z(module);
    for (int i = 1; i <= 99; ++i)
        z.AddFile(QString("/f/%1").arg(i));
    EXPECT_EQ(z.MakeZipFile(), 0);
    // 99 files plus the placeholder fill all 100 name slots, the last one holding "/f/99".
    EXPECT_EQ(zip->count, 100);
    EXPECT_EQ(zip->names[99], "/f/99");

    z.AddFile("/f/100");
    zip->calls.clear();
    // A hundredth file makes 101 names. MakeZipFile raises errSubscript before any library call,
    // as the empty call list shows.
    const vb::Error e = raised([&] { z.MakeZipFile(); });
    EXPECT_EQ(e.number, vb::errSubscript);
    EXPECT_EQ(e.source, "CGZipFiles::MakeZipFile");
    EXPECT_TRUE(zip->calls.empty());
}

TEST_F(ZipClasses, UnzipStoresItsArgumentsAndHandsEveryOption)
{
    CGUnzipFiles u(module);
    u.setZipFileName("/in/first.zip");
    u.setExtractDir("/first");
    u.setHonorDirectories(false);
    u.setPromptOverwrite(true);
    // The ends of the 16-bit range, -32768 and 32767, pass unchanged into the library options.
    u.setMessageLevel(-32768);
    u.setExtractList(1);
    u.setPrivilege(32767);
    u.setVerbose(true);
    u.Unzip();
    EXPECT_EQ(unzip->zipFile + "|" + unzip->extractDir, "/in/first.zip|/first");
    const UnzipOptions &o = unzip->unzipOptions;
    EXPECT_EQ(o.HonorDirectories, 0);
    EXPECT_EQ(o.OverWriteFiles, 1);
    EXPECT_EQ(o.CaseSensitive, 1);
    EXPECT_EQ(o.PromptOverwrite, 1);
    EXPECT_EQ(o.Verbose, 1);
    EXPECT_EQ(o.MessageLevel, -32768);
    EXPECT_EQ(o.ExtractList, 1);
    EXPECT_EQ(o.Privilege, 32767);

    // Unzip stores each argument it gets into its property, and an empty or omitted one keeps the
    // stored value. So "" keeps "/in/first.zip", and the next call keeps "/second".
    u.Unzip("", "/second");
    EXPECT_EQ(unzip->zipFile + "|" + unzip->extractDir, "/in/first.zip|/second");
    u.Unzip("/in/other.zip");
    EXPECT_EQ(unzip->zipFile + "|" + unzip->extractDir, "/in/other.zip|/second");
    EXPECT_EQ(u.ZipFileName() + "|" + u.ExtractDir(), "/in/other.zip|/second");
}

TEST_F(ZipClasses, NumbersBeyondSixteenBitsRaiseOverflow)
{
    // Each value lies outside int16_t's -32768 to 32767. The setter accepts it, and the overflow
    // is raised only by Unzip, before any library call.
    const std::function<void(CGUnzipFiles &)> settings[] = {
        [](CGUnzipFiles &u) { u.setMessageLevel(40000); },
        [](CGUnzipFiles &u) { u.setExtractList(-40000); },
        [](CGUnzipFiles &u) { u.setPrivilege(32768); },
    };
    for (const auto &set : settings) {
        CGUnzipFiles u(module);
        set(u);
        unzip->calls.clear();
        const vb::Error e = raised([&] { u.Unzip("/in/a.zip", "/out"); });
        EXPECT_EQ(e.number, vb::errOverflow);
        EXPECT_EQ(e.source, "CGUnZipFiles::Unzip");
        EXPECT_TRUE(unzip->calls.empty());
    }
}

TEST_F(ZipClasses, MissingLibrariesAreReportedThroughBothClasses)
{
    setEnv("HOXLEY_PROGRAM_DIR", path("empty"));
    QDir().mkpath(path("empty"));
    writeBytes(path("src/a.txt"), "a");
    CGZipFiles z(module);
    z.setZipFileName(path("out.zip"));
    z.AddFile(path("src/a.txt"));
    // A missing zip32.dll is returned as 53 from MakeZipFile and leaves no archive; the unzip side
    // raises 53 instead.
    EXPECT_EQ(z.MakeZipFile(), 53);
    EXPECT_EQ(z.GetLastMessage(), "File not found: zip32.dll");
    EXPECT_FALSE(QFileInfo::exists(path("out.zip")));

    CGUnzipFiles u(module);
    const vb::Error e = raised([&] { u.Unzip(path("out.zip"), path("dest")); });
    EXPECT_EQ(e.number, 53);
    EXPECT_EQ(e.source, "CGUnZipFiles::Unzip");
    EXPECT_EQ(e.description, "File not found: Unzip32.dll");
    // The text is empty after the raised unzip, so the failed unzip run cleared the message the
    // zip run left.
    EXPECT_EQ(u.GetLastMessage(), "");
}

TEST_F(ZipClasses, GetLastMessageIsTheLastRunOfEitherClass)
{
    // The message lives in the shared module, not in each object. u reads the zip run's text, z
    // reads the unzip run's, and a run with no prints leaves it empty.
    CGZipFiles z(module);
    CGUnzipFiles u(module);
    zip->prints = {{"zip said", 8}};
    unzip->prints = {{"unzip said", 10}};
    z.MakeZipFile();
    EXPECT_EQ(u.GetLastMessage(), "zip said");
    u.Unzip("/a.zip", "/out");
    EXPECT_EQ(z.GetLastMessage(), "unzip said");
    zip->prints.clear();
    CGZipFiles another(module);
    another.MakeZipFile();
    EXPECT_EQ(u.GetLastMessage(), "");
}
