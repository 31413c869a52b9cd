#pragma once

#include "util/cIKWUnknown.h"

class cIKWGDriver;

constexpr Uint32 kKWGraphicDriverHostIID = 0xc47b747c;

// The display's pixel layout: the flags word holds the display's bits per pixel in bits 0 to 5,
// then the alpha, red, green and blue masks.
struct KWDisplayPixelLayout
{
    Uint32 flags = 0;
    Uint32 masks[4] = {};
    Uint32 reserved[3] = {};
};

// The graphics system's second face, towards the graphics drivers. Declared with the
// operations called so far.
class cIKWGraphicDriverHost : public cIKWUnknown
{
public:
    // The active driver; no reference added.
    virtual cIKWGDriver* GetDriver() = 0;
    virtual void GetDisplayPixelLayout(KWDisplayPixelLayout& out) = 0;
};
