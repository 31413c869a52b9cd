/*
 * Works out a span key's pixels one at a time in plain integer arithmetic. SoftSpanReferenceDraw
 * decodes the two key words into a SoftKey, then for each row steps the interpolators to the first
 * covered pixel, tests depth, gets a colour from SoftFragment, tests alpha, blends and stores.
 * Colours travel as four lanes, blue, green, red, alpha, and are cut to 16 bits where wrapping or
 * rounding shows in the result. The set-up block and the blend factor tables are global state that
 * must be filled before a draw.
 */
#include "SwSpanReference.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

using SoftLanes = std::array<Sint32, 4>;

// The 16-bit lane arithmetic the rules are stated in.
Sint32 SoftWrap16(Sint32 value)
{
    return static_cast<Sint16>(static_cast<Uint16>(value));
}

Sint32 SoftSat16(Sint32 value)
{
    return std::clamp(value, -32768, 32767);
}

Sint32 SoftSat8(Sint32 value)
{
    return std::clamp(value, 0, 255);
}

Sint32 SoftMulHigh(Sint32 a, Sint32 b)
{
    // Both operands wrap to 16 bits first, so a scaled value above 32767 turns negative. The shift
    // rounds towards minus infinity: -1 times 1 gives -1, not 0.
    return (SoftWrap16(a) * SoftWrap16(b)) >> 16;
}

SoftLanes SoftUnpack(Uint32 pixel)
{
    return {Sint32(pixel & 255), Sint32((pixel >> 8) & 255), Sint32((pixel >> 16) & 255),
            Sint32(pixel >> 24)};
}

Uint32 SoftPack(const SoftLanes& c)
{
    // Lanes may arrive negative or above 255; clamping here lets SoftBlend and SoftStage leave
    // their sums unclamped.
    return Uint32(SoftSat8(c[0])) | Uint32(SoftSat8(c[1])) << 8 | Uint32(SoftSat8(c[2])) << 16 |
           Uint32(SoftSat8(c[3])) << 24;
}

SoftLanes SoftSaturate(const SoftLanes& c)
{
    return {SoftSat8(c[0]), SoftSat8(c[1]), SoftSat8(c[2]), SoftSat8(c[3])};
}

SoftLanes SoftLanesOf(const Sint16 (&values)[4])
{
    return {values[0], values[1], values[2], values[3]};
}

// func is a mask of the outcomes that pass: 1 equal, 2 less, 4 greater. So 3 is less or equal, 0
// passes nothing and 7 passes everything.
bool SoftPasses(Uint32 func, Sint64 a, Sint64 b)
{
    return ((func & 1) && a == b) || ((func & 2) && a < b) || ((func & 4) && a > b);
}

struct SoftKey
{
    explicit SoftKey(Uint32 key1, Uint32 key2)
    {
        src = key1 & 7;
        dst = (key1 >> 3) & 7;
        alphaFunc = (key1 >> 6) & 7;
        depthFunc = (key1 >> 9) & 7;
        depthWrite = key1 & (1u << 12);
        texturing = key1 & (1u << 14);
        gouraud = key1 & (1u << 16);
        texFunction = (key1 >> 17) & 7;
        clamp = key1 & (1u << 20);
        colourOp = (key1 >> 21) & 7;
        alphaOp = (key1 >> 24) & 7;
        colourArgs = {(key1 >> 27) & 3, (key1 >> 29) & 3, key2 & 3};
        alphaArgs = {(key2 >> 2) & 3, (key2 >> 4) & 3, (key2 >> 6) & 3};
        colourScale = (key2 >> 8) & 3;
        alphaScale = (key2 >> 10) & 3;
        bilinear = key2 & (1u << 12);
        depthUsed = depthFunc != 7 || depthWrite;
        // Source factor 0 with destination factor 1 leaves a pixel as it was, so colour output is
        // dropped altogether.
        colourOut = (key1 & (1u << 13)) && !(src == 0 && dst == 1);
        // Texture function 0 takes the texel alone. Where this flag is off, SoftFragment works
        // with 255 in place of the primary colour, and so does the alpha test of an untextured
        // key.
        primary = (key1 & (1u << 15)) && colourOut && !(texturing && texFunction == 0);
    }

    Uint32 src, dst, alphaFunc, depthFunc, texFunction, colourOp, alphaOp, colourScale, alphaScale;
    std::array<Uint32, 3> colourArgs, alphaArgs;
    bool depthWrite, texturing, gouraud, clamp, bilinear, depthUsed, colourOut, primary;
};

Uint32 SoftClampCoordinate(Uint32 coordinate, Uint32 constant)
{
    auto lane = [](Sint32 value, Sint32 bound)
    {
        // The saturating add caps the result at 32767 - bound, and values from -bound to -1 come
        // out as 0. For a width of 4 the high bound is 0x7FCF, so the high half stops at 0x30,
        // which is column 3 after the shift by 20.
        const Sint32 added = SoftSat16(SoftWrap16(value) + bound);
        return static_cast<Uint32>(std::max(static_cast<Sint32>(Uint16(added)) - bound, 0));
    };
    const Uint32 high = lane(Sint32(coordinate >> 16), Sint32(constant >> 16));
    const Uint32 low = lane(Sint32(coordinate & 0xFFFF), Sint32(constant & 0xFFFF));
    return (high << 16) | low;
}

// Doubling the difference makes up for f having 15 bits against a 16-bit shift. From 0 to 255 at f
// = 0x4000 the result is 510 * 16384 >> 16 = 127.
SoftLanes SoftLerp(const SoftLanes& a, const SoftLanes& b, Sint32 f)
{
    SoftLanes out;
    for (int k = 0; k < 4; ++k)
        out[k] = SoftWrap16(a[k] + SoftMulHigh(2 * (b[k] - a[k]), f));
    return out;
}

SoftLanes SoftTexel(const SoftKey& key, const KWSoftSpanSetup& setup, Uint32 u, Uint32 v)
{
    Uint32 cu = u, cv = v, column, row;
    if (key.clamp)
    {
        cu = SoftClampCoordinate(u, setup.clampConstants[0]);
        cv = SoftClampCoordinate(v, setup.clampConstants[1]);
        column = cu >> 20;
        row = cv >> 20;
    }
    else
    {
        column = u >> 24;
        row = v >> 24;
    }
    const Uint32 mask = setup.textureIndexMask;
    // Rows are 256 texels apart whatever the width, so one mask wraps both row and column. A 4 x 4
    // image has the mask 0x303: row 5, column 6 is 0x506 and becomes 0x102, row 1, column 2.
    const Uint32 index = (row * 256 + column) & mask;
    const Uint32* image = setup.textureImage;
    if (!key.bilinear)
        return SoftUnpack(image[index]);
    // The right neighbour wraps within its row: 0x103 goes to 0x100 in an image 4 wide. The row
    // below is read at index + 256 without the mask, so the image needs a readable row after its
    // last.
    const Uint32 right = (((index + 1) & 0xFF) | (index & 0xFF00)) & mask;
    // The 15 fraction bits lie right under the texel number, which starts at bit 20 when clamping
    // and at bit 24 when repeating.
    const Sint32 fu = Sint32((cu >> (key.clamp ? 5 : 9)) & 0x7FFF);
    const Sint32 fv = Sint32((cv >> (key.clamp ? 5 : 9)) & 0x7FFF);
    const SoftLanes a = SoftLerp(SoftUnpack(image[index]), SoftUnpack(image[index + 256]), fv);
    const SoftLanes b = SoftLerp(SoftUnpack(image[right]), SoftUnpack(image[right + 256]), fv);
    return SoftLerp(a, b, fu);
}

// Element k of the interpolation of a0 and a1 by the alpha a2 selects.
SoftLanes SoftInterpolate(const SoftLanes& a0, const SoftLanes& a1, Uint32 a6)
{
    const auto& tables = KWSoftGetBlendFactorTables();
    SoftLanes out;
    for (int k = 0; k < 4; ++k)
        out[k] = SoftWrap16(SoftMulHigh(4 * a0[k], tables.alpha[a6][k]) +
                            SoftMulHigh(4 * a1[k], tables.inverse[a6][k]));
    return out;
}

// Works on four lanes, of which SoftFragment keeps the colours from one call and the alpha from
// another. Operation 0, numbers above 4 and an interpolation between a source and itself pass on
// the first argument, still scaled.
SoftLanes SoftStage(Uint32 op, std::array<Uint32, 3> args, Uint32 scale,
                    const SoftLanes (&sources)[3], const KWSoftSpanSetup& setup)
{
    for (Uint32& arg : args)
        arg = arg == 3 ? 2 : arg;
    if (op > 4)
        op = 0;
    // Sorting puts the constant, source 2, second, so the multiply has a single case to check:
    // arguments (2, 0) become (0, 2).
    if (op >= 1 && op <= 3 && args[0] > args[1])
        std::swap(args[0], args[1]);
    const SoftLanes& a0 = sources[args[0]];
    const SoftLanes& a1 = sources[args[1]];
    SoftLanes out = a0;
    for (int k = 0; k < 4; ++k)
    {
        // A constant multiplies in its 15-bit form through the high half, other sources as a
        // 16-bit product shifted by 8. Either way 255 times 255 gives 254.
        if (op == 1 && args[1] == 2)
            out[k] = SoftMulHigh(2 * a0[k], setup.constantColour15[k]);
        else if (op == 1)
            out[k] = Sint32(Uint16(a0[k] * a1[k]) >> 8);
        else if (op == 2)
            out[k] = SoftSat16(a0[k] + a1[k]);
        else if (op == 3)
            out[k] = SoftSat16(SoftSat16(a0[k] - 128) + a1[k]);
    }
    // The mask keeps the table index in 0 to 63 for alphas outside a byte: -4 reads as 65532 and
    // selects entry 63.
    if (op == 4 && args[0] != args[1])
        out = SoftInterpolate(a0, a1, (Uint32{static_cast<Uint16>(sources[args[2]][3])} >> 2) & 63);
    // Scaling wraps at 16 bits and does not clamp to a byte: 255 shifted by 2 stays 1020 until a
    // later step limits it.
    for (Sint32& value : out)
        value = SoftWrap16(value << scale);
    return out;
}

SoftLanes SoftFragment(const SoftKey& key, const KWSoftSpanSetup& setup, const SoftLanes& primary,
                       Uint32 u, Uint32 v)
{
    const SoftLanes p = key.primary ? primary : SoftLanes{255, 255, 255, 255};
    if (!key.texturing)
        return p;
    const SoftLanes t = SoftTexel(key, setup, u, v);
    const auto& tables = KWSoftGetBlendFactorTables();
    SoftLanes out = t;
    switch (key.texFunction)
    {
        case 1:
            // Without a primary colour the multiply must be skipped, since 255 is not neutral in
            // it: 510 * 32640 >> 16 turns a texel of 255 into 254.
            if (key.primary)
                for (int k = 0; k < 4; ++k)
                    out[k] = SoftMulHigh(2 * t[k], 128 * p[k]);
            break;
        case 2:
        {
            const Uint32 a6 = Uint32(t[3]) >> 2;
            for (int k = 0; k < 4; ++k)
                out[k] = SoftWrap16(SoftMulHigh(4 * t[k], tables.alpha[a6][k]) +
                                    SoftMulHigh(4 * p[k], tables.inverse[a6][k]));
            break;
        }
        case 3:
            for (int k = 0; k < 4; ++k)
            {
                // Stretches the texel over 15 bits, 255 becoming 32767, so that 0x7FFF - t15 is
                // its complement. The products keep six extra bits until the last shift.
                const Sint32 t15 = (t[k] * 257) >> 1;
                const Sint32 kb = 128 * setup.blendConstant[k];
                if (k < 3)
                    out[k] = (SoftMulHigh(t15, kb) + SoftMulHigh(128 * p[k], 0x7FFF - t15)) >> 6;
                else
                    out[k] = SoftMulHigh(128 * p[k], t15) >> 6;
            }
            break;
        case 4:
        {
            const SoftLanes sources[3] = {t, p, SoftLanesOf(setup.constantColour)};
            const SoftLanes colour =
                SoftStage(key.colourOp, key.colourArgs, key.colourScale, sources, setup);
            const SoftLanes alpha =
                SoftStage(key.alphaOp, key.alphaArgs, key.alphaScale, sources, setup);
            out = {colour[0], colour[1], colour[2], alpha[3]};
            break;
        }
        default:
            break;
    }
    return out;
}

SoftLanes SoftBlend(const SoftKey& key, const SoftLanes& fragment, Uint32 destination)
{
    const auto& tables = KWSoftGetBlendFactorTables();
    const SoftLanes s = SoftSaturate(fragment);
    const SoftLanes d = SoftUnpack(destination);
    const Uint32 a6 = Uint32(s[3]) >> 2;
    SoftLanes out;
    for (int k = 0; k < 4; ++k)
    {
        Sint32 sf = 0, df = 0;
        switch (key.src)
        {
            case 1:
                sf = s[k];
                break;
            case 4:
                sf = SoftMulHigh(4 * s[k], tables.alpha[a6][k]);
                break;
            case 5:
                sf = SoftMulHigh(4 * s[k], tables.inverse[a6][k]);
                break;
            case 6:
                sf = (s[k] * d[k]) >> 8;
                break;
            case 7:
                sf = s[k] - ((s[k] * d[k]) >> 8);
                break;
            default:
                break;
        }
        // Factors 2 and 3 multiply by sf, the finished source term, so the source switch has to
        // run first. With src 1 and dst 3, 255 over 255 gives 255 + 1, which SoftPack clamps.
        switch (key.dst)
        {
            case 1:
                df = d[k];
                break;
            case 2:
                df = (d[k] * sf) >> 8;
                break;
            case 3:
                df = d[k] - ((d[k] * sf) >> 8);
                break;
            case 4:
                df = SoftMulHigh(4 * d[k], tables.alpha[a6][k]);
                break;
            case 5:
                df = SoftMulHigh(4 * d[k], tables.inverse[a6][k]);
                break;
            default:
                break;
        }
        out[k] = sf + df;
    }
    return out;
}

} // namespace

// Draws at least one row, because lines is tested at the end of the loop. The edges are left
// stepped past the last row, so a second call can carry on with the next half of a triangle.
// depthRow moves only if the key uses depth.
Uint8* SoftSpanReferenceDraw(Uint32 key1, Uint32 key2, KWSoftEdge& left, KWSoftEdge& right,
                             Sint32 lines, Uint8* colourRow, Uint8*& depthRow, Sint32 duDx,
                             Sint32 dvDx)
{
    const SoftKey key(key1, key2);
    // A test that nothing can pass ends the call before the edges or rows are stepped.
    if (key.alphaFunc == 0 || key.depthFunc == 0)
        return colourRow;
    const KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    const Sint32 us = static_cast<Sint16>(setup.texturePrestepSlopes[0] & 0xFFFF);
    const Sint32 vs = static_cast<Sint16>(setup.texturePrestepSlopes[1] & 0xFFFF);
    do
    {
        // Rounds x up to a whole pixel and keeps the distance back to the edge, from -0x7FFF to 0.
        // An edge at 2.25 starts at pixel 3 with d = -24576.
        const Sint32 ceilLeft = static_cast<Sint32>((Uint32(left.x) + 0x7FFF) & 0xFFFF8000u);
        const Sint32 d = static_cast<Sint32>(Uint32(left.x) - Uint32(ceilLeft));
        const Sint32 first = ceilLeft >> 15;
        // Rounded up too, but excluded: a right edge at exactly 10 ends with pixel 9, so spans
        // that share an edge do not draw a pixel twice.
        const Sint32 end = static_cast<Sint32>(Uint32(right.x) + 0x7FFF) >> 15;
        if (first < end)
        {
            // d is zero or negative, so subtracting moves u and v forward to the first pixel.
            Uint32 u = Uint32(left.u) - 4 * Uint32(us * d);
            Uint32 v = Uint32(left.v) - 4 * Uint32(vs * d);
            Sint32 colour[4];
            for (int k = 0; k < 4; ++k)
            {
                colour[k] = left.colour[k];
                if (key.gouraud)
                {
                    const Sint32 g = setup.colourSteps[k];
                    const Uint32 high =
                        Uint32(static_cast<Sint32>(Uint32(g) * 2) >> 16) * Uint32(d);
                    const Uint32 low = (Uint32(g & 0x7FFF) * Uint32(d)) >> 15;
                    colour[k] = static_cast<Sint32>(Uint32(colour[k]) - (high + low));
                }
            }
            Uint32 z = Uint32(left.z) - Uint32(d >> 7) * Uint32(setup.depthPrestepSlope);
            // Swaps the halves: the whole depth goes to the low 16 bits, where it is compared and
            // stored, and the fraction to the top.
            z = (z << 16) | (z >> 16);
            auto* pixels = reinterpret_cast<Uint32*>(colourRow) + first;
            auto* depths = reinterpret_cast<Uint16*>(depthRow) + first;
            for (Sint32 x = first; x < end; ++x, ++pixels, ++depths)
            {
                bool drawn = key.depthFunc == 7 || SoftPasses(key.depthFunc, z & 0xFFFF, *depths);
                SoftLanes fragment{};
                if (drawn)
                {
                    SoftLanes primary;
                    for (int k = 0; k < 4; ++k)
                        primary[k] = SoftSat16(colour[k] >> 19);
                    fragment = SoftFragment(key, setup, primary, u, v);
                    // Alpha is tested before either buffer is written, so a rejected pixel changes
                    // neither colour nor depth.
                    if (key.alphaFunc != 7)
                        drawn =
                            SoftPasses(key.alphaFunc, SoftSat8(fragment[3]), setup.alphaReference);
                }
                if (drawn && key.colourOut)
                {
                    if (!(key.src == 1 && key.dst == 0))
                        fragment = SoftBlend(key, fragment, *pixels);
                    *pixels = SoftPack(fragment);
                }
                if (drawn && key.depthWrite)
                    *depths = static_cast<Uint16>(z);
                if (key.depthUsed)
                {
                    // A carry out of the fraction on top is added back into the whole part below:
                    // 0x80000005 (5.5) plus 0x80000000 (0.5) gives 0x00000006.
                    const Uint64 sum = Uint64(z) + setup.depthStep;
                    z = static_cast<Uint32>(sum + (sum >> 32));
                }
                u += Uint32(duDx);
                v += Uint32(dvDx);
                if (key.gouraud)
                    for (int k = 0; k < 4; ++k)
                        colour[k] =
                            static_cast<Sint32>(Uint32(colour[k]) + Uint32(setup.colourSteps[k]));
            }
        }
        left.x = static_cast<Sint32>(Uint32(left.x) + Uint32(left.xStep));
        right.x = static_cast<Sint32>(Uint32(right.x) + Uint32(right.xStep));
        if (key.texturing)
        {
            left.u = static_cast<Sint32>(Uint32(left.u) + Uint32(left.uStep));
            left.v = static_cast<Sint32>(Uint32(left.v) + Uint32(left.vStep));
        }
        if (key.gouraud)
            for (int k = 0; k < 4; ++k)
                left.colour[k] =
                    static_cast<Sint32>(Uint32(left.colour[k]) + Uint32(left.colourStep[k]));
        if (key.depthUsed)
        {
            left.z = static_cast<Sint32>(Uint32(left.z) + Uint32(left.zStep));
            depthRow -= setup.depthPitch;
        }
        colourRow -= setup.colourPitch;
    } while (--lines > 0);
    return colourRow;
}

void SoftSpanSetTexture(KWSoftSpanSetup& setup, const Uint32* image, Uint32 width, Uint32 height)
{
    setup.textureImage = image;
    // Width and height must be powers of two for the mask to wrap coordinates.
    setup.textureIndexMask = (height - 1) * 256 + (width - 1);
    setup.clampConstants[0] = 0x7FFF7FFFu - ((width - 1) << 20);
    setup.clampConstants[1] = 0x7FFF7FFFu - ((height - 1) << 20);
}

void SoftSpanSetConstantColour(KWSoftSpanSetup& setup, Uint32 argb)
{
    const SoftLanes k = SoftUnpack(argb);
    for (int i = 0; i < 4; ++i)
    {
        setup.constantColour[i] = static_cast<Sint16>(k[i]);
        // Maps 255 to 32767 and 128 to 16448, the 15-bit fraction that SoftStage multiplies by.
        setup.constantColour15[i] = static_cast<Sint16>((k[i] * 257) >> 1);
        setup.blendConstant[i] = static_cast<Sint16>(i < 3 ? k[i] : 0);
    }
}
