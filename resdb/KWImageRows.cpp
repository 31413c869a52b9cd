#include "resdb/KWImageRows.h"

#include "resdb/cKWColorMap.h"
#include "resdb/cKWPixelArea.h"
#include "util/cPXPixelFormat.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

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
    // Four pixels at a time are three words of blue, green, red.
    for (Uint32 y = 0; y < area.height; ++y)
    {
        const Uint8* in = source.GetSourceRow(y, area.height);
        Uint8* out = area.GetRow(y);
        if (bits == 16)
        {
            Uint32 x = 0;
            for (; x + 4 <= area.width; x += 4, in += 12, out += 8)
            {
                Uint32 w[3];
                std::memcpy(w, in, 12);
                _Store16(out, map.Map((w[0] >> 16) & 0xFF, (w[0] >> 8) & 0xFF, w[0] & 0xFF));
                _Store16(out + 2, map.Map((w[1] >> 8) & 0xFF, w[1] & 0xFF, w[0] >> 24));
                _Store16(out + 4, map.Map(w[2] & 0xFF, w[1] >> 24, (w[1] >> 16) & 0xFF));
                _Store16(out + 6, map.Map(w[2] >> 24, (w[2] >> 16) & 0xFF, (w[2] >> 8) & 0xFF));
            }
            for (; x < area.width; ++x, in += 3, out += 2)
                _Store16(out, map.Map(in[2], in[1], in[0]));
        }
        else
        {
            Uint32 x = 0;
            for (; x + 4 <= area.width; x += 4, in += 12, out += 16)
            {
                Uint32 words[3];
                std::memcpy(words, in, 12);
                _Store32(out, 0xFF000000u | words[0]);
                _Store32(out + 4, 0xFF000000u | words[0] >> 24 | words[1] << 8);
                _Store32(out + 8, 0xFF000000u | words[1] >> 16 | words[2] << 16);
                _Store32(out + 12, 0xFF000000u | words[2] >> 8);
            }
            for (; x < area.width; ++x, in += 3, out += 4)
                _Store32(out, 0xFF000000u | Uint32(in[2]) << 16 | Uint32(in[1]) << 8 | in[0]);
        }
    }
    return true;
}

// A 32-bit source pixel with its alpha widened to 8 bits; without alpha bits it is opaque.
Uint32 _SourcePixel(Uint32 alphaBits, const Uint8* at)
{
    Uint32 pixel = 0;
    std::memcpy(&pixel, at, 4);
    if (alphaBits == 0)
        return pixel | 0xFF000000u;
    if (alphaBits >= 8)
        return pixel;
    // Fewer alpha bits are widened by repeating them, as full alpha must stay full.
    Uint32 alpha = (pixel >> 24) & (0xFFu << (8 - alphaBits)) & 0xFF;
    for (Uint32 filled = alphaBits; filled < 8; filled += filled)
        alpha |= alpha >> filled;
    return (pixel & 0xFFFFFF) | alpha << 24;
}

} // namespace

bool KWConvertImageRows(const cKWImageRows& source, const cKWPixelArea& area, Uint32 rules,
                        cKWDitherScratch& ditherScratch)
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

namespace
{

// A pixel's channels as four bytes, blue lowest and alpha highest.
// A pixel's channels as four bytes, blue lowest and alpha highest. A 24-bit pixel that is not
// the last of its row is loaded as one word, the next pixel's first byte becoming alpha.
template <Uint32 tBits>
Uint32 _Channels(const Uint8* at, [[maybe_unused]] bool last, Uint32 alphaBits)
{
    if constexpr (tBits == 24)
    {
        Uint32 word = 0;
        if (last)
            word = Uint32(at[0]) | Uint32(at[1]) << 8 | Uint32(at[2]) << 16;
        else
            std::memcpy(&word, at, 4);
        return word | 0xFF000000u;
    }
    else
        return _SourcePixel(alphaBits, at);
}

// One row of the dither in the direction of tStep. Entry x + 1 of a row of terms belongs to
// pixel x; the entries of the next row are stored once the pixel after has added its share.
template <Uint32 tBits, int tStep>
void _DitherRow(const Uint8* in, Uint8* out, const Uint32* current, Uint32* next, Uint32 width,
                Uint32 alphaBits)
{
    const __m128i low4 = _mm_set1_epi8(0x0F);
    __m128i carried = _mm_setzero_si128();
    Uint32 behind = 0, below = 0;
    std::ptrdiff_t x = tStep > 0 ? 0 : std::ptrdiff_t(width) - 1;
    for (Uint32 i = 0; i < width; ++i, x += tStep)
    {
        const __m128i terms =
            _mm_add_epi8(_mm_cvtsi32_si128(static_cast<int>(current[x + 1])), carried);
        const Uint32 channels =
            _Channels<tBits>(in + x * (tBits / 8), x + 1 == std::ptrdiff_t(width), alphaBits);
        // The saturating add clamps each channel at 255.
        const __m128i sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(channels)),
                                          _mm_and_si128(_mm_srli_epi16(terms, 4), low4));
        const __m128i dropped = _mm_and_si128(sum, low4);
        carried = _mm_sub_epi8(_mm_slli_epi16(dropped, 3), dropped);
        const auto kept =
            static_cast<Uint32>(_mm_cvtsi128_si32(_mm_and_si128(_mm_srli_epi16(sum, 4), low4)));
        const Uint32 nibbles = kept | kept >> 4;
        _Store16(out + x * 2, (nibbles & 0xFF) | ((nibbles >> 8) & 0xFF00));
        const auto drop = static_cast<Uint32>(_mm_cvtsi128_si32(dropped));
        next[x + 1 - tStep] = behind + drop * 3;
        behind = below + drop * 5;
        below = drop;
    }
    next[x + 1 - tStep] = behind;
    next[x + 1] = below;
}

template <Uint32 tBits>
void _Dither(const cKWImageRows& source, const cKWPixelArea& area, cKWDitherScratch& scratch)
{
    const std::size_t rowTerms = static_cast<std::size_t>(area.width) + 2;
    scratch.assign(rowTerms * 2, 0);
    // The terms that reach a pixel, one byte per channel, add up to at most 16 x 15, so no byte
    // overflows into the next.
    Uint32* current = scratch.data();
    Uint32* next = current + rowTerms;
    for (Uint32 y = 0; y < area.height; ++y)
    {
        const Uint8* in = source.GetSourceRow(y, area.height);
        if (y % 2 == 0)
            _DitherRow<tBits, 1>(in, area.GetRow(y), current, next, area.width, source.alphaBits);
        else
            _DitherRow<tBits, -1>(in, area.GetRow(y), current, next, area.width, source.alphaBits);
        std::swap(current, next);
    }
}

} // namespace

void KWDitherRows(const cKWImageRows& source, const cKWPixelArea& area, cKWDitherScratch& scratch)
{
    if (source.bits == 24)
        _Dither<24>(source, area, scratch);
    else
        _Dither<32>(source, area, scratch);
}
