// Where building occupants are made and placed, and what a change of the terrain does to the
// lots on it.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRFoundationOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRFoundationOccupant.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWCommandParameters.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"
#include "simulation/frame/VYRMakeByClass.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kPlacementSizeProperty = 0x27812810;
constexpr Uint32 kPlacementFoundationValueProperty = 0x88fcc3e3;
// Edge of one cell in metres. Dividing a height difference across a cell by it gives the tangent
// of the slope, which _OnTerrainHeightsChanged turns into an angle.
constexpr Float32 kPlacementCellSize = 16.0f;
constexpr Float32 kPlacementMinimumFoundation = 0.5f;
// An even orientation, so PlaceBuilding leaves the width and depth of the box as the exemplar
// gives them.
constexpr Sint32 kPlacementCommandOrientation = 2;
// How far the ground under a lot may move before the lot goes: 1 m down, 2 m up, and a slope
// steeper by 5 degrees.
constexpr Float32 kPlacementLowestRise = -1.0f;
constexpr Float32 kPlacementHighestRise = 2.0f;
// In radians, since it is compared with the difference of two arctangents.
constexpr Float32 kPlacementAngleLimit = 0.0872664675f;

// The exemplar of the key made the parent property set of the occupant; false when it does not
// load.
bool _PlacementBindExemplar(cIVYROccupant* occupant, const cKWPersistResourceKey& key,
                            cKWRefPtr<cIKWExemplar>& exemplar)
{
    cKWPersistResourceManagerPtr resources;
    if (!occupant || !resources ||
        !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar)
        return false;
    // Setting the parent is optional: an occupant without a property holder, or with one that
    // cannot inherit, still counts as bound. Callers read the exemplar itself after a true result,
    // so they depend on it being loaded and not on the parent being set.
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    if (properties &&
        properties->QueryInterface(kKWInheritingPropertyHolderIID, holder.AsPPVoid()) && holder)
        holder->SetParent(exemplar);
    return true;
}

// The result is borrowed: the reference taken by the query ends with this function, so the pointer
// relies on the one the caller holds through kind.
cIVYROccupant* _PlacementOccupantOf(cIKWUnknown* kind)
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!kind || !kind->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()))
        return nullptr;
    return occupant.get();
}

} // namespace

// Here x and z are world coordinates, while the same names in PlaceBuildingAtCell are cell
// numbers. Until the city and the occupant manager are both there, a known building id is enough
// for true.
bool cVYRBuildingDevelopmentSimulator::CanPlaceBuildingAt(Uint32 buildingId, Sint32 x, Sint32 z)
{
    if (!IsBuildingId(buildingId))
        return false;
    if (!mpOccupantManager || !mpCity)
        return true;
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    mpCity->WorldToCell(static_cast<Float32>(x), static_cast<Float32>(z), cellX, cellZ);
    // The same cell serves as both corners, so the search covers exactly one cell. The rest of the
    // building's footprint is not looked at.
    const Sint32 cell[2] = {cellX, cellZ};
    return mpOccupantManager->FindOccupantInCellRectOfType(cell, cell, kVYROccupantTypeBuilding) ==
           nullptr;
}

bool cVYRBuildingDevelopmentSimulator::PlaceBuildingAtCell(Uint32 buildingId, Sint32 x, Sint32 z,
                                                           Sint32 orientation)
{
    if (!mpCity)
        return false;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    // Fills x and z first, because the altitude below is read at that point. An altitude under 0
    // makes PlaceBuilding measure the footprint instead of using the value.
    mpCity->CellToWorld(x, z, position[0], position[2]);
    position[1] = mpTerrain ? mpTerrain->GetAltitude(position[0], position[2]) : 0.0f;
    return PlaceBuilding(buildingId, position, orientation) != nullptr;
}

cIVYRBuildingOccupant*
cVYRBuildingDevelopmentSimulator::PlaceBuildingForRequest(const sVYRDevelopmentSiteRequest& request)
{
    if (!mpCity)
        return nullptr;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    mpCity->CellToWorld(request.x, request.z, position[0], position[2]);
    position[1] = mpTerrain ? mpTerrain->GetAltitude(position[0], position[2]) : 0.0f;
    return PlaceBuilding(request.buildingId, position, static_cast<Sint32>(request.orientation));
}

// An id of 0 means the key the occupant already carries. The box set here is the unturned one;
// PlaceBuilding exchanges its sides afterwards, so calling this again on a turned building undoes
// that exchange.
bool cVYRBuildingDevelopmentSimulator::SetUpFromBuildingExemplar(cIVYRBuildingOccupant* building,
                                                                 Uint32 id)
{
    if (!building)
        return false;
    if (id == 0)
        id = building->GetBuildingKey();
    cKWPersistResourceKey key;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!GetBuildingKey(id, key) || !_PlacementBindExemplar(building->GetOccupant(), key, exemplar))
        return false;
    std::vector<Float32> size;
    GetPropertyFloat32Array(exemplar->GetPropertySet(), kPlacementSizeProperty, size);
    // A missing or short size property is filled up with zeros and extra values are dropped, so
    // the three reads below stay inside the vector.
    size.resize(3, 0.0f);
    const Float32 origin[3] = {0.0f, 0.0f, 0.0f};
    const Float32 extent[3] = {size[0], size[1], size[2]};
    building->SetBoundingBox(origin, extent);
    return true;
}

bool cVYRBuildingDevelopmentSimulator::SetUpFromFoundationExemplar(cIKWUnknown* kind, Uint32 id)
{
    cKWRefPtr<cIVYRFoundationOccupant> foundation;
    if (!kind || !kind->QueryInterface(kVYRFoundationOccupantIID, foundation.AsPPVoid()))
        return false;
    // PlaceFoundation stores the exemplar id as the owner ID, which is why that ID can stand in
    // for an id of 0.
    if (id == 0)
        id = foundation->GetOwnerID();
    cKWPersistResourceKey key;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!GetFoundationExemplarKey(id, key) ||
        !_PlacementBindExemplar(foundation->GetOccupant(), key, exemplar))
        return false;
    // The value is optional: without the property the foundation keeps the one it has, and the
    // setup still succeeds.
    Float32 value = 0.0f;
    if (GetPropertyFloat32(exemplar->GetPropertySet(), kPlacementFoundationValueProperty, value))
        foundation->SetAuxiliaryValue(value);
    return true;
}

// Binds the exemplar and reads nothing further from it. An id of 0 is replaced by the occupant's
// auxiliary ID before the key is looked up.
bool cVYRBuildingDevelopmentSimulator::SetUpFromType21Exemplar(cIKWUnknown* kind, Uint32 id)
{
    cIVYROccupant* occupant = _PlacementOccupantOf(kind);
    if (!occupant)
        return false;
    if (id == 0)
        occupant->GetAuxiliaryID(id);
    cKWPersistResourceKey key;
    cKWRefPtr<cIKWExemplar> exemplar;
    return GetType21ExemplarKey(id, key) && _PlacementBindExemplar(occupant, key, exemplar);
}

// The bound of 1.0e9 keeps both casts within Sint32, whose largest value is 2147483647; converting
// a float beyond that is undefined. Any step that fails gives null, and nothing has been inserted
// by then, as the insertion comes last.
cIVYRBuildingOccupant* cVYRBuildingDevelopmentSimulator::PlaceBuilding(Uint32 buildingId,
                                                                       const Float32 (&position)[3],
                                                                       Sint32 orientation)
{
    // A place that is no number cannot be turned into a cell.
    if (!std::isfinite(position[0]) || !std::isfinite(position[2]) ||
        std::fabs(position[0]) > 1.0e9f || std::fabs(position[2]) > 1.0e9f ||
        !CanPlaceBuildingAt(buildingId, static_cast<Sint32>(position[0]),
                            static_cast<Sint32>(position[2])))
        return nullptr;
    cKWRefPtr<cIVYRBuildingOccupant> building = VYRMakeByClass<cIVYRBuildingOccupant>(
        kVYRBuildingOccupantCID, kVYRBuildingOccupantIID, cVYRBuildingOccupant::Create);
    if (!building)
        return nullptr;
    building->SetBuildingKey(buildingId);
    if (!SetUpFromBuildingExemplar(building, buildingId))
        return nullptr;
    cIVYROccupant* occupant = building->GetOccupant();
    Float32 minimum[3];
    Float32 maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    // Orientations 1 and 3 are quarter turns, so the x and z sides change places. A box of 32 by
    // 10 by 16 becomes 16 by 10 by 32. This must come before the height is measured, because the
    // footprint is taken from these extents.
    if (orientation == 1 || orientation == 3)
    {
        std::swap(maximum[0], maximum[2]);
        std::swap(minimum[0], minimum[2]);
        building->SetBoundingBox(minimum, maximum);
    }
    Float32 y = position[1];
    if (y < 0.0f)
    {
        // The highest ground (or water) under the footprint.
        const Float32 halfX = (maximum[0] - minimum[0]) / 2;
        const Float32 halfZ = (maximum[2] - minimum[2]) / 2;
        const Float32 area[4] = {position[0] - halfX, position[2] - halfZ, position[0] + halfX,
                                 position[2] + halfZ};
        // For a turned box of 16 by 32 centred on (100, 100) the area runs from 92 to 108 in x and
        // from 84 to 116 in z. Without a lot developer the building stands at 0.
        y = mpLotDeveloper ? mpLotDeveloper->GetExtremeHeightInArea(area, false, true) : 0.0f;
    }
    occupant->SetPosition(position[0], y, position[2]);
    building->SetOrientation(orientation);
    // Key, exemplar, box, position and orientation are all set before Init, and Init comes before
    // the insertion, so the manager receives a finished occupant.
    occupant->Init();
    return InsertBuilding(building) ? building.get() : nullptr;
}

// Makes no check of the cell; PlaceBuilding has done that through CanPlaceBuildingAt, and a direct
// caller has to do it itself.
bool cVYRBuildingDevelopmentSimulator::InsertBuilding(cIVYRBuildingOccupant* building)
{
    if (!mpOccupantManager || !building)
        return false;
    return mpOccupantManager->InsertOccupant(building->GetOccupant(), 0);
}

bool cVYRBuildingDevelopmentSimulator::RemoveBuilding(cIVYRBuildingOccupant* building)
{
    if (!mpOccupantManager || !building)
        return false;
    return mpOccupantManager->RemoveOccupant(building->GetOccupant(), true, 0);
}

cIVYROccupant* cVYRBuildingDevelopmentSimulator::PlaceFoundation(Uint32 exemplarId, Uint32 kind,
                                                                 const Float32 (&position)[3],
                                                                 Float32 width, Float32 depth,
                                                                 Uint32 rotation,
                                                                 Float32 baseHeight)
{
    if (!mpOccupantManager)
        return nullptr;
    cKWRefPtr<cIVYRFoundationOccupant> foundation = VYRMakeByClass<cIVYRFoundationOccupant>(
        kVYRFoundationOccupantCID, kVYRFoundationOccupantIID, cVYRFoundationOccupant::Create);
    if (!foundation)
        return nullptr;
    foundation->SetOwnerID(exemplarId);
    if (!SetUpFromFoundationExemplar(foundation, exemplarId))
        return nullptr;
    const Sint32 lastX = static_cast<Sint32>(mCellCountX) - 1;
    const Sint32 lastZ = static_cast<Sint32>(mCellCountZ) - 1;
    // Multiplying by 0.0625 divides by the 16 m cell. The half metre taken off each side keeps an
    // edge lying on a cell border out of the next cell: centre 40 and width 16 give 32.5 and 47.5,
    // both cell 2, where a plain 48 would give cell 3.
    const auto cell = [](Float32 world) { return static_cast<Sint32>(world * 0.0625f); };
    KWRect cells{cell(position[0] - width / 2 + 0.5f), cell(position[2] - depth / 2 + 0.5f),
                 cell(position[0] + width / 2 - 0.5f), cell(position[2] + depth / 2 - 0.5f)};
    // Only the cells used for measuring are cut to the city. The foundation keeps its full width,
    // depth and position.
    cells.left = std::max(cells.left, 0);
    cells.top = std::max(cells.top, 0);
    cells.right = std::min(cells.right, lastX);
    cells.bottom = std::min(cells.bottom, lastZ);
    Float32 top = position[1];
    if (top < 0.0f)
        top = mpLotDeveloper ? mpLotDeveloper->GetExtremeHeight(cells, false, true) : 0.0f;
    if (baseHeight < 0.0f)
        baseHeight = mpLotDeveloper ? mpLotDeveloper->GetExtremeHeight(cells, true, true) : 0.0f;
    // Level ground, or a base above the top, still gives a foundation with some height: top 270
    // and base 270 give 0.5, while top 275 and base 270 give 5.
    const Float32 height = std::max(top - baseHeight, kPlacementMinimumFoundation);
    cIVYROccupant* occupant = foundation->GetOccupant();
    occupant->SetPosition(position[0], top, position[2]);
    foundation->SetSize(width, height, depth);
    foundation->SetVariant(static_cast<Sint8>(kind));
    foundation->SetRotation(static_cast<Sint32>(rotation));
    occupant->Init();
    return mpOccupantManager->InsertOccupant(occupant, 0) ? occupant : nullptr;
}

void cVYRBuildingDevelopmentSimulator::_OnPlaceBuildingCommand(cIKWMessage& message)
{
    // The parameters are the building id, then x and z in world coordinates. A missing block or
    // fewer than three parameters ends the command without placing anything.
    const auto* input = message.GetDataAs<cKWCommandParameters>(1);
    if (!input || input->GetParameterCount() < 3 || !mpCity)
        return;
    Uint32 id = 0;
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    // A placement needs a building and a place inside the city.
    if (!input->GetParameter(0).GetUint32(id) || !input->GetParameter(1).GetFloat32(x) ||
        !input->GetParameter(2).GetFloat32(z) || !mpCity->IsPointInCity(x, z))
        return;
    // The height of -1 asks PlaceBuilding to find the highest ground under the footprint.
    const Float32 position[3] = {x, -1.0f, z};
    PlaceBuilding(id, position, kPlacementCommandOrientation);
}

void cVYRBuildingDevelopmentSimulator::_OnTerrainHeightsChanged(cIKWMessage& message)
{
    if (!mpLotManager)
        return;
    // The first index sits in the upper 16 bits and the last in the lower 16. The range is widened
    // by one at its start and cut to the grid: 0x00050007 with 64 cells gives 4 to 7, and
    // 0x00000040 gives 0 to 63. A range wholly past the edge, such as 70 to 72, comes out as 69 to
    // 63 and is refused.
    const auto range = [](Uint32 packed, Uint32 count, Sint32& first, Sint32& last)
    {
        first = static_cast<Sint32>(packed >> 16) - 1;
        last = static_cast<Sint32>(packed & 0xffff);
        first = std::max(first, 0);
        if (last >= static_cast<Sint32>(count))
            last = static_cast<Sint32>(count) - 1;
        return last >= first;
    };
    Sint32 x1 = 0, x2 = 0, z1 = 0, z2 = 0;
    if (!range(message.GetData(1), mCellCountX, x1, x2) ||
        !range(message.GetData(2), mCellCountZ, z1, z2))
        return;
    const Uint32 kind = message.GetData(4);
    cVYRLotRefList lots;
    mpLotManager->GetLotsInRect(lots, x1, z1, x2, z2, false);
    // Kinds other than 1, 2 and 3 never cost a lot its building: each lot found is refitted,
    // however far the ground moved.
    if (kind < 1 || kind > 3)
    {
        for (const cKWRefPtr<cIVYRLot>& lot : lots)
            if (lot && mpLotDeveloper)
                mpLotDeveloper->RefitLot(lot, kind);
        return;
    }
    // Lots are gathered first and demolished in one call after the loop, which yields a single
    // total cost.
    cVYRLotRefList demolished;
    for (const cKWRefPtr<cIVYRLot>& lot : lots)
    {
        if (!lot)
            continue;
        Float32 centre[3];
        lot->GetCenter(centre);
        const Float32 ground = mpTerrain ? mpTerrain->GetAltitude(centre[0], centre[2]) : 0.0f;
        // Positive when the ground now lies above the elevation stored in the lot. It has to be
        // read before RefitLot is called for that lot.
        const Float32 rise = ground - lot->GetElevation();
        const Float32 measured = mpLotDeveloper ? mpLotDeveloper->GetLotSlope(lot, false) : 0.0f;
        // Slopes are compared as angles, and only a steeper one counts, since a flatter one gives
        // a negative difference. For a lot stored as level, a measured 1.3 is about 0.081 radians
        // and stays, while 1.5 is about 0.093 and does not.
        const bool stays =
            rise >= kPlacementLowestRise && rise <= kPlacementHighestRise &&
            std::atan(measured / kPlacementCellSize) - std::atan(lot->GetSlope() / kPlacementCellSize) <=
                kPlacementAngleLimit;
        if (stays)
        {
            if (mpLotDeveloper)
                mpLotDeveloper->RefitLot(lot, kind);
        }
        else if (lot->HasBuilding())
            demolished.push_back(lot);
        // The zone manager gives no area operation over a lot's rectangle.
    }
    // Without the demolition subsystem the gathered lots stay standing and nothing is charged.
    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    if (demolished.empty() || !demolition)
        return;
    // Filled by DemolishLots through the pointer, so the budget can be charged only after that
    // call.
    Sint64 cost = 0;
    demolition->DemolishLots(true, &demolished, 0, 0, false, nullptr, &cost, nullptr);
    // A tool's change is the player's own doing and costs nothing.
    if (kind != 3 && cost > 0)
        if (auto* budget =
                VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator))
            budget->SpendFunds(cost);
}
