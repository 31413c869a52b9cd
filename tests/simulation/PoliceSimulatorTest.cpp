/*
 * Drives one police simulator, which the fixture has already set up, through its queries, its
 * daily and monthly ticks, its tuning messages and a save and load. A typical test places a
 * building, gives it a budget record with Fund, and either inserts it or queries it directly.
 * Inserting fills the station list and the coverage grids, while strength, cost and strike queries
 * read the building's properties and record. The simulated day is shared state: strikes are
 * measured from it, so tests set it before they tick. PostedCount gives the messages since it was
 * last read, so a bare call to it clears the count before the step under test.
 */
#include "tests/effects/DisasterLayerDefaults.h"
#include "effects/cIVYRDisasterLayer.h"
#include "simulation/dispatch/cVYRPoliceHelicopterDispatchSource.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/StandIn.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/PoliceFixture.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{

using cPoliceSimulator = cPoliceTest;

// A disaster layer whose single useful answer, whether a disaster is in progress, can be switched
// in the middle of a test. It has no disaster manager to hand out.
class cPoliceDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    bool IsDisasterInProgress() const override { return inProgress; }
    bool inProgress = false;
};

// Nothing is called before the first check, so these are the values a simulator has straight after
// the fixture's set-up.
TEST_F(cPoliceSimulator, InitMakesBothDepartmentsTheGridsAndTheHelicopterSource)
{
    cVYRDepartmentBudget* department = police->GetDepartment();
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(department->GetID(), cVYRPoliceSimulator::kDepartmentID);
    EXPECT_EQ(*department->GetMaximumFundingFraction(), 1.2f);
    EXPECT_NE(department->GetLineItem(1), nullptr);
    ASSERT_NE(police->GetJailDepartment(), nullptr);
    EXPECT_EQ(police->GetJailDepartment()->GetID(), cVYRPoliceSimulator::kJailDepartmentID);
    EXPECT_NE(police->GetJailDepartment()->GetLineItem(1), nullptr);
    ASSERT_NE(police->GetCoverageGrid(), nullptr);
    EXPECT_EQ(police->GetCoverageGrid()->GetGridID(), 0x49d5bbb9u);
    EXPECT_EQ(police->GetAccumulationGrid()->GetGridID(), 0x49d5bbceu);
    // The division is an integer one: 1024 / 40 gives 25 cells a day. Forty days cover only 1000
    // cells, so a full pass needs a 41st day for the last 24.
    EXPECT_EQ(police->GetCellsPerDay(), 32 * 32 / 40);
    ASSERT_NE(police->GetHelicopterSource(), nullptr);
    EXPECT_TRUE(police->GetHelicopterSource()->IsInitialised());
    // The cast picks the dispatch source base of the simulator, so that both sides of the
    // comparison are pointers to the same interface.
    EXPECT_EQ(manager->GetDispatchSource(kVYRDispatchTypePoliceCar),
              static_cast<cIVYRDispatchSource*>(police.get()));
    // All bits set means that no strike is running. Zero could not say that, because it is the
    // length of a strike that began today.
    EXPECT_EQ(police->GetStrikeDays(), 0xffffffffu);
    void* out = nullptr;
    for (Uint32 iid : {kKWUnknownIID, kVYRPoliceSimulatorIID, kKWMessageTargetIID,
                       kVYRDispatchSourceIID, kKWSerializableObjectIID})
    {
        // A successful query hands out a reference of its own, which the Release below gives back.
        // Without it the simulator would outlive the test.
        ASSERT_TRUE(police->QueryInterface(iid, &out)) << iid;
        static_cast<cIKWUnknown*>(out)->Release();
    }
    EXPECT_FALSE(police->QueryInterface(0x12345678, &out));
}

// A station's factor scales its radius, centre value and edge value alike, while the base centre
// value stays unscaled.
TEST_F(cPoliceSimulator, StationsCoverByTheirFundingAndStrikes)
{
    const Float32 forty = 0.4f;
    police->GetDepartment()->SetFundingFraction(&forty, 0);
    // Without a record the factor is 0. A record whose department does not exist counts with its
    // own fraction of 1.0, a known department brings in its 0.4, and a strike halves the result:
    // 0.4 * 0.5 = 0.2.
    const struct
    {
        const char* name;
        bool item;
        Uint32 department;
        bool striking;
        Float32 factor;
    } cases[] = {
        {"no budget record", false, 0, false, 0.0f},
        {"no such department", true, 0x1234, false, 1.0f},
        {"the department's 40 %", true, cVYRPoliceSimulator::kDepartmentID, false, 0.4f},
        {"on strike at 40 %", true, cVYRPoliceSimulator::kDepartmentID, true, 0.2f},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh station that is never inserted, so the answers come from its
        // properties and record and not from the grids.
        cTestOccupant& station = PoliceStation(4, 4, 100, 20, 64.0f);
        if (c.item)
            Fund(station, cVYRPoliceSimulator::kStationItemType, 1.0f, c.department);
        if (c.striking)
            SetPropertyUint32(station.GetPropertyHolder(), kTestStrikeDay, 7);
        EXPECT_NEAR(Strength(station), c.factor, 1e-6) << c.name;
        VYRCoverageInfo info;
        ASSERT_TRUE(police->GetStationCoverage(&station, info)) << c.name;
        EXPECT_NEAR(info.radius, 64.0f * c.factor, 1e-4) << c.name;
        // The cast cuts off the fraction, so the small addition keeps a product such as 39.99999
        // from turning into 39.
        EXPECT_EQ(info.centreValue, static_cast<Sint32>(100 * c.factor + 1e-4f)) << c.name;
        EXPECT_EQ(info.edgeValue, static_cast<Sint32>(20 * c.factor + 1e-4f)) << c.name;
        EXPECT_EQ(info.baseCentreValue, 100) << c.name;
        EXPECT_EQ(police->IsStationOnStrike(&station), c.striking) << c.name;
    }
}

// Two rules differ here: the station list takes in only buildings with a centre value above 0, but
// IsStation looks at the radius, so the building with centre value 0 is a station to the one and
// not to the other.
TEST_F(cPoliceSimulator, OnlyBuildingsWithACentreValueAreStations)
{
    cTestOccupant& station = PoliceStation(2, 2);
    cTestOccupant& zero = PoliceStation(8, 8, 0);
    cTestOccupant& plain = Building(12, 12);
    for (cTestOccupant* building : {&station, &zero, &plain})
        Insert(*building);
    EXPECT_EQ(police->GetStationCount(), 1u);
    EXPECT_TRUE(police->IsStation(&zero)) << "the radius alone answers the question";
    EXPECT_FALSE(police->IsStation(&plain));
    // The list starts with three entries of its own. That the station is at the front afterwards
    // shows that the call replaces old contents and does not append to them.
    cVYROccupantRefList stations(3);
    EXPECT_EQ(police->GetPoliceStations(stations), 1u);
    EXPECT_EQ(stations.front().get(), &station);
    // Inserting hands out the unit numbers. The first car gets number 1, and the two low bits of
    // the mask stand for the station's two cars.
    EXPECT_EQ(Property(station, kTestCarFirst), 1u);
    EXPECT_EQ(Property(station, kTestCarMask), 0b11u);
    EXPECT_EQ(police->GetTotalUnits(), 2u);
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypePoliceBuildingChange), 1u);
    // Taking out a building that was never counted changes nothing and posts nothing. The single
    // message expected below is therefore the station's.
    police->OccupantRemoved(&plain);
    police->OccupantRemoved(&station);
    EXPECT_EQ(police->GetStationCount(), 0u);
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypePoliceBuildingChange), 1u);
}

// Cars and their coverage are separate: a station owns its units from the moment it is inserted,
// but they cover ground only once it has a dispatch centre value other than 0.
TEST_F(cPoliceSimulator, CarsOfAStationWithoutDispatchValuesAddNoCoverage)
{
    cTestOccupant& station = PoliceStation(2, 2);
    Insert(station);
    VYRCoverageInfo info;
    EXPECT_FALSE(police->GetDispatchCoverage(&station, info));
    EXPECT_EQ(police->GetDispatchRadius(&station), 0.0f);
    Uint32 count = 0;
    EXPECT_TRUE(police->GetStationUnits(&station, nullptr, nullptr, &count));
    EXPECT_EQ(count, 2u) << "the cars are there all the same";
    SetPropertySint32(station.GetPropertyHolder(), kTestCarCentre, 0);
    EXPECT_FALSE(police->GetDispatchCoverage(&station, info));

    SetPropertySint32(station.GetPropertyHolder(), kTestCarCentre, 50);
    SetPropertySint32(station.GetPropertyHolder(), kTestCarEdge, 10);
    SetPropertyFloat32(station.GetPropertyHolder(), kTestCarRadius, 32.0f);
    // Without a budget record a station works at the curve's 0 %.
    EXPECT_TRUE(police->GetDispatchCoverage(&station, info));
    // The call succeeds because the dispatch values exist, yet the centre value of 50 is scaled by
    // a strength of 0. Success alone does not mean that there is any coverage.
    EXPECT_EQ(info.centreValue, 0);
    Fund(station, cVYRPoliceSimulator::kStationItemType, 1.0f, 0x1234);
    EXPECT_EQ(police->GetDispatchRadius(&station), 32.0f);
    Uint32 group = 0;
    Uint32 flags = 0;
    Uint32 extra[3] = {1, 1, 1};
    Float32 target[3] = {};
    EXPECT_TRUE(police->GetDispatchParameters(&station, &group, extra, &flags, target));
    EXPECT_EQ(group, 0x4228u);
    EXPECT_EQ(flags, 0x11882u);
    // A disaster in progress sends the riot units.
    cPoliceDisasters disasters;
    // The simulator reaches the layer through cached pointers, so every change to the table must
    // be followed by CacheCitySubsystems.
    testCity->subsystems[kVYRSubsystemDisasterLayer] = &disasters;
    CacheCitySubsystems();
    EXPECT_TRUE(police->GetDispatchParameters(&station, &group, extra, &flags, target));
    EXPECT_EQ(group, 0x4228u) << "a quiet disaster layer";
    // No new caching is needed here: the pointer is the same, and the layer is asked again on each
    // call.
    disasters.inProgress = true;
    EXPECT_TRUE(police->GetDispatchParameters(&station, &group, extra, &flags, target));
    // Only the group depends on the disaster; the flags are the same in both states.
    EXPECT_EQ(group, 0x4207u);
    EXPECT_EQ(flags, 0x11882u);
    // The layer is a local object, so its pointer has to leave both the table and the cache before
    // the test returns.
    testCity->subsystems[kVYRSubsystemDisasterLayer] = nullptr;
    CacheCitySubsystems();
    EXPECT_TRUE(police->HandlesType(0));
    EXPECT_FALSE(police->HandlesType(1));
}

// Finds how far from a station its coverage still reaches a given share of the centre value, with
// the value falling evenly from centre to edge.
TEST_F(cPoliceSimulator, RadiusForAValueFollowsTheScaledValues)
{
    cTestOccupant& station = PoliceStation(4, 4, 100, 20, 80.0f);
    Fund(station, cVYRPoliceSimulator::kStationItemType, 1.0f, 0x1234);
    // With centre 100, edge 20 and radius 80, a share of 0.6 asks for the value 60, which lies at
    // (100 - 60) / (100 - 20) = 0.5 of the radius, or 40. A share of 0.1 asks for less than the
    // edge value and gets the whole radius; shares of 1.0 and above get 0.
    const struct
    {
        Float32 share;
        Float32 radius;
    } cases[] = {{0.1f, 80.0f}, {1.5f, 0.0f}, {0.6f, 40.0f}, {1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        Float32 radius = -1.0f;
        Float32 maxRadius = -1.0f;
        EXPECT_TRUE(police->GetRadiusForValue(&station, &c.share, &radius, &maxRadius));
        EXPECT_NEAR(radius, c.radius, 1e-4) << c.share;
        EXPECT_EQ(maxRadius, 80.0f);
    }
    const Float32 half = 0.5f;
    // A building that is not a station is refused, whatever the share.
    EXPECT_FALSE(police->GetRadiusForValue(&Building(9, 9), &half, nullptr, nullptr));
}

TEST_F(cPoliceSimulator, BudgetOfAStationComesFromItsRecord)
{
    cTestOccupant& station = PoliceStation(4, 4);
    Uint32 cost = 0;
    Float32 local = 0.0f;
    EXPECT_FALSE(police->GetStationBudget(&station, &cost, &local));
    EXPECT_FALSE(police->SetStationFunding(&station, 0.5f));
    // The record's cost is wider than the 32 bits of the answer. Only the low half comes back, so
    // 0x100000007 is reported as 7.
    Fund(station, cVYRPoliceSimulator::kStationItemType, 0.75f, 0x1234, 0x100000007);
    EXPECT_TRUE(police->GetStationBudget(&station, &cost, &local));
    EXPECT_EQ(cost, 7u);
    EXPECT_EQ(local, 0.75f);
    // Both outputs are optional, and the return value alone tells whether there is a record.
    EXPECT_TRUE(police->GetStationBudget(&station, nullptr, nullptr));
    EXPECT_TRUE(police->GetStationCost(&station, &cost));
    EXPECT_FALSE(police->SetStationFunding(&station, 0.5f)) << "no such department";
    Fund(station, cVYRPoliceSimulator::kStationItemType, 0.75f, cVYRPoliceSimulator::kDepartmentID);
    // The department has no such occupant, so it sets nothing, and that is not reported as set.
    EXPECT_FALSE(police->SetStationFunding(&station, 0.5f)) << "not the department's occupant";
}

// Having no item is not a failure here: a station then costs 0 and counts as fully funded,
// although its strength without a record is 0. An item of the jail type on a station is passed
// over in the same way.
TEST_F(cPoliceSimulator, StationFundingGivesTheItemsCostAndOwnFraction)
{
    const struct
    {
        bool station;
        Uint32 itemType;
        bool answered;
        Float32 cost;
        Float32 funding;
    } cases[] = {
        {true, cVYRPoliceSimulator::kStationItemType, true, 7.0f, 0.4f},
        {true, 0, true, 0.0f, 1.0f}, // without an item: fully funded
        {true, cVYRPoliceSimulator::kJailItemType, true, 0.0f, 1.0f},
        {false, cVYRPoliceSimulator::kStationItemType, false, -1.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        // The last case puts a station item on a jail. It is refused all the same, so the kind of
        // building decides and not the item it carries.
        cTestOccupant& building = c.station ? PoliceStation(4, 4) : Jail(4, 4, 50);
        if (c.itemType)
            Fund(building, c.itemType, 0.4f, 0x1234, 0x100000007);
        // The start values of -1 show that a refused call leaves its outputs untouched.
        Float32 cost = -1.0f;
        Float32 funding = -1.0f;
        EXPECT_EQ(police->GetStationFunding(&building, &cost, &funding), c.answered) << c.itemType;
        EXPECT_EQ(cost, c.cost) << c.itemType;
        EXPECT_EQ(funding, c.funding) << c.itemType;
        EXPECT_EQ(police->GetStationFunding(&building, nullptr, nullptr), c.answered);
    }
}

TEST_F(cPoliceSimulator, AFullPassRecordsHistoryAndPostsTheCycle)
{
    cTestOccupant& station = PoliceStation(4, 4);
    Fund(station, cVYRPoliceSimulator::kStationItemType, 1.0f, 0x1234);
    Insert(station);
    // One zoned city cell under the station, one far away: half the zoned cells are covered.
    cIVYRZurGridSint8* zones = Manager().GetZoneGrid();
    ASSERT_NE(zones, nullptr);
    zones->SetCellValue(5, 5, 1);
    zones->SetCellValue(60, 60, 1);
    // Clears the count, so that the checks below see only what the daily ticks post.
    PostedCount(cIVYRPoliceSimulator::kMessageTypeZurCycleComplete);
    for (Uint32 day = 1; day <= 40; ++day)
        police->OnNewDay(day);
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypeZurCycleComplete), 0u);
    // The 41st day handles the 24 cells left over from 40 days of 25, and only then are the
    // averages worked out and the message posted.
    police->OnNewDay(41);
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypeZurCycleComplete), 1u);
    // One of the two zoned cells is covered, at the value 100: the fraction is 1 / 2, and the
    // average is (100 + 0) / 2 = 50. The history takes both as whole percentages.
    EXPECT_EQ(police->GetCoveredFraction(), 0.5f);
    EXPECT_EQ(police->GetAverageCoverage(), 50.0f);
    const std::vector<std::pair<Uint32, Sint32>> recorded = {{0x4a11d354, 50}, {0x4a11d355, 50}};
    EXPECT_EQ(history.recorded, recorded);

    // The fire service's safety series averages its own covered share with the police's.
    testCity->subsystems[kVYRSubsystemPoliceSimulator] = police.get();
    CacheCitySubsystems();
    cKWRefPtr<cVYRFireProtectionSimulator> fire(new cVYRFireProtectionSimulator());
    fire->Init();
    // The police pass has already recorded two entries. Without this the index 2 below would not
    // be the third entry of the fire service.
    history.recorded.clear();
    for (Uint32 day = 1; day <= 52; ++day)
        fire->OnNewDay(day);
    fire->Shutdown();
    testCity->subsystems[kVYRSubsystemPoliceSimulator] = nullptr;
    CacheCitySubsystems();
    ASSERT_EQ(history.recorded.size(), 3u);
    // The fire service covers nothing of its own, so its 0 % and the 50 % of the police average to
    // 25.
    EXPECT_EQ(history.recorded[2], std::make_pair(0xaaad4d87u, 25));
}

// Strikes.

TEST_F(cPoliceSimulator, AStrikeChanceOfOneStrikesAtTheFirstMonthlyUpdate)
{
    simulator.day = 500;
    cTestOccupant& station = PoliceStation(4, 4);
    Insert(station);
    Float32 chance = -1.0f;
    // The chance is written through the argument, and the returned pointer gives access to the
    // same result.
    EXPECT_EQ(*police->GetStrikeChance(&chance), 1.0f) << "no record: funding 1.0, curve 100 %";
    PostedCount(cIVYRPoliceSimulator::kMessageTypeStrikeBegin);
    police->OnNewMonth();
    EXPECT_EQ(Property(station, kTestStrikeDay), 500u);
    EXPECT_TRUE(police->IsOnStrike());
    EXPECT_EQ(police->GetStrikeStartDay(), 500u);
    simulator.day = 503;
    // The length is the current day less the start day, 503 - 500 = 3, so it grows without another
    // tick.
    EXPECT_EQ(police->GetStrikeDays(), 3u);
    EXPECT_EQ(controllers.at[&station], "striking_police");
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypeStrikeBegin), 1u);
    cVYROccupantRefList striking;
    EXPECT_EQ(police->GetStrikingStations(striking), 1u);
    EXPECT_EQ(*police->GetStrikeChance(&chance), 1.0f);
}

// A station strike ends once it has run for more days than the limit, and the service strike ends
// with the last striking station.
TEST_F(cPoliceSimulator, AStrikeRunsItsDaysThenEndsWithTheServiceStrike)
{
    cTestOccupant& a = PoliceStation(4, 4);
    cTestOccupant& b = PoliceStation(12, 12);
    for (cTestOccupant* station : {&a, &b})
    {
        Fund(*station, cVYRPoliceSimulator::kStationItemType, 0.1f, 0x1234);
        Insert(*station);
        // The start day is set by hand, and the low funding of 0.1 keeps the strikes from ending
        // early because of money.
        SetPropertyUint32(station->GetPropertyHolder(), kTestStrikeDay, 100);
    }
    ASSERT_TRUE(police->StrikeBegin(&a));
    // The second call is refused because the service strike is already running.
    EXPECT_FALSE(police->StrikeBegin(&b));
    PostedCount(cIVYRPoliceSimulator::kMessageTypeStrikeBegin);
    simulator.day = 110;
    EXPECT_FALSE(police->UpdateStationStrike(&a)) << "10 days are not more than 10";
    // 111 - 100 = 11 is the first length above the limit of 10. The one monthly update ends both
    // station strikes and then the service strike, hence two removed controllers but a single end
    // message.
    simulator.day = 111;
    police->OnNewMonth();
    EXPECT_FALSE(police->IsStationOnStrike(&a));
    EXPECT_FALSE(police->IsStationOnStrike(&b));
    EXPECT_FALSE(police->IsOnStrike());
    EXPECT_EQ(police->GetStrikeDays(), 0xffffffffu);
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypeStrikeEnd), 1u);
    EXPECT_EQ(controllers.log, std::vector<std::string>(2, "remove striking_police"));
    cVYROccupantRefList striking;
    EXPECT_EQ(police->GetStrikingStations(striking), 0u);
}

// UpdateStationStrike returns true whenever it changes the station's state, whether a strike ends,
// as in the first half, or begins, as in the loop.
TEST_F(cPoliceSimulator, FundingEndsAStrikeAndALowChanceDrawsFromTheGenerator)
{
    simulator.day = 300;
    cTestOccupant& station = PoliceStation(4, 4);
    Fund(station, cVYRPoliceSimulator::kStationItemType, 0.9f, 0x1234);
    SetPropertyUint32(station.GetPropertyHolder(), kTestStrikeDay, 299);
    // The strike is only one day old, so the funding of 0.9 ends it and not its length.
    EXPECT_TRUE(police->UpdateStationStrike(&station)) << "funded again";
    EXPECT_FALSE(police->IsStationOnStrike(&station));
    // At 0 % the default curve gives 20 %: the draws of a fixed seed decide.
    Fund(station, cVYRPoliceSimulator::kStationItemType, 0.0f, 0x1234);
    Uint32 strikes = 0;
    for (Uint32 month = 0; month < 200; ++month)
        if (police->UpdateStationStrike(&station))
        {
            ++strikes;
            // A start day of 0 means that the station is not on strike. Resetting it gives every
            // month a fresh draw.
            SetPropertyUint32(station.GetPropertyHolder(), kTestStrikeDay, 0);
        }
    // 200 draws at 20 % give about 40 strikes. The bounds leave 20 on either side, so they check
    // the rate and not an exact sequence.
    EXPECT_GT(strikes, 20u);
    EXPECT_LT(strikes, 60u);
}

// Adds tuning to the police fixture. PutTuning only stores the exemplar; the simulator goes on
// with its old values until Changed tells it to read again, so tests call the two in that order.
class cPoliceTuning : public cPoliceTest
{
protected:
    // A fresh resource manager each time: the old one keeps what it served.
    void PutTuning(const std::string& properties, Uint32 count)
    {
        services.reset();
        services.emplace(frameWork);
        services->segment->Put({kKWExemplarType, cVYRPoliceSimulator::kTuningGroup,
                                cVYRPoliceSimulator::kTuningInstance},
                               TextBytes("EQZT1###\r\nParentCohort=Key:{0,0,0}\r\nPropCount=" +
                                         std::to_string(count) + "\r\n" + properties));
    }
    // The message names the changed exemplar by group and instance. It counts as handled even if
    // the exemplar is not the simulator's own.
    void Changed(Uint32 group, Uint32 instance)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kKWMessageExemplarChanged));
        message->SetData(1, group);
        message->SetData(2, instance);
        EXPECT_TRUE(police->DoMessage(message));
    }

    std::optional<cExemplarServices> services;
};

TEST_F(cPoliceTuning, ChangedTuningTakesEffectAtOnceWithoutARebuild)
{
    cTestOccupant& station = PoliceStation(4, 4);
    Fund(station, cVYRPoliceSimulator::kStationItemType, 1.0f, 0x1234);
    Insert(station);
    // The insert alone has written the full centre value into the grid, before any day has passed.
    EXPECT_EQ(police->GetAccumulationGrid()->GetCellValue(2, 2), 100);
    // The curves are pairs of funding and result in per cent. At full funding the strength is 50 %
    // and the strike chance 0 %.
    PutTuning("0x68ddae93:{\"strength\"}=Float32:4:{0,0,100,50}\r\n"
              "0x68ddae9e:{\"strike chance\"}=Float32:4:{0,0,100,0}\r\n"
              "0x68ddae9f:{\"threshold\"}=Sint32:0:{30}\r\n"
              "0x68ddae9b:{\"strike days\"}=Sint32:0:{3}\r\n",
              4);
    // The new tuning is already stored, but a message about another instance does not make the
    // simulator read it, so the threshold stays at 16.
    Changed(cVYRPoliceSimulator::kTuningGroup, 0x1234);
    EXPECT_EQ(police->GetArrestThreshold(), 16) << "another exemplar";
    Changed(cVYRPoliceSimulator::kTuningGroup, cVYRPoliceSimulator::kTuningInstance);
    EXPECT_EQ(police->GetArrestThreshold(), 30);
    EXPECT_EQ(police->GetMaxStrikeDays(), 3);
    EXPECT_NEAR(Strength(station), 0.5f, 1e-6);
    // The strength has halved at once, yet the grid keeps the values written under the old tuning.
    EXPECT_EQ(police->GetAccumulationGrid()->GetCellValue(2, 2), 100) << "no rebuild yet";
    EXPECT_EQ(police->GetCellsPerDay(), 32 * 32 / 40);
    // A strike chance of 0 never strikes.
    for (Uint32 month = 0; month < 50; ++month)
        police->OnNewMonth();
    EXPECT_FALSE(police->IsStationOnStrike(&station));
    // The empty log shows that no strike began in any of the 50 months, not just that none is left
    // at the end.
    EXPECT_TRUE(controllers.log.empty());
}

// The escape shares are given in per cent and taken only as a pair: with a missing number or a NaN
// both fall back to 0.01 and 0.05, even if the other number is good.
TEST_F(cPoliceTuning, EscapeSharesNeedTwoNumbers)
{
    const struct
    {
        const char* name;
        std::string property;
        Float32 min;
        Float32 max;
    } cases[] = {
        {"two percentages", "0xea614f64:{\"escape\"}=Float32:2:{2,10}\r\n", 0.02f, 0.1f},
        {"one value", "0xea614f64:{\"escape\"}=Float32:1:{2}\r\n", 0.01f, 0.05f},
        {"a NaN", "0xea614f64:{\"escape\"}=Float32:2:{nan,10}\r\n", 0.01f, 0.05f},
        {"none", "0xea614f65:{\"end\"}=Float32:0:{0.25}\r\n", 0.01f, 0.05f},
    };
    for (const auto& c : cases)
    {
        // The cases share one simulator, and the first leaves 0.02 and 0.1 behind. That the later
        // ones give the defaults shows that each reading starts from the defaults and not from the
        // previous values.
        PutTuning(c.property, 1);
        Changed(cVYRPoliceSimulator::kTuningGroup, cVYRPoliceSimulator::kTuningInstance);
        EXPECT_NEAR(police->GetJailbreakEscapeMin(), c.min, 1e-7) << c.name;
        EXPECT_NEAR(police->GetJailbreakEscapeMax(), c.max, 1e-7) << c.name;
    }
}

// The record.

TEST_F(cPoliceSimulator, RecordKeepsTheFieldsAndTheHelicopterSource)
{
    ASSERT_TRUE(VYRRegisterTestOccupantClass());
    cTestOccupant& station = PoliceStation(4, 4);
    Fund(station, cVYRPoliceSimulator::kStationItemType, 1.0f, 0x1234);
    Insert(station);
    cTestOccupant& jail = Jail(10, 10, 100);
    Insert(jail);
    cTestOccupant& heliport = Building(20, 20);
    SetPropertySint32(heliport.GetPropertyHolder(), kTestHelicopterCount, 2);
    // The heliport goes straight to the helicopter source and not through Insert. Its two
    // helicopters take the numbers 1 and 2, which is why the loaded source goes on with 3.
    police->GetHelicopterSource()->OnInsertOccupant(&heliport);
    police->StrikeBegin(&station);
    // An arrest under the station, jailed at the period's end, then a criminal far away.
    police->CrimeCommittedAt(5, 5);
    // The order matters: ending the period jails the first criminal and starts the crime count
    // again. The second crime then belongs to the new period, and its criminal is still at large
    // when the record is written.
    police->EndPeriod();
    police->CrimeCommittedAt(60, 60);
    ASSERT_EQ(police->GetPrisoners(), 1);
    cScratchSaveFile file;
    std::vector<Uint8> out;
    cKWRefPtr<cVYRPoliceSimulator> loaded = file.RoundTrip(*police, &out);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsOnStrike());
    EXPECT_EQ(loaded->GetNextUnitID(), police->GetNextUnitID());
    EXPECT_EQ(loaded->GetStationCount(), 1u);
    EXPECT_EQ(loaded->GetJailCount(), 1u);
    EXPECT_EQ(loaded->GetTotalJailCapacity(), police->GetTotalJailCapacity());
    EXPECT_EQ(loaded->GetPrisoners(), police->GetPrisoners());
    EXPECT_EQ(loaded->GetLastArrests(), police->GetLastArrests());
    EXPECT_EQ(loaded->GetCrimes(), 1);
    // The fixed numbers back up the comparisons above, which would also hold if both simulators
    // had the same wrong value.
    EXPECT_EQ(loaded->GetTotalJailCapacity(), 100);
    EXPECT_EQ(loaded->GetPrisoners(), 1);
    EXPECT_EQ(loaded->GetCriminalsAtLarge(), 1);
    ASSERT_NE(loaded->GetHelicopterSource(), nullptr);
    EXPECT_EQ(loaded->GetHelicopterSource()->Stations().size(), 1u);
    EXPECT_EQ(loaded->GetHelicopterSource()->GetNextUnitNumber(), 3u);
    ASSERT_NE(loaded->GetCoverageGrid(), nullptr);
    EXPECT_EQ(loaded->GetCoverageGrid()->GetRows(), police->GetCoverageGrid()->GetRows());
    ASSERT_NE(loaded->GetJailDepartment(), nullptr);
    EXPECT_EQ(loaded->GetJailDepartment()->GetID(), cVYRPoliceSimulator::kJailDepartmentID);

    std::vector<Uint8> newer = out;
    // The record opens with its version. Raising that byte to one the loader does not know must
    // make the load fail.
    newer[0] = 9;
    cKWRefPtr<cVYRPoliceSimulator> refused(new cVYRPoliceSimulator());
    EXPECT_FALSE(file.LoadRecord(*refused, &newer));
    // The base record comes first: a newer base refuses the whole record.
    std::vector<Uint8> newerBase = out;
    newerBase[2] = 4;
    cKWRefPtr<cVYRPoliceSimulator> baseRefused(new cVYRPoliceSimulator());
    EXPECT_FALSE(file.LoadRecord(*baseRefused, &newerBase));
}

} // namespace
