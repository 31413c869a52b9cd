/*
 * Turns a lot's cell rectangle into world coordinates and accepts the occupants standing on it
 * that also pass the realistic filter.
 */
#include "city/cVYRLotOccupantFilter.h"

#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"

cVYRLotWorldRect::cVYRLotWorldRect(const cIVYRCity& city, Sint32 x1, Sint32 z1, Sint32 x2,
                                   Sint32 z2)
{
    city.CellToWorld(x1, z1, mRect[0], mRect[1]);
    // One cell further, since x2 and z2 are inclusive: for cells 3 to 4 the far corner is taken at
    // cell 5.
    city.CellToWorld(x2 + 1, z2 + 1, mRect[2], mRect[3]);
}

bool cVYRLotWorldRect::Holds(cIVYROccupant* occupant) const
{
    Float32 position[3];
    occupant->GetPosition(position);
    // Height, position[1], plays no part.
    return position[0] >= mRect[0] && position[0] <= mRect[2] && position[2] >= mRect[1] &&
           position[2] <= mRect[3];
}

cVYRLotOccupantFilter::cVYRLotOccupantFilter(const cIVYRCity& city, Sint32 x1, Sint32 z1, Sint32 x2,
                                             Sint32 z2)
    : mRect(city, x1, z1, x2, z2)
{
}

bool cVYRLotOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    return mRect.Holds(occupant) && mRealistic.IsOccupantIncluded(occupant);
}
