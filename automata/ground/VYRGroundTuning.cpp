#include "automata/ground/VYRGroundTuning.h"
#include "resdb/KWPropertyFunctions.h"

#include <algorithm>
#include <vector>

void sVYRGroundTuning::Read(const cIKWPropertyHolder* set)
{
    GetPropertyUint8(set, 0x89aec88c, destinationRange);
    GetPropertyFloat32(set, 0x4998c912, lightWaitSeconds);
    GetPropertyUint8(set, 0x6bac0b3e, lookahead);
    GetPropertyFloat32(set, 0x4bae8fe1, congestionPenalty);
    std::vector<Uint32> range;
    if (GetPropertyUint32Array(set, 0x4998c902, range))
        std::copy_n(range.begin(), std::min<size_t>(range.size(), 2), lifespanRange);
    GetPropertyFloat32(set, 0x6a09f62f, crimeSpawnFactor);
    GetPropertyFloat32(set, 0xc9c18eae, defaultSpawnProbability);
    if (GetPropertyUint32Array(set, 0x4998c900, range))
        std::copy_n(range.begin(), std::min<size_t>(range.size(), 2), cruiseSpeedRange);
    std::vector<Float32> offsets;
    if (GetPropertyFloat32Array(set, 0x29dd40c2, offsets))
        std::copy_n(offsets.begin(), std::min<size_t>(offsets.size(), 2), lateralOffsetRange);
    if (GetPropertyFloat32Array(set, 0x4bae8fe0, offsets))
        std::copy_n(offsets.begin(), std::min<size_t>(offsets.size(), 13), networkSpeedFactors);
    GetPropertyFloat32(set, 0x2a511cbc, turnFactor);
    Float32 degrees = 0.0f;
    if (GetPropertyFloat32(set, 0xc9ee640a, degrees))
        maxSlopeAngle = degrees * 0.0174533f;
    GetPropertyFloat32(set, 0xc9ee640b, maxSlopeSlowdown);
}

sVYRGroundTuning& VYRGetGroundTuning()
{
    static sVYRGroundTuning tuning;
    return tuning;
}
