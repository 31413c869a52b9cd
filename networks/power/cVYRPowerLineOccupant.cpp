/*
 * Holds the state of one wire: a spot in the world, the cell under it, counted references to the
 * two poles of its span, and a flag. SetPosition derives the cell from the spot, and GetCell reads
 * it back. A pole can hold this wire while the wire holds the pole, so Shutdown must drop both
 * references to break the cycle. Write and Read go through the same fields in the same order, and
 * the stored cell is taken as it was written.
 */
#include "networks/power/cVYRPowerLineOccupant.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>

namespace
{

// The cell size the wire's cell is counted in.
constexpr Float32 kPowerLineCellScale = 0.0625f;

} // namespace

cVYRPowerLineOccupant::cVYRPowerLineOccupant()
{
    mType = kVYROccupantTypePowerLine;
}

cIKWUnknown* cVYRPowerLineOccupant::Create()
{
    return static_cast<cIVYRPowerLineOccupant*>(new cVYRPowerLineOccupant());
}

bool cVYRPowerLineOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRPowerLineOccupantIID && iid != kVYRPowerLineOccupantCID &&
        iid != kVYRNetworkObjectIID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRPowerLineOccupant*>(this);
    AddRef();
    return true;
}

// Either out pointer may be null to skip that pole. A pole handed out carries a reference that the
// caller must release; an empty slot writes null.
void cVYRPowerLineOccupant::GetPoles(cIVYRPowerPoleOccupant** a, cIVYRPowerPoleOccupant** b,
                                     bool* flag)
{
    for (auto [out, pole] : {std::pair{a, mpPoleA.get()}, std::pair{b, mpPoleB.get()}})
        if (out)
        {
            *out = pole;
            if (pole)
                pole->AddRef();
        }
    if (flag)
        *flag = mbSpanFlag;
}

void cVYRPowerLineOccupant::SetPoles(cIVYRPowerPoleOccupant* a, cIVYRPowerPoleOccupant* b,
                                     bool flag)
{
    // The new references come before the old ones go, so the same pole stays alive.
    mpPoleA = a;
    mpPoleB = b;
    mbSpanFlag = flag;
}

void cVYRPowerLineOccupant::GetCell(Sint32& x, Sint32& z) const
{
    x = mCellX;
    z = mCellZ;
}

bool cVYRPowerLineOccupant::Shutdown()
{
    SetPoles(nullptr, nullptr, false);
    return cVYROccupant::Shutdown();
}

void cVYRPowerLineOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy(std::begin(mPosition), std::end(mPosition), position);
}

void cVYRPowerLineOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
    // The cast cuts towards zero: x = 40 gives 40 * 0.0625 = 2.5, so cell 2.
    mCellX = static_cast<Sint32>(x * kPowerLineCellScale);
    mCellZ = static_cast<Sint32>(z * kPowerLineCellScale);
}

void cVYRPowerLineOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    GetPosition(minimum);
    GetPosition(maximum);
}

bool cVYRPowerLineOccupant::Write(cIKWWriteStream& stream)
{
    // The version goes ahead of the base's data because Read checks it before the base reads
    // anything. The mark is not stored.
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return false;
    VYRWriteTriple(stream, mPosition);
    stream.WriteUint32(static_cast<Uint32>(mCellX));
    stream.WriteUint32(static_cast<Uint32>(mCellZ));
    stream.WriteUint8(mbSpanFlag ? 1 : 0);
    VYRWriteObjectRef(stream, mpPoleA.get());
    VYRWriteObjectRef(stream, mpPoleB.get());
    return !stream.IsFailed();
}

bool cVYRPowerLineOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRPowerLineOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return false;
    VYRReadTriple(stream, mPosition);
    // The signed cell travels as unsigned words; the casts below turn it back.
    Uint32 cell[2] = {};
    stream.ReadUint32(&cell[0]);
    stream.ReadUint32(&cell[1]);
    mCellX = static_cast<Sint32>(cell[0]);
    mCellZ = static_cast<Sint32>(cell[1]);
    Uint8 flag = 0;
    stream.ReadUint8(&flag);
    mbSpanFlag = flag != 0;
    // Both slots are emptied first, so no pole held before the read is kept by accident.
    mpPoleA = nullptr;
    mpPoleB = nullptr;
    VYRReadObjectRef(stream, kVYRPowerPoleOccupantIID, mpPoleA.AsPPVoid(), false);
    VYRReadObjectRef(stream, kVYRPowerPoleOccupantIID, mpPoleB.AsPPVoid(), false);
    return !stream.IsFailed();
}
