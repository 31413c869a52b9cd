/*
 * Answers questions about single lots, cells and border positions for the traffic simulation, and
 * walks the sources that trips start from. Lot figures live in one array property on the lot's
 * holder, read and written through shared helpers. Cell queries combine network nodes with
 * per-cell travel records, and return a neutral value when the cell or type is out of range.
 * Border queries first use ClampToBorder to find the side, then look up the record for that
 * position. Trip sources need ResetTripSourceCursor before NextTripSource, which goes through lots
 * first and neighbor connections after.
 */
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/cIKWLanguage.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr Uint32 kCellsRoadComponents = 0x2a4f9c74;
constexpr Uint16 kCellsUint16Array = cKWVariant::kTypeArray | cKWVariant::kTypeUint16;
constexpr Uint16 kCellsUint32Array = cKWVariant::kTypeArray | cKWVariant::kTypeUint32;

// The stored capacity array when it has one of the two forms it is kept in; a value of another
// type is no capacity array.
const cKWVariant* _CellsCapacityArray(const cIKWPropertyHolder* holder)
{
    const cIKWProperty* property = holder ? holder->GetProperty(kVYRLotCapacityProperty) : nullptr;
    const cKWVariant* value = property ? property->GetPropertyValue() : nullptr;
    if (!value || (value->GetType() != kCellsUint16Array && value->GetType() != kCellsUint32Array))
        return nullptr;
    return value;
}

// Reads either stored width. A missing array, an index past its end and a stored zero all look the
// same to the caller: 0.
Uint32 _CellsCapacityElement(const cIKWPropertyHolder* holder, Uint32 index)
{
    const cKWVariant* value = _CellsCapacityArray(holder);
    if (!value || index >= value->GetCount() || !value->GetArrayData())
        return 0;
    return value->GetType() == kCellsUint16Array ? value->GetUint16Array()[index]
                                                 : value->GetUint32Array()[index];
}

constexpr Uint32 kCellsResidentialTypes[] = {0x1010, 0x1020, 0x1030};
constexpr Uint32 kCellsCommercialTypes[] = {0x3110, 0x3120, 0x3130, 0x3320, 0x3330};
constexpr Uint32 kCellsIndustrialTypes[] = {0x4100, 0x4200, 0x4300, 0x4400};

// N is deduced from the type table, so a table can grow without any change here. Types with no
// grid, or whose grid does not cover the cell, add nothing.
template <size_t N>
Sint32 _CellsDevelopedSum(const cIVYRBuildingDevelopmentSimulator& development,
                          const Uint32 (&types)[N], Sint32 x, Sint32 z)
{
    Sint32 sum = 0;
    for (Uint32 type : types)
    {
        const cIVYRZurGridSint16* grid = development.GetDevelopedAmountGrid(type);
        // IsValidCell is given the grid's own coarser cells, hence the shift: with a shift of 2,
        // city cell 13 is tested as grid cell 3. GetValue is given the city cell itself.
        if (grid && grid->IsValidCell(x >> grid->GetCellSizeShift(), z >> grid->GetCellSizeShift()))
            sum += grid->GetValue(x, z);
    }
    return sum;
}

} // namespace

// Lot capacities.

void cVYRTrafficSimulator::SetLotCapacityValue(cIKWPropertyHolder* holder, Uint32 index,
                                               Uint32 value)
{
    if (!holder || index >= kVYRLotCapacityCount)
        return;
    const cKWVariant* stored = _CellsCapacityArray(holder);
    // The rewritten array has at least kVYRLotCapacityCount elements, so a short or absent one is
    // padded with zeros. A longer stored array with data keeps its length.
    const Uint32 count =
        std::max(kVYRLotCapacityCount, stored && stored->GetArrayData() ? stored->GetCount() : 0);
    std::vector<Uint32> values(count, 0);
    for (Uint32 i = 0; stored && i < stored->GetCount(); ++i)
        values[i] = _CellsCapacityElement(holder, i);
    values[index] = value;
    cKWVariant array;
    // The 16-bit form is kept until a value no longer fits; then it is widened once for good.
    if ((!stored || stored->GetType() == kCellsUint16Array) && value < 0xFFFF)
    {
        const std::vector<Uint16> narrow(values.begin(), values.end());
        array.SetUint16Array(narrow.data(), count);
    }
    else
        array.SetUint32Array(values.data(), count);
    holder->AddPropertyValue(kVYRLotCapacityProperty, &array, false);
}

// The array holds three groups of four: capacity at 0 to 3, used at 4 to 7, last used at 8 to 11.
// Kind 2 therefore reads element 2, 6 or 10 depending on the getter. The check on kind keeps a bad
// value from reading into the next group.
Uint32 cVYRTrafficSimulator::GetLotCapacity(const cIKWPropertyHolder* holder, Uint32 kind) const
{
    return kind < 4 ? _CellsCapacityElement(holder, kind) : 0;
}

Uint32 cVYRTrafficSimulator::GetLotCapacityUsed(const cIKWPropertyHolder* holder, Uint32 kind) const
{
    return kind < 4 ? _CellsCapacityElement(holder, 4 + kind) : 0;
}

Uint32 cVYRTrafficSimulator::GetLotCapacityLastUsed(const cIKWPropertyHolder* holder,
                                                    Uint32 kind) const
{
    return kind < 4 ? _CellsCapacityElement(holder, 8 + kind) : 0;
}

// Despite the general name, this reads the last-used group; a column of 4 or more gives 0.
Uint32 cVYRTrafficSimulator::GetLotValue(cIVYRLot* lot, Uint32 column) const
{
    return lot ? GetLotCapacityLastUsed(lot->GetPropertyHolder(), column) : 0;
}

Sint32 cVYRTrafficSimulator::GetLotTrafficFigure(cIVYRLot* lot, Uint32 index) const
{
    return lot ? static_cast<Sint32>(GetLotCapacity(lot->GetPropertyHolder(), index)) : 0;
}

// Writes the capacity group that GetLotTrafficFigure reads. A negative value is stored as its
// unsigned 32-bit pattern, which forces the wide form, and the getter's cast turns it back: -1 is
// kept as 4294967295 and read as -1.
void cVYRTrafficSimulator::SetLotTrafficFigure(cIVYRLot* lot, Uint32 index, Sint32 value)
{
    if (lot && index < 4)
        SetLotCapacityValue(lot->GetPropertyHolder(), index, static_cast<Uint32>(value));
}

cIVYRZurGridUint8* cVYRTrafficSimulator::GetTrafficGrid(Uint32 index) const
{
    if (index == 0)
        return mpCommuteTimeGrid.get();
    return index == 1 ? mpTrafficVolumeByteGrid.get() : nullptr;
}

cIVYRLotListIterator* cVYRTrafficSimulator::GetScanLotList() const
{
    // This is the same iterator that NextTripSource advances, so a caller that steps or rewinds it
    // also moves the trip source scan. Outside stage 1 the caller gets null.
    return mStage == 1 ? mpLotIterator : nullptr;
}

// Network class nodes.

Float32 cVYRTrafficSimulator::GetCellClassCapacity(Uint32 networkClass, Sint32 x, Sint32 z) const
{
    if (networkClass >= kVYRNetworkClassCount || !IsInsideCity(x, z) || mCellClassEntries.empty())
        return 0.0f;
    const sVYRTrafficCellNode* node = FindCellClassEntry(networkClass, x, z);
    // Nodes store the reciprocal of capacity, so a cost factor of 0.01 reads as a capacity of 100.
    // Zero means that this class has no node in the cell.
    return node ? 1.0f / node->costFactor : 0.0f;
}

Uint8 cVYRTrafficSimulator::GetCellClassByte(Uint32 networkClass, Sint32 x, Sint32 z) const
{
    if (networkClass >= kVYRNetworkClassCount || !IsInsideCity(x, z) || mCellClassEntries.empty())
        return 0;
    const sVYRTrafficCellNode* node = FindCellClassEntry(networkClass, x, z);
    return node ? node->linkCount : 0;
}

// Per-cell travel-type records.

const sVYRCellModeRecord&
cVYRTrafficSimulator::GetCellModeRecord(Sint32 x, Sint32 z, Uint32 travelType, bool direction) const
{
    // Static because the function returns a reference: every miss shares this one empty record,
    // which must outlive the call.
    static const sVYRCellModeRecord kNoRecord;
    if (!IsInsideCity(x, z) || travelType >= kVYRTravelTypeCount)
        return kNoRecord;
    // The direction sits at bit 24, the travel type starts at bit 16 and the cell key fills the
    // low bits. Direction true with type 3 gives 0x01030000 combined with the cell key. Code that
    // fills mCellModeRecords must build the key the same way.
    const Uint32 key = static_cast<Uint32>(direction ? 1 : 0) << 24 | travelType << 16 |
                       static_cast<Uint32>(VYRTrafficCellKey(x, z));
    const auto it = mCellModeRecords.find(key);
    return it == mCellModeRecords.end() ? kNoRecord : it->second;
}

// Returns 1.0, the neutral factor, when the type is disabled or the cell has no node for its
// class.
Float32 cVYRTrafficSimulator::GetCongestionFactor(Sint32 x, Sint32 z, Uint32 travelType) const
{
    if (travelType >= kVYRTravelTypeCount || !IsTravelTypeEnabled(travelType) ||
        !IsInsideCity(x, z) || mCellClassEntries.empty())
        return 1.0f;
    Uint32 n = 0;
    // The load is the sum over both directions of all travel types flagged as loading the network,
    // not just the one asked about. The requested type only selects the node whose capacity the
    // load is measured against.
    for (Uint32 u = 0; u < kVYRTravelTypeCount; ++u)
        if (mTravelTypeLoadsNetwork[u])
            n += GetCellModeRecord(x, z, u, false).publishedTotal +
                 GetCellModeRecord(x, z, u, true).publishedTotal;
    const sVYRTrafficCellNode* node = FindCellClassEntry(kVYRTravelTypeClass[travelType], x, z);
    if (!node)
        return 1.0f;
    // Multiplying by the cost factor divides by capacity: a load of 150 with a factor of 0.01 is
    // evaluated as a ratio of 1.5.
    return EvaluateCongestionSpeed(static_cast<Float32>(n) * node->costFactor);
}

// Cell activity.

bool cVYRTrafficSimulator::IsCellCongested(Sint32 x, Sint32 z) const
{
    // A cell exactly at its capacity, with a ratio of 1.0, does not count as congested.
    return mpCongestionRatioGrid && IsInsideCity(x, z) &&
           mpCongestionRatioGrid->GetValue(x, z) > 1.0f;
}

Float32 cVYRTrafficSimulator::GetCellActivity(Sint32 x, Sint32 z) const
{
    const auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    // A city without the development simulator reports no activity rather than failing.
    if (!development || !IsInsideCity(x, z))
        return 0.0f;
    const Sint32 r = _CellsDevelopedSum(*development, kCellsResidentialTypes, x, z);
    const Sint32 c = _CellsDevelopedSum(*development, kCellsCommercialTypes, x, z);
    const Sint32 i = _CellsDevelopedSum(*development, kCellsIndustrialTypes, x, z);
    return static_cast<Float32>(r) * mLocalActivityWeight[0] +
           static_cast<Float32>(c) * mLocalActivityWeight[1] +
           static_cast<Float32>(i) * mLocalActivityWeight[2];
}

// Border cells.

sVYRBorderRecord& cVYRTrafficSimulator::GetBorderRecord(Sint32 x, Sint32 z)
{
    // Expects a position just outside one edge, which callers establish with ClampToBorder first.
    // A cell inside the city would fall through to the last side. The first index uses the side
    // numbers ClampToBorder returns, and the second is the coordinate running along that edge.
    if (x < 0)
        return mBorderRecords[0][static_cast<size_t>(z)];
    if (x > mMaxCellX)
        return mBorderRecords[2][static_cast<size_t>(z)];
    if (z < 0)
        return mBorderRecords[1][static_cast<size_t>(x)];
    return mBorderRecords[3][static_cast<size_t>(x)];
}

// Returns the side crossed: 0 for low x, 1 for low z, 2 for high x, 3 for high z. With mMaxCellX
// at 63, (64, 10) gives side 2 and the inside cell (63, 10).
Sint32 cVYRTrafficSimulator::ClampToBorder(Sint32 x, Sint32 z, Sint32& outX, Sint32& outZ) const
{
    const bool xOut = x < 0 || x > mMaxCellX;
    const bool zOut = z < 0 || z > mMaxCellZ;
    // Equal flags mean the cell is inside the city or diagonally past a corner. Neither belongs to
    // one side, so the result is -1 and the outputs are left untouched.
    if (xOut == zOut)
        return -1;
    outX = x;
    outZ = z;
    if (x < 0)
    {
        outX = 0;
        return 0;
    }
    if (x > mMaxCellX)
    {
        outX = mMaxCellX;
        return 2;
    }
    if (z < 0)
    {
        outZ = 0;
        return 1;
    }
    outZ = mMaxCellZ;
    return 3;
}

bool cVYRTrafficSimulator::IsBorderCellConnected(Sint32 x, Sint32 z)
{
    Sint32 insideX = 0;
    Sint32 insideZ = 0;
    const Sint32 side = ClampToBorder(x, z, insideX, insideZ);
    if (side < 0)
        return false;
    if (mCellConnections)
    {
        // Picks the bit for this side out of each of the four 4-bit groups in a turn mask: side 2
        // gives 0x4444. One match means some turn leaves the inside cell across this edge.
        const Uint16 leaving = static_cast<Uint16>(0x1111u << side);
        for (Uint16 turns : GetCellConnection(insideX, insideZ).turnMask)
            if (turns & leaving)
                return true;
    }
    // A position marked as serving everything counts as connected even when no turn leads out to
    // it.
    return (GetBorderRecord(x, z).borderTypeMask & kVYRBorderServesAll) != 0;
}

cIVYRNeighborConnection* cVYRTrafficSimulator::FindBorderConnection(Uint32 travelType, Sint32 x,
                                                                    Sint32 z, Uint32 typeMask)
{
    Sint32 insideX = 0;
    Sint32 insideZ = 0;
    if (travelType >= kVYRTravelTypeCount || ClampToBorder(x, z, insideX, insideZ) < 0)
        return nullptr;
    const Uint16 types = GetBorderRecord(x, z).borderTypeMask;
    auto* neighbors =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    // The travel type acts only as a gate here: its class must have at least one type present at
    // this position. The search below is then narrowed by typeMask alone.
    if (!neighbors || !(types & kVYRClassBorderTypeMask[kVYRTravelTypeClass[travelType]]))
        return nullptr;
    // Types are tried in ascending order and the first connection found wins. With a typeMask of
    // 0x5 and border types of 0x4, only type 2 is looked up.
    for (Uint32 t = 0; t < kVYRTrafficNetworkTypeCount; ++t)
        if ((typeMask & types & (1u << t)) != 0)
            if (cIVYRNeighborConnection* connection = neighbors->FindConnection(t, x, z))
                return connection;
    return nullptr;
}

cIKWPropertyHolder* cVYRTrafficSimulator::GetBorderHolder(Sint32 travelType, Sint32 x, Sint32 z)
{
    Sint32 insideX = 0;
    Sint32 insideZ = 0;
    // A travelType of -1 means any type and is let through. The count is cast to signed because an
    // unsigned comparison would turn -1 into a huge number and reject it.
    if (travelType >= static_cast<Sint32>(kVYRTravelTypeCount) || travelType < -1 ||
        ClampToBorder(x, z, insideX, insideZ) < 0)
        return nullptr;
    const Uint16 mask =
        travelType < 0 ? 0xFFFF : kVYRClassBorderTypeMask[kVYRTravelTypeClass[travelType]];
    sVYRBorderRecord& record = GetBorderRecord(x, z);
    if (!(record.borderTypeMask & mask) && !(record.borderTypeMask & kVYRBorderServesAll))
        return nullptr;
    // A key whose holder has gone from the map is cleared, so later calls go straight to the
    // default holder. The pointer returned stays owned by the simulator.
    if (record.holderKey != 0)
    {
        const auto it = mNeighborHolders.find(record.holderKey);
        if (it != mNeighborHolders.end())
            return it->second.get();
        record.holderKey = 0;
    }
    return mpDefaultBorderHolder.get();
}

// The codes match the side numbers of ClampToBorder: a step from (5, 5) to (5, 6) is 3. Identical,
// diagonal and more distant cells give -1.
Sint32 cVYRTrafficSimulator::GetCellDirectionCode(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    const Sint16 dx = static_cast<Sint16>(x2 - x1);
    const Sint16 dz = static_cast<Sint16>(z2 - z1);
    if (dz == 0 && dx == -1)
        return 0;
    if (dx == 0 && dz == -1)
        return 1;
    if (dz == 0 && dx == 1)
        return 2;
    if (dx == 0 && dz == 1)
        return 3;
    return -1;
}

void cVYRTrafficSimulator::StepAlongBorder(Sint32& x, Sint32& z, bool reverse) const
{
    // Used as it stands when no language manager or country is available, which gives the same
    // result as a driving side of 1.
    bool d = true;
    if (cIKWLanguageManager* languages = KWGetCachedLanguageManager())
        if (const cIKWLanguage* country = languages->GetCurrentCountry(0))
            d = country->GetDrivingSide() == 1;
    if (reverse)
        d = !d;
    // The signs differ by edge so that the steps run around the city in one rotational sense: with
    // d true, z rises along low x, x rises along high z, z falls along high x and x falls along
    // low z. A position inside the city is not moved.
    const Sint32 step = d ? 1 : -1;
    if (x < 0)
        z += step;
    else if (x > mMaxCellX)
        z -= step;
    else if (z < 0)
        x -= step;
    else if (z > mMaxCellZ)
        x += step;
}

// Trip sources.

void cVYRTrafficSimulator::ResetTripSourceCursor()
{
    // The iterator is created once and reused; if the lot manager was missing, the next reset
    // tries again.
    if (!mpLotIterator)
        if (auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager))
            mpLotIterator = lots->NewLotIterator();
    if (mpLotIterator)
        mpLotIterator->Rewind();
    // Cleared before the lookup so that connections from an earlier scan do not survive when the
    // neighbors simulator is missing.
    mTripConnections.clear();
    if (auto* neighbors =
            VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator))
        neighbors->GetConnections(mTripConnections);
    mTripConnectionPosition = 0;
    mTripSourcePhase = 0;
}

// Call until it returns false. The owner reference keeps the lot or connection alive while the
// caller uses source, which is passed on without a null check.
bool cVYRTrafficSimulator::NextTripSource(Sint32& x, Sint32& z, cIVYRLotTripSource*& source,
                                          cKWRefPtr<cIKWUnknown>& owner)
{
    source = nullptr;
    owner.Reset();
    if (mTripSourcePhase == 0)
    {
        cIVYRLot* lot = nullptr;
        if (mpLotIterator && mpLotIterator->Next(lot) && lot)
        {
            lot->GetAnchor(x, z);
            source = lot->GetTripSource();
            owner = lot;
            return true;
        }
        // The phase changes for good once the lots run out, so later calls do not touch the
        // finished iterator until a reset.
        mTripSourcePhase = 1;
    }
    while (mTripConnectionPosition < mTripConnections.size())
    {
        // The position moves on before the null test, so an empty entry is skipped rather than
        // visited again.
        cIVYRNeighborConnection* connection = mTripConnections[mTripConnectionPosition++].get();
        if (!connection)
            continue;
        connection->GetCell(x, z);
        source = connection->GetTripSource();
        owner = connection;
        return true;
    }
    return false;
}

// Road components.

void cVYRTrafficSimulator::GetLotComponents(const cIKWPropertyHolder* holder,
                                            std::vector<Uint32>& out) const
{
    // Cleared even for a null holder, so callers never see leftovers from an earlier lot.
    out.clear();
    if (holder)
        GetPropertyUint32Array(holder, kCellsRoadComponents, out);
}

// Holders with no components share nothing, so comparing such a holder with itself gives false.
bool cVYRTrafficSimulator::SharesRoadComponent(const cIKWPropertyHolder* a,
                                               const cIKWPropertyHolder* b) const
{
    std::vector<Uint32> first;
    std::vector<Uint32> second;
    GetLotComponents(a, first);
    GetLotComponents(b, second);
    for (Uint32 id : first)
        if (std::find(second.begin(), second.end(), id) != second.end())
            return true;
    return false;
}

// Damage.

bool cVYRTrafficSimulator::IsCellPairFlagged(Uint8 x, Uint8 z) const
{
    return mDamagedRoadCells.count(VYRTrafficCellKey(x, z)) != 0;
}

bool cVYRTrafficSimulator::IsCellBlockedByDamage(Sint32 x, Sint32 z)
{
    // The tests come before the draw, so undamaged cells use up no random numbers. Without a
    // random source nothing is blocked.
    if (!IsInsideCity(x, z) || !mDamagedRailCells.count(VYRTrafficCellKey(x, z)) || !mpRandom)
        return false;
    // Drawn afresh on each call, so the same damaged cell can block one query and pass the next.
    // With a chance of 0.25, a draw of 0.2 blocks and 0.3 does not.
    return mpRandom->NextDouble() < mDamageBlockChance;
}
