/*
 * Keeps eight float grids of one size, stored row by row with x running fastest, and raises
 * rectangles in them with a stepped falloff. Until SetSize gives them cells, adding does nothing
 * and reading yields 0.
 */
#include "effects/cVYREffectMaps.h"

#include <algorithm>

void cVYREffectMaps::SetSize(Uint32 cellsX, Uint32 cellsZ)
{
    mCellsX = cellsX;
    mCellsZ = cellsZ;
    // A new size discards the old contents.
    Clear();
}

void cVYREffectMaps::Clear()
{
    // The cast widens the product before it is taken, and assign sets both size and zeros.
    for (std::vector<Float32>& map : mMaps)
        map.assign(static_cast<size_t>(mCellsX) * mCellsZ, 0.0f);
}

void cVYREffectMaps::AddToMap(Uint32 map, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                              Float32 amount, Uint32 rings)
{
    if (map < 1 || map > kMapCount || mCellsX == 0 || mCellsZ == 0)
        return;
    std::vector<Float32>& cells = mMaps[map - 1];
    // Widened first, so that the largest ring count does not wrap to 0 and divide by it. Amount 6
    // with 2 rings makes 3 passes of 2: the rectangle gains 6, the first ring 4, the second 2.
    const Uint64 passes = static_cast<Uint64>(rings) + 1;
    const Float32 share = amount / static_cast<Float32>(passes);
    // 64 bits: growing a rectangle near the integer limits must not wrap.
    Sint64 left = x1, top = z1, right = x2, bottom = z2;
    const Sint64 lastX = static_cast<Sint64>(mCellsX) - 1;
    const Sint64 lastZ = static_cast<Sint64>(mCellsZ) - 1;
    for (Uint64 pass = 0; pass < passes; ++pass, --left, --top, ++right, ++bottom)
    {
        const Sint64 cx1 = std::max<Sint64>(left, 0), cx2 = std::min(right, lastX);
        const Sint64 cz1 = std::max<Sint64>(top, 0), cz2 = std::min(bottom, lastZ);
        if (cx1 > cx2 || cz1 > cz2)
        {
            // Off the map: skip the passes it takes to grow onto it, if it gets there at all.
            const Sint64 need = std::max({left - lastX, -right, top - lastZ, -bottom});
            if (static_cast<Uint64>(need) >= passes - pass)
                return;
            // One step short, because continue still runs the loop header. A right edge at -5
            // needs 5 steps: 4 here bring it to -1, the header to 0.
            pass += static_cast<Uint64>(need) - 1;
            left -= need - 1;
            top -= need - 1;
            right += need - 1;
            bottom += need - 1;
            continue;
        }
        // Once the whole map is covered every later pass adds the same share everywhere.
        const bool covers = cx1 == 0 && cz1 == 0 && cx2 == lastX && cz2 == lastZ;
        const Float32 add = covers ? share * static_cast<Float32>(passes - pass) : share;
        for (Sint64 z = cz1; z <= cz2; ++z)
            for (Sint64 x = cx1; x <= cx2; ++x)
                cells[static_cast<size_t>(z) * mCellsX + static_cast<size_t>(x)] += add;
        if (covers)
            return;
    }
}

Float32 cVYREffectMaps::GetValue(Uint32 map, Sint32 x, Sint32 z) const
{
    if (map < 1 || map > kMapCount || x < 0 || z < 0 || static_cast<Uint32>(x) >= mCellsX ||
        static_cast<Uint32>(z) >= mCellsZ)
        return 0.0f;
    return mMaps[map - 1][static_cast<size_t>(z) * mCellsX + static_cast<size_t>(x)];
}
