/*
 * Keeps the set of buildings, or the crime hot spot, that the current view points out, and draws
 * it over the painted map. CollectHighlights asks the simulator chosen by mHighlightKind, the
 * answers gather in mNewHighlights, and MergeHighlights compares them with mCurrentHighlights.
 * Entries that join get the view's effect, and those that leave are switched off. _DrawHighlights
 * paints from mCurrentHighlights alone, while mNewHighlights is a scratch set that is empty again
 * after each merge.
 */
#include "gameui/datamap/cVYRWinMapView.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "gfx/2d/cIKWBitmap.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>

namespace
{

// The subsystem may be missing, so each use below tests the pointer before calling through it.
template <typename T>
T* HighlightSubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

// The radius queries start from half the full coverage.
constexpr Float32 kHighlightCoverageShare = 0.5f;
constexpr Float32 kHighlightHotSpotRadius = 100.0f;

} // namespace

void cVYRWinMapView::AddHighlight(cIVYROccupant* occupant, Float32 radius)
{
    if (!occupant)
        return;
    sVYRMapHighlight entry;
    entry.occupant = occupant;
    entry.radius = radius;
    const auto* lots = HighlightSubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // A building on a lot is marked at the lot's centre, one without a lot at its own position.
    // The effect and the coverage ring both use this point.
    if (cIVYRLot* lot = lots ? lots->GetLotAtOccupant(occupant) : nullptr)
        lot->GetCenter(entry.position);
    else
        occupant->GetPosition(entry.position);
    // Runs at each collection, also for buildings already in the current set. MergeHighlights
    // switches the highlight off when a building leaves.
    occupant->SetHighlight(1, false);
    // A building listed twice keeps its first entry.
    mNewHighlights.emplace(occupant, entry);
}

// Fills mNewHighlights for the current kind and merges it. A kind outside 1 to 9 or a missing
// simulator lists nothing, and the merge then empties the current set.
bool cVYRWinMapView::CollectHighlights()
{
    cVYROccupantRefList list;
    const auto radiusOf = [](auto query)
    {
        // A query that fails counts as radius 0, which draws no ring. The third value is asked for
        // but not used.
        Float32 share = kHighlightCoverageShare, radius = 0.0f, most = 0.0f;
        return query(&share, &radius, &most) ? radius : 0.0f;
    };
    switch (mHighlightKind)
    {
        // Both kinds share one simulator and one radius query; only the list differs, schools for
        // 1 and health buildings for 2.
        case 1:
        case 2:
            if (auto* residential = HighlightSubsystem<cIVYRResidentialSimulator>(
                    kVYRSubsystemResidentialSimulator))
            {
                mHighlightKind == 1 ? residential->GetSchoolBuildings(&list, nullptr)
                                    : residential->GetHealthBuildings(&list, nullptr);
                for (const cKWRefPtr<cIVYROccupant>& building : list)
                    AddHighlight(building.get(),
                                 radiusOf(
                                     [&](const Float32* share, Float32* radius, Float32* most) {
                                         return residential->GetBuildingCoverage(
                                             building.get(), share, radius, most);
                                     }));
            }
            break;
        case 3:
            if (auto* fire = HighlightSubsystem<cIVYRFireProtectionSimulator>(
                    kVYRSubsystemFireProtectionSimulator))
            {
                // Stations take their truck radius directly, without the coverage share used for
                // schools, health buildings and police.
                fire->GetFireStations(list);
                for (const cKWRefPtr<cIVYROccupant>& station : list)
                    AddHighlight(station.get(), fire->GetTruckRadius(station.get()));
            }
            break;
        case 4:
            if (auto* police =
                    HighlightSubsystem<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator))
            {
                police->GetPoliceStations(list);
                for (const cKWRefPtr<cIVYROccupant>& station : list)
                    AddHighlight(station.get(),
                                 radiusOf(
                                     [&](const Float32* share, Float32* radius, Float32* most) {
                                         return police->GetRadiusForValue(station.get(), share,
                                                                          radius, most);
                                     }));
            }
            break;
        case 5:
            if (auto* crime = HighlightSubsystem<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator))
            {
                Uint8 value = 0;
                Sint32 cx = 0, cz = 0;
                // The hot spot has no building: its entry is keyed by none, so while the spot
                // keeps being reported the first entry stays.
                if (crime->GetCrimeHotSpot(&value, &cx, &cz) && !mNewHighlights.count(nullptr))
                {
                    sVYRMapHighlight entry;
                    entry.radius = kHighlightHotSpotRadius;
                    // The centre of a 16-unit cell: cell 10 lies at (10 + 0.5) * 16 = 168. Without
                    // terrain the height stays 0.
                    entry.position[0] = (Float32(cx) + 0.5f) * 16.0f;
                    entry.position[2] = (Float32(cz) + 0.5f) * 16.0f;
                    if (const auto* terrain =
                            HighlightSubsystem<cITRNTerrain>(kVYRSubsystemTerrain))
                        entry.position[1] =
                            terrain->GetAltitude(entry.position[0], entry.position[2]);
                    mNewHighlights.emplace(nullptr, entry);
                }
            }
            break;
        case 6:
            if (auto* pollution =
                    HighlightSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator))
            {
                pollution->GetDisposalFacilities(list);
                // With radius 0 the facilities get a footprint but no ring, and so do the
                // buildings of kinds 7 to 9.
                for (const cKWRefPtr<cIVYROccupant>& building : list)
                    AddHighlight(building.get(), 0.0f);
            }
            break;
        case 7:
            if (auto* power = HighlightSubsystem<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator))
            {
                power->GetPowerPlants(list);
                for (const cKWRefPtr<cIVYROccupant>& building : list)
                    AddHighlight(building.get(), 0.0f);
            }
            break;
        case 8:
            if (auto* plumbing =
                    HighlightSubsystem<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator))
            {
                plumbing->GetWaterSources(list);
                for (const cKWRefPtr<cIVYROccupant>& building : list)
                    AddHighlight(building.get(), 0.0f);
            }
            break;
        case 9:
            if (auto* traffic =
                    HighlightSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator))
            {
                // Each listed occupant comes with a reference for the caller.
                cVYRTrafficLotOccupantList lots;
                traffic->GetTrafficLotOccupants(lots);
                for (cIVYROccupant* building : lots)
                {
                    // The release comes after AddHighlight, whose entry holds a reference of its
                    // own. The list holds raw pointers, so without the release each collection
                    // would leave the building's count one higher.
                    AddHighlight(building, 0.0f);
                    if (building)
                        building->Release();
                }
            }
            break;
        default:
            break;
    }
    return MergeHighlights();
}

// Compares by key alone: a building in both sets keeps its old entry, so a new radius or position
// is not taken over and does not count as a change. With A and B current and B and C new, A is
// switched off and erased, B is left alone, C is added, and the result is true.
bool cVYRWinMapView::MergeHighlights()
{
    bool changed = false;
    for (auto it = mCurrentHighlights.begin(); it != mCurrentHighlights.end();)
    {
        if (mNewHighlights.count(it->first))
        {
            ++it;
            continue;
        }
        // The hot spot's entry has no occupant, and an entry may have no effect, so both are
        // tested. They are switched off before the erase drops their references.
        if (it->second.occupant)
            it->second.occupant->SetHighlight(0, false);
        if (it->second.effect)
            it->second.effect->Stop(0);
        it = mCurrentHighlights.erase(it);
        changed = true;
    }
    for (auto& [key, entry] : mNewHighlights)
    {
        const auto [it, added] = mCurrentHighlights.emplace(key, entry);
        if (!added)
            continue;
        // Gets the stored copy, not the one in mNewHighlights: the effect is written into the
        // entry, and the clear below would lose it.
        StartHighlightVisual(it->second);
        changed = true;
    }
    mNewHighlights.clear();
    return changed;
}

// Takes everything down without asking a simulator, for when the city or the window goes away. A
// repeated call finds both sets empty.
void cVYRWinMapView::_ClearHighlights()
{
    mNewHighlights.clear();
    for (auto& [key, entry] : mCurrentHighlights)
    {
        if (entry.occupant)
            entry.occupant->SetHighlight(0, false);
        if (entry.effect)
            entry.effect->Stop(0);
    }
    mCurrentHighlights.clear();
}

// Without an effect name, or when the manager is missing or cannot make the effect, the entry
// stays in the set with no effect.
void cVYRWinMapView::StartHighlightVisual(sVYRMapHighlight& entry)
{
    auto* effects = HighlightSubsystem<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    if (mEffectName.IsEmpty() || !effects)
        return;
    cKWRefPtr<cIVYREffect> effect;
    if (!effects->CreateEffect(mEffectName.ToChar(), effect.AsOutParam()) || !effect)
        return;
    cVYRModelTransform placement;
    placement.kind = cVYRModelTransform::kTranslationSet;
    for (int i = 0; i < 3; ++i)
        placement.translation[i] = entry.position[i];
    // Placed before it starts, so that it does not begin somewhere else. The entry then keeps the
    // reference through which the effect is stopped later.
    effect->Place(placement);
    effect->Start(0);
    entry.effect = effect;
}

void cVYRWinMapView::_DrawHighlights(cIKWBitmap* image)
{
    cIVYRCity* city = VYRGetCity();
    // A colour of 0 turns footprints or rings off for the view; with both at 0 there is nothing to
    // draw.
    if (!image || !city || mCurrentHighlights.empty() || (!mFootprintColour && !mRingColour))
        return;
    // Held in 64 bits so that the products of cell and pixel counts below cannot overflow.
    const Sint64 cityX = city->GetCellCountX(), cityZ = city->GetCellCountZ();
    if (cityX <= 0 || cityZ <= 0)
        return;
    if (mFootprintColour && image->Lock(kKWBitmapLockRenderTarget))
    {
        const sVYRMapPixels pixels = VYRMapPixelsOf(image);
        const Sint64 w = pixels.width, h = pixels.height;
        const auto* lots = HighlightSubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        for (const auto& [key, entry] : mCurrentHighlights)
        {
            // The hot spot has no occupant and so no footprint; its ring is drawn further down.
            if (!entry.occupant || !pixels.base)
                continue;
            Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
            if (cIVYRLot* lot = lots ? lots->GetLotAtOccupant(entry.occupant.get()) : nullptr)
                lot->GetCellRect(x0, z0, x1, z1);
            else
            {
                // Without a lot, the two corners of the bounding box give the first and last cell.
                Float32 low[3], high[3];
                entry.occupant->GetBoundingBox(low, high);
                city->WorldToCell(low[0], low[2], x0, z0);
                city->WorldToCell(high[0], high[2], x1, z1);
            }
            // The last cell is inclusive, so 1 is added before scaling. In a city 64 cells wide on
            // a 256-pixel image, cells 10 to 12 run from pixel 10 * 256 / 64 = 40 to 13 * 256 / 64
            // = 52.
            const KWRect rect{Sint32(x0 * w / cityX), Sint32(z0 * h / cityZ),
                              Sint32((x1 + 1) * w / cityX), Sint32((z1 + 1) * h / cityZ)};
            VYRFillRectBlend(pixels, rect, mFootprintColour);
        }
        // Unlocked before the rings are drawn, as VYRDrawRing is given the image and not the
        // locked pixels.
        image->Unlock(kKWBitmapLockRenderTarget);
    }
    if (mRingColour && city->GetCityWidth() > 0.0f)
    {
        // Pixels per world unit: 256 pixels over a width of 1024 give 0.25, so a radius of 100
        // becomes 25 pixels. The test above keeps a width of 0 out of the division.
        const Float32 s = Float32(image->GetWidth()) / city->GetCityWidth();
        for (const auto& [key, entry] : mCurrentHighlights)
            // A radius that is not a number draws nothing, as one of 0 does.
            if (entry.radius > 0.0f)
                VYRDrawRing(image, entry.position[0] * s, entry.position[2] * s, entry.radius * s,
                            mRingColour);
    }
}
