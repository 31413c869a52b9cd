#pragma once

#include "util/PXTypes.h"

#include <deque>

// Register numbers: the general registers in their encoding order, r8 to r15 after them; MMX
// registers mm0 to mm7 by number.
enum : Uint8
{
    kKWSoftRegAX = 0,
    kKWSoftRegCX,
    kKWSoftRegDX,
    kKWSoftRegBX,
    kKWSoftRegSP,
    kKWSoftRegBP,
    kKWSoftRegSI,
    kKWSoftRegDI,
    kKWSoftRegR8,
    kKWSoftRegR9,
    kKWSoftRegR10,
    kKWSoftRegR11,
    kKWSoftRegR12,
    kKWSoftRegR13,
    kKWSoftRegR14,
    kKWSoftRegR15,
};

// A memory operand: the ModRM byte with its reg field zero, the REX bits its base and index
// need, and the SIB and displacement bytes that follow the ModRM byte.
struct KWSoftMemOperand
{
    Uint8 modrm = 0;
    Uint8 rex = 0;
    Uint8 count = 0;
    Uint8 bytes[5] = {};
};

// [base + disp], with the shortest displacement that holds disp.
KWSoftMemOperand KWSoftMem(Uint8 base, Sint32 disp = 0);
// [base + index << scaleLog2 + disp]; index may not be rsp.
KWSoftMemOperand KWSoftMemIndex(Uint8 base, Uint8 index, Uint8 scaleLog2, Sint32 disp = 0);

// Writes x86-64 machine code with MMX and the SSE integer instructions into a buffer, one
// instruction per call. Instructions wait in a queue and reach the buffer, in order, at Flush,
// at a jump and at Align16, so the cursor is a label only after one of those.
class cKWSoftCodeEmitter
{
public:
    // Opcodes (after 0F) of the MMX register and memory forms.
    enum MmxOp : Uint8
    {
        kMovq = 0x6F,
        kPand = 0xDB,
        kPandn = 0xDF,
        kPxor = 0xEF,
        kPaddw = 0xFD,
        kPaddsw = 0xED,
        kPaddd = 0xFE,
        kPsubw = 0xF9,
        kPsubsw = 0xE9,
        kPsubusw = 0xD9,
        kPsubd = 0xFA,
        kPmullw = 0xD5,
        kPmulhw = 0xE5,
        kPmaddwd = 0xF5,
        kPackssdw = 0x6B,
        kPackuswb = 0x67,
        kPunpcklbw = 0x60,
        kPunpcklwd = 0x61,
        kPunpckldq = 0x62,
        kPunpckhbw = 0x68,
        kPunpckhwd = 0x69,
        kPcmpeqb = 0x74,
        kPcmpeqd = 0x76,
    };
    // Opcodes of the two-operand arithmetic forms "op r, r/m".
    enum AluOp : Uint8
    {
        kAdd = 0x03,
        kAnd = 0x23,
        kSub = 0x2B,
        kXor = 0x33,
        kCmp = 0x3B,
    };
    // The reg-field extensions of 81 /n and C1 /n.
    enum AluExt : Uint8
    {
        kExtAdd = 0,
        kExtRol = 0,
        kExtAnd = 4,
        kExtShr = 5,
        kExtSar = 7,
    };
    // The shift groups 0F 71, 72, 73 and their extensions.
    enum MmxShift : Uint16
    {
        kPsrlw = 0x7102,
        kPsraw = 0x7104,
        kPsllw = 0x7106,
        kPsrld = 0x7202,
        kPsrad = 0x7204,
        kPslld = 0x7206,
        kPsrlq = 0x7302,
    };

    void Init(Uint8* buffer);
    // Writes every queued instruction and returns the cursor.
    Uint8* Flush();
    Uint8* GetStart() const { return mStart; }

    // wide: a 64-bit operation (REX.W), for registers that hold addresses.
    void MovRR(Uint8 dst, Uint8 src, bool wide = false);
    void MovRI(Uint8 dst, Uint32 imm);
    void MovRI64(Uint8 dst, Uint64 imm);
    void MovRM(Uint8 dst, const KWSoftMemOperand& m, bool wide = false);
    void MovMR(const KWSoftMemOperand& m, Uint8 src, bool wide = false);
    void Mov16MR(const KWSoftMemOperand& m, Uint8 src);
    void MovsxdRM(Uint8 dst, const KWSoftMemOperand& m);
    void MovsxdRR(Uint8 dst, Uint8 src);
    void MovzxRM8(Uint8 dst, const KWSoftMemOperand& m);
    void MovzxRM16(Uint8 dst, const KWSoftMemOperand& m);
    void Lea(Uint8 dst, const KWSoftMemOperand& m);
    void AluRR(AluOp op, Uint8 dst, Uint8 src, bool wide = false);
    void AluRM(AluOp op, Uint8 dst, const KWSoftMemOperand& m, bool wide = false);
    void AluRI(AluExt ext, Uint8 dst, Uint32 imm, bool wide = false);
    void AdcEax0();
    void Cmp16RR(Uint8 a, Uint8 b);
    void Cmp16RM(Uint8 a, const KWSoftMemOperand& m);
    void ImulRR(Uint8 dst, Uint8 src);
    void ImulRM(Uint8 dst, const KWSoftMemOperand& m);
    void ShiftRI(AluExt ext, Uint8 reg, Uint8 count);
    void Inc(Uint8 reg);
    void Dec(Uint8 reg);
    void Push(Uint8 reg);
    void Pop(Uint8 reg);

    void MovdRMm(Uint8 dst, Uint8 mm);
    void MovdMMm(const KWSoftMemOperand& m, Uint8 mm);
    void MovdMmR(Uint8 mm, Uint8 src);
    void MovdMmM(Uint8 mm, const KWSoftMemOperand& m);
    void MovqMMm(const KWSoftMemOperand& m, Uint8 mm);
    void MmxRR(MmxOp op, Uint8 dst, Uint8 src);
    void MmxRM(MmxOp op, Uint8 dst, const KWSoftMemOperand& m);
    void MmxShiftRI(MmxShift op, Uint8 mm, Uint8 count);
    void Pshufw(Uint8 dst, Uint8 src, Uint8 order);
    void Maskmovq(Uint8 src, Uint8 mask);
    void Prefetcht0(const KWSoftMemOperand& m);
    void Sfence();
    void Emms();

    // Forward jumps return the address of their displacement for PatchNear or PatchShort.
    Uint8* JumpForward();
    Uint8* JumpCondForward(Uint8 cc);
    Uint8* JumpCondShortForward(Uint8 cc);
    void JumpCondTo(Uint8 cc, const Uint8* target);
    void JumpCondNearTo(Uint8 cc, const Uint8* target);
    void Return();
    void Align16();

    static void PatchNear(Uint8* fixup, const Uint8* label);
    static void PatchShort(Uint8* fixup, const Uint8* label);

private:
    struct Record
    {
        Uint8 length = 0;
        Uint8 bytes[16] = {};
    };

    void _Byte(Uint8 value) { mRecord.bytes[mRecord.length++] = value; }
    void _Imm32(Uint32 value);
    void _Rex(bool wide, Uint8 reg, Uint8 rmBits);
    void _RegForm(bool wide, Uint16 opcode, Uint8 reg, Uint8 rm, bool operandSize16 = false);
    void _MemForm(bool wide, Uint16 opcode, Uint8 reg, const KWSoftMemOperand& m,
                  bool operandSize16 = false);
    void _Queue();
    void _Write(Uint8 value) { *mCursor++ = value; }
    // Writes a displacement of 0 to patch later and returns its address.
    Uint8* _ZeroDisplacement(int bytes);

    Uint8* mStart = nullptr;
    Uint8* mCursor = nullptr;
    Record mRecord;
    std::deque<Record> mPending;
};
