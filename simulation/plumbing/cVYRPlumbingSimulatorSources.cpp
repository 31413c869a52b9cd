/*
 * Keeps the list of water sources, their lot flags and their budget entries in step with buildings
 * that come and go, and works out what each source can give. Once per pass, output is computed
 * from rated capacity, funding, power, nearby water, pollution and wear; the network floods then
 * draw on it. After the floods, upkeep is derived from the delivered amounts and the same wear
 * property. Changes to a source ask for a new pass instead of recomputing at once.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZurGrid.h"
#include "city/cVYRCellSpiralIterator.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/plumbing/VYRPlumbingValues.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>

namespace
{

constexpr Uint32 kPlumbingLineFlagBuildings = 2;
constexpr Uint32 kPlumbingWaterPollutionKind = 1;

cIVYRZoneDeveloper* PlumbingLots()
{
    return VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
}

// The building's curve property evaluated at its wear; false without the curve.
bool PlumbingWearCurve(cIVYROccupant* building, Uint32 curveProperty, Float32& out)
{
    // A null building or an absent curve returns false and leaves out untouched, so callers can
    // set a neutral value beforehand.
    const cIKWPropertyHolder* properties = building ? building->GetPropertyHolder() : nullptr;
    cVYRPiecewiseLinearCurve curve;
    if (!properties || !curve.SetFromProperty(properties->GetProperty(curveProperty)))
        return false;
    out = curve.Evaluate(VYRPowerFloat32(building, cVYRPlumbingSimulator::kWearProperty));
    return true;
}

} // namespace

// ---- Buildings

void cVYRPlumbingSimulator::_OnBuildingChanged(cIVYROccupant* building, bool inserted)
{
    Sint32 x = 0;
    Sint32 z = 0;
    _ReferenceCell(building, x, z);
    const bool inCity = _IsInCity(x, z);
    // Done before the interface test, so an occupant that is no building occupant still counts as
    // a consumer.
    _MarkConsumer(building, inserted);
    cKWRefPtr<cIVYRBuildingOccupant> asBuilding;
    if (!building->QueryInterface(kVYRBuildingOccupantIID, asBuilding.AsPPVoid()) || !asBuilding)
        return;
    _RegisterBuildingBudget(building, inserted);
    // Only sources go past this point. A plain consumer changes the flags and the demand total but
    // requests no new pass, so it shows up when the next one runs.
    if (!VYRPowerHasProperty(building, kCapacityProperty))
        return;
    if (inserted)
    {
        if (inCity)
            _InsertSource(building, x, z, VYRPlumbingCount(building, kCapacityProperty));
    }
    else
        _RemoveSource(building);
    mbRestartRequested = true;
}

// Flags the reference cell alone, not the whole footprint, so that _ServeRings meets a large
// building's consumption at one cell.
void cVYRPlumbingSimulator::_MarkConsumer(cIVYROccupant* building, bool inserted)
{
    Sint32 x = 0;
    Sint32 z = 0;
    _ReferenceCell(building, x, z);
    if (!_IsInCity(x, z) || !VYRPowerHasProperty(building, kConsumptionProperty))
        return;
    const Sint64 consumption = VYRPlumbingCount(building, kConsumptionProperty);
    Uint8& flags = mCellFlags[_Index(x, z)];
    if (inserted)
    {
        flags |= kFlagConsumer;
        mDemand += consumption;
    }
    else
    {
        flags &= static_cast<Uint8>(~kFlagConsumer);
        mDemand -= consumption;
    }
}

bool cVYRPlumbingSimulator::_FindSourceItem(cIVYROccupant* building, sVYRBudgetItem& out) const
{
    // True also implies that mpBudgetSimulator and the property holder are not null, and callers
    // use both without testing again.
    const cIKWPropertyHolder* properties = building ? building->GetPropertyHolder() : nullptr;
    return mpBudgetSimulator && properties &&
           mpBudgetSimulator->FindOccupantBudgetItem(properties, kSourcePurpose, out);
}

void cVYRPlumbingSimulator::_RegisterBuildingBudget(cIVYROccupant* building, bool inserted)
{
    sVYRBudgetItem item;
    if (!_FindSourceItem(building, item))
        return;
    cVYRDepartmentBudget* department = mpBudgetSimulator->GetDepartmentBudget(item.departmentId);
    cIKWPropertyHolder* properties = building->GetPropertyHolder();
    // An item without a line of its own gets one keyed by the building, so buildings with the same
    // key share a line.
    if (item.lineItemId == 0)
    {
        cKWRefPtr<cIVYRBuildingOccupant> asBuilding;
        if (building->QueryInterface(kVYRBuildingOccupantIID, asBuilding.AsPPVoid()) && asBuilding)
            item.lineItemId = asBuilding->GetBuildingKey();
        if (item.lineItemId == 0)
            return;
        // Written back so that the item keeps the line and its removal finds the same one.
        mpBudgetSimulator->SetOccupantBudgetLineItem(properties, item.index, item.lineItemId);
    }
    if (!department)
        return;
    cVYRLineItem* line = department->GetLineItem(item.lineItemId);
    if (!line)
    {
        // The first building with this key creates the line; later ones only raise its count.
        line = department->CreateNamedLineItem(item.lineItemId, true);
        line->SetFlags(kPlumbingLineFlagBuildings, true);
    }
    if (inserted)
        department->AddOccupant(properties, kSourcePurpose);
    else
        department->RemoveOccupant(properties, kSourcePurpose);
    line->SetOccupantCount(line->GetOccupantCount() + (inserted ? 1 : -1));
    // Keeps the cost before wear. _UpdateSourceUpkeep scales from this value each time, so the
    // wear factor does not compound.
    SetPropertySint64(properties, kBaseUpkeepProperty, item.cost);
}

void cVYRPlumbingSimulator::_InsertSource(cIVYROccupant* building, Sint32 x, Sint32 z,
                                          Uint32 capacity)
{
    cIVYRZoneDeveloper* lots = PlumbingLots();
    cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
    // The lot supplies the area to flag, so a source without one is not registered.
    if (!lot)
        return;
    cRect rect = {};
    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    if (!_ClipToCity(rect))
        return;
    sSource source;
    source.x = x;
    source.z = z;
    source.x1 = rect[0];
    source.z1 = rect[1];
    source.x2 = rect[2];
    source.z2 = rect[3];
    source.ratedCapacity = capacity;
    source.occupant = building;
    // The rectangle was clipped to the city above, which _MarkSourceLot relies on when it indexes
    // the flags unchecked.
    _MarkSourceLot(source, true);
    mSources.push_back(std::move(source));
    // A new source starts unworn whatever its exemplar says.
    SetPropertyFloat32(building->GetPropertyHolder(), kWearProperty, 0.0f);
}

void cVYRPlumbingSimulator::_RemoveSource(cIVYROccupant* building)
{
    const auto it = std::find_if(mSources.begin(), mSources.end(),
                                 [building](const sSource& s) { return s.occupant == building; });
    if (it == mSources.end())
        return;
    // The lot is unflagged first, while the entry still holds its rectangle.
    _MarkSourceLot(*it, false);
    const Sint32 index = static_cast<Sint32>(it - mSources.begin());
    // mCurrentSource is an index, so it must follow the shift caused by the erase. With current 3,
    // removing entry 1 makes it 2, and removing entry 3 itself makes it -1.
    if (mCurrentSource == index)
        mCurrentSource = -1;
    else if (mCurrentSource > index)
        --mCurrentSource;
    mSources.erase(it);
}

void cVYRPlumbingSimulator::_MarkSourceLot(const sSource& source, bool on)
{
    for (Sint32 x = source.x1; x <= source.x2; ++x)
        for (Sint32 z = source.z1; z <= source.z2; ++z)
        {
            Uint8& flags = mCellFlags[_Index(x, z)];
            flags = on ? static_cast<Uint8>(flags | kFlagSourceLot)
                       : static_cast<Uint8>(flags & ~kFlagSourceLot);
        }
}

// ---- Evaluation

Uint32 cVYRPlumbingSimulator::_WaterPollutionAt(Sint32 x, Sint32 z) const
{
    const cIVYRZurGridSint16* grid =
        mpPollutionSimulator ? mpPollutionSimulator->GetPollutionGrid(kPlumbingWaterPollutionKind)
                             : nullptr;
    if (!grid)
        return 0;
    // The pollution grid can be coarser than the city: with a shift of 2, cell 37 reads grid cell
    // 9.
    const Sint32 shift = grid->GetCellSizeShift();
    const Sint32 gx = x >> shift;
    const Sint32 gz = z >> shift;
    if (!grid->IsValidCell(gx, gz))
        return 0;
    // Negative readings count as zero, since the cast to unsigned would turn them into huge
    // values.
    return static_cast<Uint32>(std::max<Sint32>(grid->GetCellValue(gx, gz), 0));
}

// Sets output and outputFactor for each source. It has to run before any flood of the pass.
void cVYRPlumbingSimulator::_EvaluateSources()
{
    // The curve works in percent on both axes: funding of 0.8 is looked up at 80, and a result of
    // 75 gives a factor of 0.75.
    const Float32 f = mOutputByFunding.Evaluate(_FundingFraction() * 100.0f) * 0.01f;
    mPollutedSources = 0;
    Uint64 pollution = 0;
    cIVYRZoneDeveloper* lots = PlumbingLots();
    for (sSource& source : mSources)
    {
        Uint64 value = source.ratedCapacity;
        Float32 factor = f;
        const Uint32 p = _WaterPollutionAt(source.x, source.z);
        // Added before the power test, so sources without power still count in the average at the
        // end.
        pollution += p;
        const cIVYRLot* lot = lots ? lots->GetLotAtOccupant(source.occupant) : nullptr;
        if (lot && lot->GetFlag3() && !lot->GetFlag4())
        {
            // A lot that needs power and has none.
            source.output = 0;
            source.outputFactor = 0.0f;
            continue;
        }
        Uint8 kind = 0;
        // A source without the property is treated as kind 0, which needs water nearby.
        if (!GetPropertyUint8(source.occupant->GetPropertyHolder(), kSourceKindProperty, kind))
            kind = 0;
        if (kind == 0)
        {
            // Water on the cell or in ring 1 gives full capacity, and farther water within the
            // radius gives a percentage. Rated 1000 with mFarWaterPercent 40 and water in ring 3
            // gives 400. No water gives nothing.
            const Sint32 ring = FindWaterNear(source.x, source.z, 0, mNearWaterRadius0);
            if (ring < 0)
                value = 0;
            else if (ring > 1)
                value = Uint64{mFarWaterPercent} * source.ratedCapacity / 100;
        }
        else if (kind == 1 && FindWaterNear(source.x, source.z, 1, mNearWaterRadius1) < 0)
            value = 0;
        // Cleared in each pass, so a source starts again once its pollution drops to the limit or
        // below.
        source.pollutionShutdown = false;
        if (p > mPollutionLimit && static_cast<Sint32>(source.ratedCapacity) > 0)
        {
            ++mPollutedSources;
            source.pollutionShutdown = true;
            // Zero survives the wear multiplication below, so a polluted source gives nothing
            // however new it is.
            factor = 0.0f;
        }
        Float32 wearFactor = 1.0f;
        if (PlumbingWearCurve(source.occupant, kOutputCurveProperty, wearFactor))
            factor *= wearFactor;
        // The factors multiply: a value of 400 with funding at 0.75 and wear at 0.5 gives 150.
        // Fractions are cut off.
        source.output = VYRPowerTruncateUnsigned(static_cast<Float64>(value) * factor);
        source.outputFactor = factor;
    }
    // The average over all sources, with the empty list handled apart to avoid dividing by zero.
    mSourcePollution =
        mSources.empty() ? 0 : static_cast<Uint32>(pollution / Uint64{mSources.size()});
}

// Returns the ring in which the spiral first meets water, or -1 when there is none within the
// radius. Zero means the cell itself, or a kind above 1, for which no search is made.
Sint32 cVYRPlumbingSimulator::FindWaterNear(Sint32 x, Sint32 z, Uint32 kind, Uint32 radius) const
{
    if (kind > 1)
        return 0;
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain)
        return -1;
    // The square around the cell, clipped to the terrain's cells.
    const Sint64 xMin = std::max<Sint64>(Sint64{x} - radius, 0);
    const Sint64 zMin = std::max<Sint64>(Sint64{z} - radius, 0);
    const Sint64 xMax = std::min<Sint64>(Sint64{x} + radius, Sint64{terrain->GetCellCountX()} - 1);
    const Sint64 zMax = std::min<Sint64>(Sint64{z} + radius, Sint64{terrain->GetCellCountZ()} - 1);
    // Empty when the square lies wholly outside the terrain, so the spiral is never given inverted
    // bounds.
    if (xMin > xMax || zMin > zMax)
        return -1;
    cVYRCellSpiralIterator spiral;
    spiral.SetBounds(static_cast<Sint32>(xMin), static_cast<Sint32>(zMin),
                     static_cast<Sint32>(xMax), static_cast<Sint32>(zMax));
    spiral.Start(x, z);
    Sint32 cx = 0;
    Sint32 cz = 0;
    while (spiral.Next(cx, cz))
        if (terrain->CellHasWater(static_cast<Uint32>(cx), static_cast<Uint32>(cz)))
            return spiral.GetRings();
    return -1;
}

// ---- Upkeep

void cVYRPlumbingSimulator::_UpdateSourceUpkeep()
{
    // Sums the cost of water delivered and rescales each source's upkeep by its wear.
    Sint64 sum = 0;
    for (const sSource& source : mSources)
    {
        cIVYROccupant* building = source.occupant;
        const Float64 delivered = VYRPowerUint32(building, kDeliveredProperty);
        // Added before the curve test, so a source without an upkeep curve still pays for its
        // usage. Each product is truncated on its own, so fractions do not build up across
        // sources.
        sum = VYRBudgetAdd(
            sum, VYRBudgetTruncate(delivered * VYRPowerFloat32(building, kUsageCostProperty)));
        Float32 wearFactor = 0.0f;
        if (!PlumbingWearCurve(building, kUpkeepCurveProperty, wearFactor))
            continue;
        // Always scaled from the stored base: 200 with a factor of 1.5 gives 300, and gives 300
        // again next time at the same wear.
        const Sint64 upkeep = VYRBudgetTruncate(
            static_cast<Float64>(VYRPowerSint64(building, kBaseUpkeepProperty)) * wearFactor);
        sVYRBudgetItem item;
        // An unchanged cost needs no budget update.
        if (!_FindSourceItem(building, item) || item.cost == upkeep)
            continue;
        cIKWPropertyHolder* properties = building->GetPropertyHolder();
        if (cVYRDepartmentBudget* department =
                mpBudgetSimulator->GetDepartmentBudget(item.departmentId))
            department->SetOccupantCost(properties, kSourcePurpose, upkeep);
        // The item's own cost is updated along with the department's. The comparison above reads
        // it in the next pass, as does GetBuildingUpkeep.
        mpBudgetSimulator->SetOccupantBudgetCost(properties, item.index, upkeep);
    }
    mUsageCostSum = sum;
}

// ---- Queries

bool cVYRPlumbingSimulator::GetSourceAgeEfficiency(cIVYROccupant* occupant, Float32& factor) const
{
    // The wear property is required as well as the curve. On false, factor keeps the caller's
    // value.
    return VYRPowerHasProperty(occupant, kWearProperty) &&
           PlumbingWearCurve(occupant, kOutputCurveProperty, factor);
}

bool cVYRPlumbingSimulator::GetBuildingUpkeep(cIVYROccupant* occupant, Sint64& amount) const
{
    sVYRBudgetItem item;
    if (!_FindSourceItem(occupant, item))
        return false;
    amount = item.cost;
    return true;
}

// Finds two sources independently, the least funded and the most worn; one building may be both.
// An output is written only if its source was found and its pointer is not null, so callers should
// preset them.
void cVYRPlumbingSimulator::GetWorstSources(cIVYROccupant** lowestFunded, Float32& lowestFunding,
                                            cIVYROccupant** mostWorn, Sint32& wearPercent) const
{
    cIVYROccupant* funded = nullptr;
    // The starting bound: a fraction of 2.0 or more is never reported. The comparison is strict,
    // so the first of equal sources wins.
    Float32 lowest = 2.0f;
    cIVYROccupant* worn = nullptr;
    Float32 highest = 0.0f;
    for (const sSource& source : mSources)
    {
        cIVYROccupant* building = source.occupant;
        sVYRBudgetItem item;
        if (mpDepartment && _FindSourceItem(building, item) &&
            mpDepartment->HasOccupant(building->GetPropertyHolder(), kSourcePurpose) &&
            item.fraction < lowest)
        {
            funded = building;
            lowest = item.fraction;
        }
        // Wear is measured against the later of two limits, each 99 when the property is absent.
        // Wear 30 with limits 40 and 60 gives 30 / 60, reported as 50 percent.
        const Float32 life = std::max(VYRPowerFloat32(building, kWornWearProperty, 99.0f),
                                      VYRPowerFloat32(building, kEndWearProperty, 99.0f));
        const Float32 ratio = VYRPowerFloat32(building, kWearProperty) / life;
        // Starting from zero, this leaves out sources with no wear, so mostWorn stays unwritten
        // when none has any.
        if (ratio > highest)
        {
            worn = building;
            highest = ratio;
        }
    }
    if (funded && lowestFunded)
    {
        *lowestFunded = funded;
        // The caller receives a reference of its own and has to release it; the same goes for the
        // most worn source.
        funded->AddRef();
        lowestFunding = lowest;
    }
    if (worn && mostWorn)
    {
        *mostWorn = worn;
        worn->AddRef();
        wearPercent = VYRPowerTruncate(static_cast<Float64>(highest) * 100.0);
    }
}
