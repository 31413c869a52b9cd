#pragma once

#include "city/VYRPooledClass.h"
#include "city/cVYROccupant.h"
#include "networks/power/cIVYRPowerLineOccupant.h"
#include "util/cKWRefPtr.h"

// The wire of a power line span over one cell: a point-like occupant at one spot of the span that
// holds both poles until it is shut down, so that the power simulation can go from a cell to
// its line. Wires come from a pool of their own.
class cVYRPowerLineOccupant
    : public cIVYRPowerLineOccupant,
      public cVYROccupant,
      public cVYRPooled<cVYRPowerLineOccupant, 13, cPXFixedSizePool::kAsManyAsFit>
{
public:
    static constexpr Uint16 kVersion = 2;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRPowerLineOccupant();
    // A wire of count 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }

    void GetPoles(cIVYRPowerPoleOccupant** a, cIVYRPowerPoleOccupant** b, bool* flag) override;
    void SetPoles(cIVYRPowerPoleOccupant* a, cIVYRPowerPoleOccupant* b, bool flag) override;
    void GetCell(Sint32& x, Sint32& z) const override;
    Uint8 IsMarked() const override { return mMarked; }
    void SetMarked(Uint8 marked) override { mMarked = marked; }

    // Lets both poles go before the base's shut-down step.
    bool Shutdown() override;
    void GetPosition(Float32 (&position)[3]) const override;
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    // Both corners are the position.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses any version but 2.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPowerLineOccupantCID; }

protected:
    ~cVYRPowerLineOccupant() override = default;

private:
    Float32 mPosition[3] = {};
    Sint32 mCellX = 0;
    Sint32 mCellZ = 0;
    cKWRefPtr<cIVYRPowerPoleOccupant> mpPoleA;
    cKWRefPtr<cIVYRPowerPoleOccupant> mpPoleB;
    bool mbSpanFlag = false;
    Uint8 mMarked = 0;
};
