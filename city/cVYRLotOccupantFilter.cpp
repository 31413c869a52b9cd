#include "city/cVYRLotOccupantFilter.h"

#include "city/cIVYROccupant.h"

cVYRLotOccupantFilter::cVYRLotOccupantFilter(Float32 minimumX, Float32 minimumZ, Float32 maximumX,
                                             Float32 maximumZ)
    : mRect{minimumX, minimumZ, maximumX, maximumZ}
{
}

bool cVYRLotOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    Float32 position[3];
    occupant->GetPosition(position);
    return position[0] >= mRect[0] && position[0] <= mRect[2] && position[2] >= mRect[1] &&
           position[2] <= mRect[3] && mRealistic.IsOccupantIncluded(occupant);
}
