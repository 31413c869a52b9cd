#pragma once

#include "util/PXTypes.h"

class cIKWPropertyHolder;

// The tuning values of the pedestrians, the one-shot walkers and the crews on foot, from the
// automata tuning exemplar; each keeps its default while its property is missing.
struct sVYRPedestrianTuning
{
    // Per hour, the maximum never drawn.
    Uint32 speedRange[2] = {5, 10};
    // Metres off the path's centre line.
    Float32 offsetRange[2] = {-0.5f, 0.5f};
    // A crew's level is the first index whose threshold its value reaches.
    Float32 crewThresholds[3] = {1.0f, 0.6f, 0.0f};
    // From the vehicle to the first and to the second crew member.
    Float32 crewDistances[2] = {7.0f, 6.0f};
    Float32 crewSearchRadius = 75.0f;
    // How often a one-shot walker plays its animation, both ends drawn.
    Uint8 oneShotPlays[2] = {3, 10};

    // Arrays shorter than what is read keep the defaults of the missing values; an empty
    // offset range is (-1, 1), one of a single value keeps it and takes 1 for the other.
    void Read(const cIKWPropertyHolder* set);
};

// The process-wide values; tests set them directly.
sVYRPedestrianTuning& VYRGetPedestrianTuning();
// Reads the automata tuning exemplar over the current values; nothing without one.
void VYRLoadPedestrianTuning();
