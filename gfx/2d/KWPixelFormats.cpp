/*
 * Packs 8-bit channels into pixel values of the bitmap formats and splits them again, choosing
 * shifts and masks by format code. The variants without alpha go through those with it, packing
 * with 255 or dropping the result, so each layout is written once for packing and once for
 * splitting; a change to one has to be matched in the other and in the colour mask.
 */
#include "gfx/2d/KWPixelFormats.h"

#include "resdb/cKWPixelFormat.h"

Uint32 KWPixelFormatColorMask(Uint32 code)
{
    switch (code)
    {
        case kKWPixelFormat_X1R5G5B5:
        case kKWPixelFormat_A1R5G5B5:
            return 0x7fff;
        case kKWPixelFormat_R5G6B5:
            return 0xffff;
        case kKWPixelFormat_A4R4G4B4:
            return 0xfff;
        case kKWPixelFormat_X8R8G8B8:
        case kKWPixelFormat_A8R8G8B8:
            return 0xffffff;
        default:
            return 0xffffffff;
    }
}

Uint32 KWMakeColor(Uint32 code, Uint8 red, Uint8 green, Uint8 blue)
{
    return KWMakeColorA(code, red, green, blue, 255);
}

Uint32 KWMakeColorA(Uint32 code, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha)
{
    // Widened to unsigned first, so that an alpha of 128 or more can be shifted up by 24 without
    // overflowing a signed int.
    const Uint32 r = red, g = green, b = blue, a = alpha;
    switch (code)
    {
        case kKWPixelFormat_X1R5G5B5:
        case kKWPixelFormat_A1R5G5B5:
            // Alpha keeps one bit: 128 sets bit 15 and 127 leaves it clear. The X format gets the
            // bit too.
            return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        case kKWPixelFormat_R5G6B5:
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        case kKWPixelFormat_A4R4G4B4:
            return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        case kKWPixelFormat_X8R8G8B8:
        case kKWPixelFormat_A8R8G8B8:
            return (a << 24) | (r << 16) | (g << 8) | b;
        default:
            return 0;
    }
}

bool KWSplitColor(Uint32 code, Uint32 value, Uint8& red, Uint8& green, Uint8& blue)
{
    Uint8 alpha = 0;
    return KWSplitColorA(code, value, red, green, blue, alpha);
}

bool KWSplitColorA(Uint32 code, Uint32 value, Uint8& red, Uint8& green, Uint8& blue, Uint8& alpha)
{
    Uint32 r = 0, g = 0, b = 0, a = 0;
    switch (code)
    {
        case kKWPixelFormat_X1R5G5B5:
        case kKWPixelFormat_A1R5G5B5:
            // A field of 16 widens to 128 | 4 = 132 and 31 to 248 | 7 = 255, so full intensity
            // survives the round trip.
            r = KWExpand5((value >> 10) & 31);
            g = KWExpand5((value >> 5) & 31);
            b = KWExpand5(value & 31);
            a = (value & 0x8000) ? 255 : 0;
            break;
        case kKWPixelFormat_R5G6B5:
            r = KWExpand5((value >> 11) & 31);
            g = KWExpand6((value >> 5) & 63);
            b = KWExpand5(value & 31);
            a = 255;
            break;
        case kKWPixelFormat_A4R4G4B4:
            r = KWExpand4((value >> 8) & 15);
            g = KWExpand4((value >> 4) & 15);
            b = KWExpand4(value & 15);
            a = (value >> 12) & 15;
            // Unlike the colours, 14 becomes 224 and not 238; packing 224 again still gives 14.
            a = a == 15 ? 255 : a << 4;
            break;
        case kKWPixelFormat_X8R8G8B8:
        case kKWPixelFormat_A8R8G8B8:
            r = (value >> 16) & 255;
            g = (value >> 8) & 255;
            b = value & 255;
            // For the X format the top byte is reported as stored, so a pixel with 0 there reads
            // as alpha 0.
            a = value >> 24;
            break;
        default:
            return false;
    }
    red = static_cast<Uint8>(r);
    green = static_cast<Uint8>(g);
    blue = static_cast<Uint8>(b);
    alpha = static_cast<Uint8>(a);
    return true;
}
