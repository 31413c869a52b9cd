/*
 * Runs a real cVYRPowerSimulator in a small city where the other subsystems it meets are lists the
 * test fills or recorders the test reads. SetUp enters these in the city's subsystem table before
 * it creates and initialises the simulator, and TearDown shuts the simulator down before anything
 * it was given. Buildings, wires and poles reach the simulator through the occupant manager and
 * the message queue, which the builders drain before they return. Send, Zone and Piece skip the
 * queue and hand a message to the simulator directly. A test then calls Cycle and reads powered
 * cells, deliveries and plant output.
 */
#pragma once

// The power simulator's test city: the civic test city with the real budget and occupant
// manager, zones set cell by cell, neighbours with power deals and connections, stand-ins for
// the demolition and the pollution simulator, and helpers that build plants, consumers, lines,
// network pieces and poles and step the simulator.

#include "city/cVYRBuildingOccupant.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/power/cVYRPowerSimulator.h"
#include "tests/networks/PowerLineFixture.h"
#include "tests/simulation/AuraFixture.h"
#include "tests/simulation/NeighborStandIns.h"

#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <vector>

// SetUp makes the tuning exemplar under this key and passes its properties to Tune.
constexpr cKWPersistResourceKey kTestPowerTuningKey{0x6534284a, 0xe7e2c2db, 0xc911e35b};
// Taken from the simulator's own constants, so that the budget items given to plants name the
// department and purpose it works with.
constexpr Uint32 kTestPowerDepartment = cVYRPowerSimulator::kDepartmentID;
constexpr Uint32 kTestPowerPurpose = cVYRPowerSimulator::kPowerPurpose;

// Zoned cells are the ones listed.
class cPowerZones : public cAuraZones
{
public:
    // A listed cell is type 1 and any other is type 0, including cells outside the city, so no
    // bounds check is needed here.
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override { return zoned.count({x, z}) ? 1 : 0; }
    std::set<std::pair<Sint32, Sint32>> zoned;
};

// A deal whose fields are public, so a test can change the quantity or clear the flags between
// cycles and read back what the simulator wrote to delivered and flags.
class cTestPowerDeal final : public cDealStandIn
{
public:
    cTestPowerDeal(Uint32 dealType, cIVYRRegionalCity* partner, Sint32 amount)
        : type(dealType), city(partner), quantity(amount)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRNeighborDealIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRNeighborDeal*>(this);
        // The caller gets a counted reference and has to release it. For an unknown interface
        // nothing is counted and *out is left as it was.
        AddRef();
        return true;
    }
    cIVYRRegionalCity* GetPartnerCity() const override { return city; }
    Uint32 GetDealType() const override { return type; }
    Uint32 GetFlags() const override { return flags; }
    bool SetFlags(Uint32 mask, bool on) override
    {
        // With flags 5 and mask 4, switching on leaves 5 and switching off leaves 1; bits outside
        // the mask keep their value.
        flags = on ? flags | mask : flags & ~mask;
        return true;
    }
    // An empty mask answers true here but false in HasAnyFlag.
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    Sint32 GetQuantity() const override { return quantity; }
    Sint32 GetDelivered() const override { return delivered; }
    void SetDelivered(Sint32 amount) override { delivered = amount; }

    Uint32 type;
    cIVYRRegionalCity* city;
    Sint32 quantity;
    Sint32 delivered = 0;
    Uint32 flags = 0;
};

// One side of a link to a neighbour at a fixed cell. The simulator sets claimed and usable on the
// city's own side; on the mirror the test sets usable itself to play the neighbour.
class cTestPowerConnection final : public cConnectionStandIn
{
public:
    cTestPowerConnection(cIVYRRegionalCity* neighbour, Sint32 cellX, Sint32 cellZ)
        : city(neighbour), x(cellX), z(cellZ)
    {
    }
    Uint32 GetKind() const override { return kind; }
    cIVYRRegionalCity* GetNeighborCity() const override { return city; }
    void GetCell(Sint32& cellX, Sint32& cellZ) const override
    {
        cellX = x;
        cellZ = z;
    }
    bool IsClaimed() const override { return claimed; }
    void SetClaimed(bool on) override { claimed = on; }
    bool IsUsable() const override { return usable; }
    void SetUsable(bool on) override { usable = on; }

    cIVYRRegionalCity* city;
    Sint32 x;
    Sint32 z;
    bool claimed = false;
    bool usable = false;
    // The neighbour's side of the connection.
    cTestPowerConnection* mirror = nullptr;
    // Power lines; pipes are 5.
    Uint32 kind = 4;
};

// Power deals and power connections, each kept by the test.
class cPowerNeighbors : public cDealingNeighbors
{
public:
    // The list is emptied first, so a caller can reuse it, and it stays empty when no deal has the
    // type. Deals come out in the order the test listed them.
    void GetDealsOfType(Uint32 type, cVYRNeighborDealList& out) override
    {
        out.clear();
        for (cTestPowerDeal* deal : deals)
            if (deal->type == type)
                out.emplace_back(deal);
    }
    void GetConnectionsOfKind(Uint32 kind, cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (cTestPowerConnection* connection : connections)
            if (connection->kind == kind)
                out.emplace_back(connection);
    }
    void GetConnectionsOfKindToCity(Uint32 kind, cIVYRRegionalCity* city,
                                    cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (cTestPowerConnection* connection : connections)
            if (connection->kind == kind && connection->city == city)
                out.emplace_back(connection);
    }
    // Claimed connections are passed over, so a caller that claims what it gets is given the next
    // one on the following call, and null once none is left for that city.
    cIVYRNeighborConnection* FindConnectionToCity(Uint32 kind, cIVYRRegionalCity* city) override
    {
        for (cTestPowerConnection* connection : connections)
            if (connection->kind == kind && connection->city == city && !connection->claimed)
                return connection;
        return nullptr;
    }
    cIVYRNeighborConnection* GetMirrorConnection(cIVYRNeighborConnection* connection) override
    {
        // The cast holds because the connections handed out by this class are all
        // cTestPowerConnection. The result is null until the test sets a mirror.
        return static_cast<cTestPowerConnection*>(connection)->mirror;
    }
    // Counts the calls, so a test can tell one notice from several.
    void MarkDealsDirty() override { ++dirtied; }

    std::vector<cTestPowerDeal*> deals;
    std::vector<cTestPowerConnection*> connections;
    Uint32 dirtied = 0;
};

// Keeps each radiation call in order instead of spreading it over a map.
class cPowerPollution : public cAuraPollution
{
public:
    struct sRadiation
    {
        Float32 x;
        Float32 z;
        Float32 amount;
        Float32 radius;
    };
    void AddRadiation(const Float32 (&position)[3], Float32 amount, Float32 radius) override
    {
        // The height, position[1], is dropped; the z of the record comes from the third element.
        radiation.push_back({position[0], position[2], amount, radius});
    }
    std::vector<sRadiation> radiation;
};

// The posts the power simulator makes.
constexpr Uint32 kTestPowerPosts[] = {kMessageTractPowerChanged, kMessageTypePowerMapChanged,
                                      kVYRMessageNeighborDealChanged, kVYRMessagePowerPlantFailure};

class cPowerTest : public cCivicTest
{
protected:
    void SetUp() override
    {
        cCivicTest::SetUp();
        occupants = NewOccupantManager(64);
        // The table is filled before CacheCitySubsystems and before the simulator's Init, so that
        // whatever is looked up from there on finds these objects.
        cIVYRCitySubsystem** s = city->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants.get();
        s[kVYRSubsystemZoneManager] = &zones;
        s[kVYRSubsystemNeighborsSimulator] = &neighbors;
        s[kVYRSubsystemDemolition] = &demolition;
        s[kVYRSubsystemPollutionSimulator] = &pollution;
        CacheCitySubsystems();
        // Tune is virtual and runs before the simulator exists, so a derived fixture can change
        // the tuning that Init will work from.
        Tune(Exemplar(kTestPowerTuningKey, 0));
        Budget();
        for (Uint32 type : kTestPowerPosts)
            messages->AddTarget(&powerPosts, type);
        // The block and pole orders draw from the C run-time's generator.
        std::srand(7);
        power = new cVYRPowerSimulator();
        power->Init();
        // Handled by the simulator before SetUp returns, so the tests begin with the connections
        // announced.
        Send(kVYRMessageConnectionsReady);
    }
    void TearDown() override
    {
        // The simulator is shut down and released while the occupant manager, neighbours and other
        // subsystems still exist.
        if (power)
            power->Shutdown();
        power.Reset();
        // Occupants that a test has already removed are still listed in placed, so for those the
        // removal is asked for a second time.
        for (const auto& held : placed)
            occupants->RemoveOccupant(held, true, 0);
        placed.clear();
        // Poles are shut down directly and not taken out through the manager, which also covers
        // those that were never inserted.
        for (const auto& pole : poles)
            static_cast<cIVYROccupant*>(pole.get())->Shutdown();
        poles.clear();
        // Runs what the removals have queued while the occupant manager is still there.
        Deliver();
        // Data shared by the whole class goes after the fixture has dropped its poles and wires.
        cVYRPowerPoleOccupant::ReleasePoleClassData();
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        occupants->Shutdown();
        occupants.Reset();
        for (Uint32 type : kTestPowerPosts)
            messages->RemoveTarget(&powerPosts, type);
        cCivicTest::TearDown();
    }
    // Sets the power tuning exemplar before it is packed.
    virtual void Tune(cIKWPropertyHolder*) {}

    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(power.get()); }
    void Deliver() { messages->ProcessQueue(1000000); }
    // What was posted since the last call, of the type.
    std::vector<cBudgetRecorder::sPosted> Posted(Uint32 type)
    {
        // Posts still waiting in the queue have not reached the recorder, so they are delivered
        // before it is searched.
        Deliver();
        std::vector<cBudgetRecorder::sPosted> out;
        for (const auto& post : powerPosts.posted)
            if (post.type == type)
                out.push_back(post);
        return out;
    }
    // Posted leaves the records in place; this call is what starts a new count. The queue is
    // drained first, or an older post would turn up after the clearing.
    void ForgetPosts()
    {
        Deliver();
        powerPosts.posted.clear();
    }
    bool Send(Uint32 type, Uint32 word1 = 0, Uint32 word2 = 0, Uint32 word3 = 0, Uint32 word4 = 0,
              cIKWUnknown* object = nullptr)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(1, word1);
        message->SetData(2, word2);
        message->SetData(3, word3);
        message->SetData(4, word4);
        if (object)
            message->SetObject(2, object);
        // The call is direct, so its effect on the simulator can be checked at once. Anything the
        // simulator posts in answer stays queued until Deliver.
        return Target().DoMessage(message);
    }

    // A building over the cells on a lot of its own, filed in the city; prepare sets its
    // properties before it is inserted.
    cVYRBuildingOccupant& Building(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 consumption,
                                   Uint32 capacity,
                                   const std::function<void(cIKWPropertyHolder*)>& prepare = {})
    {
        // The corner is raised to 0 because a negative cell would wrap in a Uint8: -5 would become
        // 251. The size still follows the cells asked for, so -5 to 1 gives a width of 7.
        cKWRefPtr<cVYRLot> lot(
            new cVYRLot(static_cast<Uint8>(std::max(x1, 0)), static_cast<Uint8>(std::max(z1, 0)),
                        static_cast<Uint8>(x2 - x1 + 1), static_cast<Uint8>(z2 - z1 + 1), 0));
        civicLots.lots.emplace_back(lot.get());
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        // A cell is 16 units wide and the last cell is included, hence the + 1. Cell 10 alone
        // spans 160 to 176 with its centre at 168, inside cell 10.
        const Float32 minimum[3] = {16.0f * x1, 0.0f, 16.0f * z1};
        const Float32 maximum[3] = {16.0f * (x2 + 1), 10.0f, 16.0f * (z2 + 1)};
        building->SetBoundingBox(minimum, maximum);
        // placed does not shrink while a test runs, so every building gets a key of its own and
        // with it a separate budget line.
        building->SetBuildingKey(0x5000 + static_cast<Uint32>(placed.size()));
        cIVYROccupant* occupant = building.get();
        cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
        // Zero leaves the property out altogether instead of storing a zero.
        if (consumption)
            SetPropertyUint32(properties, cVYRPowerSimulator::kConsumptionProperty, consumption);
        if (capacity)
            SetPropertyUint32(properties, cVYRPowerSimulator::kCapacityProperty, capacity);
        if (prepare)
            prepare(properties);
        // The lot must be known before the insertion, because the simulator may set the lot's
        // power flag as soon as it hears of the building.
        civicLots.of[occupant] = lot.get();
        EXPECT_TRUE(occupant->Init());
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        // This reference keeps the returned building alive until TearDown, even after Remove.
        placed.emplace_back(occupant);
        Deliver();
        return *building;
    }
    cVYRBuildingOccupant& Consumer(Sint32 x, Sint32 z, Uint32 consumption)
    {
        return Building(x, z, x, z, consumption, 0);
    }
    // A plant over the cells, funded fully through a budget item of the power purpose, whose
    // capacity curve leaves its rated capacity whole.
    cVYRBuildingOccupant& Plant(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 capacity,
                                Sint32 type = 1,
                                const std::function<void(cIKWPropertyHolder*)>& prepare = {})
    {
        return Building(
            x1, z1, x2, z2, 0, capacity,
            [&](cIKWPropertyHolder* properties)
            {
                // The single budget item costs 1000 and is funded at 100 percent, which is where
                // the upkeep of 1000 in the tests comes from.
                SetPropertySint32(properties, cVYRPowerSimulator::kPlantTypeProperty, type);
                Items(properties, {kTestPowerDepartment}, {0}, {kTestPowerPurpose}, {1000},
                      {100.0f});
                // The curve is a list of pairs: factor 1 at 0 and factor 1 at 100, so it is flat
                // between them.
                SetPropertyFloat32Array(properties, cVYRPowerSimulator::kCapacityCurveProperty,
                                        {0.0f, 1.0f, 100.0f, 1.0f});
                // Runs last, so the caller's settings replace the defaults above, and still before
                // the building is inserted.
                if (prepare)
                    prepare(properties);
            });
    }
    // Buildings, wires and poles made by this fixture stay referenced after removal, so a test may
    // go on reading them.
    void Remove(cIVYROccupant& occupant)
    {
        occupants->RemoveOccupant(&occupant, false, 0);
        Deliver();
    }
    // Zones the cells and tells the simulator.
    void Zone(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
    {
        // Both ends are included. The cells are listed before the message goes out, since the
        // simulator asks the zone manager about them.
        for (Sint32 x = x1; x <= x2; ++x)
            for (Sint32 z = z1; z <= z2; ++z)
                zones.zoned.insert({x, z});
        // The message carries a bare pointer to this local grid, so it has to be handled before
        // the function returns; a queued message would find the grid gone.
        cPXRectBitGrid cells(KWRect{x1, z1, x2, z2}, true);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZoningChange));
        message->SetDataPointer(2, &cells);
        message->SetData(3, 1);
        Target().DoMessage(message);
    }
    // A wire of a power line over the cell, without poles.
    cVYRPowerLineOccupant& Line(Sint32 x, Sint32 z)
    {
        cKWRefPtr<cVYRPowerLineOccupant> line(new cVYRPowerLineOccupant());
        cIVYROccupant* occupant = line.get();
        // The half cell of 8 puts the wire in the middle: cell 4 gives 72, between 64 and 80.
        occupant->SetPosition(16.0f * x + 8.0f, 0.0f, 16.0f * z + 8.0f);
        EXPECT_TRUE(occupant->Init());
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        placed.emplace_back(occupant);
        Deliver();
        return *line;
    }
    // A pole filed in the city with its upkeep.
    cVYRPowerPoleOccupant& Pole(Sint32 x, Sint32 z, Sint64 upkeep = 0, bool insert = true)
    {
        poles.push_back(MakeTestPole(x, z));
        cIVYROccupant* occupant = poles.back().get();
        // Set before the insertion, when the simulator adds the pole's upkeep to its sum.
        if (upkeep)
            SetPropertySint64(occupant->GetPropertyHolder(),
                              cVYRPowerSimulator::kPoleUpkeepProperty, upkeep);
        // Without insertion the pole is known to the fixture alone, so a test can join it to
        // another first or announce it by message.
        if (insert)
        {
            EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
            Deliver();
        }
        return *poles.back();
    }
    // A network piece over the cell, told to the simulator as inserted.
    cKWRefPtr<cVYRNetworkOccupant> Piece(Sint32 x, Sint32 z, Uint32 flags)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        const Float32 x0 = 16.0f * x;
        const Float32 z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        // The flags decide whether the piece conducts, so they are in place before the simulator
        // is told.
        static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(flags);
        // The piece is not filed with the occupant manager and the fixture keeps no reference. The
        // caller holds the result and shuts it down.
        SendOccupantMessage(kVYRMessageInsertOccupant, *piece);
        return piece;
    }
    void SendOccupantMessage(Uint32 type, cIVYROccupant& occupant)
    {
        Send(type, 0, 0, occupant.GetOccupantType(), 0, &occupant);
    }
    // Steps until the cycle that a change requested is complete.
    void Cycle()
    {
        // A test that needs the state after the first step calls RunCycleStep itself.
        for (int step = 0; step < 5; ++step)
            power->RunCycleStep();
        Deliver();
    }
    // Works for what Building made. For a wire, pole or piece there is no entry and at() throws.
    cIVYRLot& LotOf(cIVYROccupant& occupant) { return *civicLots.of.at(&occupant); }

    cKWRefPtr<cVYROccupantManager> occupants;
    cPowerZones zones;
    cPowerNeighbors neighbors;
    cFakeDemolition demolition;
    cPowerPollution pollution;
    cBudgetRecorder powerPosts;
    cKWRefPtr<cVYRPowerSimulator> power;
    std::vector<cKWRefPtr<cIVYROccupant>> placed;
    std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> poles;
};
