// Homes on a new city of the game: the application with every subsystem of the class director and
// the repository's data set, a road laid with the city's road tool, a residential block beside it
// and a power plant, run for some months with no stand-in for any simulator.

#include "app/VYRGameHelpers.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cIVYRBuildingOccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "programs/makedata/VYRDataBuilder.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRNation.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/driver/cVYRSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/engine/TRNEdgeDialogs.h"
#include "tests/app/AppFixture.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/util/FakeClock.h"
#include "util/cPXRectBitGrid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <utility>

namespace
{

constexpr Uint32 kHomePowerPlantLot = 0x6a4e5001;
constexpr Uint32 kHomeResidents = 0x1001;
constexpr Uint32 kHomeCarPaths = 1;
constexpr Uint32 kHomeDays = 120;

class HomeGrowth : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        sVYRDataBuild build{VH_SOURCE_DIR "/data", PathOf("inst"), ""};
        std::string failure;
        ASSERT_TRUE(VYRBuildDataSet(build, failure)) << failure;
        cVYRNation::ForgetProgramFolders();
        ASSERT_TRUE(Start());
        const Uint64 now = PXGetClockSource().GetMonotonicNanoseconds();
        clock = std::make_unique<cFakeClock>();
        clock->SetNanoseconds(now);
        clock->SetStep(1000);
        ASSERT_TRUE(NewCity());
    }

    void TearDown() override
    {
        Stop();
        clock.reset();
        cAppFixture::TearDown();
    }

    // A new, founded city on a small tile of the current region.
    bool NewCity()
    {
        cIVYRRegion* region = app->GetCurrentRegion();
        if (!region)
            return false;
        cPXString folder;
        app->GetNation()->GetRegionsFolder(folder);
        folder.Append(region->GetFolderName());
        folder.Append("/");
        ImageSamples::sBMP bmp;
        bmp.width = 1;
        bmp.height = 1;
        bmp.data = ImageSamples::Rows24({{0xff0000}});
        const ImageSamples::cBytes bytes = ImageSamples::MakeBMP(bmp);
        std::ofstream(folder.str() + "config.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        region->Close();
        region->Open();
        cKWRefPtr<cIVYRRegionalCity> tile;
        if (!KWGetCOM()->GetClassObject(kVYRRegionalCityCID, kVYRRegionalCityIID, tile.AsPPVoid()))
            return false;
        tile->SetLocation(0, 0, false);
        tile->SetCityName(cPXString("Homes"));
        tile->SetMayorName(cPXString("Ada"));
        tile->Init();
        SetPopupModalDialogsFlag(true);
        if (!app->NewCity(tile))
            return false;
        app->GetCity()->SetEstablished(true);
        if (auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
        {
            // Nobody answers the city view's modal notice that the edges match here.
            TRNEdgeDialogs() = {};
            terrain->Reconcile(true, false, false);
        }
        return true;
    }

    void Frame()
    {
        clock->AdvanceMilliseconds(200);
        if (auto* driver = dynamic_cast<cVYRSimulator*>(
                VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator)))
            driver->OnIdle(0);
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            server->ProcessQueue(server->GetQueueLength());
    }

    bool Zone(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 zone, bool anySize = false)
    {
        auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
        if (!zones)
            return false;
        cPXRectBitGrid cells(KWRect{x1, z1, x2, z2}, true);
        Sint32 reason = 0;
        return zones->PlaceZone(cells, zone, true, false, true, anySize, false, nullptr, &reason,
                                nullptr);
    }

    bool Road(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
    {
        auto* networks =
            VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
        cKWRefPtr<cIVYRNetworkPlacementTool> tool(
            networks ? networks->GetPlacementTool(kVYRNetworkRoad, false) : nullptr);
        if (!tool || !tool->Init())
            return false;
        tool->Reset();
        const bool laid =
            tool->PlaceBetween(x1, z1, x2, z2, 0, nullptr, true, -1) && !tool->HasFailureReason();
        tool->Shutdown();
        return laid;
    }

    // The road piece standing on the cell, or null.
    cKWRefPtr<cIVYRNetworkOccupant> Piece(Sint32 x, Sint32 z)
    {
        auto* occupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
        cVYROccupantRefList found;
        const Sint32 cell[2] = {x, z};
        if (occupants)
            occupants->GetOccupantsInCellRectOfType(found, cell, cell, kVYROccupantTypeNetwork,
                                                    0xffffffff);
        for (const cKWRefPtr<cIVYROccupant>& occupant : found)
        {
            cKWRefPtr<cIVYRNetworkOccupant> piece;
            if (occupant && occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()))
                return piece;
        }
        return {};
    }

    // The car turns a piece's own connection table allows, as (entry side, exit side) pairs.
    static std::vector<std::pair<Uint32, Uint32>> CarTurns(cIVYRNetworkOccupant& piece)
    {
        std::vector<std::pair<Uint32, Uint32>> turns;
        for (Uint8 from = 0; from < 4; ++from)
            for (Uint8 to = 0; to < 4; ++to)
                if (piece.CountConnections(kHomeCarPaths, from, to))
                    turns.emplace_back(from, to);
        return turns;
    }

    std::unique_ptr<cFakeClock> clock;
};

// The road's pieces carry the data set's car paths, turned as the pieces are: the straights join
// their two ends both ways, a junction its three, and the cells beside the road reach it while a
// cell far from it does not.
TEST_F(HomeGrowth, LaidRoadPiecesCarryCarPathsThatGiveTheZonesAccess)
{
    ASSERT_TRUE(Road(4, 20, 12, 20));
    ASSERT_TRUE(Road(8, 20, 8, 24));
    using tTurns = std::vector<std::pair<Uint32, Uint32>>;
    const struct
    {
        Sint32 x, z;
        tTurns turns;
    } cases[] = {
        {6, 20, {{0, 2}, {2, 0}}},
        {8, 22, {{1, 3}, {3, 1}}},
        // Open towards -x, +x and +z.
        {8, 20, {{0, 2}, {0, 3}, {2, 0}, {2, 3}, {3, 0}, {3, 2}}},
        // The end at the road's start is entered and left at +x only.
        {4, 20, {}},
    };
    for (const auto& c : cases)
    {
        const cKWRefPtr<cIVYRNetworkOccupant> piece = Piece(c.x, c.z);
        ASSERT_TRUE(piece) << c.x << "," << c.z;
        cIVYRPathInfo* paths = piece->GetPathInfo();
        ASSERT_NE(paths, nullptr) << c.x << "," << c.z;
        EXPECT_EQ(CarTurns(*piece), c.turns) << c.x << "," << c.z;
    }
    // The dead end lets cars in at its one open side and out again.
    cIVYRPathInfo* end = Piece(4, 20)->GetPathInfo();
    tVYRPathKeyList keys;
    EXPECT_EQ(end->GetPathsByEntry(kHomeCarPaths, 2, keys), 1u);
    EXPECT_EQ(end->GetPathsByExit(kHomeCarPaths, 2, keys), 1u);
    EXPECT_EQ(end->GetPathsByEntry(kHomeCarPaths, 0, keys), 0u);

    // The traffic graph is built on the next frames.
    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    ASSERT_NE(driver, nullptr);
    driver->Unpause();
    for (Uint32 frame = 0; frame < 20; ++frame)
        Frame();
    auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    ASSERT_NE(traffic, nullptr);
    for (const auto& [x, z] : {std::pair{5, 19}, {12, 21}, {9, 24}})
        EXPECT_NE(traffic->GetRoadAccessAt(x, z), 0) << x << "," << z;
    EXPECT_EQ(traffic->GetRoadAccessAt(30, 40), 0);
}

// A residential block along a road, powered by a plant placed with the lot tool beside it,
// grows homes within a few months: buildings stand on residential lots that reach the road, families move into some,
// and the census counts residents.
TEST_F(HomeGrowth, HomesGrowOnAPoweredResidentialBlockAlongARoad)
{
    ASSERT_TRUE(Road(4, 20, 28, 20));
    ASSERT_TRUE(Zone(4, 18, 19, 19, 1));
    ASSERT_TRUE(Zone(20, 18, 27, 19, 8));
    // The power plant is placed as the lot tool places it for a script: a lot of its
    // configuration, whose building the configuration names.
    const cKWRefPtr<cVYRPlopTool> tool(
        new cVYRPlopTool(cVYRPlopTool::kModeLot, kHomePowerPlantLot, 0, false));
    ASSERT_TRUE(tool->Init());
    const Float32 position[3] = {16.0f * 22, 0.0f, 16.0f * 16};
    Sint32 rect[4] = {};
    ASSERT_TRUE(tool->PlaceLot(position, 0, false, rect));
    tool->Shutdown();
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    ASSERT_NE(lots, nullptr);
    cIVYRLot* plant = lots->GetLot(rect[0], rect[1], false);
    ASSERT_NE(plant, nullptr);
    ASSERT_NE(plant->GetBuilding(), nullptr) << "the plant's lot stands its building";

    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    ASSERT_NE(driver, nullptr);
    driver->Unpause();
    driver->SetZurSpeed(2);
    const Uint32 start = driver->GetDayNumber();
    for (Uint32 frame = 0; frame < 10 * kHomeDays && driver->GetDayNumber() < start + kHomeDays;
         ++frame)
        Frame();
    ASSERT_GE(driver->GetDayNumber(), start + kHomeDays);

    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    Uint32 homes = 0;
    Uint32 occupied = 0;
    for (Sint32 x = 4; x <= 19; ++x)
        for (Sint32 z = 18; z <= 19; ++z)
            if (cIVYRLot* lot = lots->GetLot(x, z, true);
                lot && lot->HasBuilding() && zones->GetZoneType(x, z) == 1)
            {
                ++homes;
                occupied += lot->GetState() == kVYRLotStateOccupied;
                EXPECT_TRUE(lot->HasRoadAccess()) << x << "," << z;
            }
    EXPECT_GT(homes, 0u);
    EXPECT_GT(occupied, 0u);
    auto* demands =
        VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    ASSERT_NE(demands, nullptr);
    const cIVYRDemand* residents = demands->GetDemand(kHomeResidents, 0);
    ASSERT_NE(residents, nullptr);
    EXPECT_GT(residents->GetSupply(), 0.0f);
}

} // namespace
