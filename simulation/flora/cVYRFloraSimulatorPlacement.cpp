/*
 * Decides where flora can stand and which type suits a place, then creates, merges and removes the
 * occupants. TryPlantFlora is the route for chance planting: it checks the place with
 * CanPlaceFlora, rolls the dice and calls PlaceFlora, which may first fuse the newcomer with
 * neighbours of its chain. Ground height, sea level, weather band and day come from small helpers
 * that fall back to plain values when their simulator is absent. Bulk removals gather a list from
 * the occupant manager and pass it to _RemoveListedFlora. _OnOccupantInserted works the other way
 * round, clearing flora from under new buildings and surface networks.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLandfillOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRFloraOccupant.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/flora/cVYRFloraSimulator.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{

// How far under the ground the clearance box reaches.
constexpr Float32 kFloraClearanceDepth = 16.0f;
// Extra width cleared on each side of a new building; networks clear only their own box.
constexpr Float32 kFloraBuildingMargin = 2.0f;
// The float with bits 0x7EFFFFFF: high enough for any occupant and safe to add a margin to.
constexpr Float32 kFloraBoxTop = 1.7014117e38f;

// Strict comparisons on all three axes, so boxes that merely touch do not overlap: 0 to 4 and 4 to
// 8 are apart, 0 to 4 and 3 to 8 overlap.
bool FloraBoxesOverlap(const Float32 (&aMin)[3], const Float32 (&aMax)[3], const Float32 (&bMin)[3],
                       const Float32 (&bMax)[3])
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(aMin[axis] < bMax[axis] && bMin[axis] < aMax[axis]))
            return false;
    return true;
}

} // namespace

// A null occupant and one that is no flora both give an empty reference, so callers need a single
// test.
cKWRefPtr<cIVYRFloraOccupant> cVYRFloraSimulator::_FloraOf(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRFloraOccupant> flora;
    if (occupant && !occupant->QueryInterface(kVYRFloraOccupantIID, flora.AsPPVoid()))
        flora.Reset();
    return flora;
}

bool cVYRFloraBlockingFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    switch (occupant->GetOccupantType())
    {
        case kVYROccupantTypeFlora:
        case kVYROccupantTypeBuilding:
        case kVYROccupantTypeProp:
        case kVYROccupantTypeLandfill:
            return true;
        // A network blocks only if it carries at least one of the surface flags; flora may stand
        // with the others. CanPlaceFlora and _OnOccupantInserted share this test, so planting and
        // clearing agree on which networks matter.
        case kVYROccupantTypeNetwork:
        {
            cKWRefPtr<cIVYRNetworkOccupant> network;
            return occupant->QueryInterface(kVYRNetworkOccupantIID, network.AsPPVoid()) &&
                   network && (network->GetFlags() & kSurfaceNetworkFlags) != 0;
        }
        default:
            return false;
    }
}

// onLot tells the caller whether a lot supplied the height; CanPlaceFlora then skips its water and
// slope tests. With neither lot manager nor terrain the height is 0, level with the fallback sea.
Float32 cVYRFloraSimulator::_GetGroundHeight(Float32 x, Float32 z, bool& onLot) const
{
    // A levelled lot's surface stands in for the ground under it.
    if (mpLotManager)
        return mpLotManager->GetAltitude(x, z, &onLot);
    onLot = false;
    return mpTerrain ? mpTerrain->GetAltitude(x, z) : 0.0f;
}

Float32 cVYRFloraSimulator::_GetSeaLevel() const
{
    return mpTerrain ? mpTerrain->GetSeaLevel() : 0.0f;
}

Sint32 cVYRFloraSimulator::_GetWeatherBand(Float32 x, Float32 z) const
{
    // Without a weather simulator every place has the calmest band. The band indexes a table.
    return mpWeather ? std::clamp(mpWeather->GetMoistureLevelAt(x, z), 0, 15) : 0;
}

Uint32 cVYRFloraSimulator::_GetToday() const
{
    return mpDriver ? mpDriver->GetDayNumber() : mCurrentDay;
}

// Measures the terrain itself, not a lot's surface. With a scale of 0.08 a band is 12.5 high: 30
// above the sea is 2.4 and gives band 2, while 200 above is held at 15. Asking for depth on dry
// land gives a negative value and so band 0.
Sint32 cVYRFloraSimulator::GetAltitudeBand(Float32 x, Float32 z, bool below) const
{
    const Float32 sea = _GetSeaLevel();
    const Float32 h = mpTerrain ? mpTerrain->GetAltitude(x, z) : 0.0f;
    const Float32 band = std::floor((below ? sea - h : h - sea) * mBandScale);
    // A NaN band falls to 0 with the negative ones.
    if (!(band > 0.0f))
        return 0;
    return band > 15.0f ? 15 : static_cast<Sint32>(band);
}

// Looks up the type's table by altitude band, then weather band; an underwater type uses its depth
// instead of its height. An entry of 51 gives 51 / 255 = 0.2. Both bands stay within 0 to 15,
// which keeps the lookup inside the table.
Float32 cVYRFloraSimulator::GetSuitability(Uint32 typeId, Float32 x, Float32 z) const
{
    const cVYRFloraType* type = GetFloraType(typeId);
    if (!type)
        return 0.0f;
    return type->suitability[GetAltitudeBand(x, z, type->underwater != 0)][_GetWeatherBand(x, z)] /
           255.0f;
}

// Neither the type's minimum suitability nor the room at the place is looked at here. Both
// altitude bands are worked out once, before the loop, as they do not depend on the type.
Uint32 cVYRFloraSimulator::ChooseFloraType(Float32 x, Float32 z, Float32& suitability) const
{
    const Sint32 column = _GetWeatherBand(x, z);
    const Sint32 height = GetAltitudeBand(x, z, false);
    const Sint32 depth = GetAltitudeBand(x, z, true);
    Float32 best = 0.0f;
    Uint32 result = 0;
    for (const auto& [id, type] : _GetFloraTypeTable())
    {
        if (type->flags & kFlagNoAutoChoice)
            continue;
        const Float32 p = type->suitability[type->underwater ? depth : height][column] / 255.0f;
        // Strictly greater, so a type with suitability 0 cannot win and a tie goes to the lower
        // type id, the table being in ascending order.
        if (p > best)
        {
            best = p;
            result = id;
        }
    }
    suitability = best;
    return result;
}

// Tests the ground, then the city's edges, then the neighbours. ignore names an occupant about to
// give way to the new flora, as in a merge, so it does not block its own replacement.
bool cVYRFloraSimulator::CanPlaceFlora(Uint32 typeId, Float32 x, Float32 z, cIVYROccupant* ignore)
{
    const cVYRFloraType* type = GetFloraType(typeId);
    if (!type || !std::isfinite(x) || !std::isfinite(z))
        return false;
    bool onLot = false;
    const Float32 h = _GetGroundHeight(x, z, onLot);
    if (!onLot)
    {
        // Sea level itself is land.
        if (h < _GetSeaLevel() && !type->underwater)
            return false;
        Float32 normal[3] = {0.0f, 1.0f, 0.0f};
        if (mpTerrain)
            mpTerrain->GetSurfaceNormal(x, z, normal);
        // The normal's y is 1 on flat ground and shrinks as it steepens. A maximumSlope of 0.2
        // needs y above 0.8, a slope of just under 37 degrees; a maximumSlope of 0 refuses even
        // flat ground, since 1 > 1 fails.
        if (!(normal[1] > 1.0f - type->maximumSlope))
            return false;
    }
    const Float32 c = type->clearanceHalfWidth;
    const Float32 minimum[3] = {x - c, h - kFloraClearanceDepth, z - c};
    const Float32 maximum[3] = {x + c, h + type->height, z + c};
    // The whole footprint must lie in the city, not just its centre: x = 3 with a half width of 4
    // starts at -1 and is refused.
    if (!(minimum[0] >= 0.0f && minimum[2] >= 0.0f && maximum[0] <= mCityWidth &&
          maximum[2] <= mCityDepth))
        return false;
    if (!mpOccupantManager)
        return true;
    cVYROccupantRefList blocking;
    mpOccupantManager->GetOccupants(blocking, minimum, maximum, mpBlocking.get(), kAllOccupants);
    bool free = true;
    // A listed occupant blocks only when its own box really overlaps the clearance box. The loop
    // sets a flag instead of returning, so that the list is released on each path.
    for (const cKWRefPtr<cIVYROccupant>& occupant : blocking)
    {
        if (occupant.get() == ignore)
            continue;
        Float32 boxMin[3];
        Float32 boxMax[3];
        occupant->GetBoundingBox(boxMin, boxMax);
        if (FloraBoxesOverlap(minimum, maximum, boxMin, boxMax))
            free = false;
    }
    mpOccupantManager->ReleaseOccupantList(blocking);
    return free;
}

bool cVYRFloraSimulator::TryPlantFlora(Uint32 typeId, Float32 x, Float32 z)
{
    if (!CanPlaceFlora(typeId, x, z, nullptr))
        return false;
    // Needs no null check: CanPlaceFlora has already refused an unregistered type.
    const cVYRFloraType* type = GetFloraType(typeId);
    const Float32 s = GetSuitability(typeId, x, z);
    const Float32 t = type->minimumSuitability;
    if (s < t)
        return false;
    const Float64 r = mRandom.NextDouble();
    if (!((s - t) * r < (1.0f - t) * type->plantingChance))
        return false;
    // The y of 0 makes PlaceFlora find the ground. Without force the new flora may also merge, so
    // a successful try can remove flora that stood nearby.
    Float32 position[3] = {x, 0.0f, z};
    PlaceFlora(typeId, position, false);
    return true;
}

// The result is the type after whichever of the two lies further along. In a chain 1, 2, 3, the
// pair 1 and 2 gives 3, and two of type 1 give 2. Two of type 3 give 0, because the chain ends
// there and nothing is left to merge into.
Uint32 cVYRFloraSimulator::IsChainNeighbour(Uint32 a, Uint32 b) const
{
    // Follows from's chain looking for to; a chain that loops ends at its first repeat.
    const auto leadsTo = [this](Uint32 from, Uint32 to)
    {
        std::unordered_set<Uint32> seen;
        for (Uint32 x = from; x != 0 && seen.insert(x).second;)
        {
            if (x == to)
                return true;
            const cVYRFloraType* type = GetFloraType(x);
            if (!type)
                return false;
            x = type->nextTypeId;
        }
        return false;
    };
    const auto next = [this](Uint32 id)
    {
        const cVYRFloraType* type = GetFloraType(id);
        return type ? type->nextTypeId : 0u;
    };
    if (a != 0 && leadsTo(a, b))
        return next(b);
    if (b != 0 && leadsTo(b, a))
        return next(a);
    return 0;
}

// position is changed in place, so the caller sees where the flora ended up after merging and
// height correction.
cIVYROccupant* cVYRFloraSimulator::PlaceFlora(Uint32 typeId, Float32 (&position)[3], bool force)
{
    // A position that is no number would reach the cell conversions.
    if (!std::isfinite(position[0]) || !std::isfinite(position[2]) || std::isnan(position[1]))
        return nullptr;
    if (typeId == 0 || !GetFloraType(typeId))
    {
        if (typeId != 0)
            return nullptr;
        Float32 suitability = 0.0f;
        typeId = ChooseFloraType(position[0], position[2], suitability);
        if (typeId == 0)
            return nullptr;
    }
    if (!force)
    {
        // A merge changes both type and place, so the search repeats around the new spot with the
        // new type until a round merges nothing.
        for (bool again = true; again;)
        {
            again = false;
            const cVYRFloraType* type = GetFloraType(typeId);
            if (!type || !mpOccupantManager)
                break;
            const Float32 h = mpTerrain ? mpTerrain->GetAltitude(position[0], position[2]) : 0.0f;
            const Float32 w = type->mergeHalfWidth;
            const Float32 v = type->mergeHalfHeight;
            const Float32 minimum[3] = {position[0] - w, h - v, position[2] - w};
            const Float32 maximum[3] = {position[0] + w, h + v, position[2] + w};
            cVYROccupantRefList near;
            mpOccupantManager->GetOccupantsInBoxOfType(near, minimum, maximum,
                                                       kVYROccupantTypeFlora, kAllOccupants);
            // The sums hold doubled centres, because a box's minimum plus maximum is twice its
            // centre. n counts the flora merged so far plus the candidate. A new flora at x = 10
            // and a neighbour with a box from 13 to 15 give 20 + 28 = 48, and 48 * 0.5 / 2 = 12,
            // the midpoint.
            Float32 sum[2] = {2.0f * position[0], 2.0f * position[2]};
            Float32 n = 2.0f;
            Uint32 merged = 1;
            for (const cKWRefPtr<cIVYROccupant>& occupant : near)
            {
                const cKWRefPtr<cIVYRFloraOccupant> other = _FloraOf(occupant.get());
                if (!other)
                    continue;
                const Uint32 t = IsChainNeighbour(other->GetTypeID(), typeId);
                if (t == 0)
                    continue;
                Float32 boxMin[3];
                Float32 boxMax[3];
                occupant->GetBoundingBox(boxMin, boxMax);
                const Float32 s[2] = {sum[0] + boxMin[0] + boxMax[0],
                                      sum[1] + boxMin[2] + boxMax[2]};
                // The merged flora must fit before the neighbour is removed. If it does not, the
                // neighbour stays and type, sums and count remain as they were for the next
                // candidate.
                if (!CanPlaceFlora(t, s[0] * 0.5f / n, s[1] * 0.5f / n, occupant.get()))
                    continue;
                mpOccupantManager->RemoveOccupant(occupant.get(), true, 0);
                sum[0] = s[0];
                sum[1] = s[1];
                n += 1.0f;
                ++merged;
                typeId = t;
            }
            mpOccupantManager->ReleaseOccupantList(near);
            // Forces the height to be looked up again below, as the flora may have moved. This
            // happens in rounds without a merge too, so the caller's y matters only under force.
            position[1] = -1.0f;
            position[0] = sum[0] * 0.5f / static_cast<Float32>(merged);
            position[2] = sum[1] * 0.5f / static_cast<Float32>(merged);
            again = merged > 1;
        }
        if (!CanPlaceFlora(typeId, position[0], position[2], nullptr))
            return nullptr;
    }
    cKWRefPtr<cVYRFloraOccupant> flora(new cVYRFloraOccupant());
    flora->SetTypeID(typeId);
    flora->SetOrientation(static_cast<Uint8>(mRandom.Uniform(4)));
    cVYRFloraType* type = GetFloraType(typeId);
    if (position[1] <= 0.0f)
    {
        bool onLot = false;
        position[1] = _GetGroundHeight(position[0], position[2], onLot);
        const Float32 sea = _GetSeaLevel();
        if (!(type && type->underwater) && position[1] < sea)
            position[1] = sea;
    }
    // Reached with a negative height when an underwater type's ground, or the sea level itself,
    // lies below 0; such a place is refused.
    if (position[1] < 0.0f)
        return nullptr;
    if (type)
        flora->SetTypeRecord(type);
    flora->SetPosition(position[0], position[1], position[2]);
    // The seed day starts at the planting day, so a first seeding has to wait out the full
    // interval as well as the seeding age.
    const Uint32 today = _GetToday();
    flora->SetPlantedDay(today);
    flora->SetLastSeedDay(today);
    flora->Init();
    // The local reference ends here, so the returned pointer owns nothing and depends on the
    // manager's hold on the occupant. A refused insertion gives null.
    return InsertFloraOccupant(flora.get()) ? static_cast<cIVYROccupant*>(flora.get()) : nullptr;
}

bool cVYRFloraSimulator::InsertFloraOccupant(cIVYROccupant* occupant)
{
    return mpOccupantManager && occupant && mpOccupantManager->InsertOccupant(occupant, 0);
}

bool cVYRFloraSimulator::RemoveFloraOccupant(cIVYROccupant* occupant, Uint32)
{
    return mpOccupantManager && occupant && mpOccupantManager->RemoveOccupant(occupant, true, 0);
}

bool cVYRFloraSimulator::RemoveFloraInCellRect(const Sint32 (&rect)[4])
{
    // Without a manager there is nothing to remove, which counts as success.
    if (!mpOccupantManager)
        return true;
    const Sint32 minimum[2] = {rect[0], rect[1]};
    const Sint32 maximum[2] = {rect[2], rect[3]};
    cVYROccupantRefList flora;
    mpOccupantManager->GetOccupantsInCellRectOfType(flora, minimum, maximum, kVYROccupantTypeFlora,
                                                    kAllOccupants);
    return _RemoveListedFlora(flora);
}

// The caller must have checked mpOccupantManager, which is used here without a test.
bool cVYRFloraSimulator::_RemoveListedFlora(cVYROccupantRefList& flora)
{
    bool removed = true;
    // The removal stands left of && on purpose: the other way round, one failure would skip the
    // rest of the list.
    for (const cKWRefPtr<cIVYROccupant>& occupant : flora)
        removed = RemoveFloraOccupant(occupant.get(), 0) && removed;
    mpOccupantManager->ReleaseOccupantList(flora);
    return removed;
}

bool cVYRFloraSimulator::RemoveFloraInBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3],
                                          Uint32)
{
    if (!mpOccupantManager)
        return true;
    cVYROccupantRefList flora;
    mpOccupantManager->GetOccupantsInBoxOfType(flora, minimum, maximum, kVYROccupantTypeFlora,
                                               kAllOccupants);
    return _RemoveListedFlora(flora);
}

// Only buildings and networks with a surface flag clear flora; other arrivals, flora and props
// among them, leave it standing.
void cVYRFloraSimulator::_OnOccupantInserted(cIVYROccupant* occupant)
{
    Float32 m = 0.0f;
    const Uint32 type = occupant->GetOccupantType();
    if (type == kVYROccupantTypeBuilding)
        m = kFloraBuildingMargin;
    else if (type != kVYROccupantTypeNetwork || !mpBlocking ||
             !mpBlocking->IsOccupantIncluded(occupant))
        return;
    Float32 boxMin[3];
    Float32 boxMax[3];
    occupant->GetBoundingBox(boxMin, boxMax);
    // The box is widened sideways by the margin and reaches up past any occupant, so flora goes
    // whatever its height above the newcomer. A building from x = 32 to 48 clears 30 to 50.
    const Float32 minimum[3] = {boxMin[0] - m, -m, boxMin[2] - m};
    const Float32 maximum[3] = {boxMax[0] + m, m + kFloraBoxTop, boxMax[2] + m};
    RemoveFloraInBox(minimum, maximum, 0);
}
