#pragma once

#include "util/KWRect.h"
#include "util/PXTypes.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIVYRLotConfiguration;
struct cVYRLotObject;

// The top-down plan of a lot configuration: a grey ground, the lot's cells with a raised slab
// edge, one half-transparent rectangle per lot object with marks for its centre, facing,
// mirroring, foundation and elevation, and the fences in red. Positions are world units from the
// lot's corner (16 to a cell); the plan shows scale world units per pixel.

constexpr Float32 kVYRLotCellSize = 16.0f;
// The slab edge and the fitting margin around the lot, in pixels.
constexpr Sint32 kVYRLotPlanMargin = 7;

// trunc(world / scale), held inside the signed 32-bit range: exemplar values beyond it, and
// NaN (as 0), would otherwise make the conversion undefined.
Sint32 VYRLotPlanPixel(Float32 world, Float32 scale);
// (0, 0) to the lot's far corner in pixels.
void VYRGetLotPixelRect(const cIVYRLotConfiguration* lot, Float32 scale, KWRect& out);
// The elevation mark: "+%.1f" above the ground, the value with its one minus sign below it,
// empty on the ground.
void VYRLotElevationLabel(Float32 y, cIKWString& out);
// The kind's colour as red, green and blue.
void VYRLotObjectColour(Uint8 kind, Uint8& red, Uint8& green, Uint8& blue);

void VYRDrawLotObject(cIKWBitmap* image, const cIVYRLotConfiguration* lot, Float32 scale,
                      const cVYRLotObject& object, bool current, cIKWFont* font);
// The whole plan; the current object is drawn highlighted. The font may be null.
void VYRDrawLotPlan(cIKWBitmap* image, cIVYRLotConfiguration* lot, Float32 scale,
                    const cVYRLotObject* current, cIKWFont* font);
