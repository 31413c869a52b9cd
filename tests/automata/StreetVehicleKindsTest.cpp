#include "automata/VYRAutomataGlobals.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/vehicles/cVYRAmbulance.h"
#include "automata/vehicles/cVYRBus.h"
#include "automata/vehicles/cVYRCarjackedVehicle.h"
#include "automata/vehicles/cVYRGetawayVan.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRZurGrid.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "tests/automata/CitySituationManagerDefaults.h"
#include "tests/automata/EmergencyStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/PoliceStandIn.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

class cSpecialCrime final : public cStandIn<cIVYRCrimeSimulator>
{
public:
    cIVYRZurGrid* GetCrimeGrid() override { return grid; }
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
    // Borrowed: the fixture's reference pointer owns the grid, and this stays null until SetUp has
    // run.
    cIVYRZurGrid* grid = nullptr;
};

class cSpecialPolice final : public cPoliceStandIn
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return grid; }
    cIVYRZurGridUint8* grid = nullptr;
};

class cSpecialSituations final : public cStandIn<cCitySituationManagerDefaults>
{
public:
    bool IsSourceKind(Uint32) const override { return false; }
    Uint32 GetOfferCount() const override { return 0; }
    bool SelectOfferedSituation(cIKWUnknown*, cIVYRCitySituationAdvice*) override
    {
        return false;
    }
    cIVYRCitySituationAdvice* GetCurrentMission() override { return nullptr; }
    Sint32 GetCurrentTargetIndex() override { return 0; }
    Sint32 GetTargetCount() override { return 1; }
    Sint32 GetRemainingTargetCount() override { return 1; }
    void GetCurrentTargetName(cIKWString&) override {}
    // Both outputs are written, so a caller never reads an unset radius or magnitude.
    void GetSuccessAura(Float32& radius, Float32& magnitude) override { radius = magnitude = 0; }
    Sint64 GetSuccessMoney() override { return 0; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetTimeRemaining() const override { return 0.0f; }
    cIVYROccupant* GetCurrentTarget() const override { return target; }
    // The one answer a test varies here. Null means that no occupant is the mission's target.
    cIVYROccupant* target = nullptr;
};

// A kind that records the models it is asked for and makes a test part for each.
template <typename tKind>
class cRecordingKind : public tKind
{
public:
    // Writes x and z straight into the position and leaves the height alone, without going through
    // SetPosition.
    void Place(Float32 x, Float32 z)
    {
        this->mPosition[0] = x;
        this->mPosition[2] = z;
    }
    std::vector<Uint32> asked;

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        // Only the instance part of the key is kept, in the order of the requests, so a repeated
        // request shows up as a second entry.
        asked.push_back(key.instance);
        auto* part = new cTestModelInstance(key.instance, {-1, -1, -1, 1, 1, 1});
        // The reference is taken on behalf of the caller, who receives the part through out.
        part->AddRef();
        *out = part;
        return true;
    }
};

// A pedestrian with a body, so that the occupant manager finds it by its box.
class cWaitingPedestrian final : public cVYRGroundAutomaton
{
public:
    // The position is filled in before Init because the model's box is built from it at the moment
    // of loading. The state is pushed with -1 for its time, so it has no timeout and the person
    // stays in it while the test runs.
    cWaitingPedestrian(Float32 x, Float32 z, Uint32 state)
        : cVYRGroundAutomaton(0, {0x5ad0e817, 0x1234, 0x200})
    {
        mType = kVYRPedestrianOccupantType;
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
        SetFlag(kVYRGroundFlagIgnorePaths, true);
        Init();
        PushState(state, nullptr, -1.0f, false, 0, 0, nullptr);
    }
    cVYRGroundAutomataManager* GetManager() const override { return nullptr; }

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        // The box is in city coordinates, one unit wide and two high: a person at x 95, z 100
        // spans 94.5 to 95.5 and 99.5 to 100.5.
        const Float32 x = mPosition[0];
        const Float32 z = mPosition[2];
        auto* part =
            new cTestModelInstance(key.instance, {x - 0.5f, 0, z - 0.5f, x + 0.5f, 2, z + 0.5f});
        part->AddRef();
        *out = part;
        return true;
    }
};

class StreetVehicleKinds : public cEmergencyFixture
{
protected:
    void SetUp() override
    {
        cEmergencyFixture::SetUp();
        coverage->Init();
        coverage->SetCellSize(1);
        crimes->Init();
        crimes->SetCellSize(1);
        police.grid = coverage.get();
        crime.grid = crimes.get();
    }
    // Kept apart from SetUp so that a test which doesn't call it runs with whatever the base
    // fixture put in the city. The city gets the addresses of fixture members, which last as long
    // as the test.
    void UseSimulators()
    {
        city->police = &police;
        city->crime = &crime;
        city->situations = &situations;
    }

    cSpecialPolice police;
    cSpecialCrime crime;
    cSpecialSituations situations;
    cKWRefPtr<cVYRZurGrid<Uint8>> coverage{new cVYRZurGrid<Uint8>()};
    cKWRefPtr<cVYRZurGrid<Uint8>> crimes{new cVYRZurGrid<Uint8>()};
};

} // namespace

TEST_F(StreetVehicleKinds, KindsAreMadeByTheirClassIdsAndAnswerTheVehiclesInterface)
{
    const struct
    {
        Uint32 classId;
        Uint32 type;
    } cases[] = {{kVYRAmbulanceCID, kVYRVehicleOccupantType},
                 {kVYRGetawayVanCID, kVYRVehicleOccupantType},
                 {kVYRCarjackedVehicleCID, kVYRVehicleOccupantType},
                 {kVYRBusCID, kVYRVehicleOccupantType}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cIVYRAutomaton> made;
        ASSERT_TRUE(GetAutomataModuleDirector()->GetClassObject(c.classId, kVYRAutomatonIID,
                                                                made.AsPPVoid()))
            << std::hex << c.classId;
        cKWRefPtr<cIKWUnknown> vehicle;
        EXPECT_TRUE(made->QueryInterface(kVYRVehicleCID, vehicle.AsPPVoid()));
        // A class id names what the director makes, not an interface, so asking the object for it
        // has to fail.
        EXPECT_FALSE(made->QueryInterface(c.classId, vehicle.AsPPVoid()));
        // The director hands back the automaton interface, so the concrete vehicle is reached by a
        // dynamic cast.
        EXPECT_EQ(dynamic_cast<cVYRVehicle*>(made.get())->GetClassID(), c.classId);
        made->Shutdown();
    }
    cKWRefPtr<cVYRAmbulance> ambulance(new cVYRAmbulance());
    EXPECT_EQ(ambulance->GetDispatchKind(), 7u);
    EXPECT_EQ(ambulance->GetWorkRadius(), 80.0f);
    EXPECT_EQ(ambulance->GetResponseRadius(), 80.0f);
    ambulance->Shutdown();
}

TEST_F(StreetVehicleKinds, RecordsReadBackAndRefuseAnotherVersionBeforeAnythingElse)
{
    const struct
    {
        const char* name;
        // Called three times per case: for the vehicle saved, the one loaded back and the one that
        // must refuse.
        std::function<cVYRVehicle*()> make;
        Uint16 version;
        // Replaces only the low byte of the version. The high byte is zero for these small
        // numbers, so the van's 3 becomes 2.
        Uint8 other;
        // Bytes after the vehicle's record.
        size_t tail;
    } cases[] = {
        {"ambulance", [] { return new cVYRAmbulance(); }, 1, 2, 0},
        {"van", [] { return new cVYRGetawayVan(); }, 3, 2, 5},
        {"carjacked", [] { return new cVYRCarjackedVehicle(); }, 1, 2, 0},
        {"bus", [] { return new cVYRBus(); }, 2, 3, 0},
    };
    cScratchSaveFile file;
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRVehicle> vehicle(c.make());
        vehicle->SetLifespan(33);
        const std::vector<Uint8> saved = file.SaveRecord(*vehicle);
        ASSERT_GE(saved.size(), 2u) << c.name;
        // The version leads the record, low byte first: the van's 3 is stored as 3, 0. The shift
        // binds tighter than the bitwise or.
        EXPECT_EQ(saved[0] | saved[1] << 8, c.version) << c.name;
        cKWRefPtr<cVYRVehicle> back(c.make());
        ASSERT_TRUE(file.LoadRecord(*back, &saved, true)) << c.name;
        EXPECT_EQ(back->GetLifespan(), 33u) << c.name;
        std::vector<Uint8> other = saved;
        other[0] = c.other;
        cKWRefPtr<cVYRVehicle> refused(c.make());
        EXPECT_FALSE(file.LoadRecord(*refused, &other)) << c.name;
        // The record carries a lifespan of 33, so a value still at 0 shows that loading stopped at
        // the version.
        EXPECT_EQ(refused->GetLifespan(), 0u) << c.name << ": nothing further read";
        if (c.tail)
        {
            // Dropping the last byte cuts into the kind's own tail and leaves the vehicle's record
            // whole, so the failure can only come from reading that tail.
            std::vector<Uint8> cut(saved.begin(), saved.end() - 1);
            EXPECT_FALSE(file.LoadRecord(*refused, &cut)) << c.name << ": the tail is read";
        }
        for (cVYRVehicle* each : {vehicle.get(), back.get(), refused.get()})
            each->Shutdown();
    }
}

// Model A needs police strictly above crime: 5 against 3 gives A, while 3 against 5 and the tie at
// 4 give B. Being the mission's target overrides the grids, as 9 against 0 would otherwise give A.
TEST_F(StreetVehicleKinds, TheVanTakesItsModelFromTheMissionOrThePoliceAgainstCrime)
{
    UseSimulators();
    const struct
    {
        bool target;
        Uint8 police;
        Uint8 crime;
        Uint32 model;
    } cases[] = {
        {true, 9, 0, kVYRGetawayVanModelB},  {false, 0, 0, kVYRGetawayVanModelB},
        {false, 5, 3, kVYRGetawayVanModelA}, {false, 3, 5, kVYRGetawayVanModelB},
        {false, 4, 4, kVYRGetawayVanModelB},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRGetawayVan> van(new cVYRGetawayVan());
        van->SetPosition({40.0f, 0.0f, 40.0f});
        // The van at 40, 40 is expected to read cell 2, 2, so that is the only cell written, and
        // each case overwrites the one before.
        coverage->SetCellValue(2, 2, c.police);
        crimes->SetCellValue(2, 2, c.crime);
        // The target has to be this very van's occupant, so it is set anew for each van made.
        situations.target = c.target ? van->GetOccupant() : nullptr;
        // The unary plus promotes the bytes to int, so a failure prints numbers and not
        // characters.
        EXPECT_EQ(van->ChooseModel(), c.model) << c.target << +c.police << +c.crime;
        van->Shutdown();
    }
    // Without the grids, or outside the city, the odds are even.
    city->police = nullptr;
    // With no target the mission can't settle the model, which leaves the choice to the random
    // draw.
    situations.target = nullptr;
    cKWRefPtr<cVYRGetawayVan> van(new cVYRGetawayVan());
    VYRGetAutomataRandom().Seed(7);
    // A twin with the same seed predicts each draw of the shared generator. This holds only while
    // ChooseModel takes exactly one number per call; an extra draw would put the two out of step.
    cPXMersenneTwister same;
    same.Seed(7);
    // The threshold halves the 32-bit range: a draw of 0x10000000 gives model B, and 0x90000000
    // gives model A.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(van->ChooseModel(),
                  same.Next() < 0x7fffffff ? kVYRGetawayVanModelB : kVYRGetawayVanModelA);
    van->Shutdown();
}

TEST_F(StreetVehicleKinds, CriminalsDriveRecklesslyWithTheirAnimatedModel)
{
    const Uint32 reckless = 0x2 | 0x8 | 0x800 | 0x1000 | 0x10000 | 0x2000000;
    cKWRefPtr<cRecordingKind<cVYRGetawayVan>> van(new cRecordingKind<cVYRGetawayVan>());
    van->Init();
    van->Place(40.0f, 40.0f);
    ASSERT_TRUE(van->ResolveTemplate());
    EXPECT_EQ(van->TestFlag(reckless), true);
    // Tests each flag alone, so the result doesn't depend on whether TestFlag takes a mask as any
    // or all of its bits. The unsigned bit becomes zero after the 32nd shift, which ends the loop.
    for (Uint32 bit = 1; bit; bit <<= 1)
        if (reckless & bit)
            EXPECT_TRUE(van->TestFlag(bit)) << std::hex << bit;
    EXPECT_LT(van->GetLifespan(), 50u);
    EXPECT_EQ(van->GetCurrentStateId(), kVYRStateAttachedModel);
    ASSERT_EQ(van->asked.size(), 1u);
    // UseSimulators isn't called in this test, so either model is accepted.
    EXPECT_TRUE(van->asked[0] == kVYRGetawayVanModelA || van->asked[0] == kVYRGetawayVanModelB);

    cRouteBlockedLog sounds;
    messages->AddTarget(&sounds, kVYRMessageAutomataPlaySFX);
    cKWRefPtr<cRecordingKind<cVYRCarjackedVehicle>> car(new cRecordingKind<cVYRCarjackedVehicle>());
    car->Init();
    ASSERT_TRUE(car->ResolveTemplate());
    // Comparing the whole list also proves that the model was asked for exactly once.
    EXPECT_EQ(car->asked, std::vector<Uint32>{kVYRCarjackedVehicleModel});
    EXPECT_TRUE(car->TestFlag(kVYRGroundFlagDriveState));
    // The sound request is looked for only after the queued messages have been delivered.
    Deliver();
    ASSERT_EQ(sounds.seen.size(), 1u);
    EXPECT_EQ(sounds.seen[0][0], kVYRCarjackedVehicleSound);
    // The listener is a local object, so it is taken off the message list before it goes out of
    // scope.
    messages->RemoveTarget(&sounds, kVYRMessageAutomataPlaySFX);
    van->Shutdown();
    car->Shutdown();
}

TEST_F(StreetVehicleKinds, ATimedBusStopBoardsOneWaitingPedestrianPerFrame)
{
    cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
    occupants->SetSize(256.0f, 256.0f);
    occupants->Init();
    // The city is lent the manager; the pointer is cleared again before the manager shuts down.
    city->occupants = occupants.get();
    std::vector<cKWRefPtr<cWaitingPedestrian>> people;
    // The bus stands at x 100. The first two people are 5 units away in state 4 and should board.
    // The third is right at the bus but in state 11, so only the state rules it out; the fourth is
    // in state 4 but 40 units off, so only the distance does.
    for (const auto& [x, state] : std::vector<std::pair<Float32, Uint32>>{
             {95.0f, 4}, {105.0f, 4}, {100.0f, 11}, {140.0f, 4}})
    {
        people.emplace_back(new cWaitingPedestrian(x, 100.0f, state));
        ASSERT_TRUE(people.back()->SetInCity(true));
    }
    cKWRefPtr<cVYRBus> bus(new cVYRBus());
    bus->SetPosition({100.0f, 0.0f, 100.0f});

    // Braking at a signal, without a timeout, boards nobody.
    bus->SetFlag(kVYRAutomatonFlagStopped, true);
    bus->PushState(kVYRGroundStateBraking, nullptr, -1.0f, false, 0, 0, nullptr);
    for (int i = 0; i < 20; ++i)
        bus->UpdateBrakingState(10.0f);
    for (const auto& person : people)
        EXPECT_FALSE(person->IsRemoving());
    // Removes the untimed braking state, which would otherwise reappear under the timed one and
    // keep the loop below from seeing the stop end.
    bus->PopState();

    bus->SetFlag(kVYRAutomatonFlagStopped, true);
    // The cap of 200 frames at 10 each adds up to 2000, well under this 5000, so leaving the state
    // within the cap means the bus ended the stop itself and not the timeout.
    bus->PushState(kVYRGroundStateBraking, nullptr, 5000.0f, false, 0, 0, nullptr);
    // A fixed seed keeps the random draws the same on each run.
    VYRGetAutomataRandom().Seed(11);
    int boarded = 0;
    int frames = 0;
    while (bus->GetCurrentStateId() == kVYRGroundStateBraking && frames < 200)
    {
        // Counts the people being removed on either side of one update; the difference is how many
        // boarded in that frame.
        int before = 0;
        for (const auto& person : people)
            before += person->IsRemoving();
        bus->UpdateBrakingState(10.0f);
        int after = 0;
        for (const auto& person : people)
            after += person->IsRemoving();
        EXPECT_LE(after - before, 1) << "frame " << frames;
        // A running total, not a sum of differences, since people already removed are counted
        // again each frame.
        boarded = after;
        ++frames;
    }
    EXPECT_EQ(boarded, 2);
    EXPECT_TRUE(people[0]->IsRemoving());
    EXPECT_TRUE(people[1]->IsRemoving());
    EXPECT_FALSE(people[2]->IsRemoving()) << "not waiting";
    EXPECT_FALSE(people[3]->IsRemoving()) << "too far";
    EXPECT_NE(bus->GetCurrentStateId(), kVYRGroundStateBraking) << "the stop ended early";
    EXPECT_LT(frames, 200);

    // People and bus are shut down while the city still has its occupant manager; only then is the
    // pointer cleared and the manager itself shut down.
    for (const auto& person : people)
    {
        person->Shutdown();
    }
    bus->Shutdown();
    city->occupants = nullptr;
    occupants->Shutdown();
}
