#include "resdb/cKWPixelArea.h"

#include "resdb/cKWColorMap.h"
#include "util/cPXPixelFormat.h"

#include <cstring>

Uint32 cKWPixelArea::GetPixel(Uint32 x, Uint32 y) const
{
    if (x >= width || y >= height)
        return 0;
    const Uint32 bytes = format.GetBytesPerPixel();
    const Uint8* at = GetRow(y) + static_cast<std::size_t>(x) * bytes;
    if (bytes == 2)
    {
        Uint16 value = 0;
        std::memcpy(&value, at, 2);
        return value;
    }
    if (bytes == 4)
    {
        Uint32 value = 0;
        std::memcpy(&value, at, 4);
        return value;
    }
    return bytes ? *at : 0;
}

void cKWPixelArea::SetPixel(Uint32 x, Uint32 y, Uint32 value)
{
    if (x >= width || y >= height)
        return;
    const Uint32 bytes = format.GetBytesPerPixel();
    Uint8* at = GetRow(y) + static_cast<std::size_t>(x) * bytes;
    if (bytes == 2)
    {
        const auto word = static_cast<Uint16>(value);
        std::memcpy(at, &word, 2);
    }
    else if (bytes == 4)
        std::memcpy(at, &value, 4);
    else if (bytes == 1)
        *at = static_cast<Uint8>(value);
}

Uint32 cKWPixelArea::MapRGB(Uint8 red, Uint8 green, Uint8 blue) const
{
    return cKWColorMap(format.GetChannels()).Map(red, green, blue);
}

void cKWPixelArea::UnmapRGB(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const
{
    cKWColorMap(format.GetChannels()).Unmap(value, red, green, blue);
}
