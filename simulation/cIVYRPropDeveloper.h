#pragma once

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCitySubsystem.h"

class cIVYRWealthRequester;

constexpr Uint32 kVYRPropDeveloperIID = 0xe9a1f4b6;
constexpr Uint32 kVYRPropDeveloperCID = 0x89c48f47;

// The city subsystem that keeps the decorative props alive and fitting: it fills the lots' prop
// slots for the wealth requesters, tells conditional props when their conditions change, switches
// night lights and shows or hides the signs.
class cIVYRPropDeveloper : public cIVYRCitySubsystem
{
public:
    // Takes a reference and appends the requester; its position is its requester index.
    virtual void AddWealthRequester(cIVYRWealthRequester* requester) = 0;
    // The first entry of the requester goes; later requesters move down one index.
    virtual void RemoveWealthRequester(cIVYRWealthRequester*) = 0;
    // The block pass over every block of the city.
    virtual void DevelopAllBlocks() = 0;
    virtual void SetSignsVisible(bool) = 0;
    virtual void ToggleSignsVisible() = 0;
    virtual bool GetSignsVisible() const = 0;
};

// Whether the city's prop developer shows the signs; true without one.
inline bool VYRAreSignsVisible()
{
    const auto* props =
        VYRGetCachedCitySubsystemAs<cIVYRPropDeveloper>(kVYRSubsystemPropDeveloper);
    return !props || props->GetSignsVisible();
}
