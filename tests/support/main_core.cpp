/*
 * Runs the non-GUI tests under a QCoreApplication, holding an OwnProgramFolder for the whole run.
 */
#include <gtest/gtest.h>

#include "ProgramFolder.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const hoxtest::OwnProgramFolder programFolder;
    return RUN_ALL_TESTS();
}
