/*
 * Creates, places and removes lots, and picks the lot size a zoning pass works with. ChooseLotSize
 * leaves its answer in shared members such as mLotWidth, mMinLotDepth and mStreetSpacing, so it
 * has to run before a layout uses them. PlaceLot checks an area and then follows mbCommit: a
 * preview writes mPlannedCells, while a commit goes on to CreateLot, directly or through
 * PlaceLotFacingNetwork. RemoveLot makes the same split with mFreedCells. A committed lot is
 * entered in mLotGrid at each of its cells, with one reference for them all.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYRLotConfigurationFilter.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRLot.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{

// The union of 0x808, 0x401 and 0x40, the groups that _ScoreSideCell gives 30, 100 and 400 points.
// Networks outside these bits do not decide a lot's facing.
constexpr Uint32 kLotsFacingNetworks = 0xc49;

// The configurations a growth developer can build on, up to a size class.
class cZoneLotSizeFilter final : public cIVYRLotConfigurationFilter
{
public:
    cZoneLotSizeFilter(Uint32 purpose, Uint32 wealth, Uint32 sizeLimit)
        : mPurpose(purpose), mWealth(wealth), mSizeLimit(sizeLimit)
    {
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    // ChooseLotSize keeps the filter on its stack, so the count is a constant and Release never
    // deletes the object.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool IsLotConfigurationIncluded(cIVYRLotConfiguration* configuration) override
    {
        return configuration->HasPurposeKind(mPurpose) && configuration->HasWealthKind(mWealth) &&
               configuration->GetOptionByte() <= mSizeLimit;
    }

private:
    Uint32 mPurpose;
    Uint32 mWealth;
    Uint32 mSizeLimit;
};

// Sorts zone types into steps that set the street spacing: 1 and 4 give 1, 2 and 5 give 2, 3 and 6
// to 9 give 3. For the 0 of other types ChooseLotSize leaves mStreetSpacing as it was.
Sint32 ZoneDensity(Sint32 zoneType)
{
    if (zoneType == 1 || zoneType == 4)
        return 1;
    if (zoneType == 2 || zoneType == 5)
        return 2;
    return zoneType == 3 || (zoneType >= 6 && zoneType <= 9) ? 3 : 0;
}

} // namespace

// A preview returns true with *outLot still null, so success has to be read from the result, not
// the pointer. After a commit the caller owns one reference to the lot and must release it.
bool cVYRZoneDeveloper::PlaceLot(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation,
                                 cIVYRLot** outLot, bool ignoreZone, bool ignoreWater)
{
    *outLot = nullptr;
    if (w <= 0 || d <= 0 ||
        GetAreaStatus(x, z, w, d, ignoreZone, ignoreWater, nullptr) != kVYRZoneCellFree)
        return false;
    if (!mbCommit)
    {
        for (Sint32 cx = x; cx < x + w; ++cx)
            for (Sint32 cz = z; cz < z + d; ++cz)
                mPlannedCells[{cx, cz}] = {x, z, orientation};
        return true;
    }
    // An orientation of -1 asks for a facing to be found. The search calls PlaceLot again with a
    // side from 0 to 3, so it cannot come back to this branch.
    if (orientation == -1)
        PlaceLotFacingNetwork(x, z, w, d, {}, outLot);
    else
        CreateLot(x, z, w, d, orientation, outLot);
    return *outLot != nullptr;
}

bool cVYRZoneDeveloper::CreateLot(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation,
                                  cIVYRLot** outLot)
{
    *outLot = nullptr;
    // Two opposite corners are enough to keep the whole rectangle in the city. The test precedes
    // the allocation, so a refused lot leaves nothing to free. The casts below keep 8 bits, so
    // positions and sizes must fit 0 to 255.
    if (!_InCity(x, z) || w <= 0 || d <= 0 || !_InCity(x + w - 1, z + d - 1))
        return false;
    cIVYRLot* lot = new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), static_cast<Uint8>(w),
                                static_cast<Uint8>(d), static_cast<Uint8>(orientation & 3));
    // One reference for the caller, one for the grid.
    lot->AddRef();
    lot->AddRef();
    *outLot = lot;
    lot->Init();
    lot->SetState(kVYRLotStateEmpty, 0, 0);
    for (Sint32 cx = x; cx <= x + w - 1; ++cx)
        for (Sint32 cz = z; cz <= z + d - 1; ++cz)
            mLotGrid[cx][cz] = lot;
    _LinkLot(lot);
    if (mpBuildingDevelopment)
        mpBuildingDevelopment->OnLotCreated(lot);
    // A new lot takes its zone from the zone manager as it is made, so no later zone change
    // tells the lot developer of it: told here, it paints the empty lot in its zone's colour.
    if (mpLotDeveloper)
        mpLotDeveloper->OnLotZoneChanged(lot);
    return true;
}

// The lot developer is told and the building removed while the lot is still in the grid and
// linked; after that the cells, the link and the grid's reference go. In a preview the lot itself
// stays untouched and its cells are noted in mFreedCells.
void cVYRZoneDeveloper::RemoveLot(cIVYRLot* lot)
{
    if (!lot)
        return;
    Sint32 x1, z1, x2, z2;
    lot->GetCellRect(x1, z1, x2, z2);
    if (!mbCommit)
    {
        for (Sint32 x = x1; x <= x2; ++x)
            for (Sint32 z = z1; z <= z2; ++z)
                mFreedCells[{x, z}] = {x1, z1, lot->GetFacing()};
        return;
    }
    // Keeps the lot alive through the calls below.
    cKWRefPtr<cIVYRLot> hold(lot);
    if (mpLotDeveloper)
        mpLotDeveloper->OnLotRemoved(lot);
    if (mpBuildingDevelopment && mpOccupantManager)
        if (cIVYROccupant* building = mpBuildingDevelopment->GetLotBuildingOccupant(lot))
            mpOccupantManager->RemoveOccupant(building, true, 0);
    // The grid has one reference however many cells name the lot: a 2 by 3 lot clears six cells
    // but is released once. A lot found in no cell has no grid reference to give back.
    bool held = false;
    // Only cells that name the lot: a cell of another lot inside its rectangle stays.
    for (Sint32 x = std::max(x1, 0); x <= std::min(x2, mCellsX - 1); ++x)
        for (Sint32 z = std::max(z1, 0); z <= std::min(z2, mCellsZ - 1); ++z)
            if (static_cast<size_t>(x) < mLotGrid.size() &&
                static_cast<size_t>(z) < mLotGrid[x].size() && mLotGrid[x][z] == lot)
            {
                mLotGrid[x][z] = nullptr;
                held = true;
            }
    _UnlinkLot(lot);
    // A lot keeps no pending building request, so the lot listener is not told of one.
    lot->Shutdown();
    if (held)
        lot->Release();
}

void cVYRZoneDeveloper::RemoveLotsInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    cVYRLotRefList lots;
    if (GetLotsInRect(lots, x1, z1, x2, z2, false))
        for (const cKWRefPtr<cIVYRLot>& lot : lots)
            RemoveLot(lot);
}

// Walks the cells just outside each side, in the given order; the first side touching a network in
// kLotsFacingNetworks becomes the facing. Sides 0 to 3 lie at z - 1, x + w, z + d and x - 1: for x
// 5, z 8, w 2, d 3, side 1 is x 7 with z 8 to 10. Without a hit the first entry of the order is
// used.
bool cVYRZoneDeveloper::PlaceLotFacingNetwork(Sint32 x, Sint32 z, Sint32 w, Sint32 d,
                                              std::vector<Sint32> order, cIVYRLot** outLot)
{
    if (order.empty())
    {
        const Sint32 start = static_cast<Sint32>(mRandom.Uniform(4));
        for (Sint32 i = 0; i < 4; ++i)
            order.push_back((start + i) & 3);
    }
    for (const Sint32 o : order)
    {
        Sint32 sx = x, sz = z, ex = x, ez = z;
        bool inside = false;
        if (o == 0)
            inside = z > 0, sz = ez = z - 1, ex = x + w - 1;
        else if (o == 1)
            inside = x + w - 1 < mCellsX - 1, sx = ex = x + w, ez = z + d - 1;
        else if (o == 2)
            inside = z + d - 1 < mCellsZ - 1, sz = ez = z + d, ex = x + w - 1;
        else if (o == 3)
            inside = x > 0, sx = ex = x - 1, ez = z + d - 1;
        if (!inside)
            continue;
        for (Sint32 cx = sx; cx <= ex; ++cx)
            for (Sint32 cz = sz; cz <= ez; ++cz)
                if (HasNetwork(cx, cz, kLotsFacingNetworks))
                    return PlaceLot(x, z, w, d, o, outLot, false, false);
    }
    return PlaceLot(x, z, w, d, order.front(), outLot, false, false);
}

void cVYRZoneDeveloper::ChooseLotSize(const cPXRectBitGrid& block)
{
    const Sint32 density = ZoneDensity(mCurrentZoneType);
    const KWRect& rect = block.GetRect();
    const Sint32 cx = (rect.left + rect.right) / 2, cz = (rect.top + rect.bottom) / 2;

    std::vector<Uint32> types;
    bool narrow = false;
    if (mCurrentZoneType >= 1 && mCurrentZoneType <= 3)
        types = {0x1010, 0x1020, 0x1030};
    else if (mCurrentZoneType >= 4 && mCurrentZoneType <= 6)
    {
        types = {0x3110, 0x3120, 0x3130, 0x3320, 0x3330};
        narrow = mCurrentZoneType != 4;
    }
    cIVYRGrowthDeveloper* chosen = nullptr;
    Sint16 bestDesirability = 0;
    Sint32 bestDemand = 0;
    for (const Uint32 type : types)
    {
        cIVYRGrowthDeveloper* developer =
            mpBuildingDevelopment ? mpBuildingDevelopment->GetDeveloper(type) : nullptr;
        if (!developer)
            continue;
        const Sint16 desirability = developer->GetDesirabilityAt(cx, cz);
        const cIVYRDemand* demand = developer->GetDemandRecord();
        const Sint32 value = demand ? static_cast<Sint32>(demand->GetValue()) : 0;
        // Desirability decides and demand only breaks ties: 40 with demand 10 beats 30 with demand
        // 900. The test on chosen admits the first developer even when its desirability is
        // negative.
        if (!chosen || desirability > bestDesirability ||
            (desirability == bestDesirability && value > bestDemand))
        {
            chosen = developer;
            bestDesirability = desirability;
            bestDemand = value;
        }
    }

    Uint32 sizeLimit = 1;
    const cIVYRZurGridSint16* grid = chosen ? chosen->GetDesirabilityGrid() : nullptr;
    if (const auto* table = chosen ? chosen->GetLotSizeTable() : nullptr; table && grid)
        for (const sVYRLotSizeEntry& entry : *table)
        {
            const Sint32 gx = static_cast<Sint32>(entry.x), gz = static_cast<Sint32>(entry.y);
            if (!grid->IsValidCell(gx, gz) || grid->GetCellValue(gx, gz) <= bestDesirability)
                break;
            sizeLimit = entry.size;
        }

    cVYRLotConfigurationSet candidates;
    auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    if (chosen && configurations)
    {
        cZoneLotSizeFilter filter(chosen->GetPurpose(), chosen->GetWealth(), sizeLimit);
        configurations->GetLotConfigurations(candidates, &filter);
    }
    // The set's order is unspecified; visit it by id so the choice repeats.
    std::vector<cIVYRLotConfiguration*> ordered(candidates.begin(), candidates.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const cIVYRLotConfiguration* a, const cIVYRLotConfiguration* b)
              { return a->GetID() < b->GetID(); });

    const Sint32 resolution = grid ? std::max(grid->GetCellSize(), 1) : 1;
    const cIVYRLotConfiguration* best = nullptr;
    Sint64 bestDistance = 0;
    for (cIVYRLotConfiguration* candidate : ordered)
    {
        Uint32 w = 0, d = 0;
        candidate->GetSize(w, d);
        // A width of 0 would keep the strip walks in place.
        if (candidate->GetListedIds().empty() || w == 0 || w > 3 || d < 2 || d > (narrow ? 2u : 3u))
            continue;
        Uint32 minimum = UINT_MAX, maximum = 0;
        bool counted = false;
        for (const Uint32 id : candidate->GetListedIds())
        {
            std::vector<Uint32> buildings;
            // An id without family members is taken as a single building. The pointer needs no
            // test here, since candidates exist only when mpBuildingDevelopment supplied chosen.
            mpBuildingDevelopment->GetFamilyMembers(buildings, id);
            if (buildings.empty())
                buildings.push_back(id);
            for (const Uint32 building : buildings)
            {
                const sVYRBuildingRecord* record =
                    mpBuildingDevelopment->FindBuildingRecord(building);
                if (!record || record->purpose != chosen->GetPurpose() ||
                    record->wealth != chosen->GetWealth())
                    continue;
                counted = true;
                minimum = std::min<Uint32>(minimum, record->ownCapacity);
                maximum = std::max<Uint32>(maximum, record->ownCapacity);
            }
        }
        if (!counted)
            continue;
        const Uint32 mid = (minimum + maximum) / 2;
        // share is how many lots of this size cover the area of one desirability grid cell. With a
        // cell size of 4, a 2 by 2 lot and capacities from 10 to 30, share is 4, mid is 20 and
        // score is 80, which is then compared with the developer's demand.
        const double share =
            static_cast<double>(resolution * resolution) / static_cast<double>(w * d);
        const Sint64 score = static_cast<Sint64>(std::trunc(share * mid));
        const Sint64 distance = std::llabs(score - bestDemand);
        if (!best || distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    mLotWidth = mLotDepth = 2;
    if (best)
    {
        Uint32 w = 0, d = 0;
        best->GetSize(w, d);
        mLotWidth = static_cast<Sint32>(w);
        mLotDepth = static_cast<Sint32>(d);
    }
    mMinLotDepth = mMaxLotDepth = mLotDepth;
    for (cIVYRLotConfiguration* candidate : ordered)
    {
        Uint32 w = 0, d = 0;
        candidate->GetSize(w, d);
        // Depths count from candidates whose width divides the chosen one: for width 2, widths 1
        // and 2 do and 3 does not. Testing w first avoids a remainder by zero.
        if (w != 0 && mLotWidth % static_cast<Sint32>(w) == 0)
        {
            mMinLotDepth = std::min(mMinLotDepth, static_cast<Sint32>(d));
            mMaxLotDepth = std::max(mMaxLotDepth, static_cast<Sint32>(d));
        }
    }
    // Widens the range until it spans at least 2: depths 2 to 2 become 1 to 3, and 3 to 4 become 2
    // to 4.
    if (mMaxLotDepth - mMinLotDepth < 2)
    {
        mMinLotDepth = mMinLotDepth <= 2 ? 1 : mMaxLotDepth - 2;
        mMaxLotDepth = mMinLotDepth + 2;
    }
    // For purpose 1 the spacing follows the lot depth: depth 3 gives 9, 7 (7.5 cut off) or 6 for
    // densities 1, 2 and 3. Otherwise it is 7, 6 or 5 whatever the depth.
    if (chosen && chosen->GetPurpose() == 1)
    {
        if (density == 1)
            mStreetSpacing = 3 * mLotDepth;
        else if (density == 2)
            mStreetSpacing = static_cast<Sint32>(mLotDepth * 2.5);
        else if (density == 3)
            mStreetSpacing = 2 * mLotDepth;
    }
    else if (density >= 1 && density <= 3)
        mStreetSpacing = 8 - density;
    // ordered and best borrow their pointers from this set, so the release comes last, after the
    // sizes have been copied.
    if (configurations && !candidates.empty())
        configurations->ReleaseLotConfigurations(candidates);
}
