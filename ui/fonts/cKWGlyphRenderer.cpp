#include "ui/fonts/cKWGlyphRenderer.h"

#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cKWPixelFormat.h"

#include <algorithm>

namespace
{

using tBlendTable = std::array<Uint8, 32 * 32 * 32>;

// One table for the program, filled by the first renderer made.
const tBlendTable& GlyphBlendTable()
{
    static const tBlendTable table = []
    {
        tBlendTable filled{};
        for (Uint32 a = 0; a < 32; ++a)
            for (Uint32 b = 0; b < 32; ++b)
                for (Uint32 k = 0; k < 32; ++k)
                {
                    const float weight = float(k) * 0.03125f;
                    filled[(a * 32 + b) * 32 + k] =
                        Uint8(float(a) * weight + float(b) * (1.0f - weight));
                }
        return filled;
    }();
    return table;
}

// The 16-bit blend of colour s over pixel d by the surface's format.
Uint16 GlyphBlend16(Uint32 format, Uint16 s, Uint16 d, Uint32 k)
{
    const auto blend = [k](Uint32 a, Uint32 b) { return Uint32(cKWGlyphRenderer::Blend(a, b, k)); };
    switch (format)
    {
        case kKWPixelFormat_X1R5G5B5:
        case kKWPixelFormat_A1R5G5B5:
            return Uint16(blend((s >> 10) & 31, (d >> 10) & 31) << 10 |
                          blend((s >> 5) & 31, (d >> 5) & 31) << 5 | blend(s & 31, d & 31));
        case kKWPixelFormat_R5G6B5:
            return Uint16(blend((s >> 11) & 31, (d >> 11) & 31) << 11 |
                          blend((s >> 6) & 31, (d >> 6) & 31) << 6 | blend(s & 31, d & 31));
        default:
            return Uint16(15 << 12 | blend((s >> 8) & 15, (d >> 8) & 15) << 8 |
                          blend((s >> 4) & 15, (d >> 4) & 15) << 4 | blend(s & 15, d & 15));
    }
}

bool GlyphBlends16(Uint32 format)
{
    return format >= kKWPixelFormat_X1R5G5B5 && format <= kKWPixelFormat_A4R4G4B4;
}

} // namespace

cKWGlyphRenderer::cKWGlyphRenderer()
{
    GlyphBlendTable();
}

cIKWUnknown* cKWGlyphRenderer::Create()
{
    return static_cast<cIKWGlyphRenderer*>(new cKWGlyphRenderer);
}

Uint8 cKWGlyphRenderer::Blend(Uint32 a, Uint32 b, Uint32 k)
{
    return GlyphBlendTable()[((a & 31) * 32 + (b & 31)) * 32 + (k & 31)];
}

bool cKWGlyphRenderer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWIIDGlyphRenderer)
        return false;
    *out = static_cast<cIKWGlyphRenderer*>(this);
    AddRef();
    return true;
}

Uint32 cKWGlyphRenderer::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWGlyphRenderer::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWGlyphRenderer::BeginDraw(cIKWFont*, cIKWBitmap* surface, Uint32)
{
    return surface && surface->Lock(kLockFlags);
}

bool cKWGlyphRenderer::EndDraw(cIKWFont*, cIKWBitmap* surface, Uint32)
{
    return surface && surface->Unlock(kLockFlags);
}

bool cKWGlyphRenderer::DrawGlyphs(cIKWFont*, cIKWBitmap* surface, const GlyphQuad* quads,
                                  Uint32 count, Uint32 mode, const Uint32* colors,
                                  const KWRect* clip)
{
    if (!surface || !quads || !colors)
        return true;
    for (Uint32 i = 0; i < count; ++i)
        // Control characters leave no mark.
        if (quads[i].character >= 32)
            _BlitGlyph(surface, quads[i], mode, colors, clip);
    return true;
}

void cKWGlyphRenderer::_BlitGlyph(cIKWBitmap* surface, const GlyphQuad& quad, Uint32 mode,
                                  const Uint32* colors, const KWRect* clip) const
{
    KWRect target = quad.rect;
    Sint64 sourceLeft = 0;
    Sint64 sourceTop = 0;
    // The image never reaches past its own size, whatever the quad says.
    target.right = Sint32(std::min<Sint64>(target.right, Sint64(target.left) + quad.width));
    target.bottom = Sint32(std::min<Sint64>(target.bottom, Sint64(target.top) + quad.height));
    const auto limit = [&](Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
    {
        if (target.left < left)
        {
            sourceLeft += Sint64(left) - target.left;
            target.left = left;
        }
        if (target.top < top)
        {
            sourceTop += Sint64(top) - target.top;
            target.top = top;
        }
        target.right = std::min(target.right, right);
        target.bottom = std::min(target.bottom, bottom);
    };
    if (clip)
        limit(clip->left, clip->top, clip->right, clip->bottom);
    limit(0, 0, Sint32(std::min<Uint32>(surface->GetWidth(), 0x7fffffff)),
          Sint32(std::min<Uint32>(surface->GetHeight(), 0x7fffffff)));
    Uint8* bits = static_cast<Uint8*>(surface->GetBits());
    if (target.right <= target.left || target.bottom <= target.top || !bits || !quad.bits)
        return;
    const Uint32 depth = surface->GetBitsPerPixel();
    const Uint32 pitch = surface->GetPitch();
    cKWPixelFormat format;
    surface->GetPixelFormat(&format);
    const Uint32 color = colors[0];
    // A pixel of the surface's colour key is a hole through to whatever lies below, which a
    // blend cannot know: blending with the key would make a pixel of part key, part text that
    // no longer reads as transparent, and the holes of the glyphs would fill with it. Such a
    // pixel takes the text whole where the glyph covers much of it: from three eighths, so that
    // thin strokes that blending would show in half tones stay whole. And no pixel of the text
    // may come out as the key itself, or the stroke would have a hole.
    Uint32 key = 0;
    constexpr Uint8 kKeyedInk = 96;
    const bool keyed = surface->GetColorKey(key);
    const Uint32 keyMask = KWPixelFormatColorMask(format.code);
    key &= keyMask;
    const bool blends = mode == 2 || (mode == 3 && (depth != 16 || GlyphBlends16(format.code)));
    const auto isKey = [&](Uint32 pixel) { return keyed && (pixel & keyMask) == key; };
    // Bit 0 is the lowest bit of blue in every pixel form with a key.
    const auto visible = [&](Uint32 pixel) { return isKey(pixel) ? pixel ^ 1 : pixel; };
    for (Sint32 row = target.top; row < target.bottom; ++row)
    {
        const Uint8* source = quad.bits + std::size_t(sourceTop + (row - target.top)) * quad.pitch +
                              std::size_t(sourceLeft);
        Uint8* line = bits + std::size_t(row) * pitch;
        for (Sint32 column = target.left; column < target.right; ++column)
        {
            const Uint8 c = source[column - target.left];
            if (c == 0 && mode != 1)
                continue;
            if (depth == 16)
            {
                Uint16* pixel = reinterpret_cast<Uint16*>(line) + column;
                if (blends && isKey(*pixel))
                {
                    if (c >= kKeyedInk)
                        *pixel = Uint16(visible(mode == 2 ? colors[c >> 1] : color));
                }
                else if (mode == 1 && c > 127)
                    *pixel = Uint16(visible(color));
                else if (mode == 2)
                    // The ramp has 128 entries for coverage up to 255.
                    *pixel = Uint16(visible(colors[c >> 1]));
                else if (mode == 3 && GlyphBlends16(format.code))
                    *pixel =
                        Uint16(visible(GlyphBlend16(format.code, Uint16(color), *pixel, c / 8)));
            }
            else if (depth == 32 || depth == 24)
            {
                Uint32* pixel = reinterpret_cast<Uint32*>(line) + column;
                if (blends && isKey(*pixel))
                {
                    if (c >= kKeyedInk)
                        *pixel = visible(mode == 2 ? colors[c >> 1] : color);
                }
                else if (mode == 1 && c > 127)
                    *pixel = visible(color);
                else if (mode == 2)
                    *pixel = visible(colors[c >> 1]);
                else if (mode == 3)
                {
                    Uint32 blended = 0;
                    for (Uint32 shift = 0; shift < 32; shift += 8)
                    {
                        const Uint32 d = (*pixel >> shift) & 0xff;
                        const Uint32 s = (color >> shift) & 0xff;
                        blended |= ((d * (256 - c) + s * c + 128) / 256) << shift;
                    }
                    *pixel = visible(blended);
                }
            }
        }
    }
}
