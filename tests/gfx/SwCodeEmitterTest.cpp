/*
 * Checks the machine code that the soft code emitter writes for x86-64 and MMX, byte by byte.
 * Instructions are queued by calls on the emitter and reach the buffer when Flush is called, which
 * returns the address where the next one will go. Most tests run a few calls through SwEncode and
 * compare the bytes it returns. The jump tests drive an emitter directly, because they need the
 * addresses that Flush gives them as targets and labels.
 */
#include "gfx/soft/cKWSoftCodeEmitter.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{

using SwE = cKWSoftCodeEmitter;

// Runs the given calls on a fresh emitter and returns just the bytes written, so nothing queued by
// one case can reach the next. Flush has to come before the size is taken, as its result marks the
// end of the code. The code must fit in the 64 bytes of the buffer.
std::vector<Uint8> SwEncode(const std::function<void(SwE&)>& emit)
{
    std::vector<Uint8> buffer(64, 0xCC);
    SwE emitter;
    emitter.Init(buffer.data());
    emit(emitter);
    buffer.resize(static_cast<std::size_t>(emitter.Flush() - buffer.data()));
    return buffer;
}

TEST(SoftCodeEmitter, EncodingsMatchTheInstructionSetReference)
{
    // These are constexpr so that the lambdas below can use them without a capture.
    constexpr Uint8 ax = kKWSoftRegAX, cx = kKWSoftRegCX, dx = kKWSoftRegDX, bx = kKWSoftRegBX,
                    sp = kKWSoftRegSP, bp = kKWSoftRegBP, si = kKWSoftRegSI, di = kKWSoftRegDI,
                    r8 = kKWSoftRegR8, r9 = kKWSoftRegR9, r10 = kKWSoftRegR10, r12 = kKWSoftRegR12,
                    r13 = kKWSoftRegR13, r14 = kKWSoftRegR14, r15 = kKWSoftRegR15;
    struct Case
    {
        // The assembly form, used only to name a failing case.
        const char* text;
        // The trailing true in some calls selects the 64-bit form, which adds the REX.W bit. The
        // third argument of KWSoftMemIndex is a power of two, so 2 stands for *4 and 3 for *8.
        std::function<void(SwE&)> emit;
        // ModRM holds the mode, the register and the operand: C1 in mov eax, ecx is 11 000 001.
        // Registers from r8 up need a REX prefix for their fourth bit, as 4C in mov r10, rdi sets
        // W and R. A base of rsp or r12 needs an extra SIB byte, 24, because its operand code
        // announces one. A base of rbp or r13 needs a zero displacement, because its code without
        // one means another address form. Displacements that fit a signed byte take one byte, and
        // 0x100 takes four.
        std::vector<Uint8> bytes;
    } cases[] = {
        {"mov eax, ecx", [](SwE& e) { e.MovRR(ax, cx); }, {0x8B, 0xC1}},
        {"mov r10, rdi", [](SwE& e) { e.MovRR(r10, di, true); }, {0x4C, 0x8B, 0xD7}},
        {"mov edx, imm32", [](SwE& e) { e.MovRI(dx, 0x12345678); }, {0xBA, 0x78, 0x56, 0x34, 0x12}},
        {"mov r8, imm64",
         [](SwE& e) { e.MovRI64(r8, 0x1122334455667788ull); },
         {0x49, 0xB8, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
        {"mov eax, [rbx+8]", [](SwE& e) { e.MovRM(ax, KWSoftMem(bx, 8)); }, {0x8B, 0x43, 0x08}},
        {"mov eax, [r12]", [](SwE& e) { e.MovRM(ax, KWSoftMem(r12)); }, {0x41, 0x8B, 0x04, 0x24}},
        {"mov [rsp], ecx", [](SwE& e) { e.MovMR(KWSoftMem(sp), cx); }, {0x89, 0x0C, 0x24}},
        {"mov [rbp], eax", [](SwE& e) { e.MovMR(KWSoftMem(bp), ax); }, {0x89, 0x45, 0x00}},
        {"mov r14, [r8+0x100]",
         [](SwE& e) { e.MovRM(r14, KWSoftMem(r8, 0x100), true); },
         {0x4D, 0x8B, 0xB0, 0x00, 0x01, 0x00, 0x00}},
        {"mov [r13], ax",
         [](SwE& e) { e.Mov16MR(KWSoftMem(r13), ax); },
         {0x66, 0x41, 0x89, 0x45, 0x00}},
        {"movsxd rdi, [r8+0x30]",
         [](SwE& e) { e.MovsxdRM(di, KWSoftMem(r8, 0x30)); },
         {0x49, 0x63, 0x78, 0x30}},
        {"movsxd rdi, edi", [](SwE& e) { e.MovsxdRR(di, di); }, {0x48, 0x63, 0xFF}},
        {"movzx eax, byte [rsi]",
         [](SwE& e) { e.MovzxRM8(ax, KWSoftMem(si)); },
         {0x0F, 0xB6, 0x06}},
        {"movzx ecx, word [rdi+2]",
         [](SwE& e) { e.MovzxRM16(cx, KWSoftMem(di, 2)); },
         {0x0F, 0xB7, 0x4F, 0x02}},
        {"lea rcx, [rbp+rdi*4]",
         [](SwE& e) { e.Lea(cx, KWSoftMemIndex(bp, di, 2)); },
         {0x48, 0x8D, 0x4C, 0xBD, 0x00}},
        {"and edi, imm32",
         [](SwE& e) { e.AluRI(SwE::kExtAnd, di, 0xFFFF8000u); },
         {0x81, 0xE7, 0x00, 0x80, 0xFF, 0xFF}},
        {"add r12d, 5",
         [](SwE& e) { e.AluRI(SwE::kExtAdd, r12, 5); },
         {0x41, 0x81, 0xC4, 0x05, 0x00, 0x00, 0x00}},
        {"xor eax, eax", [](SwE& e) { e.AluRR(SwE::kXor, ax, ax); }, {0x33, 0xC0}},
        {"sub esi, edi", [](SwE& e) { e.AluRR(SwE::kSub, si, di); }, {0x2B, 0xF7}},
        {"sub r13, rdi", [](SwE& e) { e.AluRR(SwE::kSub, r13, di, true); }, {0x4C, 0x2B, 0xEF}},
        {"and esi, [r8+0x40]",
         [](SwE& e) { e.AluRM(SwE::kAnd, si, KWSoftMem(r8, 0x40)); },
         {0x41, 0x23, 0x70, 0x40}},
        {"cmp edi, [r8+0x40]",
         [](SwE& e) { e.AluRM(SwE::kCmp, di, KWSoftMem(r8, 0x40)); },
         {0x41, 0x3B, 0x78, 0x40}},
        {"adc eax, 0", [](SwE& e) { e.AdcEax0(); }, {0x15, 0x00, 0x00, 0x00, 0x00}},
        {"cmp ax, [rdx]", [](SwE& e) { e.Cmp16RM(ax, KWSoftMem(dx)); }, {0x66, 0x3B, 0x02}},
        {"cmp ax, cx", [](SwE& e) { e.Cmp16RR(ax, cx); }, {0x66, 0x3B, 0xC1}},
        {"imul eax, esi", [](SwE& e) { e.ImulRR(ax, si); }, {0x0F, 0xAF, 0xC6}},
        {"imul edi, [r8+4]",
         [](SwE& e) { e.ImulRM(di, KWSoftMem(r8, 4)); },
         {0x41, 0x0F, 0xAF, 0x78, 0x04}},
        {"shr edi, 24", [](SwE& e) { e.ShiftRI(SwE::kExtShr, di, 24); }, {0xC1, 0xEF, 0x18}},
        {"sar ecx, 15", [](SwE& e) { e.ShiftRI(SwE::kExtSar, cx, 15); }, {0xC1, 0xF9, 0x0F}},
        {"rol eax, 16", [](SwE& e) { e.ShiftRI(SwE::kExtRol, ax, 16); }, {0xC1, 0xC0, 0x10}},
        {"dec ebx", [](SwE& e) { e.Dec(bx); }, {0xFF, 0xCB}},
        {"inc r12d", [](SwE& e) { e.Inc(r12); }, {0x41, 0xFF, 0xC4}},
        {"push rbx, push r15, pop r12",
         [](SwE& e)
         {
             // Push and pop work on 64 bits without REX.W, so rbx takes the single byte 53. The
             // prefix 41 appears only for r15 and r12, to reach the upper registers.
             e.Push(bx);
             e.Push(r15);
             e.Pop(r12);
         },
         {0x53, 0x41, 0x57, 0x41, 0x5C}},
        {"movd edi, mm6", [](SwE& e) { e.MovdRMm(di, 6); }, {0x0F, 0x7E, 0xF7}},
        {"movd mm0, r8d", [](SwE& e) { e.MovdMmR(0, r8); }, {0x41, 0x0F, 0x6E, 0xC0}},
        {"movd [rcx], mm3", [](SwE& e) { e.MovdMMm(KWSoftMem(cx), 3); }, {0x0F, 0x7E, 0x19}},
        {"movd mm3, [r14+rsi*4+1024]",
         [](SwE& e) { e.MovdMmM(3, KWSoftMemIndex(r14, si, 2, 1024)); },
         {0x41, 0x0F, 0x6E, 0x9C, 0xB6, 0x00, 0x04, 0x00, 0x00}},
        {"movq mm1, [r10+8]",
         [](SwE& e) { e.MmxRM(SwE::kMovq, 1, KWSoftMem(r10, 8)); },
         {0x41, 0x0F, 0x6F, 0x4A, 0x08}},
        {"movq [r8+0x10], mm6",
         [](SwE& e) { e.MovqMMm(KWSoftMem(r8, 0x10), 6); },
         {0x41, 0x0F, 0x7F, 0x70, 0x10}},
        {"pmulhw mm3, [r9+rdi*8]",
         [](SwE& e) { e.MmxRM(SwE::kPmulhw, 3, KWSoftMemIndex(r9, di, 3)); },
         {0x41, 0x0F, 0xE5, 0x1C, 0xF9}},
        {"paddw mm3, mm2", [](SwE& e) { e.MmxRR(SwE::kPaddw, 3, 2); }, {0x0F, 0xFD, 0xDA}},
        {"pxor mm4, mm4", [](SwE& e) { e.MmxRR(SwE::kPxor, 4, 4); }, {0x0F, 0xEF, 0xE4}},
        {"punpcklbw mm3, mm4", [](SwE& e) { e.MmxRR(SwE::kPunpcklbw, 3, 4); }, {0x0F, 0x60, 0xDC}},
        {"punpckhwd mm2, mm2", [](SwE& e) { e.MmxRR(SwE::kPunpckhwd, 2, 2); }, {0x0F, 0x69, 0xD2}},
        {"packuswb mm3, mm3", [](SwE& e) { e.MmxRR(SwE::kPackuswb, 3, 3); }, {0x0F, 0x67, 0xDB}},
        {"packssdw mm5, mm6", [](SwE& e) { e.MmxRR(SwE::kPackssdw, 5, 6); }, {0x0F, 0x6B, 0xEE}},
        {"pmaddwd mm6, mm2", [](SwE& e) { e.MmxRR(SwE::kPmaddwd, 6, 2); }, {0x0F, 0xF5, 0xF2}},
        {"pcmpeqd mm6, mm6", [](SwE& e) { e.MmxRR(SwE::kPcmpeqd, 6, 6); }, {0x0F, 0x76, 0xF6}},
        {"psubusw mm6, [r8]",
         [](SwE& e) { e.MmxRM(SwE::kPsubusw, 6, KWSoftMem(r8)); },
         {0x41, 0x0F, 0xD9, 0x30}},
        {"psrlq mm6, 48",
         [](SwE& e) { e.MmxShiftRI(SwE::kPsrlq, 6, 48); },
         {0x0F, 0x73, 0xD6, 0x30}},
        {"psllw mm2, 7", [](SwE& e) { e.MmxShiftRI(SwE::kPsllw, 2, 7); }, {0x0F, 0x71, 0xF2, 0x07}},
        {"psrad mm5, 19",
         [](SwE& e) { e.MmxShiftRI(SwE::kPsrad, 5, 19); },
         {0x0F, 0x72, 0xE5, 0x13}},
        {"psraw mm3, 6", [](SwE& e) { e.MmxShiftRI(SwE::kPsraw, 3, 6); }, {0x0F, 0x71, 0xE3, 0x06}},
        {"pslld mm6, 2", [](SwE& e) { e.MmxShiftRI(SwE::kPslld, 6, 2); }, {0x0F, 0x72, 0xF6, 0x02}},
        {"pshufw mm2, mm2, 0xAA", [](SwE& e) { e.Pshufw(2, 2, 0xAA); }, {0x0F, 0x70, 0xD2, 0xAA}},
        {"maskmovq mm3, mm6", [](SwE& e) { e.Maskmovq(3, 6); }, {0x0F, 0xF7, 0xDE}},
        {"prefetcht0 [rcx+32]",
         [](SwE& e) { e.Prefetcht0(KWSoftMem(cx, 32)); },
         {0x0F, 0x18, 0x49, 0x20}},
        {"sfence, emms, ret",
         [](SwE& e)
         {
             // None of the three takes an operand, so the expected bytes are simply 0F AE F8, 0F
             // 77 and C3 one after the other.
             e.Sfence();
             e.Emms();
             e.Return();
         },
         {0x0F, 0xAE, 0xF8, 0x0F, 0x77, 0xC3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwEncode(c.emit), c.bytes) << c.text;
}

TEST(SoftCodeEmitter, MmxOpcodesMatchTheInstructionSetReference)
{
    struct Case
    {
        const char* text;
        SwE::MmxOp op;
        // The byte that follows 0F. It is the only one that changes from case to case, since the
        // registers are the same throughout.
        Uint8 opcode;
    } cases[] = {
        {"movq", SwE::kMovq, 0x6F},           {"pand", SwE::kPand, 0xDB},
        {"pandn", SwE::kPandn, 0xDF},         {"pxor", SwE::kPxor, 0xEF},
        {"paddw", SwE::kPaddw, 0xFD},         {"paddsw", SwE::kPaddsw, 0xED},
        {"paddd", SwE::kPaddd, 0xFE},         {"psubw", SwE::kPsubw, 0xF9},
        {"psubsw", SwE::kPsubsw, 0xE9},       {"psubusw", SwE::kPsubusw, 0xD9},
        {"psubd", SwE::kPsubd, 0xFA},         {"pmullw", SwE::kPmullw, 0xD5},
        {"pmulhw", SwE::kPmulhw, 0xE5},       {"pmaddwd", SwE::kPmaddwd, 0xF5},
        {"packssdw", SwE::kPackssdw, 0x6B},   {"packuswb", SwE::kPackuswb, 0x67},
        {"punpcklbw", SwE::kPunpcklbw, 0x60}, {"punpcklwd", SwE::kPunpcklwd, 0x61},
        {"punpckldq", SwE::kPunpckldq, 0x62}, {"punpckhbw", SwE::kPunpckhbw, 0x68},
        {"punpckhwd", SwE::kPunpckhwd, 0x69}, {"pcmpeqb", SwE::kPcmpeqb, 0x74},
        {"pcmpeqd", SwE::kPcmpeqd, 0x76},
    };
    for (const Case& c : cases)
    {
        // op mm1, mm2: ModRM 11 001 010.
        EXPECT_EQ(SwEncode([&](SwE& e) { e.MmxRR(c.op, 1, 2); }),
                  (std::vector<Uint8>{0x0F, c.opcode, 0xCA}))
            << c.text;
    }
}

TEST(SoftCodeEmitter, Align16PadsWithFillersThatChangeNothing)
{
    const std::vector<Uint8> four = {0x3E, 0x0F, 0x7F, 0xE4};
    struct Case
    {
        // How many one-byte instructions come before the alignment. At 5 there are 11 bytes to
        // fill, made up as 4 + 4 + 3, and at 9 there are 7, made up as 4 + 3. At 0 and 16 nothing
        // may be added.
        Uint32 offset;
        // 0F 7F E4 copies mm4 onto itself, and 3E in front of it is a prefix that only makes it a
        // byte longer. One and two bytes are filled with 90 and 66 90, both of which do nothing.
        std::vector<Uint8> padding;
    } cases[] = {
        {0, {}},
        {16, {}},
        {5, {0x3E, 0x0F, 0x7F, 0xE4, 0x3E, 0x0F, 0x7F, 0xE4, 0x0F, 0x7F, 0xE4}},
        {9, {0x3E, 0x0F, 0x7F, 0xE4, 0x0F, 0x7F, 0xE4}},
        {14, {0x66, 0x90}},
        {15, {0x90}},
        {12, {0x3E, 0x0F, 0x7F, 0xE4}},
    };
    for (const Case& c : cases)
    {
        const std::vector<Uint8> bytes = SwEncode(
            [&](SwE& e)
            {
                // A return is one byte long, so the loop moves the position by exactly the offset
                // wanted.
                for (Uint32 i = 0; i < c.offset; ++i)
                    e.Return();
                e.Align16();
            });
        ASSERT_EQ(bytes.size() % 16, 0u) << c.offset;
        EXPECT_EQ(std::vector<Uint8>(bytes.begin() + c.offset, bytes.end()), c.padding) << c.offset;
    }
}

TEST(SoftCodeEmitter, BackwardConditionalJumpIsShortUpTo128Bytes)
{
    // A short jump reaches back 128 bytes counted from its own end. The jump starts at back - 2,
    // so in its two-byte form it ends at back: 128 still fits, and 129 is the first distance that
    // needs the long form.
    for (Sint32 back : {128, 129})
    {
        std::vector<Uint8> buffer(512, 0);
        SwE e;
        e.Init(buffer.data());
        // With nothing queued yet, Flush gives the start of the buffer, which becomes the jump's
        // target.
        const Uint8* target = e.Flush();
        for (Sint32 i = 0; i < back - 2; ++i)
            e.Return();
        // Condition 5 is "not equal". It is added to the base opcode, giving 75 for the short form
        // and 0F 85 for the long one.
        e.JumpCondTo(5, target);
        const Uint8* end = e.Flush();
        const Uint8* jump = buffer.data() + back - 2;
        if (back == 128)
        {
            ASSERT_EQ(end - jump, 2);
            EXPECT_EQ(jump[0], 0x75);
            // 0x80 is -128 as a signed byte.
            EXPECT_EQ(jump[1], 0x80);
        }
        else
        {
            ASSERT_EQ(end - jump, 6);
            EXPECT_EQ(jump[0], 0x0F);
            EXPECT_EQ(jump[1], 0x85);
            Sint32 displacement = 0;
            std::memcpy(&displacement, jump + 2, 4);
            // The long form is six bytes, so it ends at back - 2 + 6 = back + 4, and the distance
            // to the target grows with it: -133 for 129.
            EXPECT_EQ(displacement, -(back + 4));
        }
    }
}

TEST(SoftCodeEmitter, QueuedInstructionsReachTheBufferInOrderBeforeALabel)
{
    std::vector<Uint8> buffer(64, 0xCC);
    SwE e;
    e.Init(buffer.data());
    e.MovRR(kKWSoftRegAX, kKWSoftRegCX);
    e.Dec(kKWSoftRegBX);
    EXPECT_EQ(buffer[0], 0xCC); // queued, not written
    // A forward jump is written before its target is known, so the call returns the place to patch
    // later. The two queued instructions have to be in the buffer ahead of it, which puts the jump
    // at byte 4.
    Uint8* fixup = e.JumpCondForward(4);
    e.Emms();
    // The label is taken from Flush so that the queued emms is written first. Otherwise the
    // address would lie before that instruction and the jump would not skip it.
    Uint8* label = e.Flush();
    // The jump ends at byte 10 and the label is at 12, so the four displacement bytes become 02 00
    // 00 00.
    SwE::PatchNear(fixup, label);
    Uint8* shortFixup = e.JumpCondShortForward(5);
    e.Return();
    // The short form has one displacement byte. The jump ends at 14 and its target after the
    // return is 15, which gives 01.
    SwE::PatchShort(shortFixup, e.Flush());
    const std::vector<Uint8> expected = {0x8B, 0xC1, 0xFF, 0xCB, 0x0F, 0x84, 0x02, 0x00,
                                         0x00, 0x00, 0x0F, 0x77, 0x75, 0x01, 0xC3};
    EXPECT_EQ(std::vector<Uint8>(buffer.begin(), buffer.begin() + 15), expected);
    // Two bytes for mov, two for dec, six for the jump and two for emms put the label at 12.
    EXPECT_EQ(label, buffer.data() + 12);
}

} // namespace
