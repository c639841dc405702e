// GLib first: its headers use names that Qt defines as macros.
#include <gio/gio.h>

#include "platform/desktop/DesktopBridge.h"
#include "platform/desktop/ShellExecute.h"

#include "DesktopTestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>


namespace {

// Fixture for tests that write desktop files under the folders `path()` resolves. It checks both
// what the bridge writes and what GIO then answers, and it asks GIO through the probe program.
class DesktopBridge : public hoxtest::DesktopTestEnv {
protected:
    // Runs DESKTOP_PROBE with one command and one argument, waits up to 30 seconds, and returns
    // its trimmed standard output. An empty result means the probe printed nothing, as for a file
    // type with no handler. A timeout fails the expectation but still returns whatever output was
    // read.
    static QString probe(const QString &command, const QString &arg)
    {
        QProcess p;
        p.start(DESKTOP_PROBE, {command, arg});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // A program that appends each of its arguments as one line to `log`.
    QString recorder(const QString &relative, const QString &log)
    {
        // The script appends each argument to `log` as its own line, so a call with "/x/a b.Kvl"
        // leaves exactly "/x/a b.Kvl\n". The log path is written inside single quotes.
        const QString script = writeFile(relative, "#!/bin/sh\nfor a in \"$@\"; do\n"
                                                   "  printf '%s\\n' \"$a\" >> '"
                                                       + log.toUtf8() + "'\ndone\n");
        // Adds owner execute permission so the script can be started as a handler program.
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        return script;
    }

    // Polls every 20 ms for up to 10 seconds, because the handler runs after the open call
    // returns. Only contents ending in a newline are returned, so a partly written line is not
    // taken; on timeout the empty result fails the caller's comparison.
    static QByteArray waitForFile(const QString &file)
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                QByteArray b = f.readAll();
                if (b.endsWith('\n'))
                    return b;
            }
            QThread::msleep(20);
        }
        return {};
    }
};

TEST_F(DesktopBridge, RegistrationWritesPackageEntryAndDefault)
{
    // GIO loads a handler only when its program exists.
    const QString program = recorder("opt/hoxley", path("unused.log"));
    // An existing list with a different default for the archive type and unrelated lines, so the
    // test can check what registration replaces and what it keeps.
    writeFile("home/.config/mimeapps.list",
              "[Added Associations]\ntext/plain=ed.desktop;\n\n"
              "[Default Applications]\napplication/x-kvl=other.desktop\n"
              "image/png=viewer.desktop\n");
    desktop::registerKvlHandler(program);

    // The package file on disk must match `mimePackage()` byte for byte, and the user's MIME cache
    // must be rebuilt from it.
    EXPECT_EQ(readFile(desktop::mimePackagePath()), desktop::mimePackage());
    EXPECT_TRUE(desktop::mimePackage().contains("<glob pattern=\"*.Kvl\"/>"));
    EXPECT_TRUE(desktop::mimePackage().contains("<comment>Kordavel file</comment>"));
    EXPECT_TRUE(QFileInfo::exists(path("home/.local/share/mime/mime.cache")));

    const QByteArray entry = readFile(desktop::desktopEntryPath());
    EXPECT_TRUE(entry.contains("\nExec=" + program.toUtf8() + " %f\n")) << entry.data();
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-kvl;\n"));
    // Validation runs only where desktop-file-validate is installed; elsewhere the entry is
    // checked by the string matches above.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess v;
        v.start(validator, {desktop::desktopEntryPath()});
        ASSERT_TRUE(v.waitForFinished(10000));
        EXPECT_EQ(v.exitCode(), 0) << v.readAll().data();
    }

    // Our default replaces the other one, an installed entry first; every other line stays.
    EXPECT_EQ(readFile(desktop::mimeAppsListPath()),
              "[Added Associations]\ntext/plain=ed.desktop;\n\n"
              "[Default Applications]\n"
              "application/x-kvl=hoxley-kvl.desktop;hoxley-kvl-build.desktop;\n"
              "image/png=viewer.desktop\n");

    // Both spellings of the extension resolve to the build-tree entry. The installed name leads
    // the default list, but GIO passes over it here, while ".Hox" has no handler.
    EXPECT_EQ(probe("handler", "x.Kvl"), "hoxley-kvl-build.desktop");
    EXPECT_EQ(probe("handler", "y.kvl"), "hoxley-kvl-build.desktop");
    EXPECT_EQ(probe("handler", "z.Hox"), "");
}

TEST_F(DesktopBridge, DefaultIsAddedToAListWithoutTheSection)
{
    // With no section present, the section is created. Text that already exists is kept, followed
    // by one blank line before the new section.
    const auto installed = desktop::Registration::DefaultOnly;
    EXPECT_EQ(desktop::withDefaultHandler("", installed),
              "[Default Applications]\napplication/x-kvl=hoxley-kvl.desktop\n");
    EXPECT_EQ(desktop::withDefaultHandler("[Added Associations]\na/b=c.desktop\n", installed),
              "[Added Associations]\na/b=c.desktop\n\n"
              "[Default Applications]\napplication/x-kvl=hoxley-kvl.desktop\n");
}

TEST_F(DesktopBridge, TheInstalledEntryLeadsTheDefaultWhateverRanLast)
{
    const QByteArray both = "[Default Applications]\n"
                            "application/x-kvl=hoxley-kvl.desktop;hoxley-kvl-build.desktop;\n";
    const auto installed = desktop::Registration::DefaultOnly;
    const auto buildTree = desktop::Registration::UserFiles;
    // A build-tree registration always lists the installed entry first and its own entry second.
    EXPECT_EQ(desktop::withDefaultHandler("", buildTree), both);
    EXPECT_EQ(desktop::withDefaultHandler(both, installed), both);  // kept: it leads already
    // A default-only registration drops a lone build entry and leaves only the installed one.
    EXPECT_EQ(desktop::withDefaultHandler(
                  "[Default Applications]\napplication/x-kvl=hoxley-kvl-build.desktop\n",
                  installed),
              "[Default Applications]\napplication/x-kvl=hoxley-kvl.desktop\n");
    // A build-tree registration after an install appends its own entry behind the installed one.
    EXPECT_EQ(desktop::withDefaultHandler(
                  "[Default Applications]\napplication/x-kvl=hoxley-kvl.desktop\n", buildTree),
              both);
}

// A build-tree run after an install for all users: GIO opens archives with the install, whose
// entry the run's own does not shadow; once the clone is gone its entry is passed over.
TEST_F(DesktopBridge, AnInstallWinsOverABuildTreeRun)
{
    const QString installedProgram = recorder("usr/lib/hoxley/hoxley", path("unused.log"));
    writeFile("sysdata/applications/hoxley-kvl.desktop",
              "[Desktop Entry]\nType=Application\nName=Hoxley\nExec=" + installedProgram.toUtf8()
                  + " %f\nMimeType=application/x-kvl;\n");
    writeFile("sysdata/mime/packages/hoxley-kvl.xml", desktop::mimePackage());
    QProcess update;
    // Builds the MIME cache for the system data folder, so GIO knows the archive type from the
    // install alone.
    update.start("update-mime-database", {path("sysdata/mime")});
    ASSERT_TRUE(update.waitForFinished(30000));
    const QString clone = recorder("clone/build/bin/hoxley", path("unused.log"));

    desktop::registerKvlHandler(clone);
    EXPECT_EQ(probe("handler", "x.Kvl"), "hoxley-kvl.desktop");
    desktop::registerKvlHandler(installedProgram, desktop::Registration::DefaultOnly);
    EXPECT_EQ(probe("handler", "x.Kvl"), "hoxley-kvl.desktop");
    // The run's own entry is written somewhere other than the install's, so registering does not
    // overwrite it.
    EXPECT_NE(desktop::desktopEntryPath(), path("sysdata/applications/hoxley-kvl.desktop"));

    // Without the install the build tree serves, until the clone is deleted.
    QFile::remove(path("sysdata/applications/hoxley-kvl.desktop"));
    EXPECT_EQ(probe("handler", "x.Kvl"), "hoxley-kvl-build.desktop");
    QFile::remove(clone);
    // With its program deleted, the build entry is skipped and no handler is left.
    EXPECT_EQ(probe("handler", "x.Kvl"), "");
}

TEST(DesktopExec, ProgramIsOneArgumentQuotedOnlyWhenNeededEscapedForTheKeyFile)
{
    // Quoted: \ " $ ` get a backslash; then every backslash is doubled for the key file.
    EXPECT_EQ(desktop::execArgument("/a b/100%/x\\y\"$`"),
              "\"/a b/100%%/x\\\\\\\\y\\\\\"\\\\$\\\\`\"");
    // A path with no special characters is returned unchanged.
    EXPECT_EQ(desktop::execArgument("/usr/lib/hoxley/hoxley"), "/usr/lib/hoxley/hoxley");
    // A "%" is doubled even when the path needs no quotes.
    EXPECT_EQ(desktop::execArgument("/opt/100%/hoxley"), "/opt/100%%/hoxley");
    // A single quote makes the path quoted, but the quote itself gets no backslash.
    EXPECT_EQ(desktop::execArgument("/opt/it's/hoxley"), "\"/opt/it's/hoxley\"");
}

TEST_F(DesktopBridge, SwitchedOffWritesNothing)
{
    // With integration switched off, registration must leave all three files absent.
    setEnv("HOXLEY_DESKTOP_INTEGRATION", "0");
    desktop::registerKvlHandler(path("opt/hoxley"));
    EXPECT_FALSE(QFileInfo::exists(desktop::mimePackagePath()));
    EXPECT_FALSE(QFileInfo::exists(desktop::desktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(desktop::mimeAppsListPath()));
}

// The program path and the file reach the handler whole, whatever shell characters they hold.
// ("%" is escaped as the format says, but GIO looks the program up before it reads "%%"; env,
// which then starts it, takes a word holding "=" for a variable.)
TEST_F(DesktopBridge, OpenPassesTheFileAsOneArgumentToTheHandler)
{
    // An empty `programFolder` unsets HOXLEY_PROGRAM_DIR. The other cases point it at a folder,
    // for program paths holding "=" that env would read as variables.
    struct Case { const char *program; const char *programFolder; } cases[] = {
        {"bin dir $HOME \"q\" `x` back\\slash/rec", ""},
        {"bin 100% a=b/x=%y", ""},
        {"bin a=b/rec", "launcher's folder"},
        {"bin 100% a=b/rec", "launcher's folder"},
    };
    // The archive path holds a space in its folder and two spaces in its name, so it must arrive
    // as one argument.
    const QString archive = writeFile("my files/two  spaces.Kvl", "KVL5.0");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        const QString log = path("args.log");
        QFile::remove(log);
        if (*c.programFolder)
            setEnv("HOXLEY_PROGRAM_DIR", path(c.programFolder));
        else
            unsetEnv("HOXLEY_PROGRAM_DIR");
        const QString program = recorder(c.program, log);
        // Registration happens in the probe's process, and it must print nothing there.
        ASSERT_EQ(probe("register", program), "");

        // Following the ShellExecute convention, a result above 32 means the handler was started.
        EXPECT_GT(probe("open", archive).toInt(), 32);
        EXPECT_EQ(waitForFile(log), archive.toUtf8() + "\n");
    }
}

// A private file type whose only handler names a missing working folder, so GIO finds the handler
// but cannot start it.
TEST_F(DesktopBridge, OpenFailuresGiveTheShellCodes)
{
    // A handler whose working folder is missing cannot be started.
    writeFile("home/.local/share/mime/packages/fixture.xml",
              "<?xml version=\"1.0\"?>\n<mime-info "
              "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "<mime-type type=\"application/x-hoxfixture\"><glob pattern=\"*.hoxbad\"/>"
              "</mime-type>\n</mime-info>\n");
    QProcess::execute("update-mime-database", {path("home/.local/share/mime")});
    writeFile("home/.local/share/applications/broken.desktop",
              "[Desktop Entry]\nType=Application\nName=Broken\nExec=/bin/true %f\n"
              "Path=" + path("no-such-folder").toUtf8() + "\n"
              "MimeType=application/x-hoxfixture;\n");
    writeFile("home/.config/mimeapps.list",
              "[Default Applications]\napplication/x-hoxfixture=broken.desktop\n");

    // An empty file name gives seFileNotFound. A missing file inside a missing folder gives
    // sePathNotFound instead.
    struct Case { QString file; int code; } cases[] = {
        {writeFile("a.hoxbad", "x"), desktop::seBadAssociation},
        {writeFile("b.nothing-knows-this", "x"), desktop::seNoAssociation},
        {path("missing.hoxbad"), desktop::seFileNotFound},
        {path("no-folder") + "/missing.hoxbad", desktop::sePathNotFound},
        {QString(), desktop::seFileNotFound},
    };
    for (const Case &c : cases)
        EXPECT_EQ(probe("open", c.file).toInt(), c.code) << c.file.toStdString();
}

// Each launch error is given by its GLib domain and code. Both spawn and I/O permission errors
// become seAccessDenied, and codes outside the mapped ones fall back to seUnknownError.
TEST(ShellResult, LaunchErrorsMapToShellCodes)
{
    struct Case { GQuark domain; int code; int result; } cases[] = {
        {G_SPAWN_ERROR, G_SPAWN_ERROR_ACCES, desktop::seAccessDenied},
        {G_SPAWN_ERROR, G_SPAWN_ERROR_PERM, desktop::seAccessDenied},
        {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, desktop::seAccessDenied},
        {G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT, desktop::seBadAssociation},
        {G_SPAWN_ERROR, G_SPAWN_ERROR_CHDIR, desktop::seBadAssociation},
        {G_SPAWN_ERROR, G_SPAWN_ERROR_NOMEM, desktop::seUnknownError},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, desktop::seUnknownError},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desktop::resultForLaunchError(c.domain, c.code), c.result) << c.code;
}

}  // namespace
