/*
 * Checks the queries about memory, environment, system version and names. Pure helpers such as the
 * rounding and the version text run over fixed tables, while answers that depend on the machine
 * are checked by their relations, for example available memory against total. The environment test
 * removes the variable it sets, so nothing leaks into later tests.
 */
#include "util/PXSystemInfo.h"

#include "util/cPXString.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

TEST(SystemInfo, MegabytesRoundUpToMultiplesOfFour)
{
    struct sCase
    {
        Uint32 megabytes, rounded;
    };
    // Exact multiples stay and everything between goes up: 4 remains 4, 5 becomes 8, 1023 becomes
    // 1024.
    const sCase cases[] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {512, 512}, {1023, 1024}, {4095, 4096}};
    for (const sCase& c : cases)
        EXPECT_EQ(PXRoundUpToFourMB(c.megabytes), c.rounded) << c.megabytes;
}

TEST(SystemInfo, PhysicalMemory)
{
    Uint32 total = 0, available = 0;
    ASSERT_TRUE(PXGetPhysicalMemoryMB(&total, &available));
    EXPECT_GT(total, 0u);
    EXPECT_EQ(total % 4, 0u);
    EXPECT_EQ(available % 4, 0u);
    EXPECT_LE(available, total);
    // Either figure can be left out; here the caller wants the available memory alone.
    EXPECT_TRUE(PXGetPhysicalMemoryMB(nullptr, &available));
}

TEST(SystemInfo, ProcessMemoryFollowsTheWorkingSet)
{
    KWProcessMemoryInfo before;
    ASSERT_TRUE(KWGetProcessMemoryInfo(before));
    EXPECT_GT(before.workingSetKB, 0u);
    EXPECT_GE(before.peakWorkingSetKB, before.workingSetKB);
    EXPECT_GE(before.peakPageFileKB, before.pageFileKB);

    // Touching 32 MiB raises the working set and the page faults.
    std::vector<char> block(32u << 20, 1);
    KWProcessMemoryInfo after;
    ASSERT_TRUE(KWGetProcessMemoryInfo(after));
    // Half of the 32 MiB is enough to pass, since the system may take other pages out of the
    // working set meanwhile.
    EXPECT_GE(after.workingSetKB, before.workingSetKB + 16 * 1024);
    EXPECT_GT(after.pageFaults, before.pageFaults);
    // Reading the block here keeps it in use until after the second measurement.
    EXPECT_EQ(block[12345], 1);
}

TEST(SystemInfo, PrecisionControlDoesNothingOnSse)
{
    PXSetFPUPrecision(0);
    EXPECT_EQ(PXGetFPUPrecision(), 1);
    // Whatever is set, the reading stays 1.
    PXSetFPUPrecision(2);
    EXPECT_EQ(PXGetFPUPrecision(), 1);
}

TEST(SystemInfo, EnvironmentVariables)
{
    ASSERT_TRUE(PXSetEnvironmentVariable("VH_TEST_VARIABLE", "some value"));
    ASSERT_NE(std::getenv("VH_TEST_VARIABLE"), nullptr);
    EXPECT_STREQ(std::getenv("VH_TEST_VARIABLE"), "some value");
    // A null value removes the variable, which differs from setting it to empty text.
    ASSERT_TRUE(PXSetEnvironmentVariable("VH_TEST_VARIABLE", nullptr));
    EXPECT_EQ(std::getenv("VH_TEST_VARIABLE"), nullptr);
    EXPECT_FALSE(PXSetEnvironmentVariable("", "x"));
    EXPECT_FALSE(PXSetEnvironmentVariable(nullptr, "x"));
    // The environment stores "name=value", so a name holding '=' could not be told from its value.
    EXPECT_FALSE(PXSetEnvironmentVariable("A=B", "x"));
}

TEST(SystemInfo, VersionTextTellsTheFamilyByTheTopBit)
{
    // The low byte is the major number and the next one the minor: 0x00000105 reads 5.1, and
    // 0x80000a04 has the top bit set and reads 4.10, as 0x0a is ten in decimal.
    const struct
    {
        Uint32 version;
        const char* text;
    } cases[] = {{0x00000105, "Windows NT 5.1"},
                 {0x80000a04, "Windows 4.10"},
                 {0x0000ffff, "Windows NT 255.255"}};
    for (const auto& c : cases)
    {
        cPXString text;
        PXFormatWindowsVersionText(c.version, text);
        EXPECT_STREQ(text.ToChar(), c.text);
    }
    cPXString running;
    EXPECT_TRUE(PXGetWindowsVersionText(running));
    // Searching backward from position 0 can match only at the start, so this is a prefix test
    // that leaves the numbers open.
    EXPECT_EQ(running.str().rfind("Windows NT ", 0), 0u) << running.ToChar();
}

TEST(SystemInfo, NamesFallBackWhenTheSystemCannotTell)
{
    // The name comes first, then the fallback string, then the last-resort text; the result is
    // true just for a real name.
    const cPXString player("Player");
    const struct
    {
        const char* name;
        const cIKWString* fallback;
        const char* expected;
        bool known;
    } cases[] = {{nullptr, nullptr, "?", false},
                 {nullptr, &player, "Player", false},
                 {"ada", &player, "ada", true}};
    for (const auto& c : cases)
    {
        // Old content shows that each case replaces the out string.
        cPXString out("old");
        EXPECT_EQ(PXChooseName(c.name, out, c.fallback, "?"), c.known);
        EXPECT_STREQ(out.ToChar(), c.expected);
    }
    cPXString user;
    cPXString computer;
    EXPECT_TRUE(PXGetUserName(user));
    EXPECT_TRUE(PXGetComputerName(computer));
    EXPECT_FALSE(user.IsEmpty());
    EXPECT_FALSE(computer.IsEmpty());
}
