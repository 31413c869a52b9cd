#pragma once

#include "util/PXTypes.h"

// A rectangle of signed 32-bit bounds. Drawing code reads right and bottom as exclusive; cell
// code uses the same four words as the inclusive cell rectangle x1, z1, x2, z2.
struct KWRect
{
    Sint32 left = 0;
    Sint32 top = 0;
    Sint32 right = 0;
    Sint32 bottom = 0;
};

struct KWPoint
{
    Sint32 x = 0;
    Sint32 y = 0;
};

// right <= left or bottom <= top.
bool KWRectIsEmpty(const KWRect& rect);
// All four edges inclusive.
bool KWRectContainsPoint(const KWRect& rect, Sint32 x, Sint32 y);
bool KWRectContainsPointInclusive(const KWRect& rect, const KWPoint& point);
// Left and top edges inside, right and bottom outside: the hit test of windows and page boxes.
bool KWRectContainsPointHalfOpen(const KWRect& rect, Sint32 x, Sint32 y);
// Whether inner lies wholly inside outer, edges inclusive.
bool KWRectContainsRect(const KWRect& inner, const KWRect& outer);
bool KWRectEquals(const KWRect& a, const KWRect& b);
// The overlap of two rectangles with inclusive bounds; no overlap zeroes the result and gives
// false.
bool KWIntersectRects(KWRect& rect, const KWRect& other);
bool KWIntersectRects(KWRect& out, const KWRect& a, const KWRect& b);
// The bounding rectangle of both, with no special case for empty ones.
void KWUnionRects(KWRect& out, const KWRect& a, const KWRect& b);
void VYRUnionRect(KWRect& out, const KWRect& a, const KWRect& b);
// Grows out to the bounding rectangle of out and other; false when the result is empty.
bool VYRUnionRect(KWRect& out, const KWRect& other);
bool PXPairEqual(const KWPoint& a, const KWPoint& b);

// Clips a segment in place to the box whose four bounds are all inclusive; false when no part of
// the segment lies in it.
bool PXClipLine(Sint32* x0, Sint32* y0, Sint32* x1, Sint32* y1, Sint32 left, Sint32 top,
                Sint32 right, Sint32 bottom);

// Clips a blit's destination against a target whose bounds are given, and then against the clip
// rectangle when there is one, moving the source by the same amounts. Right and bottom are
// exclusive. False as soon as the destination becomes empty.
bool PXClipBlitRect(const KWRect& bounds, KWRect& source, KWRect& destination, const KWRect* clip);

// Clips a scaled blit's destination to a target of the given size and the clip rectangle and
// moves the source in proportion; false when nothing remains to draw.
bool PXClipScaledBlitRect(Sint32 width, Sint32 height, KWRect& source, KWRect& destination,
                          const KWRect* clip);
