/*
 * Puts a ground automaton on two neighbouring street pieces and checks how it takes up a path,
 * moves along it, keeps its distance, obeys lights and states, and saves itself. SetUp builds the
 * pieces with their paths, sets the global city and links the car to a manager; TearDown takes the
 * car off its path before the city goes. Many tests begin with StartOnPath or SetPath, which enter
 * the car in the map's list for the piece, and then call a movement or state step with a time in
 * milliseconds. Distance is speed times time: 0.01 m/ms for 1000 ms is 10 m.
 */
#include "automata/VYRAutomataGlobals.h"
#include "automata/base/cVYRAutomataStateTemplate.h"
#include "automata/ground/VYRGroundTuning.h"
#include "city/VYRCityGlobals.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Two street pieces side by side along +x at z = 24, cells (1, 1) and (2, 1), the second
// turning to +z as well.
class cGroundAutomatonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city->SetCitySize(256.0f, 256.0f);
        city->map = &map;
        SetVYRCity(city);
        // The middle point splits this straight path into two segments of 8 m, so that the segment
        // index has something to count. Path 2 to 0 runs the other way at z = 20, and path 0 to 1
        // has a single point, too few to start on.
        west.Path(PathKey(kGroundCar, 0, 2), {{16, 0, 24}, {24, 0, 24}, {32, 0, 24}});
        west.Path(PathKey(kGroundCar, 2, 0), {{32, 0, 20}, {16, 0, 20}});
        west.Path(PathKey(kGroundCar, 0, 1), {{16, 0, 24}});
        east.Path(PathKey(kGroundCar, 0, 2), {{32, 0, 24}, {48, 0, 24}});
        east.Path(PathKey(kGroundCar, 0, 3), {{32, 0, 24}, {40, 0, 32}});
        map.Add(west);
        map.Add(east);
        car->manager = manager.get();
        manager->SetDefaultTransportType(kGroundCar);
        car->SetSpeedNow(0.01f);
        VYRGetGroundTuning() = sVYRGroundTuning{};
    }
    void TearDown() override
    {
        car->SetPath(nullptr, 0, nullptr, false);
        car->GetPlannedPaths().clear();
        ClearVYRCity(city);
    }
    std::vector<cIKWUnknown*> Listed(cGroundPiece& piece)
    {
        std::vector<cIKWUnknown*> out;
        for (const auto& a : map.FindPiece(&piece)->automata)
            out.push_back(a.get());
        return out;
    }
    // An automaton has more than one interface, and the conversion to cIKWUnknown has to go
    // through the same one as the pointers in the list, or the same object could compare as
    // different.
    cIKWUnknown* Self(cGroundKind& kind) { return static_cast<cIVYRAutomaton*>(&kind); }

    cGroundMap map;
    cGroundPiece west{1, 1};
    cGroundPiece east{2, 1};
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cKWRefPtr<cVYRGroundAutomataManager> manager{new cVYRGroundAutomataManager()};
    cKWRefPtr<cGroundKind> car{new cGroundKind()};
};

void ExpectPoint(const Float32* p, Float32 x, Float32 y, Float32 z)
{
    EXPECT_NEAR(p[0], x, 1e-4f);
    EXPECT_NEAR(p[1], y, 1e-4f);
    EXPECT_NEAR(p[2], z, 1e-4f);
}

} // namespace

TEST_F(cGroundAutomatonTest, AnswersItsInterfaceAndStartsWithTheTableValues)
{
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    ASSERT_TRUE(car->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()));
    EXPECT_EQ(ground.get(), static_cast<cIVYRGroundAutomaton*>(car.get()));
    cKWRefPtr<cIVYRAutomaton> automaton;
    EXPECT_TRUE(car->QueryInterface(kVYRAutomatonIID, automaton.AsPPVoid()));
    EXPECT_EQ(car->GetLayer(), 7u);
    // Without a path both edge bytes of the key are 0xff, which the text below shows as 255-255.
    EXPECT_EQ(car->GetPathKey(), 0x0000ffffu);
    EXPECT_EQ(car->GetOccupantType(), 0x49d57875u);
    EXPECT_STREQ(car->GetStateText().c_str(), "layer: 7  lifespan: 0  edge: 255-255  State: 0  ");
}

TEST_F(cGroundAutomatonTest, StartsOnAPathAndMovesBetweenThePiecesLists)
{
    EXPECT_FALSE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 1), false)) << "one point";
    EXPECT_FALSE(car->StartOnPath(&west, PathKey(kGroundCar, 3, 1), false)) << "no such path";
    map.timers[{&west, 7, PathKey(kGroundCar, 0, 2)}] = 900;
    ASSERT_TRUE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 2), false));
    EXPECT_EQ((map.timers[{&west, 7, PathKey(kGroundCar, 0, 2)}]), 0u)
        << "the spawn timer restarts";
    Float32 p[3];
    car->GetPosition(p);
    ExpectPoint(p, 16, 0, 24);
    car->GetDestination(p);
    ExpectPoint(p, 24, 0, 24);
    EXPECT_EQ(Listed(west), std::vector<cIKWUnknown*>{Self(*car)});

    // SetPath changes the piece, the list and the key but does not move the car: it still stands
    // at x = 16 afterwards, although the new path begins at 32. StartOnPath is the call that also
    // puts it on the first point and aims it at the second.
    car->SetPath(&east, PathKey(kGroundCar, 0, 3), nullptr, true);
    EXPECT_TRUE(Listed(west).empty());
    EXPECT_EQ(Listed(east), std::vector<cIKWUnknown*>{Self(*car)});
    ASSERT_FALSE(map.removals.empty());
    EXPECT_EQ(map.removals.back(),
              std::make_pair<cIVYRNetworkOccupant*>(&west, PathKey(kGroundCar, 0, 2)))
        << "the old key goes with the removal";
    car->GetPosition(p);
    ExpectPoint(p, 16, 0, 24);

    car->SetPath(&east, PathKey(kGroundCar, 3, 3), nullptr, true);
    EXPECT_EQ(car->GetCurrentPath(), nullptr) << "a key without a path leaves none";
    EXPECT_EQ(car->GetPathInfo(), nullptr);
    EXPECT_EQ(car->GetPathKey(), PathKey(kGroundCar, 0, 3)) << "the key stays";
}

TEST_F(cGroundAutomatonTest, AdvancesAlongThePolylineFromTheStoredSegment)
{
    ASSERT_TRUE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 2), false));
    const cVYRPathRecord* path = car->GetCurrentPath();
    const Float32 from[3] = {16, 0, 24};
    Float32 out[3];
    Uint32 index = 0;
    Float32 rest = -1;
    // A distance equal to a segment ends on its end point and is not the end of the path.
    EXPECT_TRUE(car->AdvanceAlongPath(8.0f, from, out, path, &index, &rest));
    ExpectPoint(out, 24, 0, 24);
    EXPECT_EQ(index, 0u);
    // The index goes in and comes back moved on. It is still 0 here, so 12 m use up the 8 m of
    // segment 0 and go 4 m into segment 1, to x = 28.
    EXPECT_TRUE(car->AdvanceAlongPath(12.0f, from, out, path, &index, &rest));
    ExpectPoint(out, 28, 0, 24);
    EXPECT_EQ(index, 1u);
    // Past the end the point goes on along the last segment by what was left.
    index = 1;
    const Float32 near[3] = {28, 0, 24};
    // 4 of the 10 m lead from 28 to the end at 32. The other 6 come back in rest and also carry
    // the point on to 38.
    EXPECT_FALSE(car->AdvanceAlongPath(10.0f, near, out, path, &index, &rest));
    ExpectPoint(out, 38, 0, 24);
    EXPECT_FLOAT_EQ(rest, 6.0f);
    index = 7;
    EXPECT_FALSE(car->AdvanceAlongPath(3.0f, near, out, path, &index, &rest));
    EXPECT_FLOAT_EQ(rest, 3.0f) << "an index at the end walks nothing";
    ExpectPoint(out, 28, 0, 24);
}

TEST_F(cGroundAutomatonTest, FollowsThePathBySpeedFactorAndTime)
{
    ASSERT_TRUE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 2), false));
    car->SetSpeedNow(0.01f);
    west.height = 3.0f;
    // 10 m from 16 pass the middle point at 24 and end at 26, in segment 1. The path points have
    // height 0, so the 3 in the result comes from the piece.
    ASSERT_TRUE(car->FollowPath(1000.0f)) << "0.01 m/ms for a second";
    Float32 p[3];
    car->GetPosition(p);
    ExpectPoint(p, 26, 3, 24);
    west.height = 0.0f;
    car->Place(26, 0, 24);
    EXPECT_EQ(car->GetSegmentIndex(), 1u);
    EXPECT_FALSE(car->TestFlag(kVYRAutomatonFlagStopped));
    // Another 10 m: 6 to the end at 32 and 4 beyond it, to 36. The call still returns true;
    // arrival is read from HasReachedDestination.
    ASSERT_TRUE(car->FollowPath(1000.0f));
    car->GetPosition(p);
    EXPECT_NEAR(p[0], 36.0f, 1e-4f) << "past the end by the distance left";
    EXPECT_TRUE(car->HasReachedDestination());

    car->SetSpeedNow(0.0f);
    EXPECT_TRUE(car->FollowPath(1000.0f));
    EXPECT_TRUE(car->TestFlag(kVYRAutomatonFlagStopped));
}

TEST_F(cGroundAutomatonTest, ShiftsPathPointsSidewaysByTheLateralOffset)
{
    ASSERT_TRUE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 2), false));
    const struct
    {
        Uint32 key;
        Float32 offset;
        Float32 dx;
        Float32 dz;
    } cases[] = {
        {PathKey(kGroundCar, 0, 2), 0.00009f, 0, 0},
        {PathKey(kGroundCar, 0, 2), 2.0f, 0, -2},
        {PathKey(kGroundCar, 2, 0), 2.0f, 0, -2},
        {PathKey(kGroundCar, 0, 2), -1.5f, 0, 1.5f},
    };
    // A positive offset moves the point toward -z on path 0 to 2 and on path 2 to 0 alike, so its
    // sign does not turn with the direction of travel.
    for (const auto& c : cases)
    {
        car->SetPath(&west, c.key, nullptr, true);
        car->SetLateralOffset(c.offset);
        Float32 p[3] = {20, 0, 24};
        car->ApplyLateralOffset(p);
        EXPECT_NEAR(p[0], 20 + c.dx, 1e-4f) << std::hex << c.key << " " << c.offset;
        EXPECT_NEAR(p[2], 24 + c.dz, 1e-4f) << std::hex << c.key << " " << c.offset;
    }
}

TEST_F(cGroundAutomatonTest, TheTopStatesPathOffsetAddsToTheLateralOffset)
{
    ASSERT_TRUE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 2), false));
    car->SetPath(&west, PathKey(kGroundCar, 0, 2), nullptr, true);
    cVYRAutomataStateTemplate below;
    below.mStateId = 40;
    // The lower state's 5 is large enough to show if it were added: the first row expects 0.5 + 1
    // = 1.5, not 6.5. In the last row a state pushed without a template lies on top, and it hides
    // the 5 as well.
    below.mPathOffset = 5.0f;
    cVYRAutomataStateTemplate top;
    top.mStateId = 41;
    top.mPathOffset = 1.0f;
    struct sCase
    {
        const char* what;
        const cVYRAutomataStateTemplate* state;
        Float32 offset;
        Float32 dz;
    };
    const sCase cases[] = {
        {"only the top state counts", &top, 0.5f, -1.5f},
        {"a state's offset alone", &top, 0.0f, -1.0f},
        {"the two cancel out", &top, -1.0f, 0.0f},
        {"a state without parameters adds nothing", nullptr, 2.0f, -2.0f},
    };
    for (const sCase& c : cases)
    {
        car->ClearStates();
        ASSERT_TRUE(car->PushStateFromTemplate(&below, nullptr));
        if (c.state)
            ASSERT_TRUE(car->PushStateFromTemplate(c.state, nullptr));
        else
            ASSERT_TRUE(car->PushState(42, nullptr, -1.0f, false, 0, 0, nullptr));
        car->SetLateralOffset(c.offset);
        Float32 p[3] = {20, 0, 24};
        car->ApplyLateralOffset(p);
        EXPECT_NEAR(p[0], 20.0f, 1e-4f) << c.what;
        EXPECT_NEAR(p[2], 24.0f + c.dz, 1e-4f) << c.what;
    }
}

TEST_F(cGroundAutomatonTest, MovesStraightOnlyOverTheNetworkOfItsKind)
{
    car->Place(20, 0, 24);
    const Float32 unset[3] = {-1, -2, -3};
    car->SetDestination(unset);
    EXPECT_TRUE(car->MoveTowardDestination(100.0f));
    EXPECT_TRUE(car->HasReachedDestination()) << "a negative destination is arrival";

    map.ground = 2.0f;
    const Float32 along[3] = {30, 0, 24};
    car->SetDestination(along);
    // 0.01 * 100 = 1 m, from 20 to 21. The height of 2 comes from the map's ground, as there is no
    // path to give one.
    EXPECT_TRUE(car->MoveTowardDestination(100.0f));
    Float32 p[3];
    car->GetPosition(p);
    ExpectPoint(p, 21, 2, 24);
    EXPECT_FALSE(car->IsRemoving());

    // Cell (1, 2) has no road: the step is refused and the automaton leaves.
    const Float32 off[3] = {21, 0, 40};
    car->Place(21, 0, 31.5f);
    car->SetDestination(off);
    // One metre on from 31.5 is 32.5, which is in cell z = 2. The call returns true even though
    // the step is refused, so a caller has to look at IsRemoving to learn of it.
    EXPECT_TRUE(car->MoveTowardDestination(100.0f));
    car->GetPosition(p);
    EXPECT_FLOAT_EQ(p[2], 31.5f);
    EXPECT_TRUE(car->IsRemoving());

    // Rail automata ask for rail: the street refuses them.
    cKWRefPtr<cGroundKind> train(new cGroundKind());
    train->rail = true;
    train->SetSpeedNow(0.01f);
    train->Place(20, 0, 24);
    train->SetDestination(along);
    train->MoveTowardDestination(100.0f);
    EXPECT_TRUE(train->IsRemoving());

    cKWRefPtr<cGroundKind> edge(new cGroundKind());
    edge->SetSpeedNow(0.01f);
    edge->Place(255.5f, 0, 24);
    const Float32 beyond[3] = {300, 0, 24};
    edge->SetDestination(beyond);
    // 255.5 + 1 lies past the 256 m of the city. Here the call returns false and leaves the
    // automaton unmarked, unlike the refused step onto a cell without a road.
    EXPECT_FALSE(edge->MoveTowardDestination(100.0f)) << "the city's edge";
    EXPECT_FALSE(edge->IsRemoving());
}

TEST_F(cGroundAutomatonTest, FadesOutIntoATunnelAndInOutOfIt)
{
    cGroundPiece tunnelA{3, 1};
    cGroundPiece tunnelB{4, 1};
    for (cGroundPiece* t : {&tunnelA, &tunnelB})
    {
        t->flags |= kVYRNetworkFlagTunnel;
        t->tunnel = true;
        t->Path(PathKey(kGroundCar, 0, 2), {{48, 0, 24}, {64, 0, 24}});
        map.Add(*t);
    }
    const struct
    {
        cGroundPiece* from;
        cGroundPiece* to;
        Float32 target;
        Float32 seconds;
    } cases[] = {
        {&west, &tunnelA, 0.0f, 0.8f},
        {&tunnelA, &west, 1.0f, 0.1f},
        {&tunnelA, &tunnelB, 1.0f, 0.1f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cGroundKind> kind(new cGroundKind());
        kind->SetPath(c.from, PathKey(kGroundCar, 0, 2), nullptr, true);
        kind->StartFade(0.5f, 0.0f);
        kind->SetPath(c.to, PathKey(kGroundCar, 0, 2), nullptr, true);
        // This lets half of the fade time pass, seconds * 1000 / 2. StartFade with no duration has
        // put the level at 0.5, so it is now halfway to the target: 0.25 going into the tunnel,
        // 0.75 coming out. Moving from one tunnel piece to the next fades in as leaving does.
        kind->UpdateFade(c.seconds * 500.0f);
        EXPECT_NEAR(kind->GetFadeLevel(), (0.5f + c.target) / 2, 1e-4f) << c.seconds;
        kind->SetPath(nullptr, 0, nullptr, false);
    }
}

TEST_F(cGroundAutomatonTest, SnapsOntoTheNearestPathUnderIt)
{
    EXPECT_FALSE(car->SnapToNetwork()) << "the unset position";
    // From (27, 25) path 0 to 2 is 1 m away and path 2 to 0 is 5 m away. The car goes to the
    // closest point of the nearer one, (27, 24), which lies between the points at 24 and 32, hence
    // segment 1.
    car->Place(27, 0, 25);
    ASSERT_TRUE(car->SnapToNetwork());
    EXPECT_EQ(car->GetPathKey(), PathKey(kGroundCar, 0, 2));
    EXPECT_EQ(car->GetSegmentIndex(), 1u);
    Float32 p[3];
    car->GetPosition(p);
    ExpectPoint(p, 27, 0, 24);
    car->GetDirection(p);
    ExpectPoint(p, 1, 0, 0);
    car->Place(100, 0, 100);
    EXPECT_FALSE(car->SnapToNetwork()) << "no piece there";
}

TEST_F(cGroundAutomatonTest, IsPersistentByLifespanLayerClassOrHighway)
{
    cGroundPiece highway{5, 5, 1u << 2};
    highway.Path(PathKey(kGroundCar, 0, 2), {{80, 0, 88}, {96, 0, 88}});
    map.Add(highway);
    const struct
    {
        Uint32 layer;
        Uint8 lifespan;
        Uint32 flags;
        cGroundPiece* piece;
        bool persistent;
    } cases[] = {
        {7, 0, 0, nullptr, true}, {8, 0, 0, nullptr, true},        {3, 0, 0, nullptr, false},
        {3, 1, 0, nullptr, true}, {3, 0, 0x200000, nullptr, true}, {3, 0, 0, &highway, true},
        {3, 0, 0, &west, false},
    };
    // Layers 7 and 8 are persistent by themselves. On layer 3 a lifespan, the flag 0x200000 or a
    // highway piece is enough on its own, and the last row shows that an ordinary street piece
    // does not count.
    for (const auto& c : cases)
    {
        cKWRefPtr<cGroundKind> kind(new cGroundKind());
        kind->SetLayer(c.layer);
        kind->SetLifespan(c.lifespan);
        kind->SetFlag(c.flags, true);
        if (c.piece)
            kind->SetPath(c.piece, PathKey(kGroundCar, 0, 2), nullptr, true);
        EXPECT_EQ(kind->IsPersistent(), c.persistent) << c.layer << " " << int(c.lifespan);
        kind->SetPath(nullptr, 0, nullptr, false);
    }
}

TEST_F(cGroundAutomatonTest, ShowsLayerLifespanEdgeAndRouteInItsText)
{
    car->SetLayer(4);
    car->SetLifespan(2);
    car->SetPath(&west, PathKey(kGroundCar, 0, 2), nullptr, true);
    car->GetCellRoute().push_back({5, 9, 0});
    EXPECT_STREQ(car->GetStateText().c_str(),
                 "layer: 4  lifespan: 2  edge: 0-2 route: 5, 9 State: 0  ");
}

TEST_F(cGroundAutomatonTest, KeepsItsDistanceToTheAutomatonAhead)
{
    cKWRefPtr<cGroundKind> ahead(new cGroundKind());
    ahead->SetFlag(kVYRAutomatonFlagCollide, true);
    // The one ahead entered the piece first.
    ahead->SetPath(&west, PathKey(kGroundCar, 0, 2), nullptr, true);
    ASSERT_TRUE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 2), false));
    ahead->Place(26, 0, 24);
    car->SetLength(2.0f);
    car->SetColliding(true);
    ASSERT_EQ(car->GetAutomatonAhead(), static_cast<cIVYRAutomaton*>(ahead.get()));
    // Tail at 26, own length 2, gap 3: 16 + 2 + 3 short of 26.
    EXPECT_NEAR(car->GetClearDistance(), 26 - 16 - 2 - 3, 1e-4f);
    // The speed would allow 100 m, far past the end of the path, but the step is cut to the 5 m
    // that are clear: 16 + 5 = 21.
    ASSERT_TRUE(car->FollowPath(10000.0f));
    Float32 p[3];
    car->GetPosition(p);
    EXPECT_NEAR(p[0], 21.0f, 1e-4f) << "never farther than the clear distance";

    // Closer than minus its length: it removes itself, unless it follows a route.
    ahead->Place(21, 0, 24);
    // By the same sum the clear distance is now 21 - 21 - 2 - 3 = -5. With a special route and a
    // cell left on it the car stays; once that mark is off, the same call returns false and the
    // car is marked for removal.
    EXPECT_LT(car->GetClearDistance(), -car->GetRadius());
    car->SetSpecialRoute(true);
    car->GetCellRoute().push_back({1, 1, 0});
    EXPECT_TRUE(car->FollowPath(10.0f));
    EXPECT_FALSE(car->IsRemoving());
    car->SetSpecialRoute(false);
    EXPECT_FALSE(car->FollowPath(10.0f));
    EXPECT_TRUE(car->IsRemoving());
    ahead->SetPath(nullptr, 0, nullptr, false);
}

TEST_F(cGroundAutomatonTest, StopsForLightsAndWaitsInItsState)
{
    ASSERT_TRUE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 2), false));
    VYRGetGroundTuning().lightWaitSeconds = 2.0f;
    map.signal = 1;
    // The light sets the stop flag at once, but the wait state is pushed when the car has also
    // come to rest. Until then the clear distance runs to the end of the path, 32 - 16 = 16.
    car->UpdateTrafficControl();
    EXPECT_TRUE(car->TestFlag(kVYRGroundFlagStopLight));
    EXPECT_EQ(car->GetCurrentStateId(), 0u) << "still moving: no wait state yet";
    EXPECT_NEAR(car->GetClearDistance(), 16.0f, 1e-4f) << "the path's end is 16 away";
    car->SetFlag(kVYRAutomatonFlagStopped, true);
    car->UpdateTrafficControl();
    ASSERT_EQ(car->GetCurrentStateId(), kVYRGroundStateSignalWait);
    // The 2 seconds of the tuning become 2000 ms. After the first 1000 ms the time is not up and
    // the signal still holds; after the second the time is up and the signal is free, so the state
    // ends and both flags are cleared.
    EXPECT_FLOAT_EQ(car->GetCurrentState()->mDuration, 2000.0f);
    EXPECT_TRUE(car->UpdateSignalWaitState(1000.0f));
    map.signal = 0;
    EXPECT_FALSE(car->UpdateSignalWaitState(1000.0f)) << "the wait is over and the way free";
    EXPECT_EQ(car->GetCurrentStateId(), 0u);
    EXPECT_FALSE(car->TestFlag(kVYRGroundFlagStopLight | kVYRAutomatonFlagStopped));

    // Another control holds it without the wait state.
    map.signal = 4;
    car->SetFlag(kVYRAutomatonFlagStopped, true);
    car->UpdateTrafficControl();
    EXPECT_TRUE(car->TestFlag(kVYRGroundFlagStopLight));
    EXPECT_EQ(car->GetCurrentStateId(), 0u);
}

TEST_F(cGroundAutomatonTest, StopPointsOfItsTypeBeatTheLights)
{
    ASSERT_TRUE(car->StartOnPath(&west, PathKey(kGroundCar, 0, 2), false));
    // The edges in this key are 0 and 255, and the car on path 0 to 2 still finds the stop point,
    // so the 255 does not have to match the side where the car leaves.
    west.info->AddStopPoint({20, 0, 24}, VYRMakePathKey(kVYRPathKindStop, kGroundCar, 0, 255, 0));
    map.signal = 1;
    car->SetFlag(kVYRAutomatonFlagStopped | kVYRGroundFlagStopLight, true);
    const int asked = map.signalQueries;
    car->UpdateTrafficControl();
    EXPECT_EQ(map.signalQueries, asked) << "the lights are not asked";
    EXPECT_FALSE(car->TestFlag(kVYRGroundFlagStopLight));
    Float32 stop[3];
    ASSERT_TRUE(car->FindStopPoint(stop));
    ExpectPoint(stop, 20, 0, 24);
}

TEST_F(cGroundAutomatonTest, QueueWalkStopsAtFiftyOnACircularChain)
{
    cKWRefPtr<cGroundKind> other(new cGroundKind());
    for (cGroundKind* kind : {car.get(), other.get()})
    {
        kind->SetFlag(kVYRGroundFlagStopLight | kVYRAutomatonFlagStopped, true);
        kind->SetOccupantType(kVYRVehicleOccupantType);
        kind->manager = manager.get();
        kind->SetPath(&west, PathKey(kGroundCar, 0, 2), nullptr, true);
    }
    // Each of the two has the other ahead, so a walk along the chain would not meet a null and
    // needs a limit on its steps.
    car->SetAheadForTest(other.get());
    other->SetAheadForTest(car.get());
    // No trip counts: a limit of 0, and 50 in the queue is above it.
    EXPECT_FALSE(car->IsQueueWithinLimit());
    // With the loop opened the queue is two long. It passes although the limit is 0 here, so a
    // queue this short is accepted whatever the trip counts say.
    other->SetAheadForTest(nullptr);
    EXPECT_TRUE(car->IsQueueWithinLimit()) << "two are within any limit";
    car->SetAheadForTest(nullptr);
    other->SetPath(nullptr, 0, nullptr, false);
}

TEST_F(cGroundAutomatonTest, ClearsTrafficOfItsOwnTypeAround)
{
    car->SetOccupantType(kVYRVehicleOccupantType);
    car->SetPath(&west, PathKey(kGroundCar, 0, 2), nullptr, true);
    std::vector<cKWRefPtr<cGroundKind>> others;
    // The first two rows show that the car's own piece and the neighbouring one are both cleared.
    // The others differ from the first in one thing each: the occupant type, no self control, a
    // special route, the collision class. The car stands in the same list and must leave itself
    // out.
    const struct
    {
        cGroundPiece* piece;
        Uint32 type;
        Uint32 flags;
        bool cleared;
    } cases[] = {
        {&west, kVYRVehicleOccupantType, kVYRAutomatonFlagSelfControl, true},
        {&east, kVYRVehicleOccupantType, kVYRAutomatonFlagSelfControl, true},
        {&west, kVYRPedestrianOccupantType, kVYRAutomatonFlagSelfControl, false},
        {&west, kVYRVehicleOccupantType, 0, false},
        {&west, kVYRVehicleOccupantType,
         kVYRAutomatonFlagSelfControl | kVYRAutomatonFlagSpecialRoute, false},
        {&west, kVYRVehicleOccupantType,
         kVYRAutomatonFlagSelfControl | kVYRAutomatonFlagCollisionClass, false},
    };
    for (const auto& c : cases)
    {
        others.emplace_back(new cGroundKind());
        others.back()->SetOccupantType(c.type);
        others.back()->SetFlag(c.flags, true);
        others.back()->SetPath(c.piece, PathKey(kGroundCar, 0, 2), nullptr, true);
    }
    car->ClearTrafficAround(nullptr, 0);
    for (size_t i = 0; i < others.size(); ++i)
    {
        EXPECT_EQ(others[i]->IsRemoving(), cases[i].cleared) << i;
        others[i]->SetPath(nullptr, 0, nullptr, false);
    }
    EXPECT_FALSE(car->IsRemoving());
}

TEST_F(cGroundAutomatonTest, RecordKeepsItsFieldsAndRefusesDamage)
{
    cScratchSaveFile file;
    car->SetLayer(4);
    car->SetLifespan(9);
    car->SetPath(&west, PathKey(kGroundCar, 0, 2), nullptr, true);
    car->GetCellRoute() = {{1, 1, 7}, {2, 1, 0}};
    const std::vector<Uint8> saved = file.SaveRecord(*car);
    ASSERT_GE(saved.size(), 2u + 4 + 4 + 1 + 4 + 4 + 4 + 4 + 6);
    EXPECT_EQ(saved[0] | saved[1] << 8, 2);
    cKWRefPtr<cGroundKind> back(new cGroundKind());
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    EXPECT_EQ(back->GetLayer(), 4u);
    EXPECT_EQ(back->GetLifespan(), 9u);
    EXPECT_EQ(back->GetPathKey(), PathKey(kGroundCar, 0, 2));
    ASSERT_EQ(back->GetCellRoute().size(), 2u);
    EXPECT_EQ(back->GetCellRoute()[0].extra, 7u);
    // Equal bytes after a second save also cover the stored fields that have no check of their own
    // here.
    EXPECT_EQ(file.SaveRecord(*back), saved);

    std::vector<Uint8> later = saved;
    later[0] = 3;
    EXPECT_FALSE(file.LoadRecord(*back, &later)) << "another version";
    // The route count is the record's last count: one cell more than is there is refused.
    std::vector<Uint8> longer = saved;
    // The record ends with a 4-byte count and two cells of 3 bytes, so the count begins 10 bytes
    // from the end. A 3 there asks for 9 bytes where 6 are left.
    const size_t at = saved.size() - 6 - 4;
    ASSERT_EQ(longer[at], 2u);
    longer[at] = 3;
    EXPECT_FALSE(file.LoadRecord(*back, &longer));
    // The 3 is still in the low byte, so the count reads 0x80000003. It has to be refused before
    // it is used as a size.
    longer[at + 3] = 0x80;
    EXPECT_FALSE(file.LoadRecord(*back, &longer)) << "a huge count allocates nothing";
}

TEST_F(cGroundAutomatonTest, FindsItsPathAgainAfterLoading)
{
    car->Place(27, 0, 24);
    car->SetPath(&west, PathKey(kGroundCar, 0, 2), nullptr, true);
    car->SetSegmentForTest(40);
    // RestorePath looks the path up again by the stored key. The path has two segments and 40 is
    // neither of them, so the index is worked out from the position: x = 27 lies between the
    // points at 24 and 32.
    car->RestorePath();
    ASSERT_EQ(car->GetCurrentPath(), west.info->FindPath(PathKey(kGroundCar, 0, 2), nullptr));
    EXPECT_EQ(car->GetSegmentIndex(), 1u) << "an index past the end comes from the position";
    west.info->GetPathMap().erase(PathKey(kGroundCar, 0, 2));
    // With the path gone from the piece the lookup leaves the car without one. Update then takes
    // the straight way to the destination: 0.01 * 100 = 1 m, from 27 to 28.
    car->RestorePath();
    EXPECT_EQ(car->GetCurrentPath(), nullptr);
    Float32 to[3] = {30, 0, 24};
    car->SetDestination(to);
    car->SetSelfControlled(true);
    car->SetSpeedNow(0.01f);
    car->Update(0, 100.0f);
    Float32 p[3];
    car->GetPosition(p);
    EXPECT_NEAR(p[0], 28.0f, 1e-4f) << "without a path it moves straight";
}

TEST_F(cGroundAutomatonTest, BrakesInItsStateEvenWithoutAPath)
{
    car->Place(20, 0, 24);
    car->SetSelfControlled(true);
    // Pushing the state leaves the speed at 0.01; the stop itself comes in UpdateState. As there
    // is no path to brake along, that step marks the car as stopped and keeps it where it is.
    ASSERT_TRUE(car->PushState(kVYRGroundStateBraking, nullptr, 0.0f, false, 0, 0, nullptr));
    EXPECT_FLOAT_EQ(car->GetSpeed(), 0.01f) << "braking eases the speed down";
    EXPECT_TRUE(car->UpdateState(100.0f));
    Float32 p[3];
    car->GetPosition(p);
    ExpectPoint(p, 20, 0, 24);
    EXPECT_TRUE(car->TestFlag(kVYRAutomatonFlagStopped));
    car->SetFlag(kVYRGroundFlagStopLight, true);
    // Leaving the braking state clears the stop-light flag too, although the test set it
    // separately, so the car is not held once the state is over.
    ASSERT_TRUE(car->PopState());
    EXPECT_FALSE(car->TestFlag(kVYRGroundFlagStopLight | kVYRAutomatonFlagStopped));
}

TEST_F(cGroundAutomatonTest, TheDriveStateWatchesAroundTheAutomatonAndDropsItsRoute)
{
    car->Place(40, 0, 56);
    car->SetSpecialRoute(true);
    car->GetCellRoute() = {{2, 3, 0}};
    // The state adds its area through the manager that SetUp linked to the car, and centres it on
    // the car's own cell: 40 / 16 gives 2 and 56 / 16 gives 3. It also ends the route the car was
    // following.
    ASSERT_TRUE(car->PushState(kVYRGroundStateDrive, nullptr, 0.0f, false, 0, 0, nullptr));
    ASSERT_EQ(manager->GetWatchAreas().size(), 1u);
    const cVYRWatchArea& area = manager->GetWatchAreas().front();
    EXPECT_EQ(area.centreX, 2);
    EXPECT_EQ(area.centreZ, 3);
    EXPECT_EQ(area.radius, 5);
    // The area goes when the state is popped, not by running out of time, hence the largest Uint32
    // as its remaining time.
    EXPECT_EQ(area.remainingMs, 0xffffffffu) << "it only follows";
    EXPECT_FALSE(area.registered);
    EXPECT_FALSE(car->HasSpecialRoute());
    EXPECT_TRUE(car->GetCellRoute().empty());
    // The reference area points into the manager's list, so it must not be read after this call,
    // which removes the entry.
    ASSERT_TRUE(car->PopState());
    EXPECT_TRUE(manager->GetWatchAreas().empty());
}
