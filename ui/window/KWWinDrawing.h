#pragma once

#include "util/PXTypes.h"

class cIKW2DDrawContext;
class cIKWBitmap;
class cIKWFont;
class cIKWString;
struct KWRect;

// The window builder's text that ends a line cut to its box.
constexpr Uint32 kKWWinTruncationSuffixText = 0x5377be31;

// A line of text in a box of one line (lower than two of the font's lines) that is too wide for
// it is cut and ends in the window builder's truncation suffix, so that it neither runs on under
// itself nor out of its box; a taller box keeps the whole text. True when the text was cut.
bool KWWinCutToOneLine(cIKWFont& font, cIKWString& text, const KWRect& box);

// Draws the part of the image made of three by three cells the size of cornerCell, from
// cornerCell's corner, over dest: the corner cells unscaled in dest's corners, the edge cells
// repeated along the edges and, with fillCentre, the centre cell repeated over the middle.
// Nothing for an empty cell.
void KWDrawImageNineGrid(cIKW2DDrawContext* context, cIKWBitmap* image, const KWRect* cornerCell,
                         const KWRect* dest, bool fillCentre);

// The outline of rect, width pixels wide on its inside, in the colour (0xAARRGGBB).
void KWDrawFrameRect(cIKW2DDrawContext* context, const KWRect* rect, Uint32 color, Uint32 width);

// Fills rect with the opaque colour (0x00RRGGBB) and edges it inside with one pixel each of a
// lighter and a darker shade: light on the top and left when raised, on the bottom and right when
// sunken. The last argument is not used.
void KWDrawBevelBox(cIKW2DDrawContext* context, const KWRect* rect, Uint32 color, bool raised,
                    Uint32 unused);

// A one-pixel frame just inside rect: the light colour on the top and left, the dark one on the
// bottom and right (both 0xAARRGGBB).
void KWDrawFrame3D(cIKW2DDrawContext* context, const KWRect* rect, Uint32 light, Uint32 dark);

// Brackets a font's own writing of a window's surface: the context's pending work is flushed, its
// renderer lets go of the pixels, and its origin (the window's corner) is lifted meanwhile. The
// controls give the font the surface's coordinates, and a glyph renderer that honours the
// origin would otherwise move the text a second time, out of a window drawn in its parent's
// surface.
class cKWFontDrawScope
{
public:
    explicit cKWFontDrawScope(cIKW2DDrawContext* context);
    ~cKWFontDrawScope();
    cKWFontDrawScope(const cKWFontDrawScope&) = delete;
    cKWFontDrawScope& operator=(const cKWFontDrawScope&) = delete;

private:
    cIKW2DDrawContext* mpContext;
    Sint32 mOriginX = 0;
    Sint32 mOriginY = 0;
};
