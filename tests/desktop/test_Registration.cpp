// The registration's choices: the program folder of a launcher kept in Exec, and an installed
// program that only makes itself the default, its lock in the runtime folder.
#include "platform/desktop/DesktopBridge.h"

#include "DesktopTestEnv.h"

#include <QDir>
#include <QFileInfo>

namespace {

class Registration : public hoxtest::DesktopTestEnv {};

TEST_F(Registration, ExecKeepsTheProgramFolderOfALauncher)
{
    // folder is the HOXLEY_PROGRAM_DIR value set before building the entry; exec is the Exec line
    // expected for a program at /opt/hox/hoxley.
    struct Case { QString folder; QByteArray exec; } cases[] = {
        {"", "Exec=/opt/hox/hoxley %f\n"},
        {"/opt/hox", "Exec=/opt/hox/hoxley %f\n"},
        {"/opt/hox/", "Exec=/opt/hox/hoxley %f\n"},
        {"/srv/hox", "Exec=env HOXLEY_PROGRAM_DIR=/srv/hox /opt/hox/hoxley %f\n"},
        {"/srv/my hox", "Exec=env \"HOXLEY_PROGRAM_DIR=/srv/my hox\" /opt/hox/hoxley %f\n"},
    };
    // GLib would look for a program named "100%%": env starts it.
    EXPECT_TRUE(desktop::desktopEntry("/opt/100%/hoxley")
                    .contains("\nExec=env /opt/100%%/hoxley %f\n"));
    for (const Case &c : cases) {
        // The empty case sets the variable to an empty value, which gives the same plain Exec line
        // as the program's own folder.
        setEnv("HOXLEY_PROGRAM_DIR", c.folder);
        const QByteArray entry = desktop::desktopEntry("/opt/hox/hoxley");
        // The leading newline keeps the TryExec line, which also contains "Exec=", from counting
        // as a match.
        EXPECT_TRUE(entry.contains("\n" + c.exec)) << c.folder.toStdString() << "\n"
                                                   << entry.toStdString();
        EXPECT_TRUE(entry.contains("\nIcon=hoxley\n"));
        EXPECT_TRUE(entry.contains("\nTryExec=/opt/hox/hoxley\n"));  // passed over once gone
    }
    // Both paths are fixed file names under the applications and mime/packages folders.
    EXPECT_TRUE(desktop::desktopEntryPath().endsWith("/applications/hoxley-kvl-build.desktop"));
    EXPECT_TRUE(desktop::mimePackagePath().endsWith("/mime/packages/hoxley-kvl-build.xml"));
}

// With DefaultOnly, the only change is to mimeapps.list: no desktop entry, MIME package or icons
// are written.
TEST_F(Registration, AnInstalledProgramOnlyBecomesTheDefault)
{
    writeFile("home/.config/mimeapps.list", "[Default Applications]\nimage/png=viewer.desktop\n");
    desktop::registerKvlHandler(path("prefix/lib/hoxley/hoxley"),
                                desktop::Registration::DefaultOnly);
    // The earlier image/png default stays, and the application/x-kvl default is added in the same
    // group.
    EXPECT_EQ(readFile(desktop::mimeAppsListPath()),
              "[Default Applications]\napplication/x-kvl=hoxley-kvl.desktop\n"
              "image/png=viewer.desktop\n");
    EXPECT_FALSE(QFileInfo::exists(desktop::desktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(desktop::mimePackagePath()));
    EXPECT_FALSE(QFileInfo::exists(desktop::iconsFolder()));
    // The lock is taken under XDG_RUNTIME_DIR/hoxley rather than beside mimeapps.list in the
    // config folder.
    EXPECT_FALSE(QFileInfo::exists(path("home/.config") + "/.mimeapps.list.lock"));
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR")
                                  + "/hoxley/.mimeapps.list.lock"));
}

// Registering a program under bin/ with the default choice installs the application icons at each
// listed size, the scalable one and the type's icon.
TEST_F(Registration, ABuildTreeRunWritesItsIconsAndTheTypesIcon)
{
    desktop::registerKvlHandler(path("bin/hoxley"));
    for (const char *icon : {"16x16/apps/hoxley.png", "256x256/mimetypes/application-x-kvl.png",
                             "scalable/apps/hoxley.svg"})
        EXPECT_TRUE(QFileInfo::exists(desktop::iconsFolder() + "/" + icon)) << icon;
    // The MIME package names the type's icon, so file managers show it for these files.
    EXPECT_TRUE(desktop::mimePackage().contains("<icon name=\"application-x-kvl\"/>"));
}

}  // namespace
