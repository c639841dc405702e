// Where the program writes Settings.ini: the program folder of a build-tree run, the config
// folder of an installed one (marked at install time), and a failing write said once.
#include "common/SettingsFile.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Every path handed to the write-failure handler lands here, so a test can see how many failures
// were reported and for which file; SetUp clears it, so each test sees only its own reports.
QStringList reported;
void rememberReport(const QString &path)
{
    reported << path;
}

// Each test gets a "program" folder under its root, with HOXLEY_PROGRAM_DIR pointing at it;
// without the installed marker in that folder, settings stay there.
class SettingsFolder : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        QDir().mkpath(root() + "/program");
        setEnv("HOXLEY_PROGRAM_DIR", root() + "/program");
        reported.clear();
        // The list is cleared before the handler goes in, so nothing from an earlier test is
        // counted.
        settings::setWriteFailureHandler(rememberReport);
    }
    void TearDown() override
    {
        // The handler is removed before the base tear-down so that later tests in the run never
        // append to `reported`.
        settings::setWriteFailureHandler(nullptr);
        TestEnv::TearDown();
    }
    // The tests rely only on the marker file being present in the program folder; its "x\n"
    // content is not checked anywhere here.
    void markInstalled() { writeFile(QString("program/") + settings::kInstalledMarker, "x\n"); }
};

TEST_F(SettingsFolder, BuildTreeRunKeepsSettingsInTheProgramFolder)
{
    // Writing a setting is what creates the file, so the checks of the path and the file follow
    // the write.
    settings::WriteSetting(settings::kTipSettings, settings::kReport, "0");
    EXPECT_EQ(settings::SettingsFilePath(), root() + "/program/Settings.ini");
    EXPECT_TRUE(QFileInfo::exists(root() + "/program/Settings.ini"));
    EXPECT_FALSE(
        QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/hoxley/Settings.ini"));
}

TEST_F(SettingsFolder, InstalledProgramKeepsSettingsInTheConfigFolder)
{
    markInstalled();
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/hoxley";
    settings::WriteSetting(settings::kTipSettings, settings::kReport, "0");
    EXPECT_EQ(settings::SettingsFilePath(), config + "/Settings.ini");
    // Reading the value back shows that reading and writing agree on the config folder.
    EXPECT_EQ(settings::ReadSetting(settings::kTipSettings, settings::kReport), "0");
    EXPECT_FALSE(QFileInfo::exists(root() + "/program/Settings.ini"));
    // An installed run whose config folder can be written reports no failure.
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(SettingsFolder, InstalledProgramWithoutConfigHomeUsesDotConfig)
{
    markInstalled();
    // With XDG_CONFIG_HOME unset, the folder falls back to ".config/hoxley" under the home folder.
    unsetEnv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings::WritableFolder(), QDir::homePath() + "/.config/hoxley");
}

TEST_F(SettingsFolder, AFailingWriteIsReportedOnce)
{
    // A folder in the file's place: no write can succeed.
    QDir().mkpath(root() + "/program/Settings.ini");
    settings::WriteSetting(settings::kSettings, settings::kSort, "1");
    settings::WriteSetting(settings::kTipSettings, settings::kReport, "0");
    // Two writes fail against the same folder, yet the list holds that path just once.
    EXPECT_EQ(reported, QStringList{root() + "/program/Settings.ini"});
}

}  // namespace
