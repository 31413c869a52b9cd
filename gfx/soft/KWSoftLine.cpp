/*
 * Draws one line segment by turning it into an integer walk along its longer axis. KWSoftDrawLine
 * converts the ends to 1/32 pixel, settles which end pixels count, clips the walk to the viewport
 * by solving the error term, and stores addresses and steps in a KWSoftLineWalk. One of four span
 * loops, picked by the depth flags, then runs that walk with additions alone. The loops check no
 * bounds, so clipping must be finished before the first address is formed.
 */
#include "gfx/soft/KWSoftLine.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// What a pixel loop walks: addresses of the first pixel, the steps along each axis, the error
// term with its step and correction, and z in 16.16.
struct KWSoftLineWalk
{
    Uint8* colour;
    Uint8* depth;
    Sint64 colourMajor, colourMinor, depthMajor, depthMinor;
    // At a drawn pixel e lies in 0 to r - 1; s is zero or negative, and r is twice the major
    // length.
    Sint64 e, s, r;
    Uint32 z, dz;
    Sint64 count;
    Uint32 pixel;
};

template <bool tTest, bool tWrite>
void KWSoftLineSpan(KWSoftLineWalk w)
{
    for (Sint64 i = 0; i < w.count; ++i)
    {
        auto* stored = reinterpret_cast<Uint16*>(w.depth);
        const auto z = static_cast<Uint16>(w.z >> 16);
        // A failed test leaves both buffers alone, but the walk below still steps.
        if (!tTest || z <= *stored)
        {
            *reinterpret_cast<Uint32*>(w.colour) = w.pixel;
            if (tWrite)
                *stored = z;
        }
        w.colour += w.colourMajor;
        w.depth += w.depthMajor;
        w.e += w.s;
        if (w.e < 0)
        {
            // e has fallen below zero, so the line has entered the next minor pixel.
            w.colour += w.colourMinor;
            w.depth += w.depthMinor;
            w.e += w.r;
        }
        w.z += w.dz;
    }
}

void KWSoftLineSpanTestWrite(const KWSoftLineWalk& w)
{
    KWSoftLineSpan<true, true>(w);
}
void KWSoftLineSpanTest(const KWSoftLineWalk& w)
{
    KWSoftLineSpan<true, false>(w);
}
void KWSoftLineSpanWrite(const KWSoftLineWalk& w)
{
    KWSoftLineSpan<false, true>(w);
}
void KWSoftLineSpanPlain(const KWSoftLineWalk& w)
{
    KWSoftLineSpan<false, false>(w);
}

// One end point in 1/32 pixel along the line's major and minor axes.
struct KWSoftLineEnd
{
    Sint64 major, minor;
    Sint32 z;
};

bool KWSoftInsideDiamond(const KWSoftLineEnd& p)
{
    // The border belongs to the diamond: fractions (1, 17) give 15 + 1 = 16, which is inside.
    return std::llabs((p.major & 31) - 16) + std::llabs((p.minor & 31) - 16) <= 16;
}

} // namespace

void KWSoftDrawLine(const KWSoftLineTarget& target, const KWSoftLineVertex& a,
                    const KWSoftLineVertex& b, bool depthTest, bool depthWrite, Uint32 colour)
{
    // Doubling and adding one makes each coordinate odd, so no end lies exactly on a pixel's edge
    // or centre: x = 24, or 1.5 pixels, becomes 49, which is pixel 1, fraction 17.
    const Sint64 ax = 2 * Sint64{a.x} + 1, ay = 2 * Sint64{a.y} + 1;
    const Sint64 bx = 2 * Sint64{b.x} + 1, by = 2 * Sint64{b.y} + 1;
    const bool xMajor = std::llabs(bx - ax) >= std::llabs(by - ay);
    KWSoftLineEnd pa{xMajor ? ax : ay, xMajor ? ay : ax, a.z};
    KWSoftLineEnd pb{xMajor ? bx : by, xMajor ? by : bx, b.z};
    const Sint64 majLen = std::llabs(pb.major - pa.major);
    const Sint64 minLen = std::llabs(pb.minor - pa.minor);

    // The end pixels by the diamond rule, for travel from a to b.
    const bool increasing = pb.major >= pa.major;
    const Sint64 fa = pa.major & 31, fb = pb.major & 31;
    const bool aDrawn = (increasing ? fa < 16 : fa >= 16) || KWSoftInsideDiamond(pa);
    const bool bDrawn = (increasing ? fb > 16 : fb < 16) && !KWSoftInsideDiamond(pb);

    // Walk with the major coordinate increasing.
    const KWSoftLineEnd& start = increasing ? pa : pb;
    const KWSoftLineEnd& end = increasing ? pb : pa;
    const bool startDrawn = increasing ? aDrawn : bDrawn;
    const bool endDrawn = increasing ? bDrawn : aDrawn;
    const Sint64 d = end.minor >= start.minor ? 1 : -1;

    const Sint64 pMaj = start.major >> 5, pMin = start.minor >> 5;
    const Sint64 s = -2 * minLen, r = 2 * majLen;
    // e measures the line against the centre of the start pixel, with majLen as the middle. From
    // (0, 0) to (64, 32) the ends are 1, 1 and 129, 65, so s = -128, r = 256 and e = 60 + 128 =
    // 188; columns 0 to 3 then take rows 0, 0, 1, 1.
    Sint64 e = ((((pMin * 32 - start.minor + 16) * 2 * majLen * d) +
                 ((pMaj * 32 - start.major + 16) * s)) >>
                5) +
               majLen;
    Sint64 first = pMaj, minor = pMin;
    if (!startDrawn)
    {
        first = pMaj + 1;
        e += s;
        if (e < 0)
        {
            e += r;
            minor += d;
        }
    }
    // At the pixel's centre the line may already lie in a neighbouring row, so e is brought back
    // into range.
    if (e < 0)
    {
        minor += d;
        e += r;
    }
    else if (e >= r)
    {
        minor -= d;
        e -= r;
    }
    Sint64 last = (end.major >> 5) - (endDrawn ? 0 : 1);

    const Sint64 majLo = xMajor ? target.x0 : target.y0;
    const Sint64 majHi = majLo + (xMajor ? target.width : target.height) - 1;
    const Sint64 minLo = xMajor ? target.y0 : target.x0;
    const Sint64 minHi = minLo + (xMajor ? target.height : target.width) - 1;
    if (first < majLo)
    {
        e += (majLo - first) * s;
        first = majLo;
        while (e < 0)
        {
            e += r;
            minor += d;
        }
    }
    last = std::min(last, majHi);
    // A segment of zero length always returns here, which keeps the division for dz below from
    // dividing by zero.
    if (first > last)
        return;

    // The minor range oriented along d: distances count pixels in direction d.
    const Sint64 rangeStart = d > 0 ? minLo : minHi;
    const Sint64 rangeEnd = d > 0 ? minHi : minLo;
    const Sint64 endMinor = end.minor >> 5;
    auto before = [&](Sint64 value) { return (value - rangeStart) * d < 0; };
    auto beyond = [&](Sint64 value) { return (value - rangeEnd) * d > 0; };
    if (before(minor))
    {
        if (before(endMinor))
            return;
        e += (rangeStart - minor) * d * r;
        minor = rangeStart;
        if (e >= r)
        {
            // k is the fewest major steps that bring e below r. With r = 256, s = -128 and e =
            // 700, k = 1 + 3 = 4 and e returns to 188. A line with s = 0 never changes row, so it
            // does not get here.
            const Sint64 k = 1 - (e - r) / s;
            first += k;
            e += k * s;
        }
    }
    if (beyond(endMinor))
    {
        if (beyond(minor))
            return;
        last = std::min(last, first - (((rangeEnd - minor) * d * r + e) / s));
    }
    const Sint64 count = last - first + 1;
    if (count < 1)
        return;

    // The factor is 65536 for 16.16 times 32 for the 1/32 pixel length: a rise of 400 over 128
    // units gives 100.0 per pixel.
    const Sint64 dz = (Sint64{end.z - start.z} * (Sint64{1} << 21)) / (end.major - start.major);
    const Sint64 z = Sint64{start.z} * 65536 + ((dz * (first * 32 + 16 - start.major)) >> 5);
    const Sint64 column = xMajor ? first : minor;
    const Sint64 row = xMajor ? minor : first;
    KWSoftLineWalk walk{};
    walk.colour = target.colour + row * target.colourPitch + 4 * column;
    walk.depth = target.depth + row * target.depthPitch + 2 * column;
    walk.colourMajor = xMajor ? 4 : target.colourPitch;
    walk.colourMinor = d * (xMajor ? target.colourPitch : 4);
    walk.depthMajor = xMajor ? 2 : target.depthPitch;
    walk.depthMinor = d * (xMajor ? target.depthPitch : 2);
    walk.e = e;
    walk.s = s;
    walk.r = r;
    walk.z = static_cast<Uint32>(z);
    // A falling z wraps to a large unsigned step, and the 32-bit addition wraps back to the right
    // sum.
    walk.dz = static_cast<Uint32>(dz);
    walk.count = count;
    walk.pixel = colour;
    if (depthTest && depthWrite)
        KWSoftLineSpanTestWrite(walk);
    else if (depthTest)
        KWSoftLineSpanTest(walk);
    else if (depthWrite)
        KWSoftLineSpanWrite(walk);
    else
        KWSoftLineSpanPlain(walk);
}
