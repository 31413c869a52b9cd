/*
 * Keeps one program-wide set of landfill numbers and supplies the altitude and rounding arithmetic
 * shared by the developer and its zones. The first load call overwrites the defaults from a tuning
 * exemplar, and later calls return at once, so it has to run before the numbers are used. The
 * altitude helpers work on cell coordinates and sample the terrain at cell centres.
 */
#include "simulation/landfill/VYRLandfillTuning.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cmath>

namespace
{

const cKWPersistResourceKey kLandfillTuningKey(kKWExemplarType, 0x67cd5fa1, 0x6a2806af);
bool gLandfillTuningLoaded = false;

} // namespace

sVYRLandfillTuning& VYRLandfillTuning()
{
    static sVYRLandfillTuning tuning;
    return tuning;
}

void VYRLoadLandfillTuning()
{
    if (gLandfillTuningLoaded)
        return;
    // The flag is set before the lookup, so a load that fails is not tried again and the defaults
    // stay in force for the rest of the run.
    gLandfillTuningLoaded = true;
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kLandfillTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    sVYRLandfillTuning& tuning = VYRLandfillTuning();
    GetPropertyFloat32(set, 0x4a280510, tuning.decayFraction);
    GetPropertyUint32(set, 0x4a677e5e, tuning.decayMaximum);
    GetPropertyUint32(set, 0x4a677e5c, tuning.intakePerCell);
    GetPropertyUint32(set, 0x4a677e5b, tuning.intakeTotal);
    GetPropertySint64(set, 0x4a677e5f, tuning.emptyCellCost);
    GetPropertyFloat32(set, 0x4a280513, tuning.flatSpread);
    GetPropertyFloat32(set, 0x2aa00fe7, tuning.levellingCostPerUnit);
    GetPropertyBool(set, 0x4a677e5d, tuning.pilesFollowTerrain);
}

Float32 VYRLandfillCellAltitude(const cITRNTerrain* terrain, Sint32 x, Sint32 z)
{
    if (!terrain)
        return 0.0f;
    // Half a cell is added before scaling, so cell 3 is sampled at 3.5 * 16 = 56 units.
    return terrain->GetAltitude((static_cast<Float32>(x) + 0.5f) * kVYRLandfillCellSize,
                                (static_cast<Float32>(z) + 0.5f) * kVYRLandfillCellSize);
}

sVYRLandfillAltitudes VYRLandfillAltitudeStats(const cITRNTerrain* terrain, const KWRect& rect)
{
    sVYRLandfillAltitudes stats;
    const Float32 start = VYRLandfillCellAltitude(terrain, (rect.left + rect.right) / 2,
                                                  (rect.top + rect.bottom) / 2);
    stats.minimum = start;
    stats.maximum = start;
    const Float32 sea = terrain ? terrain->GetSeaLevel() : 0.0f;
    Float64 sum = 0.0;
    Uint64 count = 0;
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            Float32 altitude = VYRLandfillCellAltitude(terrain, x, z);
            // With the sea at 250, ground at 240 or at exactly 250 counts as 251.
            if (altitude <= sea)
                altitude = sea + 1.0f;
            stats.minimum = std::min(stats.minimum, altitude);
            stats.maximum = std::max(stats.maximum, altitude);
            sum += altitude;
            ++count;
        }
    // An inverted rectangle visits no cell, and the zero count then gives an average of 0 instead
    // of a division by zero.
    stats.average = count ? static_cast<Float32>(sum / static_cast<Float64>(count)) : 0.0f;
    stats.spread = std::fabs(stats.maximum - stats.minimum);
    return stats;
}

Sint64 VYRLandfillRound(Float32 value)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<Sint64>(std::nearbyint(value));
}
