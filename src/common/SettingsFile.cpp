/*
 * Locates Settings.ini and reads and writes its keys through the private-profile calls.
 * ProgramFolder and the installed marker decide WritableFolder, and every read or write rebuilds
 * the path from it. A file-level flag and a handler report only the first failed write, until a
 * new handler is set.
 */
#include "common/SettingsFile.h"

#include "platform/profile/PrivateProfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace settings {

namespace {
constexpr uint32_t kReadBufferSize = 100;
void (*writeFailureHandler)(const QString &) = nullptr;
bool writeFailureReported = false;

QString configFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is passed over in favour of ~/.config.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.config";
    return QDir::cleanPath(base + "/hoxley");
}
}  // namespace

QString ProgramFolder()
{
    const QString env = qEnvironmentVariable("HOXLEY_PROGRAM_DIR");
    if (!env.isEmpty())
        return env.endsWith('/') && env.size() > 1 ? env.left(env.size() - 1) : env;
    return QCoreApplication::applicationDirPath();
}

bool InstalledProgram()
{
    return QFileInfo::exists(ProgramFolder() + "/" + kInstalledMarker);
}

QString WritableFolder()
{
    if (!InstalledProgram())
        return ProgramFolder();
    const QString folder = configFolder();
    if (!QFileInfo(folder).isDir()) {
        QDir().mkpath(folder);
        // Only the last folder gets owner-only permissions; parents made by mkpath keep the
        // defaults.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

QString SettingsFilePath()
{
    return WritableFolder() + "/Settings.ini";
}

QString ReadSetting(const char *section, const char *key)
{
    QByteArray buffer(kReadBufferSize, '*');
    win::GetPrivateProfileString(section, key, nullptr, buffer.data(), kReadBufferSize,
                                 SettingsFilePath());
    // The text ends at the first zero; a buffer without one comes back whole.
    const qsizetype zero = buffer.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? buffer : buffer.left(zero));
}

void WriteSetting(const char *section, const char *key, const QString &value)
{
    const QString path = SettingsFilePath();
    if (win::WritePrivateProfileString(section, key, value.toUtf8().constData(), path))
        return;
    if (writeFailureReported || !writeFailureHandler)
        return;
    writeFailureReported = true;
    writeFailureHandler(path);
}

void setWriteFailureHandler(void (*handler)(const QString &path))
{
    writeFailureHandler = handler;
    // Setting a handler clears the flag, so the next failed write is handed on again.
    writeFailureReported = false;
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
