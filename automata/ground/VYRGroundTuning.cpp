/*
 * Holds the one set of tuning values that the ground automata and their managers share, and fills
 * it from a property set. VYRGetGroundTuning returns the same object on every call, so a Read on
 * it changes what later callers see. VYRKindTuningIndex gives a traffic kind its slot in the five
 * curves and floats that Read fills side by side.
 */
#include "automata/ground/VYRGroundTuning.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

#include <algorithm>
#include <vector>

namespace
{

// Curve and float properties of the per-kind records: kinds 1, 7, 8 and others, 2, 3, the
// rail kinds, 5. Kind 2 reads its float where the first record does.
constexpr Uint32 kGroundKindCurveProperties[5] = {0x4998c89c, 0x4a511873, 0xca51189a, 0x2a511893,
                                                  0x0a51188a};
constexpr Uint32 kGroundKindFloatProperties[5] = {0x4998c89e, 0x4998c89e, 0xca511df2, 0xca511de6,
                                                  0xea511de0};

} // namespace

void sVYRGroundTuning::Read(const cIKWPropertyHolder* set)
{
    GetPropertyUint8(set, 0x89aec88c, destinationRange);
    GetPropertyFloat32(set, 0x4998c912, lightWaitSeconds);
    GetPropertyUint8(set, 0x6bac0b3e, lookahead);
    GetPropertyFloat32(set, 0x4bae8fe1, congestionPenalty);
    std::vector<Uint32> range;
    // A shorter array overwrites just the leading entry: a single value of 20 turns the default
    // {10, 30} into {20, 30}.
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
    // The property is in degrees: 30 becomes 0.5236 radians, the same slope as the default.
    if (GetPropertyFloat32(set, 0xc9ee640a, degrees))
        maxSlopeAngle = degrees * 0.0174533f;
    GetPropertyFloat32(set, 0xc9ee640b, maxSlopeSlowdown);
    for (Uint32 i = 0; i < 5; ++i)
    {
        // A null set gives no curve, and the slot then keeps the points it had.
        const cIKWProperty* curve = set ? set->GetProperty(kGroundKindCurveProperties[i]) : nullptr;
        if (curve)
            kindCurves[i].SetFromProperty(curve);
        GetPropertyFloat32(set, kGroundKindFloatProperties[i], kindFloats[i]);
    }
}

Uint32 VYRKindTuningIndex(Uint32 kind)
{
    // Kinds without a case of their own, such as 1, 7 and 8, take slot 0, so the result is in
    // range for the five-entry arrays whatever the kind.
    switch (kind)
    {
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
        case 6:
        case 9:
        case 10:
            return 3;
        case 5:
            return 4;
        default:
            return 0;
    }
}

sVYRGroundTuning& VYRGetGroundTuning()
{
    static sVYRGroundTuning tuning;
    return tuning;
}
