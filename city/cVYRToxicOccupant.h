#pragma once

#include "city/cIVYRToxicOccupant.h"
#include "city/cVYROccupant.h"
#include "util/cKWRefPtr.h"

class cIVYREffect;

// The pedestrians' lookup key: a in the top byte, then d, b and c.
Uint32 VYRPackFourBytes(Uint32 a, Uint32 b, Uint32 c, Uint32 d);

// One contaminated cell: it shows the spill's effect at the cell and carries the spill's
// remaining amount and the weight of the responders assigned to it. The disaster owns the amount.
class cVYRToxicOccupant : public cIVYRToxicOccupant, public cVYROccupant
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kGroup = 0x5006;
    static constexpr Float32 kHalfWidth = 16;
    static constexpr Float32 kHeight = 8;

    cVYRToxicOccupant();

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    Uint32 GetResponderWeight() const override { return mResponderWeight; }
    void AdjustResponderWeight(Sint32 delta) override;
    bool IsEffectActive() const override { return mbEffectActive; }

    // Places the spill on the ground of that cell.
    void SetCell(Sint32 cellX, Sint32 cellZ);
    Sint32 GetCellX() const { return mCellX; }
    Sint32 GetCellZ() const { return mCellZ; }
    Uint32 GetAmount() const { return mAmount; }
    void SetAmount(Uint32 amount) { mAmount = amount; }

    bool Init() override;
    bool Shutdown() override;
    void GetPosition(Float32 (&position)[3]) const override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but its own before reading further.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRToxicOccupantCID; }

private:
    ~cVYRToxicOccupant() override;

    Uint32 mAmount = 0;
    Uint32 mResponderWeight = 0;
    Sint32 mCellX = 0;
    Sint32 mCellZ = 0;
    bool mbEffectActive = false;
    Float32 mPosition[3] = {0, 0, 0};
    cKWRefPtr<cIVYREffect> mpEffect;
};
