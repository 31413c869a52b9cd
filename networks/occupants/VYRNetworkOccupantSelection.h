#pragma once

#include "city/cIVYRDemolition.h"
#include "util/PXTypes.h"

#include <memory>
#include <vector>

class cIVYROccupantFilter;
class cPXRectBitGrid;

// One city cell of a planned path.
struct VYRNetworkCell
{
    Sint32 x = 0;
    Sint32 z = 0;
};

// The highlight that marks occupants a placement changes.
constexpr Uint8 kVYRNetworkChangedHighlight = 5;

// Moves the highlight from the occupants of previous to those of current in one merge pass:
// those only in previous lose it, those only in current get it, those in both are left alone.
void UpdateHighlightedOccupants(const cVYROccupantSet& previous, const cVYROccupantSet& current);

// Checks the lots that the path runs through: the zoned cells of those lots that no occupant
// the filter accepts stands on go into a grid over the path and its lots (the grid given, cleared,
// when it covers just that rectangle, else a new one), which is priced by the demolition
// service's area query (cost and occupants). Military, airport, seaport,
// spaceport, landfill and plopped-building zones refuse the path before any query. An empty path
// passes and leaves the outputs alone.
bool CheckLotsAlongPath(const std::vector<VYRNetworkCell>& path,
                        std::unique_ptr<cPXRectBitGrid>& grid, Sint64& demolitionCost,
                        cVYROccupantSet& occupants, cIVYROccupantFilter* filter);
