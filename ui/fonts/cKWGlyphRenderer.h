#pragma once

#include "ui/cIKWGlyphRenderer.h"

#include <array>

// The font engine's own renderer: writes glyph coverage straight into the pixels of 16-bit and
// 32-bit bitmaps, monochrome, from a colour ramp or blended.
class cKWGlyphRenderer : public cIKWGlyphRenderer
{
public:
    static constexpr Uint32 kLockFlags = 0x8080;

    cKWGlyphRenderer();

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    bool Attach(cIKWFont*) override { return true; }
    bool Detach(cIKWFont*) override { return true; }
    bool BeginDraw(cIKWFont* font, cIKWBitmap* surface, Uint32 mode) override;
    bool EndDraw(cIKWFont* font, cIKWBitmap* surface, Uint32 mode) override;
    bool DrawGlyphs(cIKWFont* font, cIKWBitmap* surface, const GlyphQuad* quads, Uint32 count,
                    Uint32 mode, const Uint32* colors, const KWRect* clip) override;

    // A 5-bit (or 4-bit) channel a over b with the weight k / 32, for a, b and k of 0 … 31.
    static Uint8 Blend(Uint32 a, Uint32 b, Uint32 k);

private:
    void _BlitGlyph(cIKWBitmap* surface, const GlyphQuad& quad, Uint32 mode, const Uint32* colors,
                    const KWRect* clip) const;

    Uint32 mRefCount = 0;
};
