/*
 * Loads the pollution tuning from one exemplar and holds the part of it that all simulators share
 * for the program run. _PrepareStatics sets the shared block up once and registers its release at
 * application shutdown; _LoadTuning first restores defaults and then overwrites what the exemplar
 * provides. Tuning and SharedCurve read the shared block, while the aging curves and the garbage
 * cost belong to the simulator that loads them. _RecomputeCapacityMultiplier goes back to the same
 * exemplar to turn funding into the multiplier that facility capacities are scaled by.
 */
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"

#include <array>

namespace
{

const cKWPersistResourceKey kPollutionTuningKey(kKWExemplarType, 0xe7e2c2db, 0xc911e35b);
// The order is that of the shared curve indices: _LoadTuning puts entry i into shared curve i, so
// this list and eSharedCurve must be changed together and keep the same length.
constexpr Uint32 kPollutionSharedCurveProperties[] = {0x69a437f6, 0x0a10c772, 0x0a10c773,
                                                      0x0a10c774, 0x0a10c775, 0x8c19c3e9};
constexpr Uint32 kPollutionAgingByFundingProperty = 0x0911e2e8;
constexpr Uint32 kPollutionAgingByUtilisationProperty = 0x0911e2e9;
constexpr Uint32 kPollutionGarbageCostProperty = 0xaa1f8ab7;
constexpr Uint32 kPollutionFundingCurveProperty = 0x6911e2df;

// What every simulator of the program run shares.
struct sPollutionShared
{
    bool prepared = false;
    cVYRPollutionSimulator::sTuning tuning;
    std::array<cVYRPiecewiseLinearCurve, cVYRPollutionSimulator::kSharedCurveCount> curves;
};

sPollutionShared& PollutionShared()
{
    // Built on the first call, so no other static object's construction order matters to it.
    static sPollutionShared shared;
    return shared;
}

// Clears the contents rather than destroying the block, so references handed out by Tuning and
// SharedCurve still refer to living objects. With prepared back to false, a later _PrepareStatics
// would set everything up again.
void PollutionFreeStatics(void*)
{
    sPollutionShared& shared = PollutionShared();
    shared.prepared = false;
    shared.tuning = {};
    for (cVYRPiecewiseLinearCurve& curve : shared.curves)
        curve.SetPoints({});
}

// Two points of height 1 make a neutral factor, used until the exemplar supplies a real curve.
void PollutionSetConstantOne(cVYRPiecewiseLinearCurve& curve)
{
    curve.SetPoints({{0.0f, 1.0f}, {1.0f, 1.0f}});
}

// The curve of the property when the tuning has it; an empty array leaves no points.
void PollutionLoadCurve(cVYRPiecewiseLinearCurve& curve, const cIKWPropertyHolder* tuning,
                        Uint32 property)
{
    // Without the property the curve keeps what it had, which in _LoadTuning is the constant 1 set
    // beforehand.
    if (const cIKWProperty* value = tuning->GetProperty(property))
        curve.SetFromProperty(value);
}

} // namespace

const cVYRPollutionSimulator::sTuning& cVYRPollutionSimulator::Tuning()
{
    return PollutionShared().tuning;
}

const cVYRPiecewiseLinearCurve& cVYRPollutionSimulator::SharedCurve(eSharedCurve which)
{
    // An index beyond the last curve falls back to kPropLevelCurve instead of reading past the
    // array.
    return PollutionShared().curves[which < kSharedCurveCount ? which : kPropLevelCurve];
}

cPXMersenneTwister& cVYRPollutionSimulator::EffectRandom()
{
    // One generator serves all callers, so each draw moves the sequence on for the others too.
    static cPXMersenneTwister random;
    return random;
}

void cVYRPollutionSimulator::_PrepareStatics()
{
    sPollutionShared& shared = PollutionShared();
    if (shared.prepared)
        return;
    // Later simulators stop at the check above, which keeps the shutdown callback from being
    // registered again and loaded curves from being emptied.
    shared.prepared = true;
    for (cVYRPiecewiseLinearCurve& curve : shared.curves)
        curve.SetPoints({});
    if (cIVYRApp* app = VYRGetCachedApp())
        app->AddShutdownCallback(&PollutionFreeStatics, nullptr);
}

// The defaults go in first, so a missing exemplar or a missing property leaves a usable value
// behind. Since the tuning and most curves are shared, loading through one simulator replaces them
// for all the others as well.
void cVYRPollutionSimulator::_LoadTuning()
{
    sPollutionShared& shared = PollutionShared();
    sTuning& tuning = shared.tuning;
    tuning = {};
    for (cVYRPiecewiseLinearCurve& curve : shared.curves)
        PollutionSetConstantOne(curve);
    PollutionSetConstantOne(mAgingByFunding);
    PollutionSetConstantOne(mAgingByUtilisation);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kPollutionTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    GetPropertyFloat32(set, 0x69501944, tuning.trafficAirFactor);
    // Pairs each property with the address of the field it fills, so a new unsigned setting needs
    // one more row here and a field in sTuning.
    const std::pair<Uint32, Uint32*> values[] = {{0x6a406201, &tuning.airStep},
                                                 {0x8a40620b, &tuning.waterStep},
                                                 {0xa91351a6, &tuning.airThreshold},
                                                 {0x091351ae, &tuning.waterThreshold},
                                                 {0x0913519b, &tuning.garbageThreshold},
                                                 {0x09135479, &tuning.overflowAllowance},
                                                 {0x4a652679, &tuning.landfillExcessAllowance},
                                                 {0x4a65267a, &tuning.maxGarbageValue},
                                                 {0x49134bdd, &tuning.valueA},
                                                 {0x09134be2, &tuning.valueB},
                                                 {0x49134bd4, &tuning.valueC},
                                                 {0x89135044, &tuning.valueD}};
    for (const auto& [property, value] : values)
        GetPropertyUint32(set, property, *value);
    GetPropertyFloat32(set, 0x09135482, tuning.garbageDisplayScale);
    // Unlike the shared values, the cost is not reset above: if the exemplar cannot be loaded, the
    // simulator keeps the cost it already had.
    GetPropertyFloat32(set, kPollutionGarbageCostProperty, mGarbageCostPerUnit);
    for (Uint32 i = 0; i < kSharedCurveCount; ++i)
        PollutionLoadCurve(shared.curves[i], set, kPollutionSharedCurveProperties[i]);
    PollutionLoadCurve(mAgingByFunding, set, kPollutionAgingByFundingProperty);
    PollutionLoadCurve(mAgingByUtilisation, set, kPollutionAgingByUtilisationProperty);
}

void cVYRPollutionSimulator::_RecomputeCapacityMultiplier()
{
    // Read afresh each time; without the curve, or with an empty one, capacity stays whole.
    cVYRPiecewiseLinearCurve curve;
    if (!curve.LoadFromExemplar(kPollutionTuningKey, kPollutionFundingCurveProperty) ||
        curve.GetSegments().empty())
    {
        mCapacityMultiplier = 1.0f;
        return;
    }
    // The curve works in percent on both axes: funding of 0.8 is looked up at 80, and a curve
    // value of 90 there gives a multiplier of 0.9.
    mCapacityMultiplier = curve.Evaluate(_FundingFraction() * 100.0f) * 0.01f;
}
