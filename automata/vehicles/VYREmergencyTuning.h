#pragma once

#include "util/PXTypes.h"

class cIKWPropertyHolder;

// The emergency vehicles' values of the automata tuning exemplar; each keeps its default while
// its property is missing. The arrival radius is the ground automata's destination range.
struct sVYREmergencyTuning
{
    Float32 routeBlockedWaitSeconds = 5.0f;
    Uint8 maxRepathAttempts = 3;
    // Per hour.
    Uint32 speed = 100;
    Uint8 clearDepth = 1;
    // Metres: the farthest a fire truck's player aims its hose.
    Float32 fireHoseRange = 75.0f;

    void Read(const cIKWPropertyHolder* set);
};

// The process-wide values; tests set them directly.
sVYREmergencyTuning& VYRGetEmergencyTuning();
