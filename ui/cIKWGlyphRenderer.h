#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;

constexpr Uint32 kKWIIDGlyphRenderer = 0xa8bc2a75;
// The font engine's own renderer, which writes glyphs straight into a bitmap's pixels.
constexpr Uint32 kKWCLSIDGlyphRenderer = 0x08cda30b;

// One glyph of a run: where it goes on the surface and its coverage image, one byte a pixel
// from 0 (clear) to 255 (covered).
struct GlyphQuad
{
    // Right and bottom exclusive.
    KWRect rect;
    const Uint8* bits = nullptr;
    Uint32 pitch = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    // The UTF-16 unit drawn; below 32 nothing is drawn.
    Uint32 character = 0;
};

// Writes the glyph runs of fonts onto surfaces. A run is BeginDraw, any number of DrawGlyphs,
// then EndDraw, all on one surface; the mode and the colours are the font engine's (1
// monochrome, 2 a 256-entry ramp indexed by coverage, 3 blended), colours being pixel values of
// the surface.
class cIKWGlyphRenderer : public cIKWUnknown
{
public:
    // A font takes the renderer on and gives it up again.
    virtual bool Attach(cIKWFont* font) = 0;
    virtual bool Detach(cIKWFont* font) = 0;
    virtual bool BeginDraw(cIKWFont* font, cIKWBitmap* surface, Uint32 mode) = 0;
    virtual bool EndDraw(cIKWFont* font, cIKWBitmap* surface, Uint32 mode) = 0;
    // The clip may be null.
    virtual bool DrawGlyphs(cIKWFont* font, cIKWBitmap* surface, const GlyphQuad* quads,
                            Uint32 count, Uint32 mode, const Uint32* colors,
                            const KWRect* clip) = 0;
};
