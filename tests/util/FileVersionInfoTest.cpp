/*
 * Checks that cPXFileVersionInfo answers from the version block defined here and reports the
 * running executable's path.
 */
#include "util/cPXFileVersionInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

// This test program's own version block, as a program's build stamps it in.
extern const sPXModuleVersion gPXModuleVersion{
    {1, 2, 3, 4}, "Varnholt 4 tests", "1.2.3.4", nullptr};

TEST(FileVersionInfo, ReadsTheStampedBlock)
{
    cPXFileVersionInfo info;
    // Indexes 4 and 5 lie past the four parts and answer all ones.
    const Uint32 expected[] = {1, 2, 3, 4, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (Uint32 index = 0; index < 6; ++index)
        EXPECT_EQ(info.GetVersionPart(index), expected[index]) << index;

    cPXString text("untouched");
    ASSERT_TRUE(info.GetFileDescription(text));
    EXPECT_STREQ(text.c_str(), "Varnholt 4 tests");
    ASSERT_TRUE(info.GetFileVersion(text));
    EXPECT_STREQ(text.c_str(), "1.2.3.4");
    // A null text in the block fails the call and empties the caller's string.
    EXPECT_FALSE(info.GetDebugVersion(text));
    EXPECT_STREQ(text.c_str(), "");
}

TEST(FileVersionInfo, ModulePathIsTheRunningProgram)
{
    cPXFileVersionInfo info;
    cPXString path;
    ASSERT_TRUE(info.GetModulePath(path));
    char expected[4096] = {};
    // readlink adds no terminator, so the zeroed spare byte supplies it.
    ASSERT_GT(readlink("/proc/self/exe", expected, sizeof expected - 1), 0);
    EXPECT_STREQ(path.c_str(), expected);
}
