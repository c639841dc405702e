#pragma once

#include "TestEnv.h"

namespace hoxtest {

// A test environment with no desktop of the system's: no system handlers or MIME data (only
// what a test installs counts), and neither the desktop-integration switch nor a program folder
// given from outside.
class DesktopTestEnv : public TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        setEnv("XDG_DATA_DIRS", path("sysdata"));
        setEnv("XDG_CONFIG_DIRS", path("sysconfig"));
        unsetEnv("HOXLEY_DESKTOP_INTEGRATION");
        unsetEnv("HOXLEY_PROGRAM_DIR");
    }
};

}  // namespace hoxtest
