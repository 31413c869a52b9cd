/*
 * Drives the street-riding avatar through whole trips in a small fake city and checks what it
 * publishes to the Lua table `mypell`. The fixture registers a dispatch manager and a simulator,
 * caches a fake view and creates the avatar; tests that score the surroundings also call
 * AddNeighbourhood before a trip begins. BeginStreetTrip takes a carrier placed at a known cell,
 * and the fakes answer from their public members while noting what they were asked. Results are
 * read back through Field and FieldText, which republish the table first, or directly from the
 * avatar, its marker and the carrier. The later tests cover the ride tool, creation by class id,
 * and reading and writing the avatar's record.
 */
#include "app/cIVYRAnimationTickManager.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "advisors/avatars/cVYRMyStreetPell.h"
#include "advisors/avatars/cVYRMyStreetPellRideTool.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cVYRGroundAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYRDisasterLayer.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/markers/cVYRMarkerManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/DispatchManagerStandIn.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/StandIn.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/PollutionStandIn.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The local area size of 7 decides the rectangles and the disaster limits expected further down,
// so changing it means recalculating those.
const char* const kStreetScript =
    "game = {} tuning_constants = { MYPELL_TRIP_LOCAL_AREA_SIZE = 7 }"
    " advisors = { {id = 30, advice_type = 40, caption = 'Street', name = 'Rider'} }"
    " advices = {}";

// Hands out a real marker manager, so a marker id held by the avatar can be looked up as a record.
class cStreetMarkers : public cDispatchManagerStandIn
{
public:
    cVYRMarkerManager* GetMarkerManager() override { return markers.get(); }
    cKWRefPtr<cVYRMarkerManager> markers{new cVYRMarkerManager()};
};

class cStreetCrime final : public cStandIn<cIVYRCrimeSimulator>
{
public:
    cIVYRZurGrid* GetCrimeGrid() override { return grid.get(); }
    Sint32 GetAverageCrime() override { return 0; }
    Uint32 GetCrimeCount() override { return 0; }
    bool GetCrimeHotSpot(Uint8*, Sint32*, Sint32*) override { return false; }
    cIKWUnknown* FindNearestAutomaton(Float32, Float32, Float32, Float32) override
    {
        return nullptr;
    }
    cIKWUnknown* FindNearestIdleBuilding(Float32, Float32, Float32, Float32) override
    {
        return nullptr;
    }
    bool GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>&) override { return false; }
    bool SetIncidentHandled(Uint32, Uint8) override { return false; }
    Uint8 GetIncidentHandled(Uint32) override { return 0; }
    Uint32 GetCrimeMapKind() override { return 0; }
    // Null until AddNeighbourhood fills it, so a test must do that before it sets a cell.
    cKWRefPtr<cVYRZurGrid<Uint8>> grid;
};

class cStreetPollution final : public cPollutionStandIn
{
public:
    // Only kind 0 has a grid; a request for another kind gets null and would not see the value a
    // test put in `air`.
    cIVYRZurGridSint16* GetPollutionGrid(Uint32 kind) override
    {
        return kind == 0 ? air.get() : nullptr;
    }
    cKWRefPtr<cVYRZurGrid<Sint16>> air;
};

class cStreetTraffic final : public cPellTraffic
{
public:
    cIVYRZurGridUint8* GetCongestionByteGrid() const override { return congestion.get(); }
    // The travel time multiplier of cell (2, 3); 1.0 elsewhere. Notes the mode it was asked for.
    Float32 GetCongestionFactor(Sint32 x, Sint32 z, Uint32 mode) const override
    {
        askedMode = mode;
        return x == 2 && z == 3 ? factor : 1.0f;
    }
    cKWRefPtr<cVYRZurGrid<Uint8>> congestion;
    Float32 factor = 1.0f;
    // Starts at a value outside the modes 0 to 9 that the trips report, so a factor that was never
    // asked for fails the comparison. It is mutable because the getter that records it is const.
    mutable Uint32 askedMode = 0xffff;
};

// Lists no lots and notes the rectangle it was asked for.
class cStreetZones final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    // Each call adds one rectangle, so the length of `rects` also counts how often the
    // surroundings were scored. The answer of 0 makes the area one without buildings.
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                         bool) const override
    {
        rects.push_back({x1, z1, x2, z2});
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    mutable std::vector<std::vector<Sint32>> rects;
};

// A pedestrian or vehicle of the groups the test gives, standing where it is put.
class cStreetCarrier final : public cVYRGroundAutomaton
{
public:
    cStreetCarrier() : cVYRGroundAutomaton(0, {}) {}
    cVYRGroundAutomataManager* GetManager() const override { return nullptr; }
    bool IsRailAutomaton() const override { return false; }
    // Sets the position and the bounds together so that they agree: Place(40, 56) gives x from 39
    // to 41 and z from 55 to 57. The height in mPosition[1] is left as it was.
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[2] = z;
        // The bounds its model would give it.
        const Float32 minimum[3] = {x - 1.0f, -1.0f, z - 1.0f};
        const Float32 maximum[3] = {x + 1.0f, 1.0f, z + 1.0f};
        std::copy(minimum, minimum + 3, mBoundsMin);
        std::copy(maximum, maximum + 3, mBoundsMax);
    }
};

// A view whose current control and ground point are the test's.
class cStreetView final : public cView3DWinDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The view is a member of the fixture, which alone decides its lifetime, so the counts are
    // constant and Release deletes nothing.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // The point is written even when there is no ground; the return value says whether it counts.
    bool PickWorldPoint(Sint32, Sint32, Float32 (&point)[3], Uint32) override
    {
        for (int i = 0; i < 3; ++i)
            point[i] = ground[i];
        return hasGround;
    }
    bool PickAtHeight(Sint32, Sint32, Float32, Float32 (&)[3]) override { return false; }
    bool PickOccupant(Sint32, Sint32, cIVYROccupantFilter*, cIVYROccupant** out) override
    {
        *out = under;
        // The occupant is handed out with a reference of its own, which the caller has to release.
        if (under)
            under->AddRef();
        return under != nullptr;
    }
    cVYRViewInputControl* GetCurrentInputControl() const override { return current; }
    bool PopInputControl(bool) override
    {
        ++pops;
        // The raw pointer is cleared before the reference, because dropping `tool` may destroy the
        // control that `current` points to.
        current = nullptr;
        tool = nullptr;
        return true;
    }
    Uint32 GetCameraRotation() const override { return 0; }
    bool PushInputControl(cVYRViewInputControl* made, Uint32 toolMode) override
    {
        // This reference keeps the control alive; `current` only points to it.
        tool = made;
        current = made;
        mode = toolMode;
        return true;
    }

    cKWRefPtr<cIKWUnknown> tool;
    cVYRViewInputControl* current = nullptr;
    Uint32 mode = 0;
    int pops = 0;
    bool hasGround = false;
    Float32 ground[3] = {0.0f, 0.0f, 0.0f};
    // What the cursor is over.
    cIVYROccupant* under = nullptr;
};

// Cells of 16 metres, as the grids map world positions.
class cStreetCity final : public cPellTestCity
{
public:
    // With 16 metre cells a position of 40 falls in cell 2 (40 / 16 = 2.5) and 56 in cell 3 (56 /
    // 16 = 3.5), which is why so many tests fill cell (2, 3).
    Float32 GetCellSizeX() const override { return 16.0f; }
    Float32 GetCellSizeZ() const override { return 16.0f; }
};

// Its stopwatch within the test's reach, so that a wait of seconds takes none.
class cClockedStreetPell final : public cVYRMyStreetPell
{
public:
    using cVYRMyStreetPell::StreetTimer;
};

// Carries nothing but its kind. The tests keep these objects on the stack, so the reference calls
// do not manage their lifetime.
class cStreetDisaster final : public cIVYRDisaster
{
public:
    explicit cStreetDisaster(Uint32 kind) : mKind(kind) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    Uint32 GetKind() override { return mKind; }

private:
    Uint32 mKind;
};

// The disasters under way, each at its cell.
class cStreetDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    struct sEntry
    {
        // Not owned: the disaster must outlive its entry in the list.
        cStreetDisaster* disaster;
        Sint32 x, z;
    };
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    Uint32 GetDisasterCount() const override { return static_cast<Uint32>(entries.size()); }
    // The index is not checked and must be below GetDisasterCount. Each fetch is counted so that a
    // test can tell how far a walk over the list went.
    cIVYRDisaster* GetDisaster(Uint32 index, Sint32& x, Sint32& z) const override
    {
        ++asked;
        x = entries[index].x;
        z = entries[index].z;
        return entries[index].disaster;
    }
    std::vector<sEntry> entries;
    mutable Uint32 asked = 0;
};

class MyStreetPellTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        ASSERT_TRUE(Run(kStreetScript));
        MakeSystem();
        city.subsystems.push_back({kVYRSubsystemDispatchManager, &dispatch});
        city.subsystems.push_back({kVYRSubsystemSimulator, &simulator});
        // The city and the view are in place before the avatar is made, so both can be found from
        // Init onwards.
        SetVYRCity(&city);
        VYRSetCachedView3DWin(&view);
        pell = new cClockedStreetPell();
        ASSERT_TRUE(pell->Init(1));
    }
    void TearDown() override
    {
        // The tool is let go while the avatar still exists, and the view leaves the cache before
        // the trip is ended, so the calls after that no longer find it there.
        view.tool = nullptr;
        VYRSetCachedView3DWin(nullptr);
        // Many tests have ended their trip already, so ending one when none is under way has to be
        // harmless.
        pell->EndStreetTrip();
        pell->Shutdown();
        pell = nullptr;
        // The objects the table gave the scripts go with the advisor system's last collection.
        Run("mypell = nil");
        // The city stays set until the avatar has been shut down and released.
        ClearVYRCity(&city);
        cAdvisorFixture::TearDown();
    }
    // The text of the string object the field holds; "<none>" for anything else.
    std::string FieldText(const std::string& name)
    {
        // The table is only as fresh as its last publication, so it is published again before each
        // probe.
        pell->PublishScriptTable();
        // The stack height is saved here and restored below, whichever of the checks in between
        // fails.
        const int top = lua->GetTop();
        lua->DoString(("_probe_ = mypell." + name).c_str());
        lua->GetGlobal("_probe_");
        std::string text = "<none>";
        // The tag is compared before the pointer is used, because user data of another type would
        // be misread by the casts that follow.
        if (lua->IsUserData(-1) && lua->GetTag(-1) == system->GetLuaTag(1))
            if (auto* object = static_cast<cIKWUnknown*>(lua->ToTaggedPointer(-1)))
                text = static_cast<cIKWString*>(object)->ToChar();
        lua->SetTop(top);
        // Clearing the global keeps it from holding on to the string object after the probe.
        lua->DoString("_probe_ = nil");
        return text;
    }
    // The city's three simulators that the neighbourhood needs, with a grid each.
    void AddNeighbourhood()
    {
        // The grids are made here rather than with the members, so a test that skips this call has
        // neither the grids nor the simulators that serve them.
        traffic.congestion = Grid<Uint8>();
        pollution.air = Grid<Sint16>();
        crime.grid = Grid<Uint8>();
        city.subsystems.push_back({kVYRSubsystemTrafficSimulator, &traffic});
        city.subsystems.push_back({kVYRSubsystemPollutionSimulator, &pollution});
        city.subsystems.push_back({kVYRSubsystemCrimeSimulator, &crime});
        city.subsystems.push_back({kVYRSubsystemLotManager, &zones});
    }
    template <typename T>
    static cKWRefPtr<cVYRZurGrid<T>> Grid()
    {
        cKWRefPtr<cVYRZurGrid<T>> grid(new cVYRZurGrid<T>());
        grid->Init();
        grid->SetCellSize(1);
        return grid;
    }
    cKWRefPtr<cStreetCarrier> Carrier(Uint32 group)
    {
        // The carrier stands on cell (2, 3). The caller's reference keeps it alive, so tests hold
        // it in a local for as long as they ride it.
        cKWRefPtr<cStreetCarrier> carrier(new cStreetCarrier());
        carrier->AddToGroup(group);
        carrier->Place(40.0f, 56.0f);
        return carrier;
    }
    std::string Field(const std::string& name)
    {
        // Publishes first, so the value reflects the latest call on the avatar. A field that was
        // never set reads as "nil", which differs from a field reset to "0".
        pell->PublishScriptTable();
        return lua.Eval("mypell." + name);
    }

    // The city's subsystem list holds plain pointers to the members below it, so they have to live
    // for as long as the city is set.
    cStreetCity city;
    cStreetMarkers dispatch;
    cFakeSimulator simulator;
    cStreetTraffic traffic;
    cStreetPollution pollution;
    cStreetCrime crime;
    cStreetZones zones;
    cStreetView view;
    // SetUp puts a cClockedStreetPell in here, and the test that moves the stopwatch relies on
    // that for its cast.
    cKWRefPtr<cVYRMyStreetPell> pell;
};

TEST_F(MyStreetPellTest, CarrierGroupsGiveTheTripFieldStateAndMode)
{
    struct sCase
    {
        // A group decides the field, the mode and the kind of state. Two groups may share a
        // result, as 0x4201 and 0x4215 both give the train in mode 3, while the unknown 0x7777 has
        // no field and gives mode 9.
        Uint32 group;
        const char* field;
        Uint32 mode;
        bool vehicle;
    };
    const sCase cases[] = {
        {0x4001, "trip_on_foot", 0, false},    {0x420b, "trip_in_car", 1, true},
        {0x4200, "trip_on_bus", 2, true},      {0x4201, "trip_on_train", 3, true},
        {0x4215, "trip_on_train", 3, true},    {0x422d, "trip_on_elevated_train", 7, true},
        {0x422e, "trip_on_monorail", 8, true}, {0x7777, nullptr, 9, false},
    };
    for (const sCase& entry : cases)
    {
        cKWRefPtr<cStreetCarrier> carrier = Carrier(entry.group);
        EXPECT_TRUE(pell->BeginStreetTrip(carrier.get()));
        EXPECT_TRUE(pell->IsRiding());
        EXPECT_EQ(pell->GetStreetTripMode(), entry.mode) << std::hex << entry.group;
        if (entry.field)
            EXPECT_EQ(Field(entry.field), "1") << entry.field;
        const Uint32 state = pell->GetState();
        // A vehicle may be bound either way, so both states are accepted. A walker must be in the
        // state for elsewhere, and an unknown carrier in none.
        if (entry.vehicle)
            EXPECT_TRUE(state == kMyPellStateToWork || state == kMyPellStateToHome) << state;
        else
            EXPECT_EQ(state, entry.field ? kMyPellStateElsewhere : kMyPellStateNone);
        EXPECT_EQ(Field("state"), std::to_string(state));
        EXPECT_EQ(Field("wealth"), "2");
        EXPECT_EQ(Field("trip_in_transit"), "1");
        // A carrier of no known kind is still marked.
        EXPECT_NE(pell->GetMarkerId(), -1) << std::hex << entry.group;
        // Beginning the trip also changes the carrier itself: it gets the drive state flag and a
        // lifespan of 0xff.
        EXPECT_TRUE(carrier->TestFlag(kVYRGroundFlagDriveState));
        EXPECT_EQ(carrier->GetLifespan(), 0xff);
        EXPECT_TRUE(pell->EndStreetTrip());
    }
}

TEST_F(MyStreetPellTest, ANewTripClearsTheFieldsOfTheLastOne)
{
    cKWRefPtr<cStreetCarrier> walker = Carrier(0x4001);
    cKWRefPtr<cStreetCarrier> bus = Carrier(0x4200);
    pell->BeginStreetTrip(walker.get());
    // The second trip begins without ending the first, so BeginStreetTrip itself has to replace
    // the old carrier and its fields.
    pell->BeginStreetTrip(bus.get());
    EXPECT_EQ(Field("trip_on_foot"), "0");
    EXPECT_EQ(Field("trip_on_bus"), "1");
    EXPECT_EQ(pell->GetCarrier(), bus.get());
}

TEST_F(MyStreetPellTest, EndingATripTakesTheMarkerAndTheListenerAway)
{
    cKWRefPtr<cStreetCarrier> carrier = Carrier(0x4001);
    pell->BeginStreetTrip(carrier.get());
    // The id is copied while the trip lasts, since ending it puts the avatar's own id back to -1.
    const Sint32 marker = pell->GetMarkerId();
    ASSERT_NE(marker, -1);
    EXPECT_NE(dispatch.markers->FindRecord(static_cast<Uint32>(marker)), nullptr);
    pell->EndStreetTrip();
    EXPECT_EQ(static_cast<Uint32>(pell->GetMarkerId()), 0xffffffffu);
    EXPECT_FALSE(pell->IsRiding());
    EXPECT_EQ(pell->GetState(), kMyPellStateNone);
    // The carrier's events no longer reach the avatar.
    pell->BeginStreetTrip(carrier.get());
    pell->EndStreetTrip();
    // Kind 2 is one that ends a ride while a trip is under way; sent after the trip, it must leave
    // the avatar idle.
    carrier->SendEvent(2, 0);
    EXPECT_FALSE(pell->IsRiding());
}

TEST_F(MyStreetPellTest, ANullCarrierOnlyEndsTheTrip)
{
    cKWRefPtr<cStreetCarrier> carrier = Carrier(0x4001);
    pell->BeginStreetTrip(carrier.get());
    // Null is accepted and answered with true, although no new trip starts.
    EXPECT_TRUE(pell->BeginStreetTrip(nullptr));
    EXPECT_FALSE(pell->IsRiding());
    EXPECT_EQ(pell->GetMarkerId(), -1);
}

TEST_F(MyStreetPellTest, CarrierEventsEndTheRideOnlyForArrivalEndAndProgress)
{
    // Kinds 2, 3 and 5 end the ride; 1, 7 and 9 leave it running.
    const std::pair<Uint32, bool> cases[] = {{1, false}, {2, true},  {3, true},
                                             {5, true},  {7, false}, {9, false}};
    for (const auto& [kind, ends] : cases)
    {
        cKWRefPtr<cStreetCarrier> carrier = Carrier(0x420b);
        pell->BeginStreetTrip(carrier.get());
        carrier->SendEvent(kind, 0);
        EXPECT_EQ(pell->IsRiding(), !ends) << kind;
        // Needed for the kinds that leave the ride running, so that the next case starts without a
        // trip.
        pell->EndStreetTrip();
    }
}

TEST_F(MyStreetPellTest, ClearingTheMarkerKeepsTheCarrierForTheNextDispatch)
{
    cKWRefPtr<cStreetCarrier> carrier = Carrier(0x4001);
    // The tool is started first so that clearing the marker has an input control to pop.
    ASSERT_TRUE(pell->StartRideTool());
    pell->BeginStreetTrip(carrier.get());
    pell->ClearMarkerAndBalloons();
    EXPECT_EQ(pell->GetCarrier(), carrier.get());
    EXPECT_EQ(pell->GetMarkerId(), -1);
    EXPECT_EQ(view.pops, 1) << "the ride tool is dropped";
    // No carrier is passed here: the dispatch builds a new marker and the walker's state from the
    // carrier that was kept.
    EXPECT_TRUE(pell->BeginDispatch());
    EXPECT_NE(pell->GetMarkerId(), -1);
    EXPECT_EQ(pell->GetState(), kMyPellStateElsewhere);
}

TEST_F(MyStreetPellTest, NeighbourhoodValuesComeFromTheCarriersPlace)
{
    AddNeighbourhood();
    // (40, 56) lies in cell (2, 3).
    traffic.congestion->SetCellValue(2, 3, 77);
    // The three grids get different values so that a mix-up would show. A negative one has to keep
    // its sign, and the crime value of 200 must be read as unsigned.
    pollution.air->SetCellValue(2, 3, -12);
    crime.grid->SetCellValue(2, 3, 200);
    // A ratio of 2.7 tells truncation from rounding: the field must read 2, not 3.
    traffic.factor = 2.7f;
    cKWRefPtr<cStreetCarrier> carrier = Carrier(0x4200);
    pell->BeginStreetTrip(carrier.get());
    EXPECT_EQ(Field("trip_traffic_congestion"), "77");
    EXPECT_EQ(Field("trip_time_ratio"), "2") << "truncated";
    EXPECT_EQ(traffic.askedMode, pell->GetStreetTripMode());
    EXPECT_EQ(Field("trip_pollution_air"), "-12");
    EXPECT_EQ(Field("trip_crime"), "200");
    EXPECT_EQ(Field("trip_wait_length"), "0");
    // The local area of size 7 is 7 x 7 cells around the carrier's, edges included.
    ASSERT_FALSE(zones.rects.empty());
    // Half of 7 is 3 whole cells to each side of (2, 3): x runs from 2 - 3 = -1 to 2 + 3 = 5, and
    // z from 3 - 3 = 0 to 3 + 3 = 6. The -1 shows that the request is not clamped to the city's
    // edge.
    EXPECT_EQ(zones.rects.back(), (std::vector<Sint32>{-1, 0, 5, 6}));
    for (const char* field : {"trip_distress1_p", "trip_distress2_p", "trip_distress3_p",
                              "trip_wealth_low_p", "trip_wealth_med_p", "trip_wealth_high_p",
                              "trip_landmark_nearby", "trip_landmark_funding_p"})
        EXPECT_EQ(Field(field), "0") << field << " with no building in the area";
    EXPECT_EQ(FieldText("trip_landmark_name"), "");
}

TEST_F(MyStreetPellTest, AMissingSimulatorSkipsTheNeighbourhood)
{
    cKWRefPtr<cStreetCarrier> carrier = Carrier(0x4200);
    pell->BeginStreetTrip(carrier.get());
    EXPECT_EQ(Field("trip_traffic_congestion"), "nil");
    EXPECT_EQ(Field("trip_landmark_nearby"), "nil");
    // Without the simulators the fields stay unset, but the trip itself goes ahead and is marked.
    EXPECT_NE(pell->GetMarkerId(), -1);
}

TEST_F(MyStreetPellTest, PausedTicksRefreshAtMostEveryThreeSeconds)
{
    AddNeighbourhood();
    cKWRefPtr<cStreetCarrier> carrier = Carrier(0x4200);
    pell->BeginStreetTrip(carrier.get());
    // Beginning the trip has already scored the surroundings, so the later checks count from here.
    const size_t asked = zones.rects.size();
    simulator.paused = true;
    cKWRefPtr<cKWMessage> tick(new cKWMessage(kVYRMessageAnimationTick));
    pell->DoMessage(tick.get());
    EXPECT_EQ(zones.rects.size(), asked) << "the stopwatch started with Init";
    auto& timer = static_cast<cClockedStreetPell&>(*pell).StreetTimer();
    // Moves the stopwatch past the limit of three seconds without waiting.
    timer.SetElapsedTime(3.5f);
    pell->DoMessage(tick.get());
    EXPECT_EQ(zones.rects.size(), asked + 1) << "past three seconds the trip is scored again";
    pell->DoMessage(tick.get());
    EXPECT_EQ(zones.rects.size(), asked + 1) << "and the stopwatch starts over";
    // A running simulation refreshes by its own days, not by the ticks.
    timer.SetElapsedTime(3.5f);
    // The stopwatch is past the limit again, so the running simulation is the only thing that can
    // hold back the refresh.
    simulator.paused = false;
    pell->DoMessage(tick.get());
    EXPECT_EQ(zones.rects.size(), asked + 1);
}

TEST_F(MyStreetPellTest, DisastersInTheLocalAreaAreNearbyByKind)
{
    AddNeighbourhood();
    cStreetDisasters disasters;
    city.subsystems.push_back({kVYRSubsystemDisasterLayer, &disasters});
    cStreetDisaster fire(kVYRDisasterKindFire);
    cStreetDisaster riot(kVYRDisasterKindRiot);
    cStreetDisaster toxic(kVYRDisasterKindToxic);
    // The carrier stands on cell (2, 3); the local area of size 7 runs from (-1, 0) to (5, 6).
    const struct
    {
        std::vector<cStreetDisasters::sEntry> entries;
        const char* fire;
        const char* riot;
        const char* any;
    } cases[] = {
        {{}, "0", "0", "0"},
        {{{&fire, 6, 3}, {&riot, 2, 7}, {&toxic, -2, 0}}, "0", "0", "0"},
        {{{&toxic, 5, 6}}, "0", "0", "1"},
        {{{&fire, -1, 0}, {&toxic, 9, 9}}, "1", "0", "1"},
        {{{&riot, 2, 3}, {&fire, 40, 40}}, "0", "1", "1"},
    };
    // The second case puts each disaster one cell outside: x 6 is above 5, z 7 above 6 and x -2
    // below -1. The next two use the corners (5, 6) and (-1, 0), which count as inside. A toxic
    // disaster has no field of its own and shows only in the one for any disaster.
    for (const auto& c : cases)
    {
        disasters.entries = c.entries;
        cKWRefPtr<cStreetCarrier> carrier = Carrier(0x4200);
        pell->BeginStreetTrip(carrier.get());
        // `c` is a reference into the array, so the pointer difference is the index of the case.
        const size_t at = &c - cases;
        EXPECT_EQ(Field("trip_fire_nearby"), c.fire) << at;
        EXPECT_EQ(Field("trip_riot_nearby"), c.riot) << at;
        EXPECT_EQ(Field("trip_any_disaster_nearby"), c.any) << at;
        pell->EndStreetTrip();
    }
    // The walk stops once a fire and a riot were both found.
    disasters.entries = {{&riot, 0, 0}, {&fire, 1, 1}, {&toxic, 2, 2}};
    // The cases above have added to the count, so it starts again from zero for this walk.
    disasters.asked = 0;
    cKWRefPtr<cStreetCarrier> carrier = Carrier(0x4200);
    pell->BeginStreetTrip(carrier.get());
    // The riot and the fire fill the first two entries, so the third is never fetched.
    EXPECT_EQ(disasters.asked, 2u);
    EXPECT_EQ(Field("trip_any_disaster_nearby"), "1");
}

TEST_F(MyStreetPellTest, RideToolOffersRideablePedestriansAndRefusesMarkedOnes)
{
    cKWRefPtr<cStreetCarrier> walker = Carrier(0x4001);
    cKWRefPtr<cStreetCarrier> car = Carrier(0x420b);
    cKWRefPtr<cStreetCarrier> ending = Carrier(0x4001);
    // This carrier has the same group as the walker, so the flag alone is what makes the tool
    // refuse it.
    ending->SetFlag(1, true);
    // The second argument limits the choice to pedestrians: the walker passes with it set, the car
    // only without it.
    EXPECT_EQ(cVYRMyStreetPellRideTool::RideableAutomaton(walker->GetOccupant(), true),
              static_cast<cIVYRAutomaton*>(walker.get()));
    EXPECT_EQ(cVYRMyStreetPellRideTool::RideableAutomaton(car->GetOccupant(), false),
              static_cast<cIVYRAutomaton*>(car.get()));
    EXPECT_EQ(cVYRMyStreetPellRideTool::RideableAutomaton(car->GetOccupant(), true), nullptr)
        << "near the ground point only pedestrians";
    EXPECT_EQ(cVYRMyStreetPellRideTool::RideableAutomaton(ending->GetOccupant(), false), nullptr);

    EXPECT_FALSE(VYRStartStreetPellRide()) << "subject 30 is a plain advisor here";
    ASSERT_TRUE(pell->StartRideTool());
    ASSERT_NE(view.current, nullptr);
    EXPECT_EQ(view.mode, 2u);
    EXPECT_EQ(view.current->GetId(), cVYRMyStreetPellRideTool::kControlId);
}

TEST_F(MyStreetPellTest, ClickRidesTheCandidateUnlessItsExemplarForbidsIt)
{
    cKWRefPtr<cVYROccupantManager> occupants(new cVYROccupantManager());
    // That is 1024 metres a side, or 64 cells of 16, which leaves room for the walker at (40, 56).
    occupants->SetSize(64 * 16, 64 * 16);
    occupants->Init();
    city.subsystems.push_back({kVYRSubsystemOccupantManager, occupants.get()});
    cKWRefPtr<cStreetCarrier> walker = Carrier(0x4001);
    // The tool looks for pedestrians near the ground point through the occupant manager, so the
    // walker must be inserted to be found.
    ASSERT_TRUE(occupants->InsertOccupant(walker->GetOccupant(), 0));
    ASSERT_TRUE(pell->StartRideTool());
    // The view's own reference keeps the tool alive, so this plain pointer stays usable after
    // `current` is cleared below.
    auto* tool = static_cast<cVYRMyStreetPellRideTool*>(view.current);

    // Nothing under the cursor: no candidate, and the click does nothing.
    EXPECT_TRUE(tool->OnMouseMove(1, 1, 0));
    EXPECT_EQ(tool->GetCandidate(), nullptr);
    // The click is still answered with true although no ride starts.
    EXPECT_TRUE(tool->OnMouseDown(1, 1, 0));
    EXPECT_FALSE(pell->IsRiding());

    // A pedestrian within the box around the ground point.
    view.hasGround = true;
    // The point (42, 54) lies 2 metres from the walker on each axis and outside its bounds of 39
    // to 41 and 55 to 57, so only a search box around the point can reach it.
    view.ground[0] = 42.0f;
    view.ground[2] = 54.0f;
    EXPECT_TRUE(tool->OnMouseMove(1, 1, 0));
    EXPECT_EQ(tool->GetCandidate(), static_cast<cIVYRAutomaton*>(walker.get()));

    SetPropertyUint8(walker->GetPropertyHolder(), cVYRMyStreetPellRideTool::kNoRideProperty, 0);
    EXPECT_TRUE(tool->OnMouseDown(1, 1, 0));
    EXPECT_FALSE(pell->IsRiding()) << "the property forbids the ride, whatever its value";
    walker->GetPropertyHolder()->RemoveProperty(cVYRMyStreetPellRideTool::kNoRideProperty, false);
    // No mouse move comes in between, so the refused click must have kept the candidate.
    EXPECT_TRUE(tool->OnMouseDown(1, 1, 0));
    EXPECT_EQ(pell->GetCarrier(), static_cast<cIVYRAutomaton*>(walker.get()));

    pell->EndStreetTrip();
    // Only the raw pointer is cleared; the view still holds the tool, which makes the next call on
    // it valid.
    view.current = nullptr;
    EXPECT_FALSE(tool->OnMouseDown(1, 1, 0)) << "only the current tool takes clicks";
    EXPECT_FALSE(pell->IsRiding());
    occupants->RemoveOccupant(walker->GetOccupant(), false, 0);
}

TEST_F(MyStreetPellTest, ACarBusOrTrainUnderTheCursorIsRidden)
{
    cKWRefPtr<cVYROccupantManager> occupants(new cVYROccupantManager());
    occupants->SetSize(64 * 16, 64 * 16);
    occupants->Init();
    city.subsystems.push_back({kVYRSubsystemOccupantManager, occupants.get()});
    cKWRefPtr<cStreetCarrier> walker = Carrier(0x4001);
    ASSERT_TRUE(occupants->InsertOccupant(walker->GetOccupant(), 0));
    ASSERT_TRUE(pell->StartRideTool());
    auto* tool = static_cast<cVYRMyStreetPellRideTool*>(view.current);
    view.hasGround = true;
    view.ground[0] = 42.0f;
    view.ground[2] = 54.0f;
    const struct
    {
        Uint32 group;
        bool rides;
    } cases[] = {{0x420b, true}, {0x4200, true}, {0x4201, true}, {0x7777, false}};
    for (const auto& c : cases)
    {
        // The vehicle is not inserted in the occupant manager, so the tool can find it only
        // through the view's PickOccupant.
        cKWRefPtr<cStreetCarrier> vehicle = Carrier(c.group);
        view.under = vehicle->GetOccupant();
        EXPECT_TRUE(tool->OnMouseMove(1, 1, 0));
        // A vehicle it cannot ride leaves the pedestrian near the ground point to be taken.
        const cIVYRAutomaton* expected =
            c.rides ? static_cast<cIVYRAutomaton*>(vehicle.get()) : walker.get();
        EXPECT_EQ(tool->GetCandidate(), expected) << std::hex << c.group;
        EXPECT_TRUE(tool->OnMouseDown(1, 1, 0));
        EXPECT_EQ(pell->GetCarrier(), expected) << std::hex << c.group;
        pell->EndStreetTrip();
        // The vehicle goes at the end of this pass, so the view must not keep pointing to its
        // occupant.
        view.under = nullptr;
    }
    occupants->RemoveOccupant(walker->GetOccupant(), false, 0);
}

TEST_F(MyStreetPellTest, IsMadeByItsClassIdAndAnswersItsInterfaces)
{
    cKWRefPtr<cIVYRMyStreetPell> made;
    ASSERT_TRUE(com.GetClassObject(kVYRMyStreetPellCID, kVYRMyStreetPellIID, made.AsPPVoid()));
    ASSERT_TRUE(made);
    cKWRefPtr<cIVYRMyPell> avatar;
    EXPECT_TRUE(made->QueryInterface(kVYRMyPellIID, avatar.AsPPVoid()));
    EXPECT_EQ(avatar->GetStoredWord(), cVYRMyStreetPell::kMarkerValue);
    // The downcast holds only because the class id was registered for this class, which the next
    // check confirms.
    auto* object = static_cast<cVYRMyStreetPell*>(static_cast<cIVYRMyStreetPell*>(made.get()));
    EXPECT_EQ(object->GetClassID(), kVYRMyStreetPellCID);
    EXPECT_EQ(object->GetMarkerId(), -1);
}

TEST_F(MyStreetPellTest, ReadsWhatTheAvatarReadsAndRefusesWhatItRefuses)
{
    cKWRefPtr<cVYRMyStreetPell> written(new cVYRMyStreetPell());
    cPersistBytesWriteStream out(false);
    // This has to succeed before going on, since the cases below copy the record and index its
    // first two bytes.
    ASSERT_TRUE(written->Write(out));
    struct sCase
    {
        const char* name;
        std::vector<Uint8> record;
        bool read;
    };
    // A later version than the avatar knows leaves the stream sound: the avatar's answer counts.
    const sCase cases[] = {
        {"its own record", out.bytes, true},
        {"a later version", {0xff, 0xff, 0}, false},
        {"cut after the version", {out.bytes[0], out.bytes[1]}, false},
    };
    // The version takes the first two bytes: 0xff 0xff is the highest it can hold in either byte
    // order, and the cut record ends right behind it.
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Each case reads into a new avatar, so nothing from an earlier record can affect the
        // answer.
        cKWRefPtr<cVYRMyStreetPell> read(new cVYRMyStreetPell());
        cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(test.record, false));
        EXPECT_EQ(read->Read(*in), test.read);
    }
}
} // namespace
