#include "city/cVYRDemolition.h"

#include "app/VYRServiceCache.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRDefaultOccupantFilter.h"
#include "city/cVYRDemolitionOccupantFilter.h"
#include "city/cVYRLotOccupantFilter.h"
#include "city/cVYROccupantFilter.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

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
constexpr Uint8 kDemolitionBusyCounter = 2;
// Heights closer than this count as level.
constexpr Float32 kDemolitionLevelling = 0.05f;
// How far inside a vertex's square a blocker must reach to hold the vertex.
constexpr Float32 kDemolitionBlockerMargin = 1.5f;
constexpr Uint32 kDemolitionBlockerProperty = 0x29f013e6;
constexpr Uint32 kDemolitionSoundProperty = 0x0a93036f;
constexpr Uint32 kDemolitionPropEffectProperty = 0x8a5e5db8;
constexpr Uint32 kDemolitionPropEffectGroup = 0x5004;
constexpr Uint32 kDemolitionRail = 1;
constexpr Uint32 kDemolitionHighway = 2;

// What keeps the ground from being levelled: props, buildings, power poles and network pieces
// unless they say they do not.
class cVYRDemolitionBlockerFilter : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        const Uint32 type = occupant->GetOccupantType();
        if (type != kVYROccupantTypeProp && type != kVYROccupantTypeBuilding &&
            type != kVYROccupantTypePowerPole && type != kVYROccupantTypeNetwork)
            return false;
        bool passable = false;
        return !GetPropertyBool(occupant->GetPropertyHolder(), kDemolitionBlockerProperty,
                                passable) ||
               !passable;
    }
};

// Whether an occupant of the area belongs to the set cells: where it stands is asked first, as
// it is cheap and settles most occupants of a lot-driven demolition, then the demolition filter.
class cVYRDemolitionCellFilter : public cVYROccupantFilter
{
public:
    cVYRDemolitionCellFilter(const cPXRectBitGrid& cells, const KWRect& area, bool lotDriven,
                             cIVYRZoneDeveloper* lotMap, cIVYROccupantFilter& demolition)
        : mCells(cells), mArea(area), mbLotDriven(lotDriven), mpLotMap(lotMap),
          mDemolition(demolition)
    {
        mLoose.AddRef();
    }

    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        Float32 position[3];
        occupant->GetPosition(position);
        // Written so that a coordinate that is not a number fails.
        if (!(position[0] >= mArea.left * kDemolitionCellSize &&
              position[0] <= (mArea.right + 1) * kDemolitionCellSize &&
              position[2] >= mArea.top * kDemolitionCellSize &&
              position[2] <= (mArea.bottom + 1) * kDemolitionCellSize))
            return false;
        const Sint32 x = static_cast<Sint32>(std::floor(position[0] / kDemolitionCellSize));
        const Sint32 z = static_cast<Sint32>(std::floor(position[2] / kDemolitionCellSize));
        const bool onEdgeX = x * kDemolitionCellSize == position[0];
        const bool onEdgeZ = z * kDemolitionCellSize == position[2];
        bool inSetCell = false;
        bool offLot = false;
        const auto visit = [&](Sint32 cx, Sint32 cz)
        {
            if (cx < mArea.left || cx > mArea.right || cz < mArea.top || cz > mArea.bottom ||
                !mCells.IsSet(cx, cz))
                return;
            inSetCell = true;
            offLot = offLot || !mpLotMap || !mpLotMap->GetLot(cx, cz, false);
        };
        visit(x, z);
        if (onEdgeX)
            visit(x - 1, z);
        if (onEdgeZ)
            visit(x, z - 1);
        if (onEdgeX && onEdgeZ)
            visit(x - 1, z - 1);
        // A lot-driven demolition takes only what the default filter shows, and on a lot only
        // what it does not show is loose.
        if (!inSetCell || (mbLotDriven && !offLot) || !mDemolition.IsOccupantIncluded(occupant))
            return false;
        if (mbLotDriven)
            return mLoose.IsOccupantIncluded(occupant);
        return offLot || !mLoose.IsOccupantIncluded(occupant);
    }

private:
    const cPXRectBitGrid& mCells;
    const KWRect& mArea;
    const bool mbLotDriven;
    cIVYRZoneDeveloper* const mpLotMap;
    cIVYROccupantFilter& mDemolition;
    cVYRDefaultOccupantFilter mLoose;
};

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

// Sent, not posted, so that listeners let go of the occupant while it still stands.
void _DemolitionAnnounce(cIVYROccupant* occupant)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(kVYRMessagePreDemolishNetworkOccupant) : nullptr;
    if (!message)
        return;
    message->SetDataPointer(1, occupant);
    message->SetObject2(occupant);
    server->Send(message);
}

// The network pieces of the set that the city still holds go to the network manager in one list;
// its power poles go at once.
void _DemolitionNetworkOccupants(std::span<const cKWRefPtr<cIVYROccupant>> set,
                                 cIVYROccupantManager* occupants)
{
    std::vector<cIVYROccupant*> pieces;
    auto* neighbors =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    for (cIVYROccupant* occupant : set)
    {
        if (!occupant->TestFlags(kVYROccupantFlagFiled))
            continue;
        const Uint32 type = occupant->GetOccupantType();
        if (type == kVYROccupantTypeNetwork)
        {
            pieces.push_back(occupant);
            if (neighbors)
                neighbors->RemoveConnectionsAtOccupant(occupant);
        }
        if (type == kVYROccupantTypePowerPole && occupants)
        {
            _DemolitionAnnounce(occupant);
            occupants->RemoveOccupant(occupant, true, 0);
        }
    }
    cIVYRNetworkManager* networks = VYRGetNetworkManager();
    if (networks && !pieces.empty())
        networks->DemolishPieces(pieces);
}

// Sorts the pointers by address in a few counting passes: only the bits in which they differ
// are read, eleven a pass, so that a city's worth of occupants takes two or three passes where a
// comparison sort takes a dozen levels of branches.
template <typename tItem>
void _SortByAddress(std::vector<tItem>& items)
{
    constexpr unsigned kDigitBits = 11;
    constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
    if (items.size() < kDigits / 8)
    {
        std::sort(items.begin(), items.end());
        return;
    }
    const auto address = [](const tItem& item)
    { return reinterpret_cast<std::uintptr_t>(static_cast<const void*>(&*item)); };
    std::uintptr_t lowest = address(items.front());
    for (const tItem& item : items)
        lowest = std::min(lowest, address(item));
    // Offsets from the lowest address carry the differing bits, the alignment's zeros below.
    std::uintptr_t spread = 0;
    for (const tItem& item : items)
        spread |= address(item) - lowest;
    if (spread == 0)
        return;
    std::vector<tItem> scratch(items.size());
    std::vector<Uint32> counts(kDigits);
    constexpr unsigned kBits = std::numeric_limits<std::uintptr_t>::digits;
    for (unsigned shift = static_cast<unsigned>(std::countr_zero(spread));
         shift < kBits && (spread >> shift) != 0; shift += kDigitBits)
    {
        std::fill(counts.begin(), counts.end(), 0);
        const auto digit = [&](const tItem& item)
        { return ((address(item) - lowest) >> shift) & (kDigits - 1); };
        for (const tItem& item : items)
            ++counts[digit(item)];
        Uint32 start = 0;
        for (Uint32& count : counts)
            start += std::exchange(count, start);
        for (tItem& item : items)
            scratch[counts[digit(item)]++] = std::move(item);
        items.swap(scratch);
    }
}

// The demolition's passes meet occupants and lots that lie apart in memory: each asks for the
// memory of the objects a few turns ahead, so that the waits overlap.
constexpr std::size_t kDemolitionAhead = 4;

void _DemolitionPrefetch(const void* object, int lines = 2)
{
    for (int line = 0; line < lines; ++line)
        __builtin_prefetch(static_cast<const char*>(object) + line * 64);
}

// The lot's building as the lot finds it: the first building occupant over its cells.
cIVYRBuildingOccupant* _DemolitionLotBuilding(cIVYRLot* lot,
                                              std::span<const cKWRefPtr<cIVYROccupant>> near)
{
    if (!lot->GetBuildingTypeId(false))
        return nullptr;
    for (cIVYROccupant* occupant : near)
        if (occupant->GetOccupantType() == kVYROccupantTypeBuilding)
        {
            cKWRefPtr<cIVYRBuildingOccupant> building;
            if (!occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
                return nullptr;
            // The caller's reference keeps the building alive.
            return building.get();
        }
    return nullptr;
}

// Whether any word of the grid holds a set bit: a grid without one has no cell to demolish.
bool _DemolitionGridHasSetCell(const cPXRectBitGrid& cells)
{
    const cPXBitGrid& grid = cells.GetGrid();
    const Uint32 rows = grid.GetRows(), words = grid.GetWordsPerRow();
    // A grid has every row or none.
    if (rows == 0 || !grid.GetRow(0))
        return false;
    // Rows of one word, as a path along a row makes, are read without a loop each.
    if (words == 1)
    {
        for (Uint32 row = 0; row < rows; ++row)
            if (*grid.GetRow(row) != 0)
                return true;
        return false;
    }
    for (Uint32 row = 0; row < rows; ++row)
    {
        const Uint32* const at = grid.GetRow(row);
        for (Uint32 word = 0; word < words; ++word)
            if (at[word] != 0)
                return true;
    }
    return false;
}

} // namespace

cIKWUnknown* cVYRDemolition::Create()
{
    return static_cast<cIVYRDemolition*>(new cVYRDemolition());
}

cVYRDemolition::cVYRDemolition() = default;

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
    if (auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator))
        mpLotTracker = development->GetLotDeveloper();
    mpTerrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    mpFilter = new cVYRDemolitionOccupantFilter();
    LoadTuning();
    return true;
}

bool cVYRDemolition::Shutdown()
{
    if (!mbInitialized)
        return true;
    mpFilter.Reset();
    mpTerrain.Reset();
    mpLotTracker.Reset();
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
                                      Sint64* cost, bool keepNetworkBatch,
                                      std::vector<cKWRefPtr<cIVYROccupant>>* released)
{
    if (!occupant || ((flags & kRefuseMarked) && occupant->TestFlags(kDemolitionMarkedFlag)))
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
                price = buildings->GetBuildingInt64Property(occupant);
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
        {
            cKWRefPtr<cIVYRPowerPoleOccupant> pole;
            if (!occupant->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()))
                break;
            // The pole's style value is what taking it down costs.
            price = static_cast<Sint64>(pole->GetWireStyle());
            result = !execute || _DemolishPole(*pole, released);
            break;
        }
        case kVYROccupantTypeNetwork:
        {
            cKWRefPtr<cIVYRNetworkOccupant> piece;
            if (!occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()))
                break;
            price = piece->GetOwnerValue();
            result = true;
            if (execute && !keepNetworkBatch)
            {
                const cKWRefPtr<cIVYROccupant> alone(occupant);
                _DemolitionNetworkOccupants({&alone, 1}, mpOccupantManager);
            }
            break;
        }
        default:
            break;
    }
    if (cost)
        *cost = price;
    return result;
}

bool cVYRDemolition::_DemolishPole(cIVYRPowerPoleOccupant& pole,
                                   std::vector<cKWRefPtr<cIVYROccupant>>* released)
{
    std::vector<cKWRefPtr<cIVYRPowerPoleOccupant>> neighbours;
    for (Uint32 i = 0, count = pole.GetConnectionCount(); i < count; ++i)
        if (cIVYRPowerPoleOccupant* neighbour = pole.GetConnectedPole(i))
            neighbours.emplace_back(neighbour);
    cIVYROccupant* occupant = pole.GetOccupant();
    _DemolitionAnnounce(occupant);
    if (!mpOccupantManager || !mpOccupantManager->RemoveOccupant(occupant, false, 0))
        return false;
    pole.DisconnectAll(true);
    occupant->Shutdown();
    // A neighbour left without a span goes with the demolition.
    if (released)
        for (const cKWRefPtr<cIVYRPowerPoleOccupant>& neighbour : neighbours)
            if (neighbour->GetConnectionCount() == 0)
                released->emplace_back(neighbour->GetOccupant());
    return true;
}

void cVYRDemolition::_CollectCells(const cPXRectBitGrid& cells, const KWRect& area, Uint32 flags,
                                   std::vector<cKWRefPtr<cIVYROccupant>>& set)
{
    // One query over the area stands for one per cell: an occupant belongs to every set cell
    // whose edges, inclusive, hold its position.
    mpFilter->rectEnabled = true;
    mpFilter->rectMinX = area.left * kDemolitionCellSize;
    mpFilter->rectMaxX = (area.right + 1) * kDemolitionCellSize;
    mpFilter->rectMinZ = area.top * kDemolitionCellSize;
    mpFilter->rectMaxZ = (area.bottom + 1) * kDemolitionCellSize;
    cVYRDemolitionCellFilter belongs(
        cells, area, (flags & kLotDriven) != 0,
        VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager), *mpFilter);
    belongs.AddRef();
    const Sint32 minimum[2] = {area.left, area.top};
    const Sint32 maximum[2] = {area.right, area.bottom};
    mpOccupantManager->ForEachOccupantInCellRect(
        [](cIVYROccupant* occupant, void* into)
        {
            static_cast<std::vector<cKWRefPtr<cIVYROccupant>>*>(into)->emplace_back(occupant);
            return true;
        },
        &set, minimum, maximum, &belongs);
    mpFilter->rectEnabled = false;
}

bool cVYRDemolition::_TakeLot(cIVYRLot* lot, std::span<cKWRefPtr<cIVYROccupant>> near, Uint32 mode,
                              std::vector<cKWRefPtr<cIVYROccupant>>& set, cVYRLotRefList& taken)
{
    // The building, once it passed the filter with the view in place, passes without it too.
    cIVYROccupant* passed = nullptr;
    bool passedRealistic = false;
    if (cIVYRBuildingOccupant* building = _DemolitionLotBuilding(lot, near))
    {
        cIVYROccupant* occupant = building->GetOccupant();
        if (!lot->HasBuilding() || !mpFilter->IsIncludedNotingRealistic(occupant, passedRealistic))
            return mode != 1 || occupant->IsCounterZero(kDemolitionBusyCounter);
        passed = occupant;
    }
    else
    {
        const Uint8 kind = lot->GetState();
        if ((kind != kVYRLotStateDestroyed && kind != kVYRLotStateEmpty) ||
            (mpFilter->viewFilter &&
             !mpFilter->viewFilter->IsOccupantTypeIncluded(kVYROccupantTypeBuilding)))
            return true;
    }
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        near = {};
    Sint32 cells[4] = {};
    lot->GetCellRect(cells[0], cells[1], cells[2], cells[3]);
    // What the view hides still decides whether the lot may go, but stays out of the set. The
    // filter with the view is the filter without it and then the view.
    cKWRefPtr<cIVYROccupantFilter> view = std::move(mpFilter->viewFilter);
    const std::size_t before = set.size();
    bool accepted = true;
    // The lot's own occupants, as the lot lists them: on its world rectangle and passing the
    // realistic test. When the lot filter's flags are the demolition filter's, that test is the
    // demolition filter's first step, which the building has taken already; otherwise the lot
    // filter takes it (the held count keeps the filter from deleting itself).
    const bool pastRealistic = mpFilter->HasPlainNarrowing();
    std::optional<cVYRLotWorldRect> onRect;
    std::optional<cVYRLotOccupantFilter> onLot;
    if (city && pastRealistic)
        onRect.emplace(*city, cells[0], cells[1], cells[2], cells[3]);
    else if (city)
        onLot.emplace(*city, cells[0], cells[1], cells[2], cells[3]).AddRef();
    for (cKWRefPtr<cIVYROccupant>& entry : near)
    {
        cIVYROccupant* const occupant = entry;
        if (pastRealistic
                ? !onRect->Holds(occupant) ||
                      !(occupant == passed ? passedRealistic : mpFilter->IsRealistic(occupant))
                : !onLot->IsOccupantIncluded(occupant))
            continue;
        const bool included =
            occupant == passed || (pastRealistic ? mpFilter->IsIncludedPastRealistic(occupant)
                                                 : mpFilter->IsOccupantIncluded(occupant));
        const Uint32 type = occupant->GetOccupantType();
        if (!included && (type == kVYROccupantTypeBuilding || type == kVYROccupantTypeProp))
        {
            accepted = false;
            break;
        }
        if (included && (occupant == passed || !view || view->IsOccupantIncluded(occupant)))
            set.push_back(std::move(entry));
    }
    mpFilter->viewFilter = std::move(view);
    if (accepted)
        taken.emplace_back(lot);
    else
        set.resize(before);
    return accepted;
}

bool cVYRDemolition::DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32 mode,
                                   Uint32 flags, bool rezone, cIVYROccupantFilter* extraFilter,
                                   Sint64* totalCost, cVYROccupantSet* demolished,
                                   cIVYROccupant* primary, Uint32 effectArg1, Uint32 effectArg2)
{
    if (!cells || !mpFilter)
        return false;
    bool ok = true;
    const bool effects = execute && (flags & 0xff) != 0;
    // A player's demolition leaves what the view hides standing.
    if (const cIVYRView3DWin* view = VYRGetCachedView3DWin();
        view && mode != 0 && !(flags & kLotDriven))
        view->GetViewFilter(mpFilter->viewFilter);
    mpFilter->extraFilter = extraFilter;
    mpFilter->counterTest = true;
    mpFilter->counterIndex = mode != 0 ? 2 : 1;
    // Cells outside the city hold nothing to demolish.
    const KWRect& rect = cells->GetRect();
    const KWRect area{std::max<Sint32>(rect.left, 0), std::max<Sint32>(rect.top, 0),
                      std::min<Sint32>(rect.right, mCellsX - 1),
                      std::min<Sint32>(rect.bottom, mCellsZ - 1)};
    // The set holds the references of its occupants.
    std::vector<cKWRefPtr<cIVYROccupant>> near;
    std::vector<cKWRefPtr<cIVYROccupant>> set;
    cVYRLotRefList taken;
    auto* lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // Only occupants over set cells belong: without one, neither the lots nor the walk over the
    // area can add any.
    if (area.left <= area.right && area.top <= area.bottom && mpOccupantManager &&
        _DemolitionGridHasSetCell(*cells))
    {
        // The lots of the set cells with the order of their first cell, each taken once in
        // that order, and their cell rectangles.
        std::vector<cIVYRLot*> met;
        std::vector<KWRect> rects;
        // Room for a lot on every cell, so that the lists are never moved while they grow.
        if (lotMap)
        {
            const std::size_t room = static_cast<std::size_t>(area.right - area.left + 1) *
                                     static_cast<std::size_t>(area.bottom - area.top + 1);
            met.reserve(room);
            rects.reserve(room);
        }
        // Whether every set cell lies on a lot, so that nothing there is loose.
        bool allOnLots = lotMap != nullptr;
        // Whether each lot met is of one cell and was met on it: no such lot is met twice.
        bool metOnOwnCell = true;
        for (Sint32 x = area.left; x <= area.right && lotMap; ++x)
            for (Sint32 z = area.top; z <= area.bottom; ++z)
            {
                if (!cells->IsSet(x, z))
                    continue;
                cIVYRLot* lot = lotMap->GetLot(x, z, false);
                allOnLots = allOnLots && lot;
                if (!lot || (!met.empty() && met.back() == lot))
                    continue;
                met.push_back(lot);
                // The cell it was met on, until its own rectangle is read.
                rects.push_back({x, z, x, z});
            }
        // The lots' rectangles are read in a pass of their own, each lot fetched a few ahead.
        for (std::size_t i = 0; i < met.size(); ++i)
        {
            if (i + kDemolitionAhead < met.size())
                _DemolitionPrefetch(met[i + kDemolitionAhead]);
            KWRect& rect = rects[i];
            const KWRect at = rect;
            met[i]->GetCellRect(rect.left, rect.top, rect.right, rect.bottom);
            metOnOwnCell = metOnOwnCell && rect.left == at.left && rect.right == at.right &&
                           rect.top == at.top && rect.bottom == at.bottom;
        }
        // A lot met again further on keeps its first meeting. The sorted copy shows whether
        // any lot was met twice, which most sets of cells do not.
        if (!metOnOwnCell)
        {
            std::vector<cIVYRLot*> sorted(met);
            _SortByAddress(sorted);
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            {
                std::vector<bool> seen(sorted.size());
                std::size_t kept = 0;
                for (std::size_t i = 0; i < met.size(); ++i)
                {
                    const auto at = std::lower_bound(sorted.begin(), sorted.end(), met[i]);
                    const auto slot = static_cast<std::size_t>(at - sorted.begin());
                    if (!seen[slot])
                    {
                        seen[slot] = true;
                        rects[kept] = rects[i];
                        met[kept++] = met[i];
                    }
                }
                met.resize(kept);
                rects.resize(kept);
            }
        }
        // One pass over the sectors finds what stands over every lot's cells, grouped by lot
        // in the occupant manager's order.
        std::vector<Uint32> starts;
        mpOccupantManager->GetOccupantsInCellRects(near, starts, rects);
        rects = {};
        // The set takes the room the rectangles leave, whose pages are already in use: a
        // fresh page costs more than the work done on it here.
        set.reserve(near.size());
        taken.reserve(met.size());
        for (std::size_t i = 0; i < met.size(); ++i)
        {
            if (const std::size_t ahead = i + kDemolitionAhead; ahead < met.size())
            {
                _DemolitionPrefetch(met[ahead]);
                for (Uint32 k = starts[ahead]; k < starts[ahead + 1]; ++k)
                    _DemolitionPrefetch(near[k].get());
            }
            const std::span<cKWRefPtr<cIVYROccupant>> lotNear(near.data() + starts[i],
                                                              starts[i + 1] - starts[i]);
            if (!_TakeLot(met[i], lotNear, mode, set, taken))
                ok = false;
            // What the lot left out of the set is let go while its memory is at hand.
            for (cKWRefPtr<cIVYROccupant>& occupant : lotNear)
                occupant.Reset();
        }
        // A lot-driven demolition takes only loose occupants beside the lots: with a lot on
        // every set cell there are none, and the walk over the area is spared.
        if (!(flags & kLotDriven) || !allOnLots)
            _CollectCells(*cells, area, flags, set);
    }
    // In address order, as the demolition walks them.
    _SortByAddress(set);
    set.erase(std::unique(set.begin(), set.end()), set.end());
    const Uint32 added = static_cast<Uint32>(set.size());
    Sint64 total = 0;
    std::vector<cKWRefPtr<cIVYROccupant>> released;
    // The network pieces and power poles of the set, for the network manager at the end.
    std::vector<cKWRefPtr<cIVYROccupant>> networked;
    for (std::size_t i = 0; i < set.size(); ++i)
    {
        if (i + kDemolitionAhead < set.size())
            _DemolitionPrefetch(set[i + kDemolitionAhead].get());
        // Let go at the end of its turn, while its memory is at hand.
        const cKWRefPtr<cIVYROccupant> occupant = std::move(set[i]);
        if (execute)
        {
            const Uint32 type = occupant->GetOccupantType();
            if (type == kVYROccupantTypeNetwork || type == kVYROccupantTypePowerPole)
                networked.push_back(occupant);
        }
        Sint64 cost = 0;
        if (!DemolishOccupant(execute && !effects, occupant, mode, flags, &cost, true, &released))
            continue;
        if (effects)
        {
            if (!mpFilter->viewFilter || mpFilter->viewFilter->IsOccupantIncluded(occupant))
            {
                Float32 position[3];
                occupant->GetPosition(position);
                Sint32 x = 0;
                Sint32 z = 0;
                mpOccupantManager->WorldToCell(position[0], position[2], x, z);
                PlayOccupantDemolitionEffect(occupant, flags,
                                             lotMap ? lotMap->GetLot(x, z, false) : nullptr,
                                             occupant == primary, effectArg1, effectArg2);
            }
            DemolishOccupant(true, occupant, mode, flags, &cost, true, &released);
        }
        total += cost;
        if (demolished && demolished->insert(occupant).second)
            occupant->AddRef();
    }
    if (effects && added > 0)
    {
        const Sint32 corners[4] = {area.left, area.top, area.right, area.bottom};
        // The count is the size, so that large areas get the large effect.
        PlayAreaDemolitionEffect(flags, added, added, corners);
    }
    cIVYRNetworkManager* networks = execute ? VYRGetNetworkManager() : nullptr;
    if (networks)
        networks->SetDeferDemolition(true);
    const Uint32 lotCellCost = _DemolitionTuning().lotCellCost;
    for (std::size_t i = 0; i < taken.size(); ++i)
    {
        // What is read of a lot here reaches into its third line.
        if (i + kDemolitionAhead < taken.size())
            _DemolitionPrefetch(taken[i + kDemolitionAhead].get(), 3);
        cIVYRLot* const lot = taken[i];
        if (lot->GetState() == kVYRLotStateDestroyed)
        {
            Uint8 width = 0;
            Uint8 depth = 0;
            lot->GetSize(width, depth);
            total += static_cast<Sint64>(width) * depth * lotCellCost;
        }
        if (!execute)
            continue;
        const cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
        if ((flags & kReportToTracker) && (!configuration || !configuration->GetOptionFlagA()))
        {
            if (mpLotTracker)
                mpLotTracker->WreckLot(lot, (flags & kUnburntWreck) == 0);
            continue;
        }
        if (mpLotTracker)
        {
            mpLotTracker->ClearLot(lot);
            mpLotTracker->DestroyLot(lot);
        }
        RestoreZoning(lot, flags, lot->GetZoneType(), rezone);
    }
    for (const cKWRefPtr<cIVYROccupant>& occupant : released)
    {
        networked.push_back(occupant);
        if (demolished && demolished->insert(occupant.get()).second)
            occupant->AddRef();
    }
    if (!released.empty())
    {
        _SortByAddress(networked);
        networked.erase(std::unique(networked.begin(), networked.end()), networked.end());
    }
    if (execute)
        _DemolitionNetworkOccupants(networked, mpOccupantManager);
    if (networks)
        networks->SetDeferDemolition(false);
    if (totalCost)
        *totalCost = total;
    mpFilter->extraFilter.Reset();
    mpFilter->viewFilter.Reset();
    mpFilter->counterTest = false;
    return ok;
}

bool cVYRDemolition::DemolishLots(bool execute, const cVYRLotRefList* lots, Uint32 mode,
                                  Uint32 flags, bool rezone, cIVYROccupantFilter* extraFilter,
                                  Sint64* totalCost, cVYROccupantSet* demolished)
{
    if (!lots || lots->empty())
        return true;
    const auto rectOf = [](cIVYRLot* lot)
    {
        KWRect cells;
        lot->GetCellRect(cells.left, cells.top, cells.right, cells.bottom);
        return cells;
    };
    // Both passes over the lots fetch each a few ahead.
    const auto ahead = [lots](std::size_t i)
    {
        if (i + kDemolitionAhead < lots->size())
            _DemolitionPrefetch((*lots)[i + kDemolitionAhead].get());
    };
    KWRect area = rectOf(lots->front());
    for (std::size_t i = 0; i < lots->size(); ++i)
    {
        ahead(i);
        const KWRect rect = rectOf((*lots)[i]);
        area = {std::min(area.left, rect.left), std::min(area.top, rect.top),
                std::max(area.right, rect.right), std::max(area.bottom, rect.bottom)};
    }
    cPXRectBitGrid cells(area, false);
    // Every lot lies inside the area, so that its cells are set where they are.
    for (std::size_t i = 0; i < lots->size(); ++i)
        if (ahead(i); (*lots)[i]->HasBuilding())
        {
            const KWRect rect = rectOf((*lots)[i]);
            for (Sint32 x = rect.left; x <= rect.right; ++x)
                for (Sint32 z = rect.top; z <= rect.bottom; ++z)
                    cells.SetAtOffset(static_cast<Uint32>(x - area.left),
                                      static_cast<Uint32>(z - area.top), true);
        }
    return DemolishCells(execute, &cells, mode, flags | kLotDriven, rezone, extraFilter, totalCost,
                         demolished, nullptr, 0, 0);
}

void cVYRDemolition::RestoreZoning(cIVYRLot* lot, Uint32 flags, Uint32 zone, bool rezone)
{
    const bool clears = rezone || zone == kVYRZoneAirport || zone == kVYRZoneSeaport ||
                        zone == kVYRZonePloppedBuilding;
    // Most lots are of neither kind and leave their zoning as it is.
    if (!lot || (!clears && ((flags & kKeepLots) || zone < kVYRZoneResourceIndustrial ||
                             zone > kVYRZoneHeavyIndustrial)))
        return;
    KWRect cells;
    lot->GetCellRect(cells.left, cells.top, cells.right, cells.bottom);
    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    if (clears)
    {
        cPXRectBitGrid zoned(cells, true);
        if (zones)
            zones->PlaceZone(zoned, kVYRZoneNone, true, true, false, true, true, nullptr, nullptr,
                             nullptr);
        return;
    }
    auto* lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lotMap)
        return;
    // The lot manager may hold the last reference.
    cKWRefPtr<cIVYRLot> keep(lot);
    const Uint8 facing = lot->GetFacing();
    lotMap->RemoveLot(lot);
    for (Sint32 x = cells.left; x <= cells.right; ++x)
        for (Sint32 z = cells.top; z <= cells.bottom; ++z)
            if (zones && static_cast<Uint32>(zones->GetZoneType(x, z)) == zone)
            {
                cKWRefPtr<cIVYRLot> fresh;
                lotMap->PlaceLot(x, z, 1, 1, facing, fresh.AsOutParam(), false, false);
            }
}

bool cVYRDemolition::_IsGroundHeld(const KWRect& cells, cIVYRLot* except) const
{
    auto* lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lotMap)
        return false;
    cVYRLotRefList lots;
    lotMap->GetLotsInRect(lots, cells.left, cells.top, cells.right, cells.bottom, false);
    return std::any_of(lots.begin(), lots.end(),
                       [except](const cKWRefPtr<cIVYRLot>& lot)
                       { return lot != except && lot->GetFlag6(); });
}

Uint32 cVYRDemolition::LevelTerrain(bool execute, bool perVertex, Sint32 x0, Sint32 z0, Sint32 x1,
                                    Sint32 z1, Float32 height, cIVYRLot* except, Uint32 terrainArg,
                                    Uint32)
{
    if (!mpTerrain || !mpOccupantManager || mCellsX <= 0 || mCellsZ <= 0)
        return 0;
    const KWRect cells{std::clamp(x0 - 1, 0, mCellsX - 1), std::clamp(z0 - 1, 0, mCellsZ - 1),
                       std::clamp(x1, 0, mCellsX - 1), std::clamp(z1, 0, mCellsZ - 1)};
    // Only the terrain's own vertices are read or written.
    const KWRect vertices{std::max(x0, 0), std::max(z0, 0), std::min(x1, mCellsX),
                          std::min(z1, mCellsZ)};
    const Sint32 minimum[2] = {cells.left, cells.top};
    const Sint32 maximum[2] = {cells.right, cells.bottom};
    cKWRefPtr<cVYRDemolitionBlockerFilter> blocker(new cVYRDemolitionBlockerFilter());
    cVYROccupantRefList blockers;
    mpOccupantManager->GetOccupantsInCellRect(blockers, minimum, maximum, blocker,
                                              perVertex ? 0xffffffffu : 1u);
    Uint32 count = 0;
    if (!perVertex)
    {
        for (Sint32 x = vertices.left; x <= vertices.right && blockers.empty(); ++x)
            for (Sint32 z = vertices.top; z <= vertices.bottom; ++z)
                if (std::fabs(mpTerrain->GetVertexAltitude(x, z) - height) > kDemolitionLevelling)
                    ++count;
        if (count != 0 && execute && !_IsGroundHeld(cells, except))
        {
            mpTerrain->SetRectAltitude(vertices, height, false, terrainArg);
            mpTerrain->NotifyChanged(true, true, &vertices, terrainArg);
        }
        mpOccupantManager->ReleaseOccupantList(blockers);
        return count;
    }
    for (Sint32 x = vertices.left; x <= vertices.right; ++x)
        for (Sint32 z = vertices.top; z <= vertices.bottom; ++z)
        {
            if (mpTerrain->IsVertexWet(x, z) ||
                std::fabs(mpTerrain->GetVertexAltitude(x, z) - height) < kDemolitionLevelling ||
                _IsGroundHeld(KWRect{x - 1, z - 1, x, z}, except))
                continue;
            const Float32 low[2] = {(x - 1) * kDemolitionCellSize + kDemolitionBlockerMargin,
                                    (z - 1) * kDemolitionCellSize + kDemolitionBlockerMargin};
            const Float32 high[2] = {(x + 1) * kDemolitionCellSize - kDemolitionBlockerMargin,
                                     (z + 1) * kDemolitionCellSize - kDemolitionBlockerMargin};
            const bool blocked = std::any_of(blockers.begin(), blockers.end(),
                                             [&](const cKWRefPtr<cIVYROccupant>& occupant)
                                             {
                                                 Float32 boxMin[3];
                                                 Float32 boxMax[3];
                                                 occupant->GetBoundingBox(boxMin, boxMax);
                                                 return boxMin[0] <= high[0] &&
                                                        boxMax[0] >= low[0] &&
                                                        boxMin[2] <= high[1] && boxMax[2] >= low[1];
                                             });
            if (blocked)
                continue;
            ++count;
            if (execute)
                mpTerrain->SetVertexAltitude(x, z, height);
        }
    if (count != 0)
    {
        const KWRect refreshed{std::max(x0 - 1, 0), std::max(z0 - 1, 0),
                               std::min(x1, mCellsX - 1) + 1, std::min(z1, mCellsZ - 1) + 1};
        mpTerrain->NotifyChanged(true, true, &refreshed, terrainArg);
    }
    mpOccupantManager->ReleaseOccupantList(blockers);
    return count;
}

bool cVYRDemolition::GetOccupantEffectVariant(cIVYROccupant* occupant, Uint32 flags,
                                              Uint32& variant)
{
    if (!occupant)
        return false;
    variant = (flags & 0xff) << 8;
    switch (occupant->GetOccupantType())
    {
        case kVYROccupantTypeBuilding:
        case kVYROccupantTypePowerPole:
            variant += 0x10;
            break;
        case kVYROccupantTypeFlora:
            variant += 0x20;
            break;
        case kVYROccupantTypeNetwork:
        {
            cKWRefPtr<cIVYRNetworkOccupant> piece;
            const bool rail = occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) &&
                              piece->CarriesNetworkType(kDemolitionRail) &&
                              !piece->CarriesNetworkType(kDemolitionHighway);
            variant += rail ? 0x50 : 0x40;
            break;
        }
        case kVYROccupantTypeProp:
        {
            bool plays = false;
            if (!GetPropertyBool(occupant->GetPropertyHolder(), kDemolitionPropEffectProperty,
                                 plays) ||
                !plays)
                return false;
            variant += occupant->IsInGroup(kDemolitionPropEffectGroup) ? 0x20 : 0x30;
            break;
        }
        default:
            break;
    }
    Float32 minimum[3];
    Float32 maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    const Float32 size =
        std::max({maximum[0] - minimum[0], maximum[1] - minimum[1], maximum[2] - minimum[2]});
    const sVYRDemolitionTuning& tuning = _DemolitionTuning();
    if (size > tuning.largeOccupantEffectSize)
        variant += 2;
    else if (size > tuning.mediumOccupantEffectSize)
        variant += 1;
    return true;
}

bool cVYRDemolition::IsOccupantEffectVisible(cIVYROccupant* occupant)
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    const cVYRRenderSettings* settings = VYRGetCachedRenderSettings();
    if (!view || !settings)
        return true;
    Float32 minimum[3];
    Float32 maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    const Float32 size =
        std::max({maximum[0] - minimum[0], maximum[1] - minimum[1], maximum[2] - minimum[2]});
    return !(size * view->pixelsPerWorld <
             settings->GetFloat(cIVYRRenderSettings::kDemolishModelThreshold));
}

void cVYRDemolition::PlayOccupantDemolitionEffect(cIVYROccupant* occupant, Uint32 flags,
                                                  cIVYRLot* lot, bool, Uint32, Uint32)
{
    Uint32 variant = 0;
    if (!GetOccupantEffectVariant(occupant, flags, variant) || !IsOccupantEffectVisible(occupant))
        return;
    Uint32 sound = 0;
    if (GetPropertyUint32(occupant->GetPropertyHolder(), kDemolitionSoundProperty, sound))
        KWPlayUISound(sound);
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    cKWRefPtr<cIVYREffect> effect;
    const auto made = [&](Uint32 v)
    { return effects->CreateEffect(kEffectId, v, effect.AsOutParam()) && effect; };
    if (!effects || !ChooseEffectVariant(variant, made) || !effect->AttachTo(occupant))
        return;
    // Nothing gives the view state's two points for the primary occupant's effect.
    if (lot && lot->GetCondition() != 0 && lot->GetCondition() != 1)
    {
        const Float32 grey[3] = {0.5f, 0.5f, 0.5f};
        effect->SetParameter(4, grey, 3);
    }
    effect->Start(0);
}

void cVYRDemolition::PlayAreaDemolitionEffect(Uint32 flags, Uint32 sizeValue, Uint32,
                                              const Sint32 (&rect)[4])
{
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    cKWRefPtr<cIVYREffect> effect;
    const Uint32 variant = ((flags & 0xff) << 8) + GetAreaEffectSizeClass(sizeValue);
    if (!effects || !effects->CreateEffect(kEffectId, variant, effect.AsOutParam()) || !effect)
        return;
    // In 64 bits: the corners of a huge rectangle would overflow their sum.
    const Sint32 x = static_cast<Sint32>((Sint64{rect[0]} + rect[2]) / 2);
    const Sint32 z = static_cast<Sint32>((Sint64{rect[1]} + rect[3]) / 2);
    cVYRModelTransform placement;
    if (mpOccupantManager)
        mpOccupantManager->CellToWorld(x, z, placement.translation[0], placement.translation[2]);
    if (mpTerrain)
        placement.translation[1] =
            mpTerrain->GetAltitude(placement.translation[0], placement.translation[2]);
    placement.kind = cVYRModelTransform::kTranslationSet;
    effect->SetTransform(placement);
    effect->Start(0);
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
