/*
 * Encodes x86-64 integer, MMX and SSE instructions into a buffer, one method call per instruction.
 * Ordinary instructions are assembled in mRecord, mostly by _RegForm or _MemForm, and queued in
 * mPending; Flush copies the queue to mCursor in call order. Jumps, Return and Align16 need real
 * addresses, so they flush first and then write straight at the cursor. A forward jump returns the
 * address of its blank displacement, which PatchNear or PatchShort fills once the label is known.
 * Init has to come before everything else.
 */
#include "gfx/soft/cKWSoftCodeEmitter.h"

#include <cstring>

namespace
{

// Takes 64 bits so that a jump distance reaches the range test untruncated.
bool KWSoftFitsByte(Sint64 value)
{
    return value >= -128 && value <= 127;
}

// The mod bits and displacement bytes for a displacement from a base whose low bits are
// baseLow; r/m 101 with mod 00 means no base, so rbp and r13 always take a displacement.
void KWSoftPutDisp(KWSoftMemOperand& m, Uint8 baseLow, Sint32 disp)
{
    if (disp == 0 && baseLow != 5)
        return;
    if (KWSoftFitsByte(disp))
    {
        // Mod 01: the processor sign-extends the single byte. A displacement of 127 takes this
        // form, while 128 needs the four bytes 80 00 00 00 below.
        m.modrm |= 0x40;
        m.bytes[m.count++] = static_cast<Uint8>(disp);
        return;
    }
    m.modrm |= 0x80;
    for (int i = 0; i < 4; ++i)
        m.bytes[m.count++] = static_cast<Uint8>(static_cast<Uint32>(disp) >> (8 * i));
}

} // namespace

// Base rsp (4) with disp 8 gives modrm 0x44 and the bytes 24 08. The reg field stays zero here,
// for _MemForm to fill in.
KWSoftMemOperand KWSoftMem(Uint8 base, Sint32 disp)
{
    KWSoftMemOperand m;
    m.rex = base >> 3;
    m.modrm = base & 7;
    // r/m 100 selects a SIB byte: rsp and r12 need one with no index.
    if ((base & 7) == 4)
        m.bytes[m.count++] = 0x24;
    KWSoftPutDisp(m, base & 7, disp);
    return m;
}

// The index must not be rsp: index bits 100 without the REX extension mean "no index". r12 shares
// those low bits but works, because its high bit goes into rex. scaleLog2 runs from 0 to 3, for
// factors 1 to 8.
KWSoftMemOperand KWSoftMemIndex(Uint8 base, Uint8 index, Uint8 scaleLog2, Sint32 disp)
{
    KWSoftMemOperand m;
    // Bit 1 is REX.X, extending the index, and bit 0 is REX.B, extending the base.
    m.rex = static_cast<Uint8>(((index >> 3) << 1) | (base >> 3));
    m.modrm = 0x04;
    m.bytes[m.count++] = static_cast<Uint8>((scaleLog2 << 6) | ((index & 7) << 3) | (base & 7));
    KWSoftPutDisp(m, base & 7, disp);
    return m;
}

// The buffer belongs to the caller and must have room for all that is emitted. Its start is also
// the origin from which Align16 counts.
void cKWSoftCodeEmitter::Init(Uint8* buffer)
{
    mStart = buffer;
    mCursor = buffer;
    mPending.clear();
}

// With the queue empty, the returned cursor is the address of the next instruction, so it can
// serve as a label or jump target.
Uint8* cKWSoftCodeEmitter::Flush()
{
    for (const Record& record : mPending)
    {
        std::memcpy(mCursor, record.bytes, record.length);
        mCursor += record.length;
    }
    mPending.clear();
    return mCursor;
}

void cKWSoftCodeEmitter::_Imm32(Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        _Byte(static_cast<Uint8>(value >> (8 * i)));
}

// W is 8, R is 4, and rmBits supplies X and B. A wide form with reg 9 and a low base gives 0x4C. A
// zero result emits no prefix, which is shorter and means the same for the forms used here.
void cKWSoftCodeEmitter::_Rex(bool wide, Uint8 reg, Uint8 rmBits)
{
    const Uint8 rex = static_cast<Uint8>((wide ? 8 : 0) | ((reg >> 3) << 2) | rmBits);
    if (rex)
        _Byte(0x40 | rex);
}

// Leaves the record unqueued so that callers can append an immediate before _Queue. reg holds
// either a register or an opcode extension, and a nonzero high opcode byte is the 0F escape.
void cKWSoftCodeEmitter::_RegForm(bool wide, Uint16 opcode, Uint8 reg, Uint8 rm, bool operandSize16)
{
    mRecord = Record();
    // The 66 prefix has to precede REX, since a REX prefix counts only directly before the opcode.
    if (operandSize16)
        _Byte(0x66);
    _Rex(wide, reg, rm >> 3);
    if (opcode >> 8)
        _Byte(static_cast<Uint8>(opcode >> 8));
    _Byte(static_cast<Uint8>(opcode));
    _Byte(static_cast<Uint8>(0xC0 | ((reg & 7) << 3) | (rm & 7)));
}

void cKWSoftCodeEmitter::_MemForm(bool wide, Uint16 opcode, Uint8 reg, const KWSoftMemOperand& m,
                                  bool operandSize16)
{
    mRecord = Record();
    if (operandSize16)
        _Byte(0x66);
    _Rex(wide, reg, m.rex);
    if (opcode >> 8)
        _Byte(static_cast<Uint8>(opcode >> 8));
    _Byte(static_cast<Uint8>(opcode));
    _Byte(static_cast<Uint8>(m.modrm | ((reg & 7) << 3)));
    for (Uint8 i = 0; i < m.count; ++i)
        _Byte(m.bytes[i]);
}

void cKWSoftCodeEmitter::_Queue()
{
    mPending.push_back(mRecord);
}

void cKWSoftCodeEmitter::MovRR(Uint8 dst, Uint8 src, bool wide)
{
    _RegForm(wide, 0x8B, dst, src);
    _Queue();
}

// A 32-bit move clears the register's upper half, so imm arrives zero-extended; use MovRI64 for
// full addresses.
void cKWSoftCodeEmitter::MovRI(Uint8 dst, Uint32 imm)
{
    mRecord = Record();
    _Rex(false, 0, dst >> 3);
    _Byte(static_cast<Uint8>(0xB8 + (dst & 7)));
    _Imm32(imm);
    _Queue();
}

void cKWSoftCodeEmitter::MovRI64(Uint8 dst, Uint64 imm)
{
    mRecord = Record();
    _Rex(true, 0, dst >> 3);
    _Byte(static_cast<Uint8>(0xB8 + (dst & 7)));
    _Imm32(static_cast<Uint32>(imm));
    _Imm32(static_cast<Uint32>(imm >> 32));
    _Queue();
}

void cKWSoftCodeEmitter::MovRM(Uint8 dst, const KWSoftMemOperand& m, bool wide)
{
    _MemForm(wide, 0x8B, dst, m);
    _Queue();
}

void cKWSoftCodeEmitter::MovMR(const KWSoftMemOperand& m, Uint8 src, bool wide)
{
    _MemForm(wide, 0x89, src, m);
    _Queue();
}

void cKWSoftCodeEmitter::Mov16MR(const KWSoftMemOperand& m, Uint8 src)
{
    _MemForm(false, 0x89, src, m, true);
    _Queue();
}

void cKWSoftCodeEmitter::MovsxdRM(Uint8 dst, const KWSoftMemOperand& m)
{
    _MemForm(true, 0x63, dst, m);
    _Queue();
}

void cKWSoftCodeEmitter::MovsxdRR(Uint8 dst, Uint8 src)
{
    _RegForm(true, 0x63, dst, src);
    _Queue();
}

void cKWSoftCodeEmitter::MovzxRM8(Uint8 dst, const KWSoftMemOperand& m)
{
    _MemForm(false, 0x0FB6, dst, m);
    _Queue();
}

void cKWSoftCodeEmitter::MovzxRM16(Uint8 dst, const KWSoftMemOperand& m)
{
    _MemForm(false, 0x0FB7, dst, m);
    _Queue();
}

void cKWSoftCodeEmitter::Lea(Uint8 dst, const KWSoftMemOperand& m)
{
    _MemForm(true, 0x8D, dst, m);
    _Queue();
}

void cKWSoftCodeEmitter::AluRR(AluOp op, Uint8 dst, Uint8 src, bool wide)
{
    _RegForm(wide, op, dst, src);
    _Queue();
}

void cKWSoftCodeEmitter::AluRM(AluOp op, Uint8 dst, const KWSoftMemOperand& m, bool wide)
{
    _MemForm(wide, op, dst, m);
    _Queue();
}

// The immediate is four bytes even in the wide form, where the processor sign-extends it:
// 0xFFFFFFFF then acts as -1.
void cKWSoftCodeEmitter::AluRI(AluExt ext, Uint8 dst, Uint32 imm, bool wide)
{
    _RegForm(wide, 0x81, ext, dst);
    _Imm32(imm);
    _Queue();
}

// Adds just the carry flag to eax, so the instruction emitted before it must leave the carry meant
// for it.
void cKWSoftCodeEmitter::AdcEax0()
{
    mRecord = Record();
    _Byte(0x15);
    _Imm32(0);
    _Queue();
}

void cKWSoftCodeEmitter::Cmp16RR(Uint8 a, Uint8 b)
{
    _RegForm(false, 0x3B, a, b, true);
    _Queue();
}

void cKWSoftCodeEmitter::Cmp16RM(Uint8 a, const KWSoftMemOperand& m)
{
    _MemForm(false, 0x3B, a, m, true);
    _Queue();
}

void cKWSoftCodeEmitter::ImulRR(Uint8 dst, Uint8 src)
{
    _RegForm(false, 0x0FAF, dst, src);
    _Queue();
}

void cKWSoftCodeEmitter::ImulRM(Uint8 dst, const KWSoftMemOperand& m)
{
    _MemForm(false, 0x0FAF, dst, m);
    _Queue();
}

void cKWSoftCodeEmitter::ShiftRI(AluExt ext, Uint8 reg, Uint8 count)
{
    _RegForm(false, 0xC1, ext, reg);
    _Byte(count);
    _Queue();
}

// 40 to 4F are REX prefixes in 64-bit code, so inc and dec take their FF forms.
void cKWSoftCodeEmitter::Inc(Uint8 reg)
{
    _RegForm(false, 0xFF, 0, reg);
    _Queue();
}

void cKWSoftCodeEmitter::Dec(Uint8 reg)
{
    _RegForm(false, 0xFF, 1, reg);
    _Queue();
}

void cKWSoftCodeEmitter::Push(Uint8 reg)
{
    mRecord = Record();
    _Rex(false, 0, reg >> 3);
    _Byte(static_cast<Uint8>(0x50 + (reg & 7)));
    _Queue();
}

void cKWSoftCodeEmitter::Pop(Uint8 reg)
{
    mRecord = Record();
    _Rex(false, 0, reg >> 3);
    _Byte(static_cast<Uint8>(0x58 + (reg & 7)));
    _Queue();
}

// Opcode 0F 7E stores from the MMX register, so mm goes in the reg field and the destination in
// r/m, the reverse of MovdMmR.
void cKWSoftCodeEmitter::MovdRMm(Uint8 dst, Uint8 mm)
{
    _RegForm(false, 0x0F7E, mm, dst);
    _Queue();
}

void cKWSoftCodeEmitter::MovdMMm(const KWSoftMemOperand& m, Uint8 mm)
{
    _MemForm(false, 0x0F7E, mm, m);
    _Queue();
}

void cKWSoftCodeEmitter::MovdMmR(Uint8 mm, Uint8 src)
{
    _RegForm(false, 0x0F6E, mm, src);
    _Queue();
}

void cKWSoftCodeEmitter::MovdMmM(Uint8 mm, const KWSoftMemOperand& m)
{
    _MemForm(false, 0x0F6E, mm, m);
    _Queue();
}

void cKWSoftCodeEmitter::MovqMMm(const KWSoftMemOperand& m, Uint8 mm)
{
    _MemForm(false, 0x0F7F, mm, m);
    _Queue();
}

void cKWSoftCodeEmitter::MmxRR(MmxOp op, Uint8 dst, Uint8 src)
{
    _RegForm(false, static_cast<Uint16>(0x0F00 | op), dst, src);
    _Queue();
}

void cKWSoftCodeEmitter::MmxRM(MmxOp op, Uint8 dst, const KWSoftMemOperand& m)
{
    _MemForm(false, static_cast<Uint16>(0x0F00 | op), dst, m);
    _Queue();
}

// op packs the second opcode byte above the opcode extension: 0x7204 would give 0F 72 /4, a psrad
// by count.
void cKWSoftCodeEmitter::MmxShiftRI(MmxShift op, Uint8 mm, Uint8 count)
{
    _RegForm(false, static_cast<Uint16>(0x0F00 | (op >> 8)), op & 0xFF, mm);
    _Byte(count);
    _Queue();
}

void cKWSoftCodeEmitter::Pshufw(Uint8 dst, Uint8 src, Uint8 order)
{
    _RegForm(false, 0x0F70, dst, src);
    _Byte(order);
    _Queue();
}

// The destination is implicit: bytes of src whose mask byte has its top bit set go to the address
// in rdi. The store is weakly ordered, and Sfence orders it before later stores.
void cKWSoftCodeEmitter::Maskmovq(Uint8 src, Uint8 mask)
{
    _RegForm(false, 0x0FF7, src, mask);
    _Queue();
}

void cKWSoftCodeEmitter::Prefetcht0(const KWSoftMemOperand& m)
{
    _MemForm(false, 0x0F18, 1, m);
    _Queue();
}

void cKWSoftCodeEmitter::Sfence()
{
    mRecord = Record();
    _Byte(0x0F);
    _Byte(0xAE);
    _Byte(0xF8);
    _Queue();
}

// Empties the x87 tags that MMX instructions mark as used; x87 code run afterwards depends on it.
void cKWSoftCodeEmitter::Emms()
{
    mRecord = Record();
    _Byte(0x0F);
    _Byte(0x77);
    _Queue();
}

Uint8* cKWSoftCodeEmitter::_ZeroDisplacement(int bytes)
{
    Uint8* fixup = mCursor;
    for (int i = 0; i < bytes; ++i)
        _Write(0);
    return fixup;
}

Uint8* cKWSoftCodeEmitter::JumpForward()
{
    // Without this flush, queued instructions would land after the jump instead of before it.
    Flush();
    _Write(0xE9);
    return _ZeroDisplacement(4);
}

Uint8* cKWSoftCodeEmitter::JumpCondForward(Uint8 cc)
{
    Flush();
    _Write(0x0F);
    _Write(static_cast<Uint8>(0x80 + cc));
    return _ZeroDisplacement(4);
}

// Pair the returned address with PatchShort, and keep the label within 127 bytes of the jump's
// end.
Uint8* cKWSoftCodeEmitter::JumpCondShortForward(Uint8 cc)
{
    Flush();
    _Write(static_cast<Uint8>(0x70 + cc));
    return _ZeroDisplacement(1);
}

void cKWSoftCodeEmitter::JumpCondTo(Uint8 cc, const Uint8* target)
{
    Flush();
    // Measured from the end of the two-byte form. A target 126 bytes behind the cursor gives -128
    // and stays short; 127 bytes gives -129 and takes the near form.
    const Sint64 distance = target - (mCursor + 2);
    if (!KWSoftFitsByte(distance))
    {
        JumpCondNearTo(cc, target);
        return;
    }
    _Write(static_cast<Uint8>(0x70 + cc));
    _Write(static_cast<Uint8>(distance));
}

void cKWSoftCodeEmitter::JumpCondNearTo(Uint8 cc, const Uint8* target)
{
    Flush();
    _Write(0x0F);
    _Write(static_cast<Uint8>(0x80 + cc));
    PatchNear(mCursor, target);
    mCursor += 4;
}

void cKWSoftCodeEmitter::Return()
{
    Flush();
    _Write(0xC3);
}

// Pads to a multiple of 16 from mStart, so addresses are aligned only if the buffer is. At offset
// 5 the 11 bytes become two four-byte fillers and the three-byte one.
void cKWSoftCodeEmitter::Align16()
{
    Flush();
    Uint32 remaining = (16 - (static_cast<Uint32>(mCursor - mStart) & 15)) & 15;
    // movq mm4, mm4 behind a segment prefix: execution can run through it with registers and flags
    // unchanged. It still counts as MMX use, so Emms belongs after it.
    static const Uint8 kFiller4[] = {0x3E, 0x0F, 0x7F, 0xE4};
    while (remaining >= 4)
    {
        std::memcpy(mCursor, kFiller4, 4);
        mCursor += 4;
        remaining -= 4;
    }
    if (remaining == 3)
    {
        _Write(0x0F);
        _Write(0x7F);
        _Write(0xE4);
    }
    else if (remaining == 2)
    {
        // The 32-bit filler mov eax, eax would clear rax's upper half here.
        _Write(0x66);
        _Write(0x90);
    }
    else if (remaining == 1)
        _Write(0x90);
}

void cKWSoftCodeEmitter::PatchNear(Uint8* fixup, const Uint8* label)
{
    // Counted from the byte after the four-byte field: a fixup at 0x100 and a label at 0x150 give
    // 0x4C. Backward distances wrap to two's complement, as the processor expects.
    const Uint32 distance = static_cast<Uint32>(label - fixup - 4);
    for (int i = 0; i < 4; ++i)
        fixup[i] = static_cast<Uint8>(distance >> (8 * i));
}

void cKWSoftCodeEmitter::PatchShort(Uint8* fixup, const Uint8* label)
{
    *fixup = static_cast<Uint8>(label - fixup - 1);
}
