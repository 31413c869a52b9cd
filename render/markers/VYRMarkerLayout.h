#pragma once

#include "util/KWRect.h"

#include <vector>

// Where screen-space markers go: around their building, inside the view's border and clear of
// the windows and of the other markers of their class.

struct cVYRMarkerObstacle
{
    KWRect rect;
    // 255 for windows and the view itself; else the class of the marker that took the place.
    Uint8 kind = 255;
};

constexpr Sint32 kVYRMarkerSquare = 42;
constexpr Sint32 kVYRMarkerBorder = 32;
constexpr Uint8 kVYRMarkerWindowClass = 255;

// The screen-space class of a marker kind: 1 for kinds 0 to 3, 2 for 4 and 5, 3 for 6.
Uint8 VYRMarkerClass(Uint32 kind);
// The n-th marker (from 1) of a building, on a 50-pixel circle around its projected position.
KWRect VYRMarkerBuildingSquare(Float32 x, Float32 y, Uint32 n);
// Shifts a rectangle lying partly outside the bounds back in; true when it needed no shift.
bool VYRMarkerPinInside(KWRect& rect, const KWRect& bounds);
// A free place for the square, searched towards the bounds' centre; the square itself when
// none is found. The place taken joins the list with the class.
KWRect VYRMarkerFindPlace(const KWRect& square, const KWRect& bounds,
                                  std::vector<cVYRMarkerObstacle>& taken, Uint8 kind);
// The icon's corners (x, y; top left, bottom left, bottom right, top right) turned so that its
// lower edge faces the object.
void VYRMarkerIconCorners(Float32 centreX, Float32 centreY, Float32 objectX, Float32 objectY,
                          Float32 (&corners)[4][2]);
