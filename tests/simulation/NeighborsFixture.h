/*
 * Builds the surroundings the neighbours simulator needs and gives tests short calls to drive it.
 * SetUp registers the resources and fills the city's subsystem slots, then adds this city and an
 * eastern neighbour to a region; it does not start the simulator, so that a test can write tuning
 * first. Started runs Init and announces that connections are ready, after which tests add
 * connections and deals, deliver messages directly or drain the queue. The recorder keeps what the
 * neighbours post. TearDown shuts the parts down while the objects they refer to still exist.
 */
#pragma once

// The neighbours simulator in a test city of 64 by 64 cells on region tile (1, 1), with real
// regional cities beside it in a region of their own, the utility figures, budget departments,
// a landfill and a history the test sets, a real prop manager for the edge markers, and a
// recorder of the messages the neighbours post.

#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRPropManager.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRConfirmDialog.h"
#include "networks/VYRNetworkTypes.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "region/cVYRRegionalCity.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/neighbours/cVYRNeighborConnection.h"
#include "simulation/neighbours/cVYRNeighborDeal.h"
#include "simulation/neighbours/cVYRNeighborsSimulator.h"
#include "tests/city/FakeApp.h"
#include "tests/city/ListingResources.h"
#include "tests/simulation/DemandSimulatorFixture.h"
#include "tests/simulation/LandfillStandIn.h"
#include "tests/simulation/PlumbingStandIn.h"
#include "tests/simulation/PollutionStandIn.h"
#include "tests/simulation/PowerStandIn.h"
#include "tests/simulation/SimulatorFrameFixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The keys under which tests create departments and the simulator looks them up; a department made
// under another id does not enter the unit costs.
constexpr Uint32 kNeighborsDepartmentPower = 0x8910bc8a;
constexpr Uint32 kNeighborsDepartmentWater = 0xaa4014b4;
constexpr Uint32 kNeighborsDepartmentGarbage = 0x6a42a8f5;

// Answers from plain fields, so a test changes the city's figures by assignment and the next
// update of the record reads them.
class cNeighborsPower : public cPowerStandIn
{
public:
    Sint32 GetTotalDemand() const override { return demand; }
    Sint32 GetCapacity() const override { return capacity; }
    Sint32 demand = 0;
    Sint32 capacity = 0;
};

using cNeighborsWater = cPlumbingStandIn;

class cNeighborsPollution : public cPollutionStandIn
{
public:
    Uint32 GetIncineratorCapacity() const override { return incinerators; }
    Uint32 GetWasteToEnergyCapacity() const override { return wasteToEnergy; }
    Uint64 GetOverflowLastMonth() const override { return overflow; }
    Sint64 GetLastMonthProduced() const override { return produced; }
    Sint64 GetLastMonthRecycled() const override { return recycled; }
    Uint32 incinerators = 0;
    Uint32 wasteToEnergy = 0;
    Uint64 overflow = 0;
    Sint64 produced = 0;
    Sint64 recycled = 0;
};

// Funds, the month's estimates and the departments the test makes.
class cNeighborsBudget : public cFakeBudget
{
public:
    Sint64 GetEstimatedMonthlyIncome() const override { return income; }
    Sint64 GetEstimatedMonthlyExpense() const override { return expense; }
    cVYRDepartmentBudget* GetDepartmentBudget(Uint32 id) const override
    {
        // Looks up without inserting, so asking for a department the test has not made gives null
        // and leaves the map as it was.
        const auto it = departments.find(id);
        return it == departments.end() ? nullptr : it->second.get();
    }
    // A department whose monthly expense is the cost of its one line item.
    cVYRDepartmentBudget& Department(Uint32 id, Sint64 cost, Uint32 itemId = 1)
    {
        // The index operator adds an empty entry on first use, which is filled just below. A later
        // call with the same id works on the same department, so a different item id gives it a
        // further line item.
        cKWRefPtr<cVYRDepartmentBudget>& department = departments[id];
        if (!department)
        {
            department = static_cast<cVYRDepartmentBudget*>(cVYRDepartmentBudget::Create());
            department->SetID(id);
        }
        department->CreateLineItem(itemId, false)->SetActualCost(cost);
        return *department;
    }
    void Clear()
    {
        // The departments are shut down while the map still holds them, and only then are the
        // references dropped.
        for (auto& [id, department] : departments)
            department->Shutdown();
        departments.clear();
    }

    Sint64 income = 0;
    Sint64 expense = 0;
    std::map<Uint32, cKWRefPtr<cVYRDepartmentBudget>> departments;
};

// A region whose tile records stay as they are when asked to be read again, unless the test
// keeps them in files.
class cNeighborsRegion : public cVYRRegion
{
public:
    bool ReloadCity(sVYRRegionCityHolder*& holder) override
    {
        // Noted before the base class runs, since the holder is passed by reference and its city
        // may be replaced by the reload. A null holder is noted as null and fails in the default
        // mode.
        reloaded.push_back(holder ? holder->city.get() : nullptr);
        return fromFiles ? cVYRRegion::ReloadCity(holder) : holder != nullptr;
    }
    // Plain pointers without a reference, meant for comparing with cities the test keeps itself.
    std::vector<cIVYRRegionalCity*> reloaded;
    bool fromFiles = false;
};

class cNeighborsNation : public cVYRNation
{
public:
    // Fills the base class's region list directly, with no loading. The current index is fixed at
    // 0, so only the first region handed over becomes the current one.
    void Use(cIVYRRegion* region)
    {
        mRegions.emplace_back(region);
        mCurrentRegion = 0;
    }
};

// The application of the loaded test city.
class cNeighborsApp : public cFakeApp
{
public:
    cIVYRCity* GetCity() const override { return city; }
    cIVYRCity* city = nullptr;
};

// The player's answers, and the texts asked.
class cNeighborsDialog : public cIVYRConfirmDialog
{
public:
    bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                           const cIKWString*, const cIKWString*) override
    {
        // The texts are copied into the recorder's own strings, because the arguments belong to
        // the caller. The two button texts are ignored.
        asked.emplace_back(caption.ToChar(), message.ToChar());
        return answer;
    }
    std::vector<std::pair<std::string, std::string>> asked;
    // The player declines unless the test says otherwise.
    bool answer = false;
};

// An occupant of the type that keeps its position.
class cNeighborsOccupant : public cVYROccupant
{
public:
    explicit cNeighborsOccupant(Uint32 type) { mType = type; }
    void GetPosition(Float32 (&position)[3]) const override
    {
        std::copy(std::begin(at), std::end(at), position);
    }
    void SetPosition(Float32 x, Float32 y, Float32 z) override
    {
        at[0] = x;
        at[1] = y;
        at[2] = z;
    }
    Float32 at[3] = {};
};

// A network piece of the types at a world point.
class cNeighborsPiece : public cNeighborsOccupant, public cTestNetworkOccupant
{
public:
    cNeighborsPiece(std::initializer_list<Uint32> types, Float32 x, Float32 z)
        : cNeighborsOccupant(kVYROccupantTypeNetwork)
    {
        for (Uint32 type : types)
            bits |= VYRNetworkTypeBit(type);
        SetPosition(x, 0.0f, z);
    }
    // The cast matters: the network interface is a different base at a different address, and a
    // void pointer taken from the whole object would be wrong for the caller. The reference is
    // counted because the caller receives one with the pointer.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRNetworkOccupantIID)
            return cVYROccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        AddRef();
        return true;
    }
    // Both bases declare the counting calls, so they are routed to the occupant's single count.
    // References taken through either interface then keep the same object alive.
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    // An empty mask counts as fully present here, but as absent in HasAnyFlag.
    bool HasAllFlags(Uint32 mask) const override { return (bits & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (bits & mask) != 0; }
    cIVYROccupant* AsOccupant() override { return this; }
    bool IsInserted() const override { return true; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0.0f; }
    void GetCell(Sint32& x, Sint32& z) const override { x = z = 0; }
    Sint64 GetOwnerValue() const override { return 0; }
    Uint32 bits = 0;
};

// The neighbours' messages in the order they arrive: type, the three words and object 2.
class cNeighborsRecorder : public cIKWMessageTarget
{
public:
    struct sHeard
    {
        Uint32 type;
        Uint32 words[3];
        // Held without a reference, so it serves to compare with an object that the test keeps
        // alive.
        cIKWUnknown* object;
    };
    bool QueryInterface(Uint32, void**) override { return false; }
    // The recorder is a member of the fixture and is not destroyed by counting, so a constant
    // answer will do. It has to be removed as a target before the fixture goes.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The message is copied field by field, as it need not outlive this call.
        heard.push_back({message->GetType(),
                         {message->GetData1(), message->GetData2(), message->GetData3()},
                         message->GetObject2()});
        return true;
    }
    // The change codes of the deal messages heard.
    std::vector<Uint32> Codes() const
    {
        std::vector<Uint32> codes;
        for (const sHeard& h : heard)
            if (h.type == kVYRMessageNeighborDealChanged)
                codes.push_back(h.words[0]);
        return codes;
    }
    size_t Count(Uint32 type) const
    {
        return static_cast<size_t>(std::count_if(heard.begin(), heard.end(),
                                                 [type](const sHeard& h)
                                                 { return h.type == type; }));
    }
    std::vector<sHeard> heard;
};

// One list serves both SetUp and TearDown, so a type added here is also unsubscribed at the end.
constexpr Uint32 kNeighborsRecorded[] = {kVYRMessageNeighborDealChanged,
                                         kVYRMessageNeighborConnectionAdded,
                                         kVYRMessageNeighborConnectionRemoved};

class cNeighborsTest : public cSimulatorFrameTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, as the test city, the framework and the message server used
        // below are its work.
        cSimulatorFrameTest::SetUp();
        resources = new cListingResources();
        // The resources must be registered before CacheAppServices, which looks the services up.
        frameWork.AddSystemService(resources);
        app.city = testCity;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        occupants = new cVYROccupantManager();
        // World units: 64 cells of 16 each way.
        occupants->SetSize(1024, 1024);
        occupants->Init();
        // The slots hold plain pointers. The fixture's members own the objects, so they have to
        // stay alive until the slots are no longer used.
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants;
        s[kVYRSubsystemBudgetSimulator] = &money;
        s[kVYRSubsystemLandfillDeveloper] = &dump;
        s[kVYRSubsystemPowerSimulator] = &power;
        s[kVYRSubsystemPlumbingSimulator] = &water;
        s[kVYRSubsystemPollutionSimulator] = &pollution;
        s[kVYRSubsystemHistoryWarehouse] = &history;
        s[kVYRSubsystemNeighborsSimulator] = simulator;
        // The neighbour on tile (2, 1) shares this city's east edge, which is why the power lines
        // of the tests run at column 64.
        own = City(1, 1);
        app.regionalCity = static_cast<cIVYRRegionalCity*>(own.get());
        east = City(2, 1);
        nation->Use(region);
        VYRNationSlot() = nation;
        for (Uint32 type : kNeighborsRecorded)
            messages->AddTarget(&recorder, type);
        // A fixed day makes dates predictable: new deals start on day 1000.
        driver.date.SetDayNumber(1000);
        // This must come last, after the slots are filled, because it copies the subsystem
        // pointers for later use. A slot changed afterwards needs another call, as in UseMarkers.
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        // The recorder leaves first, so nothing sent during the shutdown reaches it.
        for (Uint32 type : kNeighborsRecorded)
            messages->RemoveTarget(&recorder, type);
        // The simulator stops while the cities, the region and the occupants are still there for
        // it to let go of.
        simulator->Shutdown();
        if (props)
            props->Shutdown();
        props.Reset();
        money.Clear();
        for (const cKWRefPtr<cVYRRegionalCity>& city : cities)
            city->Shutdown();
        cities.clear();
        region->Close();
        // The global slot would otherwise keep the nation into the next test.
        VYRNationSlot() = nullptr;
        app.regionalCity = nullptr;
        KWSetApplication(nullptr);
        // Both caches hold pointers to objects of this test and are cleared before those objects
        // go.
        VYRClearServiceCache();
        ClearCitySubsystemCache();
        occupants->Shutdown();
        frameWork.RemoveSystemService(resources);
        // The base class goes last, since the steps above still use its city, framework and
        // message server.
        cSimulatorFrameTest::TearDown();
    }

    // A regional city of the region on the tile, established unless asked.
    cKWRefPtr<cVYRRegionalCity> City(Sint32 x, Sint32 z, bool established = true,
                                     Sint32 size = 1)
    {
        cKWRefPtr<cVYRRegionalCity> city(static_cast<cVYRRegionalCity*>(
            static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
        // Location, size and state are set before the region takes the city, so it is added
        // complete.
        city->SetLocation(x, z, false);
        city->SetSize(size, size);
        city->SetEstablished(established ? 1 : 0);
        region->AddCity(city);
        // A second reference is kept here so that TearDown can shut the city down even if the test
        // has dropped its own.
        cities.push_back(city);
        return city;
    }
    // The tuning exemplar's property set, taken up by the next Init.
    cIKWPropertyHolder* Tuning()
    {
        // Made on first use, so a test that never asks for tuning runs without an exemplar and on
        // the simulator's defaults. Changes made after Init wait for the next one unless the
        // simulator reads the property again itself.
        if (!tuning)
        {
            tuning = new cKWExemplar();
            const cKWPersistResourceKey key(kKWExemplarType, cVYRNeighborsSimulator::kTuningGroup,
                                            cVYRNeighborsSimulator::kTuningInstance);
            tuning->SetKey(key);
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a function that returns one.
            EXPECT_TRUE(resources->AddResourceWithKey(key, tuning));
        }
        return tuning->GetPropertySet();
    }
    // The prop manager with the marker prop in its catalogue.
    void UseMarkers()
    {
        const cKWPersistResourceKey key(kKWExemplarType, 0x1234,
                                        cVYRNeighborsSimulator::kMarkerPropID);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        exemplar->SetKey(key);
        SetPropertyUint32(exemplar->GetPropertySet(), 0x10, kVYRPropExemplarType);
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
        // The key is listed as well as stored, so that a search through the resources finds the
        // marker and not just a lookup by key.
        resources->keys.push_back(key);
        // The catalogues are static and outlast a test. Without this the new manager could work
        // with one built before the marker existed.
        cVYRPropManager::ClearCatalogues();
        props = new cVYRPropManager();
        testCity->subsystems[kVYRSubsystemPropManager] = props;
        // SetUp cached the subsystems when this slot was still empty, so they are cached again
        // before Init.
        CacheCitySubsystems();
        props->Init();
    }
    // The marker props on the cell.
    cVYROccupantRefList Markers(Sint32 x, Sint32 z)
    {
        cVYROccupantRefList found;
        // First and last cell, both included, so one cell is given twice. Without UseMarkers there
        // is no manager and the list stays empty.
        const Sint32 rect[4] = {x, z, x, z};
        if (props)
            props->GetPropsInCellRect(found, rect);
        return found;
    }
    cVYRNeighborsSimulator& Started(bool ready = true)
    {
        // Init reads the tuning, so it must be written by now. With ready false the message is
        // held back, and a test can look at the simulator before its connections are ready.
        simulator->Init();
        if (ready)
            Deliver(kVYRMessageConnectionsReady);
        return *simulator;
    }
    void Deliver(Uint32 type, Uint32 word1 = 0, Uint32 word2 = 0, Uint32 word3 = 0,
                 cIVYROccupant* object = nullptr)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData1(word1);
        message->SetData2(word2);
        message->SetData3(word3);
        if (object)
            message->SetDataPointer(1, object);
        // Handed straight to the simulator, not through the queue, so its effect is visible when
        // this returns. The recorder does not hear it.
        EXPECT_TRUE(static_cast<cIKWMessageTarget*>(simulator.get())->DoMessage(message));
    }
    // Delivers what was posted, the simulator's own messages among it.
    void Drain() { messages->ProcessQueue(1000000); }
    // A deal the simulator made with the city, still detached.
    cKWRefPtr<cIVYRNeighborDeal> Deal(Uint32 type, cIVYRRegionalCity* partner)
    {
        cKWRefPtr<cIVYRNeighborDeal> deal;
        // A failure is reported here but does not stop the test, and the pointer returned may then
        // be null. The deal goes live only once the test passes it to AddDeal.
        EXPECT_TRUE(simulator->CreateDeal(type, partner, deal.AsOutParam()));
        return deal;
    }
    // A connection the neighbour keeps of its side at its outside cell.
    cKWRefPtr<cVYRNeighborConnection> Stored(cVYRRegionalCity* city, Uint32 kind, Sint32 x,
                                             Sint32 z)
    {
        cKWRefPtr<cVYRNeighborConnection> connection(new cVYRNeighborConnection(kind, x, z));
        // The neighbour's tile is worked out before the city registers the connection, so it is
        // stored with its position complete.
        connection->UpdateNeighborTile(city);
        city->RegisterConnection(connection, true);
        return connection;
    }
    // A power line both ways across the east edge at row z: this side and the neighbour's.
    void PowerLineEast(Sint32 z = 10, bool usable = true)
    {
        // Both halves use the same row because the two cities lie level with each other. The
        // usable flag reaches only the neighbour's half; this side stays as the simulator made it.
        simulator->AddConnection(kVYRConnectionPowerLine, 64, z, false);
        Stored(east, kVYRConnectionPowerLine, -1, z)->SetUsable(usable);
    }
    void NextMonth(Uint32 days = 30)
    {
        // The date moves first, so that the handler sees the new day: from 1000 to 1030 by
        // default. Only the month message is sent, and the days between pass without any.
        driver.date.SetDayNumber(driver.date.GetDayNumber() + days);
        Deliver(kVYRMessageZurNewMonth);
    }

    cKWRefPtr<cListingResources> resources;
    cKWRefPtr<cKWExemplar> tuning;
    cNeighborsApp app;
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cVYRPropManager> props;
    cNeighborsBudget money;
    cNeighborsLandfill dump;
    cNeighborsPower power;
    cNeighborsWater water;
    cNeighborsPollution pollution;
    cFakeHistory history;
    cNeighborsRecorder recorder;
    cKWRefPtr<cNeighborsRegion> region{new cNeighborsRegion()};
    cKWRefPtr<cNeighborsNation> nation{new cNeighborsNation()};
    std::vector<cKWRefPtr<cVYRRegionalCity>> cities;
    cKWRefPtr<cVYRRegionalCity> own;
    cKWRefPtr<cVYRRegionalCity> east;
    // Constructed with the fixture but idle until Started, which lets a test prepare tuning, money
    // and cities beforehand.
    cKWRefPtr<cVYRNeighborsSimulator> simulator{new cVYRNeighborsSimulator()};
};
