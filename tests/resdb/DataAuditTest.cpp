/*
 * Runs lookups against a small exemplar database with the audit switched on and compares the file
 * it writes with the expected lines. The audit is steered by an environment variable holding the
 * file's path, which the fixture sets before each test and clears after it.
 */
#include "platform/PXPlatformSystem.h"
#include "resdb/KWDataAudit.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

cBytes AuditValue(Uint32 id, Uint32 value)
{
    return ValueProperty(id, 3, U32(value));
}

// A file that was never created gives an empty list rather than an error, as reading it fails at
// once.
std::vector<std::string> AuditLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class DataAudit : public cExemplarDatabase
{
protected:
    void SetUp() override
    {
        // Naming the file after the running test keeps tests from sharing one. Any leftover from
        // an earlier run is removed before the variable is set, so old lines cannot be counted.
        list =
            std::filesystem::path(::testing::TempDir()) /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt");
        std::filesystem::remove(list);
        PXPlatformSetEnvironment("VH_DATA_AUDIT", list.c_str());
    }
    void TearDown() override
    {
        // The variable belongs to the whole process, so it is cleared here to keep later tests
        // from writing a list.
        PXPlatformSetEnvironment("VH_DATA_AUDIT", nullptr);
        std::filesystem::remove(list);
    }
    std::filesystem::path list;
};

} // namespace

// A resource no segment holds, and a property a tuning lacks, are listed once each however
// often they are asked for; what is found, a tuning's type asked for, a thing of the city (an
// exemplar with a type) and a cohort lacking a property are not. Without the variable nothing is
// listed.
TEST_F(DataAudit, ListsEachResourceAndTuningPropertyTheDataSetLacksOnce)
{
    const cKWPersistResourceKey tuning = ExemplarKey(0x10);
    const cKWPersistResourceKey thing = ExemplarKey(0x11);
    segment->Put(CohortKey(1), BinaryRecord("CQZB1###", {}, 1, {AuditValue(1, 11)}));
    // The cohort is this tuning's parent, so property 1 is found through it and is not reported as
    // lacking.
    segment->Put(tuning, BinaryRecord("EQZB1###", CohortKey(1), 1, {AuditValue(2, 22)}));
    segment->Put(thing, BinaryRecord("EQZB1###", {}, 1, {AuditValue(0x10, 2)}));
    ASSERT_TRUE(KWDataAuditOn());

    // The second pass repeats every lookup, yet the list must still hold three lines.
    for (int again = 0; again < 2; ++again)
    {
        EXPECT_FALSE(GetExemplar(ExemplarKey(0x99)));
        const cKWRefPtr<cIKWExemplar> read = GetExemplar(tuning);
        ASSERT_TRUE(read);
        Uint32 value = 0;
        EXPECT_TRUE(GetPropertyUint32(read->GetPropertySet(), 1, value)) << "the cohort's";
        EXPECT_TRUE(GetPropertyUint32(read->GetPropertySet(), 2, value));
        EXPECT_FALSE(GetPropertyUint32(read->GetPropertySet(), 5, value));
        EXPECT_FALSE(read->GetPropertySet()->HasProperty(6));
        EXPECT_FALSE(read->GetPropertySet()->HasProperty(0x10)) << "what it is, not a number";
        EXPECT_FALSE(GetPropertyUint32(GetExemplar(thing)->GetPropertySet(), 7, value));
        EXPECT_FALSE(GetCohort(CohortKey(1))->GetPropertySet()->HasProperty(8));
    }
    // A line gives the key's three numbers in hexadecimal, followed for a property by its own
    // number. Lines stand in the order of the first lookup.
    EXPECT_EQ(AuditLines(list),
              (std::vector<std::string>{"resource 6534284a 00000100 00000099",
                                        "property 6534284a 00000100 00000010 00000005",
                                        "property 6534284a 00000100 00000010 00000006"}));

    // Clearing the variable takes effect at once: the next failed lookup adds no fourth line.
    PXPlatformSetEnvironment("VH_DATA_AUDIT", nullptr);
    EXPECT_FALSE(KWDataAuditOn());
    EXPECT_FALSE(GetExemplar(ExemplarKey(0x98)));
    EXPECT_EQ(AuditLines(list).size(), 3u);
}
