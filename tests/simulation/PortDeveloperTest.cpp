/*
 * Checks how the airport and seaport developers load their stages, take in ports, share trips,
 * grow, save and look for sea access. The fixture PortDeveloper writes the tuning exemplars and
 * puts fakes in place of the lot manager and the lot developer. A test creates a developer with
 * Airports() or Seaports() or makes its own, adds ports by sending it an insertion message for a
 * building on a lot, and drives it by messages or direct calls. Init reads the tuning, so the
 * exemplars have to be in place before a developer is created.
 */
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/ports/cVYRAirportDeveloper.h"
#include "simulation/ports/cVYRSeaportDeveloper.h"
#include "tests/simulation/AirportDeveloperDefaults.h"
#include "tests/simulation/CivicFixture.h"
#include "tests/simulation/LandfillFixture.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

// These ids are tied to numbers written out elsewhere: the stage ids appear as text in the tuning
// lines of SetUp, and the first-level lots are followed there by their higher levels, 0x502 for
// the small stage, 0x602 and 0x603 for the medium one.
constexpr Uint32 kPortTestSmallStage = 0x7100;
constexpr Uint32 kPortTestMediumStage = 0x7101;
constexpr Uint32 kPortTestSmallLot = 0x501;
constexpr Uint32 kPortTestMediumLot = 0x601;

// Links a building to its lot, the step by which a port developer gets from an inserted occupant
// to the lot it files. AddPort fills the map; an occupant that is not in it gives null.
class cPortLots : public cCivicLots
{
public:
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
    {
        const auto it = of.find(occupant);
        return it == of.end() ? nullptr : it->second;
    }
};

// Notes what a growing port asks for and builds or tears down nothing itself, so a test can
// compare the address of a lot in destroyed with the one it added.
class cPortLotDeveloper : public cFakeLotDeveloper
{
public:
    bool DevelopLotWithFamilies(cIVYRLot* lot, cIVYRLotConfiguration*, Uint32, bool) override
    {
        developed.push_back(lot);
        return true;
    }
    void DestroyLot(cIVYRLot* lot) override { destroyed.push_back(lot); }
    std::vector<cIVYRLot*> developed;
    std::vector<cIVYRLot*> destroyed;
};

class cPortConfiguration : public cFakeConfiguration
{
public:
    bool TestCondition(Uint32 condition) const override { return condition == kind; }
    Uint32 kind = 11;
};

// Stage lines: the level count and, per level, configuration, upkeep, capacity and growth cost.
std::vector<std::string> PortStage(Uint8 sizeClass, std::vector<Uint32> configurations,
                                   std::vector<Sint64> upkeep, std::vector<Uint32> capacities,
                                   std::vector<Sint64> costs)
{
    // Numbers of a text exemplar are read as hexadecimal.
    const auto hex = [](Uint64 value)
    {
        char text[24];
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
        return std::string(text);
    };
    const auto join = [hex](const auto& values)
    {
        std::string out;
        for (const auto& value : values)
            out += (out.empty() ? "" : ",") + hex(static_cast<Uint64>(value));
        return out;
    };
    // The level count is taken from the configurations alone and written in front of each list, so
    // upkeep, capacities and costs must have as many entries, or a line would announce more or
    // fewer values than it has.
    const Uint32 n = static_cast<Uint32>(configurations.size());
    return {ExemplarLine(0xca271780, "Uint32", 0, hex(n)),
            ExemplarLine(0xca271781, "Uint32", n, join(configurations)),
            ExemplarLine(0xca271783, "Sint64", n, join(upkeep)),
            ExemplarLine(0xca271784, "Uint32", n, join(capacities)),
            ExemplarLine(0xca271786, "Sint64", n, join(costs)),
            ExemplarLine(0xca271785, "Float32", 0, "10.0"),
            ExemplarLine(0xca271787, "Uint8", 0, hex(sizeClass))};
}

class PortDeveloper : public cLandfillTest
{
protected:
    void SetUp() override
    {
        cLandfillTest::SetUp();
        // The fakes go in after the base SetUp and before CacheCitySubsystems, so that the cached
        // pointers are those of the fakes.
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemLotManager] = &portLots;
        s[kVYRSubsystemLotDeveloper] = &portBuilder;
        CacheCitySubsystems();
        driver.day = 1000;
        // Both tuning ids list the same two stages, so airports and seaports in these tests have
        // the same levels and can use the same lot ids.
        for (const Uint32 tuning : {0xca270e9du, 0xea29ad92u})
            PutExemplar({kKWExemplarType, 0x67cd5fa1, tuning},
                        {ExemplarLine(0x8a270fc3, "Uint32", 2, "0x7100,0x7101")});
        // Level 0 has capacity 100 and costs nothing, level 1 has capacity 1000 and costs 5000 to
        // reach; the growth tests rely on these numbers.
        std::vector<std::string> small =
            PortStage(1, {kPortTestSmallLot, 0x502}, {100, 200}, {100, 1000}, {0, 5000});
        // One altitude: the shape of a lot two cells square.
        small.push_back(ExemplarLine(0xca271788, "Uint8", 0, "0x1"));
        small.push_back(ExemplarLine(0xca271789, "Uint8", 0, "0x1"));
        small.push_back(ExemplarLine(0xca271800, "Float32", 1, "5.5"));
        PutExemplar({kKWExemplarType, 0x67cd5fa1, kPortTestSmallStage}, small);
        PutExemplar({kKWExemplarType, 0x67cd5fa1, kPortTestMediumStage},
                    PortStage(2, {kPortTestMediumLot, 0x602, 0x603}, {100, 200, 300},
                              {1000, 2000, 3000}, {0, 7000, 9000}));
        for (const Uint32 id : {kPortTestSmallLot, 0x502u, kPortTestMediumLot, 0x602u, 0x603u})
        {
            // The address of the map element is handed out two steps below. It stays good while
            // further ids are added, because std::map does not move its elements.
            cPortConfiguration& made = lotKinds[id];
            made.id = id;
            made.option = 1;
            configurations.byId[id] = &made;
        }
    }
    void TearDown() override
    {
        // Shutdown runs before the references are dropped and before the base TearDown, while the
        // city and the fakes a developer works with are still in place.
        if (airports)
            airports->Shutdown();
        if (seaports)
            seaports->Shutdown();
        airports.Reset();
        seaports.Reset();
        portLots.of.clear();
        portLots.lots.clear();
        cLandfillTest::TearDown();
    }
    cVYRAirportDeveloper& Airports(Float32 funding = 1.0f)
    {
        // Assigning drops the developer of an earlier call without shutting it down, so a test
        // that calls this in a loop calls Shutdown itself at the end of each pass.
        airports = new cVYRAirportDeveloper();
        airports->Init();
        SetFunding(*airports, funding);
        return *airports;
    }
    cVYRSeaportDeveloper& Seaports()
    {
        seaports = new cVYRSeaportDeveloper();
        seaports->Init();
        return *seaports;
    }
    static void SetFunding(cVYRPortDeveloper& ports, Float32 funding)
    {
        ports.GetDepartment()->SetFundingFraction(&funding, 0);
    }
    // A port building of the group on a new lot of the configuration at (x, z), inserted.
    cVYRLot& AddPort(cIKWMessageTarget& target, Uint32 configuration, Sint32 x, Sint32 z = 0,
                     Uint32 group = 0x1508, Uint8 size = 1)
    {
        cKWRefPtr<cVYRLot> lot(
            new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), size, size, 0));
        lot->SetLotConfiguration(&lotKinds[configuration]);
        lot->SetState(3, 0, 0);
        portLots.lots.emplace_back(lot.get());
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        buildings.push_back(building);
        SetPropertyUint32Array(building->GetPropertyHolder(), kVYROccupantGroupsProperty, {group});
        // The entry has to be made before the message goes out, since the developer looks the lot
        // up while it handles the insertion.
        portLots.of[static_cast<cIVYROccupant*>(building.get())] = lot.get();
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageInsertOccupant));
        message->SetDataPointer(1, static_cast<cIVYROccupant*>(building.get()));
        target.DoMessage(message);
        return *lot;
    }
    static void Send(cIKWMessageTarget& target, Uint32 type)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        target.DoMessage(message);
    }

    cPortLots portLots;
    cPortLotDeveloper portBuilder;
    std::map<Uint32, cPortConfiguration> lotKinds;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings;
    cKWRefPtr<cVYRAirportDeveloper> airports;
    cKWRefPtr<cVYRSeaportDeveloper> seaports;
};

TEST_F(PortDeveloper, TuningGivesStagesAndLevels)
{
    cVYRAirportDeveloper& ports = Airports();
    ASSERT_EQ(ports.GetStages().size(), 2u);
    const cVYRPortStage& medium = *ports.GetStages()[1];
    EXPECT_EQ(medium.sizeClass, 2);
    ASSERT_EQ(medium.levelCount, 3u);
    EXPECT_EQ(medium.levels[2].capacity, 3000u);
    EXPECT_EQ(medium.levels[1].growthCost, 7000);
    EXPECT_FLOAT_EQ(medium.congestionThreshold, 0.1f);
}

TEST_F(PortDeveloper, OnlyFirstLevelLotsOfTheGroupBecomePorts)
{
    cVYRAirportDeveloper& ports = Airports();
    AddPort(ports, kPortTestMediumLot, 1);
    AddPort(ports, 0x602, 3);                         // not a first level
    AddPort(ports, kPortTestMediumLot, 5, 0, 0x1509); // a seaport's group
    ASSERT_EQ(ports.GetPorts().size(), 1u);
    // 0 counts ports of any size, another number those of that size class. The medium stage has
    // class 2, so the one port shows up under 0 and 2 but not under 1.
    EXPECT_EQ(ports.GetPortCount(0), 1u);
    EXPECT_EQ(ports.GetPortCount(2), 1u);
    EXPECT_EQ(ports.GetPortCount(1), 0u);
    // The department's line item asks for the upkeep of every port.
    EXPECT_EQ(ports.GetDepartment()->GetLineItem(1)->GetIdealCost(), 100);
}

TEST_F(PortDeveloper, AMonthWithoutPortsRecordsNothing)
{
    cVYRAirportDeveloper& ports = Airports();
    Send(ports, kVYRMessageZurNewMonth);
    EXPECT_TRUE(Recorded(0x6a3e9032).empty());
}

TEST_F(PortDeveloper, AirportsShareTheZoneTripsByFundedCapacity)
{
    struct sCase
    {
        Float32 funding;
        Uint32 first;
        Uint32 second;
    };
    // Capacities 1000 and 2000 in one zone of 1500 trips, at full and at half funding; nothing
    // is shared while nothing is funded.
    const sCase cases[] = {{1.0f, 500, 1000}, {0.5f, 500, 1000}, {0.0f, 0, 0}};
    // Funding scales both capacities alike and cancels out: at 1.0 the first airport gets 1500 x
    // 1000 / 3000 = 500, at 0.5 it gets 1500 x 500 / 1500 = 500. At 0.0 the sum of capacities is
    // 0, and both must end with 0 trips.
    for (const sCase& c : cases)
    {
        cVYRAirportDeveloper& ports = Airports(c.funding);
        cVYRLot& a = AddPort(ports, kPortTestMediumLot, 1);
        cVYRLot& b = AddPort(ports, kPortTestMediumLot, 4);
        ports.GetPorts().back()->level = 1;
        roads.zoneTrips[{0, 0x3320}] = 1000;
        roads.zoneTrips[{0, 0x3330}] = 500;
        roads.lotZones[&a] = {0};
        // Zone 7 has no trips, so serving it as well must not change the second airport's share.
        roads.lotZones[&b] = {0, 7};
        ports.DistributeTrips();
        EXPECT_EQ(ports.GetPorts().front()->usage, c.first) << c.funding;
        EXPECT_EQ(ports.GetPorts().back()->usage, c.second) << c.funding;
        EXPECT_EQ(ports.GetTotalUsage(), c.first + c.second);
        ports.Shutdown();
        roads.lotZones.clear();
    }
}

TEST_F(PortDeveloper, AnAirportServingNoZoneHasNoUsage)
{
    cVYRAirportDeveloper& ports = Airports();
    AddPort(ports, kPortTestSmallLot, 1);
    roads.zoneTrips[{0, 0x3320}] = 1000;
    ports.DistributeTrips();
    EXPECT_EQ(ports.GetPorts().front()->usage, 0u);
    EXPECT_FALSE(ports.CanGrow(*ports.GetPorts().front()));
}

TEST_F(PortDeveloper, SpareRatioFollowsFunding)
{
    // Capacity 1000 and 400 trips at half funding: 1 - 400 / 500.
    cVYRAirportDeveloper& ports = Airports(0.5f);
    cVYRLot& lot = AddPort(ports, kPortTestMediumLot, 1);
    roads.zoneTrips[{0, 0x3320}] = 400;
    roads.lotZones[&lot] = {0};
    Send(ports, kVYRMessageZurNewMonth);
    EXPECT_EQ(ports.GetPorts().front()->usage, 400u);
    EXPECT_FLOAT_EQ(ports.GetPorts().front()->spareRatio, 0.2f);
    EXPECT_EQ(Recorded(0x6a3e9032), std::vector<Sint32>{20});
}

TEST_F(PortDeveloper, GrowthNeedsNinetySixPercentOfCapacity)
{
    struct sCase
    {
        Uint32 usage;
        bool grows;
    };
    // Capacity at level 0 is 100, so 96 trips are exactly the threshold and enough, while 95 are
    // not. The funds set below cover the 5000 of the next level, which leaves usage to decide.
    const sCase cases[] = {{96, true}, {95, false}};
    for (const sCase& c : cases)
    {
        cVYRAirportDeveloper& ports = Airports();
        cVYRLot& lot = AddPort(ports, kPortTestSmallLot, 10);
        cVYRPortRecord& record = *ports.GetPorts().front();
        record.usage = c.usage;
        EXPECT_EQ(ports.CanGrow(record), c.grows) << c.usage;
        landfillBudget.funds = 100000;
        Send(ports, kVYRMessageGrowMediumAirport2); // any grow message grows any airport that can
        EXPECT_EQ(record.level, c.grows ? 1u : 0u);
        EXPECT_EQ(landfillBudget.funds, c.grows ? 95000 : 100000);
        if (c.grows)
        {
            EXPECT_EQ(portBuilder.destroyed.back(), &lot);
            ASSERT_TRUE(record.lot);
            // Growing replaces the lot: the old one is handed to DestroyLot, and the record points
            // to a new one with the configuration of the next level.
            EXPECT_NE(record.lot.get(), &lot);
            EXPECT_EQ(record.lot->GetLotConfiguration()->GetID(), 0x502u);
            // The old lot's removal keeps the grown port.
            cKWRefPtr<cKWMessage> gone(new cKWMessage(kMessageStateChanged));
            gone->SetObject(2, static_cast<cIVYRLot*>(&lot));
            gone->SetData(2, 5);
            ports.DoMessage(gone);
            EXPECT_EQ(ports.GetPorts().size(), 1u);
            // The last level never grows.
            record.usage = 1000;
            // Usage is 1000 of 1000 here, well above 96 percent, so the refusal comes from level 1
            // being the last of the small stage.
            EXPECT_FALSE(ports.CanGrow(record));
        }
        ports.Shutdown();
    }
}

TEST_F(PortDeveloper, GrowMessagesBySizeAndLevel)
{
    EXPECT_EQ(cVYRAirportDeveloper::GrowMessageFor(2, 0), 0xeb3be415u);
    EXPECT_EQ(cVYRAirportDeveloper::GrowMessageFor(2, 1), 0x2b3be44au);
    EXPECT_EQ(cVYRAirportDeveloper::GrowMessageFor(1, 3), 0xcb3be815u);
    EXPECT_EQ(cVYRAirportDeveloper::GrowMessageFor(3, 0), 0x6b3be6d8u);
    // Sizes 0 and 4 lie just outside the size classes that have messages, and 0 is the answer for
    // no message.
    EXPECT_EQ(cVYRAirportDeveloper::GrowMessageFor(0, 0), 0u);
    EXPECT_EQ(cVYRAirportDeveloper::GrowMessageFor(4, 0), 0u);
}

TEST_F(PortDeveloper, YoungLotsKeepConditionZero)
{
    struct sCase
    {
        Uint32 age;
        Uint8 condition;
    };
    const sCase cases[] = {{90, 0}, {91, 2}};
    for (const sCase& c : cases)
    {
        cVYRAirportDeveloper& ports = Airports(0.0f);
        // An earlier pass has moved the day on, so it is put back before the lot is made. The age
        // counts from that day: at 1090 - 1000 = 90 the lot still keeps its condition, at 91 it no
        // longer does.
        driver.day = 1000;
        cVYRLot& lot = AddPort(ports, kPortTestSmallLot, 10);
        lot.SetCondition(0);
        driver.day = 1000 + c.age;
        Send(ports, kVYRMessageZurNewMonth);
        EXPECT_EQ(lot.GetCondition(), c.condition) << c.age;
        ports.Shutdown();
    }
}

// Ports whose use is set by the test, remembering which were offered to grow.
class cOfferingPorts final
    : public cVYRPortFront<cAirportDeveloperDefaults, kVYRAirportDeveloperIID>
{
public:
    // The first argument is one of the two tuning ids written in SetUp, so the same stages load,
    // and 0x1508 is the group AddPort gives by default.
    cOfferingPorts() : cVYRPortFront(0xca270e9d, 11, 0x6a3e9032, 0x6a4119f0, 0x1508) {}
    Uint32 GetDeveloperTypeID() override { return 0; }
    Uint32 GetClassID() const override { return 0; }
    bool DoMessage(cIKWMessage* message) override { return DoPortMessage(message); }
    std::vector<cVYRPortRecord*> offered;

private:
    void _OnInit() override
    {
        LoadTuning();
        _TakeDepartment(0xca493564);
    }
    Uint32 _GetPortUsage(cVYRPortRecord& record) override { return record.usage; }
    void _OnPortCanGrow(cVYRPortRecord& record) override { offered.push_back(&record); }
    // Left empty, and paired with _GetPortUsage above, so that the monthly update does not
    // overwrite the usage a test has put in the record.
    void _UpdatePortUsage() override {}
};

TEST_F(PortDeveloper, OnlyTheFirstGrowablePortIsOffered)
{
    cKWRefPtr<cOfferingPorts> ports(new cOfferingPorts());
    ports->Init();
    SetFunding(*ports, 1.0f);
    landfillBudget.funds = 100000;
    // With capacity 100 the second and third ports, at 96 and 100, could both grow. The month
    // offers the earlier one in the list and stops there.
    const Uint32 usages[] = {50, 96, 100};
    for (Sint32 i = 0; i < 3; ++i)
    {
        AddPort(*ports, kPortTestSmallLot, 10 + 2 * i);
        ports->GetPorts().back()->usage = usages[i];
    }
    Send(*ports, kVYRMessageZurNewMonth);
    ASSERT_EQ(ports->offered.size(), 1u);
    EXPECT_EQ(ports->offered[0], std::next(ports->GetPorts().begin())->get());
    ports->Shutdown();
}

TEST_F(PortDeveloper, MostLoadedPortIsTheFirstOfEquals)
{
    cVYRAirportDeveloper& ports = Airports();
    Float32 spare = 0.0f;
    Uint32 cell[2] = {0, 0};
    EXPECT_FALSE(ports.GetMostLoadedPort(spare, cell));
    // The lowest spare ratio is the heaviest load. The second and third ports tie at 0.2, and the
    // earlier one, at x = 12, wins.
    const Float32 ratios[] = {0.5f, 0.2f, 0.2f};
    for (Sint32 i = 0; i < 3; ++i)
    {
        AddPort(ports, kPortTestSmallLot, 10 + 2 * i);
        ports.GetPorts().back()->spareRatio = ratios[i];
    }
    ASSERT_TRUE(ports.GetMostLoadedPort(spare, cell));
    EXPECT_FLOAT_EQ(spare, 0.2f);
    EXPECT_EQ(cell[0], 12u);
}

TEST_F(PortDeveloper, CountPortsIgnoresLevelsPastTheMask)
{
    cVYRAirportDeveloper& ports = Airports();
    AddPort(ports, kPortTestSmallLot, 10);
    AddPort(ports, kPortTestSmallLot, 12);
    // Level 40 has no bit in a 32-bit mask, so even a mask of all ones leaves that port out; the
    // one counted is the port at level 0.
    ports.GetPorts().back()->level = 40;
    EXPECT_EQ(ports.CountPorts(0xffffffff, 0xffffffff), 1u);
}

TEST_F(PortDeveloper, RecordKeepsThePortsBehindTheDerivedVersion)
{
    cVYRAirportDeveloper& ports = Airports();
    AddPort(ports, kPortTestMediumLot, 10, 3);
    ports.GetPorts().back()->level = 2;
    cBytesWriteStream out;
    ASSERT_TRUE(ports.Write(out));
    // The stream puts the high byte first: bytes 0 and 1 hold the derived version 2, bytes 2 and 3
    // the base version 1.
    ASSERT_EQ(out.bytes[0] << 8 | out.bytes[1], 2);
    ASSERT_EQ(out.bytes[2] << 8 | out.bytes[3], 1);
    ports.Shutdown();
    cVYRAirportDeveloper& loaded = Airports();
    cBytesReadStream in(out.bytes);
    ASSERT_TRUE(loaded.Read(in));
    ASSERT_EQ(loaded.GetPorts().size(), 1u);
    const cVYRPortRecord& record = *loaded.GetPorts().front();
    EXPECT_EQ(record.level, 2u);
    EXPECT_EQ(record.cellX, 10);
    EXPECT_EQ(record.cellZ, 3);
    EXPECT_TRUE(record.lotUnresolved);
}

TEST_F(PortDeveloper, RefusesPortsTheSaveCannotHold)
{
    struct sCase
    {
        const char* name;
        Uint16 derived;
        Uint16 count;
        Uint32 level;
        Uint16 stage;
        bool read;
        size_t ports;
    };
    // Stages count from 0, so stage 1 is the medium one with levels 0 to 2: level 2 is good, level
    // 3 is not. A port that does not fit is skipped and Read still succeeds, while a count of 500
    // makes it fail after the single port the stream holds.
    const sCase cases[] = {
        {"the base version alone", 1, 1, 0, 1, false, 0},
        {"a level past its stage", 2, 1, 3, 1, true, 0},
        {"a stage not loaded", 2, 1, 0, 9, true, 0},
        {"more ports than the stream holds", 2, 500, 0, 1, false, 1},
        {"a good port", 2, 1, 2, 1, true, 1},
    };
    // One developer reads all five records. The last two expect one port each, so a Read must not
    // add to what the one before it left.
    cVYRAirportDeveloper& ports = Airports();
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cBytesWriteStream out;
        // The order of the writes is the layout of the record: both versions, tuning id, 11 and
        // port count, then level, stage and cell for each port.
        out.WriteUint16(c.derived);
        out.WriteUint16(1);
        out.WriteUint32(0xca270e9d);
        out.WriteUint16(11);
        out.WriteUint16(c.count);
        out.WriteUint32(c.level);
        out.WriteUint16(c.stage);
        out.WriteSint16(4);
        out.WriteSint16(4);
        cBytesReadStream in(out.bytes);
        EXPECT_EQ(ports.Read(in), c.read);
        EXPECT_EQ(ports.GetPorts().size(), c.ports);
    }
}

class SeaportAccess : public PortDeveloper
{
protected:
    void Water(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
    {
        for (Sint32 x = x1; x <= x2; ++x)
            for (Sint32 z = z1; z <= z2; ++z)
                ground.water.insert({static_cast<Uint32>(x), static_cast<Uint32>(z)});
    }
};

TEST_F(SeaportAccess, EdgeWaterCarriesTheBitsOfItsEdges)
{
    Water(0, 10, 63, 11);  // a river from x = 0 to the far edge
    Water(30, 30, 34, 34); // a lake
    Water(5, 0, 6, 0);     // two runs along z = 0
    Water(9, 0, 9, 0);
    Water(0, 60, 0, 63); // a run turning the corner
    Water(1, 63, 3, 63);
    cVYRSeaportDeveloper& ports = Seaports();
    EXPECT_TRUE(ports.HasEdgeWater());
    // 0x80 marks water, and the low bits tell which city edges the connected water touches: 1 for
    // z = 0, 2 for x = 0, 4 for x = 63 and 8 for z = 63. The river has 2 and 4, the run round the
    // corner 2 and 8, and the lake none.
    EXPECT_EQ(ports.GetSeaAccess(20, 10), 0x80 | 2 | 4);
    EXPECT_EQ(ports.GetSeaAccess(63, 11), 0x80 | 2 | 4);
    EXPECT_EQ(ports.GetSeaAccess(32, 32), 0x80);
    EXPECT_EQ(ports.GetSeaAccess(5, 0), 0x80 | 1);
    EXPECT_EQ(ports.GetSeaAccess(9, 0), 0x80 | 1);
    EXPECT_EQ(ports.GetSeaAccess(2, 63), 0x80 | 2 | 8);
    EXPECT_EQ(ports.GetSeaAccess(40, 40), 0);
}

TEST_F(SeaportAccess, SeaportsWithoutSeaAccessAreReportedOnceAMonth)
{
    Water(30, 30, 34, 34);
    Water(0, 10, 63, 10);
    cVYRSeaportDeveloper& ports = Seaports();
    AddPort(ports, kPortTestSmallLot, 35, 31, 0x1509);
    AddPort(ports, kPortTestSmallLot, 29, 33, 0x1509);
    ASSERT_EQ(ports.GetPorts().size(), 2u);
    EXPECT_TRUE(ports.IsCheckPending());
    Send(ports, kVYRMessageZurNewMonth);
    EXPECT_EQ(ports.GetBadLocationReports(), 1u);
    EXPECT_EQ(advisors.fired, std::vector<Uint32>{kVYRMessageSeaportBadLocation})
        << "the advice registered for the report hears it";
    Send(ports, kVYRMessageZurNewMonth);
    // The count stays at 1 because the ports were checked the month before and nothing has changed
    // since; a new check needs a new reason, such as the terrain message below.
    EXPECT_EQ(ports.GetBadLocationReports(), 1u);
    // Terraforming rebuilds the map at once and checks again the next month.
    Water(35, 11, 35, 30);
    Send(ports, kVYRMessageLongTerrainOperationEnd);
    // The new channel runs from the river to (35, 30), right beside the port at (35, 31). The
    // port's own cell stays dry and has no edge bits, while (35, 20) in the channel has them.
    EXPECT_EQ(ports.GetSeaAccess(35, 31) & 0x0f, 0);
    EXPECT_NE(ports.GetSeaAccess(35, 20) & 0x0f, 0);
    EXPECT_TRUE(ports.IsCheckPending());
    Send(ports, kVYRMessageZurNewMonth);
    EXPECT_EQ(ports.GetBadLocationReports(), 2u);
}

// The props standing on each lot, as its configuration placed them; none stands free.
class cPortLotProps : public cVYRPropManager
{
public:
    cVYRPropOccupant& Place(cIVYRLot& lot, bool marker)
    {
        cKWRefPtr<cVYRPropOccupant> prop(static_cast<cVYRPropOccupant*>(
            static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
        // This string tells the light from other props; the crate in the test below is placed
        // without it and must keep its state.
        if (marker)
            SetPropertyString(prop->GetOccupant()->GetPropertyHolder(), 0xc98204b8,
                              cPXString("harbour light"));
        on.emplace_back(&lot, prop);
        return *prop;
    }
    bool GetLotProps(cVYROccupantRefList& list, cIVYRLot* lot) override
    {
        for (const auto& [of, prop] : on)
            if (of == lot)
                list.emplace_back(prop->GetOccupant());
        return true;
    }
    bool GetPropsInRect(cVYROccupantRefList&, const Float32 (&)[4]) override { return true; }
    std::vector<std::pair<cIVYRLot*, cKWRefPtr<cVYRPropOccupant>>> on;
};

// A month after an inland port was placed, the harbour light on its lot shows its second
// state, while another prop on it and the light of a port on the water keep theirs.
TEST_F(SeaportAccess, TheHarbourLightOfAPortWithoutSeaAccessTurns)
{
    cPortLotProps props;
    testCity->subsystems[kVYRSubsystemPropManager] = &props;
    CacheCitySubsystems();
    Water(0, 10, 63, 10);
    cVYRSeaportDeveloper& ports = Seaports();
    cVYRLot& inland = AddPort(ports, kPortTestSmallLot, 35, 31, 0x1509);
    cVYRLot& quay = AddPort(ports, kPortTestSmallLot, 20, 10, 0x1509);
    cVYRPropOccupant& light = props.Place(inland, true);
    cVYRPropOccupant& crate = props.Place(inland, false);
    cVYRPropOccupant& lit = props.Place(quay, true);
    Send(ports, kVYRMessageZurNewMonth);
    EXPECT_EQ(light.GetState(), 1);
    EXPECT_EQ(crate.GetState(), 0);
    EXPECT_EQ(lit.GetState(), 0);
    // props is a local object, so the developer that uses it goes first and the subsystem pointer
    // is cleared after that; the fixture's TearDown runs when props is already gone.
    ports.Shutdown();
    seaports.Reset();
    testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(SeaportAccess, AStageShapeSetsTheGroundOfAFittingLot)
{
    cVYRSeaportDeveloper& ports = Seaports();
    AddPort(ports, kPortTestSmallLot, 20, 20, 0x1509, 2);
    AddPort(ports, kPortTestSmallLot, 40, 40, 0x1509, 3); // the shape does not fit
    // The small stage has one altitude, 5.5, for a lot of 2 by 2 cells. For the 3 by 3 lot no
    // height is set at all, not even at its first cell.
    EXPECT_EQ(ground.heights.at({20, 20}), 5.5f);
    EXPECT_EQ(ground.heights.count({40, 40}), 0u);
}

} // namespace
