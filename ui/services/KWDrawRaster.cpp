// The flood fill and the circle rasterizer of KWDrawPrimitives.h, working on locked pixels.
#include "ui/services/KWDrawPrimitives.h"

#include "gfx/2d/cIKWBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace
{

// Pixels of 1 to 4 bytes in locked memory, low byte first.
struct RasterPixels
{
    Uint8* bits = nullptr;
    Uint32 pitch = 0;
    Sint64 width = 0;
    Sint64 height = 0;
    Uint32 bytes = 0;

    Uint8* At(Sint64 x, Sint64 y) const
    {
        return bits + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bytes;
    }
    Uint32 Get(Sint64 x, Sint64 y) const
    {
        Uint32 value = 0;
        const Uint8* at = At(x, y);
        for (Uint32 i = 0; i < bytes; ++i)
            value |= Uint32(at[i]) << (8 * i);
        return value;
    }
    void Set(Sint64 x, Sint64 y, Uint32 value) const
    {
        Uint8* at = At(x, y);
        for (Uint32 i = 0; i < bytes; ++i)
            at[i] = static_cast<Uint8>(value >> (8 * i));
    }
};

// Locks the image for writing for the life of the object.
class RasterLock
{
public:
    explicit RasterLock(cIKWBitmap* image) : mpImage(image)
    {
        mbLocked = image->Lock(kKWBitmapLockWrite);
        if (!mbLocked || !image->GetBits())
            return;
        mPixels.bits = static_cast<Uint8*>(image->GetBits());
        mPixels.pitch = image->GetPitch();
        mPixels.width = image->GetWidth();
        mPixels.height = image->GetHeight();
        mPixels.bytes = image->GetBitsPerPixel() / 8;
    }
    ~RasterLock()
    {
        if (mbLocked)
            mpImage->Unlock(kKWBitmapLockWrite);
    }
    RasterLock(const RasterLock&) = delete;
    RasterLock& operator=(const RasterLock&) = delete;

    bool IsReady() const { return mPixels.bits != nullptr; }
    const RasterPixels& Pixels() const { return mPixels; }

private:
    cIKWBitmap* mpImage;
    bool mbLocked = false;
    RasterPixels mPixels;
};

struct RasterSegment
{
    Sint64 y, left, right, dy;
};

void RasterFloodFill(const RasterPixels& pixels, Sint64 seedX, Sint64 seedY, Uint32 mask,
                     Uint32 value)
{
    const Uint32 old = pixels.Get(seedX, seedY) & mask;
    const auto matches = [&](Sint64 x, Sint64 y) { return (pixels.Get(x, y) & mask) == old; };
    std::deque<RasterSegment> queue;
    const auto push = [&](Sint64 y, Sint64 left, Sint64 right, Sint64 dy)
    {
        if (y + dy >= 0 && y + dy < pixels.height)
            queue.push_back({y, left, right, dy});
    };
    push(seedY, seedX, seedX, 1);
    push(seedY + 1, seedX, seedX, -1);
    while (!queue.empty())
    {
        const RasterSegment segment = queue.front();
        queue.pop_front();
        const Sint64 row = segment.y + segment.dy;
        Sint64 x = segment.left;
        for (; x >= 0 && matches(x, row); --x)
            pixels.Set(x, row, value);
        Sint64 l = x + 1;
        bool filling = x < segment.left;
        if (filling)
        {
            if (l < segment.left)
                push(row, l, segment.left - 1, -segment.dy);
            x = segment.left + 1;
        }
        do
        {
            if (filling)
            {
                for (; x < pixels.width && matches(x, row); ++x)
                    pixels.Set(x, row, value);
                push(row, l, x - 1, segment.dy);
                if (x > segment.right + 1)
                    push(row, segment.right + 1, x - 1, -segment.dy);
            }
            for (++x; x <= segment.right && !matches(x, row); ++x)
            {
            }
            l = x;
            filling = true;
        } while (x <= segment.right);
    }
}

// The circle's pixels and runs, each cut to the image.
class RasterCircle
{
public:
    RasterCircle(const RasterPixels& pixels, Uint16 color) : mPixels(pixels), mColor(color) {}

    void Point(Sint64 x, Sint64 y) const
    {
        if (x >= 0 && x < mPixels.width && y >= 0 && y < mPixels.height)
            _Store(mPixels.At(x, y), 1);
    }
    void Row(Sint64 y, Sint64 xa, Sint64 xb) const
    {
        const Sint64 from = std::max<Sint64>(std::min(xa, xb), 0);
        const Sint64 to = std::min<Sint64>(std::max(xa, xb), mPixels.width - 1);
        if (y >= 0 && y < mPixels.height && from <= to)
            _Store(mPixels.At(from, y), to - from + 1);
    }
    void Column(Sint64 x, Sint64 ya, Sint64 yb) const
    {
        const Sint64 from = std::max<Sint64>(std::min(ya, yb), 0);
        const Sint64 to = std::min<Sint64>(std::max(ya, yb), mPixels.height - 1);
        if (x >= 0 && x < mPixels.width)
            for (Sint64 y = from; y <= to; ++y)
                _Store(mPixels.At(x, y), 1);
    }
    // Rows cy -+ k and columns cx -+ k over a .. b on both sides of the centre.
    void Cross(Sint64 cx, Sint64 cy, Sint64 k, Sint64 a, Sint64 b) const
    {
        const bool whole = a == -b;
        for (const Sint64 y : {cy - k, cy + k})
        {
            Row(y, cx + a, cx + b);
            if (!whole)
                Row(y, cx - b, cx - a);
        }
        for (const Sint64 x : {cx + k, cx - k})
        {
            Column(x, cy + a, cy + b);
            if (!whole)
                Column(x, cy - b, cy - a);
        }
    }

private:
    void _Store(Uint8* at, Sint64 count) const
    {
        for (Sint64 i = 0; i < count; ++i)
            std::memcpy(at + 2 * i, &mColor, sizeof mColor);
    }

    const RasterPixels& mPixels;
    Uint16 mColor;
};

// The midpoint rule's state for one circle; Step answers whether it was a south-east step.
struct RasterMidpoint
{
    explicit RasterMidpoint(Sint64 radius) : d(1 - radius), dSE(5 - 2 * radius), y(radius) {}

    bool Step()
    {
        ++x;
        const bool southEast = d >= 0;
        if (southEast)
        {
            d += dSE;
            dSE += 4;
            --y;
        }
        else
        {
            d += dE;
            dSE += 2;
        }
        dE += 2;
        return southEast;
    }

    Sint64 d;
    Sint64 dE = 3;
    Sint64 dSE;
    Sint64 x = 0;
    Sint64 y;
};

Uint64 RasterSquareRoot(Uint64 value)
{
    // Roots of 64-bit values fit in 32 bits, which keeps the squares from wrapping.
    constexpr Uint64 largest = 0xffffffffu;
    auto root =
        std::min<Uint64>(static_cast<Uint64>(std::sqrt(static_cast<long double>(value))), largest);
    while (root > 0 && root * root > value)
        --root;
    while (root < largest && (root + 1) * (root + 1) <= value)
        ++root;
    return root;
}

// The disc inscribed in the square from (x1, y1) with side d, corners inclusive, row by row.
void RasterFillDisc(const RasterPixels& pixels, Uint16 color, Sint64 x1, Sint64 y1, Sint64 d)
{
    const RasterCircle circle(pixels, color);
    const Uint64 diameterSquared = Uint64(d) * Uint64(d);
    const Sint64 firstRow = std::max<Sint64>(y1, 0);
    const Sint64 lastRow = std::min<Sint64>(y1 + d, pixels.height - 1);
    for (Sint64 y = firstRow; y <= lastRow; ++y)
    {
        // Twice the distance from the centre, so that an even side keeps whole numbers.
        const Uint64 dy = static_cast<Uint64>(std::abs(2 * y - (2 * y1 + d)));
        const auto reach = static_cast<Sint64>(RasterSquareRoot(diameterSquared - dy * dy));
        const Sint64 twiceCentre = 2 * x1 + d;
        // The columns x with |2x - twiceCentre| <= reach.
        const Sint64 from = (twiceCentre - reach + 1) >> 1;
        const Sint64 to = (twiceCentre + reach) >> 1;
        circle.Row(y, from, to);
    }
}

void RasterRing(const RasterCircle& circle, Sint64 cx, Sint64 cy, Sint64 r, Sint64 t)
{
    RasterMidpoint outer(r);
    const Sint64 ri = r - t;
    RasterMidpoint inner(ri);
    bool diagonal = false;
    while (outer.y > ri)
    {
        const Sint64 next = outer.x + 1;
        if (outer.y <= next)
        {
            outer.x = next;
            diagonal = true;
            break;
        }
        if (outer.Step())
            circle.Cross(cx, cy, outer.y, -next, next);
    }
    if (diagonal)
    {
        while (outer.x > ri)
        {
            --outer.x;
            circle.Cross(cx, cy, outer.x, -outer.x, outer.x);
        }
    }
    else
    {
        // Where the outer circle enters each row below the caps.
        std::vector<Sint64> entry(static_cast<std::size_t>(r) + 1, 0);
        while (outer.x + 1 < outer.y)
            if (outer.Step())
                entry[static_cast<std::size_t>(outer.y)] = outer.x;
        while (outer.x + 1 < inner.y)
            if (inner.Step())
                circle.Cross(cx, cy, inner.y, inner.x, entry[static_cast<std::size_t>(inner.y)]);
    }
    while (inner.x <= inner.y)
        if (inner.Step())
            circle.Cross(cx, cy, inner.y, inner.x, inner.y);
}

} // namespace

bool KWDrawOnSurface(cIKWBitmap* image, Sint32 x, Sint32 y, Uint32 value)
{
    if (!image)
        return false;
    const Uint32 bits = image->GetBitsPerPixel();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (x < 0 || y < 0 || Uint32(x) >= image->GetWidth() || Uint32(y) >= image->GetHeight())
        return true;
    const RasterLock lock(image);
    if (!lock.IsReady())
        return true;
    // The top byte of 32-bit pixels is not compared; the new value is compared the same way, or
    // a fill that only changes that byte would find its own pixels again and never end.
    const Uint32 mask = bits >= 24 ? 0x00ffffffu : (1u << bits) - 1;
    if ((lock.Pixels().Get(x, y) & mask) == (value & mask))
        return true;
    RasterFloodFill(lock.Pixels(), x, y, mask, value);
    return true;
}

bool KWDrawEllipse(cIKWBitmap* image, Sint32 x1, Sint32 y1, Sint32 x2, Sint32, Uint16 color,
                   Uint32 thickness)
{
    if (!image || image->GetBitsPerPixel() != 16 || x2 < x1)
        return false;
    const Sint64 d = Sint64(x2) - x1;
    const Sint64 cx = (Sint64(x1) + x2) / 2, r = d / 2, cy = y1 + r;
    const Sint64 t = thickness;
    if (t >= r)
    {
        const RasterLock lock(image);
        if (lock.IsReady())
            RasterFillDisc(lock.Pixels(), color, x1, y1, d);
        return true;
    }
    const auto inRange = [](Sint64 v) { return v >= -4096 && v <= 4096; };
    if (t == 0 || !inRange(x1) || !inRange(y1) || !inRange(x2) || !inRange(y1 + d))
        return false;
    const RasterLock lock(image);
    if (!lock.IsReady())
        return true;
    const RasterCircle circle(lock.Pixels(), color);
    circle.Point(cx + r, cy);
    circle.Point(cx - r, cy);
    circle.Point(cx, cy - r);
    circle.Point(cx, cy + r);
    if (t == 1)
    {
        RasterMidpoint outer(r);
        if (r > 0)
            do
            {
                outer.Step();
                const Sint64 x = outer.x, y = outer.y;
                circle.Point(cx - x, cy - y);
                circle.Point(cx + x, cy - y);
                circle.Point(cx + y, cy - x);
                circle.Point(cx + y, cy + x);
                circle.Point(cx + x, cy + y);
                circle.Point(cx - x, cy + y);
                circle.Point(cx - y, cy + x);
                circle.Point(cx - y, cy - x);
            } while (outer.x < outer.y);
        return true;
    }
    RasterRing(circle, cx, cy, r, t);
    return true;
}
