/*
 * Keeps a bare pointer to the current city and a table of its subsystems; SetVYRCity leaves the
 * table alone, so CacheCitySubsystems must run after it before lookups match the new city.
 */
#include "city/VYRCityGlobals.h"

namespace
{

cIVYRCity* gpCity = nullptr;

} // namespace

cIVYRCitySubsystem* gVYRCachedCitySubsystems[kVYRCitySubsystemCount] = {};

void SetVYRCity(cIVYRCity* city)
{
    gpCity = city;
}

void ClearVYRCity(cIVYRCity* city)
{
    if (gpCity == city)
        gpCity = nullptr;
}

cIVYRCity* VYRGetCity()
{
    return gpCity;
}

void CacheCitySubsystems()
{
    // With no current city, every slot becomes null.
    for (Uint32 i = 0; i < kVYRCitySubsystemCount; ++i)
    {
        const auto which = static_cast<eVYRCitySubsystem>(i);
        gVYRCachedCitySubsystems[i] = gpCity && which != kVYRSubsystemCityDetailManager
                                          ? gpCity->GetSubsystem(which)
                                          : nullptr;
    }
}

void ClearCitySubsystemCache()
{
    for (cIVYRCitySubsystem*& subsystem : gVYRCachedCitySubsystems)
        subsystem = nullptr;
}
