#include "tests/city/OccupantFixture.h"
#include "tests/city/ZoneFixture.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYRPropOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "util/cPXString.h"

namespace
{

constexpr Uint32 kAccessFamily = 12;
// The one type that cAccessBuildings has a record for; SetUp gives that record kAccessFamily as
// its purpose.
constexpr Uint32 kAccessBuildingType = 5;
constexpr Uint32 kStreet = 1u << kVYRNetworkStreet;

// An occupant that answers one further interface with a stand-in object.
class cFacedOccupant : public cTestOccupant
{
public:
    cFacedOccupant(Float32 x0, Float32 z0, Float32 x1, Float32 z1) : cTestOccupant(x0, z0, x1, z1)
    {
        // Puts the position at the centre of the box on the ground. Box and position can differ
        // later, and tests move the position on its own to tell the two apart.
        SetPosition((x0 + x1) / 2, 0, (z0 + z1) / 2);
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The reference is counted on the face, not on this occupant, so the caller must release
        // it through the pointer it got.
        if (face && iid == faceId)
            return face->QueryInterface(iid, out);
        return cTestOccupant::QueryInterface(iid, out);
    }
    // Not owned. The face has to outlive the occupant's stay in the manager.
    cIKWUnknown* face = nullptr;
    Uint32 faceId = 0;
};

// Counts references without ever deleting itself, because the fixture owns these objects by value.
// The count starts at 0, so a test can check that a call left no reference behind.
class cFakeBuilding : public cIVYRBuildingOccupant
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRBuildingOccupantIID)
            return false;
        *out = static_cast<cIVYRBuildingOccupant*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Stops at 0, so an extra release cannot wrap the unsigned count.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    cIVYROccupant* GetOccupant() override { return occupant; }
    Uint32 GetBuildingKey() const override { return 0; }
    void SetBuildingKey(Uint32) override {}
    Uint32 ReservedQuery() const override { return 0; }
    void ReservedSet(Uint32) override {}
    void SetBoundingBox(const Float32 (&)[3], const Float32 (&)[3]) override {}
    const Float32& GetCompletion() const override { return completion; }
    void SetCompletion(const Float32&) override {}
    const sVYRBuildingRecord& GetBuildingRecord() const override { return record; }
    const cIKWString& GetBuildingDisplayName() const override { return name; }
    const cIKWString& GetBuildingExemplarName() const override { return name; }
    Sint32 GetOrientation() const override { return 0; }
    bool SetOrientation(Sint32) override { return true; }
    bool IsLit() const override { return false; }
    void SetLit(bool) override {}
    void SetCustomName(const cIKWString&) override {}
    bool GetName(cIKWString&) override { return false; }
    cIVYROccupant* occupant = nullptr;
    Float32 completion = 1.0f;
    sVYRBuildingRecord record;
    cPXString name;
    Uint32 refs = 0;
};

class cAccessTraffic : public cStandIn<cTestTrafficSimulator>
{
public:
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    // Notes the wealth level it was asked about, which is why askedWealth is mutable, and hands
    // out the shares the test set.
    void GetTripClassShares(Uint32 wealthLevel, Float32 (&out)[3]) const override
    {
        askedWealth = wealthLevel;
        std::copy_n(shares, 3, out);
    }
    Float32 GetFreightRate() const override { return freightRate; }
    // The shares of the three trip classes add up to 1; tests change them to move residents
    // between classes.
    Float32 shares[3] = {0.2f, 0.3f, 0.5f};
    Float32 freightRate = 0.0f;
    mutable Uint32 askedWealth = 0;
};

class cFakeResidents : public cResidentialStandIn
{
public:
    // Fills the caller's variable and returns its address, and remembers the cell so that a test
    // can check which one the lot asked about.
    Float32* GetWorkforceShare(Float32& out, Sint32 x, Sint32 z) override
    {
        asked = {x, z};
        out = factor;
        return &out;
    }
    Float32 factor = 1.0f;
    std::pair<Sint32, Sint32> asked;
};

class cAccessBuildings : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        // An id other than kAccessBuildingType gets null, which sends the lot to the properties of
        // its building instead.
        return id == kAccessBuildingType ? &record : nullptr;
    }
    Uint32 GetDemandId(Uint32 family, Uint32 level) const override { return family * 100 + level; }
    void ReleaseConstructionResources(Uint16) override {}
    sVYRBuildingRecord record;
};

std::vector<Uint8> _AccessSaved(cVYRLot& lot)
{
    cKWRefPtr<cBytesWriteStream> out(new cBytesWriteStream());
    // The swap setting must match the one _TripLot uses on its read stream, or multi-byte fields
    // would come back reversed.
    out->SetSwapBytes(true);
    EXPECT_TRUE(lot.Write(*out));
    return out->bytes;
}

} // namespace

class LotAccess : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        buildings.record.purpose = kAccessFamily;
        buildings.record.wealth = 1;
        occupants = new cVYROccupantManager();
        occupants->SetSize(64 * 16, 64 * 16);
        occupants->Init();
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants;
        s[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        s[kVYRSubsystemTrafficSimulator] = &traffic;
        s[kVYRSubsystemResidentialSimulator] = &residents;
        // The subsystem pointers are cached, so this has to follow any change to the slots;
        // without it the code under test would go on using the former ones.
        CacheCitySubsystems();
        budget.funds = 1000000;
    }
    void TearDown() override
    {
        // Shut down while the rest of the city still stands, before the base class takes that
        // apart.
        occupants->Shutdown();
        occupants.Reset();
        cZoneTest::TearDown();
    }
    // A lot of the zone, occupied by the family's building type, known to the lot map.
    cKWRefPtr<cVYRLot> MakeLot(Uint8 x, Uint8 z, Uint8 facing, Uint32 zone)
    {
        // Zone rectangles include their last cell, so x to x + 1 covers the same two columns as
        // the lot of width 2. A zone of 0 leaves the cells as they are.
        if (zone)
            EXPECT_TRUE(Zone({x, z, x + 1, z + 1}, zone));
        cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, 2, 2, facing));
        lot->Init();
        lot->SetBuildingTypeId(kAccessBuildingType);
        lot->SetState(kVYRLotStateOccupied, 0, 0);
        lotMap.lots.emplace_back(lot);
        return lot;
    }
    // An occupant over the cells, inserted into the manager.
    cFacedOccupant& Place(Uint32 type, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                          cIKWUnknown* face = nullptr, Uint32 faceId = 0)
    {
        cKWRefPtr<cFacedOccupant> occupant(
            new cFacedOccupant(x1 * 16.0f, z1 * 16.0f, (x2 + 1) * 16.0f, (z2 + 1) * 16.0f));
        occupant->SetType(type);
        occupant->face = face;
        occupant->faceId = faceId;
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        // The local reference ends here, so what is returned lives as long as the manager holds
        // the occupant and must not be used after its removal.
        return *occupant;
    }
    cFacedOccupant& Road(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 flags = kStreet)
    {
        // One piece, made for the first cell, speaks for the whole stretch; its flags say which
        // networks run there.
        return Place(kVYROccupantTypeNetwork, x1, z1, x2, z2,
                     static_cast<cIVYRNetworkOccupant*>(&Piece(x1, z1, flags)),
                     kVYRNetworkOccupantIID);
    }

    cKWRefPtr<cVYROccupantManager> occupants;
    cAccessBuildings buildings;
    cAccessTraffic traffic;
    cFakeResidents residents;
    // A deque keeps the addresses of its elements when more are added at the end, which matters
    // because occupants hold plain pointers to these buildings.
    std::deque<cFakeBuilding> buildingFaces;
};

// Homes and shops accept a road on their facing side, while a factory accepts one behind it too.
// Streets, avenues and one-way roads count; rail and highways do not, even where a street would.
TEST_F(LotAccess, ShopsAndHomesReachTheRoadOnlyAtTheirFront)
{
    // The lot covers cells 10..11 by 10..11 and faces east.
    const struct
    {
        const char* name;
        Uint32 zone;
        // Column 9 touches the lot's back in the west and column 12 its front in the east.
        Sint32 roadX;
        Uint32 flags;
        bool access;
    } cases[] = {
        {"street behind a home", kVYRZoneLowResidential, 9, kStreet, false},
        {"street before a home", kVYRZoneLowResidential, 12, kStreet, true},
        {"street behind a shop", kVYRZoneHighCommercial, 9, kStreet, false},
        {"street behind a factory", kVYRZoneLightIndustrial, 9, kStreet, true},
        {"avenue before a home", kVYRZoneLowResidential, 12, 1u << kVYRNetworkAvenue, true},
        {"one-way road", kVYRZoneLowResidential, 12, 1u << kVYRNetworkOneWayRoad, true},
        {"rail before a home", kVYRZoneLowResidential, 12, 1u << kVYRNetworkRail, false},
        {"highway beside a factory", kVYRZoneLightIndustrial, 9, 1u << kVYRNetworkHighway, false},
    };
    for (const auto& c : cases)
    {
        // The cases share the manager and the lot map, so the former road and lot go first. A new
        // lot per case also starts without cached answers.
        occupants->RemoveOccupants(nullptr, true, 0);
        lotMap.lots.clear();
        cKWRefPtr<cVYRLot> lot = MakeLot(10, 10, 1, c.zone);
        Road(c.roadX, 10, c.roadX, 11, c.flags);
        EXPECT_EQ(lot->HasRoadAccess(), c.access) << c.name;
        // With no neighbour in the map, access for the family comes down to the lot's own road.
        EXPECT_EQ(lot->HasAccess(kAccessFamily), c.access) << c.name;
    }
}

TEST_F(LotAccess, NeighboursOfOneFamilyShareTheirAccessUntilRefreshed)
{
    // Two factories side by side, only the first beside a street on its north side.
    cKWRefPtr<cVYRLot> front = MakeLot(10, 10, 0, kVYRZoneLightIndustrial);
    cKWRefPtr<cVYRLot> back = MakeLot(12, 10, 0, kVYRZoneLightIndustrial);
    cFacedOccupant& road = Road(10, 9, 11, 9);
    EXPECT_TRUE(front->HasRoadAccess());
    EXPECT_FALSE(back->HasRoadAccess());
    // The second lot has no road of its own but borrows the first one's, as both hold a building
    // of family 12. Asking for family 13 fails, since no building here belongs to it.
    EXPECT_TRUE(back->HasAccess(kAccessFamily));
    EXPECT_FALSE(back->HasAccess(kAccessFamily + 1));
    EXPECT_TRUE(front->HasAccess(kAccessFamily));

    // A neighbour that is not built up does not pass its access on.
    cKWRefPtr<cVYRLot> empty = MakeLot(14, 10, 0, kVYRZoneLightIndustrial);
    // The lot named empty is built up like the others; it is its neighbour that is emptied here,
    // so the way from the road to it is cut in the middle.
    back->SetState(kVYRLotStateEmpty, 0, 0);
    EXPECT_FALSE(empty->HasAccess(kAccessFamily));
    back->SetState(kVYRLotStateOccupied, 0, 0);

    // The answers hold after the street goes, until each lot refreshes them.
    ASSERT_TRUE(occupants->RemoveOccupant(&road, true, 0));
    EXPECT_TRUE(front->HasRoadAccess());
    front->RefreshAccess();
    EXPECT_FALSE(front->HasRoadAccess());
    EXPECT_TRUE(back->HasAccess(kAccessFamily));
    // The first lot has already been refreshed and found no road, so nothing is left to borrow. In
    // the opposite order this lot could still have picked up its neighbour's old answer.
    back->RefreshAccess();
    EXPECT_FALSE(back->HasAccess(kAccessFamily));

    // A street back beside the second one: a refresh of the first finds it through it.
    Road(12, 9, 12, 9);
    front->RefreshAccess();
    // The street at (12, 9) touches the first lot's cell (11, 10) at a corner, which does not
    // count as its own road.
    EXPECT_FALSE(front->HasRoadAccess());
    back->RefreshAccess();
    // The first lot is refreshed again after the second, because what it found a moment ago may
    // rest on the second lot's old answer.
    front->RefreshAccess();
    EXPECT_TRUE(front->HasAccess(kAccessFamily));
}

TEST_F(LotAccess, SignalBuildingsReachTheRoadThroughTheirSignalProps)
{
    cKWRefPtr<cVYRLot> lot = MakeLot(10, 10, 0, 0);
    cFakeBuilding& building = buildingFaces.emplace_back();
    cFacedOccupant& occupant =
        Place(kVYROccupantTypeBuilding, 10, 10, 11, 11, &building, kVYRBuildingOccupantIID);
    building.occupant = &occupant;
    occupant.AddToGroup(0x1304);
    ASSERT_EQ(lot->GetBuilding(), &building);

    // No signal prop: access, and nothing cached.
    EXPECT_TRUE(lot->HasRoadAccess());
    cKWRefPtr<cVYRPropOccupant> signal(new cVYRPropOccupant());
    signal->SetPropID(0x2c520000);
    // The box from 164 to 172 and the position at 168 all fall in cell (10, 10), as 168 / 16 =
    // 10.5. The road is looked for around that cell, not around the lot.
    const Float32 minimum[3] = {10 * 16 + 4, 0, 10 * 16 + 4};
    const Float32 maximum[3] = {10 * 16 + 12, 4, 10 * 16 + 12};
    signal->SetBoundingBox(minimum, maximum);
    signal->SetPosition(10 * 16 + 8, 0, 10 * 16 + 8);
    ASSERT_TRUE(occupants->InsertOccupant(signal->GetOccupant(), 0));
    // The same lot said yes a few lines earlier and was not refreshed in between, which shows that
    // the first answer was not kept.
    EXPECT_FALSE(lot->HasRoadAccess()) << "no road beside the signal";

    // Cells (9, 10) and (10, 11) share an edge with the signal's cell, and (10, 11) even lies on
    // the lot itself. Cell (9, 9) touches a corner and fails, and the closed street fails although
    // its street bit is set.
    const struct
    {
        const char* name;
        Sint32 x, z;
        Uint32 flags;
        bool access;
    } cases[] = {
        {"street west of the signal", 9, 10, kStreet, true},
        {"street south of the signal", 10, 11, kStreet, true},
        {"closed street", 9, 10, kStreet | 0x200000, false},
        {"rail", 9, 10, 1u << kVYRNetworkRail, false},
        {"street one cell away diagonally", 9, 9, kStreet, false},
    };
    for (const auto& c : cases)
    {
        // Each case gets a map of its own, so a piece from the case before cannot give access to
        // the next one.
        cKWRefPtr<cVYRTrafficNetworkMap> map(new cVYRTrafficNetworkMap());
        ASSERT_TRUE(map->Init());
        testCity->subsystems[kVYRSubsystemTrafficNetworkMap] = map;
        CacheCitySubsystems();
        ASSERT_TRUE(map->InsertCellRecord(c.x, c.z, &Piece(c.x, c.z, c.flags)));
        EXPECT_EQ(lot->HasRoadAccess(), c.access) << c.name;
        // The fixture's map goes back into its slot, and the cached pointers are renewed, before
        // the temporary one shuts down; otherwise the city would keep pointing at it.
        testCity->subsystems[kVYRSubsystemTrafficNetworkMap] = network;
        CacheCitySubsystems();
        map->Shutdown();
    }
    occupants->RemoveOccupant(signal->GetOccupant(), true, 0);
}

TEST_F(LotAccess, TheLotKnowsItsBuildingAndTheOccupantsOnIt)
{
    cKWRefPtr<cVYRLot> lot = MakeLot(10, 10, 0, 0);
    cFakeBuilding& building = buildingFaces.emplace_back();
    cFacedOccupant& occupant =
        Place(kVYROccupantTypeBuilding, 10, 10, 11, 11, &building, kVYRBuildingOccupantIID);
    building.occupant = &occupant;
    Place(kVYROccupantTypeFlora, 11, 11, 11, 11);
    // Its box overlaps the lot, its position lies outside.
    cFacedOccupant& beside = Place(kVYROccupantTypeFlora, 11, 11, 12, 11);
    // The x of 193 is just past the lot, whose cells end at 192, though the box still begins on
    // the lot.
    beside.SetPosition(12 * 16 + 1, 0, 11 * 16 + 8);
    Place(kVYROccupantTypeFlora, 13, 13, 13, 13);

    EXPECT_EQ(lot->GetBuilding(), &building);
    // GetBuilding returns a plain pointer: any reference taken during the search has been given
    // back, so the caller must not release it.
    EXPECT_EQ(building.refs, 0u);
    cVYROccupantRefList list;
    lot->GetOccupants(list);
    // The building and the plant on cell (11, 11) count. The plant whose position was moved out
    // does not, so position decides and not overlap.
    EXPECT_EQ(list.size(), 2u);
    occupants->ReleaseOccupantList(list);

    // Type 0 means no building, even though the building's occupant still stands on the cells.
    lot->SetBuildingTypeId(0);
    EXPECT_EQ(lot->GetBuilding(), nullptr);
}

TEST_F(LotAccess, AnOccupantFindsTheConfigurationObjectThatPlacedIt)
{
    cFakeConfiguration configuration;
    cVYRLotObject first, second;
    // The two objects share z = 40 and differ in x, 40 against 72.
    first.x = first.z = second.z = 40;
    second.x = 72;
    configuration.GetObjects() = {first, second};
    cKWRefPtr<cVYRLot> lot = MakeLot(2, 2, 0, 0);
    cFacedOccupant& occupant = Place(kVYROccupantTypeFlora, 4, 2, 4, 2);
    occupant.SetPosition(72, 0, 40);
    EXPECT_EQ(lot->FindConfigurationObject(&occupant), nullptr) << "no configuration";
    lot->SetLotConfiguration(&configuration);
    // An occupant matches an object when it stands close enough on both axes: 0.09 off still
    // matches, 0.2 off on either axis does not. The shift moves where the objects are expected, so
    // with 0.5 the second one is found at (72.5, 40.5) and no longer at (72, 40).
    const struct
    {
        Float32 x, z, shift;
        // The place in the configuration's object list, or -1 when a null result is expected.
        int index;
    } cases[] = {{72, 40, 0, 1}, {72.09f, 39.91f, 0, 1},  {72.2f, 40, 0, -1}, {72, 40.2f, 0, -1},
                 {40, 40, 0, 0}, {72.5f, 40.5f, 0.5f, 1}, {72, 40, 0.5f, -1}};
    for (const auto& c : cases)
    {
        lotDeveloper.shift = c.shift;
        occupant.SetPosition(c.x, 0, c.z);
        EXPECT_EQ(lot->FindConfigurationObject(&occupant),
                  c.index < 0 ? nullptr : &configuration.GetObjects()[c.index])
            << c.x << " " << c.z;
    }
    configuration.GetObjects().clear();
    EXPECT_EQ(lot->FindConfigurationObject(&occupant), nullptr) << "no objects";
    // The lot map still holds the lot when this local configuration is destroyed, so the lot must
    // let go of it first.
    lot->SetLotConfiguration(nullptr);
}

namespace
{

// A lot of the zone whose record carries the random byte and the totals.
cKWRefPtr<cVYRLot> _TripLot(Uint8 zone, Uint8 randomByte, const cVYRUsageGroup& totals,
                            bool occupied = true)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(4, 4, 1, 1, 0));
    lot->Init();
    if (occupied)
        lot->SetState(kVYRLotStateOccupied, 0, 0);
    // The totals get in by way of a second lot: its usage groups are set directly and then added
    // to the first lot's totals.
    cKWRefPtr<cVYRLot> member(new cVYRLot(5, 5, 1, 1, 0));
    member->GetUsageGroups() = {totals};
    lot->AddTotalsFrom(member);
    std::vector<Uint8> bytes = _AccessSaved(*lot);
    // The zone type's byte in the record, and the random byte at its end.
    bytes[30] = zone;
    bytes.back() = randomByte;
    // A fresh lot reads the patched bytes, so state, totals, zone and random byte all come from
    // the record. It does not enter the lot map.
    cKWRefPtr<cVYRLot> stored(new cVYRLot());
    cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(bytes));
    in->SetSwapBytes(true);
    EXPECT_TRUE(stored->Read(*in));
    return stored;
}

// The compared part of a trip request, in the order the expected lists use: count, kind, class,
// flags, state. For residents the kind is the wealth level less one; freight has kind 3.
struct sTrip
{
    Uint32 count;
    Uint8 kind;
    Uint8 tripClass;
    Uint8 flags;
    Uint8 state;
    bool operator==(const sTrip&) const = default;
};

std::vector<sTrip> _Trips(cIVYRLot& lot)
{
    std::vector<sTrip> out;
    // Keeps the order of the records, so the comparisons also check where a record sits.
    for (const sVYRTripRequest& trip : lot.GetTripSource()->GetTripRecords())
        out.push_back({trip.needed, trip.capacityKind, trip.subKind, trip.flags, trip.state});
    return out;
}

sVYRTripRequest _Record(Uint32 count, Uint8 kind, Uint8 tripClass, Uint8 state)
{
    sVYRTripRequest trip;
    trip.needed = count;
    trip.capacityKind = kind;
    trip.subKind = tripClass;
    trip.state = state;
    return trip;
}

// GoogleTest finds this by argument type and uses it in failure messages. The casts to int matter
// because the Uint8 fields would otherwise print as characters.
void PrintTo(const sTrip& trip, std::ostream* out)
{
    *out << "{" << trip.count << " kind " << int(trip.kind) << " class " << int(trip.tripClass)
         << " flags " << int(trip.flags) << " state " << int(trip.state) << "}";
}

} // namespace

// A group of 30 is not split but travels in one class, picked by comparing the random byte with
// the running shares in percent, 20, 50 and 100. So 20 still gives class 0, 21 and 50 give class
// 1, and 99 gives class 2.
TEST_F(LotAccess, FewResidentsTravelInTheClassTheRandomByteFalls)
{
    const struct
    {
        Uint8 randomByte;
        Uint32 key;
        // Scales how many travel: 30 * 0.5 = 15, while 30 * 0.01 = 0.3 is raised to 1.
        Float32 factor;
        std::vector<sTrip> trips;
    } cases[] = {
        {20, 0x1010, 1.0f, {{30, 0, 0, 0, 0}}},
        {21, 0x1010, 1.0f, {{30, 0, 1, 0, 0}}},
        {50, 0x1010, 1.0f, {{30, 0, 1, 0, 0}}},
        {99, 0x1010, 1.0f, {{30, 0, 2, 0, 0}}},
        // Wealth level 3 residents, fewer of them travelling, but at least one.
        {20, 0x1030, 0.5f, {{15, 2, 0, 0, 0}}},
        {20, 0x1020, 0.01f, {{1, 1, 0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        residents.factor = c.factor;
        cKWRefPtr<cVYRLot> lot = _TripLot(kVYRZoneMediumResidential, c.randomByte, {{c.key, 30}});
        lot->GetTripSource()->UpdateTrips();
        EXPECT_EQ(_Trips(*lot), c.trips) << int(c.randomByte) << " " << c.key;
        // Shares are asked for by wealth level, counted from 1, while the record's kind counts
        // from 0.
        EXPECT_EQ(traffic.askedWealth, c.trips[0].kind + 1u);
    }
    EXPECT_EQ(residents.asked, std::make_pair(4, 4));
}

// A group of 200 is divided by the shares: 200 * 0.2 = 40, 200 * 0.3 = 60 and 200 * 0.5 = 100.
TEST_F(LotAccess, ManyResidentsSpreadOverTheClasses)
{
    cKWRefPtr<cVYRLot> lot = _TripLot(kVYRZoneLowResidential, 0, {{0x1010, 200}});
    cIVYRLotTripSource* source = lot->GetTripSource();
    source->UpdateTrips();
    EXPECT_EQ(_Trips(*lot),
              (std::vector<sTrip>{{40, 0, 0, 0, 0}, {60, 0, 1, 0, 0}, {100, 0, 2, 0, 0}}));
    // Once routed, a class grows in its routed record; a record of another kind goes.
    auto& records = source->GetTripRecords();
    records[1].state = 5;
    records.push_back(_Record(7, 3, 0, 4));
    // Class 1 now wants 200 * 0.4 = 80, so its record grows by 20 and keeps state 5. The shares
    // add up to more than 1, yet the other two classes keep their counts, as each is worked out
    // from its own share.
    traffic.shares[1] = 0.4f;
    source->UpdateTrips();
    EXPECT_EQ(_Trips(*lot),
              (std::vector<sTrip>{{40, 0, 0, 0, 0}, {80, 0, 1, 0, 5}, {100, 0, 2, 0, 0}}));
    // The trip source counts with the lot.
    EXPECT_EQ(source->AddRef(), 2u);
    EXPECT_EQ(source->Release(), 1u);
    Sint32 x1, z1, x2, z2;
    source->GetCellRect(x1, z1, x2, z2);
    EXPECT_EQ((std::vector<Sint32>{x1, z1, x2, z2}), (std::vector<Sint32>{4, 4, 4, 4}));
}

// Four residents all belong in class 0, and state 4 marks a waiting record. With 3 waiting and 7
// others, 6 are too many: the waiting record goes and the other drops to 4. With 2 and 9 waiting,
// 7 are too many and all come off the waiting one, leaving 2. With 1 present, the missing 3 form a
// new waiting record.
TEST_F(LotAccess, AClassShrinksFromItsWaitingRecordsFirst)
{
    const struct
    {
        const char* name;
        std::vector<sVYRTripRequest> before;
        std::vector<sTrip> after;
    } cases[] = {
        {"waiting record goes, the next one shrinks",
         {_Record(3, 0, 0, 4), _Record(7, 0, 0, 0)},
         {{4, 0, 0, 0, 0}}},
        {"a larger waiting record shrinks",
         {_Record(2, 0, 0, 0), _Record(9, 0, 0, 4)},
         {{2, 0, 0, 0, 0}, {2, 0, 0, 0, 4}}},
        {"a new record waits behind one of its class",
         {_Record(1, 0, 0, 0)},
         {{1, 0, 0, 0, 0}, {3, 0, 0, 0, 4}}},
    };
    // Gives the whole group to class 0, so that one class has to meet the full target of 4.
    traffic.shares[0] = 1.0f;
    traffic.shares[1] = traffic.shares[2] = 0.0f;
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRLot> lot = _TripLot(kVYRZoneLowResidential, 0, {{0x1010, 4}});
        lot->GetTripRecords() = c.before;
        lot->UpdateTrips();
        EXPECT_EQ(_Trips(*lot), c.after) << c.name;
    }
}

TEST_F(LotAccess, ALotWithoutTripsKeepsOnePlaceholder)
{
    // Built without the occupied state, which is what makes the update throw away the two records
    // and leave the placeholder, even though the totals hold 30 residents.
    cKWRefPtr<cVYRLot> lot = _TripLot(kVYRZoneLowResidential, 0, {{0x1010, 30}}, false);
    lot->GetTripRecords() = {_Record(5, 0, 1, 4), _Record(2, 0, 0, 0)};
    lot->UpdateTrips();
    const std::vector<sTrip> placeholder = {{1, 0, 0, 2, 0}};
    EXPECT_EQ(_Trips(*lot), placeholder);
    // The update looks at the front of the list: while the placeholder stands there, the list is
    // taken as settled and the added record stays.
    lot->GetTripRecords().push_back(_Record(9, 0, 2, 0));
    lot->UpdateTrips();
    EXPECT_EQ(_Trips(*lot).size(), 2u) << "a leading placeholder stands";
    lot->GetTripRecords().pop_back();
    lot->UpdateTrips();
    EXPECT_EQ(_Trips(*lot), placeholder);
}

// The two freight groups hold 5 + 4 = 9, and 9 * 0.25 = 2.25 is sent as 3, so the fraction is not
// dropped. The 40 residents do not count towards it.
TEST_F(LotAccess, FactoriesWithARoadSendFreight)
{
    traffic.freightRate = 0.25f;
    cKWRefPtr<cVYRLot> lot =
        _TripLot(kVYRZoneLightIndustrial, 0, {{0x4100, 5}, {0x4400, 4}, {0x1010, 40}});
    lot->UpdateTrips();
    EXPECT_TRUE(_Trips(*lot).empty()) << "no road";
    Road(3, 4, 3, 4);
    // The update above has already asked for the road and the lot kept the refusal, so without a
    // refresh the new street would go unnoticed.
    lot->RefreshAccess();
    lot->UpdateTrips();
    EXPECT_EQ(_Trips(*lot), (std::vector<sTrip>{{3, 3, 2, 0, 0}}));
    cKWRefPtr<cVYRLot> owner(new cVYRLot(8, 8, 1, 1, 0));
    lot->SetOwnerLot(owner);
    // Emptied first, so that an empty list afterwards shows that the owned lot added nothing.
    lot->GetTripRecords().clear();
    lot->UpdateTrips();
    EXPECT_TRUE(_Trips(*lot).empty()) << "an owned lot";

    // Other zones send nothing and keep what they hold.
    cKWRefPtr<cVYRLot> shop = _TripLot(kVYRZoneLowCommercial, 0, {{0x1010, 40}});
    shop->GetTripRecords() = {_Record(6, 0, 1, 0)};
    shop->UpdateTrips();
    EXPECT_EQ(_Trips(*shop), (std::vector<sTrip>{{6, 0, 1, 0, 0}}));
}

// The zone manager with a real occupant manager underneath.
class ZoningWithOccupants : public LotAccess
{
protected:
    // The lots go before the configuration they point at.
    void TearDown() override
    {
        LotAccess::TearDown();
        // The configuration is a member of this class and is destroyed before the base class's lot
        // map, so lots left in the map would outlive what they point at.
        lotMap.lots.clear();
        demolition.demolished.clear();
    }
    // A lot of the zone whose configuration admits only that zone.
    cKWRefPtr<cVYRLot> ConfiguredLot(Uint8 x, Uint8 z, Uint8 width, Uint32 zone)
    {
        // Shared by the lots made here, so a later call with another zone changes what the earlier
        // lots admit as well.
        configuration.zones = {zone};
        cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, width, 1, 0));
        lot->SetLotConfiguration(&configuration);
        lot->SetBuildingTypeId(kAccessBuildingType);
        lotMap.lots.emplace_back(lot);
        return lot;
    }
    bool Demolished(cIVYRLot* lot) const
    {
        return std::find(demolition.demolished.begin(), demolition.demolished.end(), lot) !=
               demolition.demolished.end();
    }

    cFakeConfiguration configuration;
};

TEST_F(ZoningWithOccupants, SurfacePiecesDezoneTheCellsUnderThem)
{
    const struct
    {
        const char* name;
        Uint32 flags;
        bool dezones;
    } cases[] = {
        {"street", kStreet, true},
        {"rail", 1u << kVYRNetworkRail, true},
        {"pipe", 1u << kVYRNetworkPipe, false},
        {"subway", 1u << kVYRNetworkSubway, false},
    };
    for (const auto& c : cases)
    {
        lotMap.lots.clear();
        demolition.demolished.clear();
        ASSERT_TRUE(Zone({2, 2, 9, 9}, kVYRZoneLowResidential));
        // Covers cells 4 and 5, both under the piece that runs from 3 to 8.
        cKWRefPtr<cVYRLot> inside = ConfiguredLot(4, 5, 2, kVYRZoneLowResidential);
        // Covers cells 7 to 9. The piece stops at 8, so cell 9 sticks out, and that is enough to
        // save the whole lot and the zone under it.
        cKWRefPtr<cVYRLot> across = ConfiguredLot(7, 5, 3, kVYRZoneLowResidential);
        // Taken after the cells were zoned, so the comparison covers just what the piece brings
        // about.
        const Sint64 funds = budget.funds;
        Road(3, 5, 8, 5, c.flags);
        Posted(kVYRMessageInsertOccupant);
        const Sint32 zone = c.dezones ? kVYRZoneNone : kVYRZoneLowResidential;
        EXPECT_EQ(manager->GetZoneType(3, 5), zone) << c.name;
        EXPECT_EQ(manager->GetZoneType(5, 5), zone) << c.name;
        EXPECT_EQ(Demolished(inside), c.dezones) << c.name;
        // A lot reaching beyond the piece keeps its cells.
        EXPECT_EQ(manager->GetZoneType(8, 5), kVYRZoneLowResidential) << c.name;
        EXPECT_FALSE(Demolished(across)) << c.name;
        EXPECT_EQ(manager->GetZoneType(3, 6), kVYRZoneLowResidential) << c.name;
        EXPECT_EQ(budget.funds, funds) << "free";
        occupants->RemoveOccupants(nullptr, true, 0);
        // The traffic network map lets go of the pieces before the next case zones again.
        Posted(kVYRMessageRemoveOccupant);
    }
}

TEST_F(ZoningWithOccupants, ThePlayerCannotRezoneALotWhoseBuildingIsInUse)
{
    ASSERT_TRUE(Zone({2, 2, 9, 9}, kVYRZoneLowResidential));
    cKWRefPtr<cVYRLot> lot = ConfiguredLot(4, 4, 2, kVYRZoneLowResidential);
    cFakeBuilding& building = buildingFaces.emplace_back();
    cFacedOccupant& occupant =
        Place(kVYROccupantTypeBuilding, 4, 4, 5, 4, &building, kVYRBuildingOccupantIID);
    building.occupant = &occupant;
    // Marks the building as in use. The block below rests on this counter and not on the building
    // standing there.
    occupant.IncrementCounter(2);
    ASSERT_TRUE(Zone({4, 4, 5, 4}, kVYRZoneLightIndustrial, nullptr, nullptr, true, true));
    // The zoning call above succeeded even though the cells kept their zone, so its result does
    // not tell whether anything changed.
    EXPECT_EQ(manager->GetZoneType(4, 4), kVYRZoneLowResidential);
    EXPECT_FALSE(Demolished(lot));
    // Not for the game itself, nor once the building is idle.
    ASSERT_TRUE(Zone({4, 4, 4, 4}, kVYRZoneLightIndustrial));
    EXPECT_EQ(manager->GetZoneType(4, 4), kVYRZoneLightIndustrial);
    EXPECT_TRUE(Demolished(lot));
    // Cleared so that the last check needs a new demolition and cannot pass on the one before.
    demolition.demolished.clear();
    occupant.DecrementCounter(2);
    ASSERT_TRUE(Zone({5, 4, 5, 4}, kVYRZoneLightIndustrial, nullptr, nullptr, true, true));
    EXPECT_TRUE(Demolished(lot));
}

TEST_F(ZoningWithOccupants, LandfillInUseBlocksZoning)
{
    ASSERT_TRUE(Zone({2, 2, 9, 9}, kVYRZoneLowResidential));
    cFacedOccupant& landfill = Place(0x6a11bd2b, 6, 6, 6, 6);
    // A landfill on a road cell may take more landfill while it is idle.
    ASSERT_TRUE(network->InsertCellRecord(6, 6, &Piece(6, 6, kStreet)));
    EXPECT_TRUE(Zone({6, 6, 6, 6}, kVYRZoneLandfill));
    EXPECT_EQ(manager->GetZoneType(6, 6), kVYRZoneLandfill);
    landfill.IncrementCounter(2);
    for (Uint32 zone : {kVYRZoneNone, kVYRZoneLandfill})
    {
        // Starts at a value other than the expected one, so the check below fails if no reason is
        // written.
        Sint32 reason = -1;
        // Only cell 6 of the three holds the landfill, yet the whole request is refused, whether
        // it clears the zone or asks for landfill again.
        EXPECT_FALSE(Zone({5, 6, 7, 6}, zone, nullptr, &reason)) << zone;
        EXPECT_EQ(reason, kVYRZoningBlocked) << zone;
        EXPECT_EQ(manager->GetZoneType(6, 6), kVYRZoneLandfill) << zone;
    }
    // Without a landfill a road cell still refuses it.
    ASSERT_TRUE(network->InsertCellRecord(3, 3, &Piece(3, 3, kStreet)));
    Sint32 reason = -1;
    EXPECT_FALSE(Zone({3, 3, 3, 3}, kVYRZoneLandfill, nullptr, &reason));
    EXPECT_EQ(reason, kVYRZoningBlocked);
}

// Type 77 has no record, so the lot reads the building's property holder instead. A non-zero veto
// wins over the needed value; a veto of 0 is the same as none; without a veto the needed value
// must be there and not 0.
TEST_F(LotAccess, ABuildingWithoutAKnownTypeSpeaksThroughItsProperties)
{
    // A building type the simulator has no record of.
    constexpr Uint32 kUnknownType = 77;
    constexpr Uint32 kVeto = 0x27812852;
    constexpr Uint32 kNeeded = 0x27812854;
    const struct
    {
        const char* name;
        std::vector<std::pair<Uint32, Uint32>> properties;
        bool flag3;
    } cases[] = {
        {"needed value", {{kNeeded, 1}}, true},
        {"vetoed", {{kVeto, 1}, {kNeeded, 1}}, false},
        {"veto of 0", {{kVeto, 0}, {kNeeded, 2}}, true},
        {"needed value missing", {}, false},
        {"needed value 0", {{kNeeded, 0}}, false},
    };
    for (const auto& c : cases)
    {
        occupants->RemoveOccupants(nullptr, true, 0);
        cKWRefPtr<cVYRLot> lot(new cVYRLot(10, 10, 1, 1, 0));
        lot->SetBuildingTypeId(kUnknownType);
        lot->SetState(kVYRLotStateOccupied, 0, 0);
        // With a type set but no building on the cells, there are no properties to object, and the
        // flag is true.
        EXPECT_TRUE(lot->GetFlag3()) << "no building yet";
        cFakeBuilding& building = buildingFaces.emplace_back();
        cFacedOccupant& occupant =
            Place(kVYROccupantTypeBuilding, 10, 10, 10, 10, &building, kVYRBuildingOccupantIID);
        building.occupant = &occupant;
        for (const auto& [id, value] : c.properties)
            SetPropertyUint32(occupant.GetPropertyHolder(), id, value);
        lot->SetState(kVYRLotStateVacant, 0, 0);
        EXPECT_EQ(lot->GetFlag3(), c.flag3) << c.name;
    }

    // Figures pair up with the entries of the count array by place. With 1.5, 9 and 2.5, the first
    // goes to level 1, the second belongs to the key without a level and is ignored, and the third
    // goes to level 3. When the list ends early, the remaining levels fall back to their counts,
    // as the 7 does.
    const struct
    {
        const char* name;
        std::vector<Float32> figures;
        Float32 expected[3];
    } wealth[] = {
        {"counts", {}, {5, 0, 7}},
        {"figures", {1.5f, 9.0f, 2.5f}, {1.5f, 0, 2.5f}},
        {"too few figures", {1.5f}, {1.5f, 0, 7}},
    };
    for (const auto& c : wealth)
    {
        occupants->RemoveOccupants(nullptr, true, 0);
        cKWRefPtr<cVYRLot> lot(new cVYRLot(10, 10, 1, 1, 0));
        lot->SetBuildingTypeId(kUnknownType);
        cFakeBuilding& building = buildingFaces.emplace_back();
        cFacedOccupant& occupant =
            Place(kVYROccupantTypeBuilding, 10, 10, 10, 10, &building, kVYRBuildingOccupantIID);
        building.occupant = &occupant;
        // Wealth levels 1 and 3 and a key of no level; the last pair is cut short.
        SetPropertyUint32Array(occupant.GetPropertyHolder(), 0x27812841,
                               {0x2010, 5, 0x9999, 3, 0x2030, 7, 0x2020});
        // A case without figures gets no such property at all, not an empty one.
        if (!c.figures.empty())
            SetPropertyFloat32Array(occupant.GetPropertyHolder(), 0x27812843, c.figures);
        // The first entry must keep its -1, as the totals go into entries 1 to 3 by wealth level.
        // The 9s show that a level without residents is set to 0 and not skipped.
        Float32 record[4] = {-1, 9, 9, 9};
        lot->GetWealthTotals(record);
        EXPECT_EQ((std::vector<Float32>(record, record + 4)),
                  (std::vector<Float32>{-1, c.expected[0], c.expected[1], c.expected[2]}))
            << c.name;
        lot->SetBuildingTypeId(0);
        lot->GetWealthTotals(record);
        EXPECT_EQ(record[3], 0.0f) << "no building without a type";
    }
}
