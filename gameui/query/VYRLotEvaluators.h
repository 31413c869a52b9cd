#pragma once

#include "util/PXTypes.h"

class cVYRGrowthDeveloper;
class cVYRPiecewiseLinearCurve;

// How a lot stands on seven terms of its developer's desirability: each evaluator reads the
// responsible simulator's value at the cell, runs it through the developer's curve for the term
// and compares the contribution with the developer's thresholds. The level tells the figure
// itself (0 low, 1 medium, 2 high: high crime and good schools both give 2); the priority how
// strongly the term pulls, which orders the lot notes. The developer must not be null.
Uint32 EvaluatePollution(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority);
Uint32 EvaluateGarbage(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority);
Uint32 EvaluateSchool(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority);
Uint32 EvaluateHospital(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority);
Uint32 EvaluateCrime(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority);
Uint32 EvaluateTraffic(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority);
Uint32 EvaluateTripLength(cVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Sint32& priority);

using tVYRLotEvaluator = Uint32 (*)(cVYRGrowthDeveloper*, Sint32, Sint32, Sint32&);

// Curves come from tuning and plug-ins: a value that is no number reads 0, one outside int32
// the nearest end.
Sint32 VYRTruncateSaturating(Float64 value);
// The level of a contribution r against the thresholds: below low the priority is -r, at or
// above high half of r, else 0 with level 1. lowIsGood names the terms (crime, pollution,
// trip length) whose figure is high where the contribution is low.
Uint32 VYRRateContribution(Sint32 r, Sint32 low, Sint32 high, bool lowIsGood, Sint32& priority);
// The traffic term: the level follows the curve's slope at the value, and the comparison is
// made on the untruncated contribution.
Uint32 VYRRateTraffic(const cVYRPiecewiseLinearCurve* curve, Float32 value, Sint32 low,
                      Sint32 high, Sint32& priority);
