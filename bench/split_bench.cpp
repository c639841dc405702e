// One file-splitter operation per run, for bench/run.d/70-split.sh, through the real splitter
// window (headless) over FILESPLITTER.OCX of the program folder ($HOXLEY_PROGRAM_DIR):
//   split_bench split <file> <parts>   Split with the file and the number of parts filled in
//   split_bench join <file>            Join of <file>.001, ... into <file>
// A failure shows the window's message box, answered through HOXLEY_TEST_MSGBOX; the program
// then ends with 1.
#include "installcreator/splitter.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool split = args.size() == 3 && args[0] == "split";
    if (!split && !(args.size() == 2 && args[0] == "join")) {
        std::fprintf(stderr, "usage: split_bench split <file> <parts> | join <file>\n");
        return 2;
    }
    const QString logFile = qEnvironmentVariable("HOXLEY_TEST_MSGBOX");
    const qint64 logBefore = logFile.isEmpty() ? 0 : QFile(logFile).size();
    splitter window;
    window.Text1->setText(args[1]);
    if (split) {
        window.Text2->setText(args[2]);
        window.Command1->click();
    } else {
        window.Command2->click();
    }
    return !logFile.isEmpty() && QFile(logFile).size() != logBefore ? 1 : 0;
}
