#pragma once

#include "gfx/2d/cIKW2DRenderer.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/blit/cKWSpanBlitter.h"
#include "util/cKWRefPtr.h"

#include <memory>
#include <vector>

// Draws in software onto a memory bitmap: each drawing call becomes one call of the span blitter
// of the target's pixel format, and polygons are filled anti-aliased through the bitmap's pixel
// operations. The target stays locked from SetTarget until it is released; a source is locked
// for one DrawSpans. Source, colours, flags, gradient, clip and tile persist across targets, and
// native colours keep the layout of the target attached when they were set.
class cKWSpanRenderer final : public cIKW2DRenderer
{
public:
    cKWSpanRenderer() = default;
    cKWSpanRenderer(const cKWSpanRenderer&) = delete;
    cKWSpanRenderer& operator=(const cKWSpanRenderer&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Formats 2 and 4 to 9.
    bool SetTarget(cIKWUnknown* bitmap) override;
    void ReleaseTarget() override;
    // Empty without a target.
    void GetTargetRect(KWRect& out) const override;
    void SetClipRect(const KWRect& clip) override;
    // A range past the fourth colour is refused whole.
    void SetColors(Uint32 first, Uint32 count, const Uint32* argb) override;
    void SetBlendMode(Sint32 mode) override;
    void SetModulate(bool modulate) override;
    void SetAntialias(bool antialias) override;
    // The span renderer holds nothing back and draws no lines itself: these three do nothing.
    void SetLineWidth(float) override {}
    void Flush() override {}
    void ReleaseTargetDesc() override {}
    void SetGradient(const float* gradient, float x0, float y0) override;
    // An object without a bitmap interface answers true and leaves no source. A scale of 0 or a
    // position or scale whose 16.16 or pixel value does not fit 32 bits refuses the source.
    bool SetSource(cIKWUnknown* bitmap, float x, float y, float scaleX, float scaleY,
                   KWRect& out) override;
    void ClearTileRect() override;
    // A tile is cut to the source's pixels; one without a pixel left copies untiled.
    void SetTileRect(const KWRect& tile) override;
    void UnlockTarget() override;
    void LockTarget() override;
    // False, with an empty descriptor, without a target.
    bool GetTargetDesc(KWSurfaceDesc& out) const override;
    // Triangles, quadrilaterals and one polygon, while antialiasing is on.
    Uint32 DrawPrimitive(Uint32 type, const KWPoint2f* vertices, Sint32 count) override;
    // An untiled, unscaled copy is cut to the source's pixels.
    void DrawSpans(const KWSpan* spans, Uint32 count) override;

    // Fills a convex polygon, its vertices counter-clockwise on the screen, with colour 0 at
    // 8 x 8 samples a pixel, inside the clip rectangle and the target. Vertices at 4096 pixels
    // or more from the origin draw nothing, as coverage columns are 16-bit eighths.
    void FillPolygonAA(const KWPoint2f* vertices, Sint32 count);

private:
    ~cKWSpanRenderer() override;

    void _WriteCoverageRow(Sint32 row, Sint32 left, const std::vector<Uint8>& coverage);
    // The spans of an untiled, unscaled copy that read the source's pixels.
    const std::vector<KWSpan>& _CutToSource(const KWSpan* spans, Uint32 count,
                                            const KWSurfaceDesc& source);

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWBitmap> mpTarget;
    KWRect mClip;
    cKWRefPtr<cIKWBitmap> mpSource;
    // Unscaled: the target position of source pixel (0, 0). Scaled: that position times the
    // step, in 16.16 source units.
    Sint32 mOffsetX = 0;
    Sint32 mOffsetY = 0;
    Sint32 mScaleX = 0;
    Sint32 mScaleY = 0;
    Sint32 mStepX = 0;
    Sint32 mStepY = 0;
    // The source's position in whole pixels, where tiled copies start whatever the scale.
    Sint32 mPlacementX = 0;
    Sint32 mPlacementY = 0;
    bool mbScaled = false;
    bool mbBlend = false;
    bool mbModulate = false;
    bool mbAntialias = false;
    KWGradient mGradient;
    bool mbGradient = false;
    bool mbLocked = false;
    KWSurfaceDesc mTargetDesc;
    KWRect mTile;
    bool mbTiled = false;
    std::unique_ptr<cKWSpanBlitter> mpBlitter;
    Uint32 mColors[4] = {};
    Uint32 mNativeColors[4] = {};
    std::vector<KWSpan> mCutSpans;
};
