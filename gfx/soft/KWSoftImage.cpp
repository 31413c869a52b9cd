/*
 * Draws scaled images into a frame of 32-bit ARGB pixels. KWSoftDrawImage clips the destination,
 * turns the scale into fixed-point steps, finds the source format's record and calls one of its
 * five row routines, chosen by blend mode. The routines are instances of one template over layout
 * and mode, so those two choices cost nothing per pixel. Sources of 16 bits are decoded through
 * shared tables, which KWSoftDrawImage builds first; code that calls a looked-up routine directly
 * must call KWSoftBuildExpandTables beforehand.
 */
#include "gfx/soft/KWSoftImage.h"

#include <algorithm>

namespace
{

// Source layouts, by the record that first uses them.
enum : int
{
    kKWSoftLayout4444BlueTop,
    kKWSoftLayout4444AlphaTop,
    kKWSoftLayout5551,
    kKWSoftLayout1555,
    kKWSoftLayout888,
    kKWSoftLayout8888,
    kKWSoftLayout8888Swapped,
};

// Row 2p holds the share of a pixel's low byte for pair p, and row 2p + 1 that of its high byte.
Uint32 gKWSoftExpandTables[8][256];
bool gKWSoftExpandTablesBuilt = false;

Uint32 KWSoftWiden5(Uint32 v)
{
    // Repeating the top bits at the bottom stretches 0..31 over the full 0..255: 31 gives 255 and
    // 16 gives 132.
    return (v << 3) | (v >> 2);
}

Uint32 KWSoftPackArgb(Uint32 a, Uint32 r, Uint32 g, Uint32 b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The widened pixel of a 16-bit layout, by its expansion-table pair.
Uint32 KWSoftWiden16(int pair, Uint32 v)
{
    switch (pair)
    {
        case 0:
            return KWSoftPackArgb(v & 0x8000 ? 255 : 0, KWSoftWiden5((v >> 10) & 31),
                                  KWSoftWiden5((v >> 5) & 31), KWSoftWiden5(v & 31));
        case 1:
            return KWSoftPackArgb(v & 1 ? 255 : 0, KWSoftWiden5((v >> 11) & 31),
                                  KWSoftWiden5((v >> 6) & 31), KWSoftWiden5((v >> 1) & 31));
        case 2:
            // Times 17 repeats the four bits, so 10 becomes 0xaa and 15 becomes 255.
            return KWSoftPackArgb((v & 15) * 17, ((v >> 4) & 15) * 17, ((v >> 8) & 15) * 17,
                                  ((v >> 12) & 15) * 17);
        default:
            return KWSoftPackArgb(((v >> 12) & 15) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17,
                                  (v & 15) * 17);
    }
}

constexpr int KWSoftBytes(int layout)
{
    // Relies on the order of the layout values: those from kKWSoftLayout8888 on take 4 bytes, and
    // those before kKWSoftLayout888 take 2.
    return layout == kKWSoftLayout888 ? 3 : layout >= kKWSoftLayout8888 ? 4 : 2;
}

// The expansion-table pair of a 16-bit layout.
constexpr int KWSoftPair(int layout)
{
    return layout == kKWSoftLayout1555          ? 0
           : layout == kKWSoftLayout5551        ? 1
           : layout == kKWSoftLayout4444BlueTop ? 2
                                                : 3;
}

// The colour bits of a raw pixel, with the alpha bits cleared. Key comparison uses them, so two
// pixels that differ only in alpha match the same key.
constexpr Uint32 KWSoftMask(int layout)
{
    switch (layout)
    {
        case kKWSoftLayout4444BlueTop:
            return 0xfff0;
        case kKWSoftLayout4444AlphaTop:
            return 0x0fff;
        case kKWSoftLayout5551:
            return 0xfffe;
        case kKWSoftLayout1555:
            return 0x7fff;
        case kKWSoftLayout8888Swapped:
            return 0xffffff00;
        default:
            return 0xffffff;
    }
}

constexpr bool KWSoftOneBitAlpha(int layout)
{
    return layout == kKWSoftLayout5551 || layout == kKWSoftLayout1555;
}

constexpr bool KWSoftFourBitAlpha(int layout)
{
    return layout == kKWSoftLayout4444BlueTop || layout == kKWSoftLayout4444AlphaTop;
}

// Reads low byte first, one byte at a time, so the address needs no alignment and a 3-byte pixel
// never touches a fourth byte.
Uint32 KWSoftRead(const Uint8* p, int bytes)
{
    Uint32 value = p[0];
    if (bytes > 1)
        value |= Uint32{p[1]} << 8;
    if (bytes > 2)
        value |= Uint32{p[2]} << 16;
    if (bytes > 3)
        value |= Uint32{p[3]} << 24;
    return value;
}

// Turns a raw pixel into ARGB. The swapped layout reverses its four bytes, 0x11223344 becoming
// 0x44332211, and the 16-bit ones add their two table shares.
template <int tLayout>
Uint32 KWSoftDecode(Uint32 v)
{
    if constexpr (tLayout == kKWSoftLayout888)
        return 0xff000000 | v;
    else if constexpr (tLayout == kKWSoftLayout8888)
        return v;
    else if constexpr (tLayout == kKWSoftLayout8888Swapped)
        return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
    else
        return gKWSoftExpandTables[2 * KWSoftPair(tLayout)][v & 0xff] +
               gKWSoftExpandTables[2 * KWSoftPair(tLayout) + 1][(v >> 8) & 0xff];
}

Sint32 KWSoftChannel(Uint32 pixel, int k)
{
    return static_cast<Sint32>((pixel >> (8 * k)) & 255);
}

Uint32 KWSoftStore(const Sint32 (&c)[4])
{
    // Clamping before packing keeps a channel that went out of range from spilling into its
    // neighbours.
    Uint32 pixel = 0;
    for (int k = 0; k < 4; ++k)
        pixel |= static_cast<Uint32>(std::clamp(c[k], 0, 255)) << (8 * k);
    return pixel;
}

// The weights a call's colour gives, worked out once per call.
struct KWSoftImageWeights
{
    // Colour and alpha combined, where 128 stands for one; used by the constant-alpha blend.
    Sint32 sourceWeight[4];
    Sint32 destinationWeight;
    Sint32 alpha15;
    // The call's colour channels, where 16384 stands for one; used by the modulate mode.
    Sint32 colour14[4];
};

KWSoftImageWeights KWSoftWeights(Uint32 colour)
{
    KWSoftImageWeights w{};
    const Sint32 alpha = KWSoftChannel(colour, 3);
    // Takes alpha from 0..255 to 0..128 so that full alpha is exactly 128 and a shift by 7 divides
    // it out. An alpha of 128 gives 65, which leaves 63 for the destination.
    const Sint32 a128 = (alpha >> 1) + (alpha >> 7);
    for (int k = 0; k < 4; ++k)
    {
        const Sint32 c = KWSoftChannel(colour, k);
        w.sourceWeight[k] = (a128 * (c + (c >> 7)) + 128) >> 8;
        // For 255 the shift gives 16383, and the added 1 makes it exactly 16384, so a white colour
        // leaves the source unchanged.
        w.colour14[k] = ((c * 257) >> 2) + (c >= 128 ? 1 : 0);
    }
    w.destinationWeight = 128 - a128;
    w.alpha15 = (alpha * 257) >> 1;
    return w;
}

// The source alpha in 15 bits: 8-bit alphas as (a * 257) >> 1, 4-bit ones as (n * 0x1111) >> 1.
template <int tLayout>
Sint32 KWSoftSourceAlpha15(Uint32 raw, Uint32 decoded)
{
    if constexpr (tLayout == kKWSoftLayout4444BlueTop)
        return static_cast<Sint32>(((raw & 15) * 0x1111) >> 1);
    else if constexpr (tLayout == kKWSoftLayout4444AlphaTop)
        return static_cast<Sint32>((((raw >> 12) & 15) * 0x1111) >> 1);
    else
        return static_cast<Sint32>(((decoded >> 24) * 257) >> 1);
}

// One destination pixel from the raw source value; false leaves the destination as it is.
template <int tLayout, int tMode>
bool KWSoftImagePixel(Uint32 raw, bool keyed, Uint32 key, const KWSoftImageWeights& w,
                      Uint32& pixel)
{
    // The key must already be masked in the same way, as KWSoftDrawImage does, or it could never
    // match.
    const Uint32 masked = raw & KWSoftMask(tLayout);
    if (keyed && masked == key)
        return false;
    if constexpr (tMode == kKWSoftImageCopy || tMode == kKWSoftImageAlphaTest)
    {
        // The test reads the whole value; a keyed draw then writes only its colour bits.
        if (tMode == kKWSoftImageAlphaTest && !(KWSoftDecode<tLayout>(raw) & 0x80000000))
            return false;
        // In a keyed draw the masked value decodes to alpha 0, except in the 24-bit layout, whose
        // decoding sets 255.
        pixel = KWSoftDecode<tLayout>(keyed ? masked : raw);
        return true;
    }
    else if constexpr (tMode == kKWSoftImageConstantAlpha)
    {
        Uint32 source = KWSoftDecode<tLayout>(keyed ? masked : raw);
        // For these layouts the decoded alpha is cleared, so the result's alpha comes from the
        // weighted destination alone.
        if (KWSoftOneBitAlpha(tLayout) || tLayout == kKWSoftLayout888)
            source &= 0xffffff;
        Sint32 out[4];
        // The added 64 rounds to nearest. With weights 65 and 63, source 200 over destination 100
        // gives 19364 >> 7, which is 151.
        for (int k = 0; k < 4; ++k)
            out[k] = (KWSoftChannel(source, k) * w.sourceWeight[k] +
                      KWSoftChannel(pixel, k) * w.destinationWeight + 64) >>
                     7;
        pixel = KWSoftStore(out);
        return true;
    }
    else
    {
        const Uint32 source = KWSoftDecode<tLayout>(raw);
        const bool oneBit = KWSoftOneBitAlpha(tLayout);
        // A clear alpha bit skips the pixel; a set one blends by the call's alpha alone, which is
        // why no weight is worked out.
        if (oneBit && !(source & 0x80000000))
            return false;
        // Both alphas have 15 bits so that their product fits a signed 32-bit integer; full alpha
        // on both sides gives 16383.
        const Sint32 weight =
            oneBit ? 0 : (KWSoftSourceAlpha15<tLayout>(raw, source) * w.alpha15) >> 16;
        Sint32 out[4];
        for (int k = 0; k < 4; ++k)
        {
            Sint32 s = KWSoftChannel(source, k);
            if (tMode == kKWSoftImageModulate)
                s = (4 * s * w.colour14[k]) >> 16;
            const Sint32 d = KWSoftChannel(pixel, k);
            // The factors 2 and 4 bring the 15-bit and 14-bit weights up to the 16 bits shifted
            // out. The shift rounds down, so 255 over 0 at full alpha gives 254.
            out[k] =
                oneBit ? d + (((s - d) * 2 * w.alpha15) >> 16) : d + (((s - d) * 4 * weight) >> 16);
        }
        pixel = KWSoftStore(out);
        return true;
    }
}

// Steps through the source with a whole step and a 32-bit fraction per axis. The caller has
// already moved src to the first pixel, so startU and startV hold only fractions.
template <int tLayout, int tMode>
void KWSoftImageRows(Uint8* dst, Sint32 dstPitch, const Uint8* src, Sint32 srcPitch, Uint32 width,
                     Uint32 height, Uint32 startU, Uint32 stepU, Uint32 stepUFraction,
                     Uint32 startV, Uint32 stepV, Uint32 stepVFraction, Uint32 key, Uint32 keyed,
                     Uint32 colour)
{
    constexpr int kBytes = KWSoftBytes(tLayout);
    const KWSoftImageWeights weights = KWSoftWeights(colour);
    // Worked out in 64 bits, since whole rows times the pitch can exceed 32.
    const Sint64 rowStep = Sint64{static_cast<Sint32>(stepV)} * srcPitch;
    Uint32 vAccumulator = startV;
    for (Uint32 row = 0; row < height; ++row)
    {
        const Uint8* source = src;
        Uint32 uAccumulator = startU;
        auto* out = reinterpret_cast<Uint32*>(dst);
        for (Uint32 i = 0; i < width; ++i)
        {
            const Uint32 raw = KWSoftRead(source, kBytes);
            const Uint32 before = uAccumulator;
            uAccumulator += stepUFraction;
            // A sum smaller than before means the fraction wrapped, which moves the source one
            // pixel further. Doubling the width, with a start of 0x40000000 and a step of
            // 0x80000000, reads pixels 0, 0, 1, 1.
            source += (stepU + (uAccumulator < before ? 1 : 0)) * kBytes;
            // The blends need the old destination value; when the pixel routine returns false
            // nothing is written back.
            Uint32 pixel = out[i];
            if (KWSoftImagePixel<tLayout, tMode>(raw, keyed != 0, key, weights, pixel))
                out[i] = pixel;
        }
        dst += dstPitch;
        const Uint32 before = vAccumulator;
        vAccumulator += stepVFraction;
        src += rowStep + (vAccumulator < before ? srcPitch : 0);
    }
}

// Takes the place of all five routines for an unknown format, so the caller can call through the
// table without a check.
void KWSoftImageNothing(Uint8*, Sint32, const Uint8*, Sint32, Uint32, Uint32, Uint32, Uint32,
                        Uint32, Uint32, Uint32, Uint32, Uint32, Uint32, Uint32)
{
}

template <int tLayout>
constexpr KWSoftImageFormat KWSoftRecord(Uint32 format, Uint32 type)
{
    // The routines must stand in the order of the mode constants, because KWSoftDrawImage indexes
    // them by mode.
    return {format,
            type,
            KWSoftBytes(tLayout),
            KWSoftMask(tLayout),
            {KWSoftImageRows<tLayout, kKWSoftImageCopy>,
             KWSoftImageRows<tLayout, kKWSoftImageConstantAlpha>,
             KWSoftImageRows<tLayout, kKWSoftImageAlphaTest>,
             KWSoftImageRows<tLayout, kKWSoftImageSourceAlpha>,
             KWSoftImageRows<tLayout, kKWSoftImageModulate>}};
}

// A 24-bit source is opaque: its blended modes are the constant-alpha blend.
constexpr KWSoftImageFormat KWSoftRecord888()
{
    // The constant-alpha weights already contain the call's colour, so this blend also tints and
    // can serve in the modulate slot.
    return {2,
            1,
            3,
            KWSoftMask(kKWSoftLayout888),
            {KWSoftImageRows<kKWSoftLayout888, kKWSoftImageCopy>,
             KWSoftImageRows<kKWSoftLayout888, kKWSoftImageConstantAlpha>,
             KWSoftImageRows<kKWSoftLayout888, kKWSoftImageAlphaTest>,
             KWSoftImageRows<kKWSoftLayout888, kKWSoftImageConstantAlpha>,
             KWSoftImageRows<kKWSoftLayout888, kKWSoftImageConstantAlpha>}};
}

const KWSoftImageFormat kKWSoftImageFormats[8] = {
    KWSoftRecord<kKWSoftLayout4444BlueTop>(3, 8), KWSoftRecord<kKWSoftLayout4444AlphaTop>(3, 13),
    KWSoftRecord<kKWSoftLayout5551>(1, 9),        KWSoftRecord<kKWSoftLayout1555>(1, 10),
    KWSoftRecord<kKWSoftLayout1555>(3, 10),       KWSoftRecord888(),
    KWSoftRecord<kKWSoftLayout8888>(3, 1),        KWSoftRecord<kKWSoftLayout8888Swapped>(3, 12),
};

} // namespace

void KWSoftBuildExpandTables()
{
    if (gKWSoftExpandTablesBuilt)
        return;
    // Every channel's widening splits into a low-byte and a high-byte share that add up.
    for (int pair = 0; pair < 4; ++pair)
        for (Uint32 b = 0; b < 256; ++b)
        {
            // For green 31 in pair 0, the low byte holds 7, which widens to 57, and the high byte
            // 24, which widens to 198; together they make 255. The shares occupy different bits,
            // so adding never carries.
            gKWSoftExpandTables[2 * pair][b] = KWSoftWiden16(pair, b);
            gKWSoftExpandTables[2 * pair + 1][b] = KWSoftWiden16(pair, b << 8);
        }
    gKWSoftExpandTablesBuilt = true;
}

const Uint32 (&KWSoftGetExpandTables())[8][256]
{
    return gKWSoftExpandTables;
}

void KWSoftLookupImageFormat(Uint32 format, Uint32 type, KWSoftImageRoutine routines[5],
                             Uint32* bytesPerPixel, Uint32* colourMask)
{
    for (const KWSoftImageFormat& record : kKWSoftImageFormats)
    {
        if (record.format == format && record.type == type)
        {
            std::copy(record.routines, record.routines + 5, routines);
            *bytesPerPixel = record.bytesPerPixel;
            *colourMask = record.colourMask;
            return;
        }
    }
    std::fill(routines, routines + 5, KWSoftImageNothing);
    *bytesPerPixel = 1;
    *colourMask = 0;
}

// The order of the tests decides. The alpha test wins over all else, and a colour other than white
// comes before source alpha because the modulate mode blends by source alpha itself. Thus
// 0x80ff0000 modulates, while 0x80ffffff without source alpha takes the constant-alpha blend.
Uint32 KWSoftChooseImageMode(Uint32 colour, bool sourceAlpha, bool alphaTest)
{
    if (alphaTest)
        return kKWSoftImageAlphaTest;
    if ((colour & 0xffffff) != 0xffffff)
        return kKWSoftImageModulate;
    if (sourceAlpha)
        return kKWSoftImageSourceAlpha;
    if ((colour >> 24) < 255)
        return kKWSoftImageConstantAlpha;
    return kKWSoftImageCopy;
}

void KWSoftDrawImage(const KWSoftImageTarget& target, Sint32 x, Sint32 y, Sint32 dstWidth,
                     Sint32 dstHeight, Sint32 srcWidth, Sint32 srcHeight, Uint32 format,
                     Uint32 type, const void* pixels, Uint32 rowLength, const void* keyPixel,
                     Uint32 colour, bool sourceAlpha, bool alphaTest)
{
    // Besides skipping invisible images, these tests guarantee that clipping below leaves at least
    // one pixel each way. A colour of 0 draws nothing in any mode.
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0 || x <= -dstWidth ||
        y <= -dstHeight || x >= target.width || y >= target.height || colour == 0)
        return;
    KWSoftBuildExpandTables();
    KWSoftImageRoutine routines[5];
    Uint32 bytes = 0, mask = 0;
    KWSoftLookupImageFormat(format, type, routines, &bytes, &mask);
    Uint32 key = 0;
    // The key pixel is given in the source's own format and reduced to its colour bits, as the row
    // routines compare it.
    if (keyPixel)
        key = KWSoftRead(static_cast<const Uint8*>(keyPixel), static_cast<int>(bytes)) & mask;
    // Source pixels per destination pixel, with 32 fraction bits.
    const Sint64 stepX = (Sint64{srcWidth} << 32) / dstWidth;
    const Sint64 stepY = (Sint64{srcHeight} << 32) / dstHeight;
    // Starting half a step in samples the middle of each destination pixel: shrinking 4 pixels to
    // 2 has a step of 2 and a start of 1, and reads pixels 1 and 3.
    Sint64 startX = stepX / 2, startY = stepY / 2;
    // A start left of or above the frame moves the source on by the part cut off.
    auto clipStart = [](Sint32& position, Sint32& size, Sint64& start, Sint64 step)
    {
        if (position >= 0)
            return;
        // At position -3 with a step of 0.5, a start of 0.25 becomes 1.75, the size loses 3 and
        // drawing begins at 0, so the visible pixels show what they would have shown unclipped.
        start += Sint64{-position} * step;
        size += position;
        position = 0;
    };
    clipStart(x, dstWidth, startX, stepX);
    clipStart(y, dstHeight, startY, stepY);
    // Must follow the clipping of the start, which changes both the position and the size used
    // here. The steps stay the same, so the image is cut and not squeezed.
    dstWidth = std::min(dstWidth, target.width - x);
    dstHeight = std::min(dstHeight, target.height - y);
    const Sint64 pitch = Sint64{rowLength} * bytes;
    // The whole part of the start goes into the pointer; the fraction is passed on below as the
    // first accumulator value.
    const Uint8* source =
        static_cast<const Uint8*>(pixels) + ((startY >> 32) * rowLength + (startX >> 32)) * bytes;
    Uint8* destination = target.colour + Sint64{y} * target.colourPitch + Sint64{x} * 4;
    const Uint32 mode = KWSoftChooseImageMode(colour, sourceAlpha, alphaTest);
    routines[mode](destination, target.colourPitch, source, static_cast<Sint32>(pitch),
                   static_cast<Uint32>(dstWidth), static_cast<Uint32>(dstHeight),
                   static_cast<Uint32>(startX), static_cast<Uint32>(stepX >> 32),
                   static_cast<Uint32>(stepX), static_cast<Uint32>(startY),
                   static_cast<Uint32>(stepY >> 32), static_cast<Uint32>(stepY), key,
                   keyPixel ? 1 : 0, colour);
}
