#pragma once

#include "city/cIVYRCity.h"

// The class and interface id by which the city makes each subsystem, and its place in the
// orders of initialisation and shutdown (steps counted from 1).
struct sVYRCitySubsystemEntry
{
    const char* name;
    Uint32 classId;
    Uint32 iid;
    Uint32 initStep;
    Uint32 shutdownStep;
};

// Indexed by eVYRCitySubsystem, which is the order of creation.
extern const sVYRCitySubsystemEntry kVYRCitySubsystems[kVYRCitySubsystemCount];

// The subsystems in the order of initialisation, and of shutdown.
const eVYRCitySubsystem* VYRCitySubsystemInitOrder();
const eVYRCitySubsystem* VYRCitySubsystemShutdownOrder();
