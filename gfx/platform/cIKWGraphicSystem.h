#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
struct cKWPixelFormat;

constexpr Uint32 kKWGraphicSystem_SystemServiceID = 0xc416025c;
constexpr Uint32 kKWGraphicSystemIID = 0x0073283c;

// The graphics system service through which the game reaches the display. Declared with the
// operations called so far; the service itself comes with the graphics drivers.
class cIKWGraphicSystem : public cIKWUnknown
{
public:
    // A new, empty memory bitmap with one reference; false when none can be made.
    virtual bool CreateBitmap(cIKWBitmap** out) = 0;
    // The display bitmap's pixel format; {1, 16} while there is no display bitmap.
    virtual void GetPixelFormat(cKWPixelFormat* out) = 0;
    // A pixel value of the display bitmap into 8-bit channels; false without a display bitmap.
    virtual bool SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) = 0;
    // Width, height and bits per pixel of the current screen mode.
    virtual void GetDesktopMode(Uint32 out[3]) = 0;
    // Bytes of video memory (kind 2) or texture memory (kind 0).
    virtual Uint32 GetTotalVideoMemory(Uint32 kind) = 0;
};

// The graphics system service, asked once and kept without a reference; null while no such
// service is registered.
cIKWGraphicSystem* KWGetCachedGraphicSystem();
