/*
 * Rates a lot's cell on seven desirability terms, giving each a level from 0 to 2 and a priority.
 * Each evaluator takes the developer's thresholds, reads one or more simulator grids through
 * EvaluatorGridValue and turns the value into a contribution with the developer's curve.
 * VYRRateContribution then compares that contribution with the thresholds, except for traffic,
 * which has its own rule in VYRRateTraffic. A missing simulator or grid reads as 0 and does not
 * stop the rating. Nothing is kept between calls.
 */
#include "gameui/query/VYRLotEvaluators.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRZurGrid.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/development/cVYRGrowthDeveloper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// The thresholds' term index of each evaluator.
enum eEvaluatorTerm : Sint32
{
    // The numbering is passed to GetRatingThresholds as the term index, so reordering these
    // entries would pair terms with the wrong thresholds.
    kTermPollution,
    kTermGarbage,
    kTermSchool,
    kTermHospital,
    kTermCrime,
    kTermTraffic,
    kTermTripLength,
};

// Grids differ in resolution, so the bounds test is made on shifted coordinates, while GetValue
// takes the unshifted ones. With a shift of 2, x = 13 is tested as cell 3. A null grid, a negative
// coordinate or a cell off the grid all give 0.
template <typename T>
Float32 EvaluatorGridValue(const cIVYRZurGridT<T>* grid, Sint32 x, Sint32 z)
{
    if (!grid)
        return 0.0f;
    const Sint32 shift = grid->GetCellSizeShift();
    if (x < 0 || z < 0 || !grid->IsValidCell(x >> shift, z >> shift))
        return 0.0f;
    return static_cast<Float32>(grid->GetValue(x, z));
}

Float32 EvaluatorPollutionValue(Uint32 kind, Sint32 x, Sint32 z)
{
    auto* pollution =
        VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    return pollution ? EvaluatorGridValue(pollution->GetPollutionGrid(kind), x, z) : 0.0f;
}

cIVYRTrafficSimulator* EvaluatorTraffic()
{
    return VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
}

cIVYRResidentialSimulator* EvaluatorResidential()
{
    return VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
        kVYRSubsystemResidentialSimulator);
}

// Needed for negating the smallest Sint32: 2147483648 does not fit and becomes 2147483647.
Sint32 EvaluatorClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// School, hospital, crime and trip length: a missing curve rates medium.
Uint32 EvaluatorCurveTerm(cVYRGrowthDeveloper* developer, eEvaluatorTerm term,
                          eVYRDesirabilityEffect effect, Float32 value, bool lowIsGood,
                          Sint32& priority)
{
    Sint32 low = 0;
    Sint32 high = 0;
    developer->GetRatingThresholds(term, low, high);
    const cVYRPiecewiseLinearCurve* curve = developer->GetEffectCurve(effect);
    // The priority is written on this path too, since callers pass an output that may not have
    // been set.
    if (!curve)
    {
        priority = 0;
        return 1;
    }
    return VYRRateContribution(VYRTruncateSaturating(curve->Evaluate(value)), low, high,
                               lowIsGood, priority);
}

} // namespace

Sint32 VYRTruncateSaturating(Float64 value)
{
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    // In-range values lose their fraction towards zero, so -3.9 gives -3.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<Float64>(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    if (value >= static_cast<Float64>(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    return static_cast<Sint32>(value);
}

// With low -20, high 20 and lowIsGood set, r = -35 gives level 2 and priority 35, while r = 50
// gives level 0 and priority 25. High itself counts as reached and low itself does not count as
// below. If low is positive, an r between 0 and low yields a negative priority.
Uint32 VYRRateContribution(Sint32 r, Sint32 low, Sint32 high, bool lowIsGood, Sint32& priority)
{
    if (r < low)
    {
        priority = EvaluatorClamp(-static_cast<Sint64>(r));
        return lowIsGood ? 2 : 0;
    }
    if (r >= high)
    {
        priority = r / 2;
        return lowIsGood ? 0 : 2;
    }
    priority = 0;
    return 1;
}

Uint32 VYRRateTraffic(const cVYRPiecewiseLinearCurve* curve, Float32 value, Sint32 low,
                      Sint32 high, Sint32& priority)
{
    priority = 0;
    if (!curve)
        return 1;
    // The slope is taken over one unit of the value. Below low, a falling curve means the traffic
    // figure is high (2), otherwise low (0); at or above high, a falling curve gives 0 and a
    // rising or flat one 2.
    const Float32 c0 = curve->Evaluate(value);
    const Float32 c1 = curve->Evaluate(value + 1.0f);
    // Comparing before truncation matters near the limit: with low at -20, a contribution of -20.4
    // counts as below, though it would truncate to -20. Its priority is then 20.
    if (c0 < static_cast<Float32>(low))
    {
        priority = VYRTruncateSaturating(-static_cast<Float64>(c0));
        return c0 > c1 ? 2 : 0;
    }
    if (c0 >= static_cast<Float32>(high))
    {
        priority = VYRTruncateSaturating(static_cast<Float64>(c0) * 0.5);
        return c0 <= c1 ? 2 : 0;
    }
    return 1;
}

Uint32 EvaluatePollution(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority)
{
    Sint32 low = 0;
    Sint32 high = 0;
    developer->GetRatingThresholds(kTermPollution, low, high);
    // Air, water and radiation; garbage has its own term.
    constexpr struct
    {
        Uint32 kind;
        eVYRDesirabilityEffect effect;
    } kinds[] = {{0, kVYREffectAirPollution},
                 {1, kVYREffectWaterPollution},
                 {3, kVYREffectRadiationPollution}};
    Sint32 sum = 0;
    // Each step adds in floating point and truncates back, so -10.6 followed by -3.6 gives -10 and
    // then -13. A kind without a curve adds nothing. With no curves at all the sum 0 is still
    // rated against the thresholds.
    for (const auto& kind : kinds)
        if (const cVYRPiecewiseLinearCurve* curve = developer->GetEffectCurve(kind.effect))
            sum = VYRTruncateSaturating(static_cast<Float64>(sum) +
                                        curve->Evaluate(EvaluatorPollutionValue(kind.kind, x, z)));
    return VYRRateContribution(sum, low, high, true, priority);
}

Uint32 EvaluateGarbage(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority)
{
    Sint32 low = 0;
    Sint32 high = 0;
    developer->GetRatingThresholds(kTermGarbage, low, high);
    const cVYRPiecewiseLinearCurve* curve = developer->GetEffectCurve(kVYREffectGarbagePollution);
    // Unlike the terms that go through EvaluatorCurveTerm, a missing curve counts as a
    // contribution of 0 and is still compared with the thresholds, so the level need not be
    // medium.
    const Sint32 r =
        curve ? VYRTruncateSaturating(curve->Evaluate(EvaluatorPollutionValue(2, x, z))) : 0;
    return VYRRateContribution(r, low, high, true, priority);
}

Uint32 EvaluateSchool(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority)
{
    cIVYRResidentialSimulator* residential = EvaluatorResidential();
    const Float32 value =
        residential ? EvaluatorGridValue(residential->GetSchoolServiceGrid(), x, z) : 0.0f;
    // lowIsGood is false: a high contribution means good schooling and gives level 2. Without the
    // simulator the curve is still evaluated, at 0.
    return EvaluatorCurveTerm(developer, kTermSchool, kVYREffectSchool, value, false, priority);
}

Uint32 EvaluateHospital(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority)
{
    cIVYRResidentialSimulator* residential = EvaluatorResidential();
    const Float32 value =
        residential ? EvaluatorGridValue(residential->GetHealthServiceGrid(), x, z) : 0.0f;
    return EvaluatorCurveTerm(developer, kTermHospital, kVYREffectHospital, value, false,
                              priority);
}

Uint32 EvaluateCrime(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority)
{
    auto* crime = VYRGetCachedCitySubsystemAs<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
    // A grid of another cell type fails the cast and is treated like no grid, which reads as 0.
    const auto* grid = crime ? dynamic_cast<cIVYRZurGridUint8*>(crime->GetCrimeGrid()) : nullptr;
    return EvaluatorCurveTerm(developer, kTermCrime, kVYREffectCrime,
                              EvaluatorGridValue(grid, x, z), true, priority);
}

Uint32 EvaluateTraffic(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority)
{
    Sint32 low = 0;
    Sint32 high = 0;
    developer->GetRatingThresholds(kTermTraffic, low, high);
    cIVYRTrafficSimulator* traffic = EvaluatorTraffic();
    const Float32 value = traffic ? EvaluatorGridValue(traffic->GetTrafficGrid(), x, z) : 0.0f;
    return VYRRateTraffic(developer->GetEffectCurve(kVYREffectTraffic), value, low, high,
                          priority);
}

Uint32 EvaluateTripLength(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority)
{
    cIVYRTrafficSimulator* traffic = EvaluatorTraffic();
    // The 0 that EvaluatorGridValue returns for a missing simulator, a missing grid or a cell off
    // the grid is also replaced by 255 below, so those cases rate as the longest trip too.
    Float32 value = traffic ? EvaluatorGridValue(traffic->GetTrafficGrid(0), x, z) : 0.0f;
    // A stored 0 means no trip was made, which rates as the longest.
    if (value == 0.0f)
        value = 255.0f;
    return EvaluatorCurveTerm(developer, kTermTripLength, kVYREffectTripLength, value, true,
                              priority);
}
