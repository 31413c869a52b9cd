#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWWin;

constexpr Uint32 kKWWinOutlineCID = 0x4303e5b6;
constexpr Uint32 kKWWinOutlineIID = 0xe303e5ae;

// Outline styles: the frame's look, the polygon mode and the fill.
constexpr Uint32 kKWWinOutlineFlat = 0x1;
constexpr Uint32 kKWWinOutlineSunken = 0x2;
constexpr Uint32 kKWWinOutlineRaised = 0x4;
constexpr Uint32 kKWWinOutlinePolygon = 0x10;
constexpr Uint32 kKWWinOutlineFill = 0x20;

// A frame drawn along the window's rectangle or along a polygon of points, in its slot order.
// Colours: 0 the window's fill, 1 dark, 2 light.
class cIKWWinOutline : public cIKWUnknown
{
public:
    struct sPoint
    {
        Sint32 x = 0;
        Sint32 y = 0;
    };

    // Replaces the whole style word, the polygon bit included.
    virtual void SetStyle(Uint32 style) = 0;
    virtual Uint32 GetStyle() = 0;
    // Another index changes nothing.
    virtual void SetColor(Sint32 which, Uint8 red, Uint8 green, Uint8 blue) = 0;
    // Another index leaves the outputs alone.
    virtual void GetColor(Sint32 which, Uint8& red, Uint8& green, Uint8& blue) = 0;
    virtual Uint32 GetFillPixel() = 0;
    virtual void SetFillPixel(Uint32 pixel) = 0;
    virtual void SetDarkPixel(Uint32 pixel) = 0;
    virtual Uint32 GetDarkPixel() = 0;
    virtual Uint32 GetLightPixel() = 0;
    virtual void SetLightPixel(Uint32 pixel) = 0;
    // Keeps the points from the topmost (then leftmost) one on and turns polygon mode on; with
    // sizeToFit the window takes the points' largest x and y (never shrinking unless exact).
    virtual bool SetPoints(Sint32 count, const sPoint* points, bool sizeToFit, bool exact) = 0;
    virtual void SizeToBounds(bool exact) = 0;
    virtual void GetBounds(KWRect& out) = 0;
    // The polygon's points, or the four corners of the window's rectangle outside polygon mode.
    virtual Sint32 GetPointCount() = 0;
    virtual bool GetPoints(sPoint* out) = 0;
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
};
