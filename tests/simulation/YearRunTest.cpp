// A small city with every simulator of the city simulation so far, run for a year through the
// driver on the test clock; saved in the middle of an aura cycle, loaded and run on.

#include "app/VYRAppMessages.h"
#include "simulation/demand/cVYRDemandSimulator.h"
#include "simulation/dispatch/cVYRDispatchManager.h"
#include "simulation/driver/cVYRSimulator.h"
#include "simulation/history/cVYRHistoryWarehouse.h"
#include "simulation/services/cVYRCivicBuildingSimulator.h"
#include "simulation/services/cVYRCommercialSimulator.h"
#include "simulation/services/cVYRCrimeSimulator.h"
#include "simulation/services/cVYRFireProtectionSimulator.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/AuraFixture.h"
#include "tests/util/FakeClock.h"

#include <gtest/gtest.h>

namespace
{

// Also halved for the save point: 365 / 2 is integer division, so the first part of the run lasts
// at least 182 days.
constexpr Uint32 kYearDays = 365;

// The simulators of the city, in the order they start.
struct sYearCity
{
    cKWRefPtr<cVYRSimulator> driver;
    cKWRefPtr<cVYRHistoryWarehouse> history;
    cKWRefPtr<cVYRBudgetSimulator> budget;
    cKWRefPtr<cVYRDemandSimulator> demand;
    cKWRefPtr<cVYRCommercialSimulator> commercial;
    cKWRefPtr<cVYRCrimeSimulator> crime;
    cKWRefPtr<cVYRDispatchManager> dispatch;
    cKWRefPtr<cVYRFireProtectionSimulator> fire;
    cKWRefPtr<cVYRCivicBuildingSimulator> civic;
    cKWRefPtr<cVYRAuraSimulator> aura;

    // The position in this list is the only thing that tells the saved objects apart: the test
    // loads index 0 as the driver and index 9 as the aura simulator. A simulator added here needs
    // the matching index there. The casts pick the serialisable side of classes that are city
    // subsystems as well.
    std::vector<cIKWUnknown*> Serialisables() const
    {
        return {static_cast<cIKWSerializableObject*>(driver.get()),
                static_cast<cIKWSerializableObject*>(history.get()),
                static_cast<cIKWSerializableObject*>(budget.get()),
                static_cast<cIKWSerializableObject*>(demand.get()),
                static_cast<cIKWSerializableObject*>(commercial.get()),
                static_cast<cIKWSerializableObject*>(crime.get()),
                static_cast<cIKWSerializableObject*>(dispatch.get()),
                static_cast<cIKWSerializableObject*>(fire.get()),
                static_cast<cIKWSerializableObject*>(civic.get()),
                static_cast<cIKWSerializableObject*>(aura.get())};
    }
};

// What the comparison after the load reads of a city.
struct sYearSnapshot
{
    Uint32 day = 0;
    Sint64 funds = 0;
    // Holds -1 when the department or its line item is missing, which can't be mistaken for the
    // expected 300.
    Sint64 civicCost = 0;
    std::map<Uint32, Sint32> demands;
    Uint32 dispatches = 0;
    Uint32 auraStage = 0;
    Uint32 landmarks = 0;
    // The grids are copied row by row, so a snapshot stays readable after the simulators it was
    // taken from are released.
    std::vector<std::vector<Sint8>> aura;
    std::vector<std::vector<Sint8>> smoothed;
    std::vector<std::vector<Sint16>> service;
    std::vector<std::vector<Uint8>> crime;
    std::vector<std::vector<Uint8>> fire;
};

// Copies a grid into plain vectors that can be compared with ==. A null grid gives no rows at all,
// so two missing grids compare equal; a test that relies on a grid has to check that it isn't
// empty.
template <typename T>
std::vector<std::vector<T>> YearRows(const cIVYRZurGridT<T>* grid)
{
    std::vector<std::vector<T>> rows;
    if (grid)
        for (const auto& row : grid->GetRows())
            rows.emplace_back(row.begin(), row.end());
    return rows;
}

// Drives the whole set of simulators through start, frames, stop and restart. The same Start
// serves the new city and the loaded one, so any difference between their snapshots comes from the
// saving and loading.
class YearRun : public cAuraTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lots, buildings and tuning below are made in
        // its city.
        cAuraTest::SetUp();
        clock.SetStep(1000000);
        // The residents, a landmark of the civic department and a zoo.
        ResidentLot(0, 0, 8, {{0x1010, 40}, {0x1020, 10}});
        ResidentLot(8, 0, 8, {{0x1030, 20}, {0x3110, 20}});
        ResidentLot(0, 8, 8, {{0x1010, 5}});
        cVYRBuildingOccupant& landmark = CivicBuilding(20, 0x801, 2, 20);
        landmark.SetPosition(21 * 16.0f, 0.0f, 21 * 16.0f);
        // The cost of 300 is what the snapshot later looks for under line item 0x801, the number
        // the landmark was created with above.
        Items(landmark.GetPropertyHolder(), {cVYRCivicBuildingSimulator::kCivicDepartmentID}, {0},
              {cVYRCivicBuildingSimulator::kLandmarkPurpose}, {300}, {100.0f});
        SetPropertySint32Array(landmark.GetPropertyHolder(), 0x2781284f, {30, 16});
        SetPropertySint32Array(landmark.GetPropertyHolder(), 0x27812850, {20, 16});
        cVYRBuildingOccupant& zoo = CivicBuilding(30, 0x802, 2, 30);
        zoo.AddToGroup(cVYRCivicBuildingSimulator::kZooGroup);
        for (auto& counts : residential.counts)
            counts = AuraTestGrid<Uint16>(4, 10);
        SetPropertySint32(AuraTuning(), 0xea02327c, 40);
        SetPropertySint32(AuraTuning(), 0xea02327d, 60);
        SetPropertySint32(AuraTuning(), 0xea02327e, 80);
    }
    void TearDown() override
    {
        // Runs before the base is torn down, since the shutdown still needs the message queue. It
        // also copes with a test that ended early, as empty members are skipped.
        Stop(city_);
        cAuraTest::TearDown();
    }

    // The table receives bare pointers, so the struct passed in has to keep its simulators alive
    // while they are installed. Empty members put null into their slots, which is how the test can
    // call this with just the driver and the history filled.
    void Install(const sYearCity& c)
    {
        cIVYRCitySubsystem** s = city->subsystems;
        s[kVYRSubsystemSimulator] = c.driver.get();
        s[kVYRSubsystemHistoryWarehouse] = c.history.get();
        s[kVYRSubsystemBudgetSimulator] = c.budget.get();
        s[kVYRSubsystemDemandSimulator] = c.demand.get();
        s[kVYRSubsystemCommercialSimulator] = c.commercial.get();
        s[kVYRSubsystemCrimeSimulator] = c.crime.get();
        s[kVYRSubsystemDispatchManager] = c.dispatch.get();
        s[kVYRSubsystemFireProtectionSimulator] = c.fire.get();
        s[kVYRSubsystemCivicBuildingSimulator] = c.civic.get();
        s[kVYRSubsystemAuraSimulator] = c.aura.get();
        // The cached pointers must be taken again after the table changes, or callers would go on
        // using the previous ones.
        CacheCitySubsystems();
    }
    // Inits every simulator in order and lets the clock run.
    void Start(sYearCity& c)
    {
        // Every slot is filled before the first Init, so a simulator can find the others whatever
        // its place in the order.
        Install(c);
        c.driver->Init();
        c.history->Init();
        c.budget->Init();
        c.demand->Init();
        c.commercial->Init();
        c.crime->Init();
        c.dispatch->Init();
        c.fire->Init();
        c.civic->Init();
        c.aura->Init();
        // Sent only when all ten are initialised, so that a handler of this message can rely on
        // the rest of the city.
        cKWRefPtr<cKWMessage> init(new cKWMessage(kVYRMessagePostCityInit));
        messages->MessageSend(init);
        c.driver->SetCityEstablished(true);
        messages->ProcessQueue(1000000);
    }
    // Shuts down in the reverse of the starting order, so a simulator stops before those that were
    // started ahead of it.
    void Stop(sYearCity& c)
    {
        for (cIVYRCitySubsystem* s : {static_cast<cIVYRCitySubsystem*>(c.aura.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.civic.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.fire.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.dispatch.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.crime.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.commercial.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.demand.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.budget.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.history.get()),
                                      static_cast<cIVYRCitySubsystem*>(c.driver.get())})
            if (s)
                s->Shutdown();
        // Messages still queued are delivered while the simulators exist; the next line lets go of
        // them.
        messages->ProcessQueue(1000000);
        c = sYearCity();
        // The base fixture holds a second reference to the budget simulator. Without this reset
        // the old one would outlive its city and stay in use beside the loaded one.
        budget.Reset();
    }
    // One frame of the game: time passes, the driver runs, the posted messages are delivered.
    void Frame()
    {
        // The clock moves first, because the driver measures the time that has passed when it is
        // called. Delivering the messages last means that the day and the stage read after a frame
        // include their effects.
        clock.AdvanceMilliseconds(10000);
        city_.driver->OnIdle(0);
        messages->ProcessQueue(1000000);
    }
    sYearSnapshot Snapshot(const sYearCity& c)
    {
        sYearSnapshot s;
        s.day = c.driver->GetDayNumber();
        s.funds = c.budget->GetTotalFunds();
        cVYRDepartmentBudget* civic =
            c.budget->GetDepartmentBudget(cVYRCivicBuildingSimulator::kCivicDepartmentID);
        // Both lookups may give null, and the cost then becomes -1, so a missing item fails the
        // comparison instead of crashing the test.
        cVYRLineItem* item = civic ? civic->GetLineItem(0x801) : nullptr;
        s.civicCost = item ? item->GetIdealCost() : -1;
        c.demand->GetDemandValues(s.demands);
        s.dispatches = c.dispatch->CountDispatches(kVYRDispatchTypeFireTruck);
        s.auraStage = c.aura->GetStage();
        s.landmarks = c.civic->GetLandmarkCount();
        s.aura = YearRows<Sint8>(c.aura->GetAuraGrid());
        s.smoothed = YearRows<Sint8>(c.aura->GetSmoothedGrid());
        s.service = YearRows<Sint16>(c.aura->GetServiceEffectGrid());
        // A grid of another cell type turns into null here and thus into an empty list of rows.
        s.crime = YearRows<Uint8>(dynamic_cast<cIVYRZurGridUint8*>(c.crime->GetCrimeGrid()));
        s.fire = YearRows<Uint8>(c.fire->GetCoverageGrid());
        return s;
    }
    // Takes over one object from the loader. The void pointer must be a cIKWSerializableObject,
    // which is the interface the test asks LoadRoot for. An object of the wrong class gives an
    // empty pointer, and its loader reference is still released.
    template <typename T>
    static cKWRefPtr<T> Loaded(void* object)
    {
        cKWRefPtr<T> out(dynamic_cast<T*>(static_cast<cIKWSerializableObject*>(object)));
        // The loader's reference is dropped only after the result has taken its own; the other way
        // round the object could be destroyed in between.
        if (object)
            static_cast<cIKWSerializableObject*>(object)->Release();
        return out;
    }

    cFakeClock clock;
    sYearCity city_;
};

TEST_F(YearRun, ACitySavedMidCycleLoadsTheSameAndRunsOn)
{
    city_.driver = new cVYRSimulator();
    city_.history = new cVYRHistoryWarehouse();
    // The driver and the history are put in the table before the base fixture makes the budget
    // simulator, so they can be found from there. The remaining slots are null until Start
    // installs the full set.
    Install(city_);
    Budget();
    city_.budget = budget;
    city_.demand = new cVYRDemandSimulator();
    city_.commercial = new cVYRCommercialSimulator();
    city_.crime = new cVYRCrimeSimulator();
    city_.dispatch = new cVYRDispatchManager();
    city_.fire = new cVYRFireProtectionSimulator();
    city_.civic = new cVYRCivicBuildingSimulator();
    city_.aura = new cVYRAuraSimulator();
    Start(city_);
    // All later day targets are counted from here, so the test doesn't depend on the date a city
    // begins with.
    const Uint32 opening = city_.driver->GetDayNumber();
    // The buildings were made in SetUp, before these simulators existed, so the news of them is
    // sent by hand: the insertion to the aura simulator, the occupied lot to the civic one.
    for (const auto& [at, building] : civicBuildings.at)
    {
        SendOccupant(*static_cast<cIKWMessageTarget*>(city_.aura.get()), kVYRMessageInsertOccupant,
                     *building);
        SendState(*static_cast<cIKWMessageTarget*>(city_.civic.get()), LotOf(*building),
                  kVYRLotStateOccupied);
    }
    // Half a year, then on to the middle of an aura cycle.
    int frames = 0;
    // Both conditions must be met to leave: day 182 or later and stage 6 or higher. If day 182
    // falls in stage 2, the frames go on until the stage is reached. The counter keeps a stalled
    // clock from looping for ever; a run that uses up all 2000 frames fails the assertion below.
    while ((city_.driver->GetDayNumber() < opening + kYearDays / 2 || city_.aura->GetStage() < 6) &&
           frames++ < 2000)
        Frame();
    ASSERT_LT(frames, 2000);
    const sYearSnapshot before = Snapshot(city_);
    EXPECT_NE(before.auraStage, 0u);
    EXPECT_EQ(before.civicCost, 300);
    // Two empty grids would compare equal after the load and prove nothing.
    EXPECT_FALSE(before.smoothed.empty());

    cScratchSaveFile file;
    const cKWPersistResourceKey root{0x1234, 0x5678, 9};
    std::vector<cIKWUnknown*> objects = city_.Serialisables();
    {
        // The block ends the life of the segment and the record before the file is opened again
        // for loading.
        cKWRefPtr<cKWDBSegmentSaveFile> segment = file.Open(true);
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(segment->OpenWriteRecord(&root, record.AsOutParam(), true));
        for (cIKWUnknown* object : objects)
            ASSERT_TRUE(VYRWriteObjectRef(*record, object));
        ASSERT_TRUE(segment->CloseWriteRecord(record));
        ASSERT_TRUE(segment->SaveObjects());
        ASSERT_TRUE(segment->Close());
    }
    // The old simulators are gone before the new ones are read, so the second snapshot can't come
    // from them by accident. From here on the list of objects serves only for its size.
    Stop(city_);
    std::vector<void*> loaded = file.LoadRoot(root, kKWSerializableObjectIID, objects.size());
    for (void* object : loaded)
        ASSERT_NE(object, nullptr);
    // The indexes follow the order of Serialisables.
    city_.driver = Loaded<cVYRSimulator>(loaded[0]);
    city_.history = Loaded<cVYRHistoryWarehouse>(loaded[1]);
    city_.budget = Loaded<cVYRBudgetSimulator>(loaded[2]);
    city_.demand = Loaded<cVYRDemandSimulator>(loaded[3]);
    city_.commercial = Loaded<cVYRCommercialSimulator>(loaded[4]);
    city_.crime = Loaded<cVYRCrimeSimulator>(loaded[5]);
    city_.dispatch = Loaded<cVYRDispatchManager>(loaded[6]);
    city_.fire = Loaded<cVYRFireProtectionSimulator>(loaded[7]);
    city_.civic = Loaded<cVYRCivicBuildingSimulator>(loaded[8]);
    city_.aura = Loaded<cVYRAuraSimulator>(loaded[9]);
    // Stop cleared the fixture's own pointer; it has to name the loaded simulator again.
    budget = city_.budget;
    Start(city_);
    // Taken without a frame in between, so no time has been added on the clock since the save.
    const sYearSnapshot after = Snapshot(city_);
    EXPECT_EQ(after.day, before.day);
    EXPECT_EQ(after.funds, before.funds);
    EXPECT_EQ(after.civicCost, before.civicCost);
    EXPECT_EQ(after.demands, before.demands);
    EXPECT_EQ(after.dispatches, before.dispatches);
    EXPECT_EQ(after.landmarks, before.landmarks);
    EXPECT_EQ(after.aura, before.aura);
    EXPECT_EQ(after.smoothed, before.smoothed);
    EXPECT_EQ(after.service, before.service);
    EXPECT_EQ(after.crime, before.crime);
    EXPECT_EQ(after.fire, before.fire);

    // The rest of the year: the loaded cycle completes and the next months publish.
    const auto samples = [&]
    {
        const auto& series = city_.history->GetSeries();
        const auto it = series.find(cVYRAuraSimulator::kCityAuraSeries);
        return it == series.end() ? size_t{0} : it->second.samples.size();
    };
    // Counted after the load, so growth beyond it can only come from the loaded city.
    const size_t published = samples();
    frames = 0;
    while (city_.driver->GetDayNumber() < opening + kYearDays && frames++ < 2000)
        Frame();
    // Equality also demands that the last frame didn't jump past the day: a step from day 364 to
    // 366 would end the loop and fail here.
    EXPECT_EQ(city_.driver->GetDayNumber(), opening + kYearDays);
    EXPECT_GT(samples(), published);
    EXPECT_GT(city_.aura->GetCityAura(), 0);
}

} // namespace
