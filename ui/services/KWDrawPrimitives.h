#pragma once

#include "util/PXTypes.h"

class cIKW2DDrawContext;
class cIKWBitmap;
struct KWRect;

// Stateless drawing helpers of the controls and windows. Rectangles have exclusive right and
// bottom unless a function says otherwise; colours are 0xAARRGGBB and come out opaque.

// Each channel moved by delta and held inside 0..255, as an opaque colour.
Uint32 AdjustColor(Uint8 red, Uint8 green, Uint8 blue, Sint32 delta);

// A frame thickness pixels wide just inside rect, whose right and bottom are inclusive.
void DrawThickFrame(cIKW2DDrawContext* context, const KWRect* rect, Uint32 color, Uint32 thickness);
// One-pixel edges inside rect: light on the top and left (owning the top-left, top-right and
// bottom-left corners), dark on the bottom and right.
void DrawBevel(cIKW2DDrawContext* context, const KWRect* rect, Uint32 light, Uint32 dark);
// rect filled with the colour and bevelled with it shaded by 56: light at the top and left when
// raised, dark there when sunken.
void Draw3DBox(cIKW2DDrawContext* context, const KWRect* rect, Uint8 red, Uint8 green, Uint8 blue,
               bool raised);
// The same from a 0x00RRGGBB colour.
void Draw3DBoxColor(cIKW2DDrawContext* context, const KWRect* rect, Uint32 color, bool raised);

// The four edges of rect as lines of the width through the surface's line drawing, inside the
// rectangle; false at the first edge that fails (also for an empty rectangle).
bool KWDrawRectOutline(cIKWBitmap* surface, const KWRect& rect, Uint32 color, Sint32 width);
// The source area scaled into the destination area, nearest neighbour, cut to the destination
// and the clip (which may be null). False for an empty area or a source area reaching outside the
// source; nothing is drawn then. A destination with a draw context draws through it.
bool KWBlitBitmap(cIKWBitmap* destination, cIKWBitmap* source, const KWRect* sourceRect,
                  const KWRect* destRect, const KWRect* clip);
// The source area repeated over the destination area, the first tile moved by the offsets, cut
// to the destination and the clip. A one-pixel source area fills with that pixel's colour, or
// draws nothing when it is the source's colour key; false when that pixel lies outside the source
// or the source area is empty.
bool KWDrawTiled(cIKWBitmap* destination, cIKWBitmap* source, const KWRect* sourceRect,
                 const KWRect* destRect, Sint32 offsetX, Sint32 offsetY, const KWRect* clip);
// The three by three cells of the source, cell being the top-left one, as a frame over destRect:
// corners once, edges repeated along the sides and, with fillCentre, the centre repeated inside.
bool DrawNineCellFrame(cIKWBitmap* destination, cIKWBitmap* source, const KWRect* cell,
                       const KWRect* destRect, bool fillCentre);
// The same through a context, drawn in the source's tint (opaque white without one).
void DrawNineCellFrameOnContext(cIKW2DDrawContext* context, cIKWBitmap* source, const KWRect* cell,
                                const KWRect* destRect, bool fillCentre);

// Four-connected flood fill from (x, y) with the raw pixel value; 32-bit pixels are compared on
// their low 24 bits. False only for a depth other than 8, 16, 24 or 32 bits.
bool KWDrawOnSurface(cIKWBitmap* image, Sint32 x, Sint32 y, Uint32 value);
// A circle of diameter x2 - x1 in the square from (x1, y1) on a 16-bit image: the outline for
// thickness 1, a ring for a thickness below the radius, the disc from the radius on. y2 is not
// read. False for thickness 0, a square beyond 4096 pixels from the origin, x2 < x1, or an image
// that is not 16-bit.
bool KWDrawEllipse(cIKWBitmap* image, Sint32 x1, Sint32 y1, Sint32 x2, Sint32 y2, Uint16 color,
                   Uint32 thickness);
