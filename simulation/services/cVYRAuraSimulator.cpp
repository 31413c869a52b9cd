/*
 * Works out a city-wide aura map with values from -127 to 127 in a cycle of numbered stages, which
 * RunStage advances from the idle and new-day messages. Stages 2 to 5 scale the building and
 * department effects by funding and give each lot a value, 6 to 13 add further terms to the lot
 * grid, and 14 to 17 smooth, publish, look for riots and let transient effects decay. Occupant
 * messages change the effect grids between stages. Stage 0 is idle, and the new-month message
 * starts the next cycle from there.
 */
#include "simulation/services/cVYRAuraSimulator.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "script/VYRLuaExtensionObjects.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{

constexpr Uint32 kAuraMessages[] = {kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,
                                    kVYRMessageOrdinanceUpdated, kKWMessageExemplarChanged,
                                    kVYRMessagePostCityInit};
constexpr Uint32 kAuraEvents[] = {kVYRZurBegin, kVYRZurIdle, kVYRZurNewDay, kVYRZurNewMonth};
const cKWPersistResourceKey kAuraTuningKey(kKWExemplarType, 0xe7e2c2db, 0xaa023079);

// Grid ids.
constexpr Uint32 kAuraMapID = 0x69d5b600;
constexpr Uint32 kAuraSmoothedID = 0x69d5b604;
constexpr Uint32 kAuraTransientID = 0x69d5b605;
constexpr Uint32 kAuraLotID = 0x69d5b606;
constexpr Uint32 kAuraLocalEffectID = 0x49d5b607;
constexpr Uint32 kAuraBuildingEffectID = 0x2a674ca5;
constexpr Uint32 kAuraParkEffectID = 0x49d5b602;
constexpr Uint32 kAuraDepartmentTotalID = 0x8a674caf;
// Runs parallel to kAuraResidentialCurves: entry 0 serves stage 8 and entry 1 serves stage 9, so
// the two arrays must keep the same order.
constexpr Uint32 kAuraResidentialGridIDs[] = {0x69d5c324, 0x69d5c330};

// Occupant properties.
constexpr Uint32 kAuraIgnoredOccupantProperty = 0x029244db;
constexpr Uint32 kAuraBuildingEffectProperty = 0x27812850;
constexpr Uint32 kAuraDepartmentEffectProperty = 0x2781284f;
constexpr Uint32 kAuraLocalEffectProperty = 0xca5b9305;
constexpr Uint32 kAuraLandmarkPurpose = 0xaa59670c;
constexpr Uint32 kAuraNetworkKind = 3;

// Tuning properties.
constexpr Uint32 kAuraParkCurve = 0xea023270;
// The position in this array is also the index passed to GetPollutionGrid in stage 7, which pairs
// each curve with its grid.
constexpr Uint32 kAuraPollutionCurves[] = {0xea023271, 0xea023272, 0xea023273, 0xea023274};
constexpr Uint32 kAuraResidentialCurves[] = {0xea023275, 0xea023276};
constexpr Uint32 kAuraCrimeCurve = 0xea023277;
constexpr Uint32 kAuraTrafficCurves[] = {0xea023278, 0xea023279};
constexpr Uint32 kAuraKeepFactor = 0xea02327a;
constexpr Uint32 kAuraDecayFactor = 0xea02327b;
constexpr Uint32 kAuraBaseValues[] = {0xea02327c, 0xea02327d, 0xea02327e};
constexpr Uint32 kAuraTaxCurve = 0xea02327f;
constexpr Uint32 kAuraLandValueCurve = 0xea023280;
constexpr Uint32 kAuraKinds[] = {0xea023290, 0xea023291, 0xea023292, 0xea023293};
constexpr Uint32 kAuraRiotValues = 0xea0232a0;
constexpr Uint32 kAuraRiotChanceCurve = 0xea0232a1;

// The new-day message uses this fixed budget, whereas the idle message brings its own. Only the
// lot stage looks at the budget; the other stages run to their end whatever it is.
constexpr Sint32 kAuraDaySliceMilliseconds = 5;
// A department id, then a grid reference; a cluster's three words.
constexpr Uint32 kAuraDepartmentEntryBytes = 8;
constexpr Uint32 kAuraClusterBytes = 12;

// Stops at -127 and not at -128, so a clamped result is never the lowest Sint8. The parameter is
// 64 bits wide so that callers can add first and clamp afterwards without overflow.
Sint8 AuraClamp(Sint64 value)
{
    return static_cast<Sint8>(std::clamp<Sint64>(value, -127, 127));
}

// Saturates where a plain cast would wrap: 32,700 + 100 gives 32,767 and not a negative number.
Sint16 AuraClamp16(Sint64 value)
{
    return static_cast<Sint16>(std::clamp<Sint64>(value, std::numeric_limits<Sint16>::min(),
                                                  std::numeric_limits<Sint16>::max()));
}

// Truncated toward zero and clamped to the aura's range; NaN counts 0.
Sint8 AuraTruncate(Float32 value)
{
    return AuraClamp(VYRGridTruncate(value));
}

// Adds a term to a valued lot cell: the curve's value of the source, or the source itself.
struct sAuraTerm
{
    // Null means that the source value is added as it is, which is how stage 13 adds the local
    // effects.
    const cVYRPiecewiseLinearCurve* curve = nullptr;
    bool zeroAsFull = false;
};

// Each term is added, truncated and clamped on its own, so the order of the stages can matter near
// the limits: 120 + 20 stops at 127 and a following -10 gives 117, while 120 - 10 + 20 ends at
// 127.
void AuraAddTerm(Sint8* cell, Float32 source, const sAuraTerm& term)
{
    // A cell that no lot has valued stays without a value, so terms adjust lots but cannot spread
    // the aura to empty land.
    if (*cell == cVYRAuraSimulator::kNoValue)
        return;
    // Has to come before the curve is evaluated, because it changes the curve's input and not its
    // result.
    if (term.zeroAsFull && source == 0.0f)
        source = 255.0f;
    const Float32 value = term.curve ? term.curve->Evaluate(source) : source;
    *cell = AuraTruncate(static_cast<Float32>(*cell) + value);
}

// Adapts AuraAddTerm to the callback form of the grid walkers. The context must point to a
// sAuraTerm that lives until the walk ends; _AddTerms keeps it on its stack.
void AuraAddIntegerTerm(Sint8* cell, Sint32 value, void* context)
{
    AuraAddTerm(cell, static_cast<Float32>(value), *static_cast<const sAuraTerm*>(context));
}

// The walker passes a float's bit pattern in a Sint32. It must be reinterpreted and not converted:
// 1.0f arrives as 1,065,353,216, and that number would otherwise go into the curve.
void AuraAddFloatTerm(Sint8* cell, Sint32 bits, void* context)
{
    AuraAddTerm(cell, std::bit_cast<Float32>(bits), *static_cast<const sAuraTerm*>(context));
}

// The scale rule of the funded effects: values below 1 pass unchanged.
struct sAuraScale
{
    Float32 fraction;
    // True adds the scaled value to what the cell holds, false overwrites it. Overwriting also
    // clears a grid that still carries the last cycle's numbers.
    bool add;
};

// Funding weakens benefits but not harm. At a fraction of 0.5 an effect of 11 becomes 5, by
// truncation, while -11 stays -11, so cutting a budget cannot soften a negative effect.
void AuraScaleCell(Sint16* cell, Sint32 value, void* context)
{
    const auto& scale = *static_cast<const sAuraScale*>(context);
    const Sint32 scaled =
        value < 1 ? value : VYRGridTruncate(static_cast<Float32>(value) * scale.fraction);
    *cell = AuraClamp16(scale.add ? Sint64{*cell} + scaled : scaled);
}

// A null grid counts as having no valid cell, which spares callers a separate test. Callers that
// pass a ref pointer must name T, since the compiler can't deduce it through the pointer's
// conversion.
template <typename T>
bool AuraValidCell(const cIVYRZurGridT<T>* grid, Sint32 x, Sint32 z)
{
    return grid && grid->IsValidCell(x, z);
}

// Four finite numbers within the float range; false (a Lua error) otherwise.
bool AuraLuaFloat(const cKWCommandParameters& input, Uint32 index, Float32& out)
{
    Float64 value = 0;
    // The range test comes before the cast because converting a double that lies outside the float
    // range is undefined. The finite test also turns away NaN, which would pass the range
    // comparison.
    if (!VYRLuaValueToNumber(input.GetParameter(index), value) || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<Float32>::max())
        return false;
    out = static_cast<Float32>(value);
    return true;
}

// The script's four numbers are x, z, radius and strength, in the order AddTransientEffect takes
// them. All four are read before anything is applied, so a bad last argument leaves the grid
// untouched.
bool AuraAddTransientEffectFunction(cIKWUnknown* context, cKWCommandParameters& input,
                                    cKWCommandParameters&)
{
    Float32 values[4] = {};
    for (Uint32 i = 0; i < 4; ++i)
        if (!AuraLuaFloat(input, i, values[i]))
            return false;
    if (context)
        static_cast<cIVYRAuraSimulator*>(context)->AddTransientEffect(values[0], values[1],
                                                                      values[2], values[3]);
    return true;
}

bool AuraEndStrikeFunction(cIKWUnknown* context, cKWCommandParameters& input, cKWCommandParameters&)
{
    Float64 value = 0;
    // A kind that is no unsigned 32-bit number has no conversion.
    if (!VYRLuaValueToNumber(input.GetParameter(0), value) || !std::isfinite(value) ||
        value < 0.0 || value >= 4294967296.0)
        return false;
    // The cast drops a fraction, so 2.7 ends strikes of kind 2 and 0.5 becomes kind 0, which
    // stands for all of them. Numbers above 4 convert well enough but are ignored by EndStrike.
    if (context)
        static_cast<cIVYRAuraSimulator*>(context)->EndStrike(static_cast<Uint32>(value));
    return true;
}

// Answers full funding, 1.0, when there is no budget, no such department or the id is 0. Id 0 is
// where _ApplyOccupant files effects that belong to no department, so those count at full
// strength.
Float32 AuraFunding(const cIVYRBudgetSimulator* budget, Uint32 departmentId)
{
    const cVYRDepartmentBudget* department =
        budget && departmentId != 0 ? budget->GetDepartmentBudget(departmentId) : nullptr;
    return department ? *department->GetFundingFraction() : 1.0f;
}

} // namespace

cVYRAuraSimulator::cVYRAuraSimulator()
    : mResidents{{{0x1010, 0, 0, 0}, {0x1020, 0, 1, 0}, {0x1030, 0, 2, 0}}}
{
    // -1 marks a tax group whose starting rate is not yet known; _UpdateTaxEffects replaces it
    // with the first rate it reads.
    mBaselineTaxRates.fill(-1.0f);
}

// The lot iterator is a plain pointer that wants Destroy, so no member destructor would let go of
// it. After a shutdown the pointer is already null and the call does nothing.
cVYRAuraSimulator::~cVYRAuraSimulator()
{
    _ReleaseLotIterator();
}

cIKWUnknown* cVYRAuraSimulator::Create()
{
    return static_cast<cIVYRAuraSimulator*>(new cVYRAuraSimulator());
}

// Prepares grids, tuning, message registrations and Lua bindings, in that order, so that grids and
// curves are in place before a message can reach RunStage.
void cVYRAuraSimulator::_OnInit()
{
    mStage = 0;
    if (!mpCity)
        mpCity = VYRGetCity();
    const Sint32 n = mCellsPerGridCell;
    // A grid is filled only when VYREnsureZurGrid returns true; otherwise its cells are left as
    // they are. The same pattern holds for the grids below, except for the lot and park grids,
    // which each cycle overwrites before reading them.
    if (VYREnsureZurGrid<cVYRZurGrid<Sint8>>(mpAuraMap, n, kAuraMapID))
        mpAuraMap->Fill(0);
    if (VYREnsureZurGrid<cVYRZurGrid<Sint8>>(mpSmoothed, n, kAuraSmoothedID))
        mpSmoothed->Fill(kNoValue);
    if (VYREnsureZurGrid<cVYRZurGrid<Sint8>>(mpTransient, n, kAuraTransientID))
        mpTransient->Fill(0);
    // The lot grid has one cell per city cell, while the others have one per n city cells. _Smooth
    // is the step that brings the fine grid down to the coarse ones.
    VYREnsureZurGrid<cVYRZurGrid<Sint8>>(mpLotAura, 1, kAuraLotID);
    if (VYREnsureZurGrid<cVYRZurGrid<Sint8>>(mpLocalEffect, n, kAuraLocalEffectID))
        mpLocalEffect->Fill(0);
    if (VYREnsureZurGrid<cVYRZurGrid<Sint16>>(mpBuildingEffect, n, kAuraBuildingEffectID))
        mpBuildingEffect->Fill(0);
    VYREnsureZurGrid<cVYRZurGrid<Sint16>>(mpParkEffect, n, kAuraParkEffectID);
    if (VYREnsureZurGrid<cVYRZurGrid<Sint16>>(mpDepartmentTotal, n, kAuraDepartmentTotalID))
        mpDepartmentTotal->Fill(0);
    // The work grid shares the total's id, but it is scratch space: departments are summed into it
    // over several calls and then copied to the total. Write stores only the total.
    if (VYREnsureZurGrid<cVYRZurGrid<Sint16>>(mpDepartmentWork, n, kAuraDepartmentTotalID))
        mpDepartmentWork->Fill(0);
    // A new city starts its first cycle at once.
    mStage = 1;
    _LoadTuning();
    mRegistrations.AddMessages(kAuraMessages);
    mRegistrations.AddZurEvents(kAuraEvents, "cVYRAuraSimulator", kVYRZurModeEstablished);
    // The Lua callbacks cast their context straight back to cIVYRAuraSimulator, so exactly that
    // pointer must be bound. With several base classes, another base's address could differ.
    auto* self = static_cast<cIVYRAuraSimulator*>(this);
    if (mRegistrations.PublishLuaTable(self, "aura"))
    {
        mRegistrations.BindLuaFunction(AuraAddTransientEffectFunction, "add_transient_effect",
                                       self);
        mRegistrations.BindLuaFunction(AuraEndStrikeFunction, "end_strike", self);
    }
}

// Lets go of grids, curves, the city and a lot walk that may have been cut short. The numbers
// stay, among them the stage and the tax baselines.
void cVYRAuraSimulator::_OnShutdown()
{
    mRiotChanceCurve.reset();
    for (auto* grid : {&mpAuraMap, &mpSmoothed, &mpTransient, &mpLotAura, &mpLocalEffect})
        VYRReleaseZurGrid(*grid);
    for (auto* grid : {&mpBuildingEffect, &mpParkEffect, &mpDepartmentTotal, &mpDepartmentWork})
        VYRReleaseZurGrid(*grid);
    for (auto& entry : mDepartmentGrids)
        VYRReleaseZurGrid(entry.second);
    mDepartmentGrids.clear();
    _ReleaseLotIterator();
    mpCity.Reset();
    mParkCurve.reset();
    for (auto& curve : mPollutionCurves)
        curve.reset();
    for (auto& curve : mResidentialCurves)
        curve.reset();
    for (auto& curve : mTrafficCurves)
        curve.reset();
    mCrimeCurve.reset();
    mTaxCurve.reset();
    mLandValueCurve.reset();
}

// May be called repeatedly, as shutdown, destructor and both lot stages do, because the pointer is
// cleared after Destroy. The lot read ahead is dropped too, so no lot stays referenced between
// cycles.
void cVYRAuraSimulator::_ReleaseLotIterator()
{
    if (mpLotIterator)
        mpLotIterator->Destroy();
    mpLotIterator = nullptr;
    mpNextLot.Reset();
}

// Runs at start-up and again when the tuning exemplar changes. If the exemplar can't be had, it
// returns before touching a field, and the earlier tuning stays in force.
void cVYRAuraSimulator::_LoadTuning()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kAuraTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
    // A missing property empties the curve, which switches off the part of the sum that depends on
    // it. A present one refills the existing curve object or creates it first.
    const auto load = [tuning](cOptionalCurve& curve, Uint32 id)
    {
        const cIKWProperty* property = tuning->GetProperty(id);
        if (!property)
        {
            curve.reset();
            return;
        }
        if (!curve)
            curve.emplace();
        curve->SetFromProperty(property);
    };
    load(mParkCurve, kAuraParkCurve);
    for (Uint32 i = 0; i < mPollutionCurves.size(); ++i)
        load(mPollutionCurves[i], kAuraPollutionCurves[i]);
    for (Uint32 i = 0; i < mResidentialCurves.size(); ++i)
        load(mResidentialCurves[i], kAuraResidentialCurves[i]);
    load(mCrimeCurve, kAuraCrimeCurve);
    for (Uint32 i = 0; i < mTrafficCurves.size(); ++i)
        load(mTrafficCurves[i], kAuraTrafficCurves[i]);
    load(mTaxCurve, kAuraTaxCurve);
    load(mLandValueCurve, kAuraLandValueCurve);
    // The defaults are set anew on each load, so a property removed from the exemplar falls back
    // to them instead of keeping the value of an earlier load.
    mKeepFactor = 0.6f;
    mDecayFactor = 0.4f;
    GetPropertyFloat32(tuning, kAuraKeepFactor, mKeepFactor);
    GetPropertyFloat32(tuning, kAuraDecayFactor, mDecayFactor);
    for (Uint32 k = 0; k < mResidents.size(); ++k)
        GetPropertySint32(tuning, kAuraBaseValues[k], mResidents[k].base);
    for (Uint32 kind = 0; kind < kTransientKinds; ++kind)
    {
        // A kind with only one number gets a strength but keeps a radius of 0, and
        // AddTransientEffectOfKind ignores a kind if either of them is 0.
        mKindStrengths[kind] = mKindRadii[kind] = 0.0f;
        std::vector<Float32> values;
        if (!GetPropertyFloat32Array(tuning, kAuraKinds[kind], values))
            continue;
        if (!values.empty())
            mKindStrengths[kind] = values[0];
        if (values.size() > 1)
            mKindRadii[kind] = values[1];
    }
    mRiotThreshold = 196;
    mClusterDistance = 8;
    mMinimumClusterSize = 16;
    std::vector<Uint32> riot;
    // The three values are taken together or not at all; an array of another length leaves all
    // three defaults in place.
    if (GetPropertyUint32Array(tuning, kAuraRiotValues, riot) && riot.size() == 3)
    {
        mRiotThreshold = riot[0];
        mClusterDistance = riot[1];
        mMinimumClusterSize = riot[2];
    }
    mRiotChanceCurve.reset();
    if (tuning->HasProperty(kAuraRiotChanceCurve))
    {
        mRiotChanceCurve.emplace();
        mRiotChanceCurve->LoadFromExemplar(kAuraTuningKey, kAuraRiotChanceCurve);
    }
}

// Insert and remove use the same routine with opposite signs. The return value matters for the
// new-day message alone; the other cases answer true.
bool cVYRAuraSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()))
                break;
            const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
            // An occupant without a property holder passes this test as well. _ApplyOccupant then
            // stops after its network check, because there are no effects to read.
            if (!properties || !properties->HasProperty(kAuraIgnoredOccupantProperty))
                _ApplyOccupant(occupant, message->GetType() == kVYRMessageInsertOccupant ? 1 : -1);
            break;
        }
        case kVYRMessageOrdinanceUpdated:
            _RefreshOrdinanceAura();
            break;
        case kKWMessageExemplarChanged:
            if (message->GetData(1) == kAuraTuningKey.group &&
                message->GetData(2) == kAuraTuningKey.instance)
                _LoadTuning();
            break;
        case kVYRMessagePostCityInit:
            _RebuildDepartmentGrids();
            break;
        case kVYRMessageZurIdle:
            RunStage(static_cast<Sint32>(message->GetData(3)));
            break;
        case kVYRMessageZurNewDay:
        {
            RunStage(kAuraDaySliceMilliseconds);
            const cIVYRSimulator* driver = mRegistrations.GetDriver();
            // Compares the stage number with the days since the cycle began. Started on day 100,
            // on day 105 a stage of 4 answers false and a stage of 5 answers true. The 64-bit
            // types let the difference go below zero if the day number is ever smaller than the
            // start.
            const Sint64 behind =
                driver ? Sint64{driver->GetDayNumber()} - Sint64{mCycleStartDay} : 0;
            // A cycle that fell behind takes one more step per day on the same day.
            return mStage == 0 || Sint64{mStage} >= behind;
        }
        case kVYRMessageZurNewMonth:
            // A cycle still running at the turn of the month is left to finish and not restarted,
            // so a slow city may skip a monthly start.
            if (mStage == 0)
                mStage = 1;
            break;
        default:
            break;
    }
    return true;
}

// Without the ordinance simulator the last sum stays in use. _Smooth calls this again, so the sum
// is fresh just before it is added.
void cVYRAuraSimulator::_RefreshOrdinanceAura()
{
    if (auto* ordinances =
            VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator))
        mOrdinanceAura = ordinances->GetEffectSum(0xaa5b8407, 0);
}

void cVYRAuraSimulator::_RebuildDepartmentGrids()
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // The walk happens only after Read has met the oldest save version, which sets mbRebuild. The
    // flag is cleared once an iterator exists, so a call made without the lot manager leaves the
    // request standing.
    cIVYRLotListIterator* iterator = mbRebuild && lots ? lots->NewLotIterator() : nullptr;
    if (!iterator)
        return;
    mbRebuild = false;
    cIVYRLot* lot = nullptr;
    while (iterator->Next(lot))
    {
        cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
        cIVYROccupant* occupant = building ? building->GetOccupant() : nullptr;
        const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
        if (!properties || !properties->HasProperty(kAuraDepartmentEffectProperty))
            continue;
        _ApplyOccupant(occupant, -1);
        _ApplyOccupant(occupant, 1);
    }
    iterator->Destroy();
}

// Finds the city cell from which an effect spreads: the middle of the occupant's lot, or the cell
// under its position if there is no lot. Without a city both coordinates are 0.
void cVYRAuraSimulator::_CentreCell(const Float32 (&position)[3], Sint32& x, Sint32& z) const
{
    x = z = 0;
    if (!mpCity)
        return;
    mpCity->WorldToCell(position[0], position[2], x, z);
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
    if (!lot)
        return;
    Sint32 rect[4] = {};
    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    // The middle cell of an even side is the one on the occupant's half of the lot.
    const auto middle = [](Sint32 low, Sint32 high, Float32 at, Float32 cellSize)
    {
        const Sint32 w = high - low + 1;
        // Cells 10 to 12 have a true middle, 11. Cells 10 and 11 do not: with cells 16 wide, a
        // position of 180 is 20 from the low edge and 12 from the high edge, which picks 11, while
        // 170 picks 10. A tie goes to the higher cell.
        if (w % 2 != 0)
            return low + w / 2;
        const Float32 fromLow = at - static_cast<Float32>(low) * cellSize;
        const Float32 fromHigh = static_cast<Float32>(low + w) * cellSize - at;
        return fromLow >= fromHigh ? low + w / 2 : low + w / 2 - 1;
    };
    x = middle(rect[0], rect[2], position[0], mpCity->GetCellSizeX());
    z = middle(rect[1], rect[3], position[2], mpCity->GetCellSizeZ());
}

// Adds an occupant's effects for sign 1 and subtracts the same shapes for -1. Removal recomputes
// position, radius and strength from the occupant, so these must match what was used on insertion.
void cVYRAuraSimulator::_ApplyOccupant(cIVYROccupant* occupant, Sint32 sign)
{
    Float32 position[3] = {};
    occupant->GetPosition(position);
    // Placing a network piece causes a passing effect. It has no counterpart on removal because
    // _Decay wears it down by itself.
    if (sign > 0 && occupant->GetOccupantType() == kVYROccupantTypeNetwork)
        AddTransientEffectOfKind(position[0], position[2], kAuraNetworkKind);
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    if (!properties)
        return;
    std::vector<Sint32> building;
    std::vector<Sint32> department;
    // A strength without a radius says nothing.
    const bool hasBuilding =
        GetPropertySint32Array(properties, kAuraBuildingEffectProperty, building) &&
        building.size() >= 2;
    const bool hasDepartment =
        GetPropertySint32Array(properties, kAuraDepartmentEffectProperty, department) &&
        department.size() >= 2;
    if (hasBuilding || hasDepartment)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        _CentreCell(position, x, z);
        // The first number is the strength and the second the radius in city cells. The centre is
        // shifted to grid cells and the radius divided as an integer: with four city cells per
        // grid cell, city cell 13 becomes 3 and a radius of 10 becomes 2.
        const auto spread = [&](cIVYRZurGridSint16& grid, const std::vector<Sint32>& effect)
        {
            const Sint32 shift = grid.GetCellSizeShift();
            VYRGridAddRadial(grid.GetRows(), grid.GetWidth(), grid.GetHeight(), x >> shift,
                             z >> shift, static_cast<Float32>(effect[1] / mCellsPerGridCell),
                             static_cast<Float32>(sign) * static_cast<Float32>(effect[0]), 0.0f);
        };
        if (hasBuilding && mpBuildingEffect)
            spread(*mpBuildingEffect, building);
        if (hasDepartment)
        {
            const auto* budget =
                VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
            sVYRBudgetItem item;
            // An occupant without a budget item falls under id 0. Its effect is then kept in a
            // grid of its own and scaled with full funding.
            const Uint32 id =
                budget && budget->FindOccupantBudgetItem(properties, kAuraLandmarkPurpose, item)
                    ? item.departmentId
                    : 0;
            // The lookup creates an empty entry for a new id. An insertion then makes the grid,
            // while a removal for an id without a grid has nothing to subtract from and erases the
            // entry again below.
            cKWRefPtr<cIVYRZurGridSint16>& grid = mDepartmentGrids[id];
            if (!grid && sign > 0)
                VYREnsureZurGrid<cVYRZurGrid<Sint16>>(grid, mCellsPerGridCell, id);
            if (grid)
                spread(*grid, department);
            else
                mDepartmentGrids.erase(id);
        }
    }
    std::vector<Sint32> local;
    if (mpLocalEffect && GetPropertySint32Array(properties, kAuraLocalEffectProperty, local) &&
        local.size() >= 2)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        // Local effects start from the grid cell under the occupant itself, not from the middle of
        // its lot as the two effects above do.
        mpLocalEffect->WorldToCell(position[0], position[2], &x, &z);
        VYRGridAddRadialSint8(mpLocalEffect->GetRows(), mpLocalEffect->GetWidth(),
                              mpLocalEffect->GetHeight(), x, z,
                              static_cast<Float32>(local[1] / mCellsPerGridCell),
                              static_cast<Float32>(sign) * static_cast<Float32>(local[0]), 0.0f);
    }
}

// Takes position and radius in world units and converts both to grid cells: with cells 64 units
// wide, a radius of 128 reaches 2 cells. The effect adds to what the cells already hold and fades
// in _Decay.
void cVYRAuraSimulator::AddTransientEffect(Float32 x, Float32 z, Float32 radius, Float32 strength)
{
    if (!mpTransient)
        return;
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    mpTransient->WorldToCell(x, z, &cellX, &cellZ);
    VYRGridAddRadialSint8(mpTransient->GetRows(), mpTransient->GetWidth(), mpTransient->GetHeight(),
                          cellX, cellZ, radius / mpTransient->GetCellWorldSizeX(), strength, 0.0f);
}

void cVYRAuraSimulator::AddTransientEffectOfKind(Float32 x, Float32 z, Uint32 kind)
{
    // Only four kinds are tuned.
    if (kind >= kTransientKinds || mKindStrengths[kind] == 0.0f || mKindRadii[kind] == 0.0f)
        return;
    AddTransientEffect(x, z, mKindRadii[kind], mKindStrengths[kind]);
}

// Kind 1 is police, 2 fire, 3 health and 4 schools, and 0 ends all four. Each simulator is looked
// up on its own, so a missing one does not keep the others from being told.
void cVYRAuraSimulator::EndStrike(Uint32 kind)
{
    if (kind > 4)
        return;
    if (kind == 0 || kind == 1)
        if (auto* police =
                VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator))
            police->StrikeEnd();
    if (kind == 0 || kind == 2)
        if (auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
                kVYRSubsystemFireProtectionSimulator))
            fire->StrikeEnd();
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    if (residential && (kind == 0 || kind == 3))
        residential->EndHealthStrike();
    if (residential && (kind == 0 || kind == 4))
        residential->EndSchoolStrike();
}

// Takes city cells and shifts them to the map's coarser cells. The answer is 0 outside the map,
// and also where no aura was worked out, because _Publish writes 0 there.
Sint8 cVYRAuraSimulator::GetAuraAtCell(Sint32 x, Sint32 z)
{
    if (!mpAuraMap || x < 0 || z < 0)
        return 0;
    const Sint32 shift = mpAuraMap->GetCellSizeShift();
    return AuraValidCell<Sint8>(mpAuraMap, x >> shift, z >> shift)
               ? mpAuraMap->GetCellValue(x >> shift, z >> shift)
               : 0;
}

Sint8 cVYRAuraSimulator::GetHighestAura(Sint32* x, Sint32* z)
{
    if (x)
        *x = mHighest.x;
    if (z)
        *z = mHighest.z;
    // The extremes reuse sCluster, whose count field holds the aura value here and not a number of
    // cells. The position is in city cells.
    return static_cast<Sint8>(mHighest.count);
}

Sint8 cVYRAuraSimulator::GetLowestAura(Sint32* x, Sint32* z)
{
    if (x)
        *x = mLowest.x;
    if (z)
        *z = mLowest.z;
    return static_cast<Sint8>(mLowest.count);
}

// Uses find and not the index operator, which would add an empty entry for each unknown department
// asked about.
cIVYRZurGridSint16* cVYRAuraSimulator::GetDepartmentGrid(Uint32 departmentId) const
{
    const auto it = mDepartmentGrids.find(departmentId);
    return it == mDepartmentGrids.end() ? nullptr : it->second.get();
}

void cVYRAuraSimulator::_ScaleByFunding(cIVYRZurGridSint16& destination,
                                        const cIVYRZurGridSint16& source, Uint32 departmentId,
                                        bool add) const
{
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    sAuraScale scale{AuraFunding(budget, departmentId), add};
    VYRGridForEachCell(destination, source, AuraScaleCell, &scale);
}

// Handles one department per call and keeps the stage at 3 until a last call finds none left, so
// two departments take three calls. With no department at all it goes to stage 4 at once and
// leaves the total as it is.
void cVYRAuraSimulator::_ScaleDepartments()
{
    if (mDepartmentGrids.empty())
    {
        mStage = 4;
        return;
    }
    // The cursor is the id handled last, and 0xFFFFFFFF means that none has been. Seeking by id
    // instead of keeping an iterator stays valid when occupants add or erase departments between
    // calls.
    const bool first = mDepartmentCursor == 0xFFFFFFFF;
    const auto next =
        first ? mDepartmentGrids.begin() : mDepartmentGrids.upper_bound(mDepartmentCursor);
    if (next == mDepartmentGrids.end())
    {
        // The total is replaced in one go once all departments are summed, so readers do not see a
        // sum that lacks some of them.
        VYRGridForEachCell(
            *mpDepartmentTotal, *mpDepartmentWork,
            [](Sint16* cell, Sint32 value, void*) { *cell = static_cast<Sint16>(value); }, nullptr);
        mDepartmentCursor = 0xFFFFFFFF;
        mStage = 4;
        return;
    }
    // The first department overwrites the work grid, which clears the previous cycle's sum, and
    // the following ones add to it.
    if (next->second)
        _ScaleByFunding(*mpDepartmentWork, *next->second, next->first, !first);
    mDepartmentCursor = next->first;
}

// Empties the lot grid and fetches the first lot. False means that there is no lot to value;
// RunStage then ends the cycle, and the map published last stays up.
bool cVYRAuraSimulator::_StartLots()
{
    mpLotAura->Fill(kNoValue);
    _ReleaseLotIterator();
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    mpLotIterator = lots ? lots->NewLotIterator() : nullptr;
    cIVYRLot* first = nullptr;
    if (!mpLotIterator || !mpLotIterator->Next(first))
    {
        _ReleaseLotIterator();
        return false;
    }
    mpNextLot = first;
    // Done once before the first lot, so a tax change in the middle of a long walk can't make lots
    // of the same cycle count differently.
    _UpdateTaxEffects();
    return true;
}

// Values lots until the time is up. Iterator and next lot are members, so the following call
// carries on where this one stopped; true means that all lots are done and the iterator is gone.
bool cVYRAuraSimulator::_RunLots(Sint32 milliseconds)
{
    auto& rows = mpLotAura->GetRows();
    const Sint32 width = mpLotAura->GetWidth();
    const Sint32 height = mpLotAura->GetHeight();
    const bool complete = VYRRunZurTimeSlice(
        milliseconds, mLotTuning,
        [&]
        {
            if (!mpNextLot)
                return false;
            const Sint8 v = _LotAura(mpNextLot);
            Sint32 x1, z1, x2, z2;
            mpNextLot->GetCellRect(x1, z1, x2, z2);
            // The lot's rectangle is inclusive at both ends and is cut to the grid, so a lot that
            // reaches past the edge can't write outside the rows.
            for (Sint32 x = std::max(x1, 0); x <= std::min(x2, width - 1); ++x)
                for (Sint32 z = std::max(z1, 0); z <= std::min(z2, height - 1); ++z)
                {
                    Sint8& cell = rows[static_cast<size_t>(x)][static_cast<size_t>(z)];
                    // Where lots share a cell, the higher value wins. This relies on kNoValue
                    // lying below each real value, so that the first real one replaces it.
                    cell = std::max(cell, v);
                }
            cIVYRLot* next = nullptr;
            // The next lot is fetched right after the current one is finished and is held by
            // reference over the pause between calls.
            mpNextLot = mpLotIterator && mpLotIterator->Next(next) ? next : nullptr;
            return true;
        });
    if (complete)
        _ReleaseLotIterator();
    return complete;
}

// Compares each group's tax rate with the first rate seen and turns the difference into a bonus or
// penalty for matching resident rows. The baselines are not saved, so after loading they are taken
// afresh.
void cVYRAuraSimulator::_UpdateTaxEffects()
{
    // Each row returns to its base first. Effects therefore don't pile up from cycle to cycle, and
    // they vanish if the curve or the budget is missing.
    for (sResidentRow& row : mResidents)
        row.current = row.base;
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (!mTaxCurve || !budget)
        return;
    for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
    {
        const Float32 rate = budget->GetTaxRate(g);
        // The first reading only sets the baseline and has no effect in that cycle. If it was 9
        // and the rate is later 11, the curve is read at 2.
        if (mBaselineTaxRates[g] == -1.0f)
        {
            mBaselineTaxRates[g] = rate;
            continue;
        }
        if (rate == mBaselineTaxRates[g])
            continue;
        const Sint32 effect = VYRGridTruncate(mTaxCurve->Evaluate(rate - mBaselineTaxRates[g]));
        for (sResidentRow& row : mResidents)
            if (row.taxGroup == g)
                row.current = row.base + effect;
    }
}

// Averages the resident rows over all the lot's usage counts, so other uses dilute them: 60 units
// of a type valued 20 and 40 of an unlisted type give 1200 / 100 = 12.
Sint8 cVYRAuraSimulator::_LotAura(cIVYRLot* lot) const
{
    // A lot without a building type has no building; asking for the occupant itself would cost a
    // query of the occupant manager per lot.
    if (lot->GetBuildingTypeId(false) == 0)
        return kNoValue;
    Sint64 total = 0;
    Sint64 sum = 0;
    bool found = false;
    for (const cVYRUsageGroup& group : lot->GetUsageGroups())
        for (const auto& [type, count] : group)
        {
            total += count;
            for (const sResidentRow& row : mResidents)
                if (row.developmentType == type)
                {
                    sum += Sint64{row.current} * count;
                    found = true;
                }
        }
    // A lot without residents gets no value at all, not 0. Terms and smoothing then pass it over.
    if (!found || total < 1)
        return kNoValue;
    Sint8 a = AuraClamp(sum / total);
    if (mLandValueCurve)
    {
        Sint32 x1, z1, x2, z2;
        lot->GetCellRect(x1, z1, x2, z2);
        const auto* land =
            VYRGetCachedCitySubsystemAs<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator);
        const Sint32 value = land ? land->GetLandValue((x1 + x2) / 2, (z1 + z2) / 2) : 0;
        // The curve reads how far the land value, taken at the middle cell of the lot, lies above
        // or below the lot's level. Without the land value simulator the value counts as 0.
        const Sint32 d = value - static_cast<Sint32>(lot->GetLevel());
        a = AuraClamp(Sint64{a} +
                      VYRGridTruncate(mLandValueCurve->Evaluate(static_cast<Float32>(d))));
    }
    return a;
}

// Adds one source to the lot grid in place. If the curve or the source simulator is missing, the
// stage does nothing, but RunStage still moves on, so a missing source can't hold up the cycle.
void cVYRAuraSimulator::_AddTerms(Uint32 stage)
{
    cIVYRZurGridSint8& lots = *mpLotAura;
    sAuraTerm term;
    switch (stage)
    {
        case 6:
            if (mParkCurve && mpParkEffect)
            {
                term.curve = &*mParkCurve;
                ApplySourceGrid(lots, *mpParkEffect, AuraAddIntegerTerm, &term);
            }
            break;
        case 7:
        {
            auto* pollution = VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(
                kVYRSubsystemPollutionSimulator);
            // The null test sits in the loop condition, so a city without the pollution simulator
            // runs no round. A missing curve or grid skips just its own round.
            for (Uint32 i = 0; pollution && i < mPollutionCurves.size(); ++i)
            {
                const cIVYRZurGridSint16* grid = pollution->GetPollutionGrid(i);
                if (!mPollutionCurves[i] || !grid)
                    continue;
                term.curve = &*mPollutionCurves[i];
                ApplySourceGrid(lots, *grid, AuraAddIntegerTerm, &term);
            }
            break;
        }
        case 8:
        case 9:
        {
            auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
                kVYRSubsystemResidentialSimulator);
            const cOptionalCurve& curve = mResidentialCurves[stage - 8];
            const cIVYRZurGridFloat32* grid =
                residential ? residential->GetFloatGridByID(kAuraResidentialGridIDs[stage - 8])
                            : nullptr;
            if (curve && grid)
            {
                term.curve = &*curve;
                VYRGridForEachZonedCellFloat(lots, *grid, AuraAddFloatTerm, &term);
            }
            break;
        }
        case 10:
        {
            auto* crime =
                VYRGetCachedCitySubsystemAs<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
            // GetCrimeGrid's result is not typed as a Uint8 grid, so the cast checks it at run
            // time. Another grid type gives null, and the term is left out.
            const auto* grid =
                crime ? dynamic_cast<const cIVYRZurGridUint8*>(crime->GetCrimeGrid()) : nullptr;
            if (mCrimeCurve && grid)
            {
                term.curve = &*mCrimeCurve;
                VYRGridForEachCellUint8To8(lots, *grid, AuraAddIntegerTerm, &term);
            }
            break;
        }
        case 11:
        case 12:
        {
            auto* traffic =
                VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
            const cOptionalCurve& curve = mTrafficCurves[stage - 11];
            const cIVYRZurGridUint8* grid = traffic ? traffic->GetTrafficGrid(stage - 11) : nullptr;
            if (curve && grid)
            {
                term.curve = &*curve;
                // The first grid's 0 means no value: the curve reads it as the most.
                term.zeroAsFull = stage == 11;
                VYRGridForEachZonedCellUint8(lots, *grid, AuraAddIntegerTerm, &term);
            }
            break;
        }
        case 13:
            // No curve is set for this stage, so the stored effect is added at face value.
            if (mpLocalEffect)
                VYRGridForEachCellSint8(lots, *mpLocalEffect, AuraAddIntegerTerm, &term);
            break;
        default:
            break;
    }
}

// Moves a cell part of the way to its target. With a keep factor of 0.5, going from 10 to 14 moves
// 2 and ends at 12, while going from 10 to 15 moves 2.5, rounded up to 3, and ends at 13.
Sint8 cVYRAuraSimulator::SmoothToward(Sint8 cell, Sint32 target, Float32 keepFactor)
{
    // A cell without a value has no past to blend with, so newly settled land takes its target at
    // once.
    if (cell == kNoValue)
        return AuraClamp(target);
    const Sint32 d = target - cell;
    if (d == 0)
        return cell;
    const Float32 s = static_cast<Float32>(d) * (1.0f - keepFactor);
    // Away from zero to a whole number whenever s has a fraction.
    const Sint32 r = VYRGridRound(s > 0.0f ? s + 0.5f : s - 0.5f);
    // Adding a half pushes fractions outwards, but it can also carry a whole number one too far,
    // as 2.0 becomes 2.5 and may round to 3. The two tests take that extra step back. A difference
    // of 1 still moves a full 1, so cells don't stall short of their target.
    Sint32 step = r;
    if (s > 0.0f && static_cast<Float32>(r - 1) == s)
        step = r - 1;
    else if (s < 0.0f && static_cast<Float32>(r + 1) == s)
        step = r + 1;
    return AuraClamp(Sint64{cell} + step);
}

// Averages the lot values under each coarse cell, adds the ordinance sum and moves the smoothed
// grid toward the result. The smoothed grid lasts over cycles, and that is what makes changes
// gradual.
void cVYRAuraSimulator::_Smooth()
{
    _RefreshOrdinanceAura();
    // The difference of the two shifts tells how many lot cells make up a smoothed cell: with k at
    // 2, smoothed cell 3 covers lot cells 12 to 15. The upper bounds below cut blocks at the
    // city's edge.
    const Sint32 k = std::max(mpSmoothed->GetCellSizeShift() - mpLotAura->GetCellSizeShift(), 0);
    const auto& lots = mpLotAura->GetRows();
    const Sint32 lotWidth = mpLotAura->GetWidth();
    const Sint32 lotHeight = mpLotAura->GetHeight();
    auto& rows = mpSmoothed->GetRows();
    for (Sint32 x = 0; x < mpSmoothed->GetWidth(); ++x)
        for (Sint32 z = 0; z < mpSmoothed->GetHeight(); ++z)
        {
            Sint64 sum = 0;
            Sint64 count = 0;
            for (Sint32 i = x << k; i < std::min((x + 1) << k, lotWidth); ++i)
                for (Sint32 j = z << k; j < std::min((z + 1) << k, lotHeight); ++j)
                {
                    const Sint8 value = lots[static_cast<size_t>(i)][static_cast<size_t>(j)];
                    if (value != kNoValue)
                    {
                        sum += value;
                        ++count;
                    }
                }
            Sint8& cell = rows[static_cast<size_t>(x)][static_cast<size_t>(z)];
            // Once the last valued lot is gone, the cell forgets its history. If lots return, it
            // starts again from their average and not from the old aura.
            if (count == 0)
                cell = kNoValue;
            else
                cell = SmoothToward(cell, static_cast<Sint32>(sum / count) + mOrdinanceAura,
                                    mKeepFactor);
        }
}

// Writes the map that the getters read, as smoothed aura plus transient effect. The same walk
// gathers the extremes, the riot candidates and the city's average.
void cVYRAuraSimulator::_Publish()
{
    mCandidates.clear();
    // Both start at the far end of the range, so the first suitable cell replaces them. If no cell
    // has a value, they keep these numbers and their old positions.
    mHighest.count = kNoValue;
    mLowest.count = 127;
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    cKWRefPtr<cIVYRZurGridUint16> counts[3];
    if (residential)
        residential->GetResidentGrids(counts[0].AsOutParam(), counts[1].AsOutParam(),
                                      counts[2].AsOutParam());
    // Aura times residents over every cell outgrows 32 bits in a large city.
    Sint64 weight = 0;
    Sint64 weighted = 0;
    auto& map = mpAuraMap->GetRows();
    for (Sint32 x = 0; x < mpAuraMap->GetWidth(); ++x)
        for (Sint32 z = 0; z < mpAuraMap->GetHeight(); ++z)
        {
            Sint8& published = map[static_cast<size_t>(x)][static_cast<size_t>(z)];
            const Sint8 smoothed =
                AuraValidCell<Sint8>(mpSmoothed, x, z) ? mpSmoothed->GetCellValue(x, z) : kNoValue;
            if (smoothed == kNoValue)
            {
                // Published as 0, but left out of the extremes, the candidates and the average, so
                // empty land does not pull the city's figures toward 0.
                published = 0;
                continue;
            }
            const Sint32 transient =
                AuraValidCell<Sint8>(mpTransient, x, z) ? mpTransient->GetCellValue(x, z) : 0;
            const Sint8 v = AuraClamp(Sint64{smoothed} + transient);
            published = v;
            if (v < mLowest.count)
                mLowest = {4 * x + 2, 4 * z + 2, v};
            if (v > mHighest.count)
                mHighest = {4 * x + 2, 4 * z + 2, v};
            if (static_cast<Sint64>(v) < static_cast<Sint64>(mRiotThreshold))
                mCandidates.push_back({x, z, 1});
            Sint64 residents = 0;
            // The resident grids are read with the map's own cell numbers, without a shift. This
            // relies on both having the same cell size.
            for (const auto& grid : counts)
                if (AuraValidCell<Uint16>(grid, x, z))
                    residents += grid->GetCellValue(x, z);
            weight += residents;
            weighted += Sint64{v} * residents;
        }
    // Weighted by residents: an aura of 20 for 300 people and -10 for 100 gives 5000 / 400 = 12
    // after truncation. A city without residents counts 0 and avoids the division.
    mCityAura = weight < 1 ? 0 : static_cast<Sint32>(weighted / weight);
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        history->RecordValue(kCityAuraSeries, mCityAura);
}

// Groups the candidate cells into clusters, drops the small ones and lets chance decide whether
// one of the rest starts a riot. One call starts one riot at most.
void cVYRAuraSimulator::_FindRiots()
{
    mClusters.clear();
    for (const sCluster& candidate : mCandidates)
    {
        // Joins the first cluster that is near enough, not the nearest one, so the outcome depends
        // on the order of the candidates. Distance is the sum of the x and z gaps and must be
        // below mClusterDistance.
        const auto near = std::find_if(mClusters.begin(), mClusters.end(),
                                       [&](const sCluster& c)
                                       {
                                           return std::llabs(Sint64{candidate.x} - c.x) +
                                                      std::llabs(Sint64{candidate.z} - c.z) <
                                                  static_cast<Sint64>(mClusterDistance);
                                       });
        if (near == mClusters.end())
        {
            mClusters.push_back(candidate);
            continue;
        }
        // The centre is a running mean in whole cells. A cluster of one at (10, 10) that takes in
        // (13, 12) moves to (23 / 2, 22 / 2) = (11, 11). The count must go up last, because both
        // lines use the old one.
        near->x =
            static_cast<Sint32>((Sint64{near->x} * near->count + candidate.x) / (near->count + 1));
        near->z =
            static_cast<Sint32>((Sint64{near->z} * near->count + candidate.z) / (near->count + 1));
        ++near->count;
    }
    std::erase_if(
        mClusters, [this](const sCluster& c)
        { return static_cast<Sint64>(c.count) < static_cast<Sint64>(mMinimumClusterSize); });
    // Drawn before the early return, so a cycle without clusters uses up this random number too.
    // Moving the line would change the sequence of later draws.
    const Float64 r = mRandom.RangeDouble(0.0, 100.0);
    if (mClusters.empty() || !mRiotChanceCurve)
        return;
    const sCluster& chosen = mClusters[mRandom.Uniform(static_cast<Uint32>(mClusters.size()))];
    // The curve turns the cluster's size into a percentage, so 30 starts a riot in about 30 of 100
    // cases. Written as a negated test, it also returns if the curve yields NaN.
    if (!(mRiotChanceCurve->Evaluate(static_cast<Float32>(chosen.count)) > r))
        return;
    auto* layer = VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer);
    cKWRefPtr<cIVYRDisasterManager> riot;
    if (layer)
        riot.Attach(layer->GetDisasterManager(kVYRDisasterKindRiot));
    if (riot)
        riot->StartDisasterAt(4 * chosen.x + 2, 4 * chosen.z + 2);
}

// Runs after publishing, so an effect shows at full strength once before it shrinks. With a factor
// of 0.4, 50 goes to 20, 8, 3, 1 and 0; truncation toward zero lets negative effects die out the
// same way.
void cVYRAuraSimulator::_Decay()
{
    for (auto& row : mpTransient->GetRows())
        for (Sint8& cell : row)
            if (cell != 0)
                cell = AuraTruncate(static_cast<Float32>(cell) * mDecayFactor);
    mReserved = 0;
    cKWRefPtr<cIKWMessageServer> server;
    // Without a message server only the announcement is lost; the transient grid has already been
    // reduced.
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> message(new cKWMessage(kMessageTypeAuraMapChanged));
    message->SetDataPointer(1, static_cast<cIVYRAuraSimulator*>(this));
    message->SetObject(1, static_cast<cIVYRAuraSimulator*>(this));
    server->MessagePost(message, false);
}

// Runs one stage and moves to the next. The early returns mark the exceptions: stages 3 and 5 may
// need several calls, stage 3 sets the next stage itself, and stages 4 and 17 can end the cycle.
void cVYRAuraSimulator::RunStage(Sint32 milliseconds)
{
    if (mStage == 0 || !mpLotAura)
        return;
    switch (mStage)
    {
        case 1:
            // The cycle waits here until initialisation is over. The start day is recorded only
            // after that, so waiting time doesn't count as falling behind.
            if (!IsInitialised())
                return;
            if (const cIVYRSimulator* driver = mRegistrations.GetDriver())
                mCycleStartDay = driver->GetDayNumber();
            break;
        case 2:
        {
            const auto* budget =
                VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
            // Overwrites the park grid with the building effects scaled by the parks department's
            // funding. The unscaled source stays as it is, so a funding change takes full effect
            // in the next cycle.
            sAuraScale scale{AuraFunding(budget, kParksDepartmentID), false};
            VYRGridForEachCell(*mpParkEffect, *mpBuildingEffect, AuraScaleCell, &scale);
            break;
        }
        case 3:
            _ScaleDepartments();
            return;
        case 4:
            if (!_StartLots())
            {
                // Nothing to value: the cycle ends unpublished.
                mStage = 0;
                return;
            }
            break;
        case 5:
            if (!_RunLots(milliseconds))
                return;
            break;
        case 14:
            _Smooth();
            break;
        case 15:
            _Publish();
            break;
        case 16:
            _FindRiots();
            break;
        case 17:
            _Decay();
            mStage = 0;
            return;
        default:
            // Stages 6 to 13 end up here, each one adding its source to the lot grid before stage
            // 14 averages it.
            _AddTerms(mStage);
            break;
    }
    ++mStage;
}

// The order of the fields is the format, and Read must follow it step by step. Stage, lot grid and
// work grid are not stored; a loaded city begins a new cycle in _OnInit.
bool cVYRAuraSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpAuraMap);
    VYRWriteObjectRef(stream, mpParkEffect);
    VYRWriteObjectRef(stream, mpBuildingEffect);
    VYRWriteObjectRef(stream, mpSmoothed);
    VYRWriteObjectRef(stream, mpTransient);
    VYRWriteObjectRef(stream, mpLocalEffect);
    VYRWriteObjectRef(stream, mpDepartmentTotal);
    stream.WriteUint32(static_cast<Uint32>(mDepartmentGrids.size()));
    for (const auto& [id, grid] : mDepartmentGrids)
    {
        stream.WriteUint32(id);
        VYRWriteObjectRef(stream, grid);
    }
    stream.WriteSint32(mReserved);
    stream.WriteSint32(mCityAura);
    for (const sCluster* extreme : {&mHighest, &mLowest})
    {
        stream.WriteSint32(extreme->x);
        stream.WriteSint32(extreme->z);
        // The extremes' value takes 16 bits here, while a cluster's count below takes 32, although
        // both are the same struct field. Read makes the same distinction.
        stream.WriteSint16(static_cast<Sint16>(extreme->count));
    }
    stream.WriteUint32(static_cast<Uint32>(mClusters.size()));
    for (const sCluster& cluster : mClusters)
    {
        stream.WriteSint32(cluster.x);
        stream.WriteSint32(cluster.z);
        stream.WriteSint32(cluster.count);
    }
    return !stream.IsFailed();
}

// Answers false for a version outside the supported range or for a stream that failed. Fields read
// before a later failure keep what was read, so a false result means that the object is only
// partly filled.
bool cVYRAuraSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < kOldestVersion || version > kVersion)
        return false;
    VYRReadZurGridRef(stream, mpAuraMap);
    VYRReadZurGridRef(stream, mpParkEffect);
    VYRReadZurGridRef(stream, mpBuildingEffect);
    VYRReadZurGridRef(stream, mpSmoothed);
    VYRReadZurGridRef(stream, mpTransient);
    VYRReadZurGridRef(stream, mpLocalEffect);
    VYRReadZurGridRef(stream, mpDepartmentTotal);
    if (version == kOldestVersion)
    {
        // The one grid of the departments before they had a grid each.
        cKWRefPtr<cIVYRZurGrid> old;
        // The old grid has to be read even though it isn't used, or the fields after it would be
        // taken from the wrong place. The flag asks for the department grids to be built once the
        // city is ready.
        VYRReadObjectRef(stream, kVYRZurGridIID, old.AsPPVoid(), false);
        if (old)
            old->Shutdown();
        mbRebuild = true;
    }
    else
    {
        Uint32 count = 0;
        if (!VYRReadRecordCount(stream, count, kAuraDepartmentEntryBytes,
                                "cVYRAuraSimulator::Read"))
            return false;
        // Testing the stream in the loop condition ends the loop at the first failure, so a count
        // larger than the data can't keep it running.
        for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
        {
            Uint32 id = 0;
            stream.ReadUint32(&id);
            cKWRefPtr<cIVYRZurGridSint16> grid;
            if (!VYRReadZurGridRef(stream, grid))
                return false;
            // An entry stored without a grid is passed over, so loading puts no empty grid into
            // the map.
            if (grid)
                mDepartmentGrids[id] = grid;
        }
    }
    stream.ReadSint32(&mReserved);
    stream.ReadSint32(&mCityAura);
    for (sCluster* extreme : {&mHighest, &mLowest})
    {
        // Read into a 16-bit variable of its own, because count is wider than the stored value.
        Sint16 value = 0;
        stream.ReadSint32(&extreme->x);
        stream.ReadSint32(&extreme->z);
        stream.ReadSint16(&value);
        extreme->count = value;
    }
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kAuraClusterBytes, "cVYRAuraSimulator::Read"))
        return false;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        sCluster cluster;
        stream.ReadSint32(&cluster.x);
        stream.ReadSint32(&cluster.z);
        stream.ReadSint32(&cluster.count);
        mClusters.push_back(cluster);
    }
    return !stream.IsFailed();
}
