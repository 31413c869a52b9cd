/*
 * Tests how strikes begin, last and end in the buildings of a service, running each case once for
 * schools and once for health through a parameter. Striker() places a building that can strike,
 * Check() runs the monthly check on a chosen day, and StrikeDay() and Striking() read the state of
 * the building and of the service. Strikes() returns the messages posted since its last call, so a
 * bare call to it discards what came before.
 */
#include "tests/simulation/ResidentialFixture.h"

#include <gtest/gtest.h>

namespace
{

struct sStrikeKind
{
    // Selects the service in the helpers below, so the other fields of a row must belong to that
    // same service.
    bool school;
    Uint32 type;
    Uint32 strikeGroup;
    Uint32 capacity;
    Uint32 level;
    Uint32 check;
    Uint32 message;
    const char* controller;
};

constexpr sStrikeKind kSchoolStrikes = {
    true,         kGradeSchool, kSchoolStrikeGroup,      kSchoolCapacity,
    kSchoolLevel, kSchoolCheck, kVYRMessageSchoolStrike, "striking_education"};
constexpr sStrikeKind kHealthStrikes = {
    false,        kClinic,      kHealthStrikeGroup,      kHealthCapacity,
    kHealthLevel, kHealthCheck, kVYRMessageHealthStrike, "striking_health"};

// Holds what differs between the services behind Kind(), so that the test bodies need no branch of
// their own.
class ResidentialStrikes : public cResidentialTest, public testing::WithParamInterface<sStrikeKind>
{
protected:
    // The simulator is created after the base set-up, and the helpers use it without a null check.
    void SetUp() override
    {
        cResidentialTest::SetUp();
        Residential();
    }
    const sStrikeKind& Kind() const { return GetParam(); }
    // A building of the service in the strike group, filed into its type list.
    cVYRBuildingOccupant& Striker(Sint32 x, Float32 level, std::vector<Uint32> extra = {})
    {
        // The groups are complete before Insert(), because the simulator files a building by the
        // groups it finds.
        cVYRBuildingOccupant& building = ServiceBuilding(x, 4, {Kind().type, Kind().strikeGroup});
        for (Uint32 group : extra)
            building.AddToGroup(group);
        SetPropertyUint32(building.GetPropertyHolder(), Kind().capacity, 10);
        BudgetItems(building, Kind().school);
        Insert(building);
        FilePending();
        // Set last, so that neither inserting nor filing can leave another level in the building.
        SetPropertyFloat32(building.GetPropertyHolder(), Kind().level, level);
        return building;
    }
    // Into the type lists without a check.
    void FilePending()
    {
        (Kind().school ? residential->GetEducation() : residential->GetHealth())
            .MovePendingBuildings();
    }
    // The monthly check on the day.
    void Check(Uint32 day)
    {
        // The day is set first because a strike that begins stores it. The check belongs to stage
        // 0, so a single Day() from there runs it without the rest of the pass.
        dated.day = day;
        residential->SetStage(0);
        Day();
    }
    static Uint32 StrikeDay(cVYRBuildingOccupant& building)
    {
        // Zero stands for no strike, so tests must not run a check on day 0.
        Uint32 day = 0;
        GetPropertyUint32(building.GetPropertyHolder(), kStrikeDay, day);
        return day;
    }
    bool Striking() const
    {
        return Kind().school ? residential->IsSchoolStrike() : residential->IsHealthStrike();
    }
    bool ForceEnd()
    {
        return Kind().school ? residential->EndSchoolStrike() : residential->EndHealthStrike();
    }
    Float32 Chance()
    {
        // No chance is negative, so a getter that left its output untouched would be noticed.
        Float32 chance = -1.0f;
        if (Kind().school)
            residential->GetSchoolStrikeChance(&chance);
        else
            residential->GetHealthStrikeChance(&chance);
        return chance;
    }
    static cIKWUnknown* Object(cVYRBuildingOccupant& building)
    {
        // The route through cIVYROccupant fixes which base pointer is compared with the one in the
        // posted message.
        return static_cast<cIVYROccupant*>(&building);
    }
};

TEST_P(ResidentialStrikes, ABuildingAtLevelZeroStrikesOneDrawInFive)
{
    // A seed whose first draw from [0, 100) falls below 20, and one whose draw does not.
    Uint32 seeds[2] = {};
    bool found[2] = {};
    // Searches for the seeds instead of fixing them, so the test does not rest on particular
    // numbers of the generator.
    for (Uint32 seed = 1; seed < 1000 && !(found[0] && found[1]); ++seed)
    {
        cPXRandom random(seed);
        // Serves as an index too: entry 1 keeps a seed that draws below 20, entry 0 one that does
        // not.
        const bool below = random.RangeDouble(0.0, 100.0) < 20.0;
        if (!found[below])
        {
            found[below] = true;
            seeds[below] = seed;
        }
    }
    ASSERT_TRUE(found[0] && found[1]);
    cVYRBuildingOccupant& building = Striker(2, 0.0f);
    // Seeded after the building is placed and right before the check, so that the building gets
    // the first draw.
    residential->GetRandom().Seed(seeds[0]);
    Check(200);
    EXPECT_EQ(StrikeDay(building), 0u) << "a draw of 20 or more";
    residential->GetRandom().Seed(seeds[1]);
    Check(230);
    EXPECT_EQ(StrikeDay(building), 230u);
    EXPECT_TRUE(Striking());
    EXPECT_EQ(controllers.log, (std::vector<std::string>{std::string("add ") + Kind().controller}));
    EXPECT_EQ(controllers.at.at(static_cast<cIVYROccupant*>(&building)), Kind().controller);
}

TEST_P(ResidentialStrikes, OneBeginForTwoBuildingsAndAnEndAfterTheLongestDays)
{
    // At level 1.0 the strike curve gives 100 %: each building begins.
    cVYRBuildingOccupant& first = Striker(2, 1.0f);
    cVYRBuildingOccupant& second = Striker(6, 1.0f);
    // Has capacity and budget items like the others, so only the missing group keeps it from
    // striking.
    cVYRBuildingOccupant& outside = ServiceBuilding(10, 4, {Kind().type});
    SetPropertyUint32(outside.GetPropertyHolder(), Kind().capacity, 10);
    BudgetItems(outside, Kind().school);
    Insert(outside);
    FilePending();
    Strikes();
    Check(300);
    std::vector<cBudgetRecorder::sPosted> posted = Strikes();
    // Two buildings begin, but the service posts once, with 1 for a beginning and the first
    // building as its object.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, Kind().message);
    EXPECT_EQ(posted[0].words[1], 1u);
    EXPECT_EQ(posted[0].object2, Object(first));
    EXPECT_EQ(StrikeDay(first), 300u);
    EXPECT_EQ(StrikeDay(second), 300u);
    EXPECT_EQ(StrikeDay(outside), 0u) << "not in the strike group";

    // The check value stays below the end level: day 310 goes on, day 311 ends both.
    for (cVYRBuildingOccupant* b : {&first, &second})
        SetPropertyFloat32(b->GetPropertyHolder(), Kind().check, 0.5f);
    // 310 - 300 = 10 days is still within the default limit of 10; one day later 11 exceeds it.
    Check(310);
    EXPECT_EQ(StrikeDay(first), 300u);
    EXPECT_TRUE(Strikes().empty());
    Check(311);
    EXPECT_EQ(StrikeDay(first), 0u);
    EXPECT_EQ(StrikeDay(second), 0u);
    EXPECT_FALSE(Striking());
    posted = Strikes();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].words[1], 0u);
    // The length of the strike in days: 311 - 300.
    EXPECT_EQ(posted[0].words[2], 11u);
    EXPECT_EQ(posted[0].object2, nullptr);
    EXPECT_EQ(controllers.at.count(static_cast<cIVYROccupant*>(&first)), 0u);
}

TEST_P(ResidentialStrikes, ACheckValueAtTheEndLevelEndsTheStrikeEarly)
{
    cVYRBuildingOccupant& building = Striker(2, 1.0f);
    Check(400);
    ASSERT_EQ(StrikeDay(building), 400u);
    // Exactly the default end level, so reaching it is enough. After one day the limit of 10 days
    // cannot be the cause.
    SetPropertyFloat32(building.GetPropertyHolder(), Kind().check, 0.9f);
    Check(401);
    // The level still gives 100 %, so this also shows that the check which ends a strike does not
    // begin it anew.
    EXPECT_EQ(StrikeDay(building), 0u);
    EXPECT_FALSE(Striking());
}

TEST_P(ResidentialStrikes, AForcedEndPostsOnlyWhileAStrikeRuns)
{
    cVYRBuildingOccupant& building = Striker(2, 1.0f);
    Strikes();
    EXPECT_FALSE(ForceEnd());
    EXPECT_TRUE(Strikes().empty());
    Check(500);
    Strikes();
    // Only the date moves and no check runs, so the strike ends by force alone, after 507 - 500 =
    // 7 days.
    dated.day = 507;
    EXPECT_TRUE(ForceEnd());
    std::vector<cBudgetRecorder::sPosted> posted = Strikes();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].words[2], 7u);
    EXPECT_FALSE(Striking());
    EXPECT_EQ(StrikeDay(building), 500u) << "the building's own strike goes on";
}

TEST_P(ResidentialStrikes, TheChanceThatSomeBuildingStrikesAtTheNextCheck)
{
    // With no buildings the product of the chances not to strike is 1, which leaves 1 - 1 = 0.
    EXPECT_FLOAT_EQ(Chance(), 0.0f);
    Striker(2, 0.0f);
    cVYRBuildingOccupant& half = Striker(6, 0.5f);
    // 20 % and 60 %: 1 - 0.8 x 0.4.
    EXPECT_NEAR(Chance(), 0.68f, 1e-6f);
    residential->GetRandom().Seed(1);
    // At 100 % this building begins whatever the other one draws, so a strike is sure to run after
    // the check.
    SetPropertyFloat32(half.GetPropertyHolder(), Kind().level, 1.0f);
    Check(600);
    EXPECT_FLOAT_EQ(Chance(), 1.0f) << "while a strike runs";
}

// The last argument names each instance, and such names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Services, ResidentialStrikes,
                         testing::Values(kSchoolStrikes, kHealthStrikes),
                         [](const testing::TestParamInfo<sStrikeKind>& info)
                         { return info.param.school ? "Schools" : "Health"; });

} // namespace
