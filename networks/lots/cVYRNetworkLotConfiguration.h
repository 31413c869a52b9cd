#pragma once

#include "city/cVYRLotObject.h"
#include "util/cIKWUnknown.h"
#include "util/cPXString.h"

#include <bitset>
#include <vector>

class cIKWString;

// One decoration that may stand on a network piece: the pieces it fits (by texture id), the
// cells, zones, wealths, slopes and orientations it accepts, and the lot objects it places. It
// answers only the base interface and is never saved as an object.
class cVYRNetworkLotConfiguration : public cIKWUnknown
{
public:
    static constexpr Uint8 kDefaultPatternRow = 0x0F;
    static constexpr Uint8 kDefaultPatternPeriod = 4;
    static constexpr Uint8 kPatternRows = 4;
    static constexpr Uint8 kMirrorAny = 0;
    static constexpr Uint8 kMirrorOnly = 1;
    static constexpr Uint8 kMirrorNever = 2;

    cVYRNetworkLotConfiguration() = default;
    cVYRNetworkLotConfiguration(const cVYRNetworkLotConfiguration&) = delete;
    cVYRNetworkLotConfiguration& operator=(const cVYRNetworkLotConfiguration&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    std::vector<cVYRLotObject>& GetLotObjects() { return lotObjects; }
    Uint32 GetId() const { return id; }
    void GetName(cIKWString& out) const;
    Uint32 GetPieceTextureId() const { return pieceTextureId; }

    // The period the pattern is read with: one outside 1-4 would divide by zero or read past
    // the rows, so it counts as the default.
    Uint8 GetUsablePatternPeriod() const;

    std::vector<cVYRLotObject> lotObjects;
    Uint32 id = 0;
    cPXString name;
    Uint32 pieceTextureId = 0;
    // Row z mod period, bit x mod period: the cells the configuration may stand on.
    Uint8 cellPattern[kPatternRows] = {kDefaultPatternRow, kDefaultPatternRow, kDefaultPatternRow,
                                       kDefaultPatternRow};
    Uint8 patternPeriod = kDefaultPatternPeriod;
    std::bitset<16> allowedZones;
    std::bitset<4> allowedWealths;
    Float32 minSlope = 0.0f;
    Float32 maxSlope = 64.0f;
    Uint8 allowedRotations = 0x0F;
    Uint8 mirrorRule = kMirrorAny;

private:
    Uint32 mRefCount = 0;
};
