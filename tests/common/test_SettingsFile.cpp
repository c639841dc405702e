/*
 * Tests the settings-file helpers with the program folder set through an environment variable to a
 * folder inside the fixture's scratch folder, so Settings.ini is written, read and removed there.
 * Reads are cut to 99 characters and trim blanks. Writes keep one line per key within each
 * section. A missing file or a failed write leaves reads empty without raising anything.
 */
#include "TestEnv.h"
#include "common/SettingsFile.h"

#include <QFile>

using namespace settings;

namespace {

class SettingsFileTest : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("HOXLEY_PROGRAM_DIR", path("program/"));
    }
};

TEST_F(SettingsFileTest, LivesInTheProgramFolder)
{
    // The configured folder ends in a separator, and the file path shows no doubled one.
    EXPECT_EQ(SettingsFilePath(), root() + "/program/Settings.ini");
}

TEST_F(SettingsFileTest, ReadsThroughTheHundredCharacterBuffer)
{
    // The 120-character value comes back cut to 99 characters, the same as the value of exactly
    // 99. The section and key are found though the file writes them in lower case, and "level = -1
    // " reads as "-1" once blanks are trimmed.
    writeFile("program/Settings.ini",
              "[Settings]\r\nExPath=" + QByteArray(120, 'p') + "\r\nReport=" + QByteArray(99, 'r')
                  + "\r\n[compression]\r\nlevel = -1 \r\n");
    struct Case {
        const char *section, *key;
        QString expected;
    } cases[] = {
        {kSettings, kExPath, QString(99, 'p')},
        {kSettings, kReport, QString(99, 'r')},
        {kCompression, kLevel, "-1"},
        {kSettings, kWarn, ""},
        {kQuickView, kQViewOpt, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadSetting(c.section, c.key), c.expected) << c.section << "/" << c.key;
    QFile::remove(SettingsFilePath());
    EXPECT_EQ(ReadSetting(kCompression, kLevel), "");
}

TEST_F(SettingsFileTest, WritesValueFormsOneLinePerKey)
{
    // Writing Grid twice keeps a single line holding the last value, and the same key in another
    // section stays separate. OptionState writes True or False, while BoxState and LevelText write
    // numbers. Lines end in CRLF, with a blank line between sections.
    WriteSetting(kSettings, kReport, OptionState(true));
    WriteSetting(kSettings, kSmallIcons, OptionState(false));
    WriteSetting(kSettings, kGrid, BoxState(1));
    WriteSetting(kSettings, kGrid, BoxState(0));
    WriteSetting(kTipSettings, kReport, BoxState(1));
    WriteSetting(kCompression, kLevel, LevelText(-1));
    EXPECT_EQ(readFile(SettingsFilePath()),
              "[Settings]\r\nReport=True\r\nSmallIcons=False\r\nGrid=0\r\n\r\n"
              "[TipSettings]\r\nReport=1\r\n\r\n[Compression]\r\nLevel=-1\r\n");
    EXPECT_EQ(ReadSetting(kTipSettings, kReport), "1");
    EXPECT_EQ(ReadSetting(kSettings, kReport), "True");
}

TEST_F(SettingsFileTest, FailingWriteIsSilent)
{
    // The new program folder does not exist, so the write cannot create the file.
    setEnv("HOXLEY_PROGRAM_DIR", root() + "/no/such/folder");
    WriteSetting(kCompression, kLevel, "9");
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
    EXPECT_EQ(ReadSetting(kCompression, kLevel), "");
}

}  // namespace
