#include "resdb/KWImageRows.h"

#include "resdb/cKWColorMap.h"
#include "resdb/cKWPixelArea.h"
#include "util/cPXPixelFormat.h"

#include <algorithm>
#include <cstring>

namespace
{

void _Store16(Uint8* at, Uint32 value)
{
    const auto word = static_cast<Uint16>(value);
    std::memcpy(at, &word, 2);
}

void _Store32(Uint8* at, Uint32 value)
{
    std::memcpy(at, &value, 4);
}

// Palette colours in the area's format, each mapped on its first use.
class cPaletteCache
{
public:
    cPaletteCache(const Uint8* palette, const cKWColorMap& map) : mpPalette(palette), mMap(map) {}

    Uint32 Get(Uint32 index)
    {
        if (!mbMapped[index])
        {
            const Uint8* entry = mpPalette + index * 4;
            mColors[index] = mMap.Map(entry[2], entry[1], entry[0]);
            mbMapped[index] = true;
        }
        return mColors[index];
    }

private:
    const Uint8* mpPalette;
    const cKWColorMap& mMap;
    Uint32 mColors[256] = {};
    bool mbMapped[256] = {};
};

bool _PaletteRows(const cKWImageRows& source, const cKWPixelArea& area, Uint32 rules)
{
    const Uint32 bits = area.format.bits;
    const bool fits = source.bits == 4
                          ? bits == 16
                          : bits == 8 || bits == 16 || (bits == 32 && (rules & kKWRowsPalette32));
    if (!fits || !source.palette)
        return false;
    const cKWColorMap map(area.format.GetChannels());
    cPaletteCache colors(source.palette, map);
    for (Uint32 y = 0; y < area.height; ++y)
    {
        const Uint8* in = source.GetSourceRow(y, area.height);
        Uint8* out = area.GetRow(y);
        if (source.bits == 4)
        {
            for (Uint32 x = 0; x < area.width; ++x, out += 2)
                _Store16(out, colors.Get(x & 1 ? in[x / 2] & 0xF : in[x / 2] >> 4));
        }
        else if (bits == 8)
            std::memcpy(out, in, area.width);
        else if (bits == 16)
        {
            for (Uint32 x = 0; x < area.width; ++x, out += 2)
                _Store16(out, colors.Get(in[x]));
        }
        else
        {
            for (Uint32 x = 0; x < area.width; ++x, out += 4)
                _Store32(out, colors.Get(in[x]));
        }
    }
    return true;
}

bool _TrueColorRows(const cKWImageRows& source, const cKWPixelArea& area)
{
    const Uint32 bits = area.format.bits;
    if (bits != 16 && bits != 32)
        return false;
    const cKWColorMap map(area.format.GetChannels());
    for (Uint32 y = 0; y < area.height; ++y)
    {
        const Uint8* in = source.GetSourceRow(y, area.height);
        Uint8* out = area.GetRow(y);
        if (bits == 16)
        {
            for (Uint32 x = 0; x < area.width; ++x, in += 3, out += 2)
                _Store16(out, map.Map(in[2], in[1], in[0]));
        }
        else
        {
            for (Uint32 x = 0; x < area.width; ++x, in += 3, out += 4)
                _Store32(out, 0xFF000000u | Uint32(in[2]) << 16 | Uint32(in[1]) << 8 | in[0]);
        }
    }
    return true;
}

// The four channels of a source pixel, alpha in the top byte.
Uint32 _SourcePixel(const cKWImageRows& source, const Uint8* at)
{
    if (source.bits == 24)
        return 0xFF000000u | Uint32(at[2]) << 16 | Uint32(at[1]) << 8 | at[0];
    Uint32 pixel = 0;
    std::memcpy(&pixel, at, 4);
    if (source.alphaBits == 0)
        return pixel | 0xFF000000u;
    if (source.alphaBits >= 8)
        return pixel;
    // Fewer alpha bits are widened by repeating them, as full alpha must stay full.
    Uint32 alpha = (pixel >> 24) & (0xFFu << (8 - source.alphaBits)) & 0xFF;
    for (Uint32 filled = source.alphaBits; filled < 8; filled += filled)
        alpha |= alpha >> filled;
    return (pixel & 0xFFFFFF) | alpha << 24;
}

} // namespace

bool KWConvertImageRows(const cKWImageRows& source, const cKWPixelArea& area, Uint32 rules,
                        std::vector<Uint32>& ditherScratch)
{
    if (source.bits == 4 || source.bits == 8)
        return _PaletteRows(source, area, rules);
    if (source.bits != 24)
        return false;
    if ((rules & kKWRowsDither) && area.format.code == kKWPixelFormat_A4R4G4B4)
    {
        KWDitherRows(source, area, ditherScratch);
        return true;
    }
    return _TrueColorRows(source, area);
}

bool KWCopyPixels(const cKWPixelArea& from, const cKWPixelArea& to)
{
    if (from.width != to.width || from.height != to.height)
        return false;
    if (!(from.format == to.format))
        return cPXPixelFormat::ConvertRow(to.format.GetChannels(), to.pixels, to.pitch,
                                          from.format.GetChannels(), from.pixels, from.pitch,
                                          from.width, from.height);
    for (Uint32 y = 0; y < from.height; ++y)
        std::memcpy(to.GetRow(y), from.GetRow(y), from.GetRowBytes());
    return true;
}

void KWDitherRows(const cKWImageRows& source, const cKWPixelArea& area,
                  std::vector<Uint32>& scratch)
{
    const Uint32 width = area.width;
    const std::size_t rowTerms = static_cast<std::size_t>(width) + 2;
    scratch.assign(rowTerms * 2, 0);
    // Entry x + 1 of a row holds the error terms of pixel x, one byte per channel; the terms
    // that reach a pixel add up to at most 16 x 15, so no byte carries into the next.
    Uint32* current = scratch.data();
    Uint32* next = current + rowTerms;
    const Uint32 sourceBytes = source.bits / 8;
    for (Uint32 y = 0; y < area.height; ++y)
    {
        const bool forward = (y & 1) == 0;
        const std::ptrdiff_t step = forward ? 1 : -1;
        const Uint8* in = source.GetSourceRow(y, area.height);
        Uint8* out = area.GetRow(y);
        std::fill(next, next + rowTerms, 0u);
        Uint32 carried = 0;
        for (Uint32 i = 0; i < width; ++i)
        {
            const Uint32 x = forward ? i : width - 1 - i;
            const Uint32 pixel =
                _SourcePixel(source, in + static_cast<std::size_t>(x) * sourceBytes);
            const Uint32 terms = current[x + 1] + carried;
            Uint32 value = 0, dropped = 0;
            for (Uint32 shift = 0; shift < 32; shift += 8)
            {
                const Uint32 channel = std::min<Uint32>(
                    ((pixel >> shift) & 0xFF) + (((terms >> shift) & 0xFF) >> 4), 255);
                value |= (channel >> 4) << (shift / 2);
                dropped |= (channel & 0xF) << shift;
            }
            _Store16(out + static_cast<std::size_t>(x) * 2, value);
            carried = dropped * 7;
            next[x + 1 - step] += dropped * 3;
            next[x + 1] += dropped * 5;
            next[x + 1 + step] += dropped;
        }
        std::swap(current, next);
    }
}
