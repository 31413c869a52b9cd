// A small city whose traffic runs over real road pieces: pieces and the traffic simulator made
// through the class registry, the city's occupant manager, path sets served as resources, and
// days run through the traffic stage cycle with no stand-in for the traffic simulator.

#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYROccupantManager.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWExemplar.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/automata/PathResources.h"
#include "tests/city/StandIn.h"
#include "tests/city/ZoneFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/simulation/TrafficRouteFixture.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/terrain/cTestTerrain.h"

#include "city/cIVYRZoneManager.h"
#include "tests/simulation/AuraFixture.h"

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kCityRoadTexture = 0x5a10;
constexpr Uint32 kCityDeadEndTexture = 0x5a11;
constexpr Uint32 kCityOneWayTexture = 0x5a12;
constexpr Uint32 kCityCrossingTexture = 0x5a13;
constexpr Uint32 kCityDeckTexture = 0x5a14;
constexpr Uint32 kCityLevelCrossingTexture = 0x5a15;
constexpr Uint32 kCityRoadTypes = 1u << 0;

// A straight road from side 0 to side 2: a car lane each way and a walkway each way.
const char* const kCityRoadPaths = "VYRPATHS\n1.0\n4\n0\n"
                                   "1\n0\n0\n2\n2\n-8,0,-2\n8,0,-2\n"
                                   "1\n0\n2\n0\n2\n8,0,2\n-8,0,2\n"
                                   "2\n0\n0\n2\n2\n-8,0,-6\n8,0,-6\n"
                                   "2\n0\n2\n0\n2\n8,0,6\n-8,0,6\n";
// A road that ends in the cell: its lanes come in at side 0 and stop short of the far side.
const char* const kCityDeadEndPaths = "VYRPATHS\n1.0\n2\n0\n"
                                      "1\n0\n0\n255\n2\n-8,0,-2\n0,0,-2\n"
                                      "2\n0\n0\n255\n2\n-8,0,-6\n0,0,-6\n";
// One car lane from side 0 to side 2 and no walkway.
const char* const kCityOneWayPaths = "VYRPATHS\n1.0\n1\n0\n"
                                     "1\n0\n0\n2\n2\n-8,0,-2\n8,0,-2\n";

// A four-way crossing: a car lane from every side to each of the others, through the centre.
std::string CrossingPaths()
{
    static const char* const kSides[4] = {"-8,0,0", "0,8,0", "8,0,0", "0,-8,0"};
    std::string text = "VYRPATHS\n1.0\n12\n0\n";
    for (int entry = 0; entry < 4; ++entry)
        for (int exit = 0; exit < 4; ++exit)
            if (entry != exit)
                text += "1\n0\n" + std::to_string(entry) + "\n" + std::to_string(exit) + "\n3\n" +
                        kSides[entry] + "\n0,0,0\n" + kSides[exit] + "\n";
    return text;
}
// A raised deck whose lanes carry their own height, 15.5 above the piece.
const char* const kCityDeckPaths = "VYRPATHS\n1.0\n2\n1\n"
                                   "1\n0\n0\n2\n2\n-8,2,15.5\n8,2,15.5\n"
                                   "1\n0\n2\n0\n2\n8,-2,15.5\n-8,-2,15.5\n";

// A road along x over a railway along z, in the file's frame (x, -z, height).
const char* const kCityLevelCrossingPaths = "VYRPATHS\n1.0\n4\n0\n"
                                            "1\n0\n0\n2\n2\n-8,2,0\n8,2,0\n"
                                            "1\n0\n2\n0\n2\n8,-2,0\n-8,-2,0\n"
                                            "3\n0\n1\n3\n2\n-1,8,0\n-1,-8,0\n"
                                            "3\n0\n3\n1\n2\n1,-8,0\n1,8,0\n";

// The zone of every cell the test names.
class cCityZones : public cAuraZones
{
public:
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override
    {
        const auto it = zones.find({x, z});
        return it == zones.end() ? Sint32(kVYRZoneNone) : it->second;
    }
    std::map<std::pair<Sint32, Sint32>, Sint32> zones;
};

// A vehicle manager that keeps the spawns it decides on instead of making automata.
class cCitySpawnLog : public cVYRVehicleManager
{
public:
    bool IsDriveToolActive() const override { return false; }
    void SpawnForOccupant(cIVYRNetworkOccupant* piece, cVYRTrafficMapPiece*, Uint32 kind, Uint8,
                          Uint8, Float32) override
    {
        spawns.emplace_back(piece, kind);
    }
    void DespawnForOccupant(cVYRTrafficMapPiece*, Uint32 automatonClass) override
    {
        despawns.push_back(automatonClass);
    }
    std::vector<std::pair<cIVYRNetworkOccupant*, Uint32>> spawns;
    std::vector<Uint32> despawns;
};

class TrafficCity : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        RouteTunables();
        occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        occupants->SetSize(64 * 16.0f, 64 * 16.0f);
        occupants->Init();
        city->subsystems[kVYRSubsystemOccupantManager] =
            static_cast<cIVYROccupantManager*>(occupants.get());
        CacheCitySubsystems();
        const cKWRefPtr<cVYRPathInfoFactory> factory(static_cast<cVYRPathInfoFactory*>(
            static_cast<cIKWPersistResourceFactory*>(cVYRPathInfoFactory::Create())));
        EXPECT_TRUE(
            manager->RegisterFactory(kVYRPathInfoFactoryCID, kVYRPathInfoResourceType, factory));
        paths->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, kCityRoadTexture},
                   TextBytes(kCityRoadPaths));
        paths->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, kCityDeadEndTexture},
                   TextBytes(kCityDeadEndPaths));
        paths->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, kCityOneWayTexture},
                   TextBytes(kCityOneWayPaths));
        paths->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, kCityCrossingTexture},
                   TextBytes(CrossingPaths()));
        paths->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, kCityDeckTexture},
                   TextBytes(kCityDeckPaths));
        paths->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, kCityLevelCrossingTexture},
                   TextBytes(kCityLevelCrossingPaths));
        EXPECT_TRUE(manager->AddSegment(paths));
        messages->AddTarget(&posts, kMsgTrafficMapChanged);
    }
    void TearDown() override
    {
        messages->RemoveTarget(&posts, kMsgTrafficMapChanged);
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : placed)
            occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
        placed.clear();
        Deliver();
        if (traffic)
            traffic->Shutdown();
        traffic.Reset();
        manager->RemoveSegment(paths);
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        city->subsystems[kVYRSubsystemOccupantManager] = &civicBuildings;
        CacheCitySubsystems();
        occupants->Shutdown();
        occupants.Reset();
        cTrafficRouteTest::TearDown();
    }

    // The city's traffic simulator, made by its class id over the packed tunables.
    void CityTraffic()
    {
        manager->PurgeResources();
        Pack(true, "city-traffic.dat");
        tunables = nullptr;
        cKWRefPtr<cIVYRTrafficSimulator> made;
        ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRTrafficSimulatorCID,
                                                       kVYRTrafficSimulatorIID, made.AsPPVoid()));
        traffic = static_cast<cVYRTrafficSimulator*>(made.get());
        city->subsystems[kVYRSubsystemTrafficSimulator] = made.get();
        CacheCitySubsystems();
        ASSERT_TRUE(traffic->Init());
    }
    // A road piece made by its class id at the cell, turned to the orientation, in the city.
    cIVYRNetworkOccupant& Lay(Sint32 x, Sint32 z, Uint32 texture, Uint8 orientation)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRNetworkOccupantCID,
                                                       kVYRNetworkOccupantIID, piece.AsPPVoid()));
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        piece->SetFlags(kCityRoadTypes);
        piece->SetTexture(texture, orientation);
        EXPECT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
        placed.push_back(piece);
        return *piece;
    }
    // Straight pieces along x from x0 to x1 at z, with a dead end at each end.
    void StreetAlongX(Sint32 x0, Sint32 x1, Sint32 z)
    {
        Lay(x0, z, kCityDeadEndTexture, 2);
        for (Sint32 x = x0 + 1; x < x1; ++x)
            Lay(x, z, kCityRoadTexture, 0);
        Lay(x1, z, kCityDeadEndTexture, 0);
        Deliver();
    }
    // A crossing at the centre, laid first, with roads of the length on its four sides that
    // end in dead ends; answers the crossing.
    cIVYRNetworkOccupant& FourWayAt(Sint32 cx, Sint32 cz, Sint32 length)
    {
        cIVYRNetworkOccupant& centre = Lay(cx, cz, kCityCrossingTexture, 0);
        centre.SetEdgeWord(kVYRNetworkRoad, 0x02020202);
        for (Sint32 k = 1; k < length; ++k)
        {
            Lay(cx - k, cz, kCityRoadTexture, 0);
            Lay(cx + k, cz, kCityRoadTexture, 0);
            Lay(cx, cz - k, kCityRoadTexture, 1);
            Lay(cx, cz + k, kCityRoadTexture, 1);
        }
        // Each end comes in by the side that faces the crossing.
        Lay(cx - length, cz, kCityDeadEndTexture, 2);
        Lay(cx + length, cz, kCityDeadEndTexture, 0);
        Lay(cx, cz - length, kCityDeadEndTexture, 3);
        Lay(cx, cz + length, kCityDeadEndTexture, 1);
        Deliver();
        return centre;
    }
    cVYRLot& CityLot(Sint32 x, Sint32 z, Uint32 kind = 0, Uint32 capacity = 0)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
        civicLots.lots.emplace_back(lot.get());
        if (capacity)
            traffic->SetLotCapacityValue(lot->GetPropertyHolder(), kind, capacity);
        return *lot;
    }
    // Days through the stage cycle until the test holds or the days run out; answers the
    // days it took, and every message posted in them is kept.
    int RunDays(int most, const std::function<bool()>& done)
    {
        for (int day = 1; day <= most; ++day)
        {
            EXPECT_TRUE(SendTraffic(kVYRMessageZurNewDay));
            const auto posted = Deliver();
            seen.insert(seen.end(), posted.begin(), posted.end());
            if (done())
                return day;
        }
        return most + 1;
    }
    bool Posted(Uint32 type) const
    {
        return std::any_of(seen.begin(), seen.end(),
                           [type](const auto& p) { return p.type == type; });
    }

    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cTestSegment> paths{new cTestSegment(7)};
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> placed;
    std::vector<cBudgetRecorder::sPosted> seen;
};

} // namespace

TEST_F(TrafficCity, RealPiecesGiveTheGraphTheirPathsTurnsAndDeadEnds)
{
    CityTraffic();
    StreetAlongX(3, 8, 10);
    ASSERT_TRUE(traffic->IsGraphBuilt());
    const sVYRTrafficCellRecord& middle = traffic->GetCellConnection(5, 10);
    constexpr Uint16 kBothWays = (1u << (4 * 0 + 2)) | (1u << (4 * 2 + 0));
    for (Uint32 t : {0u, 1u})
        EXPECT_EQ(middle.turnMask[t], kBothWays) << "travel type " << t;
    ASSERT_NE(traffic->FindCellClassEntry(1, 5, 10), nullptr);
    EXPECT_EQ(traffic->FindCellClassEntry(1, 5, 10)->linkCount, 2);
    // The far end only comes in from side 0 and turns around there.
    EXPECT_EQ(traffic->GetCellConnection(8, 10).turnMask[1], 1u << (4 * 0 + 0));
    // The near end is turned half round: it comes in from side 2.
    EXPECT_EQ(traffic->GetCellConnection(3, 10).turnMask[1], 1u << (4 * 2 + 2));
    // A car going on along the road came into the previous cell by its side 0; the car lane
    // that enters here by side 2 ends in the previous cell's side 0 only from its own side 2.
    EXPECT_EQ((middle.carEntry[0] >> (4 * 2)) & 0xF, 1u << 0);
    EXPECT_EQ((middle.carEntry[2] >> (4 * 0)) & 0xF, 1u << 2);
    EXPECT_EQ(traffic->FindCellClassEntry(1, 5, 20), nullptr) << "no piece there";
}

TEST_F(TrafficCity, ATripIsRoutedOverTheRoadAndTheCityAnswersFromIt)
{
    CityTraffic();
    StreetAlongX(2, 14, 10);
    cVYRLot& home = CityLot(4, 11);
    cVYRLot& work = CityLot(12, 11, 1, 60);
    cVYRLot& away = CityLot(30, 30);
    sVYRTripRequest commute;
    commute.needed = 20;
    commute.capacityKind = 1;
    home.GetTripSource()->GetTripRecords() = {commute};
    EXPECT_FALSE(traffic->HasLotTrip(&home, 1)) << "before any pass";

    const int days =
        RunDays(400,
                [&]
                {
                    const auto& trips = home.GetTripSource()->GetTripRecords();
                    return !trips.empty() && trips[0].state == 3 && Posted(kMsgTrafficMapChanged);
                });
    ASSERT_LE(days, 400) << "no routed trip and published map: trip state "
                         << int(home.GetTripSource()->GetTripRecords()[0].state);
    const sVYRTripRequest& routed = home.GetTripSource()->GetTripRecords()[0];
    EXPECT_EQ(routed.destX, 12);
    EXPECT_EQ(routed.destZ, 11);
    EXPECT_FALSE(routed.route.empty());
    EXPECT_GT(traffic->GetLotCapacityUsed(work.GetPropertyHolder(), 1), 0u);

    // The road between the lots carries the trip; a cell off the road carries nothing.
    EXPECT_GT(traffic->GetModeVolumeGrid(1)->GetValue(8, 10), 0.0f);
    EXPECT_EQ(traffic->GetModeVolumeGrid(1)->GetValue(8, 20), 0.0f);
    EXPECT_GT(traffic->GetCommuteTimeGrid()->GetValue(4, 11), 0);

    // What the developers ask: the lots by the road reach it, the one far away does not.
    EXPECT_NE(traffic->GetRoadAccessAt(4, 11), 0);
    EXPECT_NE(traffic->GetRoadAccessAt(12, 11), 0);
    EXPECT_EQ(traffic->GetRoadAccessAt(30, 30), 0);
    EXPECT_TRUE(traffic->HasLotTrip(&home, 1));
    EXPECT_FALSE(traffic->HasLotTrip(&home, 0)) << "no trip of that kind";
    EXPECT_FALSE(traffic->HasLotTrip(&away, 1));
    // The lots' own road test finds the real pieces beside them.
    EXPECT_TRUE(home.HasRoadAccess());
    EXPECT_FALSE(away.HasRoadAccess());

    // Every road cell lies in one road component, the traffic zone both lots serve.
    std::vector<Uint32> homeZones;
    std::vector<Uint32> workZones;
    traffic->GetLotZones(&home, homeZones);
    traffic->GetLotZones(&work, workZones);
    ASSERT_EQ(homeZones.size(), 1u);
    EXPECT_EQ(workZones, homeZones);
    EXPECT_EQ(traffic->GetComponentCapacity(work.GetPropertyHolder(), 1), 60u);
    EXPECT_EQ(traffic->GetComponentCapacity(work.GetPropertyHolder(), 4), 0u);
    const cPXRectBitGrid region(KWRect{6, 9, 8, 11}, true);
    std::vector<Uint32> regionZones;
    traffic->GetRegionZones(region, regionZones);
    EXPECT_EQ(regionZones, homeZones);
    const cPXRectBitGrid empty(KWRect{20, 20, 22, 22}, true);
    traffic->GetRegionZones(empty, regionZones);
    EXPECT_TRUE(regionZones.empty());
}

TEST_F(TrafficCity, IndustryWithoutARoadCommutesAsItsBaseLotOrTheNearestOneOfItsZoneThatHasOne)
{
    CityTraffic();
    StreetAlongX(2, 14, 10);
    cCityZones zoning;
    city->subsystems[kVYRSubsystemZoneManager] = &zoning;
    CacheCitySubsystems();
    const auto industry = [&](Sint32 x, Sint32 z, Sint32 zone) -> cVYRLot&
    {
        zoning.zones[{x, z}] = zone;
        cVYRLot& lot = CityLot(x, z);
        lot.RefreshZoneType();
        return lot;
    };
    // A roadside works with two behind it in a row, the last one two cells back.
    cVYRLot& roadside = industry(10, 11, kVYRZoneHeavyIndustrial);
    industry(10, 12, kVYRZoneHeavyIndustrial);
    industry(10, 13, kVYRZoneHeavyIndustrial);
    // Light industry behind heavy industry finds no lot of its own zone with a road.
    industry(10, 14, kVYRZoneLightIndustrial);
    // One far from any road that belongs to a roadside lot's business unit.
    cVYRLot& owner = industry(4, 11, kVYRZoneLightIndustrial);
    cVYRLot& member = industry(40, 40, kVYRZoneLightIndustrial);
    member.SetOwnerLot(&owner);
    // Homes without a road keep what they have.
    industry(30, 30, kVYRZoneLowResidential);
    ASSERT_TRUE(roadside.HasRoadAccess());
    cIVYRZurGridUint8& commute = *traffic->GetCommuteTimeGrid();
    commute.SetCellValue(10, 11, 77);
    commute.SetCellValue(4, 11, 55);
    commute.SetCellValue(10, 14, 9);
    commute.SetCellValue(30, 30, 12);
    member.SetFlags(0x80 | 0x01);

    traffic->BeginTripStage();
    EXPECT_TRUE(traffic->_PropagateCommuteTimes(1000000));
    struct sCase
    {
        Sint32 x, z;
        Uint8 commute;
    };
    for (const sCase c : {sCase{10, 11, 77}, sCase{10, 12, 77}, sCase{10, 13, 77}, sCase{10, 14, 0},
                          sCase{4, 11, 55}, sCase{40, 40, 55}, sCase{30, 30, 12}})
        EXPECT_EQ(commute.GetCellValue(c.x, c.z), c.commute) << c.x << "," << c.z;
    EXPECT_EQ(member.GetFlags(), 0x01) << "the traffic flag is cleared";
    member.SetOwnerLot(nullptr);
    city->subsystems[kVYRSubsystemZoneManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(TrafficCity, CarsSpawnWhereTheRoutedTripsRunAndNotOnAnEmptyRoad)
{
    CityTraffic();
    StreetAlongX(2, 14, 10);
    cVYRLot& home = CityLot(4, 11);
    CityLot(12, 11, 1, 60);
    sVYRTripRequest commute;
    commute.needed = 20;
    commute.capacityKind = 1;
    home.GetTripSource()->GetTripRecords() = {commute};
    // The car trips' travel type is the one the manager asks for its cars.
    const Uint32 carTrips = 1;
    const int days = RunDays(400, [&] { return traffic->GetCellTripRate(carTrips, 8, 10) > 0.0f; });
    ASSERT_LE(days, 400) << "no pass published the routed trips: trip state "
                         << int(home.GetTripSource()->GetTripRecords()[0].state);
    cIVYRNetworkOccupant& between = *placed[8 - 2];
    cIVYRNetworkOccupant& beyond = *placed[14 - 2];
    ASSERT_EQ(traffic->GetCellTripRate(carTrips, 14, 10), 0.0f) << "past the work lot";

    const sVYRGroundTuning kept = VYRGetGroundTuning();
    sVYRSpawnStatistics& road = VYRGetGroundTuning().GetSpawnStatistics(kVYRNetworkRoad);
    road.curve.SetPoints({{0.0f, 5.0f}});
    road.spawnProbability = 1.0f;
    road.spawnRatioLimit = 10.0f;
    cGroundMap counts;
    cKWRefPtr<cCitySpawnLog> vehicles(new cCitySpawnLog());
    vehicles->UseTrafficSimulator(traffic.get());
    vehicles->UseTrafficMap(&counts);
    vehicles->GetRandom().Seed(5);
    // The manager's own spawn layer 1 weighs the cars' turns by the car trips.
    for (const auto& [piece, x] : {std::pair{&between, 8}, std::pair{&beyond, 14}})
    {
        cVYRTrafficMapPiece record;
        record.occupant = piece;
        vehicles->SpawnOnPieceByKind(piece, &record, x, 10, 0.0f);
    }
    vehicles->UseTrafficSimulator(nullptr);
    vehicles->UseTrafficMap(nullptr);
    VYRGetGroundTuning() = kept;

    ASSERT_EQ(vehicles->spawns.size(), 1u) << "one car, on the piece the trips run over";
    EXPECT_EQ(vehicles->spawns[0].first, &between);
    EXPECT_EQ(vehicles->KindToCategory(vehicles->spawns[0].second), 1u) << "a car's kind";
    EXPECT_TRUE(vehicles->despawns.empty());
}

namespace
{

// The class registry of the game as far as road vehicles go.
class cTripCarsCOM : public cIKWCOM
{
public:
    cTripCarsCOM() : mpBefore(KWGetCOM()) { KWSetCOM(this); }
    ~cTripCarsCOM() { KWSetCOM(mpBefore); }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        if (classId != kVYRVehicleCID)
            return false;
        cKWRefPtr<cIKWUnknown> made(cVYRVehicle::Create());
        return made && made->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

private:
    cIKWCOM* mpBefore;
};

} // namespace

// The city's own vehicle manager turns the routed trips into traffic: over the traffic network
// map of the real road pieces it makes cars of its template on the pieces the trips run over,
// in a car lane, and none at the road's far end where no trip goes; a car then drives along the
// road from piece to piece.
TEST_F(TrafficCity, TheVehicleManagerMakesACarWhereTheTripsRunThatDrivesAlongTheRoad)
{
    CityTraffic();
    StreetAlongX(2, 14, 10);
    cVYRLot& home = CityLot(4, 11);
    CityLot(12, 11, 1, 60);
    sVYRTripRequest commute;
    commute.needed = 20;
    commute.capacityKind = 1;
    home.GetTripSource()->GetTripRecords() = {commute};
    ASSERT_LE(RunDays(400, [&] { return traffic->GetCellTripRate(1, 8, 10) > 0.0f; }), 400)
        << "no routed trips";

    const cKWRefPtr<cVYRTrafficNetworkMap> map(new cVYRTrafficNetworkMap());
    ASSERT_TRUE(map->Init());
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : placed)
        piece->SetUsable(true);
    Deliver();
    cTripCarsCOM classes;
    const cKWPersistResourceKey body{0x5ad0e817, 0x5a4e0004, 0x5a4e7777};
    ASSERT_TRUE(AddTestModel(*manager, body, {-2, 0, -1, 2, 1.5f, 1}));
    const cKWRefPtr<cVYRVehicleManager> vehicles(new cVYRVehicleManager());
    city->subsystems[kVYRSubsystemVehicleManager] =
        static_cast<cIVYRAutomataManager*>(vehicles.get());
    city->subsystems[kVYRSubsystemTrafficNetworkMap] = map.get();
    CacheCitySubsystems();
    const cKWRefPtr<cKWExemplar> car(new cKWExemplar());
    SetPropertyUint32(car->GetPropertySet(), 0x10, cVYRVehicleManager::kExemplarType);
    SetPropertyUint32Array(car->GetPropertySet(), kVYROccupantGroupsProperty,
                           {cVYRVehicleManager::kDefaultGroup});
    SetPropertyUint32Array(car->GetPropertySet(), 0x09c80416,
                           {body.type, body.group, body.instance});
    ASSERT_TRUE(vehicles->AddTemplate(car));
    vehicles->SetMaxAutomata(10);
    vehicles->SetAutomataVisible(true);
    vehicles->UseTrafficSimulator(traffic.get());
    vehicles->UseTrafficMap(map.get());
    vehicles->GetRandom().Seed(5);
    // Cars plan the pieces ahead as the data set's tuning has them.
    const sVYRGroundTuning kept = VYRGetGroundTuning();
    VYRGetGroundTuning().lookahead = 3;

    // A scan of the road's cells every third of a second, as the spawn tick goes over the view.
    const auto scan = [&]
    {
        for (Sint32 x = 2; x <= 14; ++x)
            for (cVYRTrafficMapPiece* record = map->GetCellPiecesChecked(x, 10); record;
                 record = record->next)
                vehicles->SpawnOnPieceByKind(record->occupant, record, x, 10, 330.0f);
    };
    for (int i = 0; i < 20 && vehicles->GetAutomataCount() == 0; ++i)
        scan();
    ASSERT_GE(vehicles->GetAutomataCount(), 1u) << "no car on the trips' road";
    const cKWRefPtr<cIVYRAutomaton> first = vehicles->GetAutomata().front();
    Float32 start[3];
    first->GetPosition(start);
    for (const cKWRefPtr<cIVYRAutomaton>& each : vehicles->GetAutomata())
    {
        Float32 p[3];
        each->GetPosition(p);
        const Sint32 x = static_cast<Sint32>(std::floor(p[0] / 16.0f));
        EXPECT_TRUE(x >= 3 && x <= 13) << "a car at " << x << ", where no trip runs";
        EXPECT_EQ(static_cast<Sint32>(std::floor(p[2] / 16.0f)), 10);
    }
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    ASSERT_TRUE(first->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()));
    EXPECT_EQ(ground->GetPathKey() >> 24 & 0xF, 1u) << "in a car lane, not on a walkway";

    // Three seconds of ticks of every car: the first keeps to its lane and drives on past the
    // piece it came on.
    Float32 at[3] = {start[0], start[1], start[2]};
    for (int tick = 0; tick < 90 && !first->IsRemoving(); ++tick)
    {
        const std::list<cKWRefPtr<cIVYRAutomaton>> cars = vehicles->GetAutomata();
        for (const cKWRefPtr<cIVYRAutomaton>& each : cars)
            each->Update(0, 33.0f);
        first->GetPosition(at);
    }
    VYRGetGroundTuning().lookahead = kept.lookahead;
    EXPECT_GT(std::fabs(at[0] - start[0]), 32.0f) << "the car stood or stopped";
    EXPECT_EQ(static_cast<Sint32>(std::floor(at[2] / 16.0f)), 10) << "off the road";
    EXPECT_EQ(ground->GetPathKey() >> 24 & 0xF, 1u) << "off the car lanes";
    EXPECT_FALSE(first->IsRemoving());

    vehicles->RemoveAllAutomata();
    vehicles->UseTrafficSimulator(nullptr);
    vehicles->UseTrafficMap(nullptr);
    city->subsystems[kVYRSubsystemVehicleManager] = nullptr;
    city->subsystems[kVYRSubsystemTrafficNetworkMap] = nullptr;
    CacheCitySubsystems();
    map->Shutdown();
}

TEST_F(TrafficCity, ATripTurnsThroughAFourWayCrossing)
{
    CityTraffic();
    FourWayAt(10, 10, 3);
    ASSERT_TRUE(traffic->IsGraphBuilt());
    // Every way out of the crossing is open to a car that comes in by any side.
    const sVYRTrafficCellRecord& centre = traffic->GetCellConnection(10, 10);
    for (Uint32 entry = 0; entry < 4; ++entry)
        for (Uint32 exit = 0; exit < 4; ++exit)
            EXPECT_EQ((centre.turnMask[1] >> (4 * entry + exit)) & 1, entry != exit ? 1u : 0u)
                << entry << " to " << exit;
    // Home south of the west road, work east of the north road.
    cVYRLot& home = CityLot(8, 11);
    CityLot(11, 8, 1, 60);
    sVYRTripRequest commute;
    commute.needed = 20;
    commute.capacityKind = 1;
    home.GetTripSource()->GetTripRecords() = {commute};
    const int days = RunDays(400,
                             [&]
                             {
                                 const auto& trips = home.GetTripSource()->GetTripRecords();
                                 return !trips.empty() && trips[0].state == 3;
                             });
    ASSERT_LE(days, 400) << "no routed trip: trip state "
                         << int(home.GetTripSource()->GetTripRecords()[0].state);
    const sVYRTripRequest& routed = home.GetTripSource()->GetTripRecords()[0];
    EXPECT_EQ(routed.destX, 11);
    EXPECT_EQ(routed.destZ, 8);
    // The trip turns at the crossing: the roads it takes carry it, the other two do not.
    const auto* volume = traffic->GetModeVolumeGrid(1);
    EXPECT_GT(volume->GetValue(9, 10), 0.0f);
    EXPECT_GT(volume->GetValue(10, 10), 0.0f);
    EXPECT_GT(volume->GetValue(10, 9), 0.0f);
    EXPECT_EQ(volume->GetValue(11, 10), 0.0f);
    EXPECT_EQ(volume->GetValue(10, 11), 0.0f);
}

// The traffic network map over real pieces: they reach it through the city's messages once
// usable, and their connection tables decide which piece goes on for a kind of traffic.
class TrafficCityMap : public TrafficCity
{
protected:
    void SetUp() override
    {
        TrafficCity::SetUp();
        map = new cVYRTrafficNetworkMap();
        ASSERT_TRUE(map->Init());
        // Two-way roads at 3 and 4, then one-way pieces: at 5 towards side 2, at 6 towards 0.
        Lay(3, 10, kCityRoadTexture, 0);
        Lay(4, 10, kCityRoadTexture, 0);
        Lay(5, 10, kCityOneWayTexture, 0);
        Lay(6, 10, kCityOneWayTexture, 2);
        Deliver();
    }
    void TearDown() override
    {
        if (map)
            map->Shutdown();
        map.Reset();
        TrafficCity::TearDown();
    }
    void MakeUsable()
    {
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : placed)
            piece->SetUsable(true);
        Deliver();
    }
    cIVYRNetworkOccupant* At(Sint32 x) { return placed[static_cast<size_t>(x - 3)].get(); }

    cKWRefPtr<cVYRTrafficNetworkMap> map;
};

TEST_F(TrafficCityMap, NeighboursGoOnByTheKindAndTheWayThePiecesConnect)
{
    EXPECT_EQ(map->GetCellPiecesChecked(4, 10), nullptr) << "waits until usable";
    MakeUsable();
    ASSERT_NE(map->GetCellPiecesChecked(4, 10), nullptr);
    constexpr Uint32 kCars = 1;
    constexpr Uint32 kWalkers = 2;
    struct sCase
    {
        Sint32 from;
        Uint32 direction;
        bool check;
        Uint32 kind;
        Sint32 expected; // the x of the piece found, 0 for none
    } cases[] = {
        {4, 2, false, 0, 5},       {4, 2, false, kCars, 5},  {4, 2, true, kCars, 5},
        {4, 2, false, kWalkers, 0}, // the one-way piece has no walkway
        {4, 0, false, kWalkers, 3}, {4, 2, false, 5, 0},     {3, 0, false, 0, 0},
        // Against the one-way pieces: 6 is not entered from 5, 5 is not left towards 4.
        {5, 2, true, kCars, 0},    {6, 0, true, kCars, 0},   {5, 0, true, kCars, 0},
        {6, 0, false, kCars, 5},   {3, 2, true, kCars, 4},   {4, 0, true, kCars, 3},
    };
    for (const sCase& c : cases)
    {
        const cVYRTrafficMapPiece* found =
            map->GetNeighbourPiece(At(c.from), c.direction, c.check, c.kind);
        cIVYRNetworkOccupant* expected = c.expected ? At(c.expected) : nullptr;
        EXPECT_EQ(found ? found->occupant : nullptr, expected)
            << "from " << c.from << " towards " << c.direction << " check " << c.check
            << " kind " << c.kind;
    }
    // A piece that is no longer usable is passed over for a kind, but is still the neighbour.
    At(6)->ClearFlags(kVYRNetworkFlagUsable);
    EXPECT_EQ(map->GetNeighbourPiece(At(5), 2, false, kCars), nullptr);
    EXPECT_EQ(map->GetNeighbourPiece(At(5), 2, false, 0)->occupant, At(6));

    // The connection test of a cell: (from, to, kind), 0xFF for any side.
    EXPECT_TRUE(map->CanCellConnect(5, 10, 0, 2, kCars));
    EXPECT_FALSE(map->CanCellConnect(5, 10, 2, 0, kCars));
    EXPECT_TRUE(map->CanCellConnect(6, 10, 2, 0, kCars));
    EXPECT_TRUE(map->CanCellConnect(4, 10, 0xff, 0, kWalkers)) << "as a walker asks";
    EXPECT_FALSE(map->CanCellConnect(5, 10, 0xff, 0xff, kWalkers));
    EXPECT_FALSE(map->CanCellConnect(7, 10, 0xff, 0xff, 0)) << "no piece there";
    EXPECT_TRUE(map->CanOccupantConnect(At(3), 0xff, 0xff, 0));
}

TEST_F(TrafficCityMap, WeightsSpreadOnlyTheWayTrafficCanGo)
{
    MakeUsable();
    sVYRSignalTuning tuning = map->GetSignalTuning();
    tuning.spreadDepth = 4;
    map->SetSignalTuning(tuning);
    // Each piece has a lot beside it on side 3, where no piece is.
    for (Sint32 x = 3; x <= 6; ++x)
        map->GetCellPiecesChecked(x, 10)->edgeWeight[3] = 40;
    struct sCase
    {
        Sint32 from;
        Uint32 direction;
        Uint16 expected;
    } cases[] = {
        // 4, then 5 and 6 the way the lanes run: 3/4, 2/4 and 1/4 of each lot's weight.
        {4, 2, 30 + 20 + 10},
        // 6 lets cars on to 5, but 5 lets none back towards 4.
        {6, 0, 30 + 20},
        {5, 0, 30},
    };
    for (const sCase& c : cases)
    {
        Uint16 weight = 0;
        map->PropagateWeight(At(c.from), c.direction, 4, weight);
        EXPECT_EQ(weight, c.expected) << "from " << c.from << " towards " << c.direction;
    }
}

TEST_F(TrafficCityMap, TheBackgroundStepDropsPathSetsButATunnelKeepsItsOwn)
{
    MakeUsable();
    At(4)->SetFlags(kVYRNetworkFlagTunnel);
    const cKWRefPtr<cIVYRPathInfo> road(At(3)->GetPathInfo());
    const cKWRefPtr<cIVYRPathInfo> tunnel(At(4)->GetPathInfo());
    ASSERT_TRUE(road && tunnel);
    // Each second of animation runs a step; with no automata running it may visit every cell,
    // and the steps go on until one has come round to the first cell again.
    Sint32 x = -1;
    Sint32 z = -1;
    for (int step = 0; step < 100 && !(x == 0 && z == 0); ++step)
    {
        map->OnAnimationTick(0, 1000.0f);
        map->GetPurgeCursor(x, z);
    }
    ASSERT_TRUE(x == 0 && z == 0) << "the steps did not come round";
    EXPECT_NE(At(3)->GetPathInfo(), road.get()) << "made again when next asked";
    EXPECT_EQ(At(4)->GetPathInfo(), tunnel.get());
    // The connection table outlives the path set.
    EXPECT_TRUE(map->CanCellConnect(3, 10, 0, 2, 1));
}

TEST_F(TrafficCityMap, PiecesNearABuildingAreFoundAroundItsWholeLot)
{
    MakeUsable();
    cKWRefPtr<cVYRLot> lot(new cVYRLot(3, 11, 3, 2, 0));
    civicLots.lots.emplace_back(lot.get());
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    cVYRNetworkOccupantRefs found;
    EXPECT_FALSE(map->FindNetworkOccupantsNearOccupant(building.get(), 1, kCityRoadTypes, found, 0))
        << "a building on no lot is searched around its own cell";
    civicLots.of[building.get()] = lot.get();
    ASSERT_TRUE(map->FindNetworkOccupantsNearOccupant(building.get(), 1, kCityRoadTypes, found, 0));
    std::vector<cIVYRNetworkOccupant*> pieces;
    for (const auto& piece : found)
        pieces.push_back(piece.get());
    std::sort(pieces.begin(), pieces.end());
    std::vector<cIVYRNetworkOccupant*> expected{At(3), At(4), At(5), At(6)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pieces, expected);
    civicLots.of.clear();
}

TEST_F(TrafficCityMap, ALoadedMapRunsEachTunnelEndsLanesOnIntoItsPair)
{
    // A tunnel under four cells: its two ends, each pointing its lanes along x.
    cKWRefPtr<cIVYRNetworkOccupant> ends[2];
    for (Uint32 e = 0; e < 2; ++e)
    {
        ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(
            kVYRNetworkTunnelOccupantCID, kVYRNetworkOccupantIID, ends[e].AsPPVoid()));
        const Float32 x0 = 16.0f * (10 + 5 * e), z0 = 16.0f * 20;
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        ASSERT_TRUE(ends[e]->InitWithCorners(corners));
        ends[e]->SetFlags(kCityRoadTypes | kVYRNetworkFlagTunnel | kVYRNetworkFlagUsable);
        ends[e]->SetTexture(kCityRoadTexture, 0);
    }
    for (Uint32 e = 0; e < 2; ++e)
        dynamic_cast<cVYRNetworkTunnelOccupant&>(*ends[e]).SetOtherEnd(ends[1 - e].get());
    // A map read from a record, its pieces then added, starts by linking them.
    cBytesWriteStream saved;
    {
        cKWRefPtr<cVYRTrafficNetworkMap> empty(new cVYRTrafficNetworkMap());
        ASSERT_TRUE(empty->Init());
        ASSERT_TRUE(empty->Write(saved));
        empty->Shutdown();
    }
    cKWRefPtr<cVYRTrafficNetworkMap> loaded(new cVYRTrafficNetworkMap());
    cBytesReadStream stream(saved.bytes);
    ASSERT_TRUE(loaded->Read(stream));
    for (const auto& end : ends)
        loaded->AddNetworkOccupant(end.get(), false);
    constexpr Uint32 kEastbound = VYRMakePathKey(kVYRPathKindPath, 1, 0, 2, 0);
    constexpr Uint32 kWestbound = VYRMakePathKey(kVYRPathKindPath, 1, 2, 0, 0);
    const auto lane = [&](Uint32 e, Uint32 key)
    { return ends[e]->GetPathInfo()->FindPath(key, nullptr); };
    ASSERT_TRUE(lane(0, kEastbound) && lane(1, kWestbound));
    const size_t eastPoints = lane(0, kEastbound)->points.size();
    ASSERT_TRUE(loaded->Init());
    // The west end's eastbound lane goes on to where the east end's begins, and back.
    const cVYRPathRecord& east = *lane(0, kEastbound);
    ASSERT_EQ(east.points.size(), eastPoints + 1);
    EXPECT_FLOAT_EQ(east.points.back().x, lane(1, kEastbound)->points.front().x);
    EXPECT_FLOAT_EQ(east.points.back().z, lane(1, kEastbound)->points.front().z);
    const cVYRPathRecord& west = *lane(1, kWestbound);
    EXPECT_FLOAT_EQ(west.points.back().x, lane(0, kWestbound)->points.front().x);
    // The westbound lane of the west end leads out of the tunnel, and is left alone.
    EXPECT_EQ(lane(0, kWestbound)->points.size(), 2u);
    loaded->Shutdown();
    for (const auto& end : ends)
        dynamic_cast<cVYRNetworkTunnelOccupant&>(*end).SetOtherEnd(nullptr);
}

// Building types by key, and a demand id for each purpose and level.
class cFlowBuildingTypes : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        const auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    Uint32 GetDemandId(Uint32 purpose, Uint32 level) const override
    {
        return purpose * 0x1000 + 16 * level;
    }
    void ReleaseConstructionResources(Uint16) override {}
    std::map<Uint32, sVYRBuildingRecord> records;
};

TEST_F(TrafficCityMap, APieceWeighsTheTrafficOfTheFirstBuiltLotOnEachSide)
{
    MakeUsable();
    cFlowBuildingTypes types;
    types.records[0x7001].purpose = 1;
    types.records[0x7001].wealth = 2;
    types.records[0x7005].purpose = 5;
    types.records[0x7005].wealth = 1;
    cIVYRCitySubsystem* const kept = city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator];
    city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &types;
    CacheCitySubsystems();
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings;
    // A lot at the cell, occupied by a building of the type whose traffic is the total.
    const auto lotAt = [&](Sint32 x, Sint32 z, Uint32 type, Uint16 total)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
        civicLots.lots.emplace_back(lot.get());
        if (!type)
            return;
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetBuildingKey(type);
        const Float32 minimum[3] = {x * 16.0f + 2, 0, z * 16.0f + 2};
        const Float32 maximum[3] = {x * 16.0f + 14, 8, z * 16.0f + 14};
        building->SetBoundingBox(minimum, maximum);
        building->SetPosition(x * 16.0f + 8, 0, z * 16.0f + 8);
        EXPECT_TRUE(occupants->InsertOccupant(building->GetOccupant(), 0));
        buildings.push_back(building);
        lot->SetBuildingTypeId(type);
        lot->SetState(kVYRLotStateOccupied, 1, 0);
        const sVYRBuildingRecord& record = types.records[type];
        lot->GetUsageGroups() = {{{types.GetDemandId(record.purpose, lot->GetLevel()), total}}};
        lot->AddTotalsFrom(lot.get());
    };
    // South of the road piece at 4: an empty lot, then homes two cells out. North: works.
    lotAt(4, 11, 0, 0);
    lotAt(4, 12, 0x7001, 30);
    lotAt(4, 9, 0x7005, 12);
    // Four cells west of the piece at 4 is too far, three west of the piece at 3 is not.
    lotAt(0, 10, 0x7001, 50);
    cVYRTrafficMapPiece& road = *map->GetCellPiecesChecked(4, 10);
    map->RefreshRecordFlow(At(4), road);
    EXPECT_EQ(road.edgeWeight[3], 30);
    EXPECT_EQ(road.edgeWeight[1], 12);
    EXPECT_EQ(road.edgeWeight[0], 0);
    EXPECT_EQ(road.edgeWeight[2], 0);
    EXPECT_EQ(road.edgeInfo[0], 0x1u | 0x4u) << "homes and industry";
    EXPECT_EQ(road.edgeInfo[1], 0x2u | 0x1u) << "their wealth";
    EXPECT_EQ(road.edgeInfo[2], 0x1u | 0x10u) << "their purposes";
    cVYRTrafficMapPiece& west = *map->GetCellPiecesChecked(3, 10);
    map->RefreshRecordFlow(At(3), west);
    EXPECT_EQ(west.edgeWeight[0], 50);
    EXPECT_EQ(west.edgeInfo[2], 0x1u);

    // Traffic of a class the tuning leaves out is classified but weighs nothing.
    sVYRSignalTuning tuning = map->GetSignalTuning();
    tuning.classMask = 0x4;
    map->SetSignalTuning(tuning);
    map->RefreshRecordFlow(At(4), road);
    EXPECT_EQ(road.edgeWeight[3], 0);
    EXPECT_EQ(road.edgeWeight[1], 12);
    EXPECT_EQ(road.edgeInfo[0], 0x1u | 0x4u);

    for (const auto& building : buildings)
        occupants->RemoveOccupant(building->GetOccupant(), true, 0);
    civicLots.lots.clear();
    city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = kept;
    CacheCitySubsystems();
}

// A terrain whose ground lies at one height everywhere.
class cLevelGround final : public cStandIn<cTestTerrain>
{
public:
    Float32 GetAltitude(Float32, Float32) const override { return 2.0f; }
};

TEST_F(TrafficCityMap, AFourWayCrossingGetsItsLightsAndHoldsCarsInTurn)
{
    sVYRSignalTuning tuning = map->GetSignalTuning();
    tuning.stopTime = 3.0f;
    tuning.streetSignalTime = 10.0f;
    tuning.roadSignalTime = 20.0f;
    tuning.avenueSignalTime = 30.0f;
    map->SetSignalTuning(tuning);
    cIVYRNetworkOccupant& centre = FourWayAt(20, 20, 2);
    // The road to the west is a street as well: cars from it stop before they go on.
    cIVYRNetworkOccupant& west = *placed[5];
    Sint32 wx = 0;
    Sint32 wz = 0;
    west.GetCell(wx, wz);
    ASSERT_TRUE(wx == 19 && wz == 20);
    west.SetFlags(1u << kVYRNetworkStreet);
    EXPECT_EQ(map->GetSignals()->count(&centre), 0u);
    // The crossing comes first, so its west approach is set again when the street arrives.
    MakeUsable();
    EXPECT_TRUE(map->IsIntersection(&centre));
    EXPECT_FALSE(map->IsIntersection(nullptr));
    ASSERT_EQ(map->GetSignals()->count(&centre), 1u);
    const cVYRTrafficSignal& entry = map->GetSignals()->at(&centre);
    EXPECT_EQ(map->GetCellPiecesChecked(20, 20)->junction, &entry);
    const struct
    {
        Uint32 mode;
        Uint8 phase;
        Float32 green;
        Float32 red;
        Float32 remaining;
    } expected[4] = {
        {kVYRSignalStop, 0, 10.0f, 3.0f, 3.0f},
        // The road clock starts on the odd axis.
        {kVYRSignalLight, 1, 20.0f, 20.0f, 20.0f},
        {kVYRSignalLight, 0, 20.0f, 20.0f, 20.0f},
        {kVYRSignalLight, 1, 20.0f, 20.0f, 20.0f},
    };
    for (Uint32 d = 0; d < 4; ++d)
    {
        const cVYRTrafficSignalApproach& approach = entry.approach[d];
        EXPECT_EQ(approach.mode, expected[d].mode) << d;
        EXPECT_EQ(approach.phase, expected[d].phase) << d;
        EXPECT_FLOAT_EQ(approach.phaseOneTime, expected[d].green) << d;
        EXPECT_FLOAT_EQ(approach.phaseZeroTime, expected[d].red) << d;
        EXPECT_FLOAT_EQ(approach.remaining, expected[d].remaining) << d;
    }
    // A straight road or a dead end keeps an entry that never holds anyone.
    for (const auto& [piece, other] : *map->GetSignals())
        if (piece != &centre)
            for (const cVYRTrafficSignalApproach& approach : other.approach)
                EXPECT_EQ(approach.mode, kVYRSignalUncontrolled);

    // In view, the cars on the four roads heading into the crossing meet its approaches; one
    // leaving it is never held.
    sVYRTrafficCameraView view;
    view.visibleRect[0] = view.visibleRect[1] = 18 * 16.0f;
    view.visibleRect[2] = view.visibleRect[3] = 22 * 16.0f;
    map->SetCameraView(view);
    map->RecomputeVisibleRect();
    const auto cell = [this](Sint32 x, Sint32 z)
    { return map->GetCellPiecesChecked(x, z)->occupant; };
    const struct
    {
        Sint32 x, z;
        Uint32 heading;
        Uint32 before, after; // the answer now, and once the lights have changed
    } cars[] = {
        {19, 20, 2, kVYRSignalStop, kVYRSignalStop},
        {20, 19, 3, 0, kVYRSignalLight},
        {21, 20, 0, kVYRSignalLight, 0},
        {20, 21, 1, 0, kVYRSignalLight},
        {20, 20, 2, 0, 0},
    };
    Float32 elapsed = 0.0f;
    for (const auto& car : cars)
        EXPECT_EQ(map->GetSignalState(cell(car.x, car.z), nullptr, car.heading, &elapsed),
                  car.before)
            << car.x << "," << car.z;
    map->UpdateSignals(20500.0f);
    for (const auto& car : cars)
        EXPECT_EQ(map->GetSignalState(cell(car.x, car.z), nullptr, car.heading, &elapsed),
                  car.after)
            << car.x << "," << car.z;
    // The north road's light went red just now and shows for how long.
    EXPECT_EQ(map->GetSignalState(cell(20, 19), nullptr, 3, &elapsed), kVYRSignalLight);
    EXPECT_NEAR(elapsed, 0.0f, 1e-3);
    map->UpdateSignals(5000.0f);
    EXPECT_EQ(map->GetSignalState(cell(20, 19), nullptr, 3, &elapsed), kVYRSignalLight);
    EXPECT_NEAR(elapsed, 5.0f, 1e-3);
}

TEST_F(TrafficCityMap, ARaisedPieceAnswersTheHeightOfItsLanes)
{
    cLevelGround ground;
    cIVYRCitySubsystem* const kept = city->subsystems[kVYRSubsystemTerrain];
    city->subsystems[kVYRSubsystemTerrain] = &ground;
    CacheCitySubsystems();
    const Float32 raised[4] = {5, 5, 5, 5};
    At(3)->SetCornerHeights(raised);
    const auto elevated = [this](Sint32 x, Uint32 texture) -> cIVYRNetworkOccupant&
    {
        cIVYRNetworkOccupant& piece = Lay(x, 12, texture, 0);
        piece.ClearFlags(kCityRoadTypes);
        piece.SetFlags(1u << kVYRNetworkHighway);
        return piece;
    };
    elevated(3, kCityDeckTexture);
    // A raised piece whose path set is missing.
    elevated(4, 0x5aff);
    Deliver();
    MakeUsable();
    const struct
    {
        Float32 x, z;
        Float32 expected;
    } cases[] = {
        {3 * 16 + 4, 10 * 16 + 9, 5.0f},    // a road answers its own surface
        {3 * 16 + 4, 12 * 16 + 3, 15.5f},   // the deck, where its lanes run
        {3 * 16 + 13, 12 * 16 + 12, 15.5f}, //
        {4 * 16 + 8, 12 * 16 + 8, 2.0f},    // no lanes to tell: the ground
        {9 * 16 + 8, 12 * 16 + 8, 2.0f},    // no piece: the ground
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(map->GetSurfaceHeight(c.x, c.z), c.expected) << c.x << "," << c.z;
    city->subsystems[kVYRSubsystemTerrain] = kept;
    CacheCitySubsystems();
}

// Something the map may hold in a crossing's queue.
class cQueuedTrain final : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    Uint32 refs = 0;
};

TEST_F(TrafficCityMap, ALevelCrossingHoldsCarsWhileATrainIsOnItAndListsItsTrainLanes)
{
    cQueuedTrain train;
    cQueuedTrain car;
    cIVYRNetworkOccupant& crossing = Lay(30, 30, kCityLevelCrossingTexture, 0);
    crossing.SetFlags(1u << kVYRNetworkRail);
    crossing.SetEdgeWord(kVYRNetworkRoad, 0x00020002);
    crossing.SetEdgeWord(kVYRNetworkRail, 0x02000200);
    Lay(29, 30, kCityRoadTexture, 0);
    Deliver();
    MakeUsable();
    ASSERT_EQ(map->GetSignals()->count(&crossing), 1u);
    const cVYRTrafficSignal& entry = map->GetSignals()->at(&crossing);
    for (const cVYRTrafficSignalApproach& approach : entry.approach)
    {
        EXPECT_EQ(approach.mode, kVYRSignalCrossing);
        EXPECT_EQ(approach.phase, 1);
    }
    // The train lanes by the side they enter; a road alone has none.
    std::vector<Uint32> lanes;
    Uint16 cursor = 7;
    EXPECT_EQ(map->GetDirectionEntries(&crossing, 1, lanes, cursor), 1u);
    EXPECT_EQ(lanes, std::vector<Uint32>{VYRMakePathKey(0, 3, 1, 3, 0)});
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(map->GetDirectionEntry(&crossing, 3), VYRMakePathKey(0, 3, 3, 1, 0));
    EXPECT_EQ(map->GetDirectionEntries(&crossing, 0, lanes, cursor), 0u) << "cars only";
    EXPECT_FALSE(map->StepDirectionEntries(At(3)));

    sVYRTrafficCameraView view;
    view.visibleRect[0] = view.visibleRect[1] = 28 * 16.0f;
    view.visibleRect[2] = view.visibleRect[3] = 32 * 16.0f;
    map->SetCameraView(view);
    map->RecomputeVisibleRect();
    cIVYRNetworkOccupant* road = map->GetCellPiecesChecked(29, 30)->occupant;
    Float32 elapsed = 0.0f;
    EXPECT_EQ(map->GetSignalState(road, &car, 2, &elapsed), 0u) << "nothing on the crossing";
    map->AddWaitingAutomaton(&train, 30, 30);
    EXPECT_EQ(map->GetSignalState(road, &car, 2, &elapsed), kVYRSignalCrossing);
    EXPECT_EQ(map->GetSignalState(road, &train, 2, &elapsed), 0u) << "the train itself goes on";
    map->RemoveWaitingAutomaton(&train, 30, 30);
    EXPECT_EQ(map->GetSignalState(road, &car, 2, &elapsed), 0u);
    EXPECT_EQ(train.refs, 0u);
}

TEST_F(TrafficCityMap, TheSignalPeriodsComeWithTheAutomataTuning)
{
    // Without the tuning a map keeps what it was given.
    sVYRSignalTuning given;
    given.roadSignalTime = 9.0f;
    given.spreadDepth = 5;
    cKWRefPtr<cVYRTrafficNetworkMap> bare(new cVYRTrafficNetworkMap());
    bare->SetSignalTuning(given);
    ASSERT_TRUE(bare->Init());
    EXPECT_FLOAT_EQ(bare->GetSignalTuning().roadSignalTime, 9.0f);
    bare->Shutdown();

    cIKWPropertyHolder* set =
        Exemplar({kKWExemplarType, kVYRAutomataTuningGroup, kVYRAutomataTuningInstance}, 0);
    SetPropertyFloat32(set, 0x4998c912, 4.0f);
    SetPropertyFloat32(set, 0x4998c913, 12.0f);
    SetPropertyFloat32(set, 0x4998c914, 24.0f);
    SetPropertyFloat32(set, 0x4998c915, 36.0f);
    SetPropertyFloat32Array(set, 0x4998c90a, {0.5f, 1.5f});
    SetPropertyUint8Array(set, 0xa9af1e54, {1, 3});
    SetPropertyUint8Array(set, 0xa9af1e55, {2, 0});
    manager->PurgeResources();
    Pack(true, "automata-tuning.dat");
    cKWRefPtr<cVYRTrafficNetworkMap> tuned(new cVYRTrafficNetworkMap());
    tuned->SetSignalTuning(given);
    ASSERT_TRUE(tuned->Init());
    const sVYRSignalTuning& read = tuned->GetSignalTuning();
    EXPECT_FLOAT_EQ(read.stopTime, 4.0f);
    EXPECT_FLOAT_EQ(read.streetSignalTime, 12.0f);
    EXPECT_FLOAT_EQ(read.roadSignalTime, 24.0f);
    EXPECT_FLOAT_EQ(read.avenueSignalTime, 36.0f);
    EXPECT_FLOAT_EQ(read.turnShareFactor[0], 0.5f);
    EXPECT_FLOAT_EQ(read.turnShareFactor[1], 1.5f);
    EXPECT_EQ(read.spreadDepth, 5) << "missing: kept";
    EXPECT_EQ(read.classMask, 0x5u);
    EXPECT_EQ(read.purposeMask, 0xffffffffu) << "a 0 lets every bit match";
    tuned->Shutdown();
}
