/*
 * Tests one occupant at a time by a property lookup; a null occupant, an absent property and a
 * false one are all refused.
 */
#include "automata/aircraft/cVYRAircraftOccupantFilter.h"

#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"

namespace
{

constexpr Uint32 kAircraftObstacleProperty = 0x6a95e503;

} // namespace

bool cVYRAircraftOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    bool obstacle = false;
    return occupant &&
           GetPropertyBool(occupant->GetPropertyHolder(), kAircraftObstacleProperty, obstacle) &&
           obstacle;
}
