#pragma once

#include "gfx/blit/KWSpanRecords.h"

// One span operation: a copy from the source onto the target's spans with one addressing, key
// and mode. Descriptors and parameters come by value, so the inner loop reads them from its own
// frame.
using KWSpanOperation = void (*)(const KWSpan* spans, Uint32 count, KWSurfaceDesc target,
                                 KWSurfaceDesc source, KWSpanBlitParams params);

// Does the per-pixel work of the span renderer for one target layout, a whole span list per
// call. A blitter has no state.
class cKWSpanBlitter
{
public:
    cKWSpanBlitter() = default;
    cKWSpanBlitter(const cKWSpanBlitter&) = delete;
    cKWSpanBlitter& operator=(const cKWSpanBlitter&) = delete;
    virtual ~cKWSpanBlitter() = default;

    // Every span pixel becomes the colour, already in the target's layout.
    virtual void FillSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                           Uint32 nativeColor) = 0;
    virtual void FillSpansGradient(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                                   const KWGradient* gradient) = 0;
    // Blends the native colour onto every span pixel by the alpha byte of the ARGB colour.
    virtual void BlendSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                            Uint32 nativeColor, Uint32 argbColor) = 0;
    // Blends by the gradient's own alpha.
    virtual void BlendSpansGradient(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                                    const KWGradient* gradient) = 0;
    // The operation of group 2 x source index + key flag and entry mode.
    virtual void BlitSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                           const KWSurfaceDesc* source, const KWSpanBlitParams* params,
                           Uint32 mode) = 0;
};
