/*
 * Answers terrain questions for a level grid without storing heights: altitudes come from one
 * constant and the normal points straight up. Vertex indices use a stride one above the width, as
 * a row of cells has one vertex more than it has cells.
 */
#include "region/screen/cVYRRegionFlatTerrain.h"

#include "util/cIKWUnknown.h"

#include <cmath>
#include <cstddef>

bool cVYRRegionFlatTerrain::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRRegionFlatTerrainIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

// The inverse of VertexIndex: at width 4 the stride is 5, so index 12 gives x 2 and z 2.
void cVYRRegionFlatTerrain::VertexCoords(Sint32 index, Sint32& x, Sint32& z) const
{
    // A stride of 0 (no cells) holds no vertex to divide by.
    x = mStride > 0 ? index % mStride : 0;
    z = mStride > 0 ? index / mStride : 0;
}

// Takes world units and leaves out the far edges: with 4 cells a side, 255 is inside and 256 is
// not.
bool cVYRRegionFlatTerrain::Contains(Float32 x, Float32 z) const
{
    return x >= 0.0f && z >= 0.0f && x / kCellSize < static_cast<Float32>(mWidth) &&
           z / kCellSize < static_cast<Float32>(mHeight);
}

void cVYRRegionFlatTerrain::_Fill(const KWRect& rect, Float32* array, Sint32 pitch, Sint32 step,
                                  Float32 value) const
{
    if (!array)
        return;
    // Both ends count, so a rectangle from 0 to 4 writes 5 values a row. Pitch and step count
    // floats, not bytes.
    for (Sint32 row = 0; row <= rect.bottom - rect.top; ++row)
        for (Sint32 column = 0; column <= rect.right - rect.left; ++column)
            array[static_cast<std::ptrdiff_t>(row) * pitch +
                  static_cast<std::ptrdiff_t>(column) * step] = value;
}

void cVYRRegionFlatTerrain::FillAltitudes(const KWRect& rect, Float32* array, Sint32 pitch,
                                          Sint32 step) const
{
    _Fill(rect, array, pitch, step, kAltitude);
}

void cVYRRegionFlatTerrain::ClearRect(const KWRect& rect, Float32* array, Sint32 pitch,
                                      Sint32 step) const
{
    _Fill(rect, array, pitch, step, 0.0f);
}

void cVYRRegionFlatTerrain::CornerAltitudes(Float32 (&out)[4]) const
{
    for (Float32& corner : out)
        corner = kAltitude;
}

Sint32 cVYRRegionFlatTerrain::VertexIndexAt(Float32 x, Float32 z) const
{
    // No range check is made here. At stride 5 the point x 130, z 70 gives 5 * 1 + 2 = 7.
    return mStride * static_cast<Sint32>(std::floor(z / kCellSize)) +
           static_cast<Sint32>(std::floor(x / kCellSize));
}

void cVYRRegionFlatTerrain::GetNormal(Float32 (&out)[3]) const
{
    out[0] = 0.0f;
    out[1] = 1.0f;
    out[2] = 0.0f;
}
