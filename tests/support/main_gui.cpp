/*
 * Runs the widget tests under a QApplication, offscreen unless a platform is already chosen,
 * holding an OwnProgramFolder and watching for unanswered modal dialogs throughout.
 */
#include <gtest/gtest.h>

#include "ProgramFolder.h"

#include "ModalAnswer.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    const hoxtest::OwnProgramFolder programFolder;
    hoxtest::watchUnansweredModals();
    return RUN_ALL_TESTS();
}
