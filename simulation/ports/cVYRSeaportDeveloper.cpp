/*
 * Runs the seaports on top of the shared port developer, adding three things: a map of which water
 * reaches the city edge, the exchange of capacity and usage with the traffic simulator, and the
 * shaping of terrain under a new port. The map is built at start and again after a long terrain
 * operation. Adding a port or rebuilding the map through a message sets a pending flag, and the
 * next usage update then checks each port's sea access, marks those without it and notifies the
 * advisors.
 */
#include "simulation/ports/cVYRSeaportDeveloper.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kSeaportEvents[] = {kVYRZurNewMonth};
constexpr Uint32 kSeaportMessages[] = {kMessageStateChanged, kVYRMessagePostCityInit,
                                       kVYRMessageInsertOccupant, kVYRMessageGrowSeaport,
                                       kVYRMessageLongTerrainOperationEnd};
constexpr Uint32 kSeaportNameInstance = 0xca493af3;
// Capacity is written and usage is read under this same kind, so both calls to the traffic
// simulator must keep using it.
constexpr Uint32 kSeaportTripKind = 3;
constexpr Uint32 kSeaportMarkerProperty = 0xc98204b8;

} // namespace

cVYRSeaportDeveloper::cVYRSeaportDeveloper()
    : cVYRPortFront(0xea29ad92, 12, 0xea3e904a, 0x4a4155ab, 0x1509)
{
}

cVYRSeaportDeveloper::~cVYRSeaportDeveloper() = default;

cIKWUnknown* cVYRSeaportDeveloper::Create()
{
    return static_cast<cIVYRSeaportDeveloper*>(new cVYRSeaportDeveloper());
}

void cVYRSeaportDeveloper::_OnInit()
{
    LoadTuning();
    mRegistrations.AddZurEvents(kSeaportEvents, "cVYRPortDeveloper", 2);
    mRegistrations.AddMessages(kSeaportMessages);
    _TakeDepartment(kSeaportNameInstance);
    // The map is a snapshot: later changes to the water show only after DoMessage rebuilds it at
    // the end of a long terrain operation.
    BuildAccessMap();
}

// Returns the water bit together with the edge bits, and 0 for land or outside the map. Enclosed
// water is therefore nonzero too, and a caller asking about the sea must mask with kEdgeBits.
Uint8 cVYRSeaportDeveloper::GetSeaAccess(Sint32 x, Sint32 z)
{
    // The negative tests come first because the casts to unsigned would otherwise be the only
    // guard on a signed coordinate.
    if (x < 0 || z < 0 || static_cast<Uint32>(x) >= mWidth || static_cast<Uint32>(z) >= mHeight)
        return 0;
    return mAccess[static_cast<size_t>(z) * mWidth + x];
}

// Spreads one edge's bit through connected water, using an explicit stack so that a large sea
// cannot exhaust the call stack. The bit doubles as the visited mark, so it must be a single bit
// distinct from kWater.
void cVYRSeaportDeveloper::_Fill(Sint32 x, Sint32 z, Uint8 bit)
{
    // Four neighbours, over the water cells that lack the bit.
    std::vector<std::pair<Sint32, Sint32>> open{{x, z}};
    while (!open.empty())
    {
        // Copied rather than referenced, since pop_back destroys the entry.
        const auto [cx, cz] = open.back();
        open.pop_back();
        if (cx < 0 || cz < 0 || static_cast<Uint32>(cx) >= mWidth ||
            static_cast<Uint32>(cz) >= mHeight)
            continue;
        Uint8& cell = mAccess[static_cast<size_t>(cz) * mWidth + cx];
        if (!(cell & kWater) || (cell & bit))
            continue;
        cell |= bit;
        // Neighbours are pushed unchecked; the tests after the pop drop those off the map, on land
        // or already reached, including cells pushed twice.
        open.insert(open.end(), {{cx + 1, cz}, {cx - 1, cz}, {cx, cz + 1}, {cx, cz - 1}});
    }
}

// Marks the water cells, then floods inward from each of the four edges, so a cell ends up with
// one bit for every edge its water connects to. Without a terrain the previous map stays as it
// was.
void cVYRSeaportDeveloper::BuildAccessMap()
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain)
        return;
    mWidth = terrain->GetCellCountX();
    mHeight = terrain->GetCellCountZ();
    // Old contents must be cleared because the fill only adds bits; water that has since been cut
    // off would otherwise keep its access.
    mAccess.assign(static_cast<size_t>(mWidth) * mHeight, 0);
    for (Uint32 z = 0; z < mHeight; ++z)
        for (Uint32 x = 0; x < mWidth; ++x)
            if (terrain->CellHasWater(x, z))
                mAccess[static_cast<size_t>(z) * mWidth + x] = kWater;
    mbEdgeWater = false;
    if (mWidth == 0 || mHeight == 0)
        return;
    const Sint32 lastX = static_cast<Sint32>(mWidth) - 1;
    const Sint32 lastZ = static_cast<Sint32>(mHeight) - 1;
    struct sEdge
    {
        bool alongX;
        Sint32 fixed;
        Uint8 bit;
    };
    // The bits are 1 for z = 0, 8 for the last z, 2 for x = 0 and 4 for the last x. A corner cell
    // lies on two edges and can start a fill for both.
    const sEdge edges[] = {{true, 0, 1}, {true, lastZ, 8}, {false, 0, 2}, {false, lastX, 4}};
    for (const sEdge& edge : edges)
    {
        bool previous = false;
        const Sint32 length =
            edge.alongX ? static_cast<Sint32>(mWidth) : static_cast<Sint32>(mHeight);
        for (Sint32 i = 0; i < length; ++i)
        {
            const Sint32 x = edge.alongX ? i : edge.fixed;
            const Sint32 z = edge.alongX ? edge.fixed : i;
            const bool water = (mAccess[static_cast<size_t>(z) * mWidth + x] & kWater) != 0;
            // Neighbouring water cells along an edge are connected, so one fill at the start of
            // each run is enough. With water at 3, 4, 5 and 9, fills start at 3 and 9; if the
            // first already reached 9, the second ends at once.
            if (water && !previous)
            {
                _Fill(x, z, edge.bit);
                mbEdgeWater = true;
            }
            previous = water;
        }
    }
}

// One cell under the lot whose water connects to any edge is enough. Only water cells carry edge
// bits, so the lot itself must cover such water; lying beside it does not count.
bool cVYRSeaportDeveloper::HasSeaAccess(cIVYRLot* lot)
{
    if (!lot)
        return false;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot->GetCellRect(x1, z1, x2, z2);
    // Both corners of the rectangle are included in the scan.
    for (Sint32 x = x1; x <= x2; ++x)
        for (Sint32 z = z1; z <= z2; ++z)
            if (GetSeaAccess(x, z) & kEdgeBits)
                return true;
    return false;
}

void cVYRSeaportDeveloper::_SetTrafficCapacity(cVYRPortRecord& record)
{
    auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    const cVYRPortLevel* level = record.stage ? record.stage->GetLevel(record.level) : nullptr;
    cIVYRLot* lot = ResolveLot(record);
    if (!traffic || !level || !lot)
        return;
    // The simulator is given the funded capacity, not the nominal one: a level of 1000 with 150
    // funded of 200 required is set to 750.
    traffic->SetLotTrafficFigure(lot, kSeaportTripKind,
                                 static_cast<Sint32>(FundedCapacity(level->capacity)));
}

Uint32 cVYRSeaportDeveloper::_GetPortUsage(cVYRPortRecord& record)
{
    const auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    cIVYRLot* lot = ResolveLot(record);
    return traffic && lot ? traffic->GetLotValue(lot, kSeaportTripKind) : 0;
}

void cVYRSeaportDeveloper::_OnPortGrown(cVYRPortRecord& record)
{
    _SetTrafficCapacity(record);
}

void cVYRSeaportDeveloper::_OnPortAdded(cVYRPortRecord& record)
{
    // A new lot gets its capacity at once, while the sea access check waits for the next
    // _UpdatePortUsage.
    _SetTrafficCapacity(record);
    mbCheckPending = true;
    _ApplyShape(record);
}

// Sets terrain heights under the lot from the stage's grid, turned to match the lot's facing.
// Nothing is changed when the stage has no grid or its size does not fit the lot.
void cVYRSeaportDeveloper::_ApplyShape(cVYRPortRecord& record)
{
    auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    cIVYRLot* lot = ResolveLot(record);
    // Facings above 3 are refused because the selections below would treat them as 3.
    if (!terrain || !lot || !record.stage || record.stage->shape.empty() || lot->GetFacing() > 3)
        return;
    const std::vector<std::vector<Float32>>& grid = record.stage->shape;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot->GetCellRect(x1, z1, x2, z2);
    const Sint32 w = x2 - x1;
    const Sint32 d = z2 - z1;
    const Sint32 rows = static_cast<Sint32>(grid.size());
    const Sint32 columns = static_cast<Sint32>(grid[0].size());
    // Comparing areas rather than sides lets one grid serve both orientations: 3 rows of 2 match a
    // 3 by 2 lot and, after a quarter turn, a 2 by 3 one. The 64-bit products avoid overflow.
    if (static_cast<Sint64>(rows) * columns != static_cast<Sint64>(w) * d)
        return;
    for (Sint32 i = 0; i < w; ++i)
        for (Sint32 j = 0; j < d; ++j)
        {
            // A quarter turn per orientation step.
            const Uint8 facing = lot->GetFacing();
            // With that 3-row grid, a lot of w = 2 and d = 3 at facing 1 takes row 2, column 1 for
            // i = 0, j = 2.
            const Sint32 row = facing == 0   ? i
                               : facing == 1 ? j
                               : facing == 2 ? w - 1 - i
                                             : d - 1 - j;
            const Sint32 column = facing == 0   ? j
                                  : facing == 1 ? w - 1 - i
                                  : facing == 2 ? d - 1 - j
                                                : i;
            // Equal areas do not prove equal sides: a 2 by 6 grid passes for a 3 by 4 lot, and
            // this test skips the positions that fall outside it.
            if (row < rows && column < columns && x1 + i >= 0 && z1 + j >= 0)
                terrain->SetVertexAltitude(static_cast<Uint32>(x1 + i), static_cast<Uint32>(z1 + j),
                                           grid[row][column]);
        }
}

// Only notifies; the growth itself happens when DoMessage receives the message of this same type.
void cVYRSeaportDeveloper::_OnPortCanGrow(cVYRPortRecord&)
{
    _NotifyAdvisors(kVYRMessageGrowSeaport);
}

void cVYRSeaportDeveloper::_UpdatePortUsage()
{
    // Repeated on every update, pending check or not, so that a change in funding reaches the
    // traffic simulator.
    for (const auto& record : GetPorts())
        _SetTrafficCapacity(*record);
    if (!mbCheckPending)
        return;
    // Clearing the flag makes this one check per request, so a badly placed port is not reported
    // again on each update, only after another port is added or the terrain changes.
    mbCheckPending = false;
    auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    bool lacking = false;
    for (const auto& record : GetPorts())
    {
        cIVYRLot* lot = ResolveLot(*record);
        if (!lot || HasSeaAccess(lot))
            continue;
        // Set before the props are looked up, so the advisors are still notified when no marker
        // can be found.
        lacking = true;
        // The marker stands on the lot, one of the props its configuration places.
        cVYROccupantRefList found;
        if (!props || !props->GetLotProps(found, lot))
            continue;
        for (const auto& prop : found)
        {
            const cIKWPropertyHolder* set = prop->GetPropertyHolder();
            cKWRefPtr<cIVYRPropOccupant> marker;
            if (prop->GetOccupantType() == kVYROccupantTypeProp && set &&
                set->HasProperty(kSeaportMarkerProperty) &&
                prop->QueryInterface(kVYRPropOccupantIID, marker.AsPPVoid()) && marker)
                marker->SetState(1);
        }
    }
    if (lacking)
    {
        // Counts passes that found a problem, not ports: three ports without access in one pass
        // add 1.
        ++mBadLocationReports;
        _NotifyAdvisors(kVYRMessageSeaportBadLocation);
    }
}

bool cVYRSeaportDeveloper::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageGrowSeaport:
            GrowAllPorts();
            break;
        case kVYRMessageLongTerrainOperationEnd:
            BuildAccessMap();
            // Existing ports may have gained or lost their water, so they are checked against the
            // new map at the next usage update.
            mbCheckPending = true;
            break;
        default:
            DoPortMessage(message);
            break;
    }
    // True is returned for every message, null and unhandled ones included; the result of
    // DoPortMessage is not passed on.
    return true;
}
