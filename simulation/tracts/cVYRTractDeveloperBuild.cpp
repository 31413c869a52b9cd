// The tract developer's choice of lot configuration and building for a candidate, and carrying
// the candidate out through the lot developer.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYRLotConfigurationFilter.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{

// Turns a tract candidate into developed lots. _CarryOut has _ChooseBuilding leave a configuration
// and a building in mRequest, reserves construction resources for that building, then clears,
// merges or subdivides the land and hands the lot to the lot developer. _CarryOutFarm wraps the
// same path, gathering the surrounding lots beforehand and developing them as fields afterwards.
// mRequest carries the state between the steps: developedCapacity falls by what is cleared and
// rises by what is built, and the wanted capacity range must be set before a building is judged.
constexpr Uint32 kBuildMonopolyProperty = 0x2781283f;
constexpr Uint32 kBuildBusinessUnitStyle = 0x3000;
constexpr Uint32 kBuildDemolitionFlags = 0x800;
constexpr Uint32 kBuildFieldsProperty = 0x29b55f73;
// With fewer lots than this around it a farm is refused, before anything is reserved or
// demolished.
constexpr size_t kBuildFewestFields = 15;
// Reserved on top of one unit per field and released again just before _CarryOut, which makes its
// own reservation for the farm building.
constexpr Uint16 kBuildFarmMargin = 30;
constexpr Uint32 kBuildFieldType = 0x4100;

// What the building's exemplar says of its styles and the monopoly rule.
struct sBuildTraits
{
    std::vector<Uint32> groups;
    bool monopoly = false;
    // On a farm: the building types of its fields.
    std::vector<Uint32> fields;
};

// Yields empty traits when the key, the resource manager or the exemplar can't be had. Such a
// building belongs to no group, so it fails any style test, but it also counts as no monopoly
// piece. The exemplar is asked for anew on each call.
sBuildTraits _BuildReadTraits(const cIVYRBuildingDevelopmentSimulator& development, Uint32 id)
{
    sBuildTraits traits;
    cKWPersistResourceKey key;
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!development.GetBuildingKey(id, key) || !resources ||
        !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar)
        return traits;
    const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
    GetPropertyUint32Array(properties, kVYRBuildingOccupantGroupsProperty, traits.groups);
    GetPropertyBool(properties, kBuildMonopolyProperty, traits.monopoly);
    GetPropertyUint32Array(properties, kBuildFieldsProperty, traits.fields);
    return traits;
}

bool _BuildHasGroup(const sBuildTraits& traits, Uint32 group)
{
    return std::find(traits.groups.begin(), traits.groups.end(), group) != traits.groups.end();
}

} // namespace

// ---- Building choice

Uint32 cVYRTractDeveloper::_DrawStyleGroup(const sVYRTractCandidate& candidate)
{
    const auto& r = candidate.rect;
    // A business unit partner for the candidate's rectangle settles the style before the fraction
    // table is looked at. A result of 0 means that no style is demanded, and _ChooseBuilding then
    // skips its style tests.
    if (mpLotDeveloper &&
        mpLotDeveloper->FindBusinessUnitPartner(KWRect{r[0], r[1], r[2], r[3]}, mRequest.purpose))
        return kBuildBusinessUnitStyle;
    const std::map<Uint32, Float32>* fractions = mRequest.developer->GetFractionTable();
    if (!fractions || fractions->empty())
        return 0;
    // The draw runs from 0 to 99 and is used up group by group in the map's key order. With
    // fractions 0.3 and 0.5, draws 0 to 29 take the first group, 30 to 79 leave 0 to 49 after the
    // subtraction and take the second, and 80 to 99 fall through to 0. Once the weights add up to
    // 100, later groups can't be reached.
    Sint64 draw = GetRandom().Uniform(100);
    for (const auto& [group, fraction] : *fractions)
    {
        const Float32 rounded = std::round(fraction * 100.0f);
        // A fraction read from content may be anything: it weighs nothing outside 0 to 100.
        const Sint64 weight = rounded > 0.0f ? static_cast<Sint64>(std::min(rounded, 100.0f)) : 0;
        if (draw < weight)
            return group;
        draw -= weight;
    }
    return 0;
}

// Chooses in two stages: a random one of the configurations that fit, then a random one of the
// buildings that configuration offers. If none of its buildings passes, the choice fails without
// trying another configuration. The results are left in mRequest and hold only when success is
// returned, as chosenConfiguration is written before any building is judged.
Sint32 cVYRTractDeveloper::_ChooseBuilding(sVYRTractCandidate& candidate)
{
    // Comes first because existingCapacity, read below, belongs to the figures of the candidate.
    ComputeCandidateCapacities(candidate);
    const Uint32 style = _DrawStyleGroup(candidate);
    std::vector<cIVYRLotConfiguration*> fitting;
    for (const auto& [id, configuration] : mRequest.usableConfigurations)
    {
        if (style != 0 && !configuration->HasOccupantGroup(style))
        {
            _Count(kVYRCheckBuildingChoice, kVYRDevelopWrongStyle);
            continue;
        }
        if (_CheckConfigurationCandidate(*configuration, candidate, candidate.corner) ==
            kVYRDevelopSuccess)
            fitting.push_back(configuration);
    }
    if (fitting.empty())
        return _Count(kVYRCheckBuildingChoice, kVYRDevelopUnknownFailure);
    cIVYRLotConfiguration* chosen =
        fitting[GetRandom().Uniform(static_cast<Uint32>(fitting.size()))];
    mRequest.chosenConfiguration = chosen;

    // The new building must hold more than what stands, so the range starts one above it, except
    // at the largest integer, where adding one would overflow.
    const Sint32 existing = candidate.existingCapacity;
    Sint32 low = existing < std::numeric_limits<Sint32>::max() ? existing + 1 : existing;
    // Each piece need only carry its share: 20 existing over 3 pieces gives 21 / 3 = 7.
    if (candidate.kind == kVYRCandidateSubdivide && candidate.pieces > 0)
        low /= candidate.pieces;
    // What stands is to be cleared, so its capacity is added back to the room left. With a limit
    // of 100, 40 developed and 20 existing, the range is 21 to 80. The sum is taken in 64 bits, as
    // it could overflow 32.
    const Sint64 high =
        static_cast<Sint64>(mRequest.capacityLimit) - mRequest.developedCapacity + existing;
    mRequest.wantedCapacityLow = low;
    // Keeps the range from being empty. With the limit of 50 already reached and 20 existing, the
    // room is 20, below the low end of 21, so the high end becomes 22.
    mRequest.wantedCapacityHigh = static_cast<Sint32>(
        std::clamp<Sint64>(std::max<Sint64>(high, static_cast<Sint64>(low) + 1),
                           std::numeric_limits<Sint32>::min(), std::numeric_limits<Sint32>::max()));

    std::vector<Uint32> accepted;
    std::vector<Uint32> monopolies;
    // The code of the building judged last is what a failed choice reports. Buildings dropped for
    // their style don't change it, so if all are dropped the failure stays unknown.
    Sint32 last = kVYRDevelopUnknownFailure;
    const cVYRLotObject* entry = chosen->GetBuildingObject();
    const std::vector<Uint32> ids = entry ? entry->ids : std::vector<Uint32>();
    for (Uint32 id : ids)
    {
        std::vector<Uint32> members;
        // Every listed id is widened to the members of its family. Nothing removes duplicates, so
        // a building reached through two ids is twice as likely to be drawn.
        mpDevelopment->GetFamilyMembers(members, id);
        for (Uint32 building : members)
        {
            if (style != 0 && !_BuildHasGroup(_BuildReadTraits(*mpDevelopment, building), style))
            {
                _Count(kVYRCheckBuildingChoice, kVYRDevelopWrongStyle);
                continue;
            }
            last = _CheckBuilding(building);
            if (last == kVYRDevelopSuccess)
                accepted.push_back(building);
            else if (last == kVYRDevelopMonopolyPiece && mRequest.developer->GetLockDownDays() == 1)
                monopolies.push_back(building);
        }
    }
    if (accepted.empty())
    {
        if (monopolies.empty())
            return _Count(kVYRCheckBuildingChoice, last);
        // Monopoly pieces are gathered only at a lock-down of exactly 1, and serve only when no
        // other building passed.
        accepted.swap(monopolies);
    }
    mRequest.chosenBuilding = accepted[GetRandom().Uniform(static_cast<Uint32>(accepted.size()))];
    return _Count(kVYRCheckBuildingChoice, kVYRDevelopSuccess);
}

// Returns the first test that fails, in a fixed order. The monopoly rule has to stay last:
// _ChooseBuilding keeps buildings refused by it as a second choice, relying on their having passed
// everything else. The capacity range in mRequest must already belong to the current candidate.
Sint32 cVYRTractDeveloper::_CheckBuilding(Uint32 buildingId)
{
    // A lambda, so that each of the many exits passes through the one _Count below.
    const auto evaluate = [&]() -> Sint32
    {
        const sVYRBuildingRecord* record = mpDevelopment->FindBuildingRecord(buildingId);
        if (!record)
            return kVYRDevelopWrongPurpose;
        const Sint32 p = static_cast<Sint32>(record->purpose);
        const Sint32 w = static_cast<Sint32>(record->wealth);
        if (p != mRequest.site.purpose)
            return kVYRDevelopWrongPurpose;
        if (w != mRequest.site.wealth)
            return kVYRDevelopWrongWealth;
        const sBuildTraits traits = _BuildReadTraits(*mpDevelopment, buildingId);
        // Styles bind only purposes 1 to 3, and only while some style is active. When styles
        // rotate the building must have the current one; otherwise any active style will do.
        if (!mActiveStyles.empty() && p >= 1 && p <= 3)
        {
            const bool styled =
                mbRotateStyles
                    ? _BuildHasGroup(traits, GetActiveStyle())
                    : std::any_of(mActiveStyles.begin(), mActiveStyles.end(),
                                  [&](Uint32 active) { return _BuildHasGroup(traits, active); });
            if (!styled)
                return kVYRDevelopWrongStyle;
        }
        const Sint32 capacity = record->ownCapacity;
        if (capacity < mRequest.wantedCapacityLow)
            return kVYRDevelopNoBuildingBigEnough;
        if (capacity > mRequest.wantedCapacityHigh)
            return kVYRDevelopAllBuildingsTooBig;
        const Uint32 lockDown = mRequest.developer->GetLockDownDays();
        // At 0 or 1 monopoly pieces are refused, at 2 everything but monopoly pieces is refused,
        // and from 3 on both kinds pass.
        if ((lockDown <= 1 && traits.monopoly) || (lockDown == 2 && !traits.monopoly))
            return kVYRDevelopMonopolyPiece;
        return kVYRDevelopSuccess;
    };
    return _Count(kVYRCheckBuilding, evaluate());
}

// ---- Carrying out

void cVYRTractDeveloper::_Demolish(cIVYRLot& lot)
{
    // The memo is keyed by the lot's address and its verdict was reached with the building
    // standing, so it is dropped even when there is no demolition subsystem.
    mRequest.lotCheckMemo.erase(&lot);
    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    if (!demolition)
        return;
    const cVYRLotRefList lots{cKWRefPtr<cIVYRLot>(&lot)};
    demolition->DemolishLots(true, &lots, 1, kBuildDemolitionFlags, false, nullptr, nullptr,
                             nullptr);
}

Sint32 cVYRTractDeveloper::_CarryOut(sVYRTractCandidate& candidate)
{
    const Sint32 chosen = _ChooseBuilding(candidate);
    if (chosen != kVYRDevelopSuccess)
        return _Count(kVYRCheckBuild, chosen);
    const sVYRBuildingRecord* record = mpDevelopment->FindBuildingRecord(mRequest.chosenBuilding);
    const Uint16 capacity = record ? record->ownCapacity : 0;
    // Reserved before any land is touched, so that a refusal leaves the standing lots as they
    // were.
    if (!mpDevelopment->ReserveConstructionResources(capacity))
        return _Count(kVYRCheckBuild, kVYRDevelopNoConstructionResources);
    cKWRefPtr<cIVYRLot> target;
    if (candidate.kind == kVYRCandidateBuildNew && candidate.lot)
    {
        target = candidate.lot;
        _Demolish(*target);
        // A negative existing capacity counts as none, or clearing the lot would raise the
        // developed total.
        mRequest.developedCapacity -= std::max(candidate.existingCapacity, 0);
    }
    else if (candidate.kind == kVYRCandidateAggregate)
        target = _Merge(candidate);
    else if (candidate.kind == kVYRCandidateSubdivide && candidate.lot)
    {
        // The reservation only proved that one building could be afforded. _Subdivide reserves for
        // each piece itself, so keeping this one would charge the first building twice. Success is
        // reported however many pieces end up with a building.
        mpDevelopment->ReleaseConstructionResources(capacity);
        _Subdivide(candidate);
        return _Count(kVYRCheckBuild, kVYRDevelopSuccess);
    }
    // A reservation that builds nothing is handed back, or the pool would shrink for good.
    if (!target || !mpLotDeveloper ||
        !mpLotDeveloper->DevelopLot(target, mRequest.chosenConfiguration, mRequest.chosenBuilding,
                                    true))
    {
        mpDevelopment->ReleaseConstructionResources(capacity);
        return _Count(kVYRCheckBuild, kVYRDevelopUnknownFailure);
    }
    mRequest.developedCapacity += capacity;
    return _Count(kVYRCheckBuild, kVYRDevelopSuccess);
}

cKWRefPtr<cIVYRLot> cVYRTractDeveloper::_Merge(sVYRTractCandidate& candidate)
{
    for (cIVYRLot* merged : candidate.lots)
    {
        // The reference keeps the lot alive through its removal from the map, until this turn of
        // the loop ends.
        const cKWRefPtr<cIVYRLot> held(merged);
        _Demolish(*held);
        if (mpLotMap)
            mpLotMap->RemoveLot(held);
    }
    // The pointers are raw and their lots have left the map, so none may be followed from here on.
    candidate.lots.clear();
    mRequest.developedCapacity -= std::max(candidate.existingCapacity, 0);
    Sint32 orientation = candidate.orientation;
    // Square industry leaves its facing to the lot map.
    if (mRequest.purpose >= 5 && mRequest.purpose <= 8 && candidate.width == candidate.depth)
        orientation = -1;
    // Stays null without a lot map or when no lot is placed, which _CarryOut takes as failure.
    cKWRefPtr<cIVYRLot> lot;
    if (mpLotMap)
        mpLotMap->PlaceLot(candidate.rect[0], candidate.rect[1], candidate.width, candidate.depth,
                           orientation, lot.AsOutParam(), false, false);
    auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (lot && terrain)
    {
        const KWRect cells{candidate.rect[0], candidate.rect[1], candidate.rect[2],
                           candidate.rect[3]};
        terrain->NotifyChanged(false, false, &cells, 0);
    }
    return lot;
}

// Replaces one lot by a row of equal pieces and tries to build on each. The first piece uses the
// choice _CarryOut has already made, while the later ones choose anew.
void cVYRTractDeveloper::_Subdivide(sVYRTractCandidate& candidate)
{
    const cKWRefPtr<cIVYRLot> old(candidate.lot);
    _Demolish(*old);
    mRequest.developedCapacity -= std::max(candidate.existingCapacity, 0);
    if (mpLotMap)
        mpLotMap->RemoveLot(old);
    candidate.lot = nullptr;
    Sint64 limit = static_cast<Sint64>(mRequest.capacityLimit) - mRequest.developedCapacity +
                   std::max(candidate.existingCapacity, 0);
    if (limit == 0)
        limit = 1;
    const Sint32 x = candidate.x;
    const Sint32 z = candidate.z;
    const Sint32 pw = candidate.width;
    const Sint32 pd = candidate.depth;
    struct sPieces
    {
        Sint32 x, z, stepX, stepZ, extentX, extentZ;
    };
    // Each row gives the first piece's corner, the step to the next and a piece's extent in cells.
    // Even orientations line the pieces up along x; odd ones line them up along z with width and
    // depth swapped. For x 10, z 20, width 2 and depth 3, orientation 0 starts the pieces at x 9,
    // 7, 5, and orientation 1 starts them at x 8 and z 19, 17, 15.
    const sPieces kLayouts[4] = {{x + 1 - pw, z, -pw, 0, pw, pd},
                                 {x + 1 - pd, z + 1 - pw, 0, -pw, pd, pw},
                                 {x, z + 1 - pd, pw, 0, pw, pd},
                                 {x, z, 0, pw, pd, pw}};
    const sPieces& layout = kLayouts[candidate.orientation & 3];
    mRequest.subdividedCapacity = 0;
    for (Sint32 i = 0; i < candidate.pieces && mpLotMap; ++i)
    {
        cKWRefPtr<cIVYRLot> piece;
        mpLotMap->PlaceLot(layout.x + i * layout.stepX, layout.z + i * layout.stepZ, layout.extentX,
                           layout.extentZ, candidate.orientation, piece.AsOutParam(), false, false);
        // A piece left without a building stays an empty lot.
        if (!piece || mRequest.developedCapacity >= limit)
            continue;
        if (i > 0 && _ChooseBuilding(candidate) != kVYRDevelopSuccess)
            continue;
        const sVYRBuildingRecord* record =
            mpDevelopment->FindBuildingRecord(mRequest.chosenBuilding);
        const Uint16 capacity = record ? record->ownCapacity : 0;
        if (!mpDevelopment->ReserveConstructionResources(capacity))
            continue;
        if (!mpLotDeveloper || !mpLotDeveloper->DevelopLot(piece, mRequest.chosenConfiguration,
                                                           mRequest.chosenBuilding, true))
        {
            mpDevelopment->ReleaseConstructionResources(capacity);
            continue;
        }
        mRequest.developedCapacity += capacity;
        mRequest.subdividedCapacity += capacity;
    }
}

// ---- Farms

Sint32 cVYRTractDeveloper::_CarryOutFarm(sVYRTractCandidate& candidate)
{
    if (!mpLotMap)
        return _Count(kVYRCheckBuild, kVYRDevelopUnknownFailure);
    const Sint32 x1 = candidate.rect[0];
    const Sint32 z1 = candidate.rect[1];
    const Sint32 x2 = candidate.rect[2];
    const Sint32 z2 = candidate.rect[3];
    // Both rectangles include their last cells: against a site spanning x 10 to 13, a lot starting
    // at 14 is outside, while one starting at 13 overlaps and can't become a field.
    const auto outside = [&](cIVYRLot& lot)
    {
        Sint32 left = 0;
        Sint32 top = 0;
        Sint32 right = 0;
        Sint32 bottom = 0;
        lot.GetCellRect(left, top, right, bottom);
        return right < x1 || left > x2 || bottom < z1 || top > z2;
    };
    cVYRLotRefList walk;
    for (Uint32 side : {1u, 2u, 4u, 8u})
    {
        KWRect strip;
        if (mpLotMap->GetRectNeighbourStrip(KWRect{x1, z1, x2, z2}, side, strip))
            mpLotMap->GetLotsInRect(walk, strip.left, strip.top, strip.right, strip.bottom, false);
    }
    std::vector<cKWRefPtr<cIVYRLot>> fields;
    std::set<cIVYRLot*> isField;
    // The list grows as it is walked: each new field brings the lots around it.
    for (size_t i = 0; i < walk.size(); ++i)
    {
        // Held by value, as GetNeighbourLots below appends to the list and may move its storage.
        const cKWRefPtr<cIVYRLot> lot = walk[i];
        if (!lot || isField.count(lot.get()) || !outside(*lot))
            continue;
        const Sint32 code = _CheckLot(*lot, true);
        // Poor roads, which other lots may be refused for, don't keep a lot from being a field.
        if (code != kVYRDevelopSuccess && code != kVYRDevelopPoorRoads)
            continue;
        isField.insert(lot.get());
        fields.push_back(lot);
        mpLotMap->GetNeighbourLots(lot, 0xf, walk);
    }
    if (fields.size() < kBuildFewestFields)
        return _Count(kVYRCheckBuild, kVYRDevelopUnknownFailure);
    // One unit per field, capped at 65505 so that adding the margin of 30 still fits 16 bits.
    const Uint16 kept =
        static_cast<Uint16>(std::min<size_t>(fields.size(), 0xffff - kBuildFarmMargin));
    if (!mpDevelopment->ReserveConstructionResources(static_cast<Uint16>(kept + kBuildFarmMargin)))
        return _Count(kVYRCheckBuild, kVYRDevelopUnknownFailure);
    // With 20 fields, 50 units were reserved and 30 go back here, leaving 20 held for the fields
    // while _CarryOut reserves for the farm building.
    mpDevelopment->ReleaseConstructionResources(kBuildFarmMargin);
    const Sint32 r = _CarryOut(candidate);
    if (r != kVYRDevelopSuccess)
    {
        mpDevelopment->ReleaseConstructionResources(kept);
        return r;
    }
    const sBuildTraits farm = _BuildReadTraits(*mpDevelopment, mRequest.chosenBuilding);
    const Uint32 fieldType =
        farm.fields.empty()
            ? 0
            : farm.fields[GetRandom().Uniform(static_cast<Uint32>(farm.fields.size()))];
    const sVYRBuildingRecord* record = mpDevelopment->FindBuildingRecord(fieldType);
    const Uint16 fieldCapacity = record ? record->ownCapacity : 0;
    cIVYRLotConfiguration* configuration = nullptr;
    cVYRLotConfigurationSet found;
    if (fieldType != 0 && mpConfigurations)
        mpConfigurations->GetLotConfigurationsByListedId(found, fieldType);
    // The lowest id wins, so the choice doesn't depend on the order of the set.
    for (cIVYRLotConfiguration* each : found)
        if (!configuration || each->GetID() < configuration->GetID())
            configuration = each;
    // Without a configuration the farm building stands alone, the fields' units go back and the
    // result is still success.
    if (!configuration || !mpLotDeveloper)
        mpDevelopment->ReleaseConstructionResources(kept);
    else
        for (const cKWRefPtr<cIVYRLot>& field : fields)
        {
            field->SetFacing(static_cast<Uint8>(candidate.orientation & 3));
            mpLotDeveloper->DevelopLot(field, configuration, fieldType, false);
            mRequest.lotCheckMemo.erase(field.get());
            field->SetState(kVYRLotStateOccupied, static_cast<Uint8>(mRequest.site.wealth), 0);
            field->SetUsage(kBuildFieldType, fieldCapacity);
        }
    // Released only after the loop, since the chosen configuration comes from this set.
    if (mpConfigurations)
        mpConfigurations->ReleaseLotConfigurations(found);
    return r;
}

void cVYRTractDeveloper::_ReleaseFilters()
{
    // Filters are unregistered while the map still lists them; clearing it first would leave
    // nothing to unregister by.
    if (mpConfigurations)
        for (auto& [key, filter] : mFilters)
            mpConfigurations->UnregisterFilter(filter);
    mFilters.clear();
}
