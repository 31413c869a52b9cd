/*
 * Models one landfill as a mask of cells over an inclusive rectangle, plus a grid of fill points
 * at the inner corners where four cells meet. Garbage is stored at the points, and the points
 * around a cell decide which pile model stands on it. Clearing a cell means updating three things
 * together: the mask, the fill points that touch the cell and the stale flag of the cell count.
 * Capacities are not derived on the fly, so SetCapacities has to follow a change of shape. Each
 * month TakeGarbage lets the garbage decay, takes in more and replaces the piles that changed.
 */
#include "simulation/landfill/cVYRLandfillZone.h"

#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLandfillOccupant.h"
#include "city/cIVYRLotBaseTextureOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRCellSpiralIterator.h"
#include "city/cVYRLandfillOccupant.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/frame/VYRMakeByClass.h"
#include "simulation/landfill/VYRLandfillTuning.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <utility>

namespace
{

constexpr Uint32 kLandfillPileGroup = 0x07bddf1c;
constexpr Uint32 kLandfillTripTypes[] = {0x1010, 0x1020, 0x1030, 0x3110, 0x3120, 0x3130,
                                         0x3320, 0x3330, 0x4200, 0x4300, 0x4100, 0x4400};
constexpr Uint32 kLandfillGroundOwner = 1;
constexpr Uint32 kLandfillRemoveData = 3;
constexpr Float32 kLandfillMarkerHeight = 3.0f;
constexpr Float32 kLandfillGullHeight = 64.0f;
// Bits of an automata controller's flag word.
constexpr Uint32 kLandfillControllerEnabled = 0x02;
constexpr Uint32 kLandfillControllerTransient = 0x08;
constexpr Uint32 kLandfillControllerDestroyAutomata = 0x100;
constexpr Float32 kLandfillPileTolerance = 0.25f;
// Read uses this as the limit on saved coordinates while the city's size is unknown.
constexpr Sint32 kLargestCity = 1024;

// The index is the corner mask built by _CornerMask, so the order of the entries is tied to its
// bit order. Masks 1, 2, 4 and 8 share one model in four rotations, as do the masks for two
// neighbouring corners and those for three corners. Masks 5 and 10, with two opposite corners,
// share a model that needs just two rotations.
const sVYRLandfillPile kLandfillPiles[16] = {
    {0x2f10000, 0}, {0x34e0000, 3}, {0x34e0000, 2}, {0x2f90000, 3}, {0x34e0000, 1}, {0x34f0000, 0},
    {0x2f90000, 2}, {0x2fb0000, 3}, {0x34e0000, 0}, {0x2f90000, 0}, {0x34f0000, 2}, {0x2fb0000, 0},
    {0x2f90000, 1}, {0x2fb0000, 1}, {0x2fb0000, 2}, {0x2fa0000, 0},
};

cIVYROccupantManager* LandfillOccupants()
{
    return VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
}

cIVYRPollutionSimulator* LandfillPollution()
{
    return VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
}

cITRNTerrain* LandfillTerrain()
{
    return VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
}

// Cells outside the city are never asked of the subsystems.
bool LandfillInCity(Sint32 x, Sint32 z)
{
    const cIVYRCity* city = VYRGetCity();
    return city && city->IsCellInCity(x, z);
}

bool LandfillHasNetwork(Sint32 x, Sint32 z)
{
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    return map && LandfillInCity(x, z) &&
           map->FindOccupantAt(x, z, cVYRLandfillZone::kNetworkMask, true) != nullptr;
}

// One generator serves all zones. It is seeded from the clock, so the rotation of full piles
// differs from run to run.
cPXMersenneTwister& LandfillRandom()
{
    static cPXMersenneTwister random(cPXMersenneTwister::kSeedFromClock);
    return random;
}

} // namespace

// Looks up the pile for a corner mask, of which the low four bits count. A cell with all four
// corners filled looks right from any side, so its rotation comes from the random value instead:
// 0, 2, 4 or 6, with 3 giving 6.
sVYRLandfillPile VYRLandfillPileFor(Uint32 cornerMask, Uint32 random)
{
    sVYRLandfillPile pile = kLandfillPiles[cornerMask & 15];
    if ((cornerMask & 15) == 15)
        pile.rotation = static_cast<Sint32>(2 * (random & 3));
    return pile;
}

cVYRLandfillZone::cVYRLandfillZone() = default;

cVYRLandfillZone::cVYRLandfillZone(const cPXRectBitGrid& region)
    : mpRegion(std::make_unique<cPXRectBitGrid>(region))
{
    _BuildFillPoints();
    // The points start out fillable and are then blocked by the cells missing from the mask, so
    // one ends up fillable only if the four cells around it belong to the region.
    for (cVYRLandfillFillPoint& point : mFillPoints)
        point.fillable = true;
    const KWRect rect = region.GetRect();
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            if (!mpRegion->IsSet(x, z))
                _MakeCellUnfillable(x, z);
}

cVYRLandfillZone::~cVYRLandfillZone() = default;

bool cVYRLandfillZone::QueryInterface(Uint32 iid, void** out)
{
    // No interface but the base one is answered, and out is left untouched on refusal.
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cVYRLandfillZone::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    // Shutdown runs while the object is still whole, because it has to take the decorations and
    // the marker out of the city.
    Shutdown();
    delete this;
    return 0;
}

// Prepares the zone once; later calls do nothing. A reference altitude of exactly 0 means that
// none has been set, as after Read, which does not restore it, and the altitude of the centre cell
// is used instead.
bool cVYRLandfillZone::Init()
{
    if (mbInitialised)
        return true;
    mbInitialised = true;
    UpdateDecorations();
    if (mReferenceAltitude == 0.0f && mpRegion)
    {
        const KWRect rect = mpRegion->GetRect();
        mReferenceAltitude = VYRLandfillCellAltitude(
            LandfillTerrain(), (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    return true;
}

bool cVYRLandfillZone::Shutdown()
{
    // The decorations are cleared before the test, so they also go when the zone was never
    // initialised.
    ClearDecorations();
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    _RemoveMarker();
    // From here on GetRect returns an empty rectangle and HoldsCell answers false.
    mpRegion.reset();
    return true;
}

KWRect cVYRLandfillZone::GetRect() const
{
    // The fallback has its right edge left of its left edge, so loops that include both edges do
    // not run at all.
    return mpRegion ? mpRegion->GetRect() : KWRect{0, 0, -1, -1};
}

bool cVYRLandfillZone::HoldsCell(Sint32 x, Sint32 z) const
{
    return mpRegion && mpRegion->IsSet(x, z);
}

// Returns null outside the grid, which lets callers visit the four corners of a border cell
// without testing for the edge themselves.
cVYRLandfillFillPoint* cVYRLandfillZone::GetFillPoint(Sint32 column, Sint32 row)
{
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
        return nullptr;
    return &mFillPoints[static_cast<size_t>(row) * mColumns + column];
}

// Makes a fresh grid with default state, stored row by row. Because the rectangle includes its
// last cells, right - left is one less than the number of cells across: cells 10 to 12 give two
// columns. A strip one cell wide has no point at all and so can hold no garbage.
void cVYRLandfillZone::_BuildFillPoints()
{
    const KWRect rect = GetRect();
    mColumns = std::max(0, rect.right - rect.left);
    mRows = std::max(0, rect.bottom - rect.top);
    mFillPointCount = mColumns * mRows;
    mFillPoints.assign(static_cast<size_t>(mFillPointCount), {});
    for (Sint32 row = 0; row < mRows; ++row)
        for (Sint32 column = 0; column < mColumns; ++column)
        {
            cVYRLandfillFillPoint& point =
                mFillPoints[static_cast<size_t>(row) * mColumns + column];
            point.column = static_cast<Uint32>(column);
            point.row = static_cast<Uint32>(row);
        }
}

// Blocks the points at the corners of a cell. Point (c, r) lies between cells left + c and left +
// c + 1, so with left = 10 the cell at x = 11 touches columns 0 and 1. Points that fall off the
// grid are skipped.
void cVYRLandfillZone::_MakeCellUnfillable(Sint32 x, Sint32 z)
{
    const KWRect rect = GetRect();
    const Sint32 i = x - rect.left;
    const Sint32 j = z - rect.top;
    for (const auto& [column, row] : {std::pair{i - 1, j - 1}, {i - 1, j}, {i, j}, {i, j - 1}})
        if (cVYRLandfillFillPoint* point = GetFillPoint(column, row))
            point->fillable = false;
}

Uint32 cVYRLandfillZone::_FillablePoints() const
{
    return static_cast<Uint32>(std::count_if(mFillPoints.begin(), mFillPoints.end(),
                                             [](const auto& point) { return point.fillable; }));
}

// Counts the cells again only after a change of the mask. Code that alters the mask has to set
// mbCellCountStale, or the capacity and the monthly intake will follow the old size.
Uint32 cVYRLandfillZone::GetCellCount()
{
    if (!mbCellCountStale)
        return mCellCount;
    mCellCount = 0;
    const KWRect rect = GetRect();
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            mCellCount += HoldsCell(x, z) ? 1 : 0;
    mbCellCountStale = false;
    return mCellCount;
}

// Shares the zone's whole capacity, its cells times the most garbage a cell may hold, equally over
// the fillable points. A full square of 3 by 3 cells has 4 points; at 32767 per cell each gets
// 294903 / 4 = 73725.75, rounded to 73726.
void cVYRLandfillZone::SetCapacities()
{
    const Uint32 fillable = _FillablePoints();
    // Without a fillable point there is nothing to share the capacity over.
    Uint32 perPoint = 0;
    if (fillable > 0)
    {
        const cIVYRPollutionSimulator* pollution = LandfillPollution();
        const Float32 perCell =
            pollution ? static_cast<Float32>(pollution->GetMaxGarbageValue()) : 32767.0f;
        const Float32 share =
            static_cast<Float32>(GetCellCount()) * perCell / static_cast<Float32>(fillable);
        // The rounded share is limited while it is still 64 bits wide, before the cast could cut
        // off its high bits.
        perPoint = static_cast<Uint32>(std::min<Sint64>(VYRLandfillRound(share), 0xffffffffLL));
    }
    cIVYRPollutionSimulator* pollution = LandfillPollution();
    for (cVYRLandfillFillPoint& point : mFillPoints)
    {
        point.capacity = point.fillable ? perPoint : 0;
        // A point that shrank hands its surplus back through AddToLandfill, the same call that
        // TakeGarbage makes with a negative amount, so the garbage waits again instead of
        // vanishing. A blocked point has capacity 0 and returns everything it held.
        if (point.garbage > point.capacity)
        {
            const Uint32 over = point.garbage - point.capacity;
            if (pollution)
                pollution->AddToLandfill(static_cast<Sint32>(std::min<Uint32>(over, 0x7fffffff)));
            point.garbage = point.capacity;
        }
    }
    mCapacity = static_cast<Uint32>(
        std::min<Uint64>(static_cast<Uint64>(fillable) * perPoint, 0xffffffffULL));
}

Uint32 cVYRLandfillZone::GetRemainingRoom() const
{
    Uint64 room = 0;
    // A point above its capacity adds nothing; an unsigned subtraction would wrap to a huge amount
    // of room.
    for (const cVYRLandfillFillPoint& point : mFillPoints)
        room += point.capacity > point.garbage ? point.capacity - point.garbage : 0;
    return static_cast<Uint32>(std::min<Uint64>(room, 0xffffffffULL));
}

void cVYRLandfillZone::GetAmounts(Uint32& room, Uint32& garbage, Uint32& capacity) const
{
    Uint64 heldSum = 0;
    Uint64 capacitySum = 0;
    for (const cVYRLandfillFillPoint& point : mFillPoints)
    {
        heldSum += point.garbage;
        capacitySum += point.capacity;
    }
    room = GetRemainingRoom();
    garbage = static_cast<Uint32>(std::min<Uint64>(heldSum, 0xffffffffULL));
    capacity = static_cast<Uint32>(std::min<Uint64>(capacitySum, 0xffffffffULL));
}

// Tests whether traffic reaches the landfill: one trip of a listed type, in a traffic zone in or
// beside the cells, is enough. Without a traffic simulator or a mask the zone counts as cut off.
bool cVYRLandfillZone::CheckConnection() const
{
    const auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (!traffic || !mpRegion)
        return false;
    // The mask is grown in a copy, because growing the zone's own mask would add cells to the
    // landfill.
    cPXRectBitGrid grown(*mpRegion);
    grown.Grow();
    std::vector<Uint32> zones;
    traffic->GetRegionZones(grown, zones);
    for (const Uint32 type : kLandfillTripTypes)
        for (const Uint32 zone : zones)
            if (traffic->GetZoneTripCount(zone, type) != 0)
                return true;
    return false;
}

void cVYRLandfillZone::_Decay(cVYRLandfillFillPoint& point)
{
    if (point.garbage == 0)
        return;
    const sVYRLandfillTuning& tuning = VYRLandfillTuning();
    Sint64 loss = VYRLandfillRound(static_cast<Float32>(point.garbage) * tuning.decayFraction);
    // A point that holds garbage loses at least 1 unit, so small amounts do run out, and at most
    // decayMaximum. With the defaults 50000 units lose 3000, not 5000, and 4 units lose 1, not the
    // 0 that 0.4 rounds to. The inner maximum keeps the upper limit from falling below the lower
    // one.
    loss = std::clamp<Sint64>(loss, 1, std::max<Sint64>(1, tuning.decayMaximum));
    point.garbage -= static_cast<Uint32>(std::min<Sint64>(point.garbage, loss));
}

// Runs one month for this zone: it refreshes the connection, lets each fillable point decay, tops
// the points up, and then packs the garbage together. What is taken in is subtracted from
// available, which the caller passes on to the next zone.
void cVYRLandfillZone::TakeGarbage(Uint32& available)
{
    mbConnected = CheckConnection();
    // The marker stands while the zone is cut off. It is placed just once, however many months
    // that lasts.
    if (mbConnected)
        _RemoveMarker();
    else if (!mpMarker)
        _PlaceMarker();
    // The zone's own limit grows with its cells. Nine cells at 5000 could take 45000, but no more
    // than what is still available. The product is formed in 64 bits, so a large zone cannot
    // overflow it.
    Uint64 limit = std::min<Uint64>(available, static_cast<Uint64>(GetCellCount()) *
                                                   VYRLandfillTuning().intakePerCell);
    cIVYRPollutionSimulator* pollution = LandfillPollution();
    for (Sint32 row = 0; row < mRows; ++row)
        for (Sint32 column = 0; column < mColumns; ++column)
        {
            cVYRLandfillFillPoint& point = *GetFillPoint(column, row);
            if (!point.fillable)
                continue;
            // Remembered before the decay, so that a point which empties and is refilled in the
            // same pass does not count as changed.
            const bool held = point.garbage != 0;
            // Decay comes before the intake, so the room it frees can be used in the same month,
            // and it goes on when the zone is cut off.
            _Decay(point);
            const Uint32 room = point.capacity > point.garbage ? point.capacity - point.garbage : 0;
            if (room > 0 && mbConnected && limit > 0)
            {
                const Uint32 put = static_cast<Uint32>(std::min<Uint64>(room, limit));
                point.garbage += put;
                if (pollution)
                {
                    // The amount leaves the waiting garbage and joins the landfilled total in the
                    // same step, which keeps the two in balance. It is capped so that it still
                    // fits a signed value when negated.
                    pollution->AddToLandfill(
                        -static_cast<Sint32>(std::min<Uint32>(put, 0x7fffffff)));
                    pollution->AddToLandfilled(
                        static_cast<Sint32>(std::min<Uint32>(put, 0x7fffffff)));
                }
                available -= put;
                limit -= put;
            }
            // Piles show whether a point holds garbage, not how much, so the occupants are
            // replaced only when a point turns from empty to filled or back.
            if (held != (point.garbage != 0))
            {
                point.hasPile = point.garbage != 0;
                _UpdatePilesAround(column, row);
            }
        }
    // Compaction gathers the garbage in the first fillable points.
    Uint64 garbage = 0;
    Uint64 capacity = 0;
    for (const cVYRLandfillFillPoint& point : mFillPoints)
    {
        garbage += point.garbage;
        capacity += point.capacity;
    }
    const Uint32 fillable = _FillablePoints();
    // This return also guards the division below against a zone without fillable points.
    if (garbage == 0 || fillable == 0)
        return;
    // Each fillable point gets the same share in SetCapacities, so the average is the capacity of
    // one point. With 100 per point, a total of 250 over four points is laid out as 100, 100, 50
    // and 0.
    const Uint64 each = capacity / fillable;
    for (cVYRLandfillFillPoint& point : mFillPoints)
    {
        if (!point.fillable)
            continue;
        const Uint64 put = std::min(each, garbage);
        point.garbage = static_cast<Uint32>(put);
        garbage -= put;
    }
}

// Adds up the cost of the held cells. A pile may carry a cost of its own in its properties; a cell
// without a pile, or with a pile that lacks the property, costs emptyCellCost.
Sint64 cVYRLandfillZone::GetMonthlyCost()
{
    const Sint64 empty = VYRLandfillTuning().emptyCellCost;
    Sint64 sum = 0;
    const KWRect rect = GetRect();
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            if (!HoldsCell(x, z))
                continue;
            Sint64 cost = empty;
            if (cIVYROccupant* pile = _PileAt(x, z))
                GetPropertySint64(pile->GetPropertyHolder(), kCellCostProperty, cost);
            // On overflow the sum is held at the limit in the direction of the cost that caused
            // it, since the stored result has wrapped.
            if (__builtin_add_overflow(sum, cost, &sum))
                sum = cost > 0 ? INT64_MAX : INT64_MIN;
        }
    return sum;
}

// Returns the pile on a cell, or null for a cell without one or outside the city. The pointer
// carries no reference, so a caller that goes on using the pile after a possible removal has to
// take its own, as CheckTerrain does.
cIVYROccupant* cVYRLandfillZone::_PileAt(Sint32 x, Sint32 z) const
{
    cIVYROccupantManager* occupants = LandfillOccupants();
    cKWRefPtr<cIVYROccupant> found;
    if (!occupants || !LandfillInCity(x, z) ||
        !occupants->GetOccupantInCellOfType(found.AsOutParam(), x, z, kVYROccupantTypeLandfill))
        return nullptr;
    // The occupant manager holds it.
    return found.get();
}

// Collects which corners of a cell hold garbage. The bits run around the cell: 1 for the corner at
// lower x and z, 2 for lower x and higher z, 4 for higher x and z, 8 for higher x and lower z.
// Corners off the grid count as bare, so piles slope down towards the zone's border. A change of
// this order has to be matched in kLandfillPiles.
Uint32 cVYRLandfillZone::_CornerMask(Sint32 x, Sint32 z)
{
    const KWRect rect = GetRect();
    const Sint32 i = x - rect.left;
    const Sint32 j = z - rect.top;
    Uint32 mask = 0;
    Uint32 bit = 1;
    for (const auto& [column, row] : {std::pair{i - 1, j - 1}, {i - 1, j}, {i, j}, {i, j - 1}})
    {
        if (const cVYRLandfillFillPoint* point = GetFillPoint(column, row); point && point->hasPile)
            mask |= bit;
        bit <<= 1;
    }
    return mask;
}

// Replaces the piles on the four cells that meet at a point. The mask of each is computed afresh,
// since its other three corners may be filled as well. The caller has to update hasPile first.
void cVYRLandfillZone::_UpdatePilesAround(Sint32 column, Sint32 row)
{
    const KWRect rect = GetRect();
    const Sint32 x = rect.left + column;
    const Sint32 z = rect.top + row;
    for (const auto& [cx, cz] : {std::pair{x, z}, {x + 1, z}, {x, z + 1}, {x + 1, z + 1}})
    {
        const sVYRLandfillPile pile =
            VYRLandfillPileFor(_CornerMask(cx, cz), LandfillRandom().Uniform(4));
        // The old pile goes first, so a cell does not hold two and _PileAt keeps finding the
        // current one.
        _RemovePile(cx, cz);
        _PlacePile(cx, cz, pile.model, pile.rotation);
    }
}

void cVYRLandfillZone::_RemovePile(Sint32 x, Sint32 z)
{
    cIVYROccupantManager* occupants = LandfillOccupants();
    if (cIVYROccupant* pile = _PileAt(x, z); pile && occupants)
        occupants->RemoveOccupant(pile, true, kLandfillRemoveData);
    // The mark is cleared even when no pile was found, so the pollution simulator does not keep
    // one for a bare cell.
    if (cIVYRPollutionSimulator* pollution = LandfillPollution(); pollution && LandfillInCity(x, z))
        pollution->MarkLandfillCell(x, z, false);
}

void cVYRLandfillZone::_RemoveFlora(Sint32 x, Sint32 z)
{
    cIVYROccupantManager* occupants = LandfillOccupants();
    if (!occupants || !LandfillInCity(x, z))
        return;
    // The same cell serves as both corners of the query, which limits it to that one cell. The
    // plants are gathered in a list before they are removed, so removal does not disturb the
    // search.
    const Sint32 cell[2] = {x, z};
    cVYROccupantRefList flora;
    occupants->GetOccupantsInCellRectOfType(flora, cell, cell, kVYROccupantTypeFlora, 0);
    for (const auto& occupant : flora)
        occupants->RemoveOccupant(occupant.get(), true, 0);
}

// Puts a pile occupant on a cell after clearing its plants. The caller removes an earlier pile
// beforehand. If the exemplar or the occupant cannot be had, the cell is left without a pile.
void cVYRLandfillZone::_PlacePile(Sint32 x, Sint32 z, Uint32 model, Sint32 rotation)
{
    if (!LandfillInCity(x, z))
        return;
    _RemoveFlora(x, z);
    // This model value means that no pile stands here; the cell just needs its ground texture,
    // which is not added twice.
    if (model == kNoPileModel)
    {
        if (!_HasGroundTexture(x, z))
            _AddGroundTexture(x, z);
        return;
    }
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kLandfillPileGroup, model);
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    cKWRefPtr<cIVYRLandfillOccupant> pile = VYRMakeByClass<cIVYRLandfillOccupant>(
        kVYRLandfillOccupantCID, kVYRLandfillOccupantIID, cVYRLandfillOccupant::Create);
    cIVYROccupantManager* occupants = LandfillOccupants();
    if (!pile || !occupants)
        return;
    cIVYROccupant* occupant = pile->GetOccupant();
    occupant->Init();
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    // The exemplar becomes the parent of the pile's own properties, so values such as the cell
    // cost read in GetMonthlyCost can come from it.
    if (cIKWPropertyHolder* set = occupant->GetPropertyHolder();
        set && set->QueryInterface(kKWInheritingPropertyHolderIID, holder.AsPPVoid()) && holder)
        holder->SetParent(exemplar);
    pile->SetExemplarInstance(model);
    pile->SetOrientation(rotation);
    if (cIVYRPollutionSimulator* pollution = LandfillPollution())
        pollution->MarkLandfillCell(x, z, true);
    const Float32 wx = (static_cast<Float32>(x) + 0.5f) * kVYRLandfillCellSize;
    const Float32 wz = (static_cast<Float32>(z) + 0.5f) * kVYRLandfillCellSize;
    const cITRNTerrain* terrain = LandfillTerrain();
    // The pile gets its place at the cell's centre before it is inserted, so the occupant manager
    // receives it with its final position.
    occupant->SetPosition(wx, terrain ? terrain->GetAltitude(wx, wz) : 0.0f, wz);
    occupants->InsertOccupant(occupant, 0);
}

bool cVYRLandfillZone::_HasGroundTexture(Sint32 x, Sint32 z) const
{
    cIVYROccupantManager* occupants = LandfillOccupants();
    cKWRefPtr<cIVYROccupant> found;
    return occupants && LandfillInCity(x, z) &&
           occupants->GetOccupantInCellOfType(found.AsOutParam(), x, z,
                                              kVYROccupantTypeLotBaseTexture) &&
           found;
}

void cVYRLandfillZone::_RemoveGroundTexture(Sint32 x, Sint32 z)
{
    cIVYROccupantManager* occupants = LandfillOccupants();
    cKWRefPtr<cIVYROccupant> found;
    if (!occupants || !LandfillInCity(x, z) ||
        !occupants->GetOccupantInCellOfType(found.AsOutParam(), x, z,
                                            kVYROccupantTypeLotBaseTexture) ||
        !found)
        return;
    cKWRefPtr<cIVYRLotBaseTextureOccupant> ground;
    // Only a texture that carries the landfill's owner tag is removed; ground laid by another
    // owner stays.
    if (found->QueryInterface(kVYRLotBaseTextureOccupantIID, ground.AsPPVoid()) && ground &&
        ground->GetOwnerTag() == static_cast<Sint32>(kLandfillGroundOwner))
        occupants->RemoveOccupant(found.get(), true, 0);
}

void cVYRLandfillZone::_AddGroundTexture(Sint32 x, Sint32 z)
{
    cIVYROccupantManager* occupants = LandfillOccupants();
    // The texture cell stores its coordinates in 8 bits. Without this limit x = 256 would wrap to
    // 0 and paint a cell at the other end of the city.
    if (!occupants || x < 0 || z < 0 || x > 0xff || z > 0xff)
        return;
    cKWRefPtr<cIVYRLotBaseTextureOccupant> ground = VYRMakeByClass<cIVYRLotBaseTextureOccupant>(
        kVYRLotBaseTextureOccupantCID, kVYRLotBaseTextureOccupantIID,
        cVYRLotBaseTextureOccupant::Create);
    if (!ground)
        return;
    ground->SetOwnerTag(static_cast<Sint8>(kLandfillGroundOwner));
    cIVYROccupant* occupant = ground->GetOccupant();
    occupant->Init();
    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    cVYRLotBaseTextureCell cell;
    cell.texture = kGroundTexture;
    cell.x = static_cast<Uint8>(x);
    cell.z = static_cast<Uint8>(z);
    cell.orientation = 0;
    cell.mirror = 0;
    // The ground takes the opacity of the zone overlay, and is fully opaque when there is no zone
    // manager to ask.
    cell.opacity = zones ? zones->GetZoneOverlayAlpha() : 0xff;
    cell.blendMode = 1;
    cell.variant = 0;
    ground->SetTextures(&cell, 1, nullptr);
    // An occupant that is already filed must not be inserted again, so it is moved in place and
    // its change is announced.
    if (occupant->TestFlags(kVYROccupantFlagFiled))
    {
        occupants->MoveOccupant(occupant, true);
        occupant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    }
    else
        occupants->InsertOccupant(occupant, 0);
}

void cVYRLandfillZone::_RemoveMarker()
{
    if (!mpMarker)
        return;
    if (auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager))
        props->RemoveProp(mpMarker.get());
    // The pointer is cleared even without a prop manager, since TakeGarbage reads a null marker as
    // permission to place a new one.
    mpMarker.Reset();
}

// Stands the marker prop on a held cell near the middle of the zone. mpMarker is set last, so a
// failure on the way leaves it null and the next month tries again.
void cVYRLandfillZone::_PlaceMarker()
{
    auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    if (!props || !mpRegion)
        return;
    const KWRect rect = GetRect();
    Sint32 cx = (rect.left + rect.right) / 2;
    Sint32 cz = (rect.top + rect.bottom) / 2;
    cVYRCellSpiralIterator spiral;
    spiral.SetBounds(rect.left, rect.top, rect.right, rect.bottom);
    spiral.Start(cx, cz);
    // The middle of the rectangle may lie outside an L-shaped zone, so the search spirals outwards
    // from it to the first held cell.
    for (Sint32 x = 0, z = 0; spiral.Next(x, z);)
        if (HoldsCell(x, z))
        {
            cx = x;
            cz = z;
            break;
        }
    cKWRefPtr<cIVYRPropOccupant> prop;
    if (!props->CreatePropByID(kMarkerProp, prop.AsOutParam()) || !prop)
        return;
    cKWRefPtr<cIVYROccupant> occupant;
    if (!prop->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
        return;
    const Float32 wx = (static_cast<Float32>(cx) + 0.5f) * kVYRLandfillCellSize;
    const Float32 wz = (static_cast<Float32>(cz) + 0.5f) * kVYRLandfillCellSize;
    const cITRNTerrain* terrain = LandfillTerrain();
    occupant->SetPosition(
        wx, (terrain ? terrain->GetAltitude(wx, wz) : 0.0f) + kLandfillMarkerHeight, wz);
    props->InsertProp(occupant.get());
    occupant->IncrementCounter(3);
    mpMarker = occupant;
}

void cVYRLandfillZone::FlattenTo(const KWRect& rect, Float32 altitude)
{
    mReferenceAltitude = altitude;
    if (auto* lots = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper))
        lots->FlattenRectIfModest(rect, 0.0f, true, true, FLT_MAX, nullptr);
}

// Brings the mask in line with the city: cells no longer zoned as landfill, or crossed by a
// network, are dropped, and bare cells get their ground. Capacities are left as they were, so
// callers run SetCapacities next.
void cVYRLandfillZone::Refresh()
{
    if (!mpRegion)
        return;
    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    const KWRect rect = GetRect();
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            if (!HoldsCell(x, z))
            {
                _MakeCellUnfillable(x, z);
                continue;
            }
            // Without a zone manager the cells are taken to be zoned still, so a missing subsystem
            // does not wipe the landfill.
            const bool stillZoned = !zones || zones->GetZoneType(x, z) == kVYRZoneLandfill;
            if (!stillZoned || LandfillHasNetwork(x, z))
            {
                mpRegion->Set(x, z, false);
                _MakeCellUnfillable(x, z);
                mbCellCountStale = true;
            }
            else if (!_PileAt(x, z) && !_HasGroundTexture(x, z))
            {
                _RemoveFlora(x, z);
                _AddGroundTexture(x, z);
            }
        }
}

// Merges a region into the zone. The mask and the grid are rebuilt over the rectangle that
// encloses both, and the old points are carried over to their new indices. New points have no
// capacity until the caller runs SetCapacities.
void cVYRLandfillZone::AddRegion(const cPXRectBitGrid& region)
{
    // The marker's cell was chosen for the old shape, so it is taken down and the next TakeGarbage
    // places it again if needed.
    _RemoveMarker();
    if (!mpRegion)
        mpRegion = std::make_unique<cPXRectBitGrid>(region.GetRect(), false);
    const KWRect oldRect = GetRect();
    // The old points are moved out now, because _BuildFillPoints overwrites the grid with empty
    // ones and their garbage would be lost.
    const std::vector<cVYRLandfillFillPoint> oldPoints = std::move(mFillPoints);
    const KWRect add = region.GetRect();
    cPXRectBitGrid grown(*mpRegion);
    KWRect bounds{std::min(oldRect.left, add.left), std::min(oldRect.top, add.top),
                  std::max(oldRect.right, add.right), std::max(oldRect.bottom, add.bottom)};
    grown.SetRect(bounds, false);
    for (Sint32 x = oldRect.left; x <= oldRect.right; ++x)
        for (Sint32 z = oldRect.top; z <= oldRect.bottom; ++z)
            grown.Set(x, z, mpRegion->IsSet(x, z));
    for (Sint32 x = add.left; x <= add.right; ++x)
        for (Sint32 z = add.top; z <= add.bottom; ++z)
            if (region.IsSet(x, z))
                grown.Set(x, z, true);
    *mpRegion = grown;
    FlattenTo(add, mReferenceAltitude);
    _BuildFillPoints();
    for (cVYRLandfillFillPoint& point : mFillPoints)
        point.fillable = true;
    // The same corner keeps its state in the larger grid.
    for (const cVYRLandfillFillPoint& old : oldPoints)
    {
        // Indices count from the rectangle's corner, so they shift when it moves. If left goes
        // from 10 to 8, old column 0 becomes 0 + 10 - 8 = 2.
        const Sint32 column = static_cast<Sint32>(old.column) + oldRect.left - bounds.left;
        const Sint32 row = static_cast<Sint32>(old.row) + oldRect.top - bounds.top;
        if (cVYRLandfillFillPoint* point = GetFillPoint(column, row))
        {
            point->fillable = old.fillable;
            point->hasPile = old.hasPile;
            point->capacity = old.capacity;
            point->garbage = old.garbage;
        }
    }
    // The enclosing rectangle can contain cells that belong to neither part, and the points beside
    // them must not be filled.
    for (Sint32 x = bounds.left; x <= bounds.right; ++x)
        for (Sint32 z = bounds.top; z <= bounds.bottom; ++z)
            if (!mpRegion->IsSet(x, z))
                _MakeCellUnfillable(x, z);
    mbCellCountStale = true;
}

// Takes one cell out of the landfill. The visuals and the city's zoning are optional, for callers
// where another zone takes over the cell or the zoning has already changed.
void cVYRLandfillZone::RemoveCell(Sint32 x, Sint32 z, bool dezone, bool removeVisuals)
{
    _RemoveMarker();
    if (removeVisuals)
    {
        _RemovePile(x, z);
        _RemoveGroundTexture(x, z);
    }
    // The mask is cleared before PlaceZone is called, so a zoning change that reaches this zone as
    // a result finds the cell already gone and does not remove it twice.
    if (mpRegion)
        mpRegion->Set(x, z, false);
    _MakeCellUnfillable(x, z);
    if (dezone && LandfillInCity(x, z))
        if (auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager))
        {
            cPXRectBitGrid cell(KWRect{x, z, x, z}, true);
            zones->PlaceZone(cell, kVYRZoneNone, true, true, false, true, false, nullptr, nullptr,
                             nullptr);
        }
    mbCellCountStale = true;
}

void cVYRLandfillZone::RemoveCellsInRegion(const cPXRectBitGrid& region, bool dezone,
                                           bool removeVisuals)
{
    const KWRect rect = region.GetRect();
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            if (region.IsSet(x, z) && HoldsCell(x, z))
                RemoveCell(x, z, dezone, removeVisuals);
    // A zone without fillable points can take no garbage, so it counts as empty although cells may
    // remain, for example a strip one cell wide.
    if (_FillablePoints() == 0)
        mbEmpty = true;
}

void cVYRLandfillZone::RemoveAllCells()
{
    const KWRect rect = GetRect();
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            if (HoldsCell(x, z))
                RemoveCell(x, z, true, true);
}

// Assumes the zone is empty and looks for one held cell to disprove it. A true answer is kept and
// returned at once from then on, while a false one is checked again at each call, so cells lost in
// CheckTerrain are noticed.
bool cVYRLandfillZone::IsEmpty()
{
    if (mbEmpty)
        return true;
    mbEmpty = true;
    const KWRect rect = GetRect();
    for (Sint32 x = rect.left; x <= rect.right && mbEmpty; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            if (HoldsCell(x, z))
            {
                mbEmpty = false;
                break;
            }
    return mbEmpty;
}

// Checks the cells where the changed rectangle meets the zone. A cell without a pile is dropped
// and dezoned, as is one whose pile has lost touch with the ground and is still at its base stage.
// Higher piles are moved to the new ground if the tuning allows it. The caller tests IsEmpty
// afterwards.
void cVYRLandfillZone::CheckTerrain(const KWRect& changed)
{
    const KWRect rect = GetRect();
    const Sint32 x1 = std::max(rect.left, changed.left);
    const Sint32 x2 = std::min(rect.right, changed.right);
    const Sint32 z1 = std::max(rect.top, changed.top);
    const Sint32 z2 = std::min(rect.bottom, changed.bottom);
    const cITRNTerrain* terrain = LandfillTerrain();
    for (Sint32 x = x1; x <= x2; ++x)
        for (Sint32 z = z1; z <= z2; ++z)
        {
            if (!HoldsCell(x, z))
                continue;
            // A reference of our own keeps the pile alive while RemoveCell takes it out of the
            // occupant manager.
            cKWRefPtr<cIVYROccupant> pile(_PileAt(x, z));
            if (!pile)
            {
                RemoveCell(x, z, true, true);
                continue;
            }
            Float32 position[3] = {0, 0, 0};
            pile->GetPosition(position);
            const Float32 ground = terrain ? terrain->GetAltitude(position[0], position[2]) : 0.0f;
            // Small differences are tolerated: a pile at 100 stays as it is over ground at 100.2,
            // but not over ground at 101.
            if (std::fabs(position[1] - ground) < kLandfillPileTolerance)
                continue;
            cKWRefPtr<cIVYRLandfillOccupant> landfill;
            pile->QueryInterface(kVYRLandfillOccupantIID, landfill.AsPPVoid());
            if (landfill && landfill->IsBaseStage())
                RemoveCell(x, z, true, true);
            else if (VYRLandfillTuning().pilesFollowTerrain)
            {
                const Float32 sea = terrain ? terrain->GetSeaLevel() : 0.0f;
                // A pile is not set below sea level, even when the ground under it has sunk
                // further.
                pile->SetPosition(position[0], std::max(ground, sea), position[2]);
                if (cIVYROccupantManager* occupants = LandfillOccupants())
                    occupants->MoveOccupant(pile.get(), true);
                pile->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
            }
        }
}

// Looks for a network cell in the ring just outside the rectangle, along the top, the bottom, the
// left and then the right. The first one found becomes the entrance; without one it stays at the
// rectangle's top left cell. Rows beyond the city's edge are harmless, because LandfillHasNetwork
// answers false there.
void cVYRLandfillZone::_FindEntrance()
{
    const KWRect rect = GetRect();
    const cIVYRCity* city = VYRGetCity();
    const Sint32 lastX = city ? city->GetCellCountX() - 1 : rect.right;
    const Sint32 lastZ = city ? city->GetCellCountZ() - 1 : rect.bottom;
    const Sint32 xa = std::max(0, rect.left - 1);
    const Sint32 xb = std::min(lastX, rect.right + 1);
    const Sint32 za = std::max(0, rect.top - 1);
    const Sint32 zb = std::min(lastZ, rect.bottom + 1);
    mEntranceX = rect.left;
    mEntranceZ = rect.top;
    const auto found = [this](Sint32 x, Sint32 z)
    {
        if (!LandfillHasNetwork(x, z))
            return false;
        mEntranceX = x;
        mEntranceZ = z;
        return true;
    };
    for (Sint32 x = xa; x <= xb; ++x)
        if (found(x, rect.top - 1))
            return;
    for (Sint32 x = xa; x <= xb; ++x)
        if (found(x, rect.bottom + 1))
            return;
    for (Sint32 z = za; z <= zb; ++z)
        if (found(rect.left - 1, z))
            return;
    for (Sint32 z = za; z <= zb; ++z)
        if (found(rect.right + 1, z))
            return;
}

// Creates the decorations that are missing and leaves existing ones where they are. After a change
// of shape ClearDecorations has to run first, or the controllers stay at the old entrance.
void cVYRLandfillZone::UpdateDecorations()
{
    if (!mpRegion)
        return;
    _FindEntrance();
    if (auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
            kVYRSubsystemAutomataControllerManager))
    {
        const Float32 at[3] = {
            (static_cast<Float32>(mEntranceX) + 0.5f) * kVYRLandfillCellSize,
            VYRLandfillCellAltitude(LandfillTerrain(), mEntranceX, mEntranceZ),
            (static_cast<Float32>(mEntranceZ) + 0.5f) * kVYRLandfillCellSize};
        // Transient, and its automata go with it.
        if (!mpOutgoing)
            if ((mpOutgoing = controllers->CreateControllerByName(nullptr, "garbage_out", at)))
                mpOutgoing->SetFlag(kLandfillControllerTransient | kLandfillControllerDestroyAutomata,
                                     true);
        if (!mpIncoming)
            if ((mpIncoming = controllers->CreateControllerByName(nullptr, "garbage_attract", at)))
                mpIncoming->SetFlag(kLandfillControllerTransient, true);
    }
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    if (!effects || mpSeagulls)
        return;
    if (!effects->CreateEffect("flock_of_seagulls", mpSeagulls.AsOutParam()) || !mpSeagulls)
        return;
    const KWRect rect = GetRect();
    const Sint32 cx = (rect.left + rect.right) / 2;
    const Sint32 cz = (rect.top + rect.bottom) / 2;
    cVYRModelTransform transform;
    transform.kind = cVYRModelTransform::kTranslationSet;
    transform.translation[0] = (static_cast<Float32>(cx) + 0.5f) * kVYRLandfillCellSize;
    transform.translation[1] =
        VYRLandfillCellAltitude(LandfillTerrain(), cx, cz) + kLandfillGullHeight;
    // The flock is placed above the middle of the rectangle before it is started, so it does not
    // begin at the origin.
    transform.translation[2] = (static_cast<Float32>(cz) + 0.5f) * kVYRLandfillCellSize;
    mpSeagulls->Place(transform);
    mpSeagulls->Start(0);
}

void cVYRLandfillZone::ClearDecorations()
{
    if (mpSeagulls)
    {
        mpSeagulls->Stop(0);
        mpSeagulls.Reset();
    }
    auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
        kVYRSubsystemAutomataControllerManager);
    // The loop goes over the addresses of the members, so that Reset empties the members
    // themselves and UpdateDecorations can create them again.
    for (cKWRefPtr<cIVYRAutomataController>* held : {&mpOutgoing, &mpIncoming})
    {
        if (!*held)
            continue;
        (*held)->SetFlag(kLandfillControllerEnabled, false);
        if (controllers)
            controllers->RemoveController(held->get());
        held->Reset();
    }
}

void cVYRLandfillZone::SetSeagullsRunning(bool running)
{
    // The state is compared first, since the call comes with each change of view level and a flock
    // already running should not be started again.
    if (!mpSeagulls || mpSeagulls->IsRunning() == running)
        return;
    if (running)
        mpSeagulls->Start(0);
    else
        mpSeagulls->Stop(0);
}

// Saves the zone in the exact order in which Read expects it. The reference altitude is not part
// of the record.
bool cVYRLandfillZone::Write(cIKWWriteStream& stream)
{
    const KWRect rect = GetRect();
    stream.WriteUint16(kVersion);
    stream.WriteSint32(rect.left);
    stream.WriteSint32(rect.top);
    stream.WriteSint32(rect.right);
    stream.WriteSint32(rect.bottom);
    // The last column and row have no byte of their own, so cells 10 to 12 by 20 to 22 write four
    // bytes, z running fastest. Read has to walk the same range.
    for (Sint32 x = rect.left; x < rect.right; ++x)
        for (Sint32 z = rect.top; z < rect.bottom; ++z)
            stream.WriteUint8(HoldsCell(x, z) ? 1 : 0);
    stream.WriteSint32(mColumns);
    stream.WriteSint32(mRows);
    for (const cVYRLandfillFillPoint& point : mFillPoints)
    {
        stream.WriteUint16(kFillPointVersion);
        stream.WriteUint32(point.column);
        stream.WriteUint32(point.row);
        stream.WriteUint16(point.fillable ? 1 : 0);
        stream.WriteUint16(point.hasPile ? 1 : 0);
        stream.WriteUint32(point.garbage);
        stream.WriteUint32(point.capacity);
    }
    VYRWriteBool(stream, mbConnected);
    VYRWriteObjectRef(stream, mpMarker.get());
    return stream.IsOK();
}

// Restores a zone from any version up to the current one and refuses newer ones. A failure can
// leave it partly filled, so the caller drops the object. Decorations are not made here; Init does
// that once the city is ready.
bool cVYRLandfillZone::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    Sint32 bounds[4] = {0, 0, 0, 0};
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    for (Sint32& value : bounds)
        if (!stream.ReadSint32(&value))
            return false;
    // A saved rectangle must lie in the city before anything is made for it; a city whose size
    // is not known yet is bounded by the largest city.
    const cIVYRCity* city = VYRGetCity();
    const Sint32 width = city && city->GetCellCountX() > 0 ? city->GetCellCountX() : kLargestCity;
    const Sint32 depth = city && city->GetCellCountZ() > 0 ? city->GetCellCountZ() : kLargestCity;
    if (bounds[0] < 0 || bounds[1] < 0 || bounds[2] < bounds[0] || bounds[3] < bounds[1] ||
        bounds[2] >= width || bounds[3] >= depth)
        return false;
    // The mask bytes and a version per fill point must still be there before either is made.
    const Uint64 cells = static_cast<Uint64>(bounds[2] - bounds[0]) * (bounds[3] - bounds[1]);
    Uint64 left = 0;
    // Each fill point needs at least one mask byte and two version bytes, so a rectangle of 3 by 3
    // cells, with 4 points, needs 12 bytes. The test is skipped when the stream cannot tell how
    // much is left.
    if (VYRGetBytesLeft(stream, left) && left < cells * 3)
        return false;
    // The mask starts with all cells set, because the stream has no bytes for the last column and
    // row, which therefore count as held.
    mpRegion =
        std::make_unique<cPXRectBitGrid>(KWRect{bounds[0], bounds[1], bounds[2], bounds[3]}, true);
    for (Sint32 x = bounds[0]; x < bounds[2]; ++x)
        for (Sint32 z = bounds[1]; z < bounds[3]; ++z)
        {
            Uint8 bit = 0;
            if (!stream.ReadUint8(&bit))
                return false;
            mpRegion->Set(x, z, bit != 0);
        }
    Sint32 columns = 0;
    Sint32 rows = 0;
    if (!stream.ReadSint32(&columns) || !stream.ReadSint32(&rows))
        return false;
    // The grid follows the rectangle; saved counts that do not are refused.
    _BuildFillPoints();
    if (columns != mColumns || rows != mRows)
        return false;
    for (cVYRLandfillFillPoint& point : mFillPoints)
    {
        Uint16 pointVersion = 0;
        if (!stream.ReadUint16(&pointVersion))
            return false;
        if (pointVersion != kFillPointVersion)
            continue;
        Uint16 fillable = 0;
        Uint16 pile = 0;
        if (!stream.ReadUint32(&point.column) || !stream.ReadUint32(&point.row) ||
            !stream.ReadUint16(&fillable) || !stream.ReadUint16(&pile) ||
            !stream.ReadUint32(&point.garbage) || !stream.ReadUint32(&point.capacity))
            return false;
        point.fillable = fillable != 0;
        point.hasPile = pile != 0;
    }
    // Version 3 ends with one byte for the connection, later versions with a bool and a reference
    // to the marker. Older records have neither, so those members keep their values.
    if (version == 3)
    {
        Uint8 connected = 0;
        stream.ReadUint8(&connected);
        mbConnected = connected != 0;
    }
    else if (version >= 4)
    {
        VYRReadBool(stream, mbConnected);
        // The pointer is emptied first, since the call below writes straight into it and a
        // reference still held would be lost.
        mpMarker.Reset();
        VYRReadObjectRef(stream, kVYROccupantIID, mpMarker.AsPPVoid(), false);
    }
    // The mask was filled without counting, so the next GetCellCount has to go through it.
    mbCellCountStale = true;
    return stream.IsOK();
}
