/*
 * Draws a lot seen from above into a bitmap. VYRDrawLotPlan locks and clears the image, then
 * _DrawLotPlanContents lays down the cell grid, the slab edge, the objects through
 * VYRDrawLotObject and last the fence lines, so later parts cover earlier ones. World positions
 * become pixels in VYRLotPlanPixel and are then limited by _LotPlanOnImage. VYRDrawLotObject takes
 * no lock itself and relies on its caller's.
 */
#include "editors/lots/VYRLotPlan.h"

#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/effects/KW2DDrawing.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/services/KWDrawPrimitives.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Float32 kLotPlanAlpha = 0.5f;
// Drawing into the image as a writer: the views that show it see the new pixels.
constexpr Uint32 kLotPlanDrawMode = 0x8001;
// Labels are drawn with their point as the text's anchor.
constexpr Uint32 kLotPlanTextFlags = 0x8000000;

Uint32 _LotPlanColour(cIKWBitmap* image, Uint8 red, Uint8 green, Uint8 blue)
{
    return image->MakeColor(red, green, blue);
}

Uint32 _LotPlanKindColour(cIKWBitmap* image, Uint8 kind)
{
    Uint8 red = 0, green = 0, blue = 0;
    VYRLotObjectColour(kind, red, green, blue);
    return _LotPlanColour(image, red, green, blue);
}

void _LotPlanLine(cIKWBitmap* image, Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 colour)
{
    image->DrawLine(x0, y0, x1, y1, colour, 1);
}

// A point far off the image is moved to just beyond its edge: nothing visible changes, and the
// drawing code's arithmetic on it stays in range.
Sint32 _LotPlanOnImage(cIKWBitmap* image, Sint32 value)
{
    constexpr Sint32 kBeyond = 64;
    // The longer side serves both axes, so callers need not say which one they pass: an image of
    // 200 by 100 limits x and y alike to -64 to 264.
    const Sint32 far =
        static_cast<Sint32>(std::max(image->GetWidth(), image->GetHeight())) + kBeyond;
    return std::clamp(value, -kBeyond, far);
}

void _LotPlanSquare(cIKWBitmap* image, Sint32 x, Sint32 y, Uint32 colour)
{
    const KWRect square{x - 1, y - 1, x + 2, y + 2};
    image->FillRect(colour, &square, nullptr);
}

} // namespace

// The scale is world units per pixel, and fractions are cut towards 0: 10 at scale 4 gives 2, and
// -10 gives -2. The limits are tested before the cast, which is undefined for a double outside the
// Sint32 range; a scale of 0 thus ends at a limit, or at 0 for 0 / 0.
Sint32 VYRLotPlanPixel(Float32 world, Float32 scale)
{
    const double pixels = static_cast<double>(world) / static_cast<double>(scale);
    if (std::isnan(pixels))
        return 0;
    if (pixels >= static_cast<double>(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    if (pixels <= static_cast<double>(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(pixels);
}

// Without a lot both sizes stay 0 and the rectangle is empty. The result is not limited to the
// image; the drawing code does that itself.
void VYRGetLotPixelRect(const cIVYRLotConfiguration* lot, Float32 scale, KWRect& out)
{
    Uint32 sizeX = 0, sizeZ = 0;
    if (lot)
        lot->GetSize(sizeX, sizeZ);
    out = {0, 0, VYRLotPlanPixel(kVYRLotCellSize * sizeX, scale),
           VYRLotPlanPixel(kVYRLotCellSize * sizeZ, scale)};
}

void VYRLotElevationLabel(Float32 y, cIKWString& out)
{
    cPXString text;
    // A height of 0 leaves the text empty; 2.5 gives "+2.5" and -2.5 gives "-2.5", whose sign
    // comes from the number itself.
    if (y > 0.0f)
        text.Sprintf("+%.1f", y);
    else if (y < 0.0f)
        text.Sprintf("%.1f", y);
    out.Copy(text);
}

void VYRLotObjectColour(Uint8 kind, Uint8& red, Uint8& green, Uint8& blue)
{
    struct sColour
    {
        Uint8 red, green, blue;
    };
    static constexpr sColour kKinds[] = {
        {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {0, 72, 72}, {0, 128, 0}};
    // Kinds 0 to 4 index the table and any higher one is grey, so a kind 7 gives 128, 128, 128.
    const sColour colour = kind < std::size(kKinds) ? kKinds[kind] : sColour{128, 128, 128};
    red = colour.red;
    green = colour.green;
    blue = colour.blue;
}

void VYRDrawLotObject(cIKWBitmap* image, const cIVYRLotConfiguration* lot, Float32 scale,
                      const cVYRLotObject& object, bool current, cIKWFont* font)
{
    KWRect lotRect;
    VYRGetLotPixelRect(lot, scale, lotRect);
    lotRect = {0, 0, _LotPlanOnImage(image, lotRect.right), _LotPlanOnImage(image, lotRect.bottom)};
    const Uint32 colour = _LotPlanKindColour(image, object.type);
    // Both points lie inside the bands outlined by _DrawLotPlanContents, which has to draw them
    // first. With right at 100, the line from (100, 0) to (106, 6) passes x 102 at y 2, so (102,
    // 6) is below it. A foundation gets no rectangle, marker or label.
    if (object.type == kVYRLotObjectFoundation)
    {
        // The two bands of the slab edge take the foundation's colour.
        KWDrawOnSurface(image, lotRect.right + 2, 6, colour);
        KWDrawOnSurface(image, 6, lotRect.bottom + 2, colour);
        return;
    }
    const auto pixel = [image, scale](Float32 world)
    { return _LotPlanOnImage(image, VYRLotPlanPixel(world, scale)); };
    const KWRect rect{pixel(object.minX), pixel(object.minZ), pixel(object.maxX),
                      pixel(object.maxZ)};
    // Only the fill is clipped to the lot; the outline is not, so an object reaching over the
    // lot's edge still shows its full extent.
    KWFillRectBlendedClipped(colour, kLotPlanAlpha, image, &rect, &lotRect);
    KWDrawRectOutline(image, rect, current ? _LotPlanColour(image, 255, 255, 255) : colour, 1);
    const Sint32 left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    // A second edge, 3 pixels to the right and down, gives the rectangle the look of a raised
    // block.
    if (object.value != 0)
    {
        _LotPlanLine(image, right, top + 1, right + 3, top + 4, colour);
        _LotPlanLine(image, right + 3, top + 4, right + 3, bottom + 3, colour);
        _LotPlanLine(image, right, bottom, right + 3, bottom + 3, colour);
        _LotPlanLine(image, left + 1, bottom, left + 4, bottom + 3, colour);
        _LotPlanLine(image, left + 4, bottom + 3, right + 3, bottom + 3, colour);
    }
    const Sint32 cx = pixel((object.minX + object.maxX) * 0.5f);
    const Sint32 cz = pixel((object.minZ + object.maxZ) * 0.5f);
    _LotPlanSquare(image, cx, cz, colour);
    // A small square marks the side the object faces: 1 right, 2 bottom, 3 left, and 0 or any
    // other value top.
    switch (object.rotation)
    {
        case 1:
            _LotPlanSquare(image, right - 1, cz, colour);
            break;
        case 2:
            _LotPlanSquare(image, cx, bottom - 1, colour);
            break;
        case 3:
            _LotPlanSquare(image, left + 1, cz, colour);
            break;
        default:
            _LotPlanSquare(image, cx, top + 1, colour);
            break;
    }
    // A double-headed arrow through the centre, reaching 7 pixels to each side.
    if (object.topFlag != 0)
    {
        _LotPlanLine(image, cx - 7, cz, cx + 7, cz, colour);
        _LotPlanLine(image, cx - 7, cz, cx - 4, cz - 3, colour);
        _LotPlanLine(image, cx - 7, cz, cx - 4, cz + 3, colour);
        _LotPlanLine(image, cx + 4, cz - 3, cx + 7, cz, colour);
        _LotPlanLine(image, cx + 4, cz + 3, cx + 7, cz, colour);
    }
    if (object.y != 0.0f && font)
    {
        cPXString label;
        VYRLotElevationLabel(object.y, label);
        font->DrawText(image, cx, cz, label.c_str(), label.Strlen(), colour, kLotPlanTextFlags,
                       nullptr, nullptr);
    }
}

namespace
{
void _DrawLotPlanContents(cIKWBitmap* image, cIVYRLotConfiguration* lot, Float32 scale,
                          const cVYRLotObject* current, cIKWFont* font);
} // namespace

void VYRDrawLotPlan(cIKWBitmap* image, cIVYRLotConfiguration* lot, Float32 scale,
                    const cVYRLotObject* current, cIKWFont* font)
{
    // Nothing is drawn without an image or a lock. The contents have their own function, so a
    // return in there cannot skip the Unlock, which must take the same mode as the Lock.
    if (!image || !image->Lock(kLotPlanDrawMode))
        return;
    image->Clear(_LotPlanColour(image, 192, 192, 192), nullptr);
    if (lot)
        _DrawLotPlanContents(image, lot, scale, current, font);
    image->Unlock(kLotPlanDrawMode);
}

namespace
{

void _DrawLotPlanContents(cIKWBitmap* image, cIVYRLotConfiguration* lot, Float32 scale,
                          const cVYRLotObject* current, cIKWFont* font)
{
    KWRect lotRect;
    VYRGetLotPixelRect(lot, scale, lotRect);
    const Sint32 r = _LotPlanOnImage(image, lotRect.right);
    const Sint32 b = _LotPlanOnImage(image, lotRect.bottom);
    Uint32 sizeX = 0, sizeZ = 0;
    lot->GetSize(sizeX, sizeZ);
    const Uint32 grid = _LotPlanColour(image, 128, 128, 128);
    // The end is included because n cells need n + 1 lines: 3 cells are closed by a fourth line.
    for (Uint32 i = 0; i <= sizeX; ++i)
    {
        const Sint32 x = _LotPlanOnImage(image, VYRLotPlanPixel(kVYRLotCellSize * i, scale));
        _LotPlanLine(image, x, 0, x, b, grid);
    }
    for (Uint32 j = 0; j <= sizeZ; ++j)
    {
        const Sint32 y = _LotPlanOnImage(image, VYRLotPlanPixel(kVYRLotCellSize * j, scale));
        _LotPlanLine(image, 0, y, r, y, grid);
    }
    // The lot's right and bottom sides repeated 6 pixels further right and down, with slanted
    // joins, form the slab edge.
    const Uint32 edge = _LotPlanColour(image, 0, 0, 0);
    _LotPlanLine(image, r, 0, r + 6, 6, edge);
    _LotPlanLine(image, r + 6, 6, r + 6, b + 6, edge);
    _LotPlanLine(image, r, b, r + 6, b + 6, edge);
    _LotPlanLine(image, 0, b, 6, b + 6, edge);
    _LotPlanLine(image, 6, b + 6, r + 6, b + 6, edge);
    // From the last to the first, so that the first object ends on top.
    std::vector<cVYRLotObject>& objects = lot->GetObjects();
    // The current object is matched by address, so it has to point into this lot's own object
    // vector; an equal copy would not get the white outline.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        VYRDrawLotObject(image, lot, scale, *it, &*it == current, font);
    const Uint32 fence = _LotPlanColour(image, 220, 0, 0);
    for (const cVYRLotExtraEntry& segment : lot->GetExtraEntries())
    {
        // Cells are stored as bytes but read as signed, so a fence can start outside the lot: 255
        // becomes -1, one cell left of or above it. The four bytes are x and z of the start, then
        // of the end.
        const auto at = [image, scale](Uint8 cell)
        {
            return _LotPlanOnImage(
                image, VYRLotPlanPixel(kVYRLotCellSize * static_cast<Sint8>(cell), scale));
        };
        _LotPlanLine(image, at(segment[0]), at(segment[1]), at(segment[2]), at(segment[3]), fence);
    }
}

} // namespace
