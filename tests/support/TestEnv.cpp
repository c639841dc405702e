/*
 * Gives each test its own environment. SetUp points the home, temporary, config, data and system
 * folder variables and the registry file at folders inside a private temporary directory, and sets
 * the locale. Each change first goes through remember, which records the variable's earlier value
 * once. TearDown then restores or removes each recorded variable and empties the record.
 */
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <clocale>
#include <cstdlib>

namespace hoxtest {

void TestEnv::remember(const char *name)
{
    // Only the first change of a variable is recorded, so TearDown restores the value from before
    // the test and not one set earlier in the same test.
    if (saved_.count(name))
        return;
    const char *old = std::getenv(name);
    // A variable that was absent is stored as nullopt, so TearDown removes it instead of setting
    // it to an empty string.
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
}

void TestEnv::setEnv(const char *name, const QString &value)
{
    remember(name);
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}

void TestEnv::unsetEnv(const char *name)
{
    remember(name);
    ::unsetenv(name);
}

void TestEnv::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    const char *folders[][2] = {
        {"HOME", "home"},
        {"TMPDIR", "tmp"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"HOXLEY_SYSTEM_DIR", "system"},
    };
    for (auto &f : folders) {
        QString p = path(f[1]);
        QDir().mkpath(p);
        setEnv(f[0], p);
    }
    QDir().mkpath(path("home/.config/hoxley"));
    setEnv("HOXLEY_REGISTRY_FILE", path("home/.config/hoxley/registry.reg"));
    setEnv("LC_ALL", "en_GB.UTF-8");
    // Setting LC_ALL in the environment does not change the running process's C locale, so the
    // locale is also set directly.
    std::setlocale(LC_ALL, "en_GB.UTF-8");
}

void TestEnv::TearDown()
{
    for (auto &[name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    saved_.clear();
}

QString TestEnv::path(const QString &relative) const
{
    QString p = dir_.path() + "/" + relative;
    // Creates the parent folders, so writeFile can open a path at any depth; for example,
    // path("a/b/c.txt") makes a/b.
    QDir().mkpath(QFileInfo(p).path());
    return p;
}

QString TestEnv::writeFile(const QString &relative, const QByteArray &bytes) const
{
    QString p = path(relative);
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << p.toStdString();
    f.write(bytes);
    return p;
}

QByteArray TestEnv::readFile(const QString &fullPath)
{
    QFile f(fullPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace hoxtest
