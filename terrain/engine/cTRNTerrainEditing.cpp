/*
 * Changes ground heights for one vertex, a rectangle or the whole terrain, and updates the water
 * along with them. RaiseVertex, LowerVertex and RaiseLowerAll reset the water to sea level through
 * _SeaRule, while SetVertexAltitudeByIndex keeps an existing water surface where it was. The
 * rectangle writers are built on that second method and can then reset the water themselves. The
 * single-vertex writers send no notification; the rectangle and whole-terrain writers notify once,
 * after all vertices are written. SaveWaterDepths and RestoreWaterDepths share mSavedDepths, so a
 * save has to come before its restore.
 */
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Every altitude writer keeps three rules: a locked vertex never changes, altitudes stay
// within the floor and the ceiling, and the water over a vertex follows its new height.

void cTRNTerrain::_SeaRule(Uint32 index)
{
    // The argument is zero for ground at sea level and negative for ground above it; the altitude
    // must already be written when this runs.
    _SetDepth(index, mSeaLevel - mVertices[index].altitude);
}

void cTRNTerrain::RaiseVertex(Uint32 index, Float32 amount)
{
    if (index >= mVertexCount || (mVertices[index].flags & kTRNVertexLocked))
        return;
    sTRNVertex& vertex = mVertices[index];
    vertex.altitude = std::min(vertex.altitude + amount, TRNGetTerrainTunables().maxAltitude);
    _SeaRule(index);
}

void cTRNTerrain::LowerVertex(Uint32 index, Float32 amount)
{
    if (index >= mVertexCount || (mVertices[index].flags & kTRNVertexLocked))
        return;
    sTRNVertex& vertex = mVertices[index];
    vertex.altitude = std::max(vertex.altitude - amount, TRNGetTerrainTunables().minAltitude);
    _SeaRule(index);
}

void cTRNTerrain::SetVertexAltitude(Uint32 ix, Uint32 iz, Float32 altitude)
{
    // Off the grid nothing is written rather than a vertex past the array.
    if (!_IsVertex(ix, iz))
        return;
    const Uint32 index = GetVertexIndex(ix, iz);
    sTRNVertex& vertex = mVertices[index];
    // Lowering is left to LowerVertex, which does its own lock test, so only the raising branch
    // tests the lock here. An equal or NaN altitude fails both comparisons and leaves the ground
    // and its water untouched.
    if (vertex.altitude < altitude)
    {
        if (vertex.flags & kTRNVertexLocked)
            return;
        vertex.altitude = std::min(altitude, TRNGetTerrainTunables().maxAltitude);
        _SeaRule(index);
    }
    else if (vertex.altitude > altitude)
        LowerVertex(index, vertex.altitude - altitude);
}

void cTRNTerrain::SetVertexAltitudeByIndex(Uint32 index, Float32 altitude)
{
    if (index >= mVertexCount || std::isnan(altitude) ||
        (mVertices[index].flags & kTRNVertexLocked))
        return;
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    sTRNVertex& vertex = mVertices[index];
    const Float32 depth = _Depth(index);
    // Taken before the altitude is overwritten. Ground at 100 under 30 of water has its surface at
    // 130, so raising the ground to 110 leaves a depth of 20.
    const Float32 surface = vertex.altitude + depth;
    vertex.altitude = std::clamp(altitude, tunables.minAltitude, tunables.maxAltitude);
    // Water keeps its surface over a vertex under it; dry ground below the sea floods.
    if (depth > 0.0f)
        _SetDepth(index, surface - vertex.altitude);
    else if (vertex.altitude < mSeaLevel)
        _SeaRule(index);
}

void cTRNTerrain::SetRectAltitude(const KWRect& rect, Float32 altitude, bool notify, Uint32 source)
{
    // Both far edges are inclusive, as the loops show, and clipping to mWholeRect first keeps
    // GetVertexIndex on the grid.
    KWRect clipped = rect;
    if (TRNIsEmptyRect(rect) || !KWIntersectRects(clipped, mWholeRect))
        return;
    for (Sint32 z = clipped.top; z <= clipped.bottom; ++z)
        for (Sint32 x = clipped.left; x <= clipped.right; ++x)
            SetVertexAltitudeByIndex(GetVertexIndex(x, z), altitude);
    if (!notify)
        return;
    // With notify set, the water is levelled to the sea, which replaces the surfaces that
    // SetVertexAltitudeByIndex has just kept. The lock is not tested here, so the water over
    // locked vertices is levelled too.
    for (Sint32 z = clipped.top; z <= clipped.bottom; ++z)
        for (Sint32 x = clipped.left; x <= clipped.right; ++x)
        {
            const Uint32 index = GetVertexIndex(x, z);
            const Float32 ground = mVertices[index].altitude;
            _SetDepth(index, ground < mSeaLevel ? mSeaLevel - ground : 0.0f);
        }
    NotifyChanged(true, true, &clipped, source);
}

void cTRNTerrain::SetVertexHeights(const KWRect& vertices, Float32 height, bool update, bool notify)
{
    KWRect clipped = vertices;
    if (TRNIsEmptyRect(vertices) || !KWIntersectRects(clipped, mWholeRect))
        return;
    // The flag update stands for levelling the water and notify for telling listeners.
    // SetRectAltitude couples the two, so it serves directly only when both are wanted; the other
    // combinations are put together below.
    if (update && notify)
    {
        SetRectAltitude(clipped, height, true, 0);
        return;
    }
    SetRectAltitude(clipped, height, false, 0);
    if (update)
        for (Sint32 z = clipped.top; z <= clipped.bottom; ++z)
            for (Sint32 x = clipped.left; x <= clipped.right; ++x)
            {
                const Uint32 index = GetVertexIndex(x, z);
                const Float32 ground = mVertices[index].altitude;
                _SetDepth(index, ground < mSeaLevel ? mSeaLevel - ground : 0.0f);
            }
    if (notify)
        NotifyChanged(true, true, &clipped, 0);
}

void cTRNTerrain::RaiseLowerAll(bool raise, Float32 amount)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    for (Uint32 index = 0; index < mVertexCount; ++index)
    {
        sTRNVertex& vertex = mVertices[index];
        // Skipping here also leaves the water over a locked vertex as it was.
        if (vertex.flags & kTRNVertexLocked)
            continue;
        vertex.altitude = raise ? std::min(vertex.altitude + amount, tunables.maxAltitude)
                                : std::max(vertex.altitude - amount, tunables.minAltitude);
        _SeaRule(index);
    }
    NotifyChanged(true, true, &mWholeRect, 1);
}

void cTRNTerrain::SaveWaterDepths(const KWRect& rect)
{
    _ForEachVertex(rect,
                   [this](Uint32 index)
                   {
                       const Float32 depth = _Depth(index);
                       // The bits are copied rather than converted, so RestoreWaterDepths gets
                       // back exactly the same float. There is one slot per vertex: a second save
                       // over the same vertices replaces the first.
                       std::memcpy(&mSavedDepths[index], &depth, sizeof depth);
                   });
}

void cTRNTerrain::RestoreWaterDepths(const KWRect& rect)
{
    _ForEachVertex(rect,
                   [this](Uint32 index)
                   {
                       Float32 depth = 0.0f;
                       std::memcpy(&depth, &mSavedDepths[index], sizeof depth);
                       _SetDepth(index, depth);
                   });
}
