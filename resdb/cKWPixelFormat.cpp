#include "resdb/cKWPixelFormat.h"

#include "util/cPXPixelFormat.h"

Uint32 cKWPixelFormat::BitsOf(Uint32 formatCode)
{
    if (formatCode == kKWPixelFormat_A8)
        return 8;
    if (formatCode >= kKWPixelFormat_Default16 && formatCode <= kKWPixelFormat_A4R4G4B4)
        return 16;
    if (formatCode == kKWPixelFormat_X8R8G8B8 || formatCode == kKWPixelFormat_A8R8G8B8)
        return 32;
    return 0;
}

cPXPixelFormat cKWPixelFormat::GetChannels() const
{
    cPXPixelFormat channels;
    channels.Set(code);
    return channels;
}
