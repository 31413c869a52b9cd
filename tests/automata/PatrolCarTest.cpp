#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/controllers/cVYRAutomataGenerator.h"
#include "automata/pedestrians/cVYRRiotPolice.h"
#include "automata/vehicles/cVYRPatrolCar.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRPropOccupant.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCOM.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "tests/automata/PedestrianStandIns.h"
#include "tests/city/DirectorCOM.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/simulation/PoliceStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Makes the automata module's classes too, as a loading city does.
class cPatrolCOM final : public cVYRDirectorCOM
{
public:
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The automata module is asked first, and the base is tried when it does not make the
        // class, so out is filled by one of them at most.
        return GetAutomataModuleDirector()->GetClassObject(classId, iid, out) ||
               cVYRDirectorCOM::GetClassObject(classId, iid, out);
    }
};

// Scenes and a criminal the test lays out; the nearest open scene is the first still on.
class cPatrolCrime final : public cStandIn<cIVYRCrimeSimulator>
{
public:
    cIVYRZurGrid* GetCrimeGrid() override { return nullptr; }
    Sint32 GetAverageCrime() override { return 0; }
    Uint32 GetCrimeCount() override { return 0; }
    bool GetCrimeHotSpot(Uint8*, Sint32*, Sint32*) override { return false; }
    cIKWUnknown* FindNearestAutomaton(Float32, Float32, Float32, Float32 radius) override
    {
        // Each search notes its radius, which lets a test check afterwards how far the car looked.
        radii.push_back(radius);
        return criminal;
    }
    cIKWUnknown* FindNearestIdleBuilding(Float32, Float32, Float32, Float32 radius) override
    {
        radii.push_back(radius);
        // Looked up afresh on each call: once the car has switched a scene off, the next search
        // returns the one after it.
        for (const auto& scene : scenes)
            if (scene->GetState() == kVYRPropStateOn)
                return static_cast<cIVYRPropOccupant*>(scene.get());
        return nullptr;
    }
    bool GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>&) override { return false; }
    bool SetIncidentHandled(Uint32, Uint8) override { return false; }
    Uint8 GetIncidentHandled(Uint32) override { return 0; }
    Uint32 GetCrimeMapKind() override { return 0; }

    // Relies on a new prop starting in the on state, so that count scenes are open straight away.
    void OpenScenes(int count)
    {
        scenes.clear();
        for (int i = 0; i < count; ++i)
            scenes.emplace_back(new cVYRPropOccupant());
    }
    long OpenCount() const
    {
        return std::count_if(scenes.begin(), scenes.end(),
                             [](const auto& scene)
                             { return scene->GetState() == kVYRPropStateOn; });
    }

    // Not owned; the test holds the walker in its own reference for as long as it is set here.
    cIKWUnknown* criminal = nullptr;
    std::vector<cKWRefPtr<cVYRPropOccupant>> scenes;
    std::vector<Float32> radii;
};

// One station it knows, with its radius and value.
class cPatrolPolice final : public cPoliceStandIn
{
public:
    // The null check matters because station is null by default, and a car without a home would
    // otherwise match it.
    bool IsStation(cIVYROccupant* building) override { return building && building == station; }
    Float32 GetDispatchRadius(cIVYROccupant*) override { return radius; }
    Float32* GetStationStrength(Float32* out, cIVYROccupant*) override
    {
        *out = value;
        return out;
    }
    cIVYROccupant* station = nullptr;
    Float32 radius = 48.0f;
    Float32 value = 0.3f;
};

class cPatrolDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    bool IsDisasterInProgress() const override { return underWay; }
    bool underWay = false;
};

// The pedestrian fixture's city with the police, crime and disasters of the test.
class cPatrolCity final : public cVYRCity
{
public:
    // Replaces three subsystems and forwards the rest, so inner has to be set before the city is
    // asked for anything else.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemPoliceSimulator:
                return police;
            case kVYRSubsystemCrimeSimulator:
                return crime;
            case kVYRSubsystemDisasterLayer:
                return disasters;
            default:
                return inner->GetSubsystem(which);
        }
    }
    cPedCity* inner = nullptr;
    cIVYRCitySubsystem* police = nullptr;
    cIVYRCitySubsystem* crime = nullptr;
    cIVYRCitySubsystem* disasters = nullptr;
};

// A patrol car with a hull model part whose frames the test sets.
class cPatrolTestCar : public cPedPlaced<cVYRPatrolCar>
{
public:
    // Starts with a single hull model and at (100, 100), the point from which the tests measure
    // where the officer stands.
    cPatrolTestCar()
    {
        loadModels = true;
        AddModelKey({0x5ad0e817, 0x1234, kHull});
        AddModel().modelInstance = kHull;
        Place(100.0f, 0.0f, 100.0f);
    }
    void OnPiece(cIVYRNetworkOccupant* piece) { mPiece = piece; }
    void SetHome(cIVYROccupant* home) { mHome = home; }
    // Throws if the car has no models, so it is not for a car after ReleaseModels.
    cPedModel& Hull() { return static_cast<cPedModel&>(*mModels.at(0)); }
    // Lists the whole stack, so a comparison also shows that no other state is left beneath the
    // current one, which the current id alone cannot tell.
    std::vector<Uint32> StateIds() const
    {
        std::vector<Uint32> ids;
        for (const cVYRAutomatonStateRecord* state : mStates)
            ids.push_back(state->mStateId);
        return ids;
    }
    static constexpr Uint32 kHull = 0x100;
};

// Writes its officer slot with whatever object the test gives, as a save of another game
// state could hold it.
class cPatrolOtherOfficer final : public cPatrolTestCar
{
public:
    // Follows the layout of the car's own record: version 2, the vehicle part, then one object
    // reference. It has to stay in step with what the car reads, or the load would fail for a
    // reason other than the one under test.
    bool Write(cIKWWriteStream& stream) override
    {
        stream.WriteUint16(2);
        cVYREmergencyVehicle::Write(stream);
        VYRWriteObjectRef(stream, other.get());
        return !stream.IsFailed();
    }
    cKWRefPtr<cIKWUnknown> other;
};

class cPatrolTest : public cPedFixture
{
protected:
    void SetUp() override
    {
        cPedFixture::SetUp();
        // Saved officers and cars are made again by class id.
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        city->pedestrians = pedestrians.get();
        patrolCity->inner = city.get();
        patrolCity->police = &police;
        patrolCity->crime = &crime;
        patrolCity->disasters = &patrolDisasters;
        patrolCity->SetCitySize(256.0f, 256.0f);
        ClearVYRCity(city);
        SetVYRCity(patrolCity);
        Road(6, 6);
    }
    void TearDown() override
    {
        // The car goes first, while its city and the pedestrian manager are still in place,
        // because shutting it down also removes its officer. The earlier city and class maker are
        // then put back before the base tears down what it set up itself.
        car->Shutdown();
        pedestrians->RemoveAllAutomata();
        ClearVYRCity(patrolCity);
        SetVYRCity(city);
        city->pedestrians = nullptr;
        KWSetCOM(comBefore);
        cPedFixture::TearDown();
    }
    void Step(int times, Float32 dt)
    {
        // Updates the car alone; the pedestrian manager stands still unless a test updates it too.
        for (int i = 0; i < times; ++i)
            car->UpdateState(dt);
    }
    // The arrest state, reached from the on-scene state as the dispatch does.
    void StartArrest()
    {
        // A duration of -1 gives the on-scene state no time limit, so it is still there beneath
        // the arrest when that ends.
        car->PushState(kVYREmergencyStateOnScene, nullptr, -1.0f, false, 0, 0, nullptr);
        car->SetDispatchState(kVYRDispatchStateHandlingEvent);
        ASSERT_EQ(car->GetCurrentStateId(), kVYRPatrolStateArrest);
    }
    // Null both when the car has no officer and when the officer is of another class.
    cVYRRiotPolice* Officer() const { return dynamic_cast<cVYRRiotPolice*>(car->GetOfficer()); }

    cPatrolCOM com;
    cIKWCOM* comBefore = nullptr;
    cPatrolCrime crime;
    cPatrolPolice police;
    cPatrolDisasters patrolDisasters;
    cKWRefPtr<cPatrolCity> patrolCity{new cPatrolCity()};
    cKWRefPtr<cPedManager> pedestrians{new cPedManager()};
    cKWRefPtr<cPatrolTestCar> car{new cPatrolTestCar()};
};

} // namespace

TEST_F(cPatrolTest, ArrestClearsAtMostFiveScenesAfterTheWaitThenShowsTheArrestModel)
{
    // One more scene than a single arrest may clear, so the limit of five shows as one scene left
    // open.
    crime.OpenScenes(6);
    cKWRefPtr<cPedWalker> criminal(new cPedWalker());
    crime.criminal = static_cast<cIVYRAutomaton*>(criminal.get());
    StartArrest();
    EXPECT_EQ(car->GetCurrentState()->mDuration, cVYRPatrolCar::kArrestMs);
    // 1999 of the 2000 ms have passed, so nothing may have happened yet; the next step of 1 ms
    // completes the wait.
    Step(1, 1999.0f);
    EXPECT_EQ(crime.OpenCount(), 6) << "still waiting";

    Step(1, 1.0f);
    EXPECT_EQ(crime.OpenCount(), 1) << "five cleared, the sixth stays open";
    EXPECT_EQ(criminal->GetCurrentState(), nullptr) << "the criminal is left alone";
    EXPECT_TRUE(
        std::all_of(crime.radii.begin(), crime.radii.end(), [](Float32 r) { return r == 20.0f; }));
    EXPECT_EQ(car->loaded, std::vector<Uint32>{0x03400000}) << "no station: the first model";
    EXPECT_EQ(car->Hull().modelInstance, 0x03400000u);

    // The arrest model plays to its last frame before the car goes back on scene.
    car->Hull().frames = 10;
    car->Hull().current = 8;
    Step(3, 100.0f);
    EXPECT_EQ(car->GetCurrentStateId(), kVYRPatrolStateArrest);
    EXPECT_EQ(crime.OpenCount(), 1) << "one arrest a state";
    car->Hull().current = 9;
    // Reaching the last frame takes the arrest state off and uncovers the on-scene state pushed by
    // StartArrest.
    Step(1, 100.0f);
    EXPECT_EQ(car->StateIds(), std::vector<Uint32>{kVYREmergencyStateOnScene});
    EXPECT_EQ(car->played.back(), "#0") << "the hull's own model back";

    // On scene it finishes, then drives home.
    Step(1, 100.0f);
    EXPECT_EQ(car->GetDispatchState(), kVYRDispatchStateDone);
    Step(1, 100.0f);
    EXPECT_EQ(car->GetDispatchState(), kVYRDispatchStateReturningHome);
    EXPECT_EQ(car->StateIds(), std::vector<Uint32>{kVYREmergencyStateReturn});
}

TEST_F(cPatrolTest, WithoutScenesTheCriminalIsSentAwayAndWithNeitherTheCarWaits)
{
    cKWRefPtr<cPedWalker> criminal(new cPedWalker());
    crime.criminal = static_cast<cIVYRAutomaton*>(criminal.get());
    // No scenes were opened, so the search for one returns null and the criminal is used instead.
    StartArrest();
    Step(1, 2000.0f);
    const cVYRAutomatonStateRecord* held = criminal->FindState(kVYRStateAttractors);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->mDuration, 5000.0f);
    EXPECT_TRUE(held->mLocked);
    // The level is still 1 right after the arrest, since the fade advances with UpdateFade; 1000
    // ms bring it to 0.
    EXPECT_EQ(criminal->GetFadeLevel(), 1.0f) << "fading, not gone";
    criminal->UpdateFade(1000.0f);
    EXPECT_EQ(criminal->GetFadeLevel(), 0.0f);
    criminal->ClearStates();

    cKWRefPtr<cPatrolTestCar> idle(new cPatrolTestCar());
    // Cleared before the dispatch state changes, because the choice between arresting and waiting
    // is made during that call. The car gets a plain wait of 2000 ms and no arrest state.
    crime.criminal = nullptr;
    idle->SetDispatchState(kVYRDispatchStateHandlingEvent);
    EXPECT_EQ(idle->StateIds(), std::vector<Uint32>{kVYRStateAttractors});
    EXPECT_EQ(idle->GetCurrentState()->mDuration, 2000.0f);
    idle->Shutdown();
}

TEST_F(cPatrolTest, AnArrestStateWithoutTimeOnlyWaitsForTheLastFrame)
{
    crime.OpenScenes(2);
    // With a duration of 0 there is no wait to run out, and running out is what triggers the
    // arrest. The state then depends on the animation alone: it holds at frame 3 through 5000 ms
    // and ends at frame 9.
    car->PushState(kVYRPatrolStateArrest, nullptr, 0.0f, false, 0, 0, nullptr);
    car->Hull().current = 3;
    Step(5, 1000.0f);
    EXPECT_EQ(crime.OpenCount(), 2) << "never arrests";
    EXPECT_TRUE(car->loaded.empty());
    EXPECT_EQ(car->GetCurrentStateId(), kVYRPatrolStateArrest);
    car->Hull().current = 9;
    Step(1, 10.0f);
    EXPECT_TRUE(car->StateIds().empty());

    // A car without a hull has no animation to wait for.
    cKWRefPtr<cPatrolTestCar> bare(new cPatrolTestCar());
    // Without a model the missing animation has to count as finished, or the car would stay in the
    // state for good.
    bare->ReleaseModels();
    bare->PushState(kVYRPatrolStateArrest, nullptr, 0.0f, false, 0, 0, nullptr);
    bare->UpdateState(10.0f);
    EXPECT_TRUE(bare->StateIds().empty());
    bare->Shutdown();
}

TEST(PatrolCarArrestModel, IndexIsTheStationValueScaledAndStaysInTheTable)
{
    // The steps up lie between 0.39 and 0.5 and again by 0.8 and 1.2. From there the index stays
    // at 3, even for infinity, and negative values give 0. NaN needs care of its own, since it
    // compares false with everything and converting it to an integer is undefined; it has to end
    // up at 0.
    const struct
    {
        Float32 value;
        Uint32 index;
    } cases[] = {{0.5f, 1},    {0.39f, 0},
                 {1.2f, 3},    {0.0f, 0},
                 {0.8f, 2},    {1.6f, 3},
                 {1000.0f, 3}, {std::numeric_limits<Float32>::infinity(), 3},
                 {-2.0f, 0},   {std::numeric_limits<Float32>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(cVYRPatrolCar::ArrestModelIndex(c.value), c.index) << c.value;
    EXPECT_EQ(cVYRPatrolCar::ArrestModelInstance(1), 0x03200000u);
    EXPECT_EQ(cVYRPatrolCar::ArrestModelInstance(3), 0x0b500000u);
}

TEST_F(cPatrolTest, TheStationGivesTheArrestModelTheRadiusAndTheOfficersValue)
{
    cKWRefPtr<cPedWalker> station(new cPedWalker());
    // 16 is the radius used until the car has a home that the police accept as a station; having a
    // home is not enough.
    EXPECT_EQ(car->GetResponseRadius(), 16.0f) << "no home";
    car->SetHome(station.get());
    EXPECT_EQ(car->GetResponseRadius(), 16.0f) << "a home the police do not know";
    police.station = station.get();
    EXPECT_EQ(car->GetResponseRadius(), 48.0f);
    EXPECT_EQ(car->GetWorkRadius(), 48.0f);
    EXPECT_EQ(car->GetDispatchKind(), 0u);

    car->OnPiece(pieces.back().get());
    car->SetDispatchState(kVYRDispatchStateRouteBlocked);
    ASSERT_NE(Officer(), nullptr);
    EXPECT_FLOAT_EQ(Officer()->GetLevelValue(), 0.3f);
    // The value is read when an officer is made, so the state is set again to get a new officer
    // who takes the default of 1.
    car->SetHome(nullptr);
    car->SetDispatchState(kVYRDispatchStateRouteBlocked);
    EXPECT_FLOAT_EQ(Officer()->GetLevelValue(), 1.0f) << "the default without a station";

    car->SetHome(station.get());
    // A strength of 0.5 gives index 1, and thus model 0x03200000 instead of the first one,
    // 0x03400000.
    police.value = 0.5f;
    crime.OpenScenes(1);
    StartArrest();
    Step(1, 2000.0f);
    EXPECT_EQ(car->loaded, std::vector<Uint32>{0x03200000});
}

TEST_F(cPatrolTest, TheOfficerIsReplacedAtEveryDispatchChange)
{
    car->OnPiece(pieces.back().get());
    car->SetDispatchState(kVYRDispatchStateRouteBlocked);
    // Holding a reference keeps the first officer alive after the car drops it. That allows the
    // check for its removal, and it rules out a new officer at the same address, which would spoil
    // the comparison of pointers.
    const cKWRefPtr<cIVYRAutomaton> first(car->GetOfficer());
    ASSERT_NE(Officer(), nullptr);
    EXPECT_EQ(Officer()->GetVehicle(), static_cast<cIVYRAutomaton*>(car.get()));
    EXPECT_EQ(pedestrians->GetAutomataCount(), 1u);
    EXPECT_FALSE(first->IsRemoving());
    Float32 at[3];
    first->GetPosition(at);
    EXPECT_NEAR(std::hypot(at[0] - 100.0f, at[2] - 100.0f), 6.0f, 1e-3f) << "beside the car";

    car->SetDispatchState(kVYRDispatchStateRouteBlocked);
    ASSERT_NE(car->GetOfficer(), nullptr);
    EXPECT_NE(car->GetOfficer(), first.get()) << "a fresh officer each time";
    EXPECT_TRUE(first->IsRemoving());

    // Each of these states calls the officer back. The loop sends a new one out first, so that
    // there is someone to remove in each round.
    for (const Uint32 state : {kVYRDispatchStateDone, kVYRDispatchStateEnRoute,
                               kVYRDispatchStateNoResources, kVYRDispatchStateReturningHome})
    {
        car->SetDispatchState(kVYRDispatchStateRouteBlocked);
        const cKWRefPtr<cIVYRAutomaton> out(car->GetOfficer());
        car->SetDispatchState(state);
        EXPECT_EQ(car->GetOfficer(), nullptr) << state;
        EXPECT_TRUE(out->IsRemoving()) << state;
    }
    car->SetDispatchState(kVYRDispatchStateRouteBlocked);
    const cKWRefPtr<cIVYRAutomaton> recalled(car->GetOfficer());
    // Recalling ends the job as well: it leaves the car in the done state.
    car->RecallOfficer();
    EXPECT_EQ(car->GetOfficer(), nullptr);
    EXPECT_TRUE(recalled->IsRemoving());
    EXPECT_EQ(car->GetDispatchState(), kVYRDispatchStateDone);

    car->SetDispatchState(kVYRDispatchStateRouteBlocked);
    const cKWRefPtr<cIVYRAutomaton> last(car->GetOfficer());
    car->Shutdown();
    EXPECT_EQ(car->GetOfficer(), nullptr);
    EXPECT_TRUE(last->IsRemoving());
}

TEST_F(cPatrolTest, WhileThePlayerDrivesNoOfficerGoesOut)
{
    car->OnPiece(pieces.back().get());
    car->SetDispatchState(kVYRDispatchStateRouteBlocked);
    const cKWRefPtr<cIVYRAutomaton> out(car->GetOfficer());
    ASSERT_TRUE(out);
    // The officer goes as soon as the state is pushed, without an update in between.
    car->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
    EXPECT_EQ(car->GetOfficer(), nullptr) << "taking the car over removes the officer";
    EXPECT_TRUE(out->IsRemoving());
    // Outside a disaster the first of these would send an officer and the second would start an
    // arrest. Under the player's control neither happens, and the controlled state stays on top.
    for (const Uint32 state : {kVYRDispatchStateRouteBlocked, kVYRDispatchStateHandlingEvent})
    {
        car->SetDispatchState(state);
        EXPECT_EQ(car->GetOfficer(), nullptr) << state;
    }
    EXPECT_EQ(car->GetCurrentStateId(), kVYRStateControlled);
}

TEST_F(cPatrolTest, DuringADisasterAnOfficerGoesToTheEventAndTheCarStays)
{
    // Set before the event is handled, because this flag decides between sending an officer and
    // starting an arrest.
    patrolDisasters.underWay = true;
    crime.OpenScenes(3);
    // The event the car was sent to, not the point on the road it drove to, leads the officer.
    const Float32 event[3] = {100.0f, 0.0f, 140.0f};
    const Float32 road[3] = {140.0f, 0.0f, 100.0f};
    car->SetTarget(event, nullptr);
    car->SetDestination(road);
    car->PushState(kVYREmergencyStateOnScene, nullptr, -1.0f, false, 0, 0, nullptr);
    car->SetDispatchState(kVYRDispatchStateHandlingEvent);
    EXPECT_EQ(car->StateIds(), std::vector<Uint32>{kVYREmergencyStateOnScene}) << "no arrest";
    const cKWRefPtr<cIVYRAutomaton> out(car->GetOfficer());
    ASSERT_TRUE(out);
    Float32 at[3];
    out->GetPosition(at);
    EXPECT_NEAR(at[0], 100.0f, 1e-3f);
    EXPECT_NEAR(at[2], 108.0f, 1e-3f) << "toward the event";
    // While the disaster lasts the car neither finishes nor replaces its officer, and the open
    // scenes are left alone.
    Step(3, 1000.0f);
    EXPECT_EQ(car->GetDispatchState(), kVYRDispatchStateHandlingEvent);
    EXPECT_EQ(car->GetOfficer(), out.get());
    EXPECT_EQ(crime.OpenCount(), 3);

    // The end of the disaster is noticed at the next update, which sets the done state and so
    // takes the officer back.
    patrolDisasters.underWay = false;
    Step(1, 100.0f);
    EXPECT_EQ(car->GetDispatchState(), kVYRDispatchStateDone);
    EXPECT_EQ(car->GetOfficer(), nullptr);
    EXPECT_TRUE(out->IsRemoving());
}

// The player looks elsewhere while the officer stands at the disaster: the pedestrian manager
// keeps the officer, as the car's run goes on off the view, so the car never holds one that is
// gone.
TEST_F(cPatrolTest, AnOfficerAtTheEventStaysWhileTheViewIsElsewhere)
{
    patrolDisasters.underWay = true;
    const Float32 event[3] = {100.0f, 0.0f, 140.0f};
    car->SetTarget(event, nullptr);
    car->SetDestination(event);
    car->PushState(kVYREmergencyStateOnScene, nullptr, -1.0f, false, 0, 0, nullptr);
    car->SetDispatchState(kVYRDispatchStateHandlingEvent);
    const cKWRefPtr<cIVYRAutomaton> out(car->GetOfficer());
    ASSERT_TRUE(out);
    // An empty view rectangle puts the officer out of view, which would normally let the manager
    // fade it out.
    std::fill(std::begin(pedestrians->mViewRect), std::end(pedestrians->mViewRect), 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        // Manager and car are updated in turn, so an officer removed by one would be missed by the
        // other within these five rounds.
        pedestrians->Update(0, 100.0f);
        Step(1, 100.0f);
    }
    EXPECT_FALSE(out->IsRemoving()) << "faded out for being off the view";
    EXPECT_EQ(car->GetOfficer(), out.get());
    EXPECT_EQ(pedestrians->GetAutomataCount(), 1u);
}

TEST_F(cPatrolTest, RecordKeepsTheOfficerAndRefusesOtherVersionsFirst)
{
    cScratchSaveFile file;
    // Marks the record: the code comes back as 12 after a full load and stays 0 if reading stops
    // at the version.
    car->SetShortCode(12);
    const std::vector<Uint8> saved = file.SaveRecord(*car);
    ASSERT_GE(saved.size(), 2u);
    // The version is the first 16 bits of the record, low byte first, so changing byte 0 alone
    // below is enough to make it 1 or 3.
    EXPECT_EQ(saved[0] | saved[1] << 8, 2);
    cKWRefPtr<cPatrolTestCar> back(new cPatrolTestCar());
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    EXPECT_EQ(back->GetShortCode(), 12u);
    EXPECT_EQ(back->GetOfficer(), nullptr);
    for (const Uint8 version : {1, 3})
    {
        std::vector<Uint8> other = saved;
        other[0] = version;
        cKWRefPtr<cPatrolTestCar> refused(new cPatrolTestCar());
        EXPECT_FALSE(file.LoadRecord(*refused, &other)) << int{version};
        EXPECT_EQ(refused->GetShortCode(), 0u) << "nothing further read";
        refused->Shutdown();
    }
    // The officer's reference is the last thing in the record and is written even without an
    // officer, so dropping one byte has to make the load fail.
    std::vector<Uint8> cut(saved.begin(), saved.end() - 1);
    cKWRefPtr<cPatrolTestCar> shortened(new cPatrolTestCar());
    EXPECT_FALSE(file.LoadRecord(*shortened, &cut)) << "the officer's reference is read";
    shortened->Shutdown();
    back->Shutdown();

    car->OnPiece(pieces.back().get());
    car->SetDispatchState(kVYRDispatchStateRouteBlocked);
    cKWRefPtr<cPatrolTestCar> escorted(new cPatrolTestCar());
    const std::vector<Uint8> withOfficer = file.SaveRecord(*car);
    ASSERT_TRUE(file.LoadRecord(*escorted, &withOfficer, true));
    auto* officer = dynamic_cast<cVYRRiotPolice*>(escorted->GetOfficer());
    ASSERT_NE(officer, nullptr);
    // The officer is read back with a reference to a vehicle of its own. Where there is one, it is
    // shut down too, so that no car is left running at the end of the test.
    if (cIVYRAutomaton* vehicle = officer->GetVehicle())
        vehicle->Shutdown();
    escorted->Shutdown();
}

TEST_F(cPatrolTest, AnOfficerSavedAsAnotherKindOfObjectLoadsAsNone)
{
    cScratchSaveFile file;
    // Declared before the generator, which is given its address, so that the template is destroyed
    // after it.
    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    cKWRefPtr<cVYRAutomataGenerator> generator(new cVYRAutomataGenerator());
    generator->SetTemplate(&traffic);
    cKWRefPtr<cPatrolOtherOfficer> odd(new cPatrolOtherOfficer());
    // A generator can be saved and made again like an officer but is not one, so the reference
    // itself reads correctly and just the kind is wrong.
    odd->other = static_cast<cIVYRAutomataController*>(generator.get());
    const std::vector<Uint8> saved = file.SaveRecord(*odd);
    cKWRefPtr<cPatrolTestCar> back(new cPatrolTestCar());
    // The wrong kind must not make the load fail: the car is read in full and ends up without an
    // officer.
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    EXPECT_EQ(back->GetOfficer(), nullptr);
    back->Shutdown();
    odd->Shutdown();
}
