/*
 * Keeps the city's zone map, one signed byte per cell, together with cell counts and tuning tables
 * per zone type, and carries out zoning requests. A saved city goes through Read first and then
 * Init, which checks the loaded grid, fetches the services still absent and builds an empty grid
 * where none fits. PlaceZone prices and filters a request, takes the money, and then updates grid,
 * counts and lots before it posts the change. DoMessage uses the same path to clear the zones
 * under newly inserted network pieces.
 */
#include "city/cVYRZoneManager.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/cIVYRZoneDeveloperControl.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace
{

constexpr Uint32 kMessageInsertOccupant = 0x99ef1142;
constexpr Uint32 kPollutionSimulatorIID = 0x877181ec;
// Pipes, subways and the piece flag 0x80200000 leave the zones under a piece alone.
constexpr Uint32 kKeepZonesMask = 0x80200090;
constexpr Uint32 kZoneLandfillType = 0x6a11bd2b;
// An occupant's counter 2 counts what is still going on with it.
constexpr Uint8 kZoneBusyCounter = 2;
constexpr Uint32 kMessageDemolishFlags = 0x2000;

// Property ids in the tuning exemplar. Each holds an array indexed by zone type, except the
// overlay alpha, which is one byte for all zones.
constexpr Uint32 kZoneMinSizeProperty = 0xe94825b2;
constexpr Uint32 kZoneMaxSizeProperty = 0xe94825b3;
constexpr Uint32 kZoneCostProperty = 0xe94825b4;
constexpr Uint32 kZoneRemovalCostProperty = 0xe94825b5;
constexpr Uint32 kZoneOverlayKeyProperty = 0xe94825b6;
constexpr Uint32 kZoneOverlayAlphaProperty = 0xe94825b7;
constexpr Uint32 kZoneOverlayColorProperty = 0xe94825b8;
constexpr Uint32 kZoneMaxSlopeProperty = 0xe94825b9;

// Bytes of one stored map entry: zone, index, value.
constexpr Uint64 kMapEntryBytes = 6;
// Distinct keys of a map: two signed bytes.
constexpr Uint32 kMaxMapEntries = 0x10000;

// Element k of the array fills entry k, as far as both reach.
template <typename T>
void _FillTable(const std::vector<T>& values, T (&table)[kVYRZoneTypeCount])
{
    // An array of 3 values changes entries 0 to 2 only; later entries keep what they held, and
    // surplus values are dropped.
    const size_t count = std::min<size_t>(values.size(), kVYRZoneTypeCount);
    std::copy_n(values.begin(), count, table);
}

// Makes a stored cell byte fit to index the per-zone tables. A loaded grid can hold any signed
// byte, so -1 or a number past the last type is treated as zone 0.
Uint32 _AsZone(Sint32 value)
{
    return value >= 0 && value < static_cast<Sint32>(kVYRZoneTypeCount) ? value : 0;
}

// The zoning-change message owns the mask of the changed cells it carries.
class cZoningChangeMessage : public cKWMessage
{
public:
    explicit cZoningChangeMessage(cPXRectBitGrid* mask) : cKWMessage(kVYRMessageZoningChange)
    {
        // Receivers get the bare pointer in slot 2. It is valid only while the message lives, so
        // one that needs the mask for longer must keep the message or copy the cells.
        SetDataPointer(2, mask);
        mpMask = mask;
    }
    ~cZoningChangeMessage() override { delete mpMask; }

private:
    cPXRectBitGrid* mpMask;
};

// A cell that passed the scan, with the zone it had before. Keeping the old zone lets the counts
// be moved after payment without reading the grid again.
struct sChangedCell
{
    Uint32 old;
    Sint32 x;
    Sint32 z;
};

} // namespace

cVYRZoneManager::cVYRZoneManager() = default;

cVYRZoneManager::~cVYRZoneManager() = default;

cIKWUnknown* cVYRZoneManager::Create()
{
    return static_cast<cIVYRZoneManager*>(new cVYRZoneManager());
}

bool cVYRZoneManager::QueryInterface(Uint32 iid, void** out)
{
    // Each interface is a separate base, so every answer needs its own cast. An id outside these
    // returns false, leaves the out pointer untouched and takes no reference.
    if (iid == kVYRZoneManagerIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRZoneManager*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRZoneManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // The count is still 1 during Shutdown, so a reference taken and dropped meanwhile goes to 2
    // and back to 1 and does not delete the object a second time.
    Shutdown();
    delete this;
    return 0;
}

void cVYRZoneManager::_ReadTuning()
{
    // Both cost tables start from zero, so without the exemplar or its cost properties zoning and
    // removal are free. The other tables have no such reset and keep their earlier or loaded
    // values. Because Init calls this after a load, tuning found here replaces what Read restored.
    std::fill_n(mZoningCost, kVYRZoneTypeCount, 0);
    std::fill_n(mRemovalCost, kVYRZoneTypeCount, 0);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kTuningGroup, kTuningInstance);
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    std::vector<Sint32> sizes;
    if (GetPropertySint32Array(set, kZoneMinSizeProperty, sizes))
        _FillTable(sizes, mMinLotSize);
    if (GetPropertySint32Array(set, kZoneMaxSizeProperty, sizes))
        _FillTable(sizes, mMaxLotSize);
    std::vector<Sint64> costs;
    if (GetPropertySint64Array(set, kZoneCostProperty, costs))
        _FillTable(costs, mZoningCost);
    if (GetPropertySint64Array(set, kZoneRemovalCostProperty, costs))
        _FillTable(costs, mRemovalCost);
    std::vector<Uint32> words;
    if (GetPropertyUint32Array(set, kZoneOverlayKeyProperty, words))
        _FillTable(words, mOverlayKeyInstance);
    if (GetPropertyUint32Array(set, kZoneOverlayColorProperty, words))
        _FillTable(words, mOverlayColor);
    std::vector<Float32> slopes;
    if (GetPropertyFloat32Array(set, kZoneMaxSlopeProperty, slopes))
        _FillTable(slopes, mMaxSlope);
    Uint8 alpha = 0;
    if (GetPropertyUint8(set, kZoneOverlayAlphaProperty, alpha))
        mOverlayAlpha = mDefaultOverlayAlpha = alpha;
}

bool cVYRZoneManager::Init()
{
    if (mbInitialized)
        return true;
    _ReadTuning();
    // Fills a reference only when it is empty, so one restored by Read stays in place. The
    // interface to ask for is deduced from the field's own type.
    const auto take = [](auto& field, eVYRCitySubsystem which)
    {
        using tInterface = std::remove_reference_t<decltype(*field)>;
        if (!field)
            field = VYRGetCachedCitySubsystemAs<tInterface>(which);
    };
    if (!mpCity)
        mpCity = VYRGetCity();
    take(mpOccupantManager, kVYRSubsystemOccupantManager);
    take(mpTerrain, kVYRSubsystemTerrain);
    if (!mpPollutionSimulator)
        mpPollutionSimulator = VYRGetCachedCitySubsystem(kVYRSubsystemPollutionSimulator);
    take(mpBudgetSimulator, kVYRSubsystemBudgetSimulator);
    if (!mpMessageServer)
        mpMessageServer = KWGetCachedMessageServer();
    if (mpMessageServer)
        mpMessageServer->AddTarget(static_cast<cIKWMessageTarget*>(this), kMessageInsertOccupant);
    // The stored grid is read after this record; a grid that does not cover the city one
    // entry per cell is damage, and the city starts unzoned.
    if (mbLoaded && !_GridMatchesCity())
    {
        KWLogError("Error: cVYRZoneManager::Init : The stored zone grid does not fit the city "
                   "(%08x)\n",
                   mpGrid ? mpGrid->GetWidth() : 0);
        // Dropping the grid and the loaded flag together sends Init through both branches for a
        // new city below, so the counts and the grid agree again.
        mpGrid.Reset();
        mbLoaded = false;
    }
    if (!mbLoaded)
    {
        // All cells of a new city are unzoned: 64 by 64 cells put 4096 into the count for no zone
        // and 0 into the others. The A and B tables get the full cell count in every entry.
        const Sint32 cells = mpCity ? mpCity->GetCellCountX() * mpCity->GetCellCountZ() : 0;
        std::fill_n(mZoneCellCounts, kVYRZoneTypeCount, 0);
        mZoneCellCounts[kVYRZoneNone] = cells;
        std::fill_n(mZoneValuesA, kVYRZoneTypeCount, cells);
        std::fill_n(mZoneValuesB, kVYRZoneTypeCount, cells);
        mCityCellCount = cells;
    }
    if (!mpGrid)
    {
        mpGrid = new cVYRZurGridSint8(kVYRZurGridFamilyID);
        mpGrid->Init();
        // One entry per cell is what _GridMatchesCity demands and what PlaceZone relies on when it
        // indexes the rows by cell.
        mpGrid->SetCellSize(1);
        mpGrid->Fill(0);
    }
    mbInitialized = true;
    return true;
}

bool cVYRZoneManager::Shutdown()
{
    if (!mbInitialized)
        return true;
    // Cleared before the teardown, so a nested call returns at once.
    mbInitialized = false;
    // The target is removed while the server reference is still held; after the reset below it
    // could no longer be reached.
    if (mpMessageServer)
        mpMessageServer->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                                      kMessageInsertOccupant);
    mpMessageServer.Reset();
    mpBudgetSimulator.Reset();
    mpPollutionSimulator.Reset();
    mpTerrain.Reset();
    mpCity.Reset();
    mpOccupantManager.Reset();
    if (mpGrid)
        mpGrid->Shutdown();
    mpGrid.Reset();
    return true;
}

Sint32 cVYRZoneManager::GetZoneCellCount(Uint32 zone) const
{
    // The zone is unsigned, so one comparison also catches negatives: -1 arrives as 0xffffffff and
    // yields 0. The other getters by zone use the same test.
    return zone < kVYRZoneTypeCount ? mZoneCellCounts[zone] : 0;
}

Sint32 cVYRZoneManager::GetZoneValueA(Uint32 zone) const
{
    return zone < kVYRZoneTypeCount ? mZoneValuesA[zone] : 0;
}

Uint32 cVYRZoneManager::GetIndexedValue(Sint32 zone, Sint32 index)
{
    if (zone >= static_cast<Sint32>(kVYRZoneTypeCount) || index >= static_cast<Sint32>(kIndexCount))
        return 0;
    // The subscript adds an absent pair with value 0, which is why this method is not const. Write
    // then stores that entry too.
    return mIndexedValues[{static_cast<Sint8>(zone), static_cast<Sint8>(index)}];
}

// Also answers 0 while there is no grid, as after Shutdown.
Sint32 cVYRZoneManager::GetZoneType(Sint32 x, Sint32 z) const
{
    // The tools ask about the cells past the edge too (a neighbour connection's, the ground
    // under the pointer beyond the city): they lie in no zone.
    return mpGrid && mpGrid->IsValidCell(x, z) ? mpGrid->GetCellValue(x, z) : 0;
}

bool cVYRZoneManager::GetZoneOverlayKey(Uint32 zone, cKWPersistResourceKey& out) const
{
    if (zone >= kVYRZoneTypeCount)
        return false;
    // Type and group are the same for all zones; only the instance differs. A refused zone leaves
    // the caller's key as it was.
    out.Set(kOverlayType, kOverlayGroup, mOverlayKeyInstance[zone]);
    return true;
}

Uint32 cVYRZoneManager::GetZoneOverlayColor(Uint32 zone) const
{
    return zone < kVYRZoneTypeCount ? mOverlayColor[zone] : 0;
}

Sint32 cVYRZoneManager::GetZoneMinSize(Uint32 zone) const
{
    return zone < kVYRZoneTypeCount ? mMinLotSize[zone] : 0;
}

Sint32 cVYRZoneManager::GetZoneMaxSize(Uint32 zone) const
{
    return zone < kVYRZoneTypeCount ? mMaxLotSize[zone] : 0;
}

void cVYRZoneManager::SetZoneOverlayAlpha(Uint8 alpha)
{
    // Leaving early on an equal value avoids a pass over every lot in the city.
    if (alpha == mOverlayAlpha)
        return;
    // Stored before the services are looked up, so the new alpha holds even when no lot can be
    // refreshed.
    mOverlayAlpha = alpha;
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    auto* developer = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    if (!lots || !mpCity)
        return;
    cVYRLotRefList list;
    lots->GetLotsInRect(list, 0, 0, mpCity->GetCellCountX(), mpCity->GetCellCountZ(), false);
    for (const cKWRefPtr<cIVYRLot>& lot : list)
        if (developer && lot && lot->GetState() == kVYRLotStateEmpty)
            developer->RefreshBaseTexture(lot, false);
}

// Takes the cells under a new network piece out of their zones. Other messages, and pieces with a
// flag from kKeepZonesMask, change nothing, and the answer is true in each case.
bool cVYRZoneManager::DoMessage(cIKWMessage* message)
{
    if (message->GetType() != kMessageInsertOccupant ||
        message->GetData(3) != kVYROccupantTypeNetwork)
        return true;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (!message->GetObject(2, kVYRNetworkOccupantIID, piece.AsPPVoid()) ||
        piece->HasAnyFlag(kKeepZonesMask))
        return true;
    // The cell rectangle is asked of the occupant interface, so the same message object is fetched
    // a second time under that id.
    cKWRefPtr<cIVYROccupant> occupant;
    if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()))
        return true;
    Sint32 rect[4];
    occupant->GetCellRect(rect);
    cPXRectBitGrid cells(KWRect{rect[0], rect[1], rect[2], rect[3]}, true);
    // The piece dictates the shape, so size limits are off, and the dezoning is free. As this is
    // no player action, the test for buildings in use is off too. The null outputs mean that a
    // refusal goes unreported.
    PlaceZone(cells, kVYRZoneNone, true, true, false, true, true, nullptr, nullptr, nullptr);
    return true;
}

// Works in two phases. The scan leaves the city alone: it removes unsuitable cells from the
// caller's mask, gathers the lots in the way and adds up the price, or refuses the whole request.
// The second phase writes, and runs only with carryOut set, no refusal and the price paid. Without
// carryOut the call is a quote, which still trims the mask and fills the outputs.
bool cVYRZoneManager::PlaceZone(cPXRectBitGrid& cells, Uint32 zone, bool carryOut, bool free,
                                bool playerAction, bool ignoreSizeLimits, bool wholeLotsOnly,
                                Sint64* costOut, Sint32* reasonOut, std::set<cIVYRLot*>* lotsOut)
{
    const KWRect request = cells.GetRect();
    // An unknown zone type would dezone the area and demolish its lots.
    if (zone >= kVYRZoneTypeCount)
    {
        KWLogError("Error: cVYRZoneManager::PlaceZone : Unknown zone type (%08x)\n", zone);
        if (costOut)
            *costOut = 0;
        if (reasonOut)
            *reasonOut = kVYRZoningBlocked;
        return false;
    }
    // Without a budget simulator the funds count as 0, so only requests that are free or cost
    // nothing go through.
    const Sint64 funds = mpBudgetSimulator ? mpBudgetSimulator->GetTotalFunds() : 0;
    bool result = true;
    Sint32 reason = kVYRZoningSuccess;
    Sint64 cost = 0;
    cVYRLotRefList demolish;
    std::vector<sChangedCell> changed;
    // The rectangle includes its right and bottom edges: left 3 and right 5 make a width of 3.
    const Sint32 width = request.right - request.left + 1;
    const Sint32 height = request.bottom - request.top + 1;
    changed.reserve(cells.GetWidth() * cells.GetDepth());

    bool scan = true;
    if (!ignoreSizeLimits)
    {
        // Width and height must each lie within the limits of the zone. A refusal here skips the
        // scan, so no cell is priced and no lot is collected.
        if (width < mMinLotSize[zone] || height < mMinLotSize[zone])
            reason = kVYRZoningTooSmall;
        else if (width > mMaxLotSize[zone] || height > mMaxLotSize[zone])
            reason = kVYRZoningTooLarge;
        if (reason != kVYRZoningSuccess)
            result = scan = false;
    }

    auto* network =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    auto* lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    auto* lotDeveloper = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    cIVYRZurGridSint8::cRows* rows = mpGrid ? &mpGrid->GetRows() : nullptr;
    const Sint32 cityX = mpCity ? mpCity->GetCellCountX() : 0;
    const Sint32 cityZ = mpCity ? mpCity->GetCellCountZ() : 0;
    // The last column and row the mask really holds. The loops stop at the smaller of this and the
    // request's edge, so they stay within both: left 10 with 4 columns ends at 13.
    const Sint32 lastX = request.left + static_cast<Sint32>(cells.GetWidth()) - 1;
    const Sint32 lastZ = request.top + static_cast<Sint32>(cells.GetDepth()) - 1;
    for (Sint32 x = request.left; scan && x <= std::min(request.right, lastX); ++x)
        for (Sint32 z = request.top; scan && z <= std::min(request.bottom, lastZ); ++z)
        {
            if (!cells.IsSet(x, z))
                continue;
            // Drops one cell and lets the request go on. The mask is the caller's, so afterwards
            // it shows which cells were left out.
            const auto skip = [&] { cells.Set(x, z, false); };
            // Refuses the whole request. Both loops test scan, so the continue that follows a call
            // ends them.
            const auto fail = [&](Sint32 code)
            {
                reason = code;
                result = scan = false;
            };
            // A request reaching outside the city is clipped to it.
            if (x < 0 || z < 0 || x >= cityX || z >= cityZ || !rows)
            {
                skip();
                continue;
            }
            // Must be a valid table index, because it selects the removal cost and later the count
            // to lower.
            const Uint32 old = _AsZone((*rows)[x][z]);

            cIVYRNetworkOccupant* piece =
                network ? network->FindOccupantAt(x, z, kVYRSurfaceTypeMask, true) : nullptr;
            if (piece && piece->IsInserted())
            {
                // Under an inserted network piece only dezoning and landfill go on; for other
                // zones the cell drops out.
                if (zone != kVYRZoneNone && zone != kVYRZoneLandfill)
                {
                    skip();
                    continue;
                }
                // Dezoning a street cell also charges the owner value of the piece on it.
                if (zone == kVYRZoneNone && piece->CarriesNetworkType(kVYRNetworkStreet))
                    cost += piece->GetOwnerValue();
            }

            // Water refuses a landfill request outright. Dezoning and seaports may cover it, while
            // other zones merely lose the cell.
            if (mpTerrain && mpTerrain->CellHasWater(x, z))
            {
                if (zone == kVYRZoneLandfill)
                {
                    fail(kVYRZoningWater);
                    continue;
                }
                if (zone != kVYRZoneNone && zone != kVYRZoneSeaport)
                {
                    skip();
                    continue;
                }
            }

            // Measures the slope of this single cell against the zone's limit. Dezoning, plopped
            // buildings and requests not made by the player pass at any slope.
            if (playerAction && zone != kVYRZoneNone && zone != kVYRZonePloppedBuilding &&
                lotDeveloper && lotDeveloper->GetSlope(KWRect{x, z, x, z}, true) > mMaxSlope[zone])
            {
                skip();
                continue;
            }

            if (cIVYRLot* lot = lotMap ? lotMap->GetLot(x, z, false) : nullptr)
            {
                KWRect lotRect;
                lot->GetCellRect(lotRect.left, lotRect.top, lotRect.right, lotRect.bottom);
                const Uint8 lotZone = lot->GetZoneType();
                // Plopped buildings, airports and seaports keep their lots whatever the new zone
                // is, dezoning included. With wholeLotsOnly, the containment test on the two
                // rectangles protects further lots.
                const bool protectedLot =
                    (wholeLotsOnly && !KWRectContainsRect(lotRect, request)) ||
                    lotZone == kVYRZonePloppedBuilding || lotZone == kVYRZoneAirport ||
                    lotZone == kVYRZoneSeaport;
                if (protectedLot)
                {
                    zone == kVYRZoneLandfill ? fail(kVYRZoningBlocked) : skip();
                    continue;
                }
                cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
                // A lot survives if it has no configuration or its configuration lists the new
                // zone. Dezoning is excluded from the second test, so a lot with a configuration
                // then has to go.
                const bool keep =
                    !configuration || (zone != kVYRZoneNone && configuration->HasZoneKind(zone));
                // The player cannot take the lot of a building that is in use.
                cIVYRBuildingOccupant* building =
                    !keep && playerAction ? lot->GetBuilding() : nullptr;
                if (building && !building->GetOccupant()->IsCounterZero(kZoneBusyCounter))
                {
                    skip();
                    continue;
                }
                // A lot is met once for each of its cells in the request: one of 2 by 3 cells can
                // turn up 6 times. Listing it once keeps it from being priced and demolished
                // repeatedly.
                if (!keep && std::find(demolish.begin(), demolish.end(), lot) == demolish.end())
                    demolish.emplace_back(lot);
            }
            else
            {
                cKWRefPtr<cIVYROccupant> landfill;
                const bool hasLandfill =
                    mpOccupantManager && mpOccupantManager->GetOccupantInCellOfType(
                                             landfill.AsOutParam(), x, z, kZoneLandfillType);
                // Two different tests for a cell without a lot. If a landfill occupant is there,
                // the request fails while its counter 2 is not zero; if none is there, only new
                // landfill over a network piece fails.
                if (hasLandfill ? !landfill->IsCounterZero(kZoneBusyCounter)
                                : zone == kVYRZoneLandfill && piece)
                {
                    fail(kVYRZoningBlocked);
                    continue;
                }
            }

            // Cells that already have the requested zone are recorded too, but cost nothing. With
            // a removal cost of 5 and a zoning cost of 20, a cell changing zone adds 25.
            changed.push_back({old, x, z});
            if (old != zone)
                cost += mRemovalCost[old] + mZoningCost[zone];
        }

    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    // This call only asks for the price, which belongs in a quote as well; the demolition itself
    // comes after payment.
    if (!demolish.empty() && demolition)
    {
        Sint64 demolitionCost = 0;
        demolition->DemolishLots(false, &demolish, playerAction, 1, false, nullptr, &demolitionCost,
                                 nullptr);
        cost += demolitionCost;
    }
    // The set receives plain pointers without references. The list that holds the lots here ends
    // with this call, so the caller must not count on it to keep them alive.
    if (lotsOut)
        for (const cKWRefPtr<cIVYRLot>& lot : demolish)
            lotsOut->insert(lot);
    // Has to follow the scan, since the estimate should cover only the cells still set in the
    // mask.
    if (zone == kVYRZoneLandfill)
        if (auto* landfill =
                VYRGetCachedCitySubsystemAs<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper))
            cost += landfill->EstimateLevellingCost(cells);
    // Free requests are priced like others and then set to 0, so costOut reports 0 for them. The
    // funds test applies to quotes too, letting a preview report that the money is short.
    if (free)
        cost = 0;
    else if (cost > funds)
    {
        result = false;
        reason = kVYRZoningNoFunds;
    }

    if (result && carryOut)
    {
        // Payment comes before the first write, so a refused payment leaves grid, counts and lots
        // unchanged.
        const bool paid = mpBudgetSimulator ? mpBudgetSimulator->SpendFunds(cost) : cost == 0;
        if (!paid)
        {
            result = false;
            reason = kVYRZoningNoFunds;
        }
        else if (!changed.empty())
        {
            // A separate mask, marking only the recorded cells, because the message may outlive
            // this call and the caller keeps its own.
            auto* mask = new cPXRectBitGrid(request, false);
            for (const sChangedCell& cell : changed)
            {
                mask->Set(cell.x, cell.z, true);
                (*rows)[cell.x][cell.z] = static_cast<Sint8>(zone);
                // Moving one cell from the old count to the new keeps the sum of the counts
                // constant. Where the zone stays the same, the two steps cancel out.
                --mZoneCellCounts[cell.old];
                ++mZoneCellCounts[zone];
            }
            // The grid already holds the new zone here, so code reached through demolition or
            // development that asks for a cell's zone gets the new one.
            if (demolition)
                demolition->DemolishLots(true, &demolish, playerAction, kMessageDemolishFlags,
                                         false, nullptr, nullptr, nullptr);
            if (auto* developer = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloperControl>(
                    kVYRSubsystemZoneDeveloper))
                developer->DevelopZone(*mask, zone, playerAction);
            // From here the message owns the mask and deletes it. With no server, or when the
            // nothrow allocation yields null, no owner exists and the mask is deleted below.
            cKWRefPtr<cKWMessage> message(
                mpMessageServer ? new (std::nothrow) cZoningChangeMessage(mask) : nullptr);
            if (!message)
                delete mask;
            else
            {
                message->SetDataPointer(1, static_cast<cIVYRZoneManager*>(this));
                message->SetObject2(static_cast<cIVYRZoneManager*>(this));
                message->SetData(3, zone);
                message->SetData(4, playerAction ? 1 : 0);
                mpMessageServer->Post(message, false);
            }
        }
    }
    // Filled on refusals as well. After a scan that broke off, the cost covers only the cells
    // visited before the refusal, plus the demolition and landfill estimates.
    if (costOut)
        *costOut = cost;
    if (reasonOut)
        *reasonOut = reason;
    return result;
}

bool cVYRZoneManager::_WriteMap(cIKWWriteStream& stream, const cIndexedValues& values)
{
    // The count comes first, then 6 bytes per entry: 10 entries take 4 + 60 = 64 bytes. A change
    // to the entry layout must also change kMapEntryBytes, which _ReadMap uses for its check.
    stream.WriteUint32(static_cast<Uint32>(values.size()));
    for (const auto& [key, value] : values)
    {
        stream.WriteSint8(key.first);
        stream.WriteSint8(key.second);
        stream.WriteUint32(value);
    }
    return !stream.IsFailed();
}

bool cVYRZoneManager::_ReadMap(cIKWReadStream& stream, cIndexedValues& values)
{
    values.clear();
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // Tests the count before the loop trusts it: 100 entries need 600 bytes, so 599 left is
    // refused. The product is 64 bits wide and cannot overflow. If the stream cannot tell how much
    // is left, only the limit on distinct keys applies.
    if (count > kMaxMapEntries || (VYRGetBytesLeft(stream, left) && count * kMapEntryBytes > left))
    {
        KWLogError("Error: cVYRZoneManager::Read : Stored map count is damaged (%08x)\n", count);
        return false;
    }
    for (Uint32 i = 0; i < count; ++i)
    {
        Sint8 zone = 0;
        Sint8 index = 0;
        Uint32 value = 0;
        if (!stream.ReadSint8(&zone) || !stream.ReadSint8(&index) || !stream.ReadUint32(&value))
            return false;
        // If a key is stored twice, emplace keeps the first value.
        values.emplace(std::make_pair(zone, index), value);
    }
    return true;
}

bool cVYRZoneManager::Write(cIKWWriteStream& stream)
{
    // The fields carry no tags, so Read must take them in exactly this order. A change to the
    // order or to a table's length needs the same change there and a new kVersion.
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpGrid);
    const auto writeAll = [&](const Sint32(&values)[kVYRZoneTypeCount])
    {
        for (Sint32 value : values)
            stream.WriteSint32(value);
    };
    writeAll(mZoneCellCounts);
    writeAll(mZoneValuesA);
    writeAll(mZoneValuesB);
    stream.WriteSint32(mCityCellCount);
    for (Sint32 value : mSpareValues)
        stream.WriteSint32(value);
    writeAll(mMinLotSize);
    writeAll(mMaxLotSize);
    for (Sint64 value : mZoningCost)
        stream.WriteSint64(value);
    for (Sint64 value : mRemovalCost)
        stream.WriteSint64(value);
    for (Uint32 value : mOverlayKeyInstance)
        stream.WriteUint32(value);
    for (Uint32 value : mOverlayColor)
        stream.WriteUint32(value);
    stream.WriteUint8(mOverlayAlpha);
    _WriteMap(stream, mIndexedValues);
    _WriteMap(stream, mSecondIndexedValues);
    VYRWriteObjectRef(stream, mpCity);
    VYRWriteObjectRef(stream, mpOccupantManager);
    VYRWriteObjectRef(stream, mpTerrain);
    VYRWriteObjectRef(stream, mpPollutionSimulator);
    VYRWriteObjectRef(stream, mpBudgetSimulator);
    return !stream.IsFailed();
}

bool cVYRZoneManager::_GridMatchesCity() const
{
    if (!mpGrid)
        return false;
    // The current city is preferred to the stored reference. If neither exists, only the cell size
    // and the row count are checked.
    const cIVYRCity* city = VYRGetCity() ? VYRGetCity() : mpCity.get();
    return mpGrid->GetCellSize() == 1 &&
           (!city || (mpGrid->GetWidth() == city->GetCellCountX() &&
                      mpGrid->GetHeight() == city->GetCellCountZ())) &&
           mpGrid->GetRows().size() == static_cast<size_t>(mpGrid->GetWidth());
}

bool cVYRZoneManager::Read(cIKWReadStream& stream)
{
    // Set before anything can fail, so Init checks the grid even after a broken record. If no grid
    // was restored, the city then starts unzoned.
    mbLoaded = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    // Lets go of the old object first, so a reference that cannot be read does not leave a stale
    // one behind.
    const auto readRef = [&](auto& field, Uint32 iid)
    {
        field.Reset();
        VYRReadObjectRef(stream, iid, field.AsPPVoid(), false);
    };
    // Every grid class answers the grid interface; only the signed 8-bit one holds zones.
    cKWRefPtr<cIVYRZurGrid> grid;
    VYRReadObjectRef(stream, kVYRZurGridIID, grid.AsPPVoid(), false);
    cKWRefPtr<cIKWSerializableObject> stored;
    mpGrid.Reset();
    // The static_cast checks nothing itself, so the class id has to be compared first. A grid of
    // another class leaves mpGrid null, which Init handles as damage.
    if (grid && grid->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()) &&
        stored->GetClassID() == kVYRZurGridSint8CID)
        mpGrid = static_cast<cIVYRZurGridSint8*>(grid.get());
    // Single reads are not tested here; the failure state of the stream is asked once at the end.
    const auto readAll = [&](Sint32(&values)[kVYRZoneTypeCount])
    {
        for (Sint32& value : values)
            stream.ReadSint32(&value);
    };
    readAll(mZoneCellCounts);
    readAll(mZoneValuesA);
    readAll(mZoneValuesB);
    stream.ReadSint32(&mCityCellCount);
    for (Sint32& value : mSpareValues)
        stream.ReadSint32(&value);
    readAll(mMinLotSize);
    readAll(mMaxLotSize);
    for (Sint64& value : mZoningCost)
        stream.ReadSint64(&value);
    for (Sint64& value : mRemovalCost)
        stream.ReadSint64(&value);
    for (Uint32& value : mOverlayKeyInstance)
        stream.ReadUint32(&value);
    for (Uint32& value : mOverlayColor)
        stream.ReadUint32(&value);
    stream.ReadUint8(&mOverlayAlpha);
    // A damaged map ends the read at once, because the references behind it could no longer be
    // located. Init looks up the services that are then still absent.
    if (!_ReadMap(stream, mIndexedValues) || !_ReadMap(stream, mSecondIndexedValues))
        return false;
    readRef(mpCity, kVYRCityIID);
    readRef(mpOccupantManager, kVYROccupantManagerIID);
    readRef(mpTerrain, kTRNTerrainIID);
    readRef(mpPollutionSimulator, kPollutionSimulatorIID);
    readRef(mpBudgetSimulator, kVYRBudgetSimulatorIID);
    return !stream.IsFailed();
}
