#pragma once

#include "gfx/2d/cIKWBitmap.h"
#include "util/KWRect.h"

class cIKWBitmap;
class cIKWFont;
class cPXString;

// Drawing and arithmetic the chart kinds share. Colours are 0x00RRGGBB; rectangles have
// exclusive right and bottom unless a function says otherwise.

// A float or double to int32, truncated towards zero; values beyond int32 saturate and NaN is
// 0, so that data far outside an axis range still lands on a defined pixel.
Sint32 KWChartTrunc(double value);
// The step moves v on: positive and large enough to change it.
bool KWChartStepAdvances(float v, float step);
// Neither NaN nor infinite.
bool KWChartIsFinite(float value);

// A font of the first family that the font service has, else of the second; null when neither
// is there. The caller holds one reference.
cIKWFont* KWChartCreateFont(const char* first, const char* second, Uint32 size);
Sint32 KWChartFontHeight(cIKWFont* font);
Sint32 KWChartTextWidth(cIKWFont* font, const cPXString& text);
// Text in the rectangle with the alignment code (0 left, 1 centre, 2 right), in the colour or
// the font's own for kKWChartNoColor.
void KWChartDrawText(cIKWFont* font, cIKWBitmap* surface, const KWRect& rect, const cPXString& text,
                     Sint32 align, Uint32 color);
// Text with its top-left corner at (x, y).
void KWChartDrawTextAt(cIKWFont* font, cIKWBitmap* surface, Sint32 x, Sint32 y,
                       const cPXString& text, Uint32 color);

// The marker glyph centred on the point, in the colour: the line and point graphs' markers.
void KWChartDrawMarker(cIKWFont* font, cIKWBitmap* surface, const KWPoint& centre, char marker,
                       Uint32 color);
// The font the markers are drawn with when none is set; null when the font service has none.
cIKWFont* KWChartCreateMarkerFont();

// The surface's pixel value of a colour.
Uint32 KWChartPixel(cIKWBitmap* surface, Uint32 color);
// rect filled with the pixel value where it lies on the surface; false when nothing of it does.
bool KWChartFillOnSurface(cIKWBitmap* surface, Uint32 pixel, const KWRect& rect);
// The outline of rect (right and bottom inclusive), width pixels thick inside it.
void KWChartOutline(cIKWBitmap* surface, const KWRect& rect, Uint32 pixel, Sint32 width);

// The source copied with its top-left corner at (x, y), turned by the angle in degrees
// (90 counter-clockwise, 180, 270 clockwise; any other angle copies upright); pixels of the
// source's colour key are left out, and whatever falls outside the target is cut off. Both
// surfaces must have the same depth of 8, 16 or 32 bits; false otherwise.
bool KWChartRotatedCopy(cIKWBitmap* source, cIKWBitmap* target, Sint32 x, Sint32 y, Sint32 angle);
// The target pixels under the shade picture placed at (x, y) darkened below 125, kept up to
// 131 and lightened from 132, each channel on its own; 16- and 32-bit targets only.
bool KWChartShade(cIKWBitmap* target, cIKWBitmap* shade, Sint32 x, Sint32 y);

// The ellipse inscribed in rect filled, and its one-pixel outline.
void KWChartFillEllipse(cIKWBitmap* surface, const KWRect& rect, Uint32 pixel);
void KWChartEllipseOutline(cIKWBitmap* surface, const KWRect& rect, Uint32 pixel);

// Opens a bracket on the surface unless one is open already, and closes what it opened.
class cKWChartBracket
{
public:
    cKWChartBracket(cIKWBitmap* surface, Uint32 flags) : mpSurface(surface), mFlags(flags)
    {
        if (!surface)
            return;
        if (surface->IsLocked())
            mOk = true;
        else
            mOk = mOpened = surface->Lock(flags);
    }
    ~cKWChartBracket()
    {
        if (mOpened)
            mpSurface->Unlock(mFlags);
    }
    cKWChartBracket(const cKWChartBracket&) = delete;
    cKWChartBracket& operator=(const cKWChartBracket&) = delete;
    bool Ok() const { return mOk; }

private:
    cIKWBitmap* mpSurface;
    Uint32 mFlags;
    bool mOk = false;
    bool mOpened = false;
};
