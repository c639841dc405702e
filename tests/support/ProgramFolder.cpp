#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace hoxtest {

QString buildProgramFolder()
{
    return QStringLiteral(HOX_BUILD_PROGRAM_DIR);
}

OwnProgramFolder::OwnProgramFolder()
    : dir_(QDir::tempPath() + "/hoxley-test-program.XXXXXX")
{
    if (!dir_.isValid()) {
        std::fprintf(stderr, "no program folder of the test's own: %s\n",
                     qPrintable(dir_.errorString()));
        std::exit(2);
    }
    // Only what the build made there, its programs and libraries: a Settings.ini a run of the
    // program left (and its lock) is the user's, and a test writing its own through a link
    // would change it.
    const QDir build(buildProgramFolder());
    for (const QString &name : build.entryList(QDir::Files | QDir::Executable | QDir::Hidden)) {
        if (!QFile::link(build.filePath(name), dir_.filePath(name))) {
            std::fprintf(stderr, "cannot link %s into %s\n", qPrintable(name),
                         qPrintable(dir_.path()));
            std::exit(2);
        }
    }
    ::setenv("HOXLEY_PROGRAM_DIR", QFile::encodeName(dir_.path()).constData(), 1);
}

}  // namespace hoxtest
