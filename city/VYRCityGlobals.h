#pragma once

#include "city/cIVYRCity.h"

// The open city and its subsystems, as every part of the game reaches them: without references,
// filled once after the city has made its subsystems and cleared before it drops them.

void SetVYRCity(cIVYRCity* city);
// Only when it still names that city.
void ClearVYRCity(cIVYRCity* city);
cIVYRCity* VYRGetCity();

// Reads every accessor of the current city into its cache slot; the city detail manager,
// which has no accessor, stays null.
void CacheCitySubsystems();
void ClearCitySubsystemCache();
// The cache's slots; read through VYRGetCachedCitySubsystem, inline as lots and occupants ask it
// on every step.
extern cIVYRCitySubsystem* gVYRCachedCitySubsystems[kVYRCitySubsystemCount];

inline cIVYRCitySubsystem* VYRGetCachedCitySubsystem(eVYRCitySubsystem which)
{
    return which < kVYRCitySubsystemCount ? gVYRCachedCitySubsystems[which] : nullptr;
}

// The cached subsystem in the interface of its own id.
template <typename T>
T* VYRGetCachedCitySubsystemAs(eVYRCitySubsystem which)
{
    return static_cast<T*>(VYRGetCachedCitySubsystem(which));
}
