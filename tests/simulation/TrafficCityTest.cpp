// A small city whose traffic runs over real road pieces: pieces and the traffic simulator made
// through the class registry, the city's occupant manager, path sets served as resources, and
// days run through the traffic stage cycle with no stand-in for the traffic simulator.

#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYROccupantManager.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/automata/PathResources.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include "city/cIVYRZoneManager.h"
#include "tests/simulation/AuraFixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kCityRoadTexture = 0x5a10;
constexpr Uint32 kCityDeadEndTexture = 0x5a11;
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

// The zone of every cell the test names.
class cCityZones : public cAuraZones
{
public:
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override
    {
        const auto it = zones.find({x, z});
        return it == zones.end() ? kVYRZoneNone : it->second;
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
