/*
 * Gives a new plant type its default suitability table and deletes the record when its last holder
 * lets go.
 */
#include "city/cVYRFloraType.h"

#include "resdb/cIKWExemplar.h"

namespace
{

// The built-in type grows in the middle bands of altitude and weather.
constexpr Uint32 kFloraTypeMildFirst = 5;
constexpr Uint32 kFloraTypeMildLast = 12;
constexpr Uint8 kFloraTypeMildSuitability = 0x99;

} // namespace

cVYRFloraType::cVYRFloraType()
{
    // Both bounds are included, so 8 by 8, or 64, of the 256 cells are set and the others stay 0.
    for (Uint32 row = kFloraTypeMildFirst; row <= kFloraTypeMildLast; ++row)
        for (Uint32 column = kFloraTypeMildFirst; column <= kFloraTypeMildLast; ++column)
            suitability[row][column] = kFloraTypeMildSuitability;
}

cVYRFloraType::~cVYRFloraType() = default;

Uint32 cVYRFloraType::Release()
{
    if (refCount > 1)
        return static_cast<Uint32>(--refCount);
    delete this;
    return 0;
}
