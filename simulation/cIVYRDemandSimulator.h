#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

#include <map>

class cIVYRDemand;

constexpr Uint32 kVYRDemandSimulatorCID = 0x2990bff2;
constexpr Uint32 kVYRDemandSimulatorIID = 0x47967e16;

// The city's demand figures, keyed by demand id, and the queries the rest of the game makes of
// them.
class cIVYRDemandSimulator : public cIVYRCitySubsystem
{
public:
    virtual Uint32 GetDemandModelID() const = 0;
    // The demand of id base + offset, no reference added; null when there is none. Initialises
    // the simulator first when it is not.
    virtual cIVYRDemand* GetDemand(Uint32 base, Uint32 offset) = 0;
    // Moves the building type's contribution from the old scale to the new one.
    virtual void UpdateBuildingContribution(Uint32 buildingTypeId, const Float32* oldScale,
                                            const Float32* newScale) = 0;
    // The demand's split into three shares, in out[1..3] after a first word left as it is.
    virtual void GetWealthSplit(Float32 (&out)[4], Uint32 demandId, Uint32 offset) = 0;
    // The workforce that a job demand's supply asks for.
    virtual Sint32 GetWorkforceFor(Uint32 demandId) = 0;
    // Replaced by the truncated supply of every demand of kind 1 and need of kind 2.
    virtual void GetDemandValues(std::map<Uint32, Sint32>& out) = 0;
    // Takes the demand under its own id, shutting down one it replaces; null does nothing.
    virtual bool AddDemand(cIVYRDemand* demand) = 0;
    // The factor of the city's size that the growth factors divide by.
    virtual Float32 GetSizeFactor() = 0;
    // The workforce that the jobs of a job population id ask for (0 for the resident ids).
    virtual Uint32 GetPopulationCount(Uint32) = 0;
    // The tax rate at which taxes neither raise nor lower demand.
    virtual Float32 GetNeutralTaxRate() = 0;
};
