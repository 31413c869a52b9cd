#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRLot;
class cVYRPortDeveloper;

constexpr Uint32 kVYRAirportDeveloperIID = 0xea20548d;
constexpr Uint32 kVYRAirportDeveloperCID = 0xaa2049a1;

// The airport developer: the city's airports, their use and their growth.
class cIVYRAirportDeveloper : public cIVYRCitySubsystem
{
public:
    // The mean spare share of the airports' capacity; 1 without an airport.
    virtual const Float32& GetAverageSpareCapacity(Float32& out)
    {
        out = 1.0f;
        return out;
    }
    virtual Uint32 GetDeveloperTypeID() { return 0; }
    // The airport with the least spare capacity, the first of equals; false without one.
    virtual bool GetMostLoadedPort(Float32&, Uint32 (&)[2]) { return false; }
    // Appends each airport's lot with a reference.
    virtual void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>&) {}
    // Airports whose size class bit is in the size mask and whose level bit in the level mask.
    virtual Uint32 CountPorts(Uint32, Uint32) { return 0; }
    // No reference added.
    virtual cVYRPortDeveloper* GetPortDeveloper() { return nullptr; }
    // Size class 0: every airport.
    virtual Uint32 GetPortCount(Uint32) { return 0; }
    // Usage and funded capacity of the lot's airport; false when the lot is no airport.
    virtual bool GetPortUsageAndCapacity(cIVYRLot*, Uint32& usage, Uint32& capacity)
    {
        usage = 0;
        capacity = 0;
        return false;
    }
    // The sum of the usage of all the city's airports.
    virtual Uint32 GetTotalUsage() const { return 0; }
    virtual Sint64 GetPortFunding(cIVYRLot*) { return 0; }
    // The name the demand uses for GetTotalUsage.
    virtual Uint32 GetFacilityTotal() const = 0;
};
