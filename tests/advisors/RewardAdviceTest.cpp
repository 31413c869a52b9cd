#include "advisors/advice/cVYRRewardAdvice.h"
#include "city/VYRCityGlobals.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"
#include "tests/advisors/AdvisorTestSupport.h"

#include <optional>

namespace
{

class RewardAdvice : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        // The cache holds a bare pointer to a fixture member, so TearDown has to clear it before
        // the fixture goes.
        gVYRCachedCitySubsystems[kVYRSubsystemCivicBuildingSimulator] = &civic;
        MakeSystem();
    }
    void TearDown() override
    {
        gVYRCachedCitySubsystems[kVYRSubsystemCivicBuildingSimulator] = nullptr;
        cAdvisorFixture::TearDown();
    }
    cTestCivic civic;
};

TEST_F(RewardAdvice, TheConditionsAnswerSetsTheRewardRecord)
{
    struct sCase
    {
        const char* condition;
        // No value here means that the reward has no record yet when the condition runs.
        std::optional<cVYRCivicBuildingRecord> before;
        bool fired;
        Uint8 status;
        const char* text;
    };
    const cVYRCivicBuildingRecord granted{0x6, 3, cPXString("old")};
    const cVYRCivicBuildingRecord lockedGranted{0x5, 3, cPXString("old")};
    const cVYRCivicBuildingRecord locked{0x1, 3, cPXString("old")};
    // Answer 0 leaves bit 0x1 set and 0x2 clear, answer 1 the other way round, and a string clears
    // both and becomes the text. Bit 0x4 comes with the first 1 and then stays: 0x6 turns to 0x5
    // on 0, and 0x5 back to 0x6 on 1 without firing again. 1.5 counts as 1, while 2, -1, nil,
    // true, a table and 0/0 end at 0x1 without firing.
    const sCase cases[] = {
        {"return 0", std::nullopt, false, 0x1, ""},
        {"return 'almost there'", std::nullopt, false, 0x0, "almost there"},
        {"return 'half'", granted, false, 0x4, "half"},
        {"return 1", std::nullopt, true, 0x6, ""},
        {"return 1", granted, false, 0x6, "old"},
        {"return 0", granted, false, 0x5, "old"},
        {"return 1", lockedGranted, false, 0x6, "old"},
        {"return 1.5", locked, true, 0x6, "old"},
        {"return 2", locked, false, 0x1, "old"},
        {"return -1", locked, false, 0x1, "old"},
        {"return nil", locked, false, 0x1, "old"},
        {"return true", locked, false, 0x1, "old"},
        {"return {}", locked, false, 0x1, "old"},
        {"error('boom')", std::nullopt, false, 0x1, ""},
        {"return 0/0", locked, false, 0x1, "old"},
    };
    for (const sCase& c : cases)
    {
        civic.records.clear();
        if (c.before)
            civic.records[0x70] = *c.before;
        ASSERT_TRUE(Run(std::string("advices = { {guid = 0x70, class_id = 0xaa371c32, title = 't',"
                                    " condition = function () ") +
                        c.condition + " end} }"));
        cKWRefPtr<cVYRRewardAdvice> advice(new cVYRRewardAdvice());
        ASSERT_TRUE(advice->Load(1));
        EXPECT_TRUE(advice->HasFlags(kAdviceFlagReward));
        // A Lua error, like a normal answer, must leave the stack at the height it had, or values
        // would pile up with each evaluation.
        const int top = lua->GetTop();
        EXPECT_EQ(advice->EvaluateTrigger(), c.fired) << c.condition;
        EXPECT_EQ(lua->GetTop(), top) << c.condition;
        EXPECT_EQ(system->GetContextAdvice(), nullptr) << c.condition;
        EXPECT_EQ(advice->GetSubject() != nullptr, c.fired) << c.condition;
        // The record is counted before operator[] is used, because operator[] would insert an
        // empty one and hide that none was written.
        ASSERT_EQ(civic.records.count(0x70), 1u) << c.condition << ": the record is written";
        const cVYRCivicBuildingRecord& after = civic.records[0x70];
        EXPECT_EQ(after.status, c.status) << c.condition;
        EXPECT_EQ(after.count, c.before ? c.before->count : 0) << c.condition;
        EXPECT_STREQ(after.text.c_str(), c.text) << c.condition;
        advice->Shutdown();
    }
}

TEST_F(RewardAdvice, WithoutTextItUpdatesTheRecordButNeverFires)
{
    // The entry has no title, which shows as the no-text flag after Load. The answer 1 still moves
    // the record to 0x6.
    ASSERT_TRUE(Run("advices = { {guid = 0x71, condition = function () return 1 end} }"));
    cKWRefPtr<cVYRRewardAdvice> advice(new cVYRRewardAdvice());
    ASSERT_TRUE(advice->Load(1));
    ASSERT_TRUE(advice->HasFlags(kAdviceFlagNoText));
    EXPECT_FALSE(advice->EvaluateTrigger());
    EXPECT_EQ(civic.records[0x71].status, 0x6);
    EXPECT_FALSE(advice->EvaluateTrigger()) << "granted once";
}

TEST_F(RewardAdvice, AMissingEntryLeavesTheRecordAlone)
{
    ASSERT_TRUE(
        Run("advices = { {guid = 0x72, title = 't', condition = function () return 1 end} }"));
    cKWRefPtr<cVYRRewardAdvice> advice(new cVYRRewardAdvice());
    ASSERT_TRUE(advice->Load(1));
    // The advice is already loaded when its entry goes, so the trigger finds no condition to run.
    ASSERT_TRUE(Run("advices = {}"));
    EXPECT_FALSE(advice->EvaluateTrigger());
    EXPECT_TRUE(civic.records.empty());
    EXPECT_EQ(system->GetContextAdvice(), nullptr);
}

// The first answer 1 names the reward building in the advice's subject: its price and its
// monthly cost, as the building development simulator keeps them for the reward's GUID (the
// building's own id). A building the advice does not unlock, and a GUID of no building, give
// the subject no figures.
TEST_F(RewardAdvice, TheFiredAdvicesSubjectCarriesTheRewardBuildingsPriceAndUpkeep)
{
    cVYRBuildingCatalogue& catalogue = cVYRBuildingCatalogue::Get();
    // The catalogue is shared by the whole process, so it is emptied before and after the test.
    catalogue.Clear();
    // The monthly amounts 30 and 12 add up to the 42 expected as upkeep below; 2500 is the price.
    // The flag tells whether an advice unlocks the building.
    const auto building = [](bool reward)
    {
        cKWRefPtr<cKWPropertyHolder> exemplar(new cKWPropertyHolder());
        SetPropertyBool(exemplar, 0xea3209f8, reward);
        SetPropertySint64(exemplar, 0x49cac341, 2500);
        SetPropertySint64Array(exemplar, 0xea54d286, {30, 12});
        return exemplar;
    };
    catalogue.RegisterBuilding(0x5a4e7a01, {0x6534284a, 0x5a4e0001, 0x5a4e7a01}, building(true));
    catalogue.RegisterBuilding(0x5a4e7a02, {0x6534284a, 0x5a4e0001, 0x5a4e7a02}, building(false));
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> development(new cVYRBuildingDevelopmentSimulator());
    gVYRCachedCitySubsystems[kVYRSubsystemBuildingDevelopmentSimulator] = development.get();
    const struct
    {
        Uint32 guid;
        Uint32 price, upkeep;
    } cases[] = {{0x5a4e7a01, 2500, 42}, {0x5a4e7a02, 0, 0}, {0x5a4e7a03, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.guid);
        civic.records.clear();
        // The GUID goes in as a decimal number, so 0x5a4e7a01 is written 1515092481.
        ASSERT_TRUE(Run("advices = { {guid = " + std::to_string(c.guid) +
                        ", title = 't', condition = function () return 1 end} }"));
        cKWRefPtr<cVYRRewardAdvice> advice(new cVYRRewardAdvice());
        ASSERT_TRUE(advice->Load(1));
        ASSERT_TRUE(advice->EvaluateTrigger());
        cIVYRAdviceSubject* subject = advice->GetSubject();
        ASSERT_NE(subject, nullptr);
        EXPECT_EQ(subject->GetValue1(), c.price);
        EXPECT_EQ(subject->GetValue2(), c.upkeep);
        advice->Shutdown();
    }
    Uint32 record[3] = {};
    EXPECT_TRUE(development->FindBuildingRewardRecord(0x5a4e7a01, record));
    EXPECT_EQ(record[2], 0x5a4e7a01u) << "the advice that offers the building";
    EXPECT_FALSE(development->FindBuildingRewardRecord(0x5a4e7a02, record));
    gVYRCachedCitySubsystems[kVYRSubsystemBuildingDevelopmentSimulator] = nullptr;
    catalogue.Clear();
}

} // namespace
