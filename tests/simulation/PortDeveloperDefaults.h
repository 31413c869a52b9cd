#pragma once

#include "simulation/cIVYRPortDeveloper.h"

// The port interface's answers for stand-ins that serve only some of its operations, under
// the port interface itself or one derived from it.
template <typename tPort>
class cPortDefaultsOf : public tPort
{
public:
    const Float32& GetAverageSpareCapacity(Float32& out) override
    {
        out = 1.0f;
        return out;
    }
    bool GetPortUsageAndCapacity(cIVYRLot*, Uint32& usage, Uint32& capacity) override
    {
        usage = 0;
        capacity = 0;
        return false;
    }
    Float32* GetEfficiency(Float32& out) override
    {
        out = 0.0f;
        return &out;
    }
    Uint32 GetDeveloperTypeID() override { return 0; }
    bool GetMostLoadedPort(Float32&, Uint32 (&)[2]) override { return false; }
    void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>&) override {}
    Uint32 CountPorts(Uint32, Uint32) override { return 0; }
    cVYRPortDeveloper* GetPortDeveloper() override { return nullptr; }
    Uint32 GetTotalUsage() const override { return 0; }
    Sint64 GetPortFunding(cIVYRLot*) override { return 0; }
};

using cPortDeveloperDefaults = cPortDefaultsOf<cIVYRPortDeveloper>;
