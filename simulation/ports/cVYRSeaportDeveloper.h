#pragma once

#include "simulation/cIVYRSeaportDeveloper.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/ports/cVYRPortDeveloper.h"

#include <vector>

// The port developer for seaports: a map of the water that reaches the city's edges, the check
// that each seaport touches such water, and the seaports' traffic capacity.
class cVYRSeaportDeveloper final
    : public cVYRSimulatorFrame<cIVYRSeaportDeveloper, kVYRSeaportDeveloperIID>,
      public cVYRPortDeveloper
{
public:
    static constexpr Uint32 kDeveloperTypeID = 0xea3957ad;
    static constexpr Uint32 kGrowMessage = 0x8a394dc4;
    static constexpr Uint32 kBadLocationTrigger = 0x4a490d33;
    static constexpr Uint8 kWater = 0x80;
    static constexpr Uint8 kEdgeBits = 0x0f;

    cVYRSeaportDeveloper();
    ~cVYRSeaportDeveloper() override;

    static cIKWUnknown* Create();

    const Float32& GetAverageSpareCapacity(Float32& out) override;
    Uint32 GetDeveloperTypeID() override { return kDeveloperTypeID; }
    bool GetMostLoadedPort(Float32& spare, Uint32 (&cell)[2]) override;
    void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>& out) override;
    Uint32 CountPorts(Uint32 sizeMask, Uint32 levelMask) override;
    cVYRPortDeveloper* GetPortDeveloper() override { return this; }
    Uint32 GetPortCount() override { return static_cast<Uint32>(GetPorts().size()); }
    bool GetPortUsageAndCapacity(cIVYRLot* lot, Uint32& usage, Uint32& capacity) override;
    Uint32 GetTotalUsage() const override;
    Sint64 GetPortFunding(cIVYRLot* lot) override;
    bool HasEdgeWater() override { return mbEdgeWater; }
    Uint8 GetSeaAccess(Sint32 x, Sint32 z) override;
    Uint32 GetFacilityTotal() const override { return GetTotalUsage(); }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRSeaportDeveloperCID; }

    void BuildAccessMap();
    bool HasSeaAccess(cIVYRLot* lot);
    bool IsCheckPending() const { return mbCheckPending; }
    // Seaports found without sea access by the monthly check, all told.
    Uint32 GetBadLocationReports() const { return mBadLocationReports; }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    Uint32 _GetPortUsage(cVYRPortRecord& record) override;
    void _OnPortGrown(cVYRPortRecord& record) override;
    void _OnPortAdded(cVYRPortRecord& record) override;
    void _OnPortCanGrow(cVYRPortRecord& record) override;
    void _UpdatePortUsage() override;
    void _SetTrafficCapacity(cVYRPortRecord& record);
    void _Fill(Sint32 x, Sint32 z, Uint8 bit);

    bool mbCheckPending = false;
    bool mbEdgeWater = false;
    std::vector<Uint8> mAccess;
    Uint32 mWidth = 0;
    Uint32 mHeight = 0;
    Uint32 mBadLocationReports = 0;
};
