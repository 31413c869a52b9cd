/*
 * Keeps the shared tuning values of the trains, reads them from a property set and draws car
 * counts. VYRGetTrainTuning returns one object for the whole process, which Read changes in place;
 * VYRDrawCarCount works on a pair of counts such as the two kept there.
 */
#include "automata/ground/VYRTrainTuning.h"
#include "resdb/KWPropertyFunctions.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr Uint32 kTrainCruiseSpeedProperty = 0x6a440d40;
constexpr Uint32 kTrainLongCarCountProperty = 0xea441c97;
constexpr Uint32 kTrainCarCountProperty = 0x8a441c9c;
constexpr Uint32 kTrainSlopeAngleProperty = 0xc9ee640a;
constexpr Uint32 kTrainSlopeSlowdownProperty = 0xc9ee640b;
constexpr Float32 kTrainDegreesToRadians = 0.0174533f;

void TrainReadPair(const cIKWPropertyHolder* set, Uint32 id, Uint8 (&out)[2])
{
    std::vector<Uint8> bytes;
    // Both bytes are taken or neither, so a new minimum is not paired with an old maximum.
    if (GetPropertyUint8Array(set, id, bytes) && bytes.size() >= 2)
        std::copy_n(bytes.begin(), 2, out);
}

} // namespace

void sVYRTrainTuning::Read(const cIKWPropertyHolder* set)
{
    std::vector<Uint32> range;
    if (GetPropertyUint32Array(set, kTrainCruiseSpeedProperty, range) && range.size() >= 2)
        std::copy_n(range.begin(), 2, cruiseSpeedRange);
    TrainReadPair(set, kTrainLongCarCountProperty, longCarCounts);
    TrainReadPair(set, kTrainCarCountProperty, carCounts);
    Float32 degrees = 0.0f;
    if (GetPropertyFloat32(set, kTrainSlopeAngleProperty, degrees))
        maxSlopeAngle = degrees * kTrainDegreesToRadians;
    GetPropertyFloat32(set, kTrainSlopeSlowdownProperty, maxSlopeSlowdown);
}

sVYRTrainTuning& VYRGetTrainTuning()
{
    static sVYRTrainTuning tuning;
    return tuning;
}

Uint8 VYRDrawCarCount(const Uint8 (&range)[2], cPXMersenneTwister& random)
{
    // The pair may come in either order: {6, 2} gives 2 plus a draw below 4, so 2 to 5. Equal
    // values return early and spare Uniform a range of 0.
    const Uint8 low = std::min(range[0], range[1]);
    const Uint8 high = std::max(range[0], range[1]);
    return low == high ? low : static_cast<Uint8>(low + random.Uniform(Uint32(high - low)));
}
