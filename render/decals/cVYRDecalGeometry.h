#pragma once

#include "util/PXTypes.h"

// Where an overlay lies on the terrain and how its texture spans it.
struct cVYRDecalPlacement
{
    Sint32 link = -1;
    Float32 centreX = 0.0f;
    Float32 centreZ = 0.0f;
    // Along the texture's u axis.
    Float32 width = 0.0f;
    // In turns about the centre.
    Float32 rotation = 0.0f;
    Float32 aspectScale = 1.0f;
    Float32 uScale = 1.0f;
    Float32 vScale = 1.0f;
    Float32 offset = 0.0f;
    Uint32 reserved = 0;
    // Texture height over width.
    Float32 textureAspect = 1.0f;
    // A record index, or a group index with bit 31 set.
    Sint32 target = -1;
};

// Cells x0 to x1 and z0 to z1, half-open.
struct cVYRDecalCellRect
{
    Sint32 x0 = 0;
    Sint32 z0 = 0;
    Sint32 x1 = 0;
    Sint32 z1 = 0;

    bool operator==(const cVYRDecalCellRect& other) const
    {
        return x0 == other.x0 && z0 == other.z0 && x1 == other.x1 && z1 == other.z1;
    }
    bool IsEmpty() const { return x0 >= x1 || z0 >= z1; }
};

// In cell units.
struct cVYRDecalFloatRect
{
    Float32 x0 = 0.0f;
    Float32 z0 = 0.0f;
    Float32 x1 = 0.0f;
    Float32 z1 = 0.0f;
};

// What a placement gives its records: the world-to-texture matrix (row vectors x, y, z, 1;
// outputs u, v first), whether the texture repeats, and the cells it covers.
struct cVYRDecalPlacedArea
{
    Float32 matrix[16] = {};
    bool repeats = false;
    cVYRDecalFloatRect cells;
};

constexpr Uint32 kVYRDecalRingPieces = 8;

// The geometry of a terrain's overlays: texture matrices, the cells an overlay, a ring's pieces
// or a model's shadow cover, clipped to the map.
class cVYRDecalGeometry
{
public:
    void SetGrid(Float32 cellSize, Sint32 cellsX, Sint32 cellsZ);
    Float32 GetInvCellSize() const { return mInvCellSize; }
    const cVYRDecalCellRect& GetClipRect() const { return mClipRect; }

    // False for a placement whose numbers would divide by zero or carry a NaN into the cells.
    static bool IsPlaceable(const cVYRDecalPlacement& placement);
    cVYRDecalPlacedArea Place(const cVYRDecalPlacement& placement) const;
    // The eight pieces covering a ring inscribed in the rectangle, not yet clipped.
    static void SplitRing(const cVYRDecalFloatRect& rect,
                          cVYRDecalCellRect (&pieces)[kVYRDecalRingPieces]);
    // The box's cells grown by its height towards where the sun casts the shadow.
    cVYRDecalCellRect ShadowCellRect(const Float32 (&sunDirection)[3],
                                     const Float32 (&bounds)[6]) const;
    // u = (x + z) / size and v = 1 - (y - base) / size.
    static void HeightProjection(Float32 size, Float32 base, Float32 (&matrix)[16]);

    static cVYRDecalCellRect ToCellRect(const cVYRDecalFloatRect& rect);
    // Rectangles that only touch give a zero-width result; apart ones (0, 0, 0, 0).
    static cVYRDecalCellRect Intersect(const cVYRDecalCellRect& a, const cVYRDecalCellRect& b);
    cVYRDecalCellRect Clip(const cVYRDecalCellRect& rect) const
    {
        return Intersect(rect, mClipRect);
    }

private:
    Float32 mInvCellSize = 1.0f / 16.0f;
    cVYRDecalCellRect mClipRect;
};
