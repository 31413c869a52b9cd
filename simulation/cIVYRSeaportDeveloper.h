#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRLot;
class cVYRPortDeveloper;

constexpr Uint32 kVYRSeaportDeveloperIID = 0xca22fe3e;
constexpr Uint32 kVYRSeaportDeveloperCID = 0xea230a28;

// The seaport developer: the city's seaports, their use and growth, and which water reaches
// the map's edge.
class cIVYRSeaportDeveloper : public cIVYRCitySubsystem
{
public:
    virtual const Float32& GetAverageSpareCapacity(Float32& out)
    {
        out = 1.0f;
        return out;
    }
    virtual Uint32 GetDeveloperTypeID() { return 0; }
    virtual bool GetMostLoadedPort(Float32&, Uint32 (&)[2]) { return false; }
    virtual void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>&) {}
    virtual Uint32 CountPorts(Uint32, Uint32) { return 0; }
    // No reference added.
    virtual cVYRPortDeveloper* GetPortDeveloper() { return nullptr; }
    virtual Uint32 GetPortCount() { return 0; }
    virtual bool GetPortUsageAndCapacity(cIVYRLot*, Uint32& usage, Uint32& capacity)
    {
        usage = 0;
        capacity = 0;
        return false;
    }
    // The sum of the usage of all the city's seaports.
    virtual Uint32 GetTotalUsage() const { return 0; }
    virtual Sint64 GetPortFunding(cIVYRLot*) { return 0; }
    // Whether the last map build found water on a map edge.
    virtual bool HasEdgeWater() { return false; }
    // Bit 7 water; bits 0 to 3 the edges z = 0, x = 0, x = last and z = last the water reaches.
    virtual Uint8 GetSeaAccess(Sint32, Sint32) { return 0; }
    // The name the demand uses for GetTotalUsage.
    virtual Uint32 GetFacilityTotal() const = 0;
};
