#include "common/SettingsFile.h"

#include "platform/profile/PrivateProfile.h"

#include <QByteArray>
#include <QCoreApplication>

namespace settings {

namespace {
constexpr uint32_t kReadBufferSize = 100;
}

QString ProgramFolder()
{
    const QString env = qEnvironmentVariable("HOXLEY_PROGRAM_DIR");
    if (!env.isEmpty())
        return env.endsWith('/') && env.size() > 1 ? env.left(env.size() - 1) : env;
    return QCoreApplication::applicationDirPath();
}

QString SettingsFilePath()
{
    return ProgramFolder() + "/Settings.ini";
}

QString ReadSetting(const char *section, const char *key)
{
    QByteArray buffer(kReadBufferSize, '*');
    win::GetPrivateProfileString(section, key, nullptr, buffer.data(), kReadBufferSize,
                                 SettingsFilePath());
    const qsizetype zero = buffer.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? buffer : buffer.left(zero));
}

void WriteSetting(const char *section, const char *key, const QString &value)
{
    win::WritePrivateProfileString(section, key, value.toUtf8().constData(), SettingsFilePath());
}

QString OptionState(bool selected)
{
    return selected ? "True" : "False";
}

QString BoxState(int checkValue)
{
    return QString::number(checkValue);
}

QString LevelText(int16_t level)
{
    return QString::number(level);
}

}  // namespace settings
