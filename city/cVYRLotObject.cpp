#include "city/cVYRLotObject.h"

namespace
{

constexpr Float32 kLotObjectMargin = 0.04f;

// Brings the centre inside [low, high] and moves the bounds along; true when it moved.
bool _LotObjectKeepInside(Float32& centre, Float32& min, Float32& max, Float32 low, Float32 high)
{
    const Float32 inside = centre < low ? low : (centre > high ? high : centre);
    if (inside == centre)
        return false;
    min += inside - centre;
    max += inside - centre;
    centre = inside;
    return true;
}

} // namespace

bool KeepObjectsInsideLot(std::vector<cVYRLotObject>* objects, const sVYRLotRect& lot)
{
    if (!objects)
        return false;
    bool moved = false;
    for (cVYRLotObject& object : *objects)
    {
        moved |= _LotObjectKeepInside(object.x, object.minX, object.maxX,
                                      lot.minX + kLotObjectMargin, lot.maxX - kLotObjectMargin);
        moved |= _LotObjectKeepInside(object.z, object.minZ, object.maxZ,
                                      lot.minZ + kLotObjectMargin, lot.maxZ - kLotObjectMargin);
    }
    return moved;
}
