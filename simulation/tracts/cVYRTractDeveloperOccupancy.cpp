// The tract developer's work on the buildings that stand: vacating them when demand has turned
// and filling them by the tract's desirability.
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "util/KWRect.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kOccupancyMinimumDays = 60;
constexpr Uint32 kOccupancyVacateReason = 6;

// The cells of the request's tract that lie in the city; false when none does.
bool _OccupancyTractCells(const sVYRDevelopmentRequest& request, const cIVYRCity& city,
                          KWRect& cells)
{
    const cIVYRZurGridSint16* grid =
        request.developer ? request.developer->GetDesirabilityGrid() : nullptr;
    const Sint32 shift = grid ? grid->GetCellSizeShift() : -1;
    if (shift < 0 || shift > 16)
        return false;
    // In 64 bits, so that no tract number of the caller's overflows.
    const Sint64 x1 = static_cast<Sint64>(request.x) << shift;
    const Sint64 z1 = static_cast<Sint64>(request.z) << shift;
    const Sint64 side = Sint64{1} << shift;
    const Sint64 left = std::max<Sint64>(x1, 0);
    const Sint64 top = std::max<Sint64>(z1, 0);
    const Sint64 right = std::min<Sint64>(x1 + side - 1, city.GetCellCountX() - 1);
    const Sint64 bottom = std::min<Sint64>(z1 + side - 1, city.GetCellCountZ() - 1);
    if (left > right || top > bottom)
        return false;
    cells = {static_cast<Sint32>(left), static_cast<Sint32>(top), static_cast<Sint32>(right),
             static_cast<Sint32>(bottom)};
    return true;
}

} // namespace

Sint32 cVYRTractDeveloper::VacateTract(const sVYRDevelopmentRequest* request)
{
    KWRect cells;
    if (!request || !mpCity || !mpLotMap || !mpDevelopment || !mpLotDeveloper ||
        !_OccupancyTractCells(*request, *mpCity, cells))
        return 0;
    cIVYRGrowthDeveloper& developer = *request->developer;
    Sint32 vacated = 0;
    for (Sint32 z = cells.top; z <= cells.bottom; ++z)
        for (Sint32 x = cells.left; x <= cells.right; ++x)
        {
            // A lot of several cells is met at each: once vacated it is no longer occupied.
            cIVYRLot* lot = mpLotMap->GetLot(x, z, false);
            if (!lot || lot->GetState() != kVYRLotStateOccupied ||
                lot->GetDaysInState() < kOccupancyMinimumDays || !lot->GetBuilding())
                continue;
            const sVYRBuildingRecord& record =
                mpDevelopment->GetBuildingRecord(lot->GetBuildingTypeId(false));
            if (record.purpose != developer.GetPurpose() || lot->GetLevel() != developer.GetWealth())
                continue;
            vacated += lot->GetTypeCapacity(developer.GetDeveloperId(), false);
            mpLotDeveloper->AbandonLot(lot, kOccupancyVacateReason);
        }
    return vacated;
}

void cVYRTractDeveloper::DistributeTractOccupancy(const sVYRDevelopmentRequest* request)
{
    KWRect cells;
    if (!request || !mpCity || !mpLotMap || !_OccupancyTractCells(*request, *mpCity, cells))
        return;
    cIVYRGrowthDeveloper& developer = *request->developer;
    const cIVYRZurGridSint16* grid = developer.GetDesirabilityGrid();
    if (!grid->IsValidCell(request->x, request->z))
        return;
    cVYRLotRefList lots;
    mpLotMap->GetLotsInRect(lots, cells.left, cells.top, cells.right, cells.bottom, true);
    if (lots.empty())
        return;
    const Float64 fill = grid->GetCellValue(request->x, request->z) * 0.01;
    const Uint32 type = developer.GetDeveloperId();
    const Uint32 wealth = developer.GetWealth();
    // Seeded by the tract, so that a tract always gets the same spread.
    cPXRandom random((static_cast<Uint32>(request->x) * 65536u + static_cast<Uint32>(request->z)) *
                     16u);
    const Float64 jitter = mTuning.occupancyJitter;
    for (const cKWRefPtr<cIVYRLot>& lot : lots)
    {
        const Uint8 state = lot ? lot->GetState() : static_cast<Uint8>(kVYRLotStateCreated);
        if (state < kVYRLotStateConstructing || state > kVYRLotStateVacant ||
            lot->GetLevel() != wealth)
            continue;
        const Uint16 capacity = lot->GetAvailableCapacity(type, false);
        if (capacity == 0)
            continue;
        Float64 f = (1.0 + random.RangeDouble(-jitter, jitter)) * fill;
        if (f < 0.0)
            f = 0.0;
        else if (f >= 1.0)
            f = 1.0 - random.RangeDouble(mTuning.fullOccupancyGap[0], mTuning.fullOccupancyGap[1]);
        Float32 occupancy = std::nearbyint(static_cast<Float32>(capacity) * static_cast<Float32>(f));
        // A tuned gap outside 0 to 1 must not carry the figure out of the capacity.
        if (!(occupancy > 0.0f))
            occupancy = 0.0f;
        else if (occupancy > capacity)
            occupancy = capacity;
        lot->SetUsage(type, static_cast<Uint16>(occupancy));
    }
}
