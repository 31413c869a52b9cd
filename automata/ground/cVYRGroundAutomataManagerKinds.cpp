// How the ground managers classify their automata and traffic kinds: the category and group of
// a kind, the network a kind spawns on, the spawn density near attractions and the cells an
// automaton may wander into.
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/VYRGroundKinds.h"
#include "automata/ground/cIVYRGroundAutomaton.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "city/cIVYROccupant.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

namespace
{

// These are the groups that count as plain rail. Subway, light rail and monorail groups are
// matched by their own predicates, so IsTrackGroup has to join all four tests.
constexpr Uint32 kRailGroups[] = {0x00004005, 0x00004201, 0x00004203, 0x00004215,
                                  0x00004216, 0x00004230, 0x00004233};

bool InGroup(cIVYROccupant* occupant, std::initializer_list<Uint32> groups)
{
    for (const Uint32 group : groups)
        if (occupant->IsInGroup(group))
            return true;
    return false;
}

bool IsSubwayGroup(Uint32 group)
{
    return group == 0x00004208 || group == 0x00004217;
}

// The cell record flag that lets automata leave the network there.
constexpr Uint32 kOpenCellFlag = 0x200000;

} // namespace

// An automaton counts by the type of its occupant. A null automaton, or one without an occupant,
// is treated as type 0.
bool IsGroundAutomaton(cIVYRAutomaton* automaton)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    const Uint32 type = occupant ? occupant->GetOccupantType() : 0;
    return type == kVYRVehicleOccupantType || type == kVYRPedestrianOccupantType;
}

bool IsTrackGroup(Uint32 group)
{
    return std::find(std::begin(kRailGroups), std::end(kRailGroups), group) !=
               std::end(kRailGroups) ||
           IsSubwayGroup(group) || IsLightRailGroup(group) || IsMonorailGroup(group);
}

bool IsLightRailGroup(Uint32 group)
{
    return group == 0x0000422c || group == 0x0000422d;
}

bool IsMonorailGroup(Uint32 group)
{
    return group == 0x0000422e || group == 0x0000422f;
}

// The order matters: IsTrackGroup also accepts the three special families, so testing it first
// would file a monorail group as plain rail. 0x0000422e gives monorail, 0x00004215 falls through
// to rail, and a group that is no track at all gives 0.
Uint32 TrackCategory(Uint32 group)
{
    if (IsMonorailGroup(group))
        return kVYRGroundCategoryMonorail;
    if (IsLightRailGroup(group))
        return kVYRGroundCategoryLightRail;
    if (IsSubwayGroup(group))
        return kVYRGroundCategorySubway;
    return IsTrackGroup(group) ? kVYRGroundCategoryRail : 0;
}

bool cVYRGroundAutomataManager::RemoveAutomaton(cIVYRAutomaton* automaton, bool immediately)
{
    const bool removed = cVYRAutomataManager::RemoveAutomaton(automaton, immediately);
    // The followers are relinked whatever the base removal returned.
    ReplaceAutomatonAhead(automaton);
    return removed;
}

Uint32 cVYRGroundAutomataManager::GetCategory(cIVYRAutomaton* automaton) const
{
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (automaton)
        automaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid());
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    // Without the ground interface, the rail property or an occupant, the groups are not looked at
    // and the manager's own category stands.
    if (!ground || !ground->IsRailAutomaton() || !occupant)
        return mDefaultCategory;
    if (InGroup(occupant, {0x0000422f, 0x0000422e}))
        return kVYRGroundCategoryMonorail;
    if (InGroup(occupant, {0x0000422d, 0x0000422c}))
        return kVYRGroundCategoryLightRail;
    if (InGroup(occupant, {0x00004208, 0x00004217}))
        return kVYRGroundCategorySubway;
    // A rail automaton in none of the special groups ends here, so a new rail family needs a test
    // of its own above.
    return kVYRGroundCategoryRail;
}

// SpawnOnPieceByKind compares this result with automaton classes 1 and 2 to decide which spawn
// layers count toward a class. Changing a mapping therefore changes which layers share one running
// average and target.
Uint32 cVYRGroundAutomataManager::KindToCategory(Uint32 kind) const
{
    switch (kind)
    {
        case 4:
        case 5:
            return kVYRGroundCategoryRail;
        case 6:
            return kVYRGroundCategorySubway;
        case 9:
            return kVYRGroundCategoryLightRail;
        case 10:
            return kVYRGroundCategoryMonorail;
        default:
            return mDefaultCategory;
    }
}

Uint32 cVYRGroundAutomataManager::KindToGroup(Uint32 kind) const
{
    switch (kind)
    {
        case 2:
            return 0x00004200;
        case 3:
            return 0x00004204;
        case 4:
            return 0x00004215;
        case 5:
            return 0x00004216;
        case 6:
            return 0x00004217;
        case 8:
            return 0x00004102;
        case 9:
            return 0x0000422c;
        case 10:
            return 0x0000422e;
        default:
            return mDefaultGroup;
    }
}

bool cVYRGroundAutomataManager::MayEnterCell(cIVYRAutomaton*, Sint32 x, Sint32 z,
                                             Uint32 direction) const
{
    // A direction of 4 or more leaves the coordinates alone, so the cell itself is tested instead
    // of a neighbour.
    if (direction < 4)
    {
        x += kVYRNetworkSideDX[direction];
        z += kVYRNetworkSideDZ[direction];
    }
    // Outside the city the map has no record either.
    cIVYRTrafficNetworkMap* map = _Map();
    const cVYRTrafficMapPiece* record = map ? map->GetCellPiecesChecked(x, z) : nullptr;
    // No map, no record and no occupant in the record all permit entry. Only a network piece
    // without the open flag refuses it.
    return !record || !record->occupant || record->occupant->HasAnyFlag(kOpenCellFlag);
}

Float32 cVYRGroundAutomataManager::GetDensityFactor(cIVYROccupant* occupant, Uint32) const
{
    if (!mAttractionOn)
        return 1.0f;
    const Float32 attraction =
        mControllerManager ? mControllerManager->GetTotalAttraction(occupant) : 0.0f;
    // Each point of attraction takes one percent off, then the cap applies: 0 gives 1.0 and is cut
    // to 0.5, 80 gives 0.2, and 100 or more gives 0.
    const Float32 factor = 1.0f - 0.01f * attraction;
    // A non-finite attraction spawns nothing rather than everything.
    return factor > 0.0f ? std::min(factor, 0.5f) : 0.0f;
}

// The sign of the scale only selects the orientation, and its size multiplies. With a scale of -2
// and a density factor of 0.5, out[0][1] is turnTable[1][0] times 1.0.
void cVYRGroundAutomataManager::GetDensityMatrix(cIVYROccupant* occupant,
                                                 const cVYRTrafficMapPiece& record, Float32 scale,
                                                 Float32 (&out)[4][4]) const
{
    const Float32 factor = GetDensityFactor(occupant, 7);
    const bool transposed = scale < 0.0f;
    const Float32 size = transposed ? -scale : scale;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] =
                (transposed ? record.turnTable[j][i] : record.turnTable[i][j]) * factor * size;
}

Sint32 cVYRGroundAutomataManager::FindNetworkType(const cVYRTrafficMapPiece& record,
                                                  Uint32 kind) const
{
    // The order is the priority: a piece that carries both an avenue and a street is reported as
    // an avenue. SpawnOnPieceByKind picks the tuning statistics by this result, so reordering the
    // list changes the target such a piece is held to.
    static constexpr Uint32 kRoadTypes[] = {kVYRNetworkHighway, kVYRNetworkAvenue, kVYRNetworkRoad,
                                            kVYRNetworkStreet};
    static constexpr Uint32 kRailTypes[] = {kVYRNetworkRail};
    static constexpr Uint32 kSubwayTypes[] = {kVYRNetworkSubway};
    std::span<const Uint32> types;
    if (kind == 1 || kind == 2)
        types = kRoadTypes;
    else if (kind == 3)
        types = kRailTypes;
    else if (kind == 4)
        types = kSubwayTypes;
    // A kind outside 1 to 4 leaves the span empty and also ends in -1, which SpawnOnPieceByKind
    // takes as a reason to skip the class.
    if (!record.occupant)
        return -1;
    for (const Uint32 type : types)
        if (record.occupant->CarriesNetworkType(type))
            return static_cast<Sint32>(type);
    return -1;
}
