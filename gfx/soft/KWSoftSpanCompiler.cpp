/*
 * Generates x86-64 MMX routines that fill a run of scan lines, specialised for one pair of state
 * keys. KWSoftSpanBuilder decodes the keys into flags, then emits entry, line start, pixel loop,
 * line end and exit in that order, leaving out each step the state does not need. The emitted code
 * holds the addresses of the global set-up block and blend tables and reads them when it runs, so
 * both must be filled before a routine is called. The running code also keeps scratch values and
 * the depth row in that block, so two routines must not run at the same time.
 */
#include "gfx/soft/KWSoftSpanRoutine.h"

#include "gfx/soft/cKWSoftCodeEmitter.h"

#include <cpuid.h>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace
{

KWSoftSpanSetup gKWSoftSpanSetup;
KWSoftBlendFactorTables gKWSoftBlendFactorTables;
bool gKWSoftBlendFactorTablesBuilt = false;

// One combiner stage, its arguments in the order the operation reads them.
struct KWSoftCombineStage
{
    // After normalising, op is 0 replace, 1 modulate, 2 add, 3 add with a bias taken off, or 4
    // interpolate; the arguments are 0 texel, 1 primary or 2 constant; scale is a left shift.
    Uint32 op;
    Uint32 arg[3];
    Uint32 scale;

    bool operator==(const KWSoftCombineStage& other) const
    {
        return op == other.op && arg[0] == other.arg[0] && arg[1] == other.arg[1] &&
               arg[2] == other.arg[2] && scale == other.scale;
    }
};

// Brings equivalent stages to one form, so that the comparison in _Combine finds them equal and
// one pass serves both colour and alpha. Modulate with arguments (2, 0) becomes (0, 2), which also
// puts the constant second, where _Stage looks for it.
KWSoftCombineStage KWSoftNormaliseStage(Uint32 op, Uint32 a0, Uint32 a1, Uint32 a2, Uint32 scale)
{
    // Code 3 names no source: it reads the constant. Unknown operations replace.
    KWSoftCombineStage stage{
        op > 4 ? 0 : op, {a0 == 3 ? 2 : a0, a1 == 3 ? 2 : a1, a2 == 3 ? 2 : a2}, scale};
    // Modulate and the adds take their arguments in source order, which picks the variant.
    if (stage.op >= 1 && stage.op <= 3 && stage.arg[0] > stage.arg[1])
        std::swap(stage.arg[0], stage.arg[1]);
    // Interpolating between a value and itself gives that value whatever the weight.
    if (stage.op == 4 && stage.arg[0] == stage.arg[1])
        stage.op = 0;
    // Arguments the operation does not read are cleared, or they would make equal stages compare
    // unequal.
    if (stage.op == 0)
        stage.arg[1] = stage.arg[2] = 0;
    else if (stage.op != 4)
        stage.arg[2] = 0;
    return stage;
}

bool KWSoftStageReads(const KWSoftCombineStage& stage, Uint32 source)
{
    // Replace reads one argument, interpolate three and the others two.
    const int count = stage.op == 0 ? 1 : stage.op == 4 ? 3 : 2;
    for (int i = 0; i < count; ++i)
        if (stage.arg[i] == source)
            return true;
    return false;
}

// Writes one routine. Register use: r10, r11 the edges, r12 the line counter, rbp the colour
// row, r13 the depth row, r8 the set-up block, r9 the blend tables, r14 the texture image;
// per line rcx and rdx the current colour and depth addresses, ebx the pixels left, eax z with
// its halves swapped. mm0 the texture steps, mm1 u and v, mm5 and mm7 the primary colour, mm4
// zero, mm3 the fragment, mm2 and mm6 scratch.
class KWSoftSpanBuilder
{
public:
    using E = cKWSoftCodeEmitter;

    KWSoftSpanBuilder(Uint8* buffer, Uint32 key1, Uint32 key2)
    {
        mEmit.Init(buffer);
        mSrcBlend = key1 & 7;
        mDstBlend = (key1 >> kKWSoftKey1DstBlendShift) & 7;
        mAlphaFunc = (key1 >> kKWSoftKey1AlphaFuncShift) & 7;
        mDepthFunc = (key1 >> kKWSoftKey1DepthFuncShift) & 7;
        mDepthWrite = key1 & kKWSoftKey1DepthWrite;
        mTexturing = key1 & kKWSoftKey1Texturing;
        mGouraud = key1 & kKWSoftKey1Gouraud;
        mTexFunction = (key1 >> kKWSoftKey1TexFunctionShift) & 7;
        mClamp = key1 & kKWSoftKey1ClampCoords;
        mBilinear = key2 & kKWSoftKey2Bilinear;
        mSSE = key2 & kKWSoftKey2SSE;
        // Depth function 7 passes everything, so without a depth write the depth buffer is not
        // touched at all.
        mDepthUsed = mDepthFunc != 7 || mDepthWrite;
        // Source factor zero with destination factor one would write back what is already there,
        // so no colour is emitted.
        mColourOut = (key1 & kKWSoftKey1ColourWrite) && !(mSrcBlend == 0 && mDstBlend == 1);
        // Texture function 0 shows the texel alone, so the primary colour need not be stepped.
        mPrimary =
            (key1 & kKWSoftKey1PrimaryColour) && mColourOut && !(mTexturing && mTexFunction == 0);
        // Source factors 6 and 7 multiply by the destination colour, so they need it read even
        // when the destination factor is zero.
        mDstRead = mDstBlend != 0 || mSrcBlend == 6 || mSrcBlend == 7;
        mBlending = mColourOut && !(mSrcBlend == 1 && mDstBlend == 0);
        // Streaming stores go past the cache, which suits pixels that are written without being
        // read; when the destination is read, it is prefetched instead.
        mStreaming = mSSE && mColourOut && !mDstRead;
        mPrefetch = mSSE && mColourOut && mDstRead;
        mColourStage = KWSoftNormaliseStage((key1 >> kKWSoftKey1CombColourOpShift) & 7,
                                            (key1 >> kKWSoftKey1CombColourArg0Shift) & 3,
                                            (key1 >> kKWSoftKey1CombColourArg1Shift) & 3,
                                            (key2 >> kKWSoftKey2CombColourArg2Shift) & 3,
                                            (key2 >> kKWSoftKey2CombColourScaleShift) & 3);
        mAlphaStage = KWSoftNormaliseStage((key1 >> kKWSoftKey1CombAlphaOpShift) & 7,
                                           (key2 >> kKWSoftKey2CombAlphaArg0Shift) & 3,
                                           (key2 >> kKWSoftKey2CombAlphaArg1Shift) & 3,
                                           (key2 >> kKWSoftKey2CombAlphaArg2Shift) & 3,
                                           (key2 >> kKWSoftKey2CombAlphaScaleShift) & 3);
        const bool combining = mTexturing && mTexFunction == 4;
        mTables =
            (mTexturing && mTexFunction == 2) ||
            (combining && (mColourStage.op == 4 || mAlphaStage.op == 4)) ||
            (mBlending && (mSrcBlend == 4 || mSrcBlend == 5 || mDstBlend == 4 || mDstBlend == 5));
    }

    // Emits the whole routine and returns flags naming the inputs it uses; length receives its
    // size in bytes. The order of the calls is the layout of the code, and the two loops jump back
    // to the heads recorded here.
    Uint32 Build(Uint32* length)
    {
        if (mAlphaFunc == 0 || mDepthFunc == 0)
        {
            // Nothing is drawn and nothing stepped: the colour row comes back as it went in.
            mEmit.MovRR(kAX, kCX, true);
            mEmit.Return();
            *length = static_cast<Uint32>(mEmit.Flush() - mEmit.GetStart());
            return 0;
        }
        _Entry();
        Uint8* lineHead = mEmit.Flush();
        // The jump taken by an empty line is patched to land on the line end, so the edges and
        // rows still step for it.
        Uint8* emptyLine = _LineStart();
        mEmit.Align16();
        Uint8* pixelHead = mEmit.Flush();
        _Pixel();
        mEmit.Dec(kKWSoftRegBX);
        // Condition 5 is not zero and reads the flags of the decrement just emitted.
        mEmit.JumpCondTo(5, pixelHead);
        E::PatchNear(emptyLine, mEmit.Flush());
        _LineEnd();
        // Condition 15 is signed greater. The test comes after the line, so a routine runs at
        // least one line whatever count it is given.
        mEmit.JumpCondTo(15, lineHead);
        _Exit();
        *length = static_cast<Uint32>(mEmit.Flush() - mEmit.GetStart());
        Uint32 flags = 0;
        if (mPrimary)
            flags |= kKWSoftSpanUsesColour;
        if (mTexturing)
            flags |= kKWSoftSpanUsesTexture;
        if (mDepthUsed)
            flags |= kKWSoftSpanUsesDepth;
        if (mClamp)
            flags |= kKWSoftSpanClampCoords;
        return flags;
    }

private:
    static constexpr Uint8 kAX = kKWSoftRegAX, kCX = kKWSoftRegCX, kDX = kKWSoftRegDX,
                           kBX = kKWSoftRegBX, kBP = kKWSoftRegBP, kSI = kKWSoftRegSI,
                           kDI = kKWSoftRegDI, kR8 = kKWSoftRegR8, kR9 = kKWSoftRegR9,
                           kR10 = kKWSoftRegR10, kR11 = kKWSoftRegR11, kR12 = kKWSoftRegR12,
                           kR13 = kKWSoftRegR13, kR14 = kKWSoftRegR14, kR15 = kKWSoftRegR15;
    static constexpr Sint32 kInverse = offsetof(KWSoftBlendFactorTables, inverse);

    static KWSoftMemOperand _Setup(std::size_t offset)
    {
        return KWSoftMem(kR8, static_cast<Sint32>(offset));
    }
    static KWSoftMemOperand _Left(Sint32 word) { return KWSoftMem(kR10, 4 * word); }
    static KWSoftMemOperand _Right(Sint32 word) { return KWSoftMem(kR11, 4 * word); }
    // A table entry is four 16-bit words, so edi is scaled by 8.
    static KWSoftMemOperand _Table(Sint32 offset) { return KWSoftMemIndex(kR9, kDI, 3, offset); }

    // Pass conditions of the depth compare (unsigned) and the alpha compare (signed), by the
    // function's pass mask; a failure jumps on the inverse condition.
    static Uint8 _DepthPass(Uint32 func)
    {
        // These are x86 condition codes. Flipping the lowest bit inverts one: mask 3, less or
        // equal, gives 6 (below or equal), and the failure jump uses 7 (above). Masks 0 and 7 are
        // handled before a jump is emitted.
        static const Uint8 kCodes[8] = {0, 4, 2, 6, 7, 3, 5, 0};
        return kCodes[func];
    }
    static Uint8 _AlphaPass(Uint32 func)
    {
        static const Uint8 kCodes[8] = {0, 4, 12, 14, 15, 13, 5, 0};
        return kCodes[func];
    }

    // Moves the System V arguments out of registers that the loops reuse: rdi and rsi are the
    // edges, edx the line count, rcx the colour row, r8d and r9d the two texture steps.
    void _Entry()
    {
        for (Uint8 reg : {kBX, kBP, kR12, kR13, kR14, kR15})
            mEmit.Push(reg);
        mEmit.MovRR(kR10, kDI, true);
        mEmit.MovRR(kR11, kSI, true);
        mEmit.MovRR(kR12, kDX);
        mEmit.MovRR(kBP, kCX, true);
        mEmit.MmxRR(E::kPxor, 4, 4);
        if (mTexturing)
        {
            // The steps must reach mm0 before r8 and r9 are reloaded with the block and table
            // addresses below.
            mEmit.MovdMmR(0, kR8);
            mEmit.MovdMmR(6, kR9);
            mEmit.MmxRR(E::kPunpckldq, 0, 6);
        }
        mEmit.MovRI64(kR8, reinterpret_cast<std::uintptr_t>(&gKWSoftSpanSetup));
        if (mTables)
            mEmit.MovRI64(kR9, reinterpret_cast<std::uintptr_t>(&gKWSoftBlendFactorTables));
        if (mTexturing)
            mEmit.MovRM(kR14, _Setup(offsetof(KWSoftSpanSetup, textureImage)), true);
        if (mDepthUsed)
            mEmit.MovRM(kR13, _Setup(offsetof(KWSoftSpanSetup, depthRow)), true);
    }

    // Columns ceil(left x) up to ceil(right x) - 1, and the presteps from the left edge to the
    // first pixel's centre by d = left x - ceil(left x) in esi. Returns the empty line's jump.
    Uint8* _LineStart()
    {
        // x has 15 fraction bits. A left edge of 0x14000 (2.5) rounds up to 0x18000, which gives
        // column 3 and d = -0x4000; a right edge of 0x24000 (4.5) rounds up to 5, so two pixels,
        // columns 3 and 4, are drawn.
        mEmit.MovRM(kSI, _Left(0));
        mEmit.MovRM(kCX, _Right(0));
        mEmit.MovRR(kDI, kSI);
        mEmit.AluRI(E::kExtAdd, kDI, 0x7FFF);
        mEmit.AluRI(E::kExtAnd, kDI, 0xFFFF8000u);
        mEmit.AluRR(E::kSub, kSI, kDI);
        mEmit.ShiftRI(E::kExtSar, kDI, 15);
        mEmit.AluRI(E::kExtAdd, kCX, 0x7FFF);
        mEmit.ShiftRI(E::kExtSar, kCX, 15);
        mEmit.MovRR(kBX, kCX);
        mEmit.AluRR(E::kSub, kBX, kDI);
        // Condition 14 is signed less or equal and uses the flags of the subtraction above, so
        // nothing that changes flags may be emitted between them.
        Uint8* emptyLine = mEmit.JumpCondForward(14);
        // The 32-bit operations cleared the upper half of rdi, so a negative column needs its sign
        // extended before it is used in an address.
        mEmit.MovsxdRR(kDI, kDI);
        mEmit.Lea(kCX, KWSoftMemIndex(kBP, kDI, 2));
        if (mDepthUsed)
            mEmit.Lea(kDX, KWSoftMemIndex(kR13, kDI, 1));
        if (mTexturing)
        {
            // d lies between -0x7FFF and 0 and so fits a signed word; it is copied into all four
            // words for the multiply-add.
            mEmit.MovdMmR(2, kSI);
            if (mSSE)
                mEmit.Pshufw(2, 2, 0);
            else
            {
                mEmit.MmxRR(E::kPunpcklwd, 2, 2);
                mEmit.MmxRR(E::kPunpckldq, 2, 2);
            }
            mEmit.MmxRM(E::kMovq, 6, _Setup(offsetof(KWSoftSpanSetup, texturePrestepSlopes)));
            mEmit.MmxRR(E::kPmaddwd, 6, 2);
            mEmit.MmxShiftRI(E::kPslld, 6, 2);
            mEmit.MmxRM(E::kMovq, 1, _Left(2));
            // d is zero or negative, so subtracting the product moves u and v forward to the first
            // pixel.
            mEmit.MmxRR(E::kPsubd, 1, 6);
        }
        if (mPrimary && mGouraud)
        {
            // The four channels pass through mm5, mm6, mm7 and mm3 and are then paired, leaving
            // channels 0 and 1 in mm5 and 2 and 3 in mm7. mm3 is free here because no fragment
            // exists yet.
            static const Uint8 kChannelRegs[4] = {5, 6, 7, 3};
            for (Sint32 k = 0; k < 4; ++k)
            {
                const auto step = _Setup(offsetof(KWSoftSpanSetup, colourSteps) + 4 * k);
                mEmit.MovRM(kAX, step);
                mEmit.AluRR(E::kAdd, kAX, kAX);
                mEmit.ShiftRI(E::kExtSar, kAX, 16);
                mEmit.ImulRR(kAX, kSI);
                mEmit.MovRM(kDI, step);
                mEmit.AluRI(E::kExtAnd, kDI, 0x7FFF);
                mEmit.ImulRR(kDI, kSI);
                mEmit.ShiftRI(E::kExtShr, kDI, 15);
                mEmit.AluRR(E::kAdd, kAX, kDI);
                mEmit.MovRM(kDI, _Left(6 + k));
                mEmit.AluRR(E::kSub, kDI, kAX);
                mEmit.MovdMmR(kChannelRegs[k], kDI);
            }
            mEmit.MmxRR(E::kPunpckldq, 5, 6);
            mEmit.MmxRR(E::kPunpckldq, 7, 3);
        }
        else if (mPrimary)
        {
            // A flat colour is reduced once per line from 19 fraction bits to whole words, so the
            // pixel loop only copies mm5.
            mEmit.MmxRM(E::kMovq, 5, _Left(6));
            mEmit.MmxShiftRI(E::kPsrad, 5, 19);
            mEmit.MmxRM(E::kMovq, 6, _Left(8));
            mEmit.MmxShiftRI(E::kPsrad, 6, 19);
            mEmit.MmxRR(E::kPackssdw, 5, 6);
        }
        if (mDepthUsed)
        {
            // Dropping 7 bits leaves d in 1/256 pixel, the unit in which the slope is multiplied.
            mEmit.MovRR(kDI, kSI);
            mEmit.ShiftRI(E::kExtSar, kDI, 7);
            mEmit.ImulRM(kDI, _Setup(offsetof(KWSoftSpanSetup, depthPrestepSlope)));
            mEmit.MovRM(kAX, _Left(14));
            mEmit.AluRR(E::kSub, kAX, kDI);
            // The swap puts the whole part of z in ax, where 16-bit compares and stores reach it:
            // 0x12345678 becomes 0x56781234.
            mEmit.ShiftRI(E::kExtRol, kAX, 16);
        }
        return emptyLine;
    }

    // The primary colour's channel values as four words.
    void _LoadPrimary(Uint8 mm)
    {
        // The Gouraud path overwrites mm6, so a caller must not keep a value there across this
        // call. Without a primary colour the set-up block's white stands in.
        if (!mPrimary)
            mEmit.MmxRM(E::kMovq, mm, _Setup(offsetof(KWSoftSpanSetup, white)));
        else if (mGouraud)
        {
            mEmit.MmxRR(E::kMovq, mm, 5);
            mEmit.MmxShiftRI(E::kPsrad, mm, 19);
            mEmit.MmxRR(E::kMovq, 6, 7);
            mEmit.MmxShiftRI(E::kPsrad, 6, 19);
            mEmit.MmxRR(E::kPackssdw, mm, 6);
        }
        else
            mEmit.MmxRR(E::kMovq, mm, 5);
    }

    // edi = the alpha element of mm >> 2.
    void _AlphaIndex(Uint8 mm)
    {
        // Overwrites mm6 and yields a table index, so alpha must already be within 0 to 255: 255
        // gives 63 and 128 gives 32.
        mEmit.MmxRR(E::kMovq, 6, mm);
        mEmit.MmxShiftRI(E::kPsrlq, 6, 48);
        mEmit.MovdRMm(kDI, 6);
        mEmit.ShiftRI(E::kExtShr, kDI, 2);
    }

    void _LoadTexel(Uint8 mm, Uint8 index, Sint32 rowOffset)
    {
        // The index counts 4-byte texels, and mm4, which is zero, widens the bytes to words.
        mEmit.MovdMmM(mm, KWSoftMemIndex(kR14, index, 2, rowOffset));
        mEmit.MmxRR(E::kPunpcklbw, mm, 4);
    }

    // mm = lerp(mm, mm6, weight) = mm + ((2 (mm6 - mm) weight) >> 16).
    void _Lerp(Uint8 mm, Uint8 other, std::size_t weight)
    {
        // Weights have 15 fraction bits, and doubling the difference makes up for the 16-bit shift
        // of the multiply: from 100 to 200 at weight 0x4000, 200 * 16384 >> 16 = 50, giving 150.
        // The second register is destroyed.
        mEmit.MmxRR(E::kPsubw, other, mm);
        mEmit.MmxShiftRI(E::kPsllw, other, 1);
        mEmit.MmxRM(E::kPmulhw, other, _Setup(weight));
        mEmit.MmxRR(E::kPaddw, mm, other);
    }

    void _Broadcast(Uint8 mm, bool high)
    {
        if (mSSE)
        {
            mEmit.Pshufw(mm, mm, high ? 0xAA : 0);
            return;
        }
        // Without pshufw, two unpacks do the same: the first doubles words 0 and 1, or 2 and 3
        // when high, and the second repeats the lower pair.
        mEmit.MmxRR(high ? E::kPunpckhwd : E::kPunpcklwd, mm, mm);
        mEmit.MmxRR(E::kPunpckldq, mm, mm);
    }

    // The texel for u, v in mm1, filtered, as four words in mm3.
    void _FetchTexel()
    {
        Uint8 coords = 1;
        Uint8 shift = 24;
        if (mClamp)
        {
            // Adding with signed saturation and subtracting the same constant with unsigned
            // saturation stops a coordinate at both ends instead of letting it wrap. The clamped
            // value then has its whole part from bit 20 rather than bit 24.
            const auto clamp = _Setup(offsetof(KWSoftSpanSetup, clampConstants));
            mEmit.MmxRR(E::kMovq, 6, 1);
            mEmit.MmxRM(E::kPaddsw, 6, clamp);
            mEmit.MmxRM(E::kPsubusw, 6, clamp);
            coords = 6;
            shift = 20;
        }
        mEmit.MovdRMm(kDI, coords);
        mEmit.ShiftRI(E::kExtShr, kDI, shift);
        mEmit.MmxRR(E::kMovq, 2, coords);
        mEmit.MmxShiftRI(E::kPsrlq, 2, 32);
        mEmit.MovdRMm(kSI, 2);
        mEmit.ShiftRI(E::kExtShr, kSI, shift);
        // Rows are 256 texels apart: row 2, column 3 gives 2 * 256 + 3 = 515. The mask then wraps
        // the index to the texture's size.
        mEmit.ShiftRI(E::kExtRol, kSI, 8);
        mEmit.AluRR(E::kAdd, kSI, kDI);
        const auto indexMask = _Setup(offsetof(KWSoftSpanSetup, textureIndexMask));
        mEmit.AluRM(E::kAnd, kSI, indexMask);
        if (!mBilinear)
        {
            _LoadTexel(3, kSI, 0);
            return;
        }
        const std::size_t weightU = offsetof(KWSoftSpanSetup, scratchWeightU);
        const std::size_t weightV = offsetof(KWSoftSpanSetup, scratchWeightV);
        mEmit.MmxRR(E::kMovq, 2, coords);
        // Both shifts leave 15 fraction bits, taken from the 20 below a clamped coordinate's whole
        // part or the 24 below a wrapped one's.
        mEmit.MmxShiftRI(E::kPsrld, 2, mClamp ? 5 : 9);
        mEmit.MmxRM(E::kPand, 2, _Setup(offsetof(KWSoftSpanSetup, fraction15)));
        mEmit.MmxRR(E::kMovq, 6, 2);
        _Broadcast(6, false);
        // The weights go to memory because the four texels and their differences need mm2, mm3 and
        // mm6.
        mEmit.MovqMMm(_Setup(weightU), 6);
        _Broadcast(2, true);
        mEmit.MovqMMm(_Setup(weightV), 2);
        // The right neighbour wraps within the row, whatever the coordinate mode.
        mEmit.Lea(kDI, KWSoftMem(kSI, 1));
        mEmit.AluRI(E::kExtAnd, kDI, 0xFF);
        mEmit.MovRR(kR15, kSI);
        mEmit.AluRI(E::kExtAnd, kR15, 0xFF00);
        mEmit.AluRR(E::kAdd, kDI, kR15);
        mEmit.AluRM(E::kAnd, kDI, indexMask);
        _LoadTexel(3, kSI, 0);
        // 1024 bytes is one row of 256 texels. It is added after the mask, so the last row is
        // filtered with whatever row is stored behind it.
        _LoadTexel(6, kSI, 1024);
        _Lerp(3, 6, weightV);
        _LoadTexel(2, kDI, 0);
        _LoadTexel(6, kDI, 1024);
        _Lerp(2, 6, weightV);
        _Lerp(3, 2, weightU);
    }

    KWSoftMemOperand _Source(Uint32 source) const
    {
        // Texel and primary are read from the scratch copies that _Combine stores first, since the
        // stages overwrite the registers.
        if (source == 0)
            return _Setup(offsetof(KWSoftSpanSetup, scratchTexel));
        if (source == 1)
            return _Setup(offsetof(KWSoftSpanSetup, scratchPrimary));
        return _Setup(offsetof(KWSoftSpanSetup, constantColour));
    }

    void _Stage(const KWSoftCombineStage& stage, Uint8 mm)
    {
        const auto a0 = _Source(stage.arg[0]);
        const auto a1 = _Source(stage.arg[1]);
        mEmit.MmxRM(E::kMovq, mm, a0);
        switch (stage.op)
        {
            case 1:
                // The constant has a second form in the set-up block, prepared for a high
                // multiply, which saves loading it into mm6.
                if (stage.arg[1] == 2)
                {
                    mEmit.MmxShiftRI(E::kPsllw, mm, 1);
                    mEmit.MmxRM(E::kPmulhw, mm,
                                _Setup(offsetof(KWSoftSpanSetup, constantColour15)));
                }
                else
                {
                    mEmit.MmxRM(E::kMovq, 6, a1);
                    // The product of two bytes fits an unsigned word, so a logical shift is right:
                    // 200 * 128 >> 8 = 100.
                    mEmit.MmxRR(E::kPmullw, mm, 6);
                    mEmit.MmxShiftRI(E::kPsrlw, mm, 8);
                }
                break;
            case 2:
                // Sums may pass 255 here and in the next case, where they may also drop below 0;
                // the later pack to bytes clamps them.
                mEmit.MmxRM(E::kPaddsw, mm, a1);
                break;
            case 3:
                mEmit.MmxRM(E::kPsubsw, mm, _Setup(offsetof(KWSoftSpanSetup, bias128)));
                mEmit.MmxRM(E::kPaddsw, mm, a1);
                break;
            case 4:
                mEmit.MmxRM(E::kMovq, 6, _Source(stage.arg[2]));
                mEmit.MmxShiftRI(E::kPsrlq, 6, 48);
                mEmit.MovdRMm(kDI, 6);
                mEmit.ShiftRI(E::kExtShr, kDI, 2);
                // The weight may come from a value outside 0 to 255, and the mask keeps the index
                // inside the 64 entries.
                mEmit.AluRI(E::kExtAnd, kDI, 63);
                mEmit.MmxShiftRI(E::kPsllw, mm, 2);
                mEmit.MmxRM(E::kPmulhw, mm, _Table(0));
                mEmit.MmxRM(E::kMovq, 6, a1);
                mEmit.MmxShiftRI(E::kPsllw, 6, 2);
                mEmit.MmxRM(E::kPmulhw, 6, _Table(kInverse));
                mEmit.MmxRR(E::kPaddw, mm, 6);
                break;
            default:
                break;
        }
        if (stage.scale)
            mEmit.MmxShiftRI(E::kPsllw, mm, static_cast<Uint8>(stage.scale));
    }

    // Runs the colour stage into mm3 and, only when the alpha stage differs, that stage into mm2,
    // then joins the two. The primary colour is fetched only if a stage that will run reads it.
    void _Combine()
    {
        mEmit.MovqMMm(_Source(0), 3);
        const bool same = mColourStage == mAlphaStage;
        if (KWSoftStageReads(mColourStage, 1) || (!same && KWSoftStageReads(mAlphaStage, 1)))
        {
            _LoadPrimary(2);
            mEmit.MovqMMm(_Source(1), 2);
        }
        _Stage(mColourStage, 3);
        if (same)
            return;
        _Stage(mAlphaStage, 2);
        // The mask is loaded after both stages because they use mm6 as scratch. It takes the
        // masked words from mm2 and the rest from mm3.
        mEmit.MmxRM(E::kMovq, 6, _Setup(offsetof(KWSoftSpanSetup, alphaMask)));
        mEmit.MmxRR(E::kPand, 2, 6);
        mEmit.MmxRR(E::kPandn, 6, 3);
        mEmit.MmxRR(E::kPaddw, 6, 2);
        mEmit.MmxRR(E::kMovq, 3, 6);
    }

    // The fragment colour as four words in mm3.
    void _Fragment()
    {
        if (!mTexturing)
        {
            _LoadPrimary(3);
            return;
        }
        _FetchTexel();
        switch (mTexFunction)
        {
            case 1:
                // With no primary colour the texel passes through unchanged, and the multiply is
                // left out.
                if (!mPrimary)
                    break;
                _LoadPrimary(2);
                // The shifts by 1 and 7 add up to the 8 bits that turn the high multiply into
                // (texel * primary) >> 8, while each operand stays within a signed word.
                mEmit.MmxShiftRI(E::kPsllw, 3, 1);
                mEmit.MmxShiftRI(E::kPsllw, 2, 7);
                mEmit.MmxRR(E::kPmulhw, 3, 2);
                break;
            case 2:
                // The alpha index is taken before mm3 is scaled. The tables' fourth word is 0 for
                // the texel and one for the primary, so the result keeps the primary's alpha.
                _AlphaIndex(3);
                mEmit.MmxShiftRI(E::kPsllw, 3, 2);
                mEmit.MmxRM(E::kPmulhw, 3, _Table(0));
                _LoadPrimary(2);
                mEmit.MmxShiftRI(E::kPsllw, 2, 2);
                mEmit.MmxRM(E::kPmulhw, 2, _Table(kInverse));
                mEmit.MmxRR(E::kPaddw, 3, 2);
                break;
            case 3:
                // Multiplying by 257 and halving widens a byte to 15 bits, so 255 becomes 32767.
                mEmit.MmxRM(E::kMovq, 6, _Setup(offsetof(KWSoftSpanSetup, times257)));
                mEmit.MmxRR(E::kPmullw, 3, 6);
                mEmit.MmxShiftRI(E::kPsrlw, 3, 1);
                _LoadPrimary(2);
                mEmit.MmxShiftRI(E::kPsllw, 2, 7);
                mEmit.MmxRR(E::kMovq, 6, 3);
                mEmit.MmxRM(E::kPxor, 6, _Setup(offsetof(KWSoftSpanSetup, blendMask)));
                mEmit.MmxRR(E::kPmulhw, 2, 6);
                mEmit.MmxRM(E::kMovq, 6, _Setup(offsetof(KWSoftSpanSetup, blendConstant)));
                mEmit.MmxShiftRI(E::kPsllw, 6, 7);
                mEmit.MmxRR(E::kPmulhw, 3, 6);
                mEmit.MmxRR(E::kPaddw, 3, 2);
                // Both products carry 6 extra bits, which are removed after the sum to lose less
                // in rounding: 255 << 7 times 32767 >> 16 is 16319, and >> 6 gives 254.
                mEmit.MmxShiftRI(E::kPsraw, 3, 6);
                break;
            case 4:
                _Combine();
                break;
            default:
                break;
        }
    }

    // value *= factor: 0 zero, 1 one, 4 source alpha, 5 one minus source alpha, 6 the other
    // colour, 7 one minus the other colour (x - ((x * other) >> 8)).
    void _BlendFactor(Uint8 value, Uint8 other, Uint32 factor)
    {
        switch (factor)
        {
            case 1:
                break;
            case 4:
            case 5:
                // edi must hold the source's alpha index already. Table entries use 0x4000 as one,
                // so the value is shifted by 2 to reach the 16 bits that pmulhw drops.
                mEmit.MmxShiftRI(E::kPsllw, value, 2);
                mEmit.MmxRM(E::kPmulhw, value, _Table(factor == 4 ? 0 : kInverse));
                break;
            case 6:
                mEmit.MmxRR(E::kPmullw, value, other);
                mEmit.MmxShiftRI(E::kPsrlw, value, 8);
                break;
            case 7:
                mEmit.MmxRR(E::kMovq, 6, value);
                mEmit.MmxRR(E::kPmullw, 6, other);
                mEmit.MmxShiftRI(E::kPsrlw, 6, 8);
                mEmit.MmxRR(E::kPsubw, value, 6);
                break;
            default:
                mEmit.MmxRR(E::kPxor, value, value);
                break;
        }
    }

    // Source factor on mm3 (saturated first), destination factor on mm2, summed into mm3.
    void _Blend()
    {
        // Saturating first keeps the products within 16 bits and the alpha index at 63 or less.
        mEmit.MmxRR(E::kPackuswb, 3, 3);
        mEmit.MmxRR(E::kPunpcklbw, 3, 4);
        const bool alphaFactor =
            mSrcBlend == 4 || mSrcBlend == 5 || mDstBlend == 4 || mDstBlend == 5;
        // Taken before the source factor changes mm3, because both factors use the fragment's own
        // alpha.
        if (alphaFactor)
            _AlphaIndex(3);
        // When the destination is not read its factor is zero, and _BlendFactor clears mm2 itself.
        if (mDstRead)
        {
            mEmit.MovdMmM(2, KWSoftMem(kCX));
            mEmit.MmxRR(E::kPunpcklbw, 2, 4);
        }
        // Destination factors 2 and 3 weight by the source after its factor, as 6 and 7 do
        // by the destination; codes the key does not define count as zero.
        _BlendFactor(3, 2, mSrcBlend == 2 || mSrcBlend == 3 ? 0 : mSrcBlend);
        _BlendFactor(2, 3, mDstBlend == 2 ? 6 : mDstBlend == 3 ? 7 : mDstBlend > 5 ? 0 : mDstBlend);
        // The sum of two bytes may reach 510; the pack in _Pixel brings it down to 255.
        mEmit.MmxRR(E::kPaddw, 3, 2);
    }

    // Emits one pixel: depth test, fragment, alpha test, colour, depth, then the steps. Depth is
    // written only after both tests, so a pixel rejected by alpha leaves the stored depth as it
    // was.
    void _Pixel()
    {
        Uint8* depthFail = nullptr;
        if (mDepthFunc != 7)
        {
            mEmit.Cmp16RM(kAX, KWSoftMem(kDX));
            depthFail = mEmit.JumpCondForward(_DepthPass(mDepthFunc) ^ 1);
        }
        // 32 bytes ahead is eight pixels.
        if (mPrefetch)
            mEmit.Prefetcht0(KWSoftMem(kCX, 32));
        _Fragment();
        Uint8* alphaFail = nullptr;
        if (mAlphaFunc != 7)
        {
            // The test works on a copy, so mm3 keeps its unsaturated words for the blend. Packed
            // to bytes, alpha is the top byte of the low half.
            mEmit.MmxRR(E::kMovq, 6, 3);
            mEmit.MmxRR(E::kPackuswb, 6, 6);
            mEmit.MovdRMm(kDI, 6);
            mEmit.ShiftRI(E::kExtShr, kDI, 24);
            mEmit.AluRM(E::kCmp, kDI, _Setup(offsetof(KWSoftSpanSetup, alphaReference)));
            alphaFail = mEmit.JumpCondForward(_AlphaPass(mAlphaFunc) ^ 1);
        }
        if (mColourOut)
        {
            if (mBlending)
                _Blend();
            mEmit.MmxRR(E::kPackuswb, 3, 3);
            if (mStreaming)
            {
                // maskmovq always stores through rdi, and the mask, all ones in its low half only,
                // limits the store to this pixel's four bytes.
                mEmit.MovRR(kDI, kCX, true);
                mEmit.MmxRR(E::kPcmpeqd, 6, 6);
                mEmit.MmxShiftRI(E::kPsrlq, 6, 32);
                mEmit.Maskmovq(3, 6);
            }
            else
                mEmit.MovdMMm(KWSoftMem(kCX), 3);
        }
        if (mDepthWrite)
            mEmit.Mov16MR(KWSoftMem(kDX), kAX);
        // Failing pixels are passed over with every attribute stepped.
        Uint8* advance = mEmit.Flush();
        if (depthFail)
            E::PatchNear(depthFail, advance);
        if (alphaFail)
            E::PatchNear(alphaFail, advance);
        if (mDepthUsed)
        {
            // With the halves swapped, a carry out of the fraction leaves the top of eax, and adc
            // adds it to the whole part. z 0x1234.C000 plus 0.5 goes from 0xC0001234 to
            // 0x40001235. The adc must follow directly, since the pointer addition below changes
            // the carry.
            mEmit.AluRM(E::kAdd, kAX, _Setup(offsetof(KWSoftSpanSetup, depthStep)));
            mEmit.AdcEax0();
            mEmit.AluRI(E::kExtAdd, kDX, 2, true);
        }
        if (mTexturing)
            mEmit.MmxRR(E::kPaddd, 1, 0);
        if (mPrimary && mGouraud)
        {
            mEmit.MmxRM(E::kPaddd, 5, _Setup(offsetof(KWSoftSpanSetup, colourSteps)));
            mEmit.MmxRM(E::kPaddd, 7, _Setup(offsetof(KWSoftSpanSetup, colourSteps) + 8));
        }
        mEmit.AluRI(E::kExtAdd, kCX, 4, true);
    }

    void _StepWord(const KWSoftMemOperand& value, const KWSoftMemOperand& step)
    {
        // Steps a value in place, so the edge records hold the next line's state when the routine
        // returns.
        mEmit.MovRM(kDI, value);
        mEmit.AluRM(E::kAdd, kDI, step);
        mEmit.MovMR(value, kDI);
    }

    void _StepPair(Sint32 word, Sint32 stepWord)
    {
        mEmit.MmxRM(E::kMovq, 6, _Left(word));
        mEmit.MmxRM(E::kPaddd, 6, _Left(stepWord));
        mEmit.MovqMMm(_Left(word), 6);
    }

    // In the left edge, words 0 and 1 are x and its step, 2 to 5 the texture pair and its steps, 6
    // to 13 the colours and theirs, 14 and 15 depth and its step. The right edge is read for x and
    // its step alone.
    void _LineEnd()
    {
        _StepWord(_Left(0), _Left(1));
        _StepWord(_Right(0), _Right(1));
        if (mTexturing)
            _StepPair(2, 4);
        if (mGouraud)
        {
            _StepPair(6, 10);
            _StepPair(8, 12);
        }
        if (mDepthUsed)
        {
            _StepWord(_Left(14), _Left(15));
            mEmit.MovsxdRM(kDI, _Setup(offsetof(KWSoftSpanSetup, depthPitch)));
            // The pitch is subtracted, so with a positive pitch successive lines go towards lower
            // addresses.
            mEmit.AluRR(E::kSub, kR13, kDI, true);
        }
        mEmit.MovsxdRM(kDI, _Setup(offsetof(KWSoftSpanSetup, colourPitch)));
        mEmit.AluRR(E::kSub, kBP, kDI, true);
        // Must stay last, because the loop's branch tests the flags of this decrement.
        mEmit.Dec(kR12);
    }

    void _Exit()
    {
        // The stepped depth row goes back to the set-up block and the colour row is returned in
        // rax, so a following call can go on from there.
        if (mDepthUsed)
            mEmit.MovMR(_Setup(offsetof(KWSoftSpanSetup, depthRow)), kR13, true);
        mEmit.MovRR(kAX, kBP, true);
        // Streaming stores are weakly ordered, and the fence makes them visible before any later
        // store.
        if (mStreaming)
            mEmit.Sfence();
        // MMX shares its registers with the x87 unit, so floating-point code that follows needs
        // this reset.
        mEmit.Emms();
        // The reverse of the order in which _Entry pushed them.
        for (Uint8 reg : {kR15, kR14, kR13, kR12, kBP, kBX})
            mEmit.Pop(reg);
        mEmit.Return();
    }

    cKWSoftCodeEmitter mEmit;
    Uint32 mSrcBlend, mDstBlend, mAlphaFunc, mDepthFunc, mTexFunction;
    bool mDepthWrite, mTexturing, mGouraud, mClamp, mBilinear, mSSE;
    bool mDepthUsed, mColourOut, mPrimary, mDstRead, mBlending, mStreaming, mPrefetch, mTables;
    KWSoftCombineStage mColourStage, mAlphaStage;
};

} // namespace

KWSoftSpanSetup& KWSoftGetSpanSetup()
{
    return gKWSoftSpanSetup;
}

const KWSoftBlendFactorTables& KWSoftGetBlendFactorTables()
{
    return gKWSoftBlendFactorTables;
}

void KWSoftBuildBlendFactorTables()
{
    if (gKWSoftBlendFactorTablesBuilt)
        return;
    for (Sint32 a6 = 0; a6 < 64; ++a6)
    {
        // q is a6 / 63 with 0x4000 as one: 63 gives exactly 16384, and 32 gives 8322 with an
        // inverse of 8062. At index 63, alpha 255 therefore keeps a value unchanged.
        const auto q = static_cast<Sint16>((a6 * 65536) / 252);
        const auto inverse = static_cast<Sint16>(0x4000 - q);
        for (int k = 0; k < 3; ++k)
        {
            gKWSoftBlendFactorTables.alpha[a6][k] = q;
            gKWSoftBlendFactorTables.inverse[a6][k] = inverse;
        }
        // The fourth word ignores the weight: the alpha table drops that channel and the inverse
        // table keeps it whole, which leaves the destination's alpha in place for source-alpha
        // blending.
        gKWSoftBlendFactorTables.alpha[a6][3] = 0;
        gKWSoftBlendFactorTables.inverse[a6][3] = 0x4000;
    }
    gKWSoftBlendFactorTablesBuilt = true;
}

// Only writes the code; KWSoftBuildBlendFactorTables must have run before a routine that reads the
// tables is called. The buffer has to be large enough, as no size is passed.
Uint32 KWSoftCompileSpanRoutine(Uint8* buffer, Uint32 key1, Uint32 key2, Uint32* length)
{
    KWSoftSpanBuilder builder(buffer, key1, key2);
    return builder.Build(length);
}

bool KWSoftProbeSSE()
{
    // Every x86-64 processor has SSE; cpuid still says so without a fault handler.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when leaf 1 is not supported, which counts as having no SSE.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx & bit_SSE) != 0;
}
