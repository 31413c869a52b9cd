/*
 * Works out where marker icons go on the screen, in whole pixels with rows counted downwards.
 * VYRMarkerBuildingSquare gives a start on a circle, VYRMarkerPinInside shifts a rectangle to the
 * border, and VYRMarkerFindPlace walks from a start towards the middle, testing squares against a
 * list that it also extends. Nothing is kept between calls except that list, which belongs to the
 * caller.
 */
#include "render/markers/VYRMarkerLayout.h"

#include <cmath>

namespace
{

// Squares that only touch leave each other free.
bool MarkerOverlap(const KWRect& a, const KWRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

KWRect MarkerSquareAt(Sint32 left, Sint32 top)
{
    return {left, top, left + kVYRMarkerSquare, top + kVYRMarkerSquare};
}

// The entry that blocks the square, or null when the square is free.
const cVYRMarkerObstacle* MarkerBlocker(const KWRect& square,
                                        const std::vector<cVYRMarkerObstacle>& taken, Uint8 kind)
{
    // An entry of the window class blocks every kind, another entry only its own kind. The first
    // match in list order is the one reported, so the order of the list decides which neighbours
    // are tried.
    for (const cVYRMarkerObstacle& entry : taken)
        if ((entry.kind == kVYRMarkerWindowClass || entry.kind == kind) &&
            MarkerOverlap(square, entry.rect))
            return &entry;
    return nullptr;
}

} // namespace

Uint8 VYRMarkerClass(Uint32 kind)
{
    if (kind <= 3)
        return 1;
    return kind <= 5 ? 2 : 3;
}

KWRect VYRMarkerBuildingSquare(Float32 x, Float32 y, Uint32 n)
{
    // Five steps of 72 degrees fill the circle, so n = 6 falls on n = 1 again. For n = 1 at (100,
    // 100) the angle is -18 degrees, the centre rounds to (148, 85), and taking off half a square
    // gives left 127, top 64.
    const Float32 angle = (72.0f * static_cast<Float32>(n) - 90.0f) * 3.14159265f / 180.0f;
    const Sint32 left = static_cast<Sint32>(std::lround(x + 50.0f * std::cos(angle))) - 21;
    const Sint32 top = static_cast<Sint32>(std::lround(y + 50.0f * std::sin(angle))) - 21;
    return MarkerSquareAt(left, top);
}

bool VYRMarkerPinInside(KWRect& rect, const KWRect& bounds)
{
    Sint32 dx = 0;
    Sint32 dy = 0;
    // Left and top win when a rectangle sticks out on both sides. With a bound of 32, a left edge
    // of 10 gives dx = 22, and the size stays the same.
    if (rect.left < bounds.left)
        dx = bounds.left - rect.left;
    else if (rect.right > bounds.right)
        dx = bounds.right - rect.right;
    if (rect.top < bounds.top)
        dy = bounds.top - rect.top;
    else if (rect.bottom > bounds.bottom)
        dy = bounds.bottom - rect.bottom;
    rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    return dx == 0 && dy == 0;
}

KWRect VYRMarkerFindPlace(const KWRect& square, const KWRect& bounds,
                                  std::vector<cVYRMarkerObstacle>& taken, Uint8 kind)
{
    const Float32 half = kVYRMarkerSquare / 2.0f;
    const Float32 targetX = (bounds.left + bounds.right) / 2.0f;
    const Float32 targetY = (bounds.top + bounds.bottom) / 2.0f;
    Float32 x = square.left + half;
    Float32 y = square.top + half;
    const Float32 distance = std::hypot(targetX - x, targetY - y);
    KWRect found = square;
    bool placed = false;
    // At a distance of 100 this allows 88 turns, more than the 50 steps to the middle. At distance
    // 0 no turn runs and the start is taken untested.
    for (Float32 s = 0.0f; s < 1.75f * distance && !placed; s += 2.0f)
    {
        const KWRect here = MarkerSquareAt(static_cast<Sint32>(std::lround(x - half)),
                                                   static_cast<Sint32>(std::lround(y - half)));
        const cVYRMarkerObstacle* blocker = MarkerBlocker(here, taken, kind);
        if (!blocker && KWRectContainsRect(here, bounds))
        {
            found = here;
            placed = true;
            break;
        }
        if (blocker && blocker->kind != kVYRMarkerWindowClass)
        {
            const KWRect& r = blocker->rect;
            // 43 is one more than the side, leaving a one-pixel gap beside a marker's square.
            const KWRect beside[] = {MarkerSquareAt(r.left, r.top + 43),
                                             MarkerSquareAt(r.left, r.top - 43),
                                             MarkerSquareAt(r.left + 43, r.top),
                                             MarkerSquareAt(r.left - 43, r.top)};
            for (const KWRect& next : beside)
                if (KWRectContainsRect(next, bounds) && !MarkerBlocker(next, taken, kind))
                {
                    found = next;
                    placed = true;
                    break;
                }
            if (placed)
                break;
        }
        const Float32 left = std::hypot(targetX - x, targetY - y);
        // Landing exactly on the target avoids overshooting and a division by zero.
        if (left <= 2.0f)
        {
            x = targetX;
            y = targetY;
        }
        else
        {
            x += (targetX - x) / left * 2.0f;
            y += (targetY - y) / left * 2.0f;
        }
    }
    taken.push_back({found, kind});
    return found;
}

void VYRMarkerIconCorners(Float32 centreX, Float32 centreY, Float32 objectX, Float32 objectY,
                          Float32 (&corners)[4][2])
{
    Float32 ux = objectX - centreX;
    Float32 uy = objectY - centreY;
    const Float32 length = std::hypot(ux, uy);
    if (length > 0.0f)
    {
        ux /= length;
        uy /= length;
    }
    else
    {
        ux = 0.0f;
        uy = 1.0f;
    }
    // This angle turns the downward direction (0, 1) onto (ux, uy). With the object straight to
    // the right it is -90 degrees, and the bottom left corner (-32, 32) lands at (32, 32).
    const Float32 a = std::atan2(-ux, uy);
    const Float32 c = std::cos(a);
    const Float32 s = std::sin(a);
    const Float32 square[4][2] = {{-32, -32}, {-32, 32}, {32, 32}, {32, -32}};
    for (int i = 0; i < 4; ++i)
    {
        corners[i][0] = centreX + c * square[i][0] - s * square[i][1];
        corners[i][1] = centreY + s * square[i][0] + c * square[i][1];
    }
}
