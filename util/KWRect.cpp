/*
 * Does the integer geometry of rectangles, points and segments: hit tests, overlaps, bounding
 * boxes, and the clipping that fits lines and blits to a target. The functions share no state and
 * work on their arguments alone. Two edge conventions live side by side: the overlap and the line
 * clipper count right and bottom as inside, while the emptiness test and both blit clippers take
 * them as outside. A result of the first group can therefore be empty by the rule of the second.
 */
#include "util/KWRect.h"

#include <algorithm>
#include <limits>

bool KWRectIsEmpty(const KWRect& rect)
{
    // Inverted rectangles count as empty too, and so does {3, 3, 3, 3}, which is one cell under
    // the inclusive reading.
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool KWRectContainsPoint(const KWRect& rect, Sint32 x, Sint32 y)
{
    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

bool KWRectContainsPointHalfOpen(const KWRect& rect, Sint32 x, Sint32 y)
{
    // With {0, 0, 10, 10} the point (10, 10) fails here but passes KWRectContainsPoint;
    // neighbouring rectangles that share an edge never both claim a point.
    return rect.left <= x && rect.top <= y && x < rect.right && y < rect.bottom;
}

bool KWRectContainsPointInclusive(const KWRect& rect, const KWPoint& point)
{
    return KWRectContainsPoint(rect, point.x, point.y);
}

// The inner rectangle comes first. It is not tested for emptiness, so {5, 5, 5, 5} lies inside {0,
// 0, 10, 10}.
bool KWRectContainsRect(const KWRect& inner, const KWRect& outer)
{
    return outer.left <= inner.left && inner.right <= outer.right && inner.bottom <= outer.bottom &&
           outer.top <= inner.top;
}

bool KWRectEquals(const KWRect& a, const KWRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool KWIntersectRects(KWRect& out, const KWRect& a, const KWRect& b)
{
    // Strict comparisons let touching edges overlap: {0, 0, 10, 10} and {10, 0, 20, 10} give true
    // and {10, 0, 10, 10}, which KWRectIsEmpty calls empty.
    if (b.left > a.right || a.left > b.right || b.top > a.bottom || a.top > b.bottom)
    {
        out = KWRect{};
        return false;
    }
    out = KWRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return true;
}

bool KWIntersectRects(KWRect& rect, const KWRect& other)
{
    const KWRect a = rect;
    return KWIntersectRects(rect, a, other);
}

void KWUnionRects(KWRect& out, const KWRect& a, const KWRect& b)
{
    // A zero rectangle still pulls the box to the origin: {0, 0, 0, 0} with {5, 5, 9, 9} gives {0,
    // 0, 9, 9}.
    out = KWRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

void VYRUnionRect(KWRect& out, const KWRect& a, const KWRect& b)
{
    KWUnionRects(out, a, b);
}

bool VYRUnionRect(KWRect& out, const KWRect& other)
{
    const KWRect a = out;
    KWUnionRects(out, a, other);
    // Judged by the exclusive rule, so a bounding box of zero width or height gives false although
    // out has been written.
    return !KWRectIsEmpty(out);
}

bool PXPairEqual(const KWPoint& a, const KWPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

namespace
{

// One bit per side, so that ANDing the codes of two points shows whether both lie beyond the same
// side.
enum : Uint32
{
    kOutLeft = 1,
    kOutRight = 2,
    kOutTop = 4,
    kOutBottom = 8,
};

// Code 0 means inside, the bounds included. A point off a corner gets two bits, one for each axis.
Uint32 _OutCode(Sint64 x, Sint64 y, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    Uint32 code = 0;
    if (x < left)
        code |= kOutLeft;
    else if (x > right)
        code |= kOutRight;
    if (y < top)
        code |= kOutTop;
    else if (y > bottom)
        code |= kOutBottom;
    return code;
}

} // namespace

// Cohen-Sutherland clipping: each round moves one outside end onto a side it lies beyond and
// classifies it again, until both codes are 0. With the box 0, 0, 15, 15 the segment (0, -10)-(20,
// 10) first becomes (10, 0)-(20, 10), then (10, 0)-(15, 5).
bool PXClipLine(Sint32* x0, Sint32* y0, Sint32* x1, Sint32* y1, Sint32 left, Sint32 top,
                Sint32 right, Sint32 bottom)
{
    // 64-bit arithmetic so the products of the intersection never overflow.
    Sint64 ax = *x0, ay = *y0, bx = *x1, by = *y1;
    Uint32 codeA = _OutCode(ax, ay, left, top, right, bottom);
    Uint32 codeB = _OutCode(bx, by, left, top, right, bottom);
    while (codeA | codeB)
    {
        // Both ends beyond one side: nothing can be visible. The caller's coordinates are written
        // only on success, so they are unchanged here.
        if (codeA & codeB)
            return false;
        const Uint32 code = codeA ? codeA : codeB;
        Sint64 x = 0, y = 0;
        // The divisors below cannot be 0: the other end does not share this side's bit, so the two
        // ends differ on the axis divided by.
        if (code & kOutTop)
        {
            y = top;
            x = ax + (bx - ax) * (y - ay) / (by - ay);
        }
        else if (code & kOutBottom)
        {
            y = bottom;
            x = ax + (bx - ax) * (y - ay) / (by - ay);
        }
        else if (code & kOutLeft)
        {
            x = left;
            y = ay + (by - ay) * (x - ax) / (bx - ax);
        }
        else
        {
            x = right;
            y = ay + (by - ay) * (x - ax) / (bx - ax);
        }
        // Equal codes would have shared a bit and been rejected above, so this comparison tells
        // the ends apart without doubt.
        if (code == codeA)
        {
            ax = x;
            ay = y;
            // The moved end may still lie beyond a side of the other axis, hence the new code.
            codeA = _OutCode(ax, ay, left, top, right, bottom);
        }
        else
        {
            bx = x;
            by = y;
            codeB = _OutCode(bx, by, left, top, right, bottom);
        }
    }
    *x0 = static_cast<Sint32>(ax);
    *y0 = static_cast<Sint32>(ay);
    *x1 = static_cast<Sint32>(bx);
    *y1 = static_cast<Sint32>(by);
    return true;
}

namespace
{

Sint32 _ClampToSint32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

} // namespace

bool PXClipBlitRect(const KWRect& bounds, KWRect& source, KWRect& destination, const KWRect* clip)
{
    // Edges far apart differ by more than 32 bits hold: the offsets are taken in 64 bits and the
    // moved edges clamped, so a huge rectangle is clipped instead of wrapping round.
    Sint64 sl = source.left, st = source.top, sr = source.right, sb = source.bottom;
    Sint64 dl = destination.left, dt = destination.top, dr = destination.right,
           db = destination.bottom;
    // Each destination edge that is cut moves the matching source edge by the same distance. With
    // a right bound of 100, destination 90..120 and source 0..30 become 90..100 and 0..10.
    auto trim = [&](Sint64 left, Sint64 top, Sint64 right, Sint64 bottom)
    {
        if (dr > right)
        {
            sr -= dr - right;
            dr = right;
        }
        if (dl < left)
        {
            sl += left - dl;
            dl = left;
        }
        if (db > bottom)
        {
            sb -= db - bottom;
            db = bottom;
        }
        if (dt < top)
        {
            st += top - dt;
            dt = top;
        }
    };
    // Writes both rectangles back even when the result is empty, so callers see them changed after
    // a false return as well.
    auto store = [&]
    {
        source =
            KWRect{_ClampToSint32(sl), _ClampToSint32(st), _ClampToSint32(sr), _ClampToSint32(sb)};
        destination =
            KWRect{_ClampToSint32(dl), _ClampToSint32(dt), _ClampToSint32(dr), _ClampToSint32(db)};
        return !KWRectIsEmpty(destination);
    };
    // The target starts at (0, 0); only the right and bottom of bounds are read.
    trim(0, 0, bounds.right, bounds.bottom);
    // A destination wholly outside ends up inverted: 120..150 against a bound of 100 becomes
    // 120..100.
    if (dl >= dr || dt >= db)
    {
        store();
        return false;
    }
    if (clip)
        trim(clip->left, clip->top, clip->right, clip->bottom);
    return store();
}

namespace
{

// Keeps a source span of at least one pixel after scaling truncated it to nothing.
void _KeepOnePixel(Sint32& low, Sint32& high)
{
    // Only an exactly empty span is widened. It grows downwards where it can, so 5..5 becomes 4..5
    // without passing the old end, and 0..0 becomes 0..1.
    if (low != high)
        return;
    if (low > 0)
        --low;
    else
        ++high;
}

} // namespace

bool PXClipScaledBlitRect(Sint32 width, Sint32 height, KWRect& source, KWRect& destination,
                          const KWRect* clip)
{
    // Source pixels per destination pixel, taken before any edge moves. For an empty destination
    // the quotient is useless, but the trimmed rectangle is then empty too and the function
    // returns before using it.
    const Float32 sx = static_cast<Float32>(source.right - source.left) /
                       static_cast<Float32>(destination.right - destination.left);
    const Float32 sy = static_cast<Float32>(source.bottom - source.top) /
                       static_cast<Float32>(destination.bottom - destination.top);
    KWRect trimmed{std::max(destination.left, 0), std::max(destination.top, 0),
                   std::min(destination.right, width), std::min(destination.bottom, height)};
    if (clip)
    {
        trimmed.left = std::max(trimmed.left, clip->left);
        trimmed.top = std::max(trimmed.top, clip->top);
        trimmed.right = std::min(trimmed.right, clip->right);
        trimmed.bottom = std::min(trimmed.bottom, clip->bottom);
    }
    // Source and destination are still untouched on this return.
    if (KWRectIsEmpty(trimmed))
        return false;
    // Nothing was cut, so the source keeps its exact edges instead of going through the truncating
    // float arithmetic.
    if (KWRectEquals(trimmed, destination))
        return true;
    // Half-size sampling of a single pixel column or row has no source pixel to take.
    if ((sx == 0.5f && trimmed.right - trimmed.left == 1) ||
        (sy == 0.5f && trimmed.bottom - trimmed.top == 1))
        return false;
    // Source 0..100 drawn to -50..150 has a factor of 0.5. Trimmed to 0..150, left becomes 0 + 50
    // * 0.5 = 25 and right 25 + 150 * 0.5 = 100. The right edge builds on the moved left one, so
    // the order matters.
    source.left += static_cast<Sint32>(static_cast<Float32>(trimmed.left - destination.left) * sx);
    source.top += static_cast<Sint32>(static_cast<Float32>(trimmed.top - destination.top) * sy);
    source.right =
        source.left + static_cast<Sint32>(static_cast<Float32>(trimmed.right - trimmed.left) * sx);
    source.bottom =
        source.top + static_cast<Sint32>(static_cast<Float32>(trimmed.bottom - trimmed.top) * sy);
    _KeepOnePixel(source.left, source.right);
    _KeepOnePixel(source.top, source.bottom);
    // Stored last, because the offsets above are measured from the old destination edges.
    destination = trimmed;
    return true;
}
