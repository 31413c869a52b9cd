// What a completed sweep does: the average, the hot spots and the chance of a fire.
#include "advisors/cIVYRTutorialSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRShuffledSequence.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/flammability/cVYRFlammabilitySimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"

#include <algorithm>
#include <cstdlib>

void cVYRFlammabilitySimulator::CompleteSweep()
{
    // Integer division drops the fraction: a sum of 1000 over 16 cells gives 62. A sweep that
    // counted no cells gives 0 instead of dividing by zero.
    mAverageFlammability = static_cast<Uint8>(mSweepCount != 0 ? mSweepSum / mSweepCount : 0);
    mSweepSum = 0;
    mSweepCount = 0;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (cKWRefPtr<cKWMessage> message =
            server ? KWCreateMessage(kMessageTypeFlammabilityCycleComplete) : nullptr)
    {
        auto* self = static_cast<cIVYRFlammabilitySimulator*>(this);
        message->SetDataPointer(1, self);
        message->SetObject2(self);
        server->Post(message, false);
    }
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        history->AddHistoryValue(kAverageSeries, mAverageFlammability);
    // Clustering reads mHotCells, so the list is emptied only afterwards, and TryStartFire must
    // come last because it draws on the spots just built.
    ClusterHotCells();
    mHotCells.clear();
    TryStartFire();
}

void cVYRFlammabilitySimulator::ClusterHotCells()
{
    mHotSpots.clear();
    for (const sVYRFlammabilitySpot& cell : mHotCells)
    {
        // A cell joins the first spot that is near enough, not the nearest, so the result depends
        // on the order of the cells. Distance is the sum of the x and z offsets: at the default of
        // 8, offsets of 3 and 4 join, while 4 and 4 start a new spot.
        const auto spot = std::find_if(
            mHotSpots.begin(), mHotSpots.end(),
            [&](const sVYRFlammabilitySpot& s)
            { return std::abs(s.x - cell.x) + std::abs(s.z - cell.z) < mClusterDistance; });
        if (spot == mHotSpots.end())
        {
            mHotSpots.push_back(cell);
            continue;
        }
        // The centre runs with the cells that join it.
        const Sint64 n = spot->count;
        // A running mean, widened to 64 bits so the product cannot overflow. A spot at x 10 with 3
        // cells, joined by a cell at 14, moves to (30 + 14) / 4 = 11.
        spot->x = static_cast<Sint32>((spot->x * n + cell.x) / (n + 1));
        spot->z = static_cast<Sint32>((spot->z * n + cell.z) / (n + 1));
        spot->count = static_cast<Sint32>(n + 1);
    }
    // Small spots can be dropped only once each cell has been placed, since a spot grows until
    // then.
    std::erase_if(mHotSpots,
                  [this](const sVYRFlammabilitySpot& spot) { return spot.count < mMinSpotCells; });
}

// Hottest means the most cells, not the highest value, and on a tie the earlier spot wins. The
// value comes from the grid at the spot's centre; if that is 0 the answer is false and the outputs
// stay untouched.
bool cVYRFlammabilitySimulator::GetHottestSpot(Uint8* value, Sint32* x, Sint32* z) const
{
    const sVYRFlammabilitySpot* hottest = nullptr;
    Sint32 best = 0;
    for (const sVYRFlammabilitySpot& spot : mHotSpots)
        if (spot.count > best)
        {
            best = spot.count;
            hottest = &spot;
        }
    const bool inside =
        hottest && mpFlammabilityGrid && mpFlammabilityGrid->IsValidCell(hottest->x, hottest->z);
    const Uint8 v = inside ? mpFlammabilityGrid->GetCellValue(hottest->x, hottest->z) : 0;
    if (v == 0)
        return false;
    const Sint32 c = mpFlammabilityGrid->GetCellSize();
    if (value)
        *value = v;
    if (x)
        *x = hottest->x * c;
    if (z)
        *z = hottest->z * c;
    return true;
}

void cVYRFlammabilitySimulator::TryStartFire()
{
    const auto* tutorial =
        VYRGetCachedCitySubsystemAs<cIVYRTutorialSystem>(kVYRSubsystemTutorialSystem);
    if (tutorial && tutorial->IsTutorialRunning())
        return;
    // One draw serves both chances.
    const Float32 r = static_cast<Float32>(mRandom.RangeDouble(0.0, 100.0));
    // The chance is a percentage: the default of 0.01 is about one sweep in 10,000. If no building
    // is found, the same low draw goes on to the hot spots.
    if (r < mRandomFireChance)
    {
        cIVYRLot* lot = mpLotManager ? mpLotManager->GetRandomLot() : nullptr;
        cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
        if (building && mpCity)
        {
            Float32 position[3] = {};
            building->GetOccupant()->GetPosition(position);
            Sint32 x = 0;
            Sint32 z = 0;
            mpCity->WorldToCell(position[0], position[2], x, z);
            _StartFire(x, z, true);
            return;
        }
    }
    if (mHotSpots.empty() || !mFireChanceCurve || !mpFlammabilityGrid)
        return;
    cVYRShuffledSequence order;
    order.n = static_cast<Sint32>(mHotSpots.size());
    order.Start(true);
    const Sint32 c = mpFlammabilityGrid->GetCellSize();
    for (Sint32 i = 0; order.Next(i);)
    {
        const sVYRFlammabilitySpot& spot = mHotSpots[static_cast<size_t>(i)];
        // Each spot is tested against the same draw, so more spots do not add up their chances.
        // With curve values of 2 and 5, a draw of 3 lets only the second burn, and the overall
        // chance is 5 percent, not 7. The order matters only when several spots pass.
        if (mFireChanceCurve->Evaluate(static_cast<Float32>(spot.count)) > r)
        {
            // Spots are kept in grid cells and fires in city cells. With a cell size of 4, spot 10
            // becomes 10 * 4 + 2 = 42, the middle of its block.
            _StartFire(spot.x * c + c / 2, spot.z * c + c / 2, false);
            return;
        }
    }
}

void cVYRFlammabilitySimulator::_StartFire(Sint32 x, Sint32 z, bool randomFire)
{
    // Without a fire manager the fire is dropped silently, and the caller is not told.
    cKWRefPtr<cIVYRFireDisasterManager> fire = VYRGetFireDisasterManager(
        VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer));
    if (!fire)
        return;
    fire->StartFireInCell(x, z, randomFire ? 1 : 0, 0, 0);
    fire->ForwardToInstance(kFireCause);
}
