/*
 * Declares the abstract interface for mask, opacity and light-map effects that change a
 * destination bitmap's pixels in place. A caller gets it through QueryInterface and runs Init so
 * that the tables exist; after that the effects can come in whatever order suits, as they keep no
 * state between calls. The effects lock the bitmaps they are given and unlock them before
 * returning. An answer of true means that the arguments were present and the locks held, not that
 * a pixel changed, because a pixel format the effect can't handle also answers true.
 */
#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
struct cKWPixelFormat;

// The id that the service's QueryInterface compares with before it hands out this interface.
constexpr Uint32 kKW2DBlendIID = 0xe3260321;
constexpr Uint32 kKW2DBlendCID = 0x63260361;
// The service's constructor passes this id to its system service base.
constexpr Uint32 kKW2DBlend_SystemServiceID = 0x44136fdc;

// Raster effects on 16-bit bitmaps: blends through 8-bit masks (weights 0 to 31), masked fills
// and remaps, light maps of 32 levels (15 neutral) and shadows. Each effect has a form that
// takes rectangles already inside the bitmaps and a clipped form that cuts them to the
// destination and the clip (which may be null) first, answering false when nothing is left.
class cIKW2DBlend : public cIKWUnknown
{
public:
    // Changes both rectangles in place, so pass copies if the originals are still needed. The
    // bounds are the destination's size; the source bitmap isn't known here.
    virtual bool ClipBlitRects(cIKWBitmap* destination, KWRect* source, KWRect* destinationRect,
                               const KWRect* clip) = 0;
    // Builds the effects' tables once per process for the display's format.
    virtual bool Init(const cKWPixelFormat* format) = 0;
    // Answers 32, which fits weights and levels that run from 0 to 31.
    virtual Uint32 GetAlphaLevels() = 0;
    virtual cIKWBitmap* LoadAlphaMap(const char* path, Uint32 levels) = 0;
    virtual cIKWBitmap* LoadAlphaBitmap(const char* path) = 0;
    // The mask is read at the source's coordinates, not the destination's. With a sourceRect
    // starting at (8, 0) and position (100, 50), source pixel (9, 0) and mask pixel (9, 0)
    // together decide destination pixel (101, 50).
    virtual bool BlendMaskedClipped(cIKWBitmap* source, cIKWBitmap* destination, cIKWBitmap* mask,
                                    const KWRect* sourceRect, const KWPoint* position,
                                    const KWRect* clip) = 0;
    virtual bool BlendMasked(cIKWBitmap* source, cIKWBitmap* destination, cIKWBitmap* mask,
                             const KWRect* sourceRect, const KWPoint* position) = 0;
    // The opacity becomes one weight for the whole rectangle: 0.25 gives 8, and 1 gives 31.
    virtual bool BlendConstantClipped(cIKWBitmap* source, cIKWBitmap* destination, float opacity,
                                      const KWRect* sourceRect, const KWPoint* position,
                                      const KWRect* clip) = 0;
    virtual bool BlendConstant(cIKWBitmap* source, cIKWBitmap* destination, float opacity,
                               const KWRect* sourceRect, const KWPoint* position) = 0;
    // The colour goes into the blend beside destination pixels, so it has to be in the
    // destination's format.
    virtual bool FillMaskedClipped(Uint32 color, cIKWBitmap* destination, cIKWBitmap* mask,
                                   const KWRect* maskRect, const KWPoint* position,
                                   const KWRect* clip) = 0;
    virtual bool FillMasked(Uint32 color, cIKWBitmap* destination, cIKWBitmap* mask,
                            const KWRect* maskRect, const KWPoint* position) = 0;
    // The mask only selects here: a nonzero byte swaps the pixel for table[pixel], and zero leaves
    // it.
    virtual bool RemapMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                                    const KWRect* maskRect, const KWPoint* position,
                                    const Uint16* table, const KWRect* clip) = 0;
    virtual bool RemapMasked(cIKWBitmap* destination, cIKWBitmap* mask, const KWRect* maskRect,
                             const KWPoint* position, const Uint16* table) = 0;
    // A remap through a built-in table, so mask bytes select pixels and don't grade the effect.
    virtual bool DarkenMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                                     const KWRect* maskRect, const KWPoint* position,
                                     const KWRect* clip) = 0;
    virtual bool DarkenMasked(cIKWBitmap* destination, cIKWBitmap* mask, const KWRect* maskRect,
                              const KWPoint* position) = 0;
    virtual bool BrightenMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                                       const KWRect* maskRect, const KWPoint* position,
                                       const KWRect* clip) = 0;
    virtual bool BrightenMasked(cIKWBitmap* destination, cIKWBitmap* mask, const KWRect* maskRect,
                                const KWPoint* position) = 0;
    // Map bytes above 31 count as 31.
    virtual bool ApplyLightMapClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                      const KWRect* mapRect, const KWPoint* position,
                                      const KWRect* clip) = 0;
    virtual bool ApplyLightMap(cIKWBitmap* destination, cIKWBitmap* map, const KWRect* mapRect,
                               const KWPoint* position) = 0;
    // One map pixel covers a block of two by two destination pixels, so destinationRect must be
    // exactly twice as wide as mapRect or nothing is drawn.
    virtual bool ApplyLightMap2xClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                        const KWRect* mapRect, const KWRect* destinationRect,
                                        const KWRect* clip) = 0;
    virtual bool ApplyLightMap2x(cIKWBitmap* destination, cIKWBitmap* map, const KWRect* mapRect,
                                 const KWRect* destinationRect) = 0;
    // The strength is cut down to 31sts, so 0.5 becomes 15.
    virtual bool ApplyLightMapScaledClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                            float strength, const KWRect* mapRect,
                                            const KWPoint* position, const KWRect* clip) = 0;
    virtual bool ApplyLightMapScaled(cIKWBitmap* destination, cIKWBitmap* map, float strength,
                                     const KWRect* mapRect, const KWPoint* position) = 0;
    virtual bool ApplyLightMapScaled2xClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                              float strength, const KWRect* mapRect,
                                              const KWRect* destinationRect,
                                              const KWRect* clip) = 0;
    virtual bool ApplyLightMapScaled2x(cIKWBitmap* destination, cIKWBitmap* map, float strength,
                                       const KWRect* mapRect, const KWRect* destinationRect) = 0;
    // Each source pixel's low five bits serve as its weight.
    virtual bool BlendSelfWeightedClipped(cIKWBitmap* source, cIKWBitmap* destination,
                                          const KWRect* sourceRect, const KWPoint* position,
                                          const KWRect* clip) = 0;
    virtual bool BlendSelfWeighted(cIKWBitmap* source, cIKWBitmap* destination,
                                   const KWRect* sourceRect, const KWPoint* position) = 0;
    // Writes zero pixels in the source's shape and copies none of its colours; the reserved value
    // has no effect.
    virtual bool StampShadowClipped(cIKWBitmap* source, cIKWBitmap* destination, Uint32 reserved,
                                    const KWRect* sourceRect, const KWPoint* position,
                                    const KWRect* clip) = 0;
    virtual bool StampShadow(cIKWBitmap* source, cIKWBitmap* destination, Uint32 reserved,
                             const KWRect* sourceRect, const KWPoint* position) = 0;
};
