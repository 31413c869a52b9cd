#include "ui/services/KWMovieColor.h"

#include <algorithm>

namespace
{

// Input tables pack three 9-bit channel contributions (red 23-31, green 11-19, blue 0-8) so that a
// sum of three never carries between fields; the clamp tables turn each field into a channel.
struct sMovieColorTables
{
    Uint32 y[128];
    Uint32 cb[128];
    Uint32 cr[128];
    Uint32 red[314];
    Uint32 green[270];
    Uint32 blue[362];
    bool built = false;
};

sMovieColorTables gMovieColor;

// The factors are single-precision values multiplied in extended precision, cut toward zero.
Sint32 _MovieScaled(float factor, long double c)
{
    return static_cast<Sint32>(static_cast<long double>(factor) * c);
}

Uint32 _MovieClampChannel(Sint32 k, Sint32 base)
{
    return static_cast<Uint32>(std::clamp(2 * k + base, 0, 255));
}

// The sum of the pixel's three table entries; its channel indices follow.
inline Uint32 _MovieSum(Uint8 y, Uint8 cb, Uint8 cr)
{
    return gMovieColor.y[y & 0x7f] + gMovieColor.cb[cb & 0x7f] + gMovieColor.cr[cr & 0x7f];
}

inline Uint32 _MoviePixel(Uint32 sum, Uint32 d)
{
    return gMovieColor.red[(sum >> 23) + d] + gMovieColor.green[((sum >> 11) & 0x1ff) + d] +
           gMovieColor.blue[(sum & 0x1ff) + d];
}

constexpr Uint8 kMovieDither[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};

} // namespace

void BuildColorTables(Uint32 bitsPerPixel)
{
    sMovieColorTables& t = gMovieColor;
    for (Sint32 i = 0; i < 128; ++i)
    {
        const long double c = static_cast<long double>(i - 64) + 0.5L;
        t.y[i] = 0x2C821871u + static_cast<Uint32>(i) * 0x00800801u;
        t.cb[i] = ((static_cast<Uint32>(_MovieScaled(-0.3441f, c)) & 0x1ff) << 11) +
                  (static_cast<Uint32>(_MovieScaled(1.772f, c)) & 0x1ff);
        t.cr[i] = ((static_cast<Uint32>(_MovieScaled(-0.7141f, c)) & 0x1ff) -
                   (static_cast<Uint32>(_MovieScaled(-1.402f, c)) << 12))
                  << 11;
    }
    const bool sixteen = bitsPerPixel == 16;
    for (Sint32 k = 0; k < 314; ++k)
    {
        const Uint32 v = _MovieClampChannel(k, -185);
        t.red[k] = sixteen ? ((v >> 3) + 32) * 0x04000400u : 0xFF000000u + (v << 16);
    }
    for (Sint32 k = 0; k < 270; ++k)
    {
        const Uint32 v = _MovieClampChannel(k, -141);
        t.green[k] = sixteen ? (v >> 3) * 0x00200020u : v << 8;
    }
    for (Sint32 k = 0; k < 362; ++k)
    {
        const Uint32 v = _MovieClampChannel(k, -233);
        t.blue[k] = sixteen ? (v >> 3) * 0x00010001u : v;
    }
    t.built = true;
}

bool KWMovieColorTablesBuilt()
{
    return gMovieColor.built;
}

void ConvertRow32(const Uint8* source, Uint32* dest, Sint32 pairs)
{
    for (Sint32 p = 0; p < pairs; ++p, source += 4)
    {
        *dest++ = _MoviePixel(_MovieSum(source[3], source[1], source[0]), 4);
        *dest++ = _MoviePixel(_MovieSum(source[2], source[1], source[0]), 4);
    }
}

void ConvertRow16(const Uint8* source, Uint16* dest, Sint32 pairs, Uint32 row)
{
    if (pairs <= 0)
        return;
    const Uint8* d = kMovieDither[row & 3];
    // Four pixels a step; each 16-bit table entry holds its channel in both halves, so the left
    // pixel reads the low half and the right pixel the high half.
    for (Sint32 step = 0; step < pairs / 2; ++step, source += 8, dest += 4)
        for (Sint32 half = 0; half < 2; ++half)
        {
            const Uint8* pair = source + 4 * half;
            const Uint32 left = _MoviePixel(_MovieSum(pair[3], pair[1], pair[0]), d[2 * half]);
            const Uint32 right =
                _MoviePixel(_MovieSum(pair[2], pair[1], pair[0]), d[2 * half + 1]);
            dest[2 * half] = static_cast<Uint16>(left & 0xffff);
            dest[2 * half + 1] = static_cast<Uint16>(right >> 16);
        }
}
