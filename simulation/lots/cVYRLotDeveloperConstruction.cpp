// Buildings onto lots and off them again: development with or without a construction site, the
// configuration's objects once construction completes, rebuilding, clearing, destruction and
// wrecks.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRConstructionOccupant.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRPropOccupantTerrainDecal.h"
#include "city/cVYRConstructionOccupant.h"
#include "city/cVYRLotObject.h"
#include "city/cVYRPropOccupantBurntBuilding.h"
#include "city/cVYRPropOccupantTerrainDecal.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRMakeByClass.h"
#include "simulation/lots/cVYRLotDeveloper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

// Side of one lot cell in world units. _ClearVegetation multiplies cell indexes by it, so cell 4
// starts at 64.
constexpr Float32 kConstructionCellSize = 16.0f;
// Lot flags: what a development clears, and the mark of a lot this developer built.
constexpr Uint8 kConstructionClearedFlags = 0x07;
constexpr Uint8 kConstructionDevelopedFlag = 0x40;
// ClearLot tests this bit before it removes flora by cell rectangle. It is one of the bits
// DevelopLot clears, so a new development starts without it.
constexpr Uint8 kConstructionLevelledFlag = 0x01;
// The two low lot flags. RebuildLot fits the ground to its new building when neither is set: flags
// 0x40 pass that test, 0x41 do not.
constexpr Uint8 kConstructionBaseFlags = 0x03;
// Value of a building record's purpose that exempts the lot from whole-lot levelling and from
// flattening in _BuildOnLot.
constexpr Uint32 kConstructionFarm = 5;
constexpr Uint32 kConstructionNotifyCleared = 2;
// Passed as the limit of the occupant queries here. It is the largest Uint32, so the count does
// not cut a result short.
constexpr Uint32 kConstructionNoLimit = 0xffffffff;
// Buildings of a development with families are drawn from a set of this many buckets.
constexpr Uint32 kConstructionFamilyBuckets = 193;
// Marks the network pieces that go with a lot. _RemoveLotNetworkPieces leaves any other network
// occupant in the lot's cells standing.
constexpr Uint32 kConstructionNetworkLotPiece = 0x200000;

// What a wreck leaves: occupants marked with this flag, the decal and the rubble.
constexpr Uint8 kConstructionWreckFlag = 0x40;
// Removal flags WreckLot hands down to RemoveOccupant. ClearLot and RebuildLot pass 0 instead.
constexpr Uint32 kConstructionWreckRemovalFlags = 4;
constexpr Uint32 kConstructionDecalType = 0x7ab50e44;
constexpr Uint32 kConstructionDecalGroup = 0x1abe787d;
constexpr Uint32 kConstructionDecalInstance = 0x2a2ef55d;
constexpr Uint32 kConstructionBurntDecalInstance = 0x49c80ec7;
constexpr Float32 kConstructionDecalOpacity = 0.7f;
// The draws in _ScatterRubble use the literal sizes 6 and 2, so a change in the length of this or
// the next two arrays must be matched there. The last id fills two of the six places here and so
// comes up from two of the six indexes.
constexpr Uint32 kConstructionRubble[] = {0x1dcf0000, 0x1dd00000, 0x1dd10000,
                                          0x1dd20000, 0x1dd30000, 0x1dd30000};
constexpr Uint32 kConstructionBurntRubble[] = {0x1c470000, 0x1c490000};
constexpr Uint32 kConstructionBurntCornerRubble[] = {0x1c480000, 0x1c460000};
// Wrecks narrower than this get no corner rubble, wider ones any kind of it.
constexpr Float32 kConstructionSmallWreck = 10.0f;
// Both sides must exceed this before corners draw among all variants. With the shorter side from
// 10 to 12, corners use variant 0 alone.
constexpr Float32 kConstructionLargeWreck = 12.0f;
// Wreck area that yields one scattered piece: a wreck of 32 by 16 is 512, which gives 4 pieces
// besides the corners.
constexpr Float64 kConstructionRubbleArea = 128.0;
// The first four passes of the loop in _ScatterRubble stand for the corners and later ones for
// scattered pieces, so this also separates the two cases.
constexpr Uint32 kConstructionCornerCount = 4;
// A wreck box from a broken exemplar must not turn into a flood of rubble.
constexpr Float64 kConstructionMostRubble = 65536.0;

// Zone types whose lots go with what stood on them.
bool _ConstructionRemovesLot(Uint8 zone)
{
    // DestroyLot takes lots of these zone types out of the lot manager. Lots of other types stay
    // there in the destroyed state.
    return zone == 0 || zone == 11 || zone == 12 || zone == 15;
}

// A new burnt building patch, made as its own class: it is set up from the building.
cKWRefPtr<cVYRPropOccupantBurntBuilding> _ConstructionRuin()
{
    return static_cast<cVYRPropOccupantBurntBuilding*>(
        static_cast<cIVYRPropOccupant*>(cVYRPropOccupantBurntBuilding::Create()));
}

// Moves a value range back inside [low, high] by what it overhangs on either side.
Float32 _ConstructionShiftInside(Float32 low, Float32 high, Float32 boxLow, Float32 boxHigh)
{
    // The high side is corrected first and the low side is then tested with that shift included.
    // For the range 0 to 10, a box from 7 to 12 gets -2. A box too wide to fit, say -3 to 12, gets
    // -2 and then +5, in total 3, so it ends flush with the low edge and still overhangs the high
    // one.
    Float32 shift = 0.0f;
    if (boxHigh > high)
        shift = high - boxHigh;
    if (boxLow + shift < low)
        shift += low - (boxLow + shift);
    return shift;
}

} // namespace

// ---- Development

bool cVYRLotDeveloper::DevelopLot(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                  Uint32 buildingId, bool withConstruction)
{
    if (!lot)
        return false;
    // Keeps the lot alive through the whole call, whatever the steps below do with other
    // references to it.
    const cKWRefPtr<cIVYRLot> hold(lot);
    // What a construction that finds no building puts back.
    const cKWRefPtr<cIVYRLotConfiguration> formerConfiguration(lot->GetLotConfiguration());
    // These values are read before the setters below overwrite them, because the rollback at the
    // end has no other source for them.
    const Uint32 formerBuilding = lot->GetBuildingTypeId(false);
    const Uint8 formerState = lot->GetState();
    const Uint8 formerLevel = lot->GetLevel();
    const Uint8 formerReason = lot->GetReason();
    const Uint8 formerCondition = lot->GetCondition();
    // Remembers whether the lot was in a business unit before JoinNeighbourUnit runs. The rollback
    // then undoes a membership gained here and leaves an earlier one alone.
    const bool formerUnit = lot->GetBusinessUnit() != nullptr;

    // Configuration, building id and state are in place before _BuildOnLot runs, so whatever it
    // calls that reads the lot sees the new development and not the former one.
    lot->SetLotConfiguration(configuration);
    lot->SetBuildingTypeId(buildingId);
    lot->SetState(kVYRLotStateConstructing, 0, 0);
    lot->SetCondition(1);
    JoinNeighbourUnit(lot);
    // Drops the three low bits and adds the developed mark while keeping the rest: 0x07 becomes
    // 0x40 and 0x83 becomes 0xC0.
    lot->SetFlags(static_cast<Uint8>((lot->GetFlags() & ~kConstructionClearedFlags) |
                                     kConstructionDevelopedFlag));
    Uint32 code = 0;
    // The notification goes out for whatever code is stored, but indicator and code are removed
    // here just for the missing road. Other codes stay on the lot.
    if (GetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, code))
    {
        _SendNotification(lot, kConstructionNotifyCleared);
        if (code == kVYRLotProblemNoRoad)
        {
            RemoveIndicators(lot, code);
            SetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, 0);
        }
    }
    // Building id 0 means a development without a building. It skips _BuildOnLot and counts as
    // placed, so it does not trigger the rollback.
    const bool placed =
        buildingId == 0 || _BuildOnLot(lot, configuration, buildingId, withConstruction);
    // Without a construction phase the lot is occupied at once, even when no building could be
    // placed. The caller learns of that from the return value.
    if (!withConstruction)
        lot->SetState(kVYRLotStateOccupied, 0, 0);
    else if (!placed)
    {
        // Under construction without a site, nothing would ever move the lot again.
        lot->SetLotConfiguration(formerConfiguration);
        lot->SetBuildingTypeId(formerBuilding);
        lot->SetState(formerState, formerLevel, formerReason);
        lot->SetCondition(formerCondition);
        if (!formerUnit && lot->GetBusinessUnit())
            RemoveFromBusinessUnit(lot);
    }
    return placed;
}

// Shapes the ground first, then clears plants, places the building and adds the site. The terrain
// has to be settled before placement because the building is stood on it. The result is false when
// no building was placed or the site was refused, and DevelopLot uses that to decide on its
// rollback.
bool cVYRLotDeveloper::_BuildOnLot(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                   Uint32 buildingId, bool withConstruction)
{
    const sVYRBuildingRecord* record =
        mpDevelopment ? mpDevelopment->FindBuildingRecord(buildingId) : nullptr;
    // A building without a record is not treated as a farm and gets the normal levelling.
    const bool farm = record && record->purpose == kConstructionFarm;
    const bool waterAware = configuration && configuration->GetOptionFlagA();
    const Float32 allowance = configuration ? configuration->GetAngleLimit() : 0.0f;
    bool fitted = false;
    // A water-aware configuration with an angle limit is fitted to the terrain straight away. If
    // that succeeds, the levelling below and the later slope check under the building are both
    // skipped.
    if (waterAware && allowance != 0.0f)
        fitted = FitLotToTerrain(lot, configuration, false, true, true);
    if (!fitted)
    {
        const KWRect rect = _LotRect(lot);
        // The rectangle's right and bottom cells are part of the lot, so a difference above 1
        // means at least three cells. Cells 4 to 6 give 2 and qualify, while a lot two cells wide
        // or deep is not levelled as a whole.
        if (!farm && mTuning.levelWholeLots && rect.right - rect.left > 1 &&
            rect.bottom - rect.top > 1)
            LevelVertices(rect, -1.0f, waterAware, false, lot);
        Float32 slope = GetLotSlope(lot, waterAware);
        // The slope must exceed both limits before anything happens. With a slope limit of 8 and
        // an allowance of 3, a slope of 6 is left alone and 10 is flattened. If it then measures 2
        // the ground is done, but at 5 the lot is still fitted to the terrain below.
        if (slope > mTuning.slopeLimit && slope > allowance)
        {
            // The slope is measured again only after a successful flattening. Otherwise the old
            // value stands and leads on to the terrain fit.
            if (!farm && mTuning.levelUnderBuildings &&
                FlattenRectIfModest(rect, allowance, true, waterAware, mTuning.maximumHeightRange,
                                    lot))
                slope = GetLotSlope(lot, waterAware);
            if (slope > allowance)
                fitted = FitLotToTerrain(lot, configuration, false, true, true);
        }
    }
    _ClearVegetation(lot);
    cIVYRBuildingOccupant* building = _PlaceLotBuilding(lot, buildingId);
    if (!building)
        return false;
    // A lot fitted to the terrain already has its ground settled. In the other cases the footprint
    // is checked by itself, since the building's own rectangle may be steep where the lot as a
    // whole passed.
    if (!fitted)
        _FitBuildingSlope(building, configuration, waterAware, lot);
    if (withConstruction && mpOccupantManager)
    {
        cKWRefPtr<cIVYRConstructionOccupant> site = VYRMakeByClass<cIVYRConstructionOccupant>(
            kVYRConstructionOccupantCID, kVYRConstructionOccupantIID,
            cVYRConstructionOccupant::Create);
        if (site)
            site->SetLot(lot);
        // A site the city refuses would leave the lot under construction for good: the
        // placement fails and takes its building off again.
        if (!site || !mpOccupantManager->InsertOccupant(site->GetOccupant(), 0))
        {
            mpOccupantManager->RemoveOccupant(building->GetOccupant(), true, 0);
            return false;
        }
    }
    return true;
}

// Shared by first development and rebuilding. The lot's centre is filled in first as the default,
// and GetBuildingPlacement may then replace it, so the order of the two calls matters. The result
// is null without a development simulator, and callers must test for that.
cIVYRBuildingOccupant* cVYRLotDeveloper::_PlaceLotBuilding(cIVYRLot* lot, Uint32 buildingId)
{
    // A configuration that places no building stands it on the ground at the lot's centre.
    Float32 position[3];
    lot->GetCenter(position);
    position[1] = -1.0f;
    Sint32 orientation = 0;
    GetBuildingPlacement(lot, position, orientation);
    return mpDevelopment ? mpDevelopment->PlaceBuilding(buildingId, position, orientation)
                         : nullptr;
}

// Tries to flatten the ground under the building's own rectangle and falls back to a foundation if
// it is still too steep. The slope is taken again after a successful flattening, so a foundation
// is not added to ground that has just been made flat enough.
void cVYRLotDeveloper::_FitBuildingSlope(cIVYRBuildingOccupant* building,
                                         cIVYRLotConfiguration* configuration, bool waterAware,
                                         cIVYRLot* lot)
{
    cIVYROccupant* occupant = building->GetOccupant();
    Float32 slope = GetOccupantSlope(occupant, waterAware);
    // Written as a negated comparison, so a slope that is not a number also ends here and never
    // reaches the terrain changes.
    if (!(slope > mTuning.slopeLimit))
        return;
    KWRect rect;
    GetOccupantRect(occupant, rect);
    if (FlattenRectIfModest(rect, mTuning.slopeLimit, true, waterAware, mTuning.maximumHeightRange,
                            lot))
        slope = GetOccupantSlope(occupant, waterAware);
    if (slope > mTuning.slopeLimit)
        AddBuildingFoundation(building, configuration);
}

// Chooses a building when the caller passes id 0, then hands over to DevelopLot. An id given by
// the caller is used as it is. If the configuration's object yields no candidates the id stays 0,
// and the lot is developed without a building.
bool cVYRLotDeveloper::DevelopLotWithFamilies(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                              Uint32 buildingId, bool withConstruction)
{
    const cVYRLotObject* object = configuration ? configuration->GetBuildingObject() : nullptr;
    if (buildingId == 0 && object && !object->ids.empty() && mpDevelopment)
    {
        // The choice is fixed by the ids and not random. Of candidates 400 and 200, the remainders
        // by 193 are 14 and 7, so 200 is taken. On equal remainders the strict comparison keeps
        // the candidate that came first.
        std::vector<Uint32> candidates;
        for (Uint32 id : object->ids)
        {
            if (mpDevelopment->IsBuildingId(id))
                candidates.push_back(id);
            mpDevelopment->AppendFamilyMembers(candidates, id);
        }
        // The first building in the order of a set of that many buckets keyed by the id.
        for (Uint32 id : candidates)
            if (buildingId == 0 ||
                id % kConstructionFamilyBuckets < buildingId % kConstructionFamilyBuckets)
                buildingId = id;
    }
    return DevelopLot(lot, configuration, buildingId, withConstruction);
}

// Turns a finished site into an occupied lot. The lot's level becomes the wealth of the demand
// moving in, its condition follows from power and the wealth gap, and its usage is set to the
// whole capacity available for that demand.
void cVYRLotDeveloper::CompleteConstruction(cIVYRLot* lot, Uint32 demandId)
{
    if (!lot || !mpDevelopment)
        return;
    const sVYRBuildingRecord& record =
        mpDevelopment->GetBuildingRecord(lot->GetBuildingTypeId(false));
    const Uint32 wealth = mpDevelopment->GetWealthOfDemandId(demandId);
    // Both sides are widened to signed 64 bits, so a building poorer than its occupants gives a
    // negative gap instead of wrapping round to a huge one.
    const Sint64 gap = static_cast<Sint64>(record.wealth) - static_cast<Sint64>(wealth);
    Uint32 unpowered = 0;
    GetPropertyUint32(lot->GetPropertyHolder(), kVYRLotNoPowerCounterProperty, unpowered);
    // Lack of power gives condition 1, but a wealth gap of 1 or 2 replaces it. A building of
    // wealth 3 taken by demand of wealth 1 has a gap of 2 and gets condition 3, powered or not.
    // Other gaps keep the power result.
    Uint8 condition = unpowered > 0 ? 1 : 0;
    if (gap == 1)
        condition = 2;
    else if (gap == 2)
        condition = 3;
    lot->SetState(kVYRLotStateOccupied, static_cast<Uint8>(wealth), 0);
    lot->SetCondition(condition);
    lot->SetUsage(demandId, lot->GetAvailableCapacity(demandId, false));
}

// Places the configuration's fixed props and its flora, one random choice per object, and marks
// each with the object's id so that FindOccupantOnLot can find it later. The lot must have a
// configuration, as the pointer is used without a test.
void cVYRLotDeveloper::_AddConfigurationObjects(cIVYRLot* lot)
{
    cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
    // Needed for flora alone. When it is missing, the props of the configuration are still placed.
    auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    std::vector<Uint32> candidates;
    for (const cVYRLotObject& object : configuration->GetObjects())
    {
        if (object.type == kVYRLotObjectProp && !object.IsOptional() && !object.ids.empty())
        {
            const Uint32 id =
                object.ids[GetRandom().Uniform(static_cast<Uint32>(object.ids.size()))];
            _PlaceConfigurationProp(lot, configuration, object, id);
        }
        else if (object.type == kVYRLotObjectFlora && configurations && mpFlora)
        {
            configurations->GetObjectOccupantIds(&object, candidates);
            if (candidates.empty())
                continue;
            const Uint32 id =
                candidates[GetRandom().Uniform(static_cast<Uint32>(candidates.size()))];
            Float32 position[3];
            Sint32 orientation = 0;
            GetLotObjectPosition(lot, configuration, object, position, orientation);
            if (cIVYROccupant* flora = mpFlora->PlaceFlora(id, position, false))
                VYRSetOccupantLotObjectId(flora, object.objectId);
        }
        // The network manager builds no pieces for a lot's network node.
    }
}

// Works out the object's place on the lot, puts the prop there and marks it with the object's id.
// The result is null, with nothing marked, when there is no prop manager or it places nothing.
cIVYROccupant* cVYRLotDeveloper::_PlaceConfigurationProp(cIVYRLot* lot,
                                                         cIVYRLotConfiguration* configuration,
                                                         const cVYRLotObject& object, Uint32 propId)
{
    Float32 position[3];
    Sint32 orientation = 0;
    GetLotObjectPosition(lot, configuration, object, position, orientation);
    cIVYROccupant* prop =
        mpPropManager ? mpPropManager->PlaceLotProp(propId, position, orientation) : nullptr;
    if (prop)
        VYRSetOccupantLotObjectId(prop, object.objectId);
    return prop;
}

// Places a prop for one object on request, including optional objects, which
// _AddConfigurationObjects passes over. The caller chooses propId, and it is not compared with the
// ids the object lists. A null lot, a missing configuration, id 0 or an index past the end gives
// null.
cIVYROccupant* cVYRLotDeveloper::CreateLotConfigurationProp(cIVYRLot* lot, Uint32 index,
                                                            Uint32 propId)
{
    cIVYRLotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    if (!configuration || propId == 0 || index >= configuration->GetObjects().size())
        return nullptr;
    return _PlaceConfigurationProp(lot, configuration, configuration->GetObjects()[index], propId);
}

// Looks for the first occupant on the lot that carries the given object id. On success the caller
// receives a reference of its own and has to release it. On failure out is not written.
bool cVYRLotDeveloper::FindOccupantOnLot(cIVYRLot* lot, Uint32 value, cIVYROccupant** out)
{
    if (!lot || !out || !lot->GetLotConfiguration() || !mpOccupantManager)
        return false;
    Float32 extent[4];
    _LotWorldExtent(lot, extent);
    // The box is unbounded in height, so terrain height plays no part in the search.
    const Float32 minimum[3] = {extent[0], -FLT_MAX, extent[1]};
    const Float32 maximum[3] = {extent[2], FLT_MAX, extent[3]};
    cVYROccupantRefList occupants;
    mpOccupantManager->GetOccupants(occupants, minimum, maximum, nullptr, kConstructionNoLimit);
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
    {
        Float32 at[3];
        occupant->GetPosition(at);
        Uint32 id = 0;
        // The query works on a box, so the position itself is tested as well. Low edges count and
        // high edges do not: on a lot from x 32 to 64, an occupant at 32 belongs to it and one at
        // 64 to its neighbour. Adjoining lots therefore never both claim the same occupant.
        if (at[0] >= extent[0] && at[0] < extent[2] && at[2] >= extent[1] && at[2] < extent[3] &&
            VYRGetOccupantLotObjectId(occupant, id) && id == value)
        {
            *out = occupant;
            occupant->AddRef();
            return true;
        }
    }
    return false;
}

// Translates an index into the current configuration's object list into that object's id and
// searches for it. An index past the end returns false before the list is touched.
bool cVYRLotDeveloper::GetLotObjectOccupant(cIVYRLot* lot, Uint32 index, cIVYROccupant** out)
{
    cIVYRLotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    if (!out || !configuration || index >= configuration->GetObjects().size())
        return false;
    // The occupants a lot object places carry that object's id.
    return FindOccupantOnLot(lot, configuration->GetObjects()[index].objectId, out);
}

// ---- Rebuilding and clearing

void cVYRLotDeveloper::RebuildLot(cIVYRLot* lot, Uint32 buildingId)
{
    cIVYRLotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    if (!configuration)
        return;
    const cKWRefPtr<cIVYRLot> hold(lot);
    // The configuration is used again after the old buildings are gone, so it needs a reference of
    // its own in case the lot lets go of it meanwhile.
    const cKWRefPtr<cIVYRLotConfiguration> holdConfiguration(configuration);
    _RemoveBuildings(lot, kVYRLotStateEmpty, true, 0);
    cIVYRBuildingOccupant* building = _PlaceLotBuilding(lot, buildingId);
    if (building && (lot->GetFlags() & kConstructionBaseFlags) == 0)
        _FitBuildingSlope(building, configuration, configuration->GetOptionFlagA(), lot);
    lot->SetState(kVYRLotStateOccupied, 0, 0);
}

// Removes buildings one after another until the lot has none left or a removal fails. The new
// state is set before the first removal, so anything that reads the lot during removal sees where
// it is heading. The problem indicator is cleared even when there was no building.
void cVYRLotDeveloper::_RemoveBuildings(cIVYRLot* lot, Uint8 newState, bool withFoundations,
                                        Uint32 flags)
{
    cIVYRBuildingOccupant* building = GetBuildingOnLot(lot);
    lot->SetState(newState, 0, 0);
    while (building)
    {
        // RemoveOccupant may drop the last other reference, so this one keeps the building alive
        // to the end of the pass. Attached props and foundation go first, while the building they
        // are looked up by is still in place.
        const cKWRefPtr<cIVYRBuildingOccupant> held(building);
        cIVYROccupant* occupant = building->GetOccupant();
        if (mpPropManager)
            mpPropManager->RemoveAttachedProps(occupant);
        if (withFoundations)
            RemoveFoundationUnder(occupant);
        // A building that stays filed would be found again and again.
        if (!mpOccupantManager || !mpOccupantManager->RemoveOccupant(occupant, true, flags))
            break;
        building = GetBuildingOnLot(lot);
    }
    ClearProblemIndicator(lot);
}

void cVYRLotDeveloper::_ClearProblemCode(cIVYRLot* lot)
{
    Uint32 code = 0;
    // Writes just when a nonzero code is stored, so a lot without a problem does not have its
    // properties touched.
    if (GetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, code) && code != 0)
        SetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, 0);
}

// Empties a lot and leaves it in the destructing state: flora, props, problem code, network pieces
// and finally the buildings with their foundations. WreckLot ignores a lot in that state, so a
// cleared lot leaves no wreck behind.
void cVYRLotDeveloper::ClearLot(cIVYRLot* lot)
{
    if (!lot)
        return;
    const cKWRefPtr<cIVYRLot> hold(lot);
    if (mpFlora && (lot->GetFlags() & kConstructionLevelledFlag) != 0)
    {
        Sint32 rect[4];
        lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
        mpFlora->RemoveFloraInCellRect(rect);
    }
    if (mpPropManager)
        mpPropManager->RemoveLotProps(lot);
    _ClearProblemCode(lot);
    _RemoveLotNetworkPieces(lot);
    _RemoveBuildings(lot, kVYRLotStateDestructing, true, 0);
}

void cVYRLotDeveloper::DestroyLot(cIVYRLot* lot)
{
    if (!lot || !mpLotManager)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    // Acts only if the manager still has this very lot at its anchor. A lot already removed, or
    // replaced there by another, is left alone.
    if (mpLotManager->GetLot(x, z, true) != lot)
        return;
    // RemoveLot below may release the manager's reference, so the lot is held until the call is
    // over.
    const cKWRefPtr<cIVYRLot> hold(lot);
    lot->SetState(kVYRLotStateDestroyed, 0, 0);
    _ResetLot(lot);
    if (_ConstructionRemovesLot(lot->GetZoneType()))
        mpLotManager->RemoveLot(lot);
}

void cVYRLotDeveloper::_ClearVegetation(cIVYRLot* lot)
{
    if (!mpOccupantManager || !mpDemolition || !mpFloraFilter)
        return;
    const KWRect rect = _LotRect(lot);
    const Float32 top = GetExtremeHeight(rect, false, true) + 32.0f;
    // The box is drawn in by half a unit on each side, so that plants which merely touch the lot's
    // border from next door stay out of it. Cells 4 to 6 give 64.5 to 111.5. The upper limit is
    // read from the terrain here, after _BuildOnLot has reshaped it.
    const Float32 minimum[3] = {rect.left * kConstructionCellSize + 0.5f, 0.0f,
                                rect.top * kConstructionCellSize + 0.5f};
    const Float32 maximum[3] = {(rect.right + 1) * kConstructionCellSize - 0.5f, top,
                                (rect.bottom + 1) * kConstructionCellSize - 0.5f};
    cVYROccupantRefList flora;
    mpOccupantManager->GetOccupants(flora, minimum, maximum, mpFloraFilter, kConstructionNoLimit);
    for (const cKWRefPtr<cIVYROccupant>& plant : flora)
        mpDemolition->DemolishOccupant(true, plant, 0, 0, nullptr, false, nullptr);
}

void cVYRLotDeveloper::_RemoveLotNetworkPieces(cIVYRLot* lot)
{
    auto* networks = VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    if (!networks || !mpOccupantManager)
        return;
    const KWRect rect = _LotRect(lot);
    const Sint32 minimum[2] = {rect.left, rect.top};
    const Sint32 maximum[2] = {rect.right, rect.bottom};
    cVYROccupantRefList occupants;
    mpOccupantManager->GetOccupantsInCellRectOfType(occupants, minimum, maximum,
                                                    kVYROccupantTypeNetwork, kConstructionNoLimit);
    // Pieces are gathered first and demolished in one call. These are plain pointers, kept valid
    // by the references in occupants, so that list has to outlive the DemolishPieces call.
    std::vector<cIVYROccupant*> pieces;
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) &&
            piece->HasAnyFlag(kConstructionNetworkLotPiece))
            pieces.push_back(occupant);
    }
    if (!pieces.empty())
        networks->DemolishPieces(pieces);
}

// ---- Wrecks

void cVYRLotDeveloper::WreckLot(cIVYRLot* lot, bool burnt)
{
    if (!lot || lot->GetState() == kVYRLotStateDestructing ||
        lot->GetState() == kVYRLotStateDestroyed)
        return;
    const cKWRefPtr<cIVYRLot> hold(lot);
    cKWRefPtr<cVYRPropOccupantBurntBuilding> ruin;
    Float32 at[3] = {};
    Float32 minimum[3] = {};
    Float32 maximum[3] = {};
    Float32 size = 0.0f;
    // Position, box and ruin are taken from the building now, because the removal below takes it
    // off the lot. A lot without a building is still cleared and marked destroyed, but gets no
    // decal, rubble or ruin.
    if (cIVYRBuildingOccupant* building = GetBuildingOnLot(lot))
    {
        cIVYROccupant* occupant = building->GetOccupant();
        occupant->GetPosition(at);
        occupant->GetBoundingBox(minimum, maximum);
        // The decal is twice as large as the longer side of the building: 20 by 30 gives 60.
        size = 2.0f * std::max(maximum[0] - minimum[0], maximum[2] - minimum[2]);
        ruin = _ConstructionRuin();
        ruin->SetFromOccupant(occupant);
        ruin->SetFlags(kConstructionWreckFlag);
        ruin->Init();
    }
    // Foundations are left in place here, unlike in ClearLot and RebuildLot.
    _RemoveBuildings(lot, kVYRLotStateDestroyed, false, kConstructionWreckRemovalFlags);
    if (mpPropManager)
        mpPropManager->RemoveLotProps(lot);
    _ClearProblemCode(lot);
    _RemoveLotNetworkPieces(lot);
    if (ruin)
    {
        cKWRefPtr<cIVYRPropOccupantTerrainDecal> decal =
            VYRMakeByClass<cIVYRPropOccupantTerrainDecal>(kVYRPropOccupantTerrainDecalCID,
                                                          kVYRPropOccupantTerrainDecalIID,
                                                          cVYRPropOccupantTerrainDecal::Create);
        cKWRefPtr<cIVYRPropOccupant> prop;
        // Position and flags are set through the prop interface, so a decal that does not offer it
        // is dropped. Rubble and ruin are still placed.
        if (decal && decal->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) && prop)
        {
            const cKWPersistResourceKey key(kConstructionDecalType, kConstructionDecalGroup,
                                            burnt ? kConstructionBurntDecalInstance
                                                  : kConstructionDecalInstance);
            decal->SetTexture(key, size);
            decal->SetValue(kConstructionDecalOpacity);
            prop->GetOccupant()->SetPosition(at[0], at[1], at[2]);
            prop->GetOccupant()->SetFlags(kConstructionWreckFlag);
            if (mpPropManager)
                mpPropManager->InsertLotProp(nullptr, prop->GetOccupant());
        }
        _ScatterRubble(minimum, maximum, burnt);
        if (mpPropManager)
            mpPropManager->InsertLotProp(nullptr, ruin->GetOccupant());
    }
    if (burnt)
        lot->SetCondition(6);
    // Zero is the id that stands for no building, as in DevelopLot. Without this the lot would go
    // on naming the building that was just wrecked.
    lot->SetBuildingTypeId(0);
}

// Puts rubble at the corners and scatters more over the box of the former building, then moves
// each piece so that it stays inside. A piece that cannot be created or initialised is skipped and
// the rest carry on.
void cVYRLotDeveloper::_ScatterRubble(const Float32 (&minimum)[3], const Float32 (&maximum)[3],
                                      bool burnt)
{
    if (!mpPropManager)
        return;
    const Float32 w = maximum[0] - minimum[0];
    const Float32 d = maximum[2] - minimum[2];
    // One short side is enough to make a wreck small, while a large one needs both sides long. A
    // box of 9 by 40 gets no corner rubble, 11 by 20 gets variant 0, and 15 by 20 draws among all
    // variants.
    const bool small = w < kConstructionSmallWreck || d < kConstructionSmallWreck;
    const bool large = w > kConstructionLargeWreck && d > kConstructionLargeWreck;
    const Float64 pieces = static_cast<Float64>(w) * d / kConstructionRubbleArea;
    // The cap is applied before the cast, since converting a double too large for Uint32 is
    // undefined. An area of zero or one that is not a number fails the comparison and leaves the
    // corners alone. A wreck of 32 by 48 gives 1536 / 128 = 12, so 16 passes in all.
    const Uint32 count =
        kConstructionCornerCount +
        (pieces > 0.0 ? static_cast<Uint32>(std::min(pieces, kConstructionMostRubble)) : 0u);
    const Float32 corners[kConstructionCornerCount][2] = {{maximum[0], maximum[2]},
                                                          {minimum[0], maximum[2]},
                                                          {minimum[0], minimum[2]},
                                                          {maximum[0], minimum[2]}};
    for (Uint32 i = 0; i < count; ++i)
    {
        Sint32 rotation = 0;
        Uint32 id = 0;
        Float32 position[3] = {0.0f, minimum[1], 0.0f};
        if (i < kConstructionCornerCount)
        {
            // On a wreck that is not small, one of the two values drawn leaves the corner bare, so
            // the number of corner pieces varies from none to four.
            if (small || GetRandom().Uniform(2) == 0)
                continue;
            const Uint32 variant = !large  ? 0
                                   : burnt ? GetRandom().Uniform(2)
                                           : GetRandom().Uniform(6);
            // Variant 0 is turned half way round compared with the others: at corner 3 it gets
            // rotation 1, while another variant gets 3.
            rotation = static_cast<Sint32>(variant == 0 ? (i + 2) % 4 : i);
            id = burnt ? kConstructionBurntCornerRubble[variant] : kConstructionRubble[variant];
            position[0] = corners[i][0];
            position[2] = corners[i][1];
        }
        else
        {
            rotation = static_cast<Sint32>(GetRandom().Uniform(4));
            id = burnt ? kConstructionBurntRubble[GetRandom().Uniform(2)]
                       : kConstructionRubble[GetRandom().Uniform(6)];
            position[0] = static_cast<Float32>(GetRandom().BellRangeDouble(minimum[0], maximum[0]));
            position[2] = static_cast<Float32>(GetRandom().BellRangeDouble(minimum[2], maximum[2]));
        }
        cKWRefPtr<cIVYRPropOccupant> prop;
        if (!mpPropManager->CreatePropByID(id, prop.AsOutParam()) || !prop)
            continue;
        cIVYROccupant* occupant = prop->GetOccupant();
        if (!occupant->Init())
            continue;
        occupant->SetFlags(kConstructionWreckFlag);
        prop->SetOrientation(rotation);
        occupant->SetPosition(position[0], position[1], position[2]);
        // The box is read after orientation and position are set, because both affect it. In a
        // wreck from 0 to 20, a piece at 19 whose box spans 17 to 21 is shifted by -1 and ends at
        // 18.
        Float32 low[3];
        Float32 high[3];
        occupant->GetBoundingBox(low, high);
        position[0] += _ConstructionShiftInside(minimum[0], maximum[0], low[0], high[0]);
        position[2] += _ConstructionShiftInside(minimum[2], maximum[2], low[2], high[2]);
        occupant->SetPosition(position[0], position[1], position[2]);
        mpPropManager->InsertLotProp(nullptr, occupant);
    }
}
