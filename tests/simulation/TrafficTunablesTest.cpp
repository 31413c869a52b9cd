#include "tests/simulation/TrafficFixture.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

using TrafficTunables = cTrafficTest;

// The curve's points, (x, y) in turn.
std::vector<Float32> TunablesPoints(const cVYRPiecewiseLinearCurve& curve)
{
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    curve.GetPoints(points);
    std::vector<Float32> flat;
    for (const auto& [x, y] : points)
    {
        flat.push_back(x);
        flat.push_back(y);
    }
    return flat;
}

} // namespace

TEST_F(TrafficTunables, SpeedsBecomeMinutesPerCellAndTheRestIsUnusable)
{
    // Road speeds of travel type 1 in km/h for five network types only.
    SetPropertyFloat32Array(Tunables(), 0x491332e7 + 1, {60.0f, 0.0f, -5.0f, 96.0f, 30.0f});
    cVYRTrafficSimulator& t = Traffic();
    // 60 km/h is 62.5 cells of 16 m a minute.
    EXPECT_NEAR(t.GetTravelSpeed(1, 0), 62.5f, 1e-3f);
    EXPECT_NEAR(t.GetMinutesPerCell(1, 0), 0.016f, 1e-6f);
    EXPECT_NEAR(t.GetMinutesPerCell(1, 3), 0.01f, 1e-6f);
    for (Uint32 type : {1u, 2u, 5u, 8u, 12u})
    {
        EXPECT_EQ(t.GetMinutesPerCell(1, type), FLT_MAX) << type;
        EXPECT_EQ(t.GetTravelSpeed(1, type), 0.0f) << type;
    }
    // A travel type without speeds can use nothing.
    EXPECT_EQ(t.GetMinutesPerCell(4, 0), FLT_MAX);
}

TEST_F(TrafficTunables, ACapacityOfZeroGivesACostFactorOfOne)
{
    SetPropertyFloat32Array(Tunables(), 0xa92356b3, {4.0f, 0.0f, 1e-11f, -2.0f});
    cVYRTrafficSimulator& t = Traffic();
    EXPECT_FLOAT_EQ(t.GetNetworkTypeCostFactor(0), 0.25f);
    EXPECT_FLOAT_EQ(t.GetNetworkTypeCostFactor(1), 1.0f);
    EXPECT_FLOAT_EQ(t.GetNetworkTypeCostFactor(2), 1.0f);
    EXPECT_FLOAT_EQ(t.GetNetworkTypeCostFactor(3), -0.5f);
    // Past the array's count the capacity is 0.
    EXPECT_FLOAT_EQ(t.GetNetworkTypeCostFactor(12), 1.0f);
}

TEST_F(TrafficTunables, APresentCurveReplacesTheDefaultPointsWhole)
{
    SetPropertyFloat32Array(Tunables(), 0x0bd86fd4, {0.0f, 1.0f, 50.0f, 2.0f});
    cVYRTrafficSimulator& t = Traffic();
    EXPECT_EQ(TunablesPoints(t.GetWearRateCurve()), (std::vector<Float32>{0, 1, 50, 2}));
    EXPECT_EQ(TunablesPoints(t.GetTransitFundingCurve()), (std::vector<Float32>{0, 0, 1, 1}));
}

TEST_F(TrafficTunables, ACongestionCurveIsInvertedAndScaledOrRefusedWhole)
{
    struct sCase
    {
        std::vector<Float32> curve;
        bool taken;
    };
    const sCase cases[] = {
        {{0.0f, 1.0f, 1.0f, 0.5f, 2.0f, 0.25f}, true},
        // A speed of 0, a last multiplier of 1 and points that are no numbers leave the curve
        // and scale as they were.
        {{0.0f, 1.0f, 1.0f, 0.0f}, false},
        {{0.0f, 0.5f, 1.0f, 1.0f}, false},
        {{NAN, NAN, NAN, NAN}, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.curve.size());
        SetPropertyFloat32Array(Tunables(), 0xa92356b9, {0.0f, 1.0f, 4.0f, 0.2f});
        cVYRTrafficSimulator& first = Traffic();
        EXPECT_FLOAT_EQ(first.EvaluateCongestionSpeed(4.0f), 5.0f);
        EXPECT_FLOAT_EQ(first.GetCongestionByteScale(), 255.0f / 4.0f);
        traffic->Shutdown();
        SetPropertyFloat32Array(Tunables(), 0xa92356b9, c.curve);
        cVYRTrafficSimulator& t = Traffic();
        if (c.taken)
        {
            EXPECT_FLOAT_EQ(t.EvaluateCongestionSpeed(2.0f), 4.0f);
            EXPECT_FLOAT_EQ(t.EvaluateCongestionSpeed(1.0f), 2.0f);
            EXPECT_FLOAT_EQ(t.GetCongestionByteScale(), 85.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(t.EvaluateCongestionSpeed(4.0f), 5.0f);
            EXPECT_FLOAT_EQ(t.GetCongestionByteScale(), 0.0f);
        }
        traffic->Shutdown();
    }
}

// Without a curve a step costs its plain minutes at any load; with one, the curve's multiplier.
TEST(TrafficCongestion, WithoutACurveNothingSlowsAndNothingIsFree)
{
    cVYRPiecewiseLinearCurve curve;
    for (const Float32 ratio : {0.0f, 1.0f, 40.0f})
        EXPECT_FLOAT_EQ(VYRTrafficCongestionMultiplier(curve, ratio), 1.0f) << ratio;
    ASSERT_TRUE(curve.SetPoints({{0.0f, 1.0f}, {2.0f, 5.0f}}));
    EXPECT_FLOAT_EQ(VYRTrafficCongestionMultiplier(curve, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(VYRTrafficCongestionMultiplier(curve, 0.0f), 1.0f);
}

TEST_F(TrafficTunables, JunctionFactorsKeepTheFirst255AndAZeroSlowsNothing)
{
    std::vector<Float32> factors(300, 2.0f);
    factors[1] = 0.0f;
    SetPropertyFloat32Array(Tunables(), 0xa92356bb, factors);
    cVYRTrafficSimulator& t = Traffic();
    EXPECT_EQ(t.GetJunctionFactorCount(), 255);
    ASSERT_EQ(t.GetJunctionFactors().size(), 255u);
    EXPECT_FLOAT_EQ(t.GetJunctionFactors()[0], 0.5f);
    EXPECT_FLOAT_EQ(t.GetJunctionFactors()[1], 1.0f);
}

TEST_F(TrafficTunables, ShortArraysKeepTheirDefaultsPastTheData)
{
    SetPropertyFloat32Array(Tunables(), 0xa92356b1, {3.0f, 4.0f});
    SetPropertyFloat32Array(Tunables(), 0xa92356be, {0.5f});
    SetTrafficFlags(Tunables(), 0xa92356bf, {true, false});
    cVYRTrafficSimulator& t = Traffic();
    EXPECT_FLOAT_EQ(t.GetTravelTypeStepWeight(1), 4.0f);
    EXPECT_FLOAT_EQ(t.GetTravelTypeStepWeight(8), 0.0f);
    EXPECT_FLOAT_EQ(t.GetLocalActivityWeight(0), 0.5f);
    EXPECT_FLOAT_EQ(t.GetLocalActivityWeight(2), 1.0f);
    EXPECT_FALSE(t.IsTravelTypeEnabled(1));
    EXPECT_TRUE(t.IsTravelTypeEnabled(8));
    EXPECT_FALSE(t.IsTravelTypeEnabled(9));
}

TEST_F(TrafficTunables, TripModeSharesAreFractionsAdjustedOnceByOrdinances)
{
    SetPropertyUint8Array(Tunables(), 0x4953e8a3 + 0, {100, 0, 50});
    SetPropertyUint8Array(Tunables(), 0x4953e8a3 + 1, {80, 20, 60});
    cVYRTrafficSimulator& t = Traffic();
    std::vector<Float32> shares{9.0f, 9.0f, 9.0f, 9.0f};
    t.GetTripModeShares(0, shares);
    EXPECT_EQ(shares, (std::vector<Float32>{1.0f, 0.0f, 0.5f}));
    auto& ordinance = trafficOrdinances.on[7];
    ordinance = std::make_unique<cTestOrdinance>();
    SetPropertySint32Array(&ordinance->properties, 0x8a612fee, {50, -50, 5, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(SendTraffic(kVYRMessageOrdinanceUpdated));
    // Twice: the rows are read again before the ordinances are added.
    EXPECT_TRUE(SendTraffic(kKWMessageExemplarChanged, 0xe7e2c2db, 0xc9133286));
    const Uint8(&row)[3] = t.GetTripModeRow(1);
    EXPECT_EQ(row[0], 100);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 65);
    // The wealth levels ask by row.
    Float32 classes[3] = {};
    t.GetTripClassShares(0, classes);
    EXPECT_FLOAT_EQ(classes[2], 0.5f);
}

// A plug-in's decay, upkeep or activity weight that is no number, or past what the month's
// figures can take, is kept to its range: a NaN decay keeps the one before, one above 1 (the
// volumes would grow without end) is 1, an infinite upkeep the most a piece may cost, a negative
// one none, and a NaN activity weight 1; numbers in range are taken as they are.
TEST_F(TrafficTunables, NumbersTheMonthCannotTakeAreKeptToTheirRange)
{
    constexpr Float32 kNaN = std::numeric_limits<Float32>::quiet_NaN();
    const struct
    {
        const char* name;
        Float32 decay;
        Float32 upkeep[3];
        Float32 weight;
        Float32 keptDecay;
        Float32 keptUpkeep[3];
        Float32 keptWeight;
    } cases[] = {
        {"in range", 0.5f, {1.0f, 0.5f, 3.0f}, 0.1f, 0.5f, {1.0f, 0.5f, 3.0f}, 0.1f},
        {"no numbers", kNaN, {kNaN, 2.0f, kNaN}, kNaN, 1.0f, {0.0f, 2.0f, 0.0f}, 1.0f},
        {"past the ends",
         1.5f,
         {std::numeric_limits<Float32>::infinity(), -4.0f, 0.0f},
         -1.0f,
         1.0f,
         {1.0e9f, 0.0f, 0.0f},
         0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetPropertyFloat32(Tunables(), 0x29136788, c.decay);
        SetPropertyFloat32Array(Tunables(), 0x6a84493e, {c.upkeep[0], c.upkeep[1], c.upkeep[2]});
        SetPropertyFloat32Array(Tunables(), 0xa92356be, {c.weight, c.weight, c.weight});
        cVYRTrafficSimulator& t = Traffic();
        EXPECT_FLOAT_EQ(t.GetVolumeDecay(), c.keptDecay);
        for (Uint32 type = 0; type < 3; ++type)
            EXPECT_FLOAT_EQ(t.GetMaintenanceCost(type), c.keptUpkeep[type]) << type;
        EXPECT_FLOAT_EQ(t.GetLocalActivityWeight(1), c.keptWeight);
        EXPECT_TRUE(std::isfinite(t.GetMaintenanceCost(12)));
    }
}
