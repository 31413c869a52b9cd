#pragma once

#include "city/VYRCityGlobals.h"
#include "util/cKWRefPtr.h"

// Takes the city's cached subsystem into the member when it holds none yet.
template <typename T>
void VYRTakeSubsystem(cKWRefPtr<T>& member, eVYRCitySubsystem which)
{
    if (!member)
        member = VYRGetCachedCitySubsystemAs<T>(which);
}
