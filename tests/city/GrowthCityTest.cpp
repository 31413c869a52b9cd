// A new city of the game, made by the application with every subsystem of the class director and
// the repository's own data set: zoned, given a road and a power plant, and run for some months.

#include "app/VYRGameHelpers.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRCitySubsystems.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRZoneManager.h"
#include "city/cIVYRZurGrid.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "programs/makedata/VYRDataBuilder.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRNation.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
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
#include <set>

namespace
{

constexpr Uint32 kGrowthPowerPlantLot = 0x6a4e5001;
constexpr Uint32 kGrowthCommercialJobs = 0x3001;
constexpr Uint32 kGrowthIndustrialJobs = 0x4001;
// The capacity the buildings of each development type give.
constexpr Uint32 kGrowthCommercialCapacity[] = {0x3110, 0x3120, 0x3130};
constexpr Uint32 kGrowthIndustrialCapacity[] = {0x4200, 0x4300, 0x4400};
// The workforce the jobs want, by wealth.
constexpr Uint32 kGrowthWorkforce[] = {0x2010, 0x2020, 0x2030};
// The travel types of trips on foot and by car.
constexpr Uint32 kGrowthWalkTrips = 0;
constexpr Uint32 kGrowthCarTrips = 1;
constexpr Uint32 kGrowthDays = 120;

class GrowthCity : public cAppFixture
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
        // The start-up times the processor on the clock; the game's time runs on this one.
        const Uint64 now = PXGetClockSource().GetMonotonicNanoseconds();
        clock = std::make_unique<cFakeClock>();
        clock->SetNanoseconds(now);
        clock->SetStep(1000);
    }

    // A new city on a small tile of the current region, founded.
    cIVYRCity* NewCity()
    {
        cIVYRRegion* region = app->GetCurrentRegion();
        if (!region)
            return nullptr;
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
            return nullptr;
        tile->SetLocation(0, 0, false);
        tile->SetCityName(cPXString("Growth"));
        tile->SetMayorName(cPXString("Ada"));
        tile->Init();
        // The switch scripts turn on; only with it does the terrain check its edges against the
        // region, and the edge connections laid after that check start the utility simulators.
        SetPopupModalDialogsFlag(true);
        if (!app->NewCity(tile))
            return nullptr;
        app->GetCity()->SetEstablished(true);
        // The check a mayor asks for: a new city's own start does not make it.
        if (auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
        {
            // Nobody answers the city view's modal notice that the edges match here.
            TRNEdgeDialogs() = {};
            terrain->Reconcile(true, false, false);
        }
        return app->GetCity();
    }

    // One frame of the game at full speed: time passes, the driver runs, messages are delivered.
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

    // A road from one cell to the other, laid by the city's road tool with the data set's network
    // rules, as the edge connections lay theirs.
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

    template <size_t N>
    Float32 Supply(const Uint32 (&demands)[N])
    {
        Float32 sum = 0.0f;
        for (Uint32 demand : demands)
            sum += Supply(demand);
        return sum;
    }

    Float32 Supply(Uint32 demand)
    {
        auto* demands =
            VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
        const cIVYRDemand* record = demands ? demands->GetDemand(demand, 0) : nullptr;
        return record ? record->GetSupply() : -1.0f;
    }

    void TearDown() override
    {
        Stop();
        clock.reset();
        cAppFixture::TearDown();
    }

    std::unique_ptr<cFakeClock> clock;
};

TEST_F(GrowthCity, ShopsAndIndustryGrowOnPoweredZonesAlongARoad)
{
    ASSERT_NE(NewCity(), nullptr);
    // The budget's starting funds pay for the road and the zones.
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    ASSERT_NE(budget, nullptr);
    const Sint64 funds = budget->GetTotalFunds();
    // A residential, a commercial and an industrial block two cells deep along a road at z = 20,
    // and the power plant on its own lot north of the industry, as a placed building is: its
    // cells zoned for it, a lot of its configuration's size, and the lot built on.
    ASSERT_TRUE(Road(4, 20, 28, 20));
    ASSERT_TRUE(Zone(4, 18, 11, 19, 1));
    ASSERT_TRUE(Zone(12, 18, 19, 19, 4));
    ASSERT_TRUE(Zone(20, 18, 27, 19, 8));
    EXPECT_LT(budget->GetTotalFunds(), funds);
    ASSERT_TRUE(Zone(21, 15, 23, 17, kVYRZonePloppedBuilding, true));
    auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    ASSERT_TRUE(buildings && lots);
    cKWRefPtr<cIVYRLot> plant;
    ASSERT_TRUE(lots->PlaceLot(21, 15, 3, 3, 0, plant.AsOutParam(), true, false));
    ASSERT_TRUE(buildings->BuildOnLot(plant, kGrowthPowerPlantLot));

    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    ASSERT_NE(driver, nullptr);
    driver->Unpause();
    driver->SetZurSpeed(2);
    const Uint32 start = driver->GetDayNumber();
    for (Uint32 frame = 0; frame < 10 * kGrowthDays && driver->GetDayNumber() < start + kGrowthDays;
         ++frame)
        Frame();
    ASSERT_GE(driver->GetDayNumber(), start + kGrowthDays);

    // The plant powers the blocks through their lots, from the industry to the homes.
    auto* power = VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    ASSERT_NE(power, nullptr);
    cIVYRZurGridUint8* powered = nullptr;
    power->GetPowerGridOut(powered);
    ASSERT_NE(powered, nullptr);
    for (Sint32 x : {5, 15, 25})
        EXPECT_GE(powered->GetValue(x, 19), 2) << x;

    // Buildings stand on the commercial and the industrial zone; the census counts their jobs
    // and their capacity is the supply of their demands.
    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    std::map<Sint32, Uint32> standing;
    for (Sint32 x = 4; x <= 27; ++x)
        for (Sint32 z = 18; z <= 19; ++z)
            if (cIVYRLot* lot = lots->GetLot(x, z, true); lot && lot->HasBuilding())
                ++standing[zones->GetZoneType(x, z)];
    EXPECT_GT(standing[4], 0u);
    EXPECT_GT(standing[8], 0u);
    EXPECT_GT(Supply(kGrowthCommercialJobs), 0.0f);
    EXPECT_GT(Supply(kGrowthIndustrialJobs), 0.0f);
    EXPECT_GT(Supply(kGrowthCommercialCapacity), 0.0f);
    EXPECT_GT(Supply(kGrowthIndustrialCapacity), 0.0f);
    // The jobs they fill are offered to the residents who commute: each shop and works splits
    // its jobs by the wealth of the workers it wants, the traffic simulation keeps the split as
    // the lot's destinations for trips, and the workforce wanted is the homes' need.
    auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    ASSERT_NE(traffic, nullptr);
    std::set<cIVYRLot*> workplaces;
    for (Sint32 x = 12; x <= 27; ++x)
        for (Sint32 z = 18; z <= 19; ++z)
            if (cIVYRLot* lot = lots->GetLot(x, z, true); lot && lot->HasBuilding())
                workplaces.insert(lot);
    Float32 offered = 0.0f;
    Sint32 destinations = 0;
    for (cIVYRLot* lot : workplaces)
        for (Uint32 wealth = 0; wealth < 3; ++wealth)
        {
            offered += lot->GetTrafficFigure(wealth + 1);
            destinations += traffic->GetLotTrafficFigure(lot, wealth);
        }
    EXPECT_GT(offered, 0.0f) << "no shop or works offers a job";
    EXPECT_GT(destinations, 0) << "no job for a trip to find";
    auto* demands =
        VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    Float32 wanted = 0.0f;
    for (Uint32 workforce : kGrowthWorkforce)
        if (const cIVYRDemand* demand = demands->GetDemand(workforce, 0))
            wanted += demand->GetNeed();
    EXPECT_GT(wanted, 0.0f) << "no worker wanted";
    // The commuters go there: the road between the homes and the jobs carries their trips, on
    // its pavements or by car, as a trip to the next block is walked.
    Float32 gone = 0.0f;
    for (Sint32 x = 4; x <= 27; ++x)
        gone += traffic->GetCellTripRate(kGrowthWalkTrips, x, 20) +
                traffic->GetCellTripRate(kGrowthCarTrips, x, 20);
    EXPECT_GT(gone, 0.0f) << "no trip goes along the road";
    // Homes grow too: the road pieces carry car paths, so the residential lots reach the road.
    EXPECT_GT(standing[1], 0u);
}

} // namespace
