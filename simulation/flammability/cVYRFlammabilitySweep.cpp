// The flammability of occupants and cells, the city factor and the daily sweep.
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/flammability/cVYRFlammabilitySimulator.h"

#include <algorithm>
#include <cmath>

namespace
{

// The one test of which occupant types burn, shared by the filter, the value lookup and
// UpdateOccupant. A type added here also needs a rank in RecomputeCell, where whatever is neither
// building nor prop falls into the flora slot.
bool FlammabilityBurns(Uint32 type)
{
    return type == kVYROccupantTypeBuilding || type == kVYROccupantTypeProp ||
           type == kVYROccupantTypeFlora;
}

// The kinds that burn: buildings over props over flora.
class cFlammabilityOccupantFilter final : public cIVYROccupantFilter
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        return occupant && IsOccupantTypeIncluded(occupant->GetOccupantType());
    }
    bool IsOccupantTypeIncluded(Uint32 type) override { return FlammabilityBurns(type); }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return true; }
};

// Nearest, halves to the even neighbour, within a byte; NaN counts 0. The products come from
// whole numbers and single floats, which a double holds exactly, so a float's rounding slightly
// above a half (1.1 x 15) still rounds up.
Uint8 FlammabilityRound(Float64 value)
{
    // Written as a negated test because a comparison with NaN is false, so NaN takes this exit
    // along with zero and negatives.
    if (!(value > 0.0))
        return 0;
    // The cap comes before the cast, since converting a value beyond the byte range is undefined:
    // 2.5 gives 2, 3.5 gives 4 and 264 gives 255.
    return static_cast<Uint8>(std::min(std::nearbyint(value), 255.0));
}

bool FlammabilityIsPreview(cIVYROccupant* occupant)
{
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    return properties && properties->HasProperty(cVYRFlammabilitySimulator::kPreviewProperty);
}

} // namespace

// With the default condition multiplier of 1.1, a building of base 200 on a lot in condition 4
// gives 220, and one of base 240 gives 264, capped to 255. Flora skips the lot and keeps a factor
// of 1.
Uint8 cVYRFlammabilitySimulator::GetOccupantFlammability(cIVYROccupant* occupant) const
{
    const Uint32 type = occupant->GetOccupantType();
    if (!FlammabilityBurns(type))
        return 0;
    Float32 factor = 1.0f;
    if (type != kVYROccupantTypeFlora)
    {
        const cIVYRLot* lot = mpLotManager ? mpLotManager->GetLotAtOccupant(occupant) : nullptr;
        if (lot && lot->GetCondition() == 4)
            factor = mConditionMultiplier;
    }
    // Read wide: a plug-in's value beyond a byte saturates before the multiplier.
    Sint64 base = 0;
    GetPropertySint64(occupant->GetPropertyHolder(), kFlammabilityProperty, base);
    base = std::clamp<Sint64>(base, 0, 255);
    return FlammabilityRound(static_cast<Float64>(base) * factor);
}

// Takes the highest value within the best-ranked kind that burns, not the highest of all: a
// building of 10 beside a prop of 90 gives 10, while a building of 0 lets the 90 through.
Uint8 cVYRFlammabilitySimulator::RecomputeCell(Sint32 x, Sint32 z) const
{
    if (!mpOccupantManager)
        return 0;
    cFlammabilityOccupantFilter filter;
    cVYROccupantRefList occupants;
    const Sint32 cell[2] = {x, z};
    mpOccupantManager->GetOccupantsInCellRect(occupants, cell, cell, &filter, 0xFFFFFFFF);
    Uint8 best[3] = {};
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
    {
        if (FlammabilityIsPreview(occupant))
            continue;
        const Uint32 type = occupant->GetOccupantType();
        const size_t rank = type == kVYROccupantTypeBuilding ? 0
                            : type == kVYROccupantTypeProp   ? 1
                                                             : 2;
        // A lower kind need not be weighed once a higher one burns.
        if (std::any_of(best, best + rank, [](Uint8 v) { return v > 0; }))
            continue;
        best[rank] = std::max(best[rank], GetOccupantFlammability(occupant));
    }
    mpOccupantManager->ReleaseOccupantList(occupants);
    for (Uint8 value : best)
        if (value > 0)
            return value;
    return 0;
}

// Updates both grids at once, ahead of the sweep. An added occupant can raise a cell's base but
// not lower it; after a removal RecomputeCell works each cell out from the occupants the manager
// still lists there.
void cVYRFlammabilitySimulator::UpdateOccupant(cIVYROccupant* occupant, bool added)
{
    if (!occupant || !mpBaseGrid || !mpFlammabilityGrid ||
        !FlammabilityBurns(occupant->GetOccupantType()))
        return;
    const Uint8 value = GetOccupantFlammability(occupant);
    // A removed occupant of value 0 must go on, as its value may have been higher when it was
    // added.
    if (added && value == 0)
        return;
    Sint32 rect[4] = {};
    occupant->GetCellRect(rect);
    // The rectangle includes both ends. One wholly outside the city leaves a start above its end,
    // so the loops do not run.
    const Sint32 x1 = std::max(rect[0], 0);
    const Sint32 z1 = std::max(rect[1], 0);
    const Sint32 x2 = std::min({rect[2], mCellsX - 1, mpBaseGrid->GetWidth() - 1});
    const Sint32 z2 = std::min({rect[3], mCellsZ - 1, mpBaseGrid->GetHeight() - 1});
    auto& base = mpBaseGrid->GetRows();
    auto& effective = mpFlammabilityGrid->GetRows();
    for (Sint32 x = x1; x <= x2; ++x)
        for (Sint32 z = z1; z <= z2; ++z)
        {
            Uint8& cell = base[static_cast<size_t>(x)][static_cast<size_t>(z)];
            // Removal weighs what stands there now; the sweep brings a raised cell back to its
            // base.
            const Uint8 v = added ? value : RecomputeCell(x, z);
            cell = added ? std::max(cell, v) : v;
            effective[static_cast<size_t>(x)][static_cast<size_t>(z)] =
                FlammabilityRound(static_cast<Float64>(v) * mCityFactor);
        }
}

// An ordinance product of 0.9 in the dry season, with the default multiplier of 1.2, gives 1.08.
Float32 cVYRFlammabilitySimulator::ComputeCityFactor() const
{
    Float32 factor = mpOrdinances ? mpOrdinances->GetEffectProduct(kOrdinanceEffect, 0) : 1.0f;
    if (mpWeather && mpWeather->GetSeason() == kDrySeason)
        factor *= mSeasonMultiplier;
    return factor;
}

// Spends a budget of mCellsPerDay cells; the sums and hot cells carry over from day to day until
// the cursor runs out.
void cVYRFlammabilitySimulator::SweepDay()
{
    if (!mpBaseGrid || !mpFlammabilityGrid)
        return;
    if (mSweepCursor.rebuild)
        mSweepCursor.Reset(true);
    const auto& base = mpBaseGrid->GetRows();
    auto& effective = mpFlammabilityGrid->GetRows();
    for (Sint32 n = mCellsPerDay; n > 0;)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        // The finished sweep is completed before another cell is taken, so the rest of the day's
        // budget counts toward the next one. Neither step costs budget, so without the exit on an
        // empty cursor this loop would never end.
        if (!mSweepCursor.Next(x, z))
        {
            CompleteSweep();
            mSweepCursor.Reset(true);
            if (mSweepCursor.cellCount == 0)
                return;
            continue;
        }
        const Uint8 b = base[static_cast<size_t>(x)][static_cast<size_t>(z)];
        Uint8 e = 0;
        // A cell without a base keeps its effective value.
        if (b > 0)
        {
            // A base of 150 at a city factor of 1.2 gives 180; without water the default 1.1 makes
            // it 198, above the default threshold of 196 and so hot.
            e = FlammabilityRound(static_cast<Float64>(b) * mCityFactor);
            if (mpPlumbing && !mpPlumbing->HasWater(x, z))
                e = FlammabilityRound(static_cast<Float64>(e) * mUnwateredMultiplier);
            effective[static_cast<size_t>(x)][static_cast<size_t>(z)] = e;
            if (e > mHotThreshold)
                mHotCells.push_back({x, z, 1});
        }
        // A zoned cell without a base adds 0 to the sum but still counts, which lowers the
        // average.
        if (mpZoneManager && mpZoneManager->GetZoneType(x, z) != 0)
        {
            mSweepSum += e;
            ++mSweepCount;
        }
        --n;
    }
}
