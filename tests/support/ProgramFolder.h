#pragma once

#include <QString>
#include <QTemporaryDir>

namespace hoxtest {

// The build's program folder (build/bin), where the executables and the libraries the program
// loads are built. Tests read from it and never write into it.
QString buildProgramFolder();

// A program folder of the test program's own: links to the programs and libraries of the
// build's program folder (not the settings a run of the program left there) in a fresh
// temporary folder, made the program folder (HOXLEY_PROGRAM_DIR) for the
// whole run, so the settings and whatever else a test writes there go with it at the end.
class OwnProgramFolder {
public:
    OwnProgramFolder();

private:
    QTemporaryDir dir_;
};

}  // namespace hoxtest
