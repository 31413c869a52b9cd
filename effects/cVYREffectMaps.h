/*
 * Declares the holder of eight equally sized grids, which callers address by map numbers 1 to 8.
 */
#pragma once

#include "effects/cIVYREffectMapSet.h"

#include <vector>

// The effects manager's eight effect maps.
class cVYREffectMaps
{
public:
    static constexpr Uint32 kMapCount = 8;

    void SetSize(Uint32 cellsX, Uint32 cellsZ);
    void Clear();
    // Both corners are included; the amount is what the rectangle itself gains, and the rings gain
    // less.
    void AddToMap(Uint32 map, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Float32 amount,
                  Uint32 rings);
    // 0 outside the maps.
    Float32 GetValue(Uint32 map, Sint32 x, Sint32 z) const;
    Uint32 GetCellsX() const { return mCellsX; }
    Uint32 GetCellsZ() const { return mCellsZ; }

private:
    Uint32 mCellsX = 0;
    Uint32 mCellsZ = 0;
    std::vector<Float32> mMaps[kMapCount];
};
