#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRLot;
class cVYRPortDeveloper;

constexpr Uint32 kVYRPortDeveloperIID = 0x4a2c4e69;

// What the airport and the seaport developers both answer about their ports.
class cIVYRPortDeveloper : public cIVYRCitySubsystem
{
public:
    // The mean spare share of the ports' capacity; 1 without a port.
    virtual const Float32& GetAverageSpareCapacity(Float32& out) = 0;
    virtual Uint32 GetDeveloperTypeID() = 0;
    // The port with the least spare capacity, the first of equals; false without one.
    virtual bool GetMostLoadedPort(Float32&, Uint32 (&)[2]) = 0;
    // Appends each port's lot with a reference.
    virtual void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>&) = 0;
    // Ports whose size class bit is in the size mask and whose level bit in the level mask.
    virtual Uint32 CountPorts(Uint32, Uint32) = 0;
    // No reference added.
    virtual cVYRPortDeveloper* GetPortDeveloper() = 0;
    // Usage and funded capacity of the lot's port; false when the lot is no port of the kind.
    virtual bool GetPortUsageAndCapacity(cIVYRLot*, Uint32& usage, Uint32& capacity) = 0;
    // The sum of the usage of all the city's ports of the kind.
    virtual Uint32 GetTotalUsage() const = 0;
    virtual Sint64 GetPortFunding(cIVYRLot*) = 0;
    // How well the ports work, a fraction, written to out; answers &out.
    virtual Float32* GetEfficiency(Float32& out) = 0;
};
