/*
 * Reads the traffic tunables from one exemplar and converts them into the forms the simulator
 * calculates with, so that speeds, capacities and junction factors are stored as reciprocals. The
 * cell times, the enabled flags and the congestion curve go into one process-wide table that free
 * functions can read without a simulator, while the rest goes into members. LoadTunables applies
 * the property set first and then rebuilds the trip mode shares. That rebuild reads the base rows
 * and lays the shifts of the ordinances over them, so the rows have to come first. The getters at
 * the end hand the shares out as fractions.
 */
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/frame/VYRKeptInRange.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kTunablesType = 0x6534284a;
// First of a run of ids: the speeds of travel type m are read from kTunSpeeds + m, one array per
// travel type with one entry per network type.
constexpr Uint32 kTunSpeeds = 0x491332e7;
constexpr Uint32 kTunVolumeDecay = 0x29136788;
constexpr Uint32 kTunMaintenance = 0x6a84493e;
constexpr Uint32 kTunRoadCostFactor = 0xa92356ae;
constexpr Uint32 kTunTransitCostFactor = 0xa92356af;
constexpr Uint32 kTunDamagedPenalty = 0xa92356b0;
constexpr Uint32 kTunRefreshCycleDays = 0xa92356b6;
constexpr Uint32 kTunRefreshSlices = 0xa92356b7;
constexpr Uint32 kTunStartRadius = 0xa92356b8;
constexpr Uint32 kTunStepWeight = 0xa92356b1;
constexpr Uint32 kTunCapacity = 0xa92356b3;
constexpr Uint32 kTunLoadsNetwork = 0xa92356b4;
constexpr Uint32 kTunEnabled = 0xa92356bf;
constexpr Uint32 kTunCanArrive = 0xa92356b5;
constexpr Uint32 kTunCongestionCurve = 0xa92356b9;
constexpr Uint32 kTunMaxCommute = 0xa92356ba;
constexpr Uint32 kTunJunctionFactors = 0xa92356bb;
constexpr Uint32 kTunFactorA = 0xa92356bc;
constexpr Uint32 kTunFactorB = 0xea8c3cdb;
constexpr Uint32 kTunFactorC = 0xcad64136;
constexpr Uint32 kTunActivityWeights = 0xa92356be;
constexpr Uint32 kTunQueryA = 0x49a2e8be;
constexpr Uint32 kTunEstimateWeight = 0x4a678060;
constexpr Uint32 kTunQueryB = 0xca76013b;
constexpr Uint32 kTunFundingCurve = 0xca5f7821;
constexpr Uint32 kTunIncidentCongestion = 0x4be09ec9;
constexpr Uint32 kTunIncidentCapacity = 0x4be09eca;
constexpr Uint32 kTunIncidentDuration = 0x4be09ecb;
constexpr Uint32 kTunIncidentInterval = 0x4be09ecc;
constexpr Uint32 kTunWearCurve = 0x0bd86fd4;
constexpr Uint32 kTunDamageChance = 0x0bd86fd5;
constexpr Uint32 kTunPathCostScale = 0x8c3caef5;
constexpr Uint32 kTunPeakCountScale = 0x0caaaeb8;
// First of four consecutive ids, one for each row of mTripModeShares.
constexpr Uint32 kTunTripModeRows = 0x4953e8a3;
constexpr Uint32 kOrdinanceTripModeShift = 0x8a612fee;

// The most a network piece costs a month, and the most a cell's activity weighs: beyond them
// a month's sums leave the range their figures are kept in.
constexpr Float32 kTunLargestCost = 1.0e9f;

// The junction factor count is one byte.
constexpr size_t kTunMaxJunctionFactors = 255;

// There is one copy for the whole process, so applying tunables through one simulator changes the
// answers every other simulator and the free functions give.
struct sTrafficSharedTables
{
    Float32 minutesPerCell[kVYRTravelTypeCount][kVYRTrafficNetworkTypeCount];
    bool travelTypeEnabled[kVYRTravelTypeCount];
    cVYRPiecewiseLinearCurve congestionSpeedCurve;

    // Before any tunables are applied each cell takes FLT_MAX minutes, so no network can be
    // travelled, although every travel type counts as enabled.
    sTrafficSharedTables()
    {
        for (auto& row : minutesPerCell)
            std::fill(std::begin(row), std::end(row), FLT_MAX);
        std::fill(std::begin(travelTypeEnabled), std::end(travelTypeEnabled), true);
    }
};

// A function-local static is built on the first call, so code that runs during static
// initialisation elsewhere still finds the table constructed.
sTrafficSharedTables& _TrafficTables()
{
    static sTrafficSharedTables tables;
    return tables;
}

// Up to count values of the array into out; entries past the data keep what they hold.
void _TunCopyFloats(const cIKWPropertyHolder* set, Uint32 id, Float32* out, size_t count)
{
    std::vector<Float32> values;
    if (!GetPropertyFloat32Array(set, id, values))
        return;
    std::copy_n(values.begin(), std::min(values.size(), count), out);
}

// The array's values with 0 past its count; false when the property is absent.
bool _TunReadZeroFilled(const cIKWPropertyHolder* set, Uint32 id, Float32* out, size_t count)
{
    std::vector<Float32> values;
    if (!GetPropertyFloat32Array(set, id, values))
        return false;
    for (size_t i = 0; i < count; ++i)
        out[i] = i < values.size() ? values[i] : 0.0f;
    return true;
}

// An absent property leaves all flags as they are, but a short array switches on the types past
// its end: {false, true} sets type 0 to false and every other type to true.
void _TunReadFlags(const cIKWPropertyHolder* set, Uint32 id, bool* out)
{
    std::vector<bool> values;
    if (!GetPropertyBoolArray(set, id, values))
        return;
    for (size_t i = 0; i < kVYRTravelTypeCount; ++i)
        out[i] = i < values.size() ? static_cast<bool>(values[i]) : true;
}

const cKWPersistResourceKey kTunablesKey(kTunablesType, kVYRTrafficTuningGroup,
                                         kVYRTrafficTuningInstance);

} // namespace

// An index out of range gets the same FLT_MAX as a network without a speed, so callers can treat
// both as impassable with one comparison.
Float32 VYRTrafficMinutesPerCell(Uint32 travelType, Uint32 networkType)
{
    if (travelType >= kVYRTravelTypeCount || networkType >= kVYRTrafficNetworkTypeCount)
        return FLT_MAX;
    return _TrafficTables().minutesPerCell[travelType][networkType];
}

bool VYRTrafficTravelTypeEnabled(Uint32 travelType)
{
    return travelType < kVYRTravelTypeCount && _TrafficTables().travelTypeEnabled[travelType];
}

// A curve without segments means that congestion has no effect, hence the neutral factor 1.
Float32 VYRTrafficCongestionMultiplier(const cVYRPiecewiseLinearCurve& curve, Float32 ratio)
{
    return curve.GetSegments().empty() ? 1.0f : curve.Evaluate(ratio);
}

Float32 VYRTrafficCongestionSpeed(Float32 ratio)
{
    return VYRTrafficCongestionMultiplier(_TrafficTables().congestionSpeedCurve, ratio);
}

Float32 cVYRTrafficSimulator::GetMinutesPerCell(Uint32 travelType, Uint32 networkType) const
{
    return VYRTrafficMinutesPerCell(travelType, networkType);
}

bool cVYRTrafficSimulator::IsTravelTypeEnabled(Uint32 type) const
{
    return VYRTrafficTravelTypeEnabled(type);
}

Float32 cVYRTrafficSimulator::EvaluateCongestionSpeed(Float32 ratio) const
{
    return VYRTrafficCongestionSpeed(ratio);
}

// Answers false both when the property is absent and when the curve rejects it, so callers need
// one fallback for the two cases.
bool cVYRTrafficSimulator::_LoadCurve(const cIKWPropertyHolder* set, Uint32 id,
                                      cVYRPiecewiseLinearCurve& curve)
{
    return set->HasProperty(id) && curve.SetFromProperty(set->GetProperty(id));
}

// The property holds speed fractions, but the simulator multiplies times, so each point is
// inverted: a speed of 0.5 becomes a multiplier of 2. The work is done on local copies, and the
// shared curve is replaced only after every check has passed. A refused curve therefore leaves the
// earlier curve and its byte scale in force together.
void cVYRTrafficSimulator::_LoadCongestionCurve(const cIKWPropertyHolder* set)
{
    cVYRPiecewiseLinearCurve loaded;
    if (!_LoadCurve(set, kTunCongestionCurve, loaded))
        return;
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    loaded.GetPoints(points);
    // Points that are no numbers leave the curve without any.
    if (points.empty())
        return;
    for (auto& point : points)
    {
        // A speed of 0 would make an infinite multiplier: the curve is refused.
        if (point.second == 0.0f)
            return;
        point.second = 1.0f / point.second;
    }
    // The scale maps the rise from 1 to the last multiplier onto 0 to 255. A last speed of 0.25
    // gives a multiplier of 4, a span of 3 and a scale of 85. A last multiplier of exactly 1 has
    // no span and would divide by zero.
    const Float32 span = points.back().second - 1.0f;
    if (span == 0.0f)
        return;
    _TrafficTables().congestionSpeedCurve.SetPoints(points);
    mCongestionByteScale = 255.0f / span;
}

// Without the exemplar or its property set nothing changes, and the trip mode shares are not
// rebuilt either.
void cVYRTrafficSimulator::LoadTunables()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kTunablesKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    if (!set)
        return;
    ApplyTunables(*set);
    // The property set was reached through this exemplar, so set must not be used after the
    // reference is dropped. RebuildTripModeShares fetches the exemplar again for itself.
    exemplar.Reset();
    RebuildTripModeShares();
}

// Works on the given set alone and does not touch the trip mode shares. An absent property is
// handled in one of two ways: most members keep their present value, while the speeds, the later
// curves, the incident times and the damage chance go back to a default on each call.
void cVYRTrafficSimulator::ApplyTunables(const cIKWPropertyHolder& tunableSet)
{
    const cIKWPropertyHolder* set = &tunableSet;
    // The simulator's own city comes first, then the global one; 16 metres stands in when there is
    // neither.
    const Float32 cellMetres =
        mpCity ? mpCity->GetCellSizeX() : (VYRGetCity() ? VYRGetCity()->GetCellSizeX() : 16.0f);
    sTrafficSharedTables& tables = _TrafficTables();
    for (Uint32 m = 0; m < kVYRTravelTypeCount; ++m)
    {
        // Declared inside the loop so that each travel type starts with an empty list. A missing
        // array then gives speed 0 on every network instead of repeating the previous type's
        // speeds.
        std::vector<Float32> speeds;
        GetPropertyFloat32Array(set, kTunSpeeds + m, speeds);
        for (Uint32 t = 0; t < kVYRTrafficNetworkTypeCount; ++t)
        {
            const Float32 v = t < speeds.size() ? speeds[t] : 0.0f;
            // 16.666666 is 1000 / 60 and turns km/h into metres a minute; dividing by the cell
            // size gives cells a minute. At 48 km/h on 16 metre cells that is 50 cells a minute,
            // or 0.02 minutes a cell. A value that is not a number fails the v > 0 test and counts
            // as no speed.
            const Float32 speed =
                v > 0.0f && cellMetres > 0.0f ? v * 16.666666f / cellMetres : 0.0f;
            mTravelSpeed[m][t] = speed;
            tables.minutesPerCell[m][t] = speed > 0.0f ? 1.0f / speed : FLT_MAX;
        }
    }
    // The monthly figures follow from the decay, the upkeep and the activity weights: a plug-in's
    // number that is none, or one that would make the volumes grow without end, is kept in range.
    constexpr const char* kCaller = "cVYRTrafficSimulator::LoadTunables";
    // Saved beforehand because the read writes straight into the member, and the range check needs
    // the earlier decay to fall back on.
    const Float32 decay = mVolumeDecay;
    if (GetPropertyFloat32(set, kTunVolumeDecay, mVolumeDecay))
        mVolumeDecay = VYRKeptInRange(mVolumeDecay, 0.0f, 1.0f, decay, kCaller, kTunVolumeDecay);
    if (_TunReadZeroFilled(set, kTunMaintenance, mMaintenanceCostPerTile,
                           kVYRTrafficNetworkTypeCount))
        for (Float32& cost : mMaintenanceCostPerTile)
            cost = VYRKeptInRange(cost, 0.0f, kTunLargestCost, 0.0f, kCaller, kTunMaintenance);
    GetPropertyAsFloat(set, kTunRoadCostFactor, mRoadDepartmentCostFactor);
    GetPropertyAsFloat(set, kTunTransitCostFactor, mTransitDepartmentCostFactor);
    GetPropertyFloat32(set, kTunDamagedPenalty, mDamagedSegmentPenalty);
    GetPropertyUint32(set, kTunRefreshCycleDays, mRefreshCycleDays);
    GetPropertyUint32(set, kTunRefreshSlices, mRefreshSliceCount);
    GetPropertyUint32(set, kTunStartRadius, mStartRadius);
    // A short array changes just the leading travel types here, whereas the zero-filled reads set
    // the remaining entries to 0.
    _TunCopyFloats(set, kTunStepWeight, mTravelTypeStepWeight, kVYRTravelTypeCount);
    Float32 capacities[kVYRTrafficNetworkTypeCount];
    // The reciprocal is stored so that a load can be multiplied instead of divided: a capacity of
    // 1000 gives 0.001. A capacity of 0, which networks past the end of the array also get, yields
    // 1 instead of a division by zero.
    if (_TunReadZeroFilled(set, kTunCapacity, capacities, kVYRTrafficNetworkTypeCount))
        for (Uint32 t = 0; t < kVYRTrafficNetworkTypeCount; ++t)
            mNetworkTypeCostFactor[t] =
                std::fabs(capacities[t]) <= 1e-10f ? 1.0f : 1.0f / capacities[t];
    _TunReadFlags(set, kTunLoadsNetwork, mTravelTypeLoadsNetwork);
    _TunReadFlags(set, kTunEnabled, tables.travelTypeEnabled);
    _TunReadFlags(set, kTunCanArrive, mTravelTypeCanArrive);
    _LoadCongestionCurve(set);
    GetPropertyFloat32(set, kTunMaxCommute, mMaxCommuteTime);
    std::vector<Float32> junctions;
    if (GetPropertyFloat32Array(set, kTunJunctionFactors, junctions))
    {
        // Cut before the count is narrowed to a byte: 256 factors would otherwise be counted as 0
        // while the vector held them all. Count and vector must be set together.
        junctions.resize(std::min(junctions.size(), kTunMaxJunctionFactors));
        mJunctionFactorCount = static_cast<Uint8>(junctions.size());
        mJunctionFactors.resize(junctions.size());
        // A stored 0 slows nothing rather than making the cost infinite.
        for (size_t i = 0; i < junctions.size(); ++i)
            mJunctionFactors[i] = junctions[i] == 0.0f ? 1.0f : 1.0f / junctions[i];
    }
    _TunReadZeroFilled(set, kTunFactorA, mTravelTypeFactorA, kVYRTravelTypeCount);
    _TunReadZeroFilled(set, kTunFactorB, mTravelTypeFactorB, kVYRTravelTypeCount);
    _TunReadZeroFilled(set, kTunFactorC, mTravelTypeFactorC, kVYRTravelTypeCount);
    GetPropertyFloat32(set, kTunQueryA, mQueryValueA);
    GetPropertyFloat32(set, kTunEstimateWeight, mEstimateWeight);
    GetPropertyFloat32(set, kTunQueryB, mQueryValueB);
    // A weight missing from a short array becomes 1, not 0, so {2} gives 2, 1, 1. An absent
    // property changes none of the three.
    std::vector<Float32> weights;
    if (GetPropertyFloat32Array(set, kTunActivityWeights, weights))
        for (size_t i = 0; i < 3; ++i)
            mLocalActivityWeight[i] = i < weights.size()
                                          ? VYRKeptInRange(weights[i], 0.0f, kTunLargestCost, 1.0f,
                                                           kCaller, kTunActivityWeights)
                                          : 1.0f;
    // The fallback answers its own input between 0 and 1, so funding passes through unchanged
    // there.
    if (!_LoadCurve(set, kTunFundingCurve, mTransitFundingCurve))
        mTransitFundingCurve.SetPoints({{0.0f, 0.0f}, {1.0f, 1.0f}});
    // By default a ratio up to 0.25 yields 0, a ratio of 1 yields 0.05 and a ratio of 2 yields
    // 0.25.
    if (!_LoadCurve(set, kTunIncidentCongestion, mIncidentCongestionCurve))
        mIncidentCongestionCurve.SetPoints(
            {{0.0f, 0.0f}, {0.25f, 0.0f}, {1.0f, 0.05f}, {2.0f, 0.25f}});
    if (!_LoadCurve(set, kTunIncidentCapacity, mIncidentCapacityCurve))
        mIncidentCapacityCurve.SetPoints({{0.0f, 1.0f}, {1000.0f, 1.0f}});
    // Defaults are written before the reads, so a set without these properties restores 10 and 60
    // instead of keeping what an earlier set gave.
    mIncidentDuration = 10.0f;
    mIncidentInterval = 60.0f;
    GetPropertyFloat32(set, kTunIncidentDuration, mIncidentDuration);
    GetPropertyFloat32(set, kTunIncidentInterval, mIncidentInterval);
    // The input is funding in percent and the output is the monthly change in wear. By default no
    // funding adds 0.02, full funding takes off 0.01 and 120 percent takes off 0.04; along the
    // straight line between the first two points, wear stands still at about 67 percent.
    if (!_LoadCurve(set, kTunWearCurve, mWearRateCurve))
        mWearRateCurve.SetPoints({{0.0f, 0.02f}, {100.0f, -0.01f}, {120.0f, -0.04f}});
    mDamageBlockChance = 1.0f;
    GetPropertyFloat32(set, kTunDamageChance, mDamageBlockChance);
    GetPropertyFloat32(set, kTunPathCostScale, mPathCostScale);
    GetPropertyFloat32(set, kTunPeakCountScale, mPeakCountScale);
}

// Rows found in the exemplar overwrite the shares first, so the shifts of an earlier call are not
// added a second time. Without an ordinance simulator the base rows stand as read.
void cVYRTrafficSimulator::RebuildTripModeShares()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (resources &&
        resources->GetResource(kTunablesKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) && exemplar)
        if (const cIKWPropertyHolder* set = exemplar->GetPropertySet())
            ReadTripModeRows(*set);
    exemplar.Reset();
    auto* ordinances =
        VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    if (!ordinances)
        return;
    Uint32 count = 0;
    // The first call passes no buffer and only learns how many ids there are; the second fills a
    // list of that size.
    const Uint32 total = ordinances->GetAllOrdinances(nullptr, &count);
    std::vector<Uint32> ids(total);
    count = total;
    if (total)
        ordinances->GetAllOrdinances(ids.data(), &count);
    // The second call may report a different count, so the list is cut to what was filled and is
    // not allowed to grow past its buffer.
    ids.resize(std::min<size_t>(count, ids.size()));
    for (Uint32 id : ids)
    {
        cIVYROrdinance* ordinance = ordinances->GetOrdinance(id);
        const cIKWPropertyHolder* set = ordinance ? ordinance->GetPropertyHolder() : nullptr;
        std::vector<Sint32> shifts;
        if (!set || !GetPropertySint32Array(set, kOrdinanceTripModeShift, shifts))
            continue;
        // Up to nine shifts fill rows 1 to 3, three to a row, and row 0 is not shifted. Shift 5
        // lands in row 2, column 2.
        for (size_t i = 0; i < std::min<size_t>(shifts.size(), 9); ++i)
        {
            Uint8& share = mTripModeShares[1 + i / 3][i % 3];
            // The sum is taken in 64 bits so that no shift can overflow it, then held to 0 to 100
            // percent: 95 + 10 gives 100. The limit applies after each ordinance, so their order
            // can matter: 95 shifted by +10 and then -10 ends at 90, but the other way round at
            // 95.
            share = static_cast<Uint8>(
                std::clamp<Sint64>(static_cast<Sint64>(share) + shifts[i], 0, 100));
        }
    }
}

// A row that is absent, or entries missing from a short one, keep their present shares.
void cVYRTrafficSimulator::ReadTripModeRows(const cIKWPropertyHolder& set)
{
    for (Uint32 r = 0; r < 4; ++r)
    {
        std::vector<Uint8> row;
        if (GetPropertyUint8Array(&set, kTunTripModeRows + r, row))
            std::copy_n(row.begin(), std::min<size_t>(row.size(), 3), mTripModeShares[r]);
    }
}

// Shares are stored as whole percentages and handed out as fractions, 35 as 0.35. The vector
// leaves with exactly three entries whatever size it came with.
void cVYRTrafficSimulator::GetTripModeShares(Uint32 row, std::vector<Float32>& out) const
{
    out.resize(3, 0.0f);
    if (row >= 4)
    {
        // Resizing fills only the entries it adds, so values the caller left in the vector have to
        // be cleared here.
        std::fill(out.begin(), out.begin() + 3, 0.0f);
        return;
    }
    for (Uint32 i = 0; i < 3; ++i)
        out[i] = static_cast<Float32>(mTripModeShares[row][i]) * 0.01f;
}

void cVYRTrafficSimulator::GetTripClassShares(Uint32 wealthLevel, Float32 (&shares)[3]) const
{
    std::vector<Float32> row;
    GetTripModeShares(wealthLevel, row);
    // Copying three is within bounds because GetTripModeShares sizes the row to three even for an
    // unknown level.
    std::copy_n(row.begin(), 3, shares);
}
