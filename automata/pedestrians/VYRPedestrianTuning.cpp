/*
 * Copies the pedestrians' tuning values from the exemplar's property set into one shared struct,
 * overwriting it in place, so a missing property keeps whatever an earlier load or the built-in
 * default left there.
 */
#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"

#include <algorithm>
#include <vector>

void sVYRPedestrianTuning::Read(const cIKWPropertyHolder* set)
{
    std::vector<Uint32> speeds;
    // The copy stops at the shorter of the array and the field: two crew thresholds leave the
    // third as it was, and a fourth would be dropped.
    if (GetPropertyUint32Array(set, 0x4998c905, speeds))
        std::copy_n(speeds.begin(), std::min<size_t>(speeds.size(), 2), speedRange);
    std::vector<Float32> floats;
    if (GetPropertyFloat32Array(set, 0x29dd40c1, floats))
    {
        offsetRange[0] = floats.empty() ? -1.0f : floats[0];
        offsetRange[1] = floats.size() < 2 ? 1.0f : floats[1];
    }
    if (GetPropertyFloat32Array(set, 0xa9d6cc18, floats))
        std::copy_n(floats.begin(), std::min<size_t>(floats.size(), 3), crewThresholds);
    if (GetPropertyFloat32Array(set, 0xa9d6cc17, floats))
        std::copy_n(floats.begin(), std::min<size_t>(floats.size(), 2), crewDistances);
    GetPropertyFloat32(set, 0xc9ee640c, crewSearchRadius);
    std::vector<Uint8> plays;
    if (GetPropertyUint8Array(set, 0x6a09f630, plays))
        std::copy_n(plays.begin(), std::min<size_t>(plays.size(), 2), oneShotPlays);
}

sVYRPedestrianTuning& VYRGetPedestrianTuning()
{
    // Built on the first call, so code that runs during static initialisation can already use it.
    static sVYRPedestrianTuning tuning;
    return tuning;
}

void VYRLoadPedestrianTuning()
{
    if (cKWRefPtr<cIKWExemplar> exemplar = cVYRAutomataManager::FindTuningExemplar())
        VYRGetPedestrianTuning().Read(exemplar->GetPropertySet());
}
