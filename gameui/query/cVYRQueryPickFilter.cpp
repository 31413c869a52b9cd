/*
 * Decides whether an occupant under the cursor may be picked, from a table with a row per occupant
 * type and a column per use. IsOccupantIncluded finds the row by the occupant's type, the filter's
 * kind selects the column, and QueryTakes turns that entry into yes or no, asking the occupant
 * itself where the type alone does not settle it. A type without a row is refused under every
 * kind.
 */
#include "gameui/query/cVYRQueryPickFilter.h"

#include "city/cIVYRLandfillOccupant.h"
#include "city/cIVYROccupant.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/cKWRefPtr.h"

namespace
{

// How a filter takes an occupant of one type.
enum class eQueryTake : Uint8
{
    kNever,
    kAlways,
    kNamed,
    kTrafficNetwork,
    kGroupProp,
};

// The first row of a type decides, so a second row for the same type would never be reached.
struct sQueryTakeRow
{
    Uint32 type;
    eQueryTake query;
    eQueryTake traffic;
    eQueryTake automaton;
    eQueryTake groupProp;
};

// The click filter is the query filter less the excluded occupants.
constexpr sQueryTakeRow kQueryTakeTable[] = {
    {kVYROccupantTypeBuilding, eQueryTake::kAlways, eQueryTake::kAlways, eQueryTake::kNever,
     eQueryTake::kNever},
    {kVYROccupantTypePowerPole, eQueryTake::kAlways, eQueryTake::kNever, eQueryTake::kNever,
     eQueryTake::kNever},
    {kVYROccupantTypeLandfill, eQueryTake::kAlways, eQueryTake::kNever, eQueryTake::kNever,
     eQueryTake::kNever},
    {kVYROccupantTypeNetwork, eQueryTake::kAlways, eQueryTake::kTrafficNetwork,
     eQueryTake::kNever, eQueryTake::kNever},
    {kVYROccupantTypeFlora, eQueryTake::kNamed, eQueryTake::kNever, eQueryTake::kNever,
     eQueryTake::kNever},
    {kVYROccupantTypeProp, eQueryTake::kNamed, eQueryTake::kNever, eQueryTake::kNever,
     eQueryTake::kGroupProp},
    {kVYROccupantTypePedestrian, eQueryTake::kNever, eQueryTake::kNever, eQueryTake::kAlways,
     eQueryTake::kNever},
    {kVYROccupantTypeVehicle, eQueryTake::kNever, eQueryTake::kNever, eQueryTake::kAlways,
     eQueryTake::kNever},
};

// Only the presence of the property counts, not its value; an occupant without a property holder
// counts as lacking it.
bool QueryHasProperty(cIVYROccupant* occupant, Uint32 id)
{
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    return properties && properties->GetProperty(id) != nullptr;
}

bool QueryTakes(eQueryTake take, cIVYROccupant* occupant)
{
    switch (take)
    {
        case eQueryTake::kAlways:
            return true;
        case eQueryTake::kNamed:
            return QueryHasProperty(occupant, kVYRPropertyNameKey);
        case eQueryTake::kTrafficNetwork:
        {
            // A piece passes when one of its network types is in the mask: type 0 alone (0x1)
            // does, type 4 alone (0x10) does not, since 0x1fcf has bits 4 and 5 clear.
            cKWRefPtr<cIVYRNetworkOccupant> network;
            return occupant->QueryInterface(kVYRNetworkOccupantIID, network.AsPPVoid()) &&
                   network && network->HasAnyFlag(cVYRQueryPickFilter::kTrafficNetworks);
        }
        case eQueryTake::kGroupProp:
            return occupant->IsInGroup(0x5002) || occupant->IsInGroup(0x5003);
        case eQueryTake::kNever:
            break;
    }
    return false;
}

} // namespace

bool cVYRQueryPickFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant)
        return false;
    // This comes before the table, so it overrides even kAlways: an excluded building is still
    // taken by kQuery but not by kClick.
    if (mKind == kClick && QueryHasProperty(occupant, kVYRPropertyQueryExcluded))
        return false;
    const Uint32 type = occupant->GetOccupantType();
    for (const sQueryTakeRow& row : kQueryTakeTable)
    {
        if (row.type != type)
            continue;
        switch (mKind)
        {
            case kQuery:
            case kClick:
                return QueryTakes(row.query, occupant);
            case kTraffic:
                return QueryTakes(row.traffic, occupant);
            case kAutomaton:
                return QueryTakes(row.automaton, occupant);
            case kGroupProp:
                return QueryTakes(row.groupProp, occupant);
        }
    }
    return false;
}
