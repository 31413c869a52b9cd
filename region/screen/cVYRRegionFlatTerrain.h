#pragma once

// The ground that stands in for a city's terrain behind the region screen: level everywhere,
// as wide as the region, so that what sizes itself by the terrain (the region overlay, the
// placement of the region's effect) spans the region.

#include "util/cKWRefCount.h"
#include "util/KWRect.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRRegionFlatTerrainIID = 0xab953253;

class cVYRRegionFlatTerrain final : public cKWRefCount
{
public:
    static constexpr Float32 kAltitude = 270.0f;
    static constexpr Float32 kCellSize = 64.0f;
    static constexpr Float32 kMaxAltitude = 1023.0f;

    cVYRRegionFlatTerrain(Sint32 width, Sint32 height)
        : mWidth(width), mHeight(height), mStride(width + 1)
    {
    }

    // Ids 1 and kVYRRegionFlatTerrainIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() { return mbInitialized = true; }
    bool Shutdown()
    {
        mbInitialized = false;
        return true;
    }
    bool IsInitialized() const { return mbInitialized; }
    Float32 GetCellSize() const { return kCellSize; }
    Sint32 GetWidth() const { return mWidth; }
    Sint32 GetHeight() const { return mHeight; }
    Sint32 VertexIndex(Sint32 x, Sint32 z) const { return z * mStride + x; }
    void VertexCoords(Sint32 index, Sint32& x, Sint32& z) const;
    bool Contains(Float32 x, Float32 z) const;
    Float32 GetAltitude() const { return kAltitude; }
    // Every element of the rectangle, rows top to bottom and columns left to right inclusive.
    void FillAltitudes(const KWRect& rect, Float32* array, Sint32 pitch, Sint32 step) const;
    void ClearRect(const KWRect& rect, Float32* array, Sint32 pitch, Sint32 step) const;
    void CornerAltitudes(Float32 (&out)[4]) const;
    Float32 GetMaxAltitude() const { return kMaxAltitude; }
    Sint32 VertexIndexAt(Float32 x, Float32 z) const;
    void GetNormal(Float32 (&out)[3]) const;
    Float32 GetSecondLevel() const { return mSecondLevel; }

private:
    void _Fill(const KWRect& rect, Float32* array, Sint32 pitch, Sint32 step, Float32 value) const;

    Sint32 mWidth;
    Sint32 mHeight;
    Sint32 mStride;
    Float32 mSecondLevel = 0.0f;
    bool mbInitialized = false;
};
