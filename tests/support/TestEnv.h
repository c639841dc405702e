#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <string>

namespace hoxtest {

// Gives each test private HOME, TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME, HOXLEY_SYSTEM_DIR and
// HOXLEY_REGISTRY_FILE folders and LC_ALL=en_GB.UTF-8, restoring the previous values afterwards.
class TestEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The root of this test's private folders, without a trailing "/".
    QString root() const { return dir_.path(); }
    // A path below root(); folders on the way are created.
    QString path(const QString &relative) const;
    // Writes bytes to a file below root() and returns its full path.
    QString writeFile(const QString &relative, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &fullPath);

    // Sets an environment variable for this test only.
    void setEnv(const char *name, const QString &value);
    void unsetEnv(const char *name);

private:
    QTemporaryDir dir_;
    std::map<std::string, std::optional<std::string>> saved_;
    void remember(const char *name);
};

}  // namespace hoxtest
