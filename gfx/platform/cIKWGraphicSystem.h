#pragma once

#include "util/cIKWUnknown.h"

struct cKWPixelFormat;

constexpr Uint32 kKWGraphicSystem_SystemServiceID = 0xc416025c;
constexpr Uint32 kKWGraphicSystemIID = 0x0073283c;

// The graphics system service through which the game reaches the display. Declared with the
// operations called so far; the service itself comes with the graphics drivers.
class cIKWGraphicSystem : public cIKWUnknown
{
public:
    // The display bitmap's pixel format; {1, 16} while there is no display bitmap.
    virtual void GetPixelFormat(cKWPixelFormat* out) = 0;
};

// The graphics system service, asked once and kept without a reference; null while no such
// service is registered.
cIKWGraphicSystem* KWGetCachedGraphicSystem();
