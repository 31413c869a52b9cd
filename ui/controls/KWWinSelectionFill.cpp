#include "ui/controls/KWWinSelectionFill.h"

#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cKWPixelFormat.h"

namespace
{

// Whether the pixel is the surface's key, by the key's format code.
bool _IsKey(cIKWBitmap* surface, Uint32 native, Uint32& code)
{
    Uint32 key = 0;
    if (!surface || !surface->GetColorKey(key))
        return false;
    cKWPixelFormat format;
    surface->GetPixelFormat(&format);
    code = format.code;
    const Uint32 mask = KWPixelFormatColorMask(code);
    return ((native ^ key) & mask) == 0;
}

} // namespace

Uint32 KWWinVisibleFillNative(cIKWBitmap* surface, Uint32 native)
{
    Uint32 code = 0;
    // Bit 0 is the lowest bit of blue in every pixel form with a key.
    return _IsKey(surface, native, code) ? native ^ 1 : native;
}

Uint32 KWWinVisibleFillARGB(cIKWBitmap* surface, Uint32 argb)
{
    Uint32 code = 0;
    cKWPixelFormat format;
    if (!surface)
        return argb;
    surface->GetPixelFormat(&format);
    const Uint32 native =
        KWMakeColor(format.code, Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb));
    if (!_IsKey(surface, native, code))
        return argb;
    Uint8 red = 0, green = 0, blue = 0;
    if (!KWSplitColor(code, native ^ 1, red, green, blue))
        return argb;
    return (argb & 0xff000000) | (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
}
