// The cell report's desirability equation: a developer type's base value, each effect's input
// at the cell and what its curve makes of it, the sum, and the tract figures of the last cycle.

#include "gameui/query/VYRQueryTexts.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRZurGrid.h"
#include "city/cVYRLinearCurve.h"
#include "gameui/query/VYRLotEvaluators.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCommercialSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "util/cPXDate.h"
#include "util/cPXString.h"

#include <algorithm>
#include <limits>

namespace
{

// A tract's growth locks, in the order the last wins.
constexpr Uint32 kLockSlots = 8;

// Null when the subsystem is absent; the callers pass that on as a null grid, which BreakdownAt
// reads as 0.
template <typename T>
T* BreakdownSubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

// The grid's value at the city cell; 0 without a grid or off it.
template <typename tGrid>
Float64 BreakdownAt(const tGrid* grid, Sint32 x, Sint32 z)
{
    // The coordinates are city cells, so they are shifted to the grid's cell size before the
    // comparison with its width and height. The null test has to come first, as the shift is read
    // from the grid.
    if (!grid || x < 0 || z < 0 || (x >> grid->GetCellSizeShift()) >= grid->GetWidth() ||
        (z >> grid->GetCellSizeShift()) >= grid->GetHeight())
        return 0.0;
    // Grids of different element types all come back as Float64, so one signature feeds both kinds
    // of term.
    return static_cast<Float64>(grid->GetValue(x, z));
}

// One term: its line with the input and the contribution when the developer has its curve, its
// disabled line otherwise. The contributions add up in 64 bits, so that no sum of terms wraps.
class cBreakdownSum
{
public:
    // Starts from the base desirability, so Total is the base plus the terms added so far. The
    // developer is held by reference and must outlive this object.
    explicit cBreakdownSum(const cVYRGrowthDeveloper& developer)
        : mDeveloper(developer), mSum(developer.GetBaseDesirability())
    {
    }
    // The input is printed after the label, inside the f( ).
    void Whole(eVYRDesirabilityEffect effect, const char* name, Float64 input,
               const char* label = "")
    {
        // Without a curve _Curve has already printed the disabled line, and the sum stays as it
        // was.
        if (const cVYRPiecewiseLinearCurve* curve = _Curve(effect, name))
        {
            const Sint32 contribution = _Add(*curve, input);
            // The input is cut to a whole number for display only; the curve was given the full
            // value.
            QueryDumpPrintf("|   + %s, f(%s%d): %d\n", name, label, VYRTruncateSaturating(input),
                            contribution);
        }
    }
    // Differs from Whole in the display alone: the input is shown with one decimal, for grids
    // whose values may lie between whole numbers.
    void Fraction(eVYRDesirabilityEffect effect, const char* name, Float64 input,
                  const char* label = "")
    {
        if (const cVYRPiecewiseLinearCurve* curve = _Curve(effect, name))
        {
            const Sint32 contribution = _Add(*curve, input);
            QueryDumpPrintf("|   + %s, f(%s%.1f): %d\n", name, label, input, contribution);
        }
    }
    // Values past the 32 bits stop at their ends.
    Sint32 Total() const
    {
        // The clamp comes once, at the end. Clamping after each term would make the result depend
        // on the order of the terms.
        return static_cast<Sint32>(std::clamp<Sint64>(mSum, std::numeric_limits<Sint32>::min(),
                                                      std::numeric_limits<Sint32>::max()));
    }

private:
    const cVYRPiecewiseLinearCurve* _Curve(eVYRDesirabilityEffect effect, const char* name) const
    {
        const cVYRPiecewiseLinearCurve* curve = mDeveloper.GetEffectCurve(effect);
        if (!curve)
            QueryDumpPrintf("|   + %s (disabled)\n", name);
        return curve;
    }
    Sint32 _Add(const cVYRPiecewiseLinearCurve& curve, Float64 input)
    {
        // Each contribution is cut to a whole number before it is added, so the printed lines add
        // up to the printed total: base 20, then 12.7 taken as 12, then -5, gives 27.
        const Sint32 contribution =
            VYRTruncateSaturating(curve.Evaluate(static_cast<Float32>(input)));
        mSum += contribution;
        return contribution;
    }

    const cVYRGrowthDeveloper& mDeveloper;
    Sint64 mSum;
};

} // namespace

// Prints as it goes, so the order of the calls is the order of the report. The equation is worked
// out from the grids as they stand now, while the tract figures at the end are read from the
// developer's own grids; the two desirabilities can therefore differ.
void WriteDesirabilityBreakdown(Sint32 x, Sint32 z, Uint32 developerType)
{
    const auto* buildings = BreakdownSubsystem<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    // The simulator's tables know the developer by the interface it hands out.
    const cIVYRGrowthDeveloper* growth =
        buildings ? buildings->GetDeveloper(developerType) : nullptr;
    const auto* developer = dynamic_cast<const cVYRGrowthDeveloper*>(growth);
    // A developer can only have come from the simulator, so past this point buildings and growth
    // are not null and are used without a test.
    if (!developer)
        return;
    const auto* land = BreakdownSubsystem<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator);
    const auto* residential =
        BreakdownSubsystem<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    auto* commercial =
        BreakdownSubsystem<cIVYRCommercialSimulator>(kVYRSubsystemCommercialSimulator);
    auto* aura = BreakdownSubsystem<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator);
    auto* pollution = BreakdownSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    auto* crime = BreakdownSubsystem<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
    const auto* traffic = BreakdownSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);

    QueryDumpPrintf("|   desirability = base value: %d\n", developer->GetBaseDesirability());
    // The base printed above is also the starting value of the sum, so it must not be added again
    // as a term.
    cBreakdownSum sum(*developer);
    // The same grids the developer's own cycle reads.
    const cIVYRZurGridUint8* landValue = !land ? nullptr
                                         : developer->GetUseSecondaryLandValue()
                                             ? land->GetTerrainValueGrid()
                                             : land->GetLandValueGrid();
    sum.Whole(kVYREffectLandValue, "land value effect", BreakdownAt(landValue, x, z), "value: ");
    sum.Fraction(kVYREffectSlope, "slope effect",
                 BreakdownAt(land ? land->GetSlopeGrid() : nullptr, x, z), "value: ");
    static constexpr const char* kResidents[] = {"R$ proximity effect", "R$$ proximity effect",
                                                 "R$$$ proximity effect"};
    // The wealth is both the argument for the distance grid and the offset into the effects and
    // names, which count from 0. The three residential effects must stay consecutive in the
    // enumeration.
    for (Uint32 wealth = 1; wealth <= 3; ++wealth)
        sum.Whole(
            static_cast<eVYRDesirabilityEffect>(kVYREffectResidentialLowProximity + wealth - 1),
            kResidents[wealth - 1],
            BreakdownAt(residential ? residential->GetDistanceGrid(wealth) : nullptr, x, z));
    sum.Whole(kVYREffectOfficeMediumProximity, "Co$$ proximity effect",
              BreakdownAt(commercial ? commercial->GetOfficeDistanceGrid(0x3320) : nullptr, x, z));
    sum.Whole(kVYREffectOfficeHighProximity, "Co$$$ proximity effect",
              BreakdownAt(commercial ? commercial->GetOfficeDistanceGrid(0x3330) : nullptr, x, z));
    sum.Whole(kVYREffectPark, "park effect",
              BreakdownAt(aura ? aura->GetParkEffectGrid() : nullptr, x, z));
    static constexpr const char* kPollutions[] = {"Air pollution effect", "Water pollution effect",
                                                  "Garbage pollution effect",
                                                  "Radiation pollution effect"};
    // The kind selects the grid, the effect and the name together, so the four pollution effects
    // must be consecutive and in the order of kPollutions.
    for (Uint32 kind = 0; kind < 4; ++kind)
    {
        // Read as unsigned, as the report has always shown them.
        const Float64 value =
            BreakdownAt(pollution ? pollution->GetPollutionGrid(kind) : nullptr, x, z);
        // A stored -1 is printed and fed to the curve as 65535. The step through Sint16 is needed
        // because converting a negative floating-point value straight to an unsigned type is
        // undefined, whereas Sint16 to Uint16 wraps.
        sum.Whole(static_cast<eVYRDesirabilityEffect>(kVYREffectAirPollution + kind),
                  kPollutions[kind], static_cast<Uint16>(static_cast<Sint16>(value)));
    }
    sum.Fraction(kVYREffectSchool, "school effect",
                 BreakdownAt(residential ? residential->GetSchoolServiceGrid() : nullptr, x, z));
    sum.Fraction(kVYREffectHospital, "hospital effect",
                 BreakdownAt(residential ? residential->GetHealthServiceGrid() : nullptr, x, z));
    // The crime grid is cast to the byte grid interface first; if it is of another kind the cast
    // gives null and the input becomes 0.
    sum.Whole(kVYREffectCrime, "crime effect",
              BreakdownAt(crime ? dynamic_cast<cIVYRZurGridUint8*>(crime->GetCrimeGrid()) : nullptr,
                          x, z));
    sum.Whole(kVYREffectTraffic, "traffic effect",
              BreakdownAt(traffic ? traffic->GetTrafficGrid() : nullptr, x, z));
    // A cell no trip has measured counts as the longest trip.
    const Float64 trip = BreakdownAt(traffic ? traffic->GetTrafficGrid(0) : nullptr, x, z);
    // The 0 that BreakdownAt gives for a missing grid or a cell outside it is also turned into 255
    // here.
    sum.Whole(kVYREffectTripLength, "trip length effect", trip == 0.0 ? 255.0 : trip);
    sum.Whole(kVYREffectLandmark, "landmark effect",
              BreakdownAt(aura ? aura->GetServiceEffectGrid() : nullptr, x, z));
    // The name depends on whether the curve exists, so this label starts in lower case with a
    // figure and with a capital on its disabled line.
    sum.Whole(kVYREffectTransient,
              developer->GetEffectCurve(kVYREffectTransient) ? "transient effect"
                                                             : "Transient effect",
              BreakdownAt(aura ? aura->GetTransientGrid() : nullptr, x, z));
    QueryDumpPrintf("|   = %d\n", sum.Total());

    const cIVYRZurGridSint16* desirability = developer->GetDesirabilityGrid();
    // The tract size comes from the desirability grid and serves all the figures below. With a
    // shift of 2, cell (37, 5) lies in tract (9, 1); without the grid a tract is one cell.
    const Sint32 shift = desirability ? desirability->GetCellSizeShift() : 0;
    const Sint32 tx = x >> shift, tz = z >> shift;
    // Reads by tract coordinates through GetCellValue, unlike BreakdownAt, which takes city cells.
    // A null grid or a tract outside it gives 0.
    const auto tract = [tx, tz](const auto* grid) -> Sint32
    {
        return grid && tx >= 0 && tz >= 0 && tx < grid->GetWidth() && tz < grid->GetHeight()
                   ? static_cast<Sint32>(grid->GetCellValue(tx, tz))
                   : 0;
    };
    // The last slot that holds a lock wins; a lock day after today makes the unsigned age huge.
    Uint32 lockDay = 0;
    // Slots count from 1. A lockDay still 0 after the loop stands for no lock.
    for (Uint32 slot = 1; slot <= kLockSlots; ++slot)
    {
        Uint32 day = 0;
        if (buildings->FindGrowthLock(growth, tx, tz, static_cast<Uint8>(slot), day))
            lockDay = day;
    }
    const auto* clock = BreakdownSubsystem<cIVYRSimulator>(kVYRSubsystemSimulator);
    const Uint32 today = clock ? clock->GetDate().GetDayNumber() : 0;
    // With today 100, a lock on day 90 and 30 lock days, the age is 10 and the notice is printed.
    // On day 120 the age is 30 and the lock has run out. Without a clock today is 0, so the
    // subtraction wraps to a huge age.
    if (lockDay != 0 && today - lockDay < buildings->GetGrowthLockDays())
    {
        cPXString date;
        cPXDate(lockDay).Format(date);
        QueryDumpPrintf("|   \n");
        QueryDumpPrintf("|   Growth was locked down on %s for %d days\n", date.ToChar(),
                        static_cast<Sint32>(buildings->GetGrowthLockDays()));
    }
    QueryDumpPrintf("|   \n");
    QueryDumpPrintf("| As calculated last cycle for tract (%d, %d)\n", tx, tz);
    QueryDumpPrintf("|   Population:        %d\n", tract(developer->GetPopulationGrid()));
    QueryDumpPrintf("|   Existing capacity: %d\n", tract(developer->GetExistingCapacityGrid()));
    QueryDumpPrintf("|   Maximum capacity:  %d\n", tract(developer->GetMaximumCapacityGrid()));
    QueryDumpPrintf("|   Desirability:      %d\n", tract(desirability));
}
