// The lot developer's building lights: a walk over the shuffled buildings, a batch every 200 ms,
// or every building at once when the clock is fixed at the time the message announces.
#include "advisors/cIVYR24HourClock.h"
#include "app/cIVYRAnimationTickManager.h"
#include "framework/cKWMessage.h"
#include "tests/advisors/24HourClockDefaults.h"
#include "tests/simulation/LotDeveloperFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

class cLightsClock final : public cStandIn<c24HourClockDefaults>
{
public:
    Uint32 GetHour() const override { return 0; }
    Uint32 GetMinute() const override { return 0; }
    Uint32 GetMode() const override { return mode; }
    Uint32 mode = kVYRClockModeCycle;
};

class cBuildingLightsTest : public cLotDeveloperTest
{
protected:
    void SetUp() override
    {
        cLotDeveloperTest::SetUp();
        testCity->subsystems[kVYRSubsystem24HourClock] = &clock;
        CacheCitySubsystems();
        Simulator();
    }
    // Buildings on lots of their own, registered in order.
    void Build(Uint32 count)
    {
        // Sixteen lots to a row keeps each building on a cell of its own: with i = 17 the lot is
        // at x 1, z 1.
        for (Uint32 i = 0; i < count; ++i)
            Register(Stand(AddLot(static_cast<Uint8>(i % 16), static_cast<Uint8>(i / 16), 1, 1),
                           0x7001));
    }
    // A removal only tells the developer. The building stays in the fixture's list, which keeps it
    // alive and still counted by Lit().
    void Register(const cKWRefPtr<cVYRBuildingOccupant>& building, bool insert = true)
    {
        if (insert)
            buildings.push_back(building);
        cKWRefPtr<cKWMessage> message(
            new cKWMessage(insert ? kVYRMessageInsertOccupant : kVYRMessageRemoveOccupant));
        message->SetData(3, kVYROccupantTypeBuilding);
        message->SetObject(2, building->GetOccupant());
        developer->DoMessage(message);
    }
    // A word of 0 announces night and 1 announces day.
    void Night(Uint32 word = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageDayNightChange));
        message->SetData(2, word);
        developer->DoMessage(message);
    }
    // The default lies just over the 200 ms between steps, so one plain call makes one step. The
    // result says whether the developer took the tick.
    bool Tick(Uint32 microseconds = 201000)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAnimationTick));
        message->SetData(2, microseconds);
        return developer->DoMessage(message);
    }
    Uint32 Lit() const
    {
        return static_cast<Uint32>(std::count_if(buildings.begin(), buildings.end(),
                                                 [](const auto& b) { return b->IsLit(); }));
    }
    // The refresh is queued rather than delivered at once, so a recorder added after the event
    // still hears it. The recorder lives on the stack and its reference counts do nothing, so it
    // has to be unregistered before returning.
    Uint32 Refreshes()
    {
        struct sRecorder final : cIKWMessageTarget
        {
            bool QueryInterface(Uint32, void**) override { return false; }
            Uint32 AddRef() override { return 1; }
            Uint32 Release() override { return 1; }
            bool DoMessage(cIKWMessage*) override
            {
                ++heard;
                return true;
            }
            Uint32 heard = 0;
        } recorder;
        messages->AddTarget(&recorder, kVYRMessagePostViewRefresh);
        messages->ProcessQueue(1000);
        messages->RemoveTarget(&recorder, kVYRMessagePostViewRefresh);
        return recorder.heard;
    }

    cLightsClock clock;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings;
};

} // namespace

TEST_F(cBuildingLightsTest, ANightWalkSwitchesEightBuildingsAStep)
{
    Developer();
    Build(20);
    EXPECT_FALSE(Tick()) << "idle, the tick is not taken";
    Night();
    EXPECT_EQ(developer->GetWalkMode(), 2u);
    // A new developer's time since the last step is 200 ms already.
    EXPECT_TRUE(Tick(1000));
    EXPECT_EQ(Lit(), 8u);
    EXPECT_TRUE(Tick(150000));
    EXPECT_EQ(Lit(), 8u) << "150 ms is not yet a step";
    // Steps of eight over 20 buildings give 8, 16 and 20; the last step takes the four that remain
    // and ends the walk.
    const Uint32 expected[] = {16, 20};
    for (Uint32 lit : expected)
    {
        EXPECT_TRUE(Tick());
        EXPECT_EQ(Lit(), lit);
    }
    EXPECT_EQ(developer->GetWalkMode(), 0u);
    EXPECT_EQ(Refreshes(), 0u);
}

TEST_F(cBuildingLightsTest, AFixedNightClockSwitchesEveryBuildingInOneMessage)
{
    Developer();
    Build(20);
    clock.mode = kVYRClockModeNightOnly;
    Night(1);
    EXPECT_EQ(developer->GetWalkMode(), 1u) << "day begins: a walk, the clock is not at day";
    // The day walk from the previous message is still running here, and the immediate switch has
    // to end it as well as light everything.
    Night(0);
    EXPECT_EQ(Lit(), 20u);
    EXPECT_EQ(developer->GetWalkMode(), 0u);
    EXPECT_EQ(Refreshes(), 1u);
}

TEST_F(cBuildingLightsTest, RemovalsAndRegistrationsDuringAWalkNeitherSkipNorRepeat)
{
    Developer();
    Build(20);
    Night();
    EXPECT_TRUE(Tick());
    ASSERT_EQ(developer->GetBuildingCursor(), 8u);
    // The list is shuffled: remove the building under the cursor and one before it.
    const cKWRefPtr<cIVYRBuildingOccupant> under = developer->GetBuildings()[8];
    const cKWRefPtr<cIVYRBuildingOccupant> before = developer->GetBuildings()[3];
    const auto find = [&](cIVYRBuildingOccupant* b)
    {
        return *std::find_if(buildings.begin(), buildings.end(),
                             [&](const auto& kept) { return kept.get() == b; });
    };
    const cKWRefPtr<cIVYRBuildingOccupant> next = developer->GetBuildings()[9];
    // Removing the building under the cursor leaves the cursor at 8, where the list has closed up
    // and the next building now stands.
    Register(find(under), false);
    EXPECT_EQ(developer->GetBuildings()[developer->GetBuildingCursor()], next);
    // An entry before the cursor moves the rest down by one, so the cursor has to drop from 8 to 7
    // or the walk would skip a building.
    Register(find(before), false);
    EXPECT_EQ(developer->GetBuildingCursor(), 7u);
    EXPECT_EQ(developer->GetBuildings()[7], next);

    Register(Stand(AddLot(20, 20, 1, 1), 0x7001));
    EXPECT_FALSE(buildings.back()->IsLit()) << "the default state";
    while (developer->GetWalkMode() != 0)
        Tick();
    EXPECT_FALSE(under->IsLit()) << "removed before its turn";
    for (const auto& b : developer->GetBuildings())
        EXPECT_TRUE(b->IsLit()) << "every building still listed was reached";
    // Twenty built, two removed and one added during the walk leaves 19.
    EXPECT_EQ(developer->GetBuildings().size(), 19u);
}

TEST_F(cBuildingLightsTest, ABatchOfNoneKeepsTheWalkRunning)
{
    Developer();
    Build(3);
    developer->SetLightsBatchSize(0);
    Night();
    // Four ticks of 201 ms are each a due step, so the ticks are taken although no building
    // changes and the walk never reaches its end.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Tick());
    EXPECT_EQ(Lit(), 0u);
    EXPECT_EQ(developer->GetWalkMode(), 2u);
}
