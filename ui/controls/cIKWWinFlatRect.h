#pragma once

#include "util/KWRect.h"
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

class cIKWWin;

// Scheme colours of the raised and sunken presets.
constexpr Uint32 kKWSchemeColorFrameDark = 0xa8963fad;
constexpr Uint32 kKWSchemeColorFrameLight = 0x08963faf;

// The flat rectangle's own interface, in its slot order. Fill colours are the window's.
class cIKWWinFlatRect : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual void SetFillColorPixel(Uint32 pixel) = 0;
    virtual void SetFillColor(Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual Uint32 GetFillColorPixel() = 0;
    virtual void GetFillColorRGB(Uint8& red, Uint8& green, Uint8& blue) = 0;
    virtual void SetAllEdgeColorsPixel(Uint32 pixel) = 0;
    virtual void SetAllEdgeColors(Uint8 red, Uint8 green, Uint8 blue) = 0;
    // Edges 0 left, 1 top, 2 right, 3 bottom; another edge changes nothing.
    virtual void SetEdgeColor(Uint32 edge, Uint8 red, Uint8 green, Uint8 blue) = 0;
    // Another edge leaves the outputs alone.
    virtual void GetEdgeColor(Uint32 edge, Uint8& red, Uint8& green, Uint8& blue) = 0;
    // The raised and sunken presets take their edge colours from the window builder.
    virtual bool SetStyle(Uint8 style) = 0;
    virtual Uint32 GetStyle() = 0;
    virtual bool HasStyle(Uint32 mask) = 0;
    virtual void SetEdgeColorsPixel(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) = 0;
    virtual void GetEdgeColorsPixel(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) = 0;
    // Follows the rectangle's edges as the fit mode says: 3 the right, 4 the bottom, 5 the left
    // and right; 0, 1, 2 and 6 keep the area. False for another mode.
    virtual bool FitToRect(const KWRect& rect) = 0;
    virtual bool SetFitMode(Uint8 mode) = 0;
    virtual Uint32 GetFitMode() = 0;
};
