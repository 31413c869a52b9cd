#pragma once

#include "gfx/blit/cKWSpanBlitter.h"

// The span blitter of 8-bit alpha targets (code 2): one byte of coverage a pixel and no colour.
// Nothing is blended here: every operation stores a value without reading the target, and the
// operations that blend on the colour targets store full coverage.
class cKWSpanBlitterA8 final : public cKWSpanBlitter
{
public:
    // The native colour's low byte.
    void FillSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                   Uint32 nativeColor) override;
    // The integer part of the gradient's alpha.
    void FillSpansGradient(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                           const KWGradient* gradient) override;
    // As FillSpans: the ARGB colour is not read.
    void BlendSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                    Uint32 nativeColor, Uint32 argbColor) override;
    // As FillSpansGradient.
    void BlendSpansGradient(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                            const KWGradient* gradient) override;
    void BlitSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                   const KWSurfaceDesc* source, const KWSpanBlitParams* params,
                   Uint32 mode) override;
};
