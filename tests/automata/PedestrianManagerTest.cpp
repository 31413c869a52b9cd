#include "automata/pedestrians/VYRCrowdMessages.h"
#include "automata/pedestrians/cVYRPedestrian.h"
#include "automata/pedestrians/cVYRPedestrianManager.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "tests/automata/PedestrianStandIns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// The city holds a plain pointer while the fixture owns the manager, so the pointer is cleared
// before the manager goes. The manager in turn goes before the base shuts down the occupant
// manager and the message server.
class cPedManagerTest : public cPedFixture
{
protected:
    void SetUp() override
    {
        cPedFixture::SetUp();
        city->pedestrians = manager.get();
    }
    void TearDown() override
    {
        city->pedestrians = nullptr;
        manager.Reset();
        cPedFixture::TearDown();
    }
    // A pedestrian of the manager's list at the point.
    cPedWalker* Add(Float32 x, Float32 z)
    {
        cKWRefPtr<cPedWalker> walker(new cPedWalker());
        walker->SetFlag(kVYRGroundFlagIgnorePaths, true);
        EXPECT_TRUE(manager->AddAutomaton(walker.get()));
        walker->Place(x, 0.0f, z);
        // The manager's list keeps the walker alive once the local reference is gone, so the
        // pointer holds only until the list is emptied.
        return walker.get();
    }
    cKWRefPtr<cPedManager> manager{new cPedManager()};
};

} // namespace

TEST_F(cPedManagerTest, IsTheGroundManagerSetUpForPedestrians)
{
    EXPECT_EQ(manager->GetExemplarType(), 23u);
    EXPECT_EQ(manager->GetDefaultGroup(), 0x4001u);
    EXPECT_EQ(manager->GetDefaultClassId(), kVYRPedestrianCID);
    EXPECT_EQ(manager->GetClassID(), kVYRPedestrianManagerCID);
    std::vector<Uint32> layers;
    for (const auto& layer : manager->GetSpawnLayers())
    {
        layers.push_back(layer.layer);
        EXPECT_EQ(layer.accumulatedMs, 0.0f);
    }
    EXPECT_EQ(layers, (std::vector<Uint32>{1, 7, 8}));
    cKWRefPtr<cIKWUnknown> asked;
    EXPECT_TRUE(manager->QueryInterface(kVYRPedestrianManagerCID, asked.AsPPVoid()));
    EXPECT_TRUE(manager->QueryInterface(kVYRAutomataManagerIID, asked.AsPPVoid()));
}

TEST_F(cPedManagerTest, MakesPedestriansUntilItsLimit)
{
    manager->SetLimitNow(2);
    // Null asks the manager to make the pedestrian itself; a limit of 2 lets two such calls
    // through and refuses the third.
    EXPECT_TRUE(manager->AddAutomaton(nullptr));
    EXPECT_TRUE(manager->AddAutomaton(nullptr));
    EXPECT_EQ(manager->GetAutomataCount(), 2u);
    EXPECT_FALSE(manager->AddAutomaton(nullptr)) << "at the limit";
    EXPECT_EQ(manager->GetAutomataCount(), 2u) << "nothing made";
    const cIVYRAutomaton* first = manager->GetAutomata().front().get();
    cKWRefPtr<cIKWUnknown> asked;
    EXPECT_TRUE(
        const_cast<cIVYRAutomaton*>(first)->QueryInterface(kVYRPedestrianCID, asked.AsPPVoid()));
}

TEST_F(cPedManagerTest, SettingsScaleTheTunedCount)
{
    const Uint32 tuned = manager->GetTuning().pedestrianLimit;
    // The limit is the tuned count times the multiplier, rounded to the nearest, 0 for a negative
    // or NaN and 5000 at most. Converting a float outside the integer's range is undefined in C++,
    // so the bounds have to be applied before the conversion.
    const struct
    {
        Float32 multiplier;
        Uint8 zoom;
        Uint32 limit;
    } cases[] = {
        {1.0f, 3, tuned},
        {0.5f, 2, static_cast<Uint32>(std::lround(tuned * 0.5f))},
        {0.0f, 1, 0},
        {-2.0f, 1, 0},
        {std::numeric_limits<Float32>::quiet_NaN(), 1, 0},
        {std::numeric_limits<Float32>::infinity(), 1, 5000},
        {1e30f, 1, 5000},
    };
    for (const auto& c : cases)
    {
        manager->ApplyPedestrianSettings(c.multiplier, c.zoom);
        EXPECT_EQ(manager->GetMaxAutomata(), c.limit) << c.multiplier;
        EXPECT_EQ(manager->GetMinVisibleZoom(), c.zoom - 1) << "the settings count from 1";
    }
}

TEST_F(cPedManagerTest, ACrowdEventTurnsThoseStrictlyInsideItsRadius)
{
    // The walkers stand about 4.9, 5 and 6 from the centre, so a radius of 5 counts one and leaves
    // out the one exactly on it. The largest radius must count all three: squared in 32 bits it
    // would wrap to 1 and count none.
    const struct
    {
        Uint32 radius;
        bool nearIgnores;
        Uint32 count;
    } cases[] = {{5, false, 1}, {5, true, 0}, {0, false, 0}, {0xffffffff, false, 3}};
    for (const auto& c : cases)
    {
        manager->SetLimitNow(10);
        manager->RemoveAllAutomata();
        cPedWalker* inside = Add(54.9f, 50);
        Add(55.0f, 50);
        Add(56.0f, 50);
        inside->SetFlag(kVYRAutomatonFlagIgnoreAttractors, c.nearIgnores);
        cKWRefPtr<cPedWalker> centre(new cPedWalker());
        centre->Place(50, 0, 50);
        // Listens before the event goes in, since the answer is posted and Take delivers it.
        cPedHeard heard({kVYRMessageCrowdReactionResult});
        cKWRefPtr<cKWMessage> event = KWCreateMessage(kVYRMessageCrowdReactionEvent);
        event->SetObject(2, static_cast<cIVYROccupant*>(centre.get()));
        event->SetData1(7);
        event->SetData2(c.radius);
        EXPECT_TRUE(manager->DoMessage(event));
        const auto results = heard.Take();
        ASSERT_EQ(results.size(), 1u) << c.radius;
        EXPECT_EQ(results[0].data1, 7u);
        EXPECT_EQ(results[0].data2, c.count) << c.radius << " " << c.nearIgnores;
        EXPECT_EQ(inside->GetReactionState(), c.count > 0 ? 1u : 0u);
    }
}

TEST_F(cPedManagerTest, ACrowdEventWithoutAnOccupantPostsNothing)
{
    manager->SetLimitNow(10);
    cPedWalker* near = Add(1, 1);
    cPedHeard heard({kVYRMessageCrowdReactionResult});
    cKWRefPtr<cKWMessage> event = KWCreateMessage(kVYRMessageCrowdReactionEvent);
    // The walker at (1, 1) is well within 100 of the origin, so taking the missing occupant for
    // one at the origin would turn it.
    event->SetData2(100);
    EXPECT_TRUE(manager->DoMessage(event));
    EXPECT_TRUE(heard.Take().empty());
    EXPECT_EQ(near->GetReactionState(), 0u);
}

TEST_F(cPedManagerTest, ACompletedBuildingQueuesItsGroupsWithTheirCounts)
{
    manager->SetLimitNow(10);
    cKWRefPtr<cPedWalker> building(new cPedWalker());
    building->properties = new cKWExemplar();
    cIKWPropertyHolder* set = building->GetPropertyHolder();
    EXPECT_TRUE(manager->CountOccupantGroups(building.get()));
    EXPECT_TRUE(manager->GetSpawnRequests().empty()) << "without the group property";
    SetPropertyUint32Array(set, 0xe9aee3dc, {0x100, 0x200, 0x300});
    // Counts pair with groups by index: the first group gets 4, the other two have no count and
    // get 1.
    SetPropertyUint8Array(set, 0xe9aee3dd, {4});
    EXPECT_TRUE(manager->CountOccupantGroups(building.get()));
    const auto& requests = manager->GetSpawnRequests();
    ASSERT_EQ(requests.size(), 3u);
    const Uint32 counts[3] = {4, 1, 1};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(requests[i].group, 0x100u * (i + 1));
        EXPECT_EQ(requests[i].count, counts[i]) << "a missing count queues 1";
        EXPECT_EQ(requests[i].target.get(), static_cast<cIVYROccupant*>(building.get()));
        EXPECT_EQ(requests[i].mode, 0);
        EXPECT_EQ(requests[i].side, 2);
        EXPECT_EQ(requests[i].flags, 2u | 0x2000000u);
    }
    // With no pedestrians a limit of 0 is already reached; the call still succeeds and the three
    // earlier requests stay.
    manager->SetLimitNow(0);
    EXPECT_TRUE(manager->CountOccupantGroups(building.get()));
    EXPECT_EQ(manager->GetSpawnRequests().size(), 3u) << "none queued at the limit";
}

TEST_F(cPedManagerTest, HearsCrowdEventsWhileInitialised)
{
    ASSERT_TRUE(manager->Init());
    EXPECT_TRUE(manager->Init()) << "again";
    EXPECT_EQ(manager->GetMaxAutomata(), manager->GetTuning().pedestrianLimit);
    EXPECT_EQ(manager->GetMinVisibleZoom(), manager->GetTuning().pedestrianMinZoom);
    cKWRefPtr<cPedWalker> centre(new cPedWalker());
    cPedHeard heard({kVYRMessageCrowdReactionResult});
    const auto post = [&]
    {
        cKWRefPtr<cKWMessage> event = KWCreateMessage(kVYRMessageCrowdReactionEvent);
        event->SetObject(2, static_cast<cIVYROccupant*>(centre.get()));
        messages->Post(event, false);
    };
    // The manager has no walkers and the event no radius, yet an answer still comes. Exactly one
    // also shows that the second Init did not make the manager answer twice.
    post();
    messages->ProcessQueue(100);
    EXPECT_EQ(heard.Take().size(), 1u);
    ASSERT_TRUE(manager->Shutdown());
    post();
    messages->ProcessQueue(100);
    EXPECT_TRUE(heard.Take().empty()) << "unregistered";
}
