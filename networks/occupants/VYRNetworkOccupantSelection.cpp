/*
 * Moves highlights between two sets of occupants, and prices the clearing of the lots a planned
 * path crosses. The path check first collects the distinct lots and a rectangle around them, then
 * marks the cells to clear in a grid, and last hands that grid to the demolition service. The
 * caller keeps the grid between calls, so that it can be used again for the same rectangle.
 */
#include "networks/occupants/VYRNetworkOccupantSelection.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "networks/occupants/cVYRNetworkObjectFilter.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <set>

namespace
{

// Military, airport, seaport, spaceport, landfill and plopped buildings: paths never cross them.
constexpr Uint32 kLotsAlongPathRefusedZones = 0xfc00;

// The area query prices, it does not demolish.
constexpr Uint32 kLotsAlongPathQueryMode = 1;
constexpr Uint32 kLotsAlongPathQueryFlags = 0x2001;

} // namespace

void UpdateHighlightedOccupants(const cVYROccupantSet& previous, const cVYROccupantSet& current)
{
    // The merge needs both sets in ascending order of their elements. With previous {A, B} and
    // current {B, C}, A is cleared, B is passed over and C is lit.
    auto before = previous.begin();
    auto after = current.begin();
    while (before != previous.end() || after != current.end())
    {
        if (after == current.end() || (before != previous.end() && *before < *after))
            (*before++)->SetHighlight(0, false);
        else if (before == previous.end() || *after < *before)
            (*after++)->SetHighlight(kVYRNetworkChangedHighlight, false);
        else
        {
            ++before;
            ++after;
        }
    }
}

bool CheckLotsAlongPath(const std::vector<VYRNetworkCell>& path,
                        std::unique_ptr<cPXRectBitGrid>& grid, Sint64& demolitionCost,
                        cVYROccupantSet& occupants, cIVYROccupantFilter* filter)
{
    if (path.empty())
        return true;
    const auto* lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // The path's own box in a loop of its own, which keeps it in registers; the rectangles of
    // the lots it crosses widen it after.
    Sint32 left = path.front().x, top = path.front().z, right = left, bottom = top;
    for (const VYRNetworkCell& cell : path)
    {
        left = std::min(left, cell.x);
        top = std::min(top, cell.z);
        right = std::max(right, cell.x);
        bottom = std::max(bottom, cell.z);
    }
    KWRect bounds{left, top, right, bottom};
    std::set<cIVYRLot*> lots;
    std::vector<KWRect> lotRects;
    for (const VYRNetworkCell& cell : path)
    {
        // Without a lot manager no rectangles are gathered, so the grid covers just the path and
        // stays blank.
        if (!lotMap)
            break;
        cIVYRLot* lot = lotMap->GetLot(cell.x, cell.z, false);
        // A lot crossed by several path cells is taken once, at the first of them.
        if (!lot || !lots.insert(lot).second)
            continue;
        KWRect rect;
        lot->GetCellRect(rect.left, rect.top, rect.right, rect.bottom);
        // The grid must cover whole lots, as the loop below sets cells far from the path itself.
        // Rectangle edges are inclusive, so a path of one cell at (5, 7) starts as {5, 7, 5, 7}.
        KWUnionRects(bounds, bounds, rect);
        lotRects.push_back(rect);
    }
    // A grid over the same rectangle (a commit after the previews of its drag) is cleared
    // instead of being made again, a row at a time.
    if (grid && KWRectEquals(grid->GetRect(), bounds))
        grid->Fill(false);
    else
        grid = std::make_unique<cPXRectBitGrid>(bounds, false);

    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    auto* manager = VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    Uint32 zoneMask = 0;
    for (const KWRect& rect : lotRects)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
            for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            {
                const Sint32 zone = zones ? zones->GetZoneType(x, z) : 0;
                cKWRefPtr<cIVYROccupant> standing;
                // The range 1 to 31 skips unzoned cells and keeps the shift below inside 32 bits.
                // A cell where the filter finds an occupant adds neither to the grid nor to the
                // zone mask, so it cannot refuse the path.
                if (zone <= 0 || zone >= 32 ||
                    (manager && manager->GetOccupantInCell(standing.AsOutParam(), x, z, filter)))
                    continue;
                grid->Set(x, z, true);
                zoneMask |= 1u << zone;
            }
    // The mask covers zones 10 to 15. A refusal here leaves the cost and the occupants untouched,
    // but the grid has already been replaced or refilled.
    if (zoneMask & kLotsAlongPathRefusedZones)
        return false;

    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    if (!demolition)
        return false;
    demolitionCost = 0;
    cKWRefPtr<cIVYROccupantFilter> networks(new cVYRNetworkObjectFilter());
    return demolition->DemolishCells(false, grid.get(), kLotsAlongPathQueryMode,
                                     kLotsAlongPathQueryFlags, false, networks, &demolitionCost,
                                     &occupants, nullptr, 0, 0);
}
