/*
 * Checks that a new ProgramState has no archive path and all three kind flags set to vbFalse.
 */
#include "common/ProgramState.h"

#include <gtest/gtest.h>

TEST(ProgramState, StartsWithNoArchiveAndPlainKind)
{
    ProgramState s;
    EXPECT_TRUE(s.CurrentArchivePath.isEmpty());
    EXPECT_EQ(s.IsCompressed, vbFalse);
    EXPECT_EQ(s.IsEncrypted, vbFalse);
    EXPECT_EQ(s.IsSwap, vbFalse);
}
