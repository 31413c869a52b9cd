/*
 * Applies the pollution of a city occupant when it is inserted and takes it back when it is
 * removed. _UpdateSource is the entry: it passes over previews, then runs the emission, facility
 * and budget steps with one inserted flag, so that removal mirrors insertion by a negative sign or
 * by an erase. The readers further down take a facility's figures from the occupant's own
 * properties and can scale its capacity by power, by the simulator's capacity multiplier and by
 * age. The emission grids, the facility lists and the waste-to-energy total are the state kept up
 * to date here.
 */
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWProperty.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/pollution/VYRPollutionValues.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"

#include <algorithm>
#include <vector>

namespace
{

// Indexed by pollution kind, in the same order as the occupant's emission arrays and
// mpEmissionGrids. An entry applies when the occupant has no radius array or one too short to
// reach that kind.
constexpr Float32 kPollutionDefaultRadii[kVYRPollutionKindCount] = {2.5f, 1.5f, 0.5f, 4.0f};

// The city cell of a world coordinate along an axis of count cells, inside the city.
Sint32 PollutionClampedCell(Float32 world, Float32 cellSize, Sint32 count)
{
    // Floor rather than a plain cast, so that a negative coordinate goes to the cell below zero
    // and not to cell 0 by truncation: with cells of 16, 40 gives 2 and -5 gives -1, which the
    // clamp then brings to 0.
    const Float64 cell = std::floor(static_cast<Float64>(world) / cellSize);
    // The inner max keeps the upper bound at 0 or more when count is 0, because std::clamp needs
    // its low bound to be no greater than its high one.
    return std::clamp<Sint32>(VYRPollutionTruncate<Sint32>(cell), 0, std::max(count - 1, 0));
}

// Element i of the array, or the fallback beyond it.
template <typename T>
T PollutionElement(const std::vector<T>& values, Uint32 i, T fallback)
{
    return i < values.size() ? values[i] : fallback;
}

} // namespace

// ---- Sources

void cVYRPollutionSimulator::_UpdateSource(cIVYROccupant* occupant, bool inserted)
{
    // A preview occupant is skipped on removal as well as on insertion, so nothing is subtracted
    // that was not added before.
    bool preview = false;
    if (GetPropertyBool(VYRPollutionProperties(occupant), kPreviewProperty, preview) && preview)
        return;
    // The centre emission property decides whether the occupant pollutes at all; an occupant with
    // just edge values or a radius adds nothing to the grids.
    if (VYRPollutionHas(occupant, kCentreEmissionProperty))
        _AddEmissions(occupant, inserted ? 1 : -1);
    _UpdateFacilities(occupant, inserted);
    _UpdateFacilityBudget(occupant, inserted);
}

// Works in two passes: a flat amount of garbage on the city cells under the occupant, then a
// radial spread for the kinds that have a grid and a radius. Removal repeats the same arithmetic
// with sign -1, so the occupant's emission properties, position and bounds must be the same as at
// insertion for the two to cancel.
void cVYRPollutionSimulator::_AddEmissions(cIVYROccupant* occupant, Sint32 sign)
{
    const cIKWPropertyHolder* properties = VYRPollutionProperties(occupant);
    std::vector<Sint32> centres;
    std::vector<Sint32> edges;
    std::vector<Float32> radii;
    GetPropertySint32Array(properties, kCentreEmissionProperty, centres);
    GetPropertySint32Array(properties, kEdgeEmissionProperty, edges);
    const bool radiiGiven = GetPropertyFloat32Array(properties, kEmissionRadiusProperty, radii);
    Sint32 centre[kVYRPollutionKindCount] = {};
    Sint32 edge[kVYRPollutionKindCount] = {};
    Float32 radius[kVYRPollutionKindCount] = {};
    // Short arrays are filled kind by kind: with radii of 3 and 2 given, kinds 0 and 1 take those,
    // while kinds 2 and 3 fall back to 0.5 and 4. Missing emissions count as 0.
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        centre[kind] = PollutionElement(centres, kind, 0);
        edge[kind] = PollutionElement(edges, kind, 0);
        radius[kind] = radiiGiven ? PollutionElement(radii, kind, kPollutionDefaultRadii[kind])
                                  : kPollutionDefaultRadii[kind];
    }

    // The garbage footprint: a share for every city cell under the occupant.
    if (mpCity && mpEmissionGrids[2])
    {
        Float32 lower[3] = {};
        Float32 upper[3] = {};
        occupant->GetBoundingBox(lower, upper);
        const Sint32 width = mpCity->GetCellCountX();
        const Sint32 height = mpCity->GetCellCountZ();
        const Float32 sizeX = mpCity->GetCellSizeX();
        const Float32 sizeZ = mpCity->GetCellSizeZ();
        const Sint32 x0 = PollutionClampedCell(lower[0], sizeX, width);
        const Sint32 x1 = PollutionClampedCell(upper[0], sizeX, width);
        const Sint32 z0 = PollutionClampedCell(lower[2], sizeZ, height);
        const Sint32 z1 = PollutionClampedCell(upper[2], sizeZ, height);
        // The centre value is not divided among the cells: an occupant over 2 by 3 cells with a
        // centre of 10 adds 10 to each, 60 in all. The 64-bit type keeps the negation and the sum
        // from overflowing before they are narrowed to the grid's 16 bits.
        const Sint64 share = static_cast<Sint64>(sign) * centre[2];
        // Both ends are included, so an occupant within a single cell still marks that cell, and
        // the min and max accept corners given in either order.
        for (Sint32 x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            for (Sint32 z = std::min(z0, z1); z <= std::max(z0, z1); ++z)
                _SetValueAt(mpEmissionGrids[2], x, z,
                            VYRPollutionClamp<Sint16>(_ValueAt(2, true, x, z) + share));
        mbDirty[2] = true;
    }

    // The radial part of every kind with a radius; the spread passes by a radius that is not
    // a usable number.
    Float32 position[3] = {};
    // Garbage takes part here too, on top of its footprint, as long as its radius is above zero.
    occupant->GetPosition(position);
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        cIVYRZurGridSint16* grid = mpEmissionGrids[kind].get();
        Sint32 gridX = 0;
        Sint32 gridZ = 0;
        // Written as a negated comparison so that a NaN radius is skipped along with zero and
        // negative ones. A position for which _GridCellOf finds no cell is skipped as well.
        if (!grid || !(radius[kind] > 0.0f) ||
            !_GridCellOf(*grid, position[0], position[2], gridX, gridZ))
            continue;
        VYRGridAddRadial(grid->GetRows(), grid->GetWidth(), grid->GetHeight(), gridX, gridZ,
                         radius[kind],
                         static_cast<Float32>(sign) * static_cast<Float32>(centre[kind]),
                         static_cast<Float32>(sign) * static_cast<Float32>(edge[kind]));
    }
}

// An occupant is filed once for each kind of facility whose property it carries, so one building
// can stand in several lists. The steps after each filing keep the totals that go with that list.
void cVYRPollutionSimulator::_UpdateFacilities(cIVYROccupant* occupant, bool inserted)
{
    cIKWPropertyHolder* properties = VYRPollutionProperties(occupant);
    // Each kind of facility a list, the use properties it is given and whether it is one.
    const auto file =
        [&](cVYROccupantRefList& list, Uint32 kindProperty, Uint32 nowProperty, Uint32 lastProperty)
    {
        if (!VYRPollutionHas(occupant, kindProperty))
            return false;
        if (inserted)
        {
            // Nothing looks for an existing entry, so insertions and removals must come in pairs;
            // a removal erases one entry at most.
            list.emplace_front(occupant);
            if (nowProperty)
            {
                // Use figures start from zero on insertion, whatever the occupant's properties
                // held before. Recycling centres pass 0 for both properties and skip this.
                SetPropertySint32(properties, nowProperty, 0);
                SetPropertyUint32(properties, lastProperty, 0);
            }
            return true;
        }
        const auto it = std::find_if(list.begin(), list.end(),
                                     [occupant](const auto& held) { return held == occupant; });
        if (it != list.end())
            list.erase(it);
        return true;
    };
    file(mWaterTreatmentPlants, kWaterTreatmentCapacity, kWaterTreatedNow, kWaterTreatedLast);
    file(mIncinerators, kIncineratorCapacity, kIncineratedNow, kIncineratedLast);
    if (file(mWasteToEnergyPlants, kWasteToEnergyCapacity, kBurnedForEnergyNow,
             kBurnedForEnergyLast))
    {
        Uint32 output = 0;
        // The plant gives no power until a month of burning has set it.
        if (inserted && GetPropertyUint32(properties, kPowerOutput, output))
        {
            // The rated output is saved before it is zeroed; in the other order the maximum would
            // be lost. This runs on insertion alone, so removal leaves both properties as they
            // are.
            SetPropertyUint32(properties, kMaximumPowerOutput, output);
            SetPropertyUint32(properties, kPowerOutput, 0);
        }
        Uint32 capacity = 0;
        GetPropertyUint32(properties, kWasteToEnergyCapacity, capacity);
        // Summed as signed 64-bit because an unsigned 32-bit subtraction would wrap below zero.
        // The capacity is read again on removal, so a change to the property in between would
        // leave a difference in the total.
        const Sint64 sum =
            static_cast<Sint64>(mWasteToEnergyCapacity) +
            (inserted ? static_cast<Sint64>(capacity) : -static_cast<Sint64>(capacity));
        mWasteToEnergyCapacity = VYRPollutionClamp<Uint32>(sum);
    }
    if (file(mRecyclingCenters, kRecyclingReduction, 0, 0))
        mRecyclingCenterCount = static_cast<Uint32>(mRecyclingCenters.size());
}

// Acts just on occupants whose budget item under this purpose belongs to the facility line. The
// monthly cost property is written in both directions, and even when the department itself is not
// found.
void cVYRPollutionSimulator::_UpdateFacilityBudget(cIVYROccupant* occupant, bool inserted)
{
    cIKWPropertyHolder* properties = VYRPollutionProperties(occupant);
    sVYRBudgetItem item;
    if (!mpBudgetSimulator || !properties ||
        !mpBudgetSimulator->FindOccupantBudgetItem(properties, kBudgetPurpose, item) ||
        item.lineItemId != kFacilityLine)
        return;
    if (cVYRDepartmentBudget* department =
            mpBudgetSimulator->GetDepartmentBudget(item.departmentId))
    {
        if (inserted)
            department->AddOccupant(properties, kBudgetPurpose);
        else
            department->RemoveOccupant(properties, kBudgetPurpose);
    }
    SetPropertySint64(properties, kMonthlyCostProperty, item.cost);
}

// ---- Facility readers

bool cVYRPollutionSimulator::_IsPowered(cIVYROccupant* occupant) const
{
    // Without a power simulator nothing stands unpowered.
    return !mpPowerSimulator || mpPowerSimulator->IsOccupantPowered(occupant);
}

// The output is zeroed before the read, since wrappers such as GetIncineratorUsed drop the result
// and hand the number straight on.
bool cVYRPollutionSimulator::GetFacilityUint32(Uint32 property, cIVYROccupant* occupant,
                                               Uint32& out) const
{
    out = 0;
    return GetPropertyUint32(VYRPollutionProperties(occupant), property, out);
}

// Scales the stored capacity in steps: 1000 with a multiplier of 0.5 becomes 500, and an age
// factor of 0.75 then makes it 375. An unpowered facility still returns true, with a capacity of
// 0; false means that the property is missing.
bool cVYRPollutionSimulator::GetEffectiveCapacity(Uint32 property, cIVYROccupant* occupant,
                                                  Uint32& out) const
{
    if (!GetFacilityUint32(property, occupant, out))
        return false;
    if (!_IsPowered(occupant))
        out = 0;
    out = VYRPollutionTruncate<Uint32>(static_cast<Float32>(out) * mCapacityMultiplier);
    Float32 age = 1.0f;
    if (GetAgeFactor(occupant, age))
        out = VYRPollutionRound<Uint32>(static_cast<Float32>(out) * age);
    return true;
}

void cVYRPollutionSimulator::GetRecyclingReductionValue(cIVYROccupant* occupant, Float32& out) const
{
    out = 0.0f;
    GetPropertyAsFloat(VYRPollutionProperties(occupant), kRecyclingReduction, out);
}

// The property holds hundredths, so 25 comes out as 0.25. GetRecyclingReductionValue reads the
// same property without this scaling, so the two results must not be mixed.
bool cVYRPollutionSimulator::GetRecyclingReduction(cIVYROccupant* occupant, Float32& out) const
{
    Uint32 hundredths = 0;
    if (!GetPropertyUint32(VYRPollutionProperties(occupant), kRecyclingReduction, hundredths))
    {
        out = 0.0f;
        return false;
    }
    out = static_cast<Float32>(hundredths) * 0.01f;
    return true;
}

// Evaluates the occupant's own age curve at its wear value. Without a curve the factor is 1 and
// the result false, which lets GetEffectiveCapacity leave the capacity as it is.
bool cVYRPollutionSimulator::GetAgeFactor(cIVYROccupant* occupant, Float32& out) const
{
    out = 1.0f;
    const cIKWPropertyHolder* properties = VYRPollutionProperties(occupant);
    const cIKWProperty* ages = properties ? properties->GetProperty(kAgeCurveProperty) : nullptr;
    if (!ages)
        return false;
    cVYRPiecewiseLinearCurve curve;
    curve.SetFromProperty(ages);
    Float32 age = 0.0f;
    GetPropertyFloat32(properties, kWearProperty, age);
    out = VYRPollutionEvaluate(curve, age);
    return true;
}

// Combines age and funding into one factor, 0.5 times 0.8 giving 0.4. An occupant without an age
// curve gets 0 and false here, just as an unpowered one does, whereas GetEffectiveCapacity still
// gives it a capacity.
bool cVYRPollutionSimulator::GetCapacityFactor(cIVYROccupant* occupant, Float32& out) const
{
    Float32 age = 0.0f;
    if (_IsPowered(occupant) && GetAgeFactor(occupant, age))
    {
        out = age * mCapacityMultiplier;
        return true;
    }
    out = 0.0f;
    return false;
}

void cVYRPollutionSimulator::GetIncineratorUsed(cIVYROccupant* occupant, Uint32& out) const
{
    GetFacilityUint32(kIncineratedNow, occupant, out);
}

void cVYRPollutionSimulator::GetWasteToEnergyUsed(cIVYROccupant* occupant, Uint32& out) const
{
    GetFacilityUint32(kBurnedForEnergyNow, occupant, out);
}

void cVYRPollutionSimulator::GetIncineratorCapacityOf(cIVYROccupant* occupant, Uint32& out) const
{
    GetEffectiveCapacity(kIncineratorCapacity, occupant, out);
}

void cVYRPollutionSimulator::GetWasteToEnergyCapacityOf(cIVYROccupant* occupant, Uint32& out) const
{
    GetEffectiveCapacity(kWasteToEnergyCapacity, occupant, out);
}

void cVYRPollutionSimulator::GetWaterTreatmentRawCapacity(cIVYROccupant* occupant,
                                                          Uint32& out) const
{
    GetFacilityUint32(kWaterTreatmentCapacity, occupant, out);
}

void cVYRPollutionSimulator::GetWaterTreatmentCapacityOf(cIVYROccupant* occupant, Uint32& out) const
{
    GetEffectiveCapacity(kWaterTreatmentCapacity, occupant, out);
}

void cVYRPollutionSimulator::GetWaterTreated(cIVYROccupant* occupant, Uint32& out) const
{
    GetFacilityUint32(kWaterTreatedNow, occupant, out);
}
