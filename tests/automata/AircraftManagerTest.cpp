/*
 * Exercises the aircraft manager against a small in-memory city: buildings that own aircraft,
 * runway points, dispatch of an aircraft to a target, the saved record and the tuning values. The
 * fixture installs its own COM object and city subsystems before each test and takes them down
 * afterwards, because the manager reaches them through globals. Most tests feed the manager
 * buildings whose byte properties select what it makes, then read its building map, its runway
 * point list or the state stack of an aircraft. The record tests edit saved bytes by offset, so
 * they also pin the layout on disk.
 */
#include "automata/aircraft/VYRAircraftRandom.h"
#include "automata/aircraft/cVYRAircraft.h"
#include "automata/aircraft/cVYRAircraftManager.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/aircraft/cVYRSimpleAircraft.h"
#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/cVYRAutomatonLocation.h"
#include "city/cVYROccupantManager.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "tests/automata/AircraftStandIns.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/PoliceStandIn.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

// Byte properties on a building: the first selects which aircraft it gets, the second the kind of
// runway point it adds. One building may carry both.
constexpr Uint32 kAircraftAProperty = 0xabb90e58;
constexpr Uint32 kRunwayProperty = 0x8bfb1072;
// Its presence on an occupant makes the manager's message handler skip that occupant, both on
// insertion and on removal.
constexpr Uint32 kIgnoredProperty = 0x029244db;

// Makes the automata module's classes, the plain aircraft among them.
class cAircraftCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constant because the fixture owns this object as a plain member; no Release
    // may delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The automata module is asked first and the general COM director only if that fails, so a
        // class known to both comes from the module.
        return GetAutomataModuleDirector()->GetClassObject(classId, iid, out) ||
               VYRGetCOMDirector().GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// Police simulator with one station, chosen by the test, and a fixed strength for it. The dispatch
// test expects this strength to come back as the aircraft's dispatch factor.
class cAircraftPolice final : public cPoliceStandIn
{
public:
    bool IsStation(cIVYROccupant* building) override { return building == station; }
    Float32* GetStationStrength(Float32* out, cIVYROccupant*) override
    {
        *out = strength;
        return out;
    }
    cIVYROccupant* station = nullptr;
    // Differs from the factor 1 that a fresh aircraft has, so reading 0.5 after a dispatch shows
    // that the strength was really asked for.
    Float32 strength = 0.5f;
};

// Opens the manager's own generator to the tests, which compare its address with the published one
// and reseed it to predict draws.
class cTestAircraftManager : public cVYRAircraftManager
{
public:
    cPXMersenneTwister& Random() { return mRandom; }
};

// Members are destroyed in reverse order, so the manager goes before the occupant manager, the
// police and the city it works with. Keep the manager declared last.
class cAircraftManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mpBefore = KWGetCOM();
        // The previous COM object is kept so that TearDown can put it back; otherwise the global
        // would point at a destroyed fixture member.
        KWSetCOM(&com);
        scope.city->extra[kVYRSubsystemPoliceSimulator] = &police;
        occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        occupants->SetSize(1024.0f, 512.0f);
        occupants->Init();
        scope.city->extra[kVYRSubsystemOccupantManager] = occupants.get();
        // Comes after both entries of `extra` are filled, so the cache is built from a city that
        // already has its police and occupant manager.
        CacheCitySubsystems();
        // The one template that tests start with. It serves buildings with aircraft value 1; other
        // values find no template.
        AddTemplate(0x4301);
        manager->SetMaxAutomata(100);
    }
    void TearDown() override
    {
        // The manager is shut down and emptied while the subsystem cache, the occupant manager and
        // the COM object are still in place. The globals are reset only after that.
        manager->Shutdown();
        manager->RemoveAllAutomata();
        ClearCitySubsystemCache();
        occupants->Shutdown();
        KWSetCOM(mpBefore);
    }
    void AddTemplate(Uint32 group)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        // 0x18 is the exemplar type the manager reports from GetExemplarType, so the template
        // matches the kind it works with.
        SetPropertyUint32(exemplar->GetPropertySet(), 0x10, 0x18);
        SetPropertyUint32Array(exemplar->GetPropertySet(), kVYROccupantGroupsProperty,
                               {group, 0x4300});
        manager->AddTemplate(exemplar);
    }
    // A building at (x, 0..10, z) with the byte property.
    cKWRefPtr<cTestOccupant> Building(Float32 x, Float32 z, Uint32 property, Uint8 value)
    {
        // The footprint is 16 m square around the point: Building(100, 200, ...) covers x 92 to
        // 108 and z 192 to 208.
        cKWRefPtr<cTestOccupant> building(new cTestOccupant(x - 8, z - 8, x + 8, z + 8));
        // The box runs from y 2 to 12 while the position below has y 6. An aircraft found at y 2
        // was therefore placed by the box's bottom and not by the building's position.
        building->SetBox(x - 8, z - 8, x + 8, z + 8, 2.0f, 12.0f);
        building->SetPosition(x, 6.0f, z);
        SetPropertyUint8(building->GetPropertyHolder(), property, value);
        return building;
    }
    cIVYRAutomaton* AircraftOf(cIVYROccupant* building) const
    {
        const auto& map = manager->GetBuildingAircraft();
        auto found = map.find(building);
        // Null means the building has no entry in the map, which is how tests tell that no
        // aircraft was made. The pointer is borrowed; a test that needs the aircraft after its
        // entry is erased must take its own reference.
        return found == map.end() ? nullptr : found->second.aircraft.get();
    }

    cAircraftCOM com;
    cIKWCOM* mpBefore = nullptr;
    cAircraftCityScope scope;
    cAircraftPolice police;
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cTestAircraftManager> manager{new cTestAircraftManager()};
};

} // namespace

TEST_F(cAircraftManagerTest, IsTheAircraftKindOfTheManagers)
{
    EXPECT_EQ(manager->GetClassID(), kVYRAircraftManagerCID);
    EXPECT_EQ(manager->GetExemplarType(), 0x18u);
    EXPECT_EQ(manager->GetDefaultClassId(), kVYRAircraftCID);
    for (Uint32 iid : {kVYRAircraftManagerCID, kVYRAutomataManagerIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(manager->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<cIVYRAutomataManager*>(manager.get()));
        // Balances the reference that the successful QueryInterface added; the fixture's own
        // pointer keeps the manager alive.
        manager->Release();
    }
    cIVYRAutomataManager* made = nullptr;
    ASSERT_TRUE(KWQuery(VYRCreateAircraftManager(), kVYRAircraftManagerCID, &made));
    EXPECT_NE(dynamic_cast<cVYRAircraftManager*>(made), nullptr);
    made->Release();
}

// The published pointer is the address of a member of the manager, so Shutdown has to withdraw it.
// If it stayed, aircraft code could draw from a destroyed generator.
TEST_F(cAircraftManagerTest, InitPublishesTheGeneratorUntilShutdown)
{
    EXPECT_EQ(VYRGetAircraftRandom(), nullptr);
    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(VYRGetAircraftRandom(), &manager->Random());
    EXPECT_NE(manager->GetAircraftFilter(), nullptr);
    ASSERT_TRUE(manager->Shutdown());
    EXPECT_EQ(VYRGetAircraftRandom(), nullptr);
    EXPECT_EQ(manager->GetAircraftFilter(), nullptr);
}

TEST_F(cAircraftManagerTest, ABuildingGetsItsAircraftAndTakesItAway)
{
    // Value 1 matches the template of group 0x4301 that SetUp added.
    cKWRefPtr<cTestOccupant> building = Building(100.0f, 200.0f, kAircraftAProperty, 1);
    manager->OnOccupantInserted(building.get());
    cIVYRAutomaton* aircraft = AircraftOf(building.get());
    ASSERT_NE(aircraft, nullptr);
    EXPECT_EQ(aircraft->GetCurrentStateId(), 54u);
    Float32 v[3];
    aircraft->GetPosition(v);
    EXPECT_FLOAT_EQ(v[0], 100.0f);
    EXPECT_FLOAT_EQ(v[1], 2.0f) << "the bottom of the building's box";
    EXPECT_FLOAT_EQ(v[2], 200.0f);
    ASSERT_TRUE(aircraft->GetDirection(v));
    EXPECT_FLOAT_EQ(v[2], 1.0f) << "orientation 0 faces +z";
    EXPECT_TRUE(aircraft->IsSelfControlled());
    EXPECT_TRUE(aircraft->TestFlag(0x10000));

    // Removal erases the map entry, so this reference keeps the aircraft readable for the last
    // check.
    cKWRefPtr<cIVYRAutomaton> kept(aircraft);
    manager->OnOccupantRemoved(building.get());
    EXPECT_EQ(AircraftOf(building.get()), nullptr);
    EXPECT_TRUE(kept->IsRemoving()) << "it fades out";
}

TEST_F(cAircraftManagerTest, OnlyKnownValuesWithATemplateGiveAnAircraft)
{
    const struct
    {
        Uint8 value;
        bool made;
    } cases[] = {{1, true}, {2, false} /* no template of group 0x4305 */, {6, false}, {0, false}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestOccupant> building = Building(50.0f, 50.0f, kAircraftAProperty, c.value);
        manager->OnBuildingInserted(building.get());
        EXPECT_EQ(AircraftOf(building.get()) != nullptr, c.made) << int(c.value);
        // Also runs for the values that made no aircraft, so removal has to cope with a building
        // that has no entry.
        manager->OnBuildingRemoved(building.get());
    }
}

// Goes through DoMessage, since the ignored property is tested there on both messages. The
// building carries an aircraft and a runway value, so one message shows the effect on both
// containers.
TEST_F(cAircraftManagerTest, AnIgnoredOccupantIsNeitherInsertedNorRemoved)
{
    cKWRefPtr<cTestOccupant> building = Building(100.0f, 100.0f, kAircraftAProperty, 1);
    SetPropertyUint8(building->GetPropertyHolder(), kRunwayProperty, 1);
    SetPropertyUint32(building->GetPropertyHolder(), kIgnoredProperty, 1);
    cKWRefPtr<cKWMessage> insert = KWCreateMessage(0x99ef1142);
    insert->SetObject(2, static_cast<cIVYROccupant*>(building.get()));
    manager->DoMessage(insert);
    EXPECT_TRUE(manager->GetBuildingAircraft().empty());
    EXPECT_TRUE(manager->GetRunwayPointList().empty());

    // With the property gone the very same message takes effect, so it was the property that held
    // it back.
    building->GetPropertyHolder()->RemoveProperty(kIgnoredProperty, false);
    manager->DoMessage(insert);
    ASSERT_EQ(manager->GetBuildingAircraft().size(), 1u);
    // Setting it again before the removal message leaves the aircraft and the point behind: an
    // occupant that becomes ignored after its insertion keeps its entries.
    SetPropertyUint32(building->GetPropertyHolder(), kIgnoredProperty, 1);
    cKWRefPtr<cKWMessage> remove = KWCreateMessage(0x99ef1143);
    remove->SetObject(2, static_cast<cIVYROccupant*>(building.get()));
    manager->DoMessage(remove);
    EXPECT_EQ(manager->GetBuildingAircraft().size(), 1u);
    EXPECT_EQ(manager->GetRunwayPointList().size(), 1u);
}

// Each kind owns two neighbouring entries, starting at (kind - 1) * 2, and the result is as long
// as the highest kind needs. A single point of kind 2 thus gives four entries with the point at
// index 2. The first point of a kind fills its first entry and later ones overwrite the second, so
// points at 10, 20 and 30 of kind 1 give 10 and 30.
TEST_F(cAircraftManagerTest, RunwayPointsFillTheEntriesOfTheirKind)
{
    // The first lot holds the query position (5, 5) and the points at x 10 to 30; the second holds
    // the point at x 350, which has to be left out.
    scope.lots.AddLot(0.0f, 0.0f, 256.0f, 256.0f);
    scope.lots.AddLot(300.0f, 0.0f, 400.0f, 100.0f);
    const struct
    {
        std::vector<std::pair<Float32, Uint8>> points; // x on the first lot (z 10), kind
        std::vector<Float32> expectedX;                // -1 for the unset point
    } cases[] = {
        {{{10.0f, 1}, {20.0f, 1}}, {10.0f, 20.0f}},
        {{{10.0f, 2}}, {-1.0f, -1.0f, 10.0f, -1.0f}},
        {{{10.0f, 1}, {20.0f, 2}}, {10.0f, -1.0f, 20.0f, -1.0f}},
        {{{10.0f, 1}, {20.0f, 1}, {30.0f, 1}}, {10.0f, 30.0f}},
        // A point on the other lot is not this lot's runway.
        {{{350.0f, 1}, {20.0f, 1}}, {20.0f, -1.0f}},
    };
    for (const auto& c : cases)
    {
        std::vector<cKWRefPtr<cTestOccupant>> buildings;
        for (const auto& [x, kind] : c.points)
        {
            buildings.push_back(Building(x, 10.0f, kRunwayProperty, kind));
            manager->OnBuildingInserted(buildings.back().get());
        }
        std::vector<std::array<Float32, 3>> out;
        manager->GetRunwayPoints({5.0f, 0.0f, 5.0f}, out);
        ASSERT_EQ(out.size(), c.expectedX.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_FLOAT_EQ(out[i][0], c.expectedX[i]) << i;
            // An entry that no point filled has x -1 and z -3, so callers can tell it from a real
            // position on a lot.
            if (c.expectedX[i] == -1.0f)
                EXPECT_FLOAT_EQ(out[i][2], -3.0f) << i;
        }
        // Takes the points out again so that the next case starts from an empty list; the manager
        // is shared by the cases.
        for (const auto& building : buildings)
            manager->OnBuildingRemoved(building.get());
        EXPECT_TRUE(manager->GetRunwayPointList().empty());
    }
    // Starts with an entry in it to show that a failed lookup clears the caller's list and does
    // not leave old points there.
    std::vector<std::array<Float32, 3>> out = {{1.0f, 2.0f, 3.0f}};
    manager->GetRunwayPoints({1000.0f, 0.0f, 1000.0f}, out);
    EXPECT_TRUE(out.empty()) << "no lot there";
}

// `b` shares only the kind with `a`, and `c` only the position. Removing `a` must spare both and
// keep their order: `b` moves to index 0 and `c` to index 1.
TEST_F(cAircraftManagerTest, RemovalErasesOnlyThePointOfItsPositionAndKind)
{
    cKWRefPtr<cTestOccupant> a = Building(10.0f, 10.0f, kRunwayProperty, 3);
    cKWRefPtr<cTestOccupant> b = Building(20.0f, 10.0f, kRunwayProperty, 3);
    cKWRefPtr<cTestOccupant> c = Building(10.0f, 10.0f, kRunwayProperty, 2);
    for (auto* building : {a.get(), b.get(), c.get()})
        manager->OnBuildingInserted(building);
    manager->OnBuildingRemoved(a.get());
    const auto& points = manager->GetRunwayPointList();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0].position[0], 20.0f);
    EXPECT_EQ(points[1].kind, 2u);
}

TEST_F(cAircraftManagerTest, APoliceDispatchStacksTheChaseUnderTheTakeOff)
{
    cKWRefPtr<cTestOccupant> station = Building(100.0f, 100.0f, kAircraftAProperty, 1);
    // Both the police and the lot grid must know the station before the dispatch: one supplies its
    // strength, the other the lot on which an aircraft is looked for.
    police.station = station.get();
    occupants->InsertOccupant(station.get(), 0);
    // The cells 5 and 6 across the building at 100, 100.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(5, 5, 2, 2, 0));
    // The grid answers GetLotAtOccupant from this map alone, so the lot is entered by hand. The
    // map holds a bare pointer and the local `lot` owns the object.
    scope.lots.onLot[station.get()] = lot.get();
    manager->OnBuildingInserted(station.get());
    cIVYRAutomaton* aircraft = AircraftOf(station.get());
    ASSERT_NE(aircraft, nullptr);
    SetPropertyUint32Array(aircraft->GetOccupant()->GetPropertyHolder(), kVYROccupantGroupsProperty,
                           {0x4301});

    const Float32 target[3] = {300.0f, 0.0f, 400.0f};
    const Uint32 none[3] = {};
    cIVYRAutomaton* sent = manager->CreateAutomatonFrom(
        0, cVYRAutomatonLocation(station.get()), cVYRAutomatonLocation(target), 0, 0, none, 0);
    // The dispatch sends the aircraft that already belongs to the building and makes no new one.
    ASSERT_EQ(sent, aircraft);
    EXPECT_EQ(sent->GetCurrentStateId(), 51u);
    // State 51 is on top and runs first; the record with state 53 waits below it and is reached
    // when 51 is popped.
    cVYRAutomatonStateRecord* below = sent->GetStateBelow(sent->GetCurrentState());
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->mStateId, 53u);
    EXPECT_FLOAT_EQ(below->mDuration, 10000.0f);
    Float32 destination[3];
    sent->GetDestination(destination);
    // The target's own y of 0 is replaced by the ground height there plus 200: with the terrain at
    // 10 the aircraft heads for 210.
    EXPECT_FLOAT_EQ(destination[1], scope.terrain.altitude + 200.0f);
    void* out = nullptr;
    ASSERT_TRUE(sent->QueryInterface(kVYRAircraftCID, &out));
    EXPECT_FLOAT_EQ(static_cast<cVYRAircraft*>(out)->GetDispatchFactor(), 0.5f);
    // Gives back the reference from QueryInterface. The pointer returned by the dispatch is not
    // released here.
    sent->Release();
}

// Each call removes one obstacle and meets the next: first the station has no lot, then it has one
// but no aircraft, and last the start is a bare position and not an occupant. Every one of them
// must end in null.
TEST_F(cAircraftManagerTest, CreateAndPlaceNeedsABuildingAircraftOnTheLot)
{
    cKWRefPtr<cTestOccupant> station = Building(100.0f, 100.0f, kAircraftAProperty, 0);
    const Float32 target[3] = {300.0f, 0.0f, 400.0f};
    const Uint32 none[3] = {};
    EXPECT_EQ(manager->CreateAutomatonFrom(0, cVYRAutomatonLocation(station.get()),
                                           cVYRAutomatonLocation(target), 0, 0, none, 0),
              nullptr)
        << "no lot";
    occupants->InsertOccupant(station.get(), 0);
    cKWRefPtr<cVYRLot> lot(new cVYRLot(5, 5, 2, 2, 0));
    scope.lots.onLot[station.get()] = lot.get();
    EXPECT_EQ(manager->CreateAutomatonFrom(0, cVYRAutomatonLocation(station.get()),
                                           cVYRAutomatonLocation(target), 0, 0, none, 0),
              nullptr)
        << "no aircraft of a building there";
    EXPECT_EQ(manager->CreateAutomatonFrom(0, cVYRAutomatonLocation(target),
                                           cVYRAutomatonLocation(target), 0, 0, none, 0),
              nullptr)
        << "a point is no station";
}

// Calls the set-up step directly with an aircraft that belongs to no building and has no start
// location; only the aircraft and the target are required.
TEST_F(cAircraftManagerTest, SetUpSendsAnyAircraftAndFailsWithoutATarget)
{
    cKWRefPtr<cIVYRAutomaton> aircraft(static_cast<cIVYRAutomaton*>(new cVYRAircraft()));
    const Float32 target[3] = {2000.0f, 0.0f, 50.0f}; // beyond the terrain: over the sea
    EXPECT_FALSE(manager->SetUpAutomaton(nullptr, cVYRAutomatonLocation(),
                                         cVYRAutomatonLocation(target), 0, 0));
    EXPECT_FALSE(manager->SetUpAutomaton(aircraft.get(), cVYRAutomatonLocation(),
                                         cVYRAutomatonLocation(), 0, 0));
    // The refused call must fail before it pushes a state, so the aircraft stays in state 0.
    EXPECT_EQ(aircraft->GetCurrentStateId(), 0u) << "unchanged";
    ASSERT_TRUE(manager->SetUpAutomaton(aircraft.get(), cVYRAutomatonLocation(),
                                        cVYRAutomatonLocation(target), 0, 0));
    EXPECT_EQ(aircraft->GetCurrentStateId(), 57u);
    Float32 destination[3];
    aircraft->GetDestination(destination);
    // x 2000 lies outside the 1024 m terrain, so the height is taken from the sea level: 5 + 200 =
    // 205.
    EXPECT_FLOAT_EQ(destination[1], scope.terrain.seaLevel + 200.0f);
}

// A second generator with the same seed replays the draws, one per aircraft made. A further draw
// inside AddAutomaton would put the two out of step, so a change in the number or order of draws
// shows up here.
TEST_F(cAircraftManagerTest, AnAircraftWithoutAKindIsDrawnAtEvenOdds)
{
    const Uint32 seeds[] = {1u, 7u, 12345u};
    for (Uint32 seed : seeds)
    {
        manager->Random().Seed(seed);
        cPXMersenneTwister copy;
        copy.Seed(seed);
        Uint32 expectedSimple = 0;
        for (int i = 0; i < 200; ++i)
        {
            // Splits the draws near the middle of the 32-bit range: the upper half stands for a
            // simple aircraft, the rest for a helicopter.
            if (copy.Next() >= 0x7fffffff)
                ++expectedSimple;
            // The 200 aircraft are twice the limit of 100 set by the fixture, so this call is
            // expected to work regardless of that limit.
            ASSERT_TRUE(manager->AddAutomaton(nullptr));
        }
        Uint32 simple = 0;
        Uint32 helicopters = 0;
        for (const auto& made : manager->GetAutomata())
        {
            void* found = nullptr;
            if (made->QueryInterface(kVYRAircraftCID, &found) && found)
            {
                // The class id separates the two, as a helicopter answers the aircraft interface
                // query as well.
                const Uint32 id = static_cast<cVYRAircraft*>(found)->GetClassID();
                simple += id == kVYRAircraftCID;
                helicopters += id == kVYRHelicopterCID;
                made->Release();
            }
        }
        EXPECT_EQ(simple, expectedSimple) << seed;
        EXPECT_EQ(helicopters, 200u - expectedSimple) << seed;
        // Checks the odds apart from the replayed sequence. For 200 even draws the mean is 100 and
        // the standard deviation about 7, so the bounds lie some four deviations away; the seeds
        // are fixed, so the result does not vary between runs.
        EXPECT_GT(simple, 70u);
        EXPECT_LT(simple, 130u);
        manager->RemoveAllAutomata();
    }
}

TEST_F(cAircraftManagerTest, RecordReadsBackPairsAndPointsInOrder)
{
    // The buildings are written with the record, so their class has to be registered before one
    // can be created again on loading.
    ASSERT_TRUE(VYRRegisterTestOccupantClass());
    cKWRefPtr<cTestOccupant> a = Building(10.0f, 10.0f, kAircraftAProperty, 1);
    // This building has an aircraft as well as a point of kind 2, while `b` adds a point only. One
    // pair and two points are therefore saved.
    SetPropertyUint8(a->GetPropertyHolder(), kRunwayProperty, 2);
    cKWRefPtr<cTestOccupant> b = Building(40.0f, 10.0f, kRunwayProperty, 1);
    manager->OnBuildingInserted(a.get());
    manager->OnBuildingInserted(b.get());
    ASSERT_EQ(manager->GetBuildingAircraft().size(), 1u);

    cScratchSaveFile file;
    std::vector<Uint8> saved;
    cKWRefPtr<cVYRAircraftManager> back =
        file.RoundTrip(static_cast<cVYRAircraftManager&>(*manager), &saved);
    ASSERT_TRUE(back);
    // Saving the loaded manager must give the same bytes, which catches a field that is read
    // wrongly or dropped even if no check below looks at it.
    EXPECT_EQ(file.SaveRecord(*back), saved);
    const auto& points = back->GetRunwayPointList();
    ASSERT_EQ(back->GetBuildingAircraft().size(), 1u);
    const auto& [building, entry] = *back->GetBuildingAircraft().begin();
    Float32 at[3];
    Float32 top[3];
    building->GetBoundingBox(at, top);
    // The building stood at x 10 with a half width of 8, so its box starts at x 2.
    EXPECT_FLOAT_EQ(at[0], 2.0f) << "the building's box";
    entry.aircraft->GetPosition(at);
    EXPECT_FLOAT_EQ(at[1], 2.0f);
    ASSERT_EQ(points.size(), 2u);
    // The kinds come back as 2 then 1, the order of insertion and not of kind. GetRunwayPoints
    // depends on that order when it fills the two entries of a kind.
    EXPECT_EQ(points[0].kind, 2u);
    EXPECT_FLOAT_EQ(points[1].position[0], 40.0f);
    EXPECT_EQ(points[1].kind, 1u);
    // TearDown shuts down the fixture's manager only, so the loaded one is shut down here.
    back->Shutdown();
}

// Alters single bytes of a good record to reach the paths for a newer version, an absurd count and
// an older version.
TEST_F(cAircraftManagerTest, RecordVersionsAndCountsFromTheSave)
{
    cKWRefPtr<cTestOccupant> b = Building(40.0f, 10.0f, kRunwayProperty, 1);
    manager->OnBuildingInserted(b.get());
    cScratchSaveFile file;
    std::vector<Uint8> saved = file.SaveRecord(static_cast<cVYRAircraftManager&>(*manager));
    // Guards the subtraction below: with fewer than 17 bytes the unsigned offset would wrap
    // around.
    ASSERT_GT(saved.size(), 13u + 4u);

    std::vector<Uint8> later = saved;
    // The version sits in the first two bytes, low byte first, and 6 is newer than the loader
    // accepts.
    later[0] = 6;
    cKWRefPtr<cVYRAircraftManager> refused(new cVYRAircraftManager());
    EXPECT_FALSE(file.LoadRecord(*refused, &later));

    // The point count sits before the 13 bytes of its one point.
    std::vector<Uint8> counted = saved;
    // A point takes 13 bytes, three floats of 4 and one byte for the kind, and the record ends
    // with them. The four bytes before are the count.
    const size_t countAt = saved.size() - 13 - 4;
    // Sets the count's high byte, turning 1 into 0x7f000001, far more points than the data holds.
    // The load must fail and leave the list empty.
    counted[countAt + 3] = 0x7f;
    cKWRefPtr<cVYRAircraftManager> tooMany(new cVYRAircraftManager());
    EXPECT_FALSE(file.LoadRecord(*tooMany, &counted));
    EXPECT_TRUE(tooMany->GetRunwayPointList().empty());

    // An older version holds the base's body alone, right after it.
    std::vector<Uint8> older = {4, 0};
    // The base's body begins at byte 4 of the saved record, so the bytes before it are replaced by
    // the two of version 4. The point data still trails behind, and the empty list shows that the
    // loader does not read it for this version.
    older.insert(older.end(), saved.begin() + 4, saved.end());
    cKWRefPtr<cVYRAircraftManager> old(new cVYRAircraftManager());
    EXPECT_TRUE(file.LoadRecord(*old, &older));
    EXPECT_TRUE(old->GetRunwayPointList().empty());
}

// The limit of 3 is overwritten from the shared automata tuning, whereas the zoom has no exemplar
// to come from and stays at 0.
TEST_F(cAircraftManagerTest, TuningSetsTheLimitAndKeepsTheZoomWithoutAnExemplar)
{
    manager->SetMaxAutomata(3);
    EXPECT_TRUE(manager->ApplyTuning());
    EXPECT_EQ(manager->GetMaxAutomata(), cVYRAutomataManager::GetTuning().vehicleLimit);
    EXPECT_EQ(manager->GetMinVisibleZoom(), 0u);
}

// The stored value counts from one and is reduced by one in a byte: 3 becomes 2, and 0 wraps to
// 255, which is above any zoom level.
TEST_F(cAircraftManagerTest, TheTuningZoomCountsFromOneAndAStoredZeroHidesAtEveryZoom)
{
    const struct
    {
        const char* property;
        Uint8 zoom;
    } cases[] = {
        {"0x4998c91a:{\"z\"}=Uint8:1:{0}\r\n", 255},
        {"0x4998c91a:{\"z\"}=Uint8:1:{3}\r\n", 2},
        {"", 0}, // the property missing: stored 1
    };
    for (const auto& c : cases)
    {
        cExemplarServices services;
        // The exemplar has to be in the segment under the tuning key before ApplyTuning looks for
        // it. The property count in the text is chosen to agree with whether a property line
        // follows.
        services.segment->Put(
            {kKWExemplarType, kVYRAutomataTuningGroup, kVYRAutomataTuningInstance},
            TextBytes(std::string("EQZT1###\r\nParentCohort=Key:{0,0,0}\r\n") +
                      (*c.property ? "PropCount=1\r\n" : "PropCount=0\r\n") + c.property));
        cKWRefPtr<cVYRAircraftManager> tuned(new cVYRAircraftManager());
        EXPECT_TRUE(tuned->ApplyTuning());
        EXPECT_EQ(tuned->GetMinVisibleZoom(), c.zoom) << c.property;
    }
}
