/*
 * Keeps a table of effects that show the coverage of existing civic buildings, one entry a
 * building. SetPlopModes stores the mode bits and empties the table; nothing shows again until
 * RefreshPlopModes runs. A refresh works as mark and sweep: it clears the alive flag on the
 * entries, lists the buildings of the modes that are on from the city's simulators, lets
 * _UpdateMarker create or revive their markers, then stops the effects of those left unmarked. The
 * table is keyed by plain pointers and holds no reference to the buildings, so its keys serve for
 * lookup and are not dereferenced.
 */
#include "gameui/cityview/cVYRPlopModeRegistry.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"

#include <algorithm>

namespace
{

constexpr Uint32 kHealthBuildingProperty = 0x091b42a2;
constexpr Uint32 kEducationBuildingProperty = 0x691b42b3;
// Room for a city's worth of civic buildings before the table grows.
constexpr size_t kMarkerCapacity = 193;

cVYRModelTransform MarkerPlacement(const Float32 (&position)[3], Float32 radius)
{
    cVYRModelTransform placement;
    // The parts set: the position and the scale.
    placement.serial = 2;
    placement.kind = cVYRModelTransform::kTranslationSet;
    // The scale is the diameter: the default radius of 32 gives 64. A radius of 0.5 gives exactly
    // 1, and the scale bit is then left out of the kind.
    placement.scale = 2.0f * radius;
    if (placement.scale != 1.0f)
        placement.kind |= cVYRModelTransform::kScaleSet;
    std::copy(position, position + 3, placement.translation);
    return placement;
}

// Can be called again on a marker already stopped: the reference is empty by then, so nothing
// happens. RefreshPlopModes relies on this for entries that stay unlisted over several refreshes.
void StopEffect(cVYRPlopModeRegistry::sMarker& marker)
{
    if (marker.effect && marker.effect->IsRunning())
        marker.effect->Stop(0);
    marker.effect.Reset();
}

} // namespace

cVYRPlopModeRegistry::cVYRPlopModeRegistry()
{
    mMarkers.reserve(kMarkerCapacity);
}

cVYRPlopModeRegistry::~cVYRPlopModeRegistry()
{
    ClearPlopModes();
}

// The bits add up, so a police station that also carries the health property gives 1 + 4 = 5. A
// simulator that cannot be had leaves its bit clear, and no building gives 0.
Uint32 cVYRPlopModeRegistry::GetPlopModesForOccupant(cIVYROccupant* building)
{
    if (!building)
        return 0;
    Uint32 flags = 0;
    if (auto* police =
            VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
        police && police->IsStation(building))
        flags |= kPolice;
    if (auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
            kVYRSubsystemFireProtectionSimulator);
        fire && fire->IsFireStation(building))
        flags |= kFire;
    const cIKWPropertyHolder* properties = building->GetPropertyHolder();
    Uint32 value = 0;
    // Whether the property can be read is what decides; the value itself is not looked at.
    if (GetPropertyUint32(properties, kHealthBuildingProperty, value))
        flags |= kHealth;
    if (GetPropertyUint32(properties, kEducationBuildingProperty, value))
        flags |= kEducation;
    return flags;
}

void cVYRPlopModeRegistry::SetPlopModes(Uint32 flags)
{
    mFlags = flags;
    ClearPlopModes();
}

void cVYRPlopModeRegistry::ClearPlopModes()
{
    // Clearing the table would just release the references, so the effects are stopped first.
    for (auto& [building, marker] : mMarkers)
        StopEffect(marker);
    mMarkers.clear();
}

void cVYRPlopModeRegistry::RefreshPlopModes()
{
    for (auto& [building, marker] : mMarkers)
        marker.alive = false;
    // Each mode's buildings with the radius its simulator tells, at the mode's coverage share.
    const auto mark = [this](const cVYROccupantRefList& buildings, const char* effectName,
                             Float32 share, const auto& query)
    {
        for (const cKWRefPtr<cIVYROccupant>& building : buildings)
        {
            if (!building)
                continue;
            Float32 reach = 0.0f;
            Float32 radius = 0.0f;
            // The query's last output is the radius drawn; the reach it also fills in is not used.
            if (!query(building.get(), &share, &reach, &radius))
                radius = kDefaultRadius;
            _UpdateMarker(building.get(), radius, effectName);
        }
    };
    // A building listed under two modes has one entry, so it keeps the effect of the mode that
    // marked it first, in the order police, fire, health, education.
    if (auto* police =
            VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
        police && (mFlags & kPolice))
    {
        cVYROccupantRefList buildings;
        police->GetPoliceStations(buildings);
        mark(buildings, "PlopMode_Police_Existing", 0.5f,
             [police](cIVYROccupant* b, const Float32* s, Float32* r, Float32* m)
             { return police->GetRadiusForValue(b, s, r, m); });
    }
    if (auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
            kVYRSubsystemFireProtectionSimulator);
        fire && (mFlags & kFire))
    {
        cVYROccupantRefList buildings;
        fire->GetFireStations(buildings);
        mark(buildings, "PlopMode_Fire_Existing", 0.5f,
             [fire](cIVYROccupant* b, const Float32* s, Float32* r, Float32* m)
             { return fire->GetCoverageDistance(b, s, r, m); });
    }
    // Health and education share this simulator and its coverage query; without it neither mode
    // marks anything.
    if (auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
            kVYRSubsystemResidentialSimulator))
    {
        const auto coverage = [residential](cIVYROccupant* b, const Float32* s, Float32* r,
                                            Float32* m)
        { return residential->GetBuildingCoverage(b, s, r, m); };
        if (mFlags & kHealth)
        {
            cVYROccupantRefList buildings;
            residential->GetHealthBuildings(&buildings, nullptr);
            mark(buildings, "PlopMode_Health_Existing", 0.7f, coverage);
        }
        if (mFlags & kEducation)
        {
            cVYROccupantRefList buildings;
            residential->GetEducationBuildings(&buildings, nullptr);
            mark(buildings, "PlopMode_Education_Existing", 0.7f, coverage);
        }
    }
    // Runs after all the modes have marked their buildings; any earlier, it would stop effects
    // that a later mode still wants.
    for (auto& [building, marker] : mMarkers)
        if (!marker.alive)
            StopEffect(marker);
}

void cVYRPlopModeRegistry::_UpdateMarker(cIVYROccupant* building, Float32 radius,
                                         const char* effectName)
{
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    building->GetPosition(position);
    if (const auto it = mMarkers.find(building); it != mMarkers.end())
    {
        sMarker& marker = it->second;
        if (radius != marker.radius && marker.effect)
            marker.effect->Place(MarkerPlacement(position, radius));
        // Keeps the marker through the sweep that ends the refresh, whether or not its radius
        // changed.
        marker.alive = true;
        return;
    }
    auto* effects =
        VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    cKWRefPtr<cIVYREffect> effect;
    // Without its effect the building gets no marker; the next refresh tries again.
    if (!effects || !effects->CreateEffect(effectName, effect.AsOutParam()) || !effect)
        return;
    // Placed before it starts, so that the effect does not begin without its position and size.
    effect->Place(MarkerPlacement(position, radius));
    effect->Start(0);
    // Entered once the effect runs, and already alive, or the sweep of this same refresh would
    // stop it.
    mMarkers[building] = {effect, radius, true};
}
