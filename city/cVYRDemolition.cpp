#include "city/cVYRDemolition.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cVYRDefaultOccupantFilter.h"
#include "city/cVYRDemolitionOccupantFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/KWRect.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr cKWPersistResourceKey kDemolitionEffectTuningKey(kKWExemplarType, 0x690f693f, 0x2a8a09ca);
constexpr cKWPersistResourceKey kDemolitionCostTuningKey(kKWExemplarType, 0xe7e2c2db, 0xe8da7677);
constexpr Uint32 kDemolitionMediumOccupantProperty = 0x6a8a09d2;
constexpr Uint32 kDemolitionLargeOccupantProperty = 0x6a8a09d3;
constexpr Uint32 kDemolitionMediumAreaProperty = 0x6a8a09d4;
constexpr Uint32 kDemolitionLargeAreaProperty = 0x6a8a09d5;
constexpr Uint32 kDemolitionLotCellCostProperty = 0x2ab845e7;
constexpr Uint8 kDemolitionMarkedFlag = 0x40;
constexpr Float32 kDemolitionCellSize = 16.0f;

sVYRDemolitionTuning& _DemolitionTuning()
{
    static sVYRDemolitionTuning tuning;
    return tuning;
}

// The exemplar's property set, or null; the exemplar is kept alive by the caller's pointer.
const cIKWPropertyHolder* _DemolitionTuningSet(const cKWPersistResourceKey& key,
                                               cKWRefPtr<cIKWExemplar>& exemplar)
{
    cKWPersistResourceManagerPtr resources;
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        return nullptr;
    return exemplar->GetPropertySet();
}

} // namespace

cIKWUnknown* cVYRDemolition::Create()
{
    return static_cast<cIVYRDemolition*>(new cVYRDemolition());
}

cVYRDemolition::~cVYRDemolition()
{
    Shutdown();
}

bool cVYRDemolition::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRDemolitionIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRDemolition*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRDemolition::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRDemolition::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->AddTarget(static_cast<cIKWMessageTarget*>(this), kKWMessageExemplarChanged);
    mpCity = VYRGetCity();
    mCellsX = mpCity ? mpCity->GetCellCountX() : 0;
    mCellsZ = mpCity ? mpCity->GetCellCountZ() : 0;
    mpOccupantManager =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    // Waits for simulation/: the lot tracker of the building development simulator (its
    // operation 36), told of every demolished lot.
    mpFilter = new cVYRDemolitionOccupantFilter();
    LoadTuning();
    return true;
}

bool cVYRDemolition::Shutdown()
{
    if (!mbInitialized)
        return true;
    mpFilter.Reset();
    mpOccupantManager.Reset();
    mpCity.Reset();
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kKWMessageExemplarChanged);
    mbInitialized = false;
    return true;
}

void cVYRDemolition::LoadTuning()
{
    sVYRDemolitionTuning& tuning = _DemolitionTuning();
    cKWRefPtr<cIKWExemplar> exemplar;
    if (const cIKWPropertyHolder* set = _DemolitionTuningSet(kDemolitionEffectTuningKey, exemplar))
    {
        GetPropertyUint32(set, kDemolitionMediumOccupantProperty, tuning.mediumOccupantEffectSize);
        GetPropertyUint32(set, kDemolitionLargeOccupantProperty, tuning.largeOccupantEffectSize);
        GetPropertyUint32(set, kDemolitionMediumAreaProperty, tuning.mediumAreaEffectCount);
        GetPropertyUint32(set, kDemolitionLargeAreaProperty, tuning.largeAreaEffectCount);
    }
    if (const cIKWPropertyHolder* set = _DemolitionTuningSet(kDemolitionCostTuningKey, exemplar))
        GetPropertyUint32(set, kDemolitionLotCellCostProperty, tuning.lotCellCost);
}

const sVYRDemolitionTuning& cVYRDemolition::GetTuning()
{
    return _DemolitionTuning();
}

Uint32 cVYRDemolition::GetAreaEffectSizeClass(Uint32 count)
{
    const sVYRDemolitionTuning& tuning = _DemolitionTuning();
    if (count > tuning.largeAreaEffectCount)
        return 2;
    return count > tuning.mediumAreaEffectCount ? 1 : 0;
}

bool cVYRDemolition::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kKWMessageExemplarChanged)
        LoadTuning();
    return true;
}

bool cVYRDemolition::DemolishOccupant(bool execute, cIVYROccupant* occupant, Uint32, Uint32 flags,
                                      Sint64* cost, bool, std::vector<cKWRefPtr<cIVYROccupant>>*)
{
    if (!occupant || (occupant->TestFlags(kDemolitionMarkedFlag) && (flags & kRefuseMarked)))
        return false;
    Sint64 price = 0;
    bool result = false;
    const auto remove = [&](bool held)
    {
        result = !execute || !held ||
                 (mpOccupantManager && mpOccupantManager->RemoveOccupant(occupant, true, 0));
    };
    switch (occupant->GetOccupantType())
    {
        case kVYROccupantTypeConstruction:
            remove(true);
            break;
        case kVYROccupantTypeFoundation:
            remove(mpOccupantManager &&
                   mpOccupantManager->ContainsOccupant(occupant, false, nullptr, nullptr));
            break;
        case kVYROccupantTypeBuilding:
            // Buildings go with their lot.
            if (auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
                    kVYRSubsystemBuildingDevelopmentSimulator))
            {
                price = buildings->GetBuildingDemolitionCost(occupant);
                result = true;
            }
            break;
        case kVYROccupantTypeFlora:
            if (auto* flora =
                    VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator))
            {
                price = flora->GetFloraDemolitionCost(occupant);
                remove(true);
            }
            break;
        case kVYROccupantTypeProp:
            if (auto* props =
                    VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager))
            {
                // The prop manager's removal also shuts the prop down.
                result = !execute || props->RemoveProp(occupant);
            }
            break;
        case kVYROccupantTypePowerPole:
            // Waits for networks/: the power pole's cost, its lines and their release.
            break;
        case kVYROccupantTypeNetwork:
            // Waits for networks/: the piece's cost and the network manager's demolition.
            break;
        default:
            break;
    }
    if (cost)
        *cost = price;
    return result;
}

Uint32 cVYRDemolition::_CollectCells(const cPXRectBitGrid& cells, const KWRect& area, Uint32 flags,
                                     cVYROccupantRefList& held, std::vector<cIVYROccupant*>& set)
{
    if (!mpOccupantManager)
        return 0;
    // One query over the area stands for one per cell: an occupant belongs to every set cell
    // whose edges, inclusive, hold its position.
    mpFilter->rectEnabled = true;
    mpFilter->rectMinX = area.left * kDemolitionCellSize;
    mpFilter->rectMaxX = (area.right + 1) * kDemolitionCellSize;
    mpFilter->rectMinZ = area.top * kDemolitionCellSize;
    mpFilter->rectMaxZ = (area.bottom + 1) * kDemolitionCellSize;
    const Sint32 minimum[2] = {area.left, area.top};
    const Sint32 maximum[2] = {area.right, area.bottom};
    mpOccupantManager->GetOccupantsInCellRect(held, minimum, maximum, mpFilter, 0xffffffffu);
    mpFilter->rectEnabled = false;
    auto* lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cVYRDefaultOccupantFilter loose;
    loose.AddRef();
    set.reserve(held.size());
    for (const auto& occupant : held)
    {
        const bool shown = loose.IsOccupantIncluded(occupant);
        if ((flags & kLotDriven) && !shown)
            continue;
        Float32 position[3];
        occupant->GetPosition(position);
        const auto inCell = [&](Sint32 x, Sint32 z)
        {
            if (x < area.left || x > area.right || z < area.top || z > area.bottom ||
                !cells.IsSet(x, z))
                return false;
            // On a lot only what the default filter does not show is loose.
            return !shown || !lotMap || !lotMap->GetLot(x, z, false);
        };
        const Sint32 x = static_cast<Sint32>(std::floor(position[0] / kDemolitionCellSize));
        const Sint32 z = static_cast<Sint32>(std::floor(position[2] / kDemolitionCellSize));
        const bool onEdgeX = x * kDemolitionCellSize == position[0];
        const bool onEdgeZ = z * kDemolitionCellSize == position[2];
        const bool belongs = inCell(x, z) || (onEdgeX && inCell(x - 1, z)) ||
                             (onEdgeZ && inCell(x, z - 1)) ||
                             (onEdgeX && onEdgeZ && inCell(x - 1, z - 1));
        if (belongs)
            set.push_back(occupant);
    }
    // In address order, as the demolition walks them.
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return static_cast<Uint32>(set.size());
}

bool cVYRDemolition::DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32 mode,
                                   Uint32 flags, bool, cIVYROccupantFilter* extraFilter,
                                   Sint64* totalCost, cVYROccupantSet* demolished, cIVYROccupant*,
                                   Uint32, Uint32)
{
    if (!cells || !mpFilter)
        return false;
    const bool effects = execute && (flags & 0xff) != 0;
    // Waits for gameui/: the city view's occupant filter, as the demolition filter's view filter
    // when mode is not 0 and the demolition is not lot-driven.
    mpFilter->extraFilter = extraFilter;
    mpFilter->counterTest = true;
    mpFilter->counterIndex = mode != 0 ? 2 : 1;
    // Cells outside the city hold nothing to demolish.
    const KWRect& rect = cells->GetRect();
    const Sint32 x0 = std::max<Sint32>(rect.left, 0);
    const Sint32 z0 = std::max<Sint32>(rect.top, 0);
    const Sint32 x1 = std::min<Sint32>(rect.right, mCellsX - 1);
    const Sint32 z1 = std::min<Sint32>(rect.bottom, mCellsZ - 1);
    // The query's list holds the references of the occupants in the set.
    cVYROccupantRefList held;
    std::vector<cIVYROccupant*> set;
    // Waits for city/: each lot of the set cells, new to the call, is taken by its kind and
    // building, its accepted occupants join the set and a lot of kind 6 is priced by its cells.
    const Uint32 added =
        x0 <= x1 && z0 <= z1 ? _CollectCells(*cells, KWRect{x0, z0, x1, z1}, flags, held, set) : 0;
    Sint64 total = 0;
    std::vector<cKWRefPtr<cIVYROccupant>> released;
    for (cIVYROccupant* occupant : set)
    {
        Sint64 cost = 0;
        if (!DemolishOccupant(execute && !effects, occupant, mode, flags, &cost, true, &released))
            continue;
        if (effects)
        {
            // Waits for effects/: the occupant's demolition effect and sound.
            DemolishOccupant(true, occupant, mode, flags, &cost, true, &released);
        }
        total += cost;
        if (demolished && demolished->insert(occupant).second)
            occupant->AddRef();
    }
    if (effects && added > 0)
    {
        // Waits for effects/: the area effect 0x6a3589a0 of variant ((flags & 0xff) << 8) +
        // GetAreaEffectSizeClass(added) at the centre cell of the area. The count of collected
        // occupants is its size, so that large areas get the large effect.
    }
    // Waits for networks/: the network manager's batch around the demolition of the network
    // pieces and power poles of the set, with the released lines among them.
    if (totalCost)
        *totalCost = total;
    mpFilter->extraFilter.Reset();
    mpFilter->viewFilter.Reset();
    mpFilter->counterTest = false;
    if (mpOccupantManager)
        mpOccupantManager->ReleaseOccupantList(held);
    return true;
}

bool cVYRDemolition::DemolishLots(bool execute, const cVYRLotRefList* lots, Uint32 mode,
                                  Uint32 flags, bool rezone, cIVYROccupantFilter* extraFilter,
                                  Sint64* totalCost, cVYROccupantSet* demolished)
{
    if (!lots || lots->empty())
        return true;
    KWRect area;
    bool first = true;
    for (const cKWRefPtr<cIVYRLot>& lot : *lots)
    {
        Sint32 x0, z0, x1, z1;
        lot->GetCellRect(x0, z0, x1, z1);
        const KWRect cells{x0, z0, x1, z1};
        if (first)
            area = cells;
        else
            KWUnionRects(area, area, cells);
        first = false;
    }
    cPXRectBitGrid cells(area, false);
    for (const cKWRefPtr<cIVYRLot>& lot : *lots)
    {
        Sint32 x0, z0, x1, z1;
        lot->GetCellRect(x0, z0, x1, z1);
        // Waits for city/: only the cells of lots of kind 2, 3, 4 or 6.
        cells.SetRect(KWRect{x0, z0, x1, z1}, true);
    }
    return DemolishCells(execute, &cells, mode, flags | kLotDriven, rezone, extraFilter, totalCost,
                         demolished, nullptr, 0, 0);
}

bool cVYRDemolition::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    return stream.IsOK();
}

bool cVYRDemolition::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    return stream.ReadUint16(&version) && version == kVersion;
}
