#pragma once

#include "TestEnv.h"

#include <QDir>
#include <QFile>

namespace hoxtest {

// A test environment with no desktop of the system's: no system handlers or MIME data (only
// what a test installs counts), and neither the desktop-integration switch nor a program folder
// given from outside, and a runtime folder of the test's own for the locks.
class DesktopTestEnv : public TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("XDG_DATA_DIRS", path("sysdata"));
        setEnv("XDG_CONFIG_DIRS", path("sysconfig"));
        unsetEnv("HOXLEY_DESKTOP_INTEGRATION");
        unsetEnv("HOXLEY_PROGRAM_DIR");
        QDir().mkpath(path("runtime"));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner
                                                   | QFile::ExeOwner);
        setEnv("XDG_RUNTIME_DIR", path("runtime"));
    }
};

}  // namespace hoxtest
