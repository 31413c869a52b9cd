#pragma once

#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/ports/cVYRPortDeveloper.h"

// The port developer for airports: each airport's use is its share of the office trips of the
// traffic zones it serves, and the advisors are told when one may grow.
class cVYRAirportDeveloper final
    : public cVYRSimulatorFrame<cIVYRAirportDeveloper, kVYRAirportDeveloperIID>,
      public cVYRPortDeveloper
{
public:
    static constexpr Uint32 kDeveloperTypeID = 0xea3955c4;
    static constexpr Uint32 kGrowMessages[] = {0xea394b74, 0xcb3be815, 0xeb3be415,
                                               0x2b3be44a, 0x6b3be6d8, 0x0b3be81a};

    cVYRAirportDeveloper();
    ~cVYRAirportDeveloper() override;

    static cIKWUnknown* Create();
    // The grow message of the size class and level; 0 for a size class outside 1 to 3.
    static Uint32 GrowMessageFor(Uint8 sizeClass, Uint32 level);

    const Float32& GetAverageSpareCapacity(Float32& out) override;
    Uint32 GetDeveloperTypeID() override { return kDeveloperTypeID; }
    bool GetMostLoadedPort(Float32& spare, Uint32 (&cell)[2]) override;
    void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>& out) override;
    Uint32 CountPorts(Uint32 sizeMask, Uint32 levelMask) override;
    cVYRPortDeveloper* GetPortDeveloper() override { return this; }
    Uint32 GetPortCount(Uint32 sizeClass) override;
    bool GetPortUsageAndCapacity(cIVYRLot* lot, Uint32& usage, Uint32& capacity) override;
    Uint32 GetTotalUsage() const override;
    Sint64 GetPortFunding(cIVYRLot* lot) override;
    Uint32 GetFacilityTotal() const override { return GetTotalUsage(); }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAirportDeveloperCID; }

    // The trip distribution of the month.
    void DistributeTrips() { _UpdatePortUsage(); }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    Uint32 _GetPortUsage(cVYRPortRecord& record) override { return record.usage; }
    void _OnPortCanGrow(cVYRPortRecord& record) override;
    void _UpdatePortUsage() override;
};
