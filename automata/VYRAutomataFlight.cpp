/*
 * Works out, for flying automata, how low a point may lie, how far out it may go and which motion
 * block drives a group. City, terrain and lot manager are looked up afresh on each call, so
 * nothing is kept between calls. When one of them is missing, the functions fall back to a default
 * or leave the point alone.
 */
#include "automata/VYRAutomataFlight.h"

#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <variant>

namespace
{

// Bit 0 of a lot's flag byte: aircraft fly over the lot's own altitude.
constexpr Uint8 kLotFlagAircraftGround = 0x1;

const cITRNTerrain* CityTerrain()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
}

} // namespace

Float32 GetGroundHeight(const Float32 (&point)[3])
{
    const cITRNTerrain* terrain = CityTerrain();
    if (!terrain)
        return 0.0f;
    if (!terrain->IsInside(point[0], point[2]))
        return terrain->GetSeaLevel();
    const Float32 height = std::max(terrain->GetAltitude(point[0], point[2]),
                                    terrain->GetWaterSurfaceAltitude(point[0], point[2]));
    // Needs no null check: the terrain above was reached through the same city.
    const cIVYRCity* city = VYRGetCity();
    const auto* lots = static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager());
    const cIVYRLot* lot = lots ? lots->GetLotAtPosition(point) : nullptr;
    // The lot's elevation replaces the height outright, even where terrain or water is higher.
    if (lot && (lot->GetFlags() & kLotFlagAircraftGround) != 0)
        return lot->GetElevation();
    return height;
}

void ClampToCityBounds(Float32 (&point)[3])
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    const cITRNTerrain* terrain = CityTerrain();
    const Float32 top = (terrain ? terrain->GetMaxAltitude() : 0.0f) + 1000.0f;
    // In a city 4096 m wide, x may run from -1000 to 5096.
    point[0] = std::clamp(point[0], -1000.0f, city->GetCityWidth() + 1000.0f);
    point[1] = std::clamp(point[1], 0.0f, top);
    point[2] = std::clamp(point[2], -1000.0f, city->GetCityDepth() + 1000.0f);
}

const cVYRMotionDriveParams* FindGroupDriveParams(const cVYROccupantGroup* group)
{
    if (!group)
        return nullptr;
    std::vector<const cVYROccupantGroup*> chain = group->GetAncestors();
    // The group goes in front, so its own block wins over an ancestor's. The result points into a
    // group and lasts only as long as that group does.
    chain.insert(chain.begin(), group);
    for (const cVYROccupantGroup* link : chain)
        if (!std::holds_alternative<std::monostate>(link->mMotionDrive))
            return &link->mMotionDrive;
    return nullptr;
}
