#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWWinFlatRectCID = 0xc2afa76e;
constexpr Uint32 kKWWinFlatRectIID = 0xc2afa76f;

// Flat rectangle styles: the edges drawn, the bevel presets and no fill.
constexpr Uint8 kKWWinFlatRectLeft = 0x01;
constexpr Uint8 kKWWinFlatRectTop = 0x02;
constexpr Uint8 kKWWinFlatRectRight = 0x04;
constexpr Uint8 kKWWinFlatRectBottom = 0x08;
constexpr Uint8 kKWWinFlatRectRaised = 0x10;
constexpr Uint8 kKWWinFlatRectSunken = 0x20;
constexpr Uint8 kKWWinFlatRectNoFill = 0x40;

// The flat rectangle's own interface. Declared with the operations called so far, in its slot
// order; the control itself comes with the controls.
class cIKWWinFlatRect : public cIKWUnknown
{
public:
    // Edges 0 left, 1 top, 2 right, 3 bottom; another edge changes nothing.
    virtual void SetEdgeColor(Uint32 edge, Uint8 red, Uint8 green, Uint8 blue) = 0;
    // Another edge leaves the outputs alone.
    virtual void GetEdgeColor(Uint32 edge, Uint8& red, Uint8& green, Uint8& blue) = 0;
    // The raised and sunken presets take their edge colours from the window builder.
    virtual bool SetStyle(Uint8 style) = 0;
    virtual Uint32 GetStyle() = 0;
};
