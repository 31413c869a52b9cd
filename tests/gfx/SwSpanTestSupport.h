/*
 * Lets a test run the same key and edges through a compiled span routine and through
 * SoftSpanReferenceDraw. Both paths draw into the same colour and depth vectors and read the same
 * global set-up block, and both step the edges they are given. A comparison therefore has to copy
 * the first result, reset the buffers and start from fresh edges before the second draw.
 */
#pragma once

#include "SwSpanReference.h"
#include "gfx/soft/KWSoftSpanRoutine.h"
#include "gfx/soft/cKWSoftSpanCache.h"

#include <gtest/gtest.h>
#include <vector>

// Compiles span keys into an executable cache and draws triangle halves into small buffers
// through the compiled routine or the reference.
class SoftSpanHarness
{
public:
    static constexpr Sint32 kWidth = 48;
    static constexpr Sint32 kHeight = 12;

    SoftSpanHarness() : cache(kKWSoftSpanSlotSize, kKWSoftSpanSlotCount)
    {
        KWSoftBuildBlendFactorTables();
        colour.assign(kWidth * kHeight, 0);
        depth.assign(kWidth * kHeight, 0);
        // Rows of 256 texels and one readable row after the last.
        texture.assign(256 * 17, 0);
        // Has to follow the assign above, because the set-up block keeps a pointer to the texels;
        // resizing the vector later would leave it dangling.
        SetTexture(4, 4);
    }

    KWSoftSpanRoutine Routine(Uint32 key1, Uint32 key2)
    {
        Uint32 flags = 0;
        if (const Uint8* code = cache.Find(key1, key2, &flags))
            return reinterpret_cast<KWSoftSpanRoutine>(const_cast<Uint8*>(code));
        std::vector<Uint8> buffer(kKWSoftSpanScratchSize);
        Uint32 length = 0;
        flags = KWSoftCompileSpanRoutine(buffer.data(), key1, key2, &length);
        // The scratch buffer is gone on return, so the pointer handed out is the cache's slot. A
        // later call with the same keys finds it there and compiles nothing.
        const Uint8* slot = cache.Insert(key1, key2, flags, buffer.data(), length);
        EXPECT_NE(slot, nullptr);
        return reinterpret_cast<KWSoftSpanRoutine>(const_cast<Uint8*>(slot));
    }

    void SetTexture(Uint32 width, Uint32 height)
    {
        SoftSpanSetTexture(KWSoftGetSpanSetup(), texture.data(), width, height);
    }

    // Rows stay 256 texels apart whatever size SetTexture was given.
    Uint32& Texel(Uint32 column, Uint32 row) { return texture[row * 256 + column]; }
    Uint32& Pixel(Sint32 x, Sint32 y) { return colour[y * kWidth + x]; }
    Uint16& Depth(Sint32 x, Sint32 y) { return depth[y * kWidth + x]; }

    // Rows run downwards from row 0: the pitches are negative.
    void PrepareSetup()
    {
        // The block is global, so the pitches are set again before each draw. They are in bytes:
        // -48 * 4 = -192, and subtracting that from a row moves on to the next.
        KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
        setup.colourPitch = -kWidth * 4;
        setup.depthPitch = -kWidth * 2;
        setup.depthRow = reinterpret_cast<Uint8*>(depth.data());
    }

    // Draws with the compiled routine; returns the rows it ended on.
    Sint32 Draw(Uint32 key1, Uint32 key2, KWSoftEdge& left, KWSoftEdge& right, Sint32 lines,
                Sint32 du = 0, Sint32 dv = 0)
    {
        PrepareSetup();
        auto* row = reinterpret_cast<Uint8*>(colour.data());
        Uint8* end = Routine(key1, key2)(&left, &right, lines, row, du, dv);
        return static_cast<Sint32>((end - row) / (kWidth * 4));
    }

    Sint32 DrawReference(Uint32 key1, Uint32 key2, KWSoftEdge& left, KWSoftEdge& right,
                         Sint32 lines, Sint32 du = 0, Sint32 dv = 0)
    {
        PrepareSetup();
        auto* row = reinterpret_cast<Uint8*>(colour.data());
        Uint8* depthRow = reinterpret_cast<Uint8*>(depth.data());
        // The reference steps a local depth row, while the compiled routine is given no depth
        // pointer and has the one in the set-up block.
        Uint8* end = SoftSpanReferenceDraw(key1, key2, left, right, lines, row, depthRow, du, dv);
        return static_cast<Sint32>((end - row) / (kWidth * 4));
    }

    cKWSoftSpanCache cache;
    std::vector<Uint32> colour;
    std::vector<Uint16> depth;
    std::vector<Uint32> texture;
};

// Edge x in 17.15 from pixels.
inline Sint32 SoftSpanX(double pixels)
{
    // The cast drops what lies below 1/32768 of a pixel; 2.5 gives 81920.
    return static_cast<Sint32>(pixels * 32768.0);
}

// flags are bits already in their key positions; the other values are shifted here and must fit
// three bits, or they spill into the next field.
inline Uint32 SoftSpanKey1(Uint32 src, Uint32 dst, Uint32 alphaFunc, Uint32 depthFunc, Uint32 flags)
{
    return src | dst << kKWSoftKey1DstBlendShift | alphaFunc << kKWSoftKey1AlphaFuncShift |
           depthFunc << kKWSoftKey1DepthFuncShift | flags;
}
