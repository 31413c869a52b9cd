#pragma once

#include "simulation/cIVYRSeaportDeveloper.h"
#include "simulation/ports/cVYRPortFront.h"

#include <vector>

// The port developer for seaports: a map of the water that reaches the city's edges, the check
// that each seaport touches such water, and the seaports' traffic capacity.
class cVYRSeaportDeveloper final
    : public cVYRPortFront<cIVYRSeaportDeveloper, kVYRSeaportDeveloperIID>
{
public:
    static constexpr Uint32 kDeveloperTypeID = 0xea3957ad;
    static constexpr Uint8 kWater = 0x80;
    static constexpr Uint8 kEdgeBits = 0x0f;

    cVYRSeaportDeveloper();
    ~cVYRSeaportDeveloper() override;

    static cIKWUnknown* Create();

    Uint32 GetDeveloperTypeID() override { return kDeveloperTypeID; }
    Uint32 GetPortCount() override { return static_cast<Uint32>(GetPorts().size()); }
    bool HasEdgeWater() override { return mbEdgeWater; }
    Uint8 GetSeaAccess(Sint32 x, Sint32 z) override;

    bool DoMessage(cIKWMessage* message) override;
    Uint32 GetClassID() const override { return kVYRSeaportDeveloperCID; }

    void BuildAccessMap();
    bool HasSeaAccess(cIVYRLot* lot);
    bool IsCheckPending() const { return mbCheckPending; }
    // Seaports found without sea access by the monthly check, all told.
    Uint32 GetBadLocationReports() const { return mBadLocationReports; }

private:
    void _OnInit() override;
    Uint32 _GetPortUsage(cVYRPortRecord& record) override;
    void _OnPortGrown(cVYRPortRecord& record) override;
    void _OnPortAdded(cVYRPortRecord& record) override;
    void _OnPortCanGrow(cVYRPortRecord& record) override;
    void _UpdatePortUsage() override;
    void _SetTrafficCapacity(cVYRPortRecord& record);
    // The stage's shape grid as the terrain's altitudes under the lot.
    void _ApplyShape(cVYRPortRecord& record);
    void _Fill(Sint32 x, Sint32 z, Uint8 bit);

    bool mbCheckPending = false;
    bool mbEdgeWater = false;
    std::vector<Uint8> mAccess;
    Uint32 mWidth = 0;
    Uint32 mHeight = 0;
    Uint32 mBadLocationReports = 0;
};
