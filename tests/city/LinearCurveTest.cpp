/*
 * Checks a piecewise linear curve from its points to its values. Points turn into segments, each
 * keeping its end point, the point before it and a slope, and evaluation reads those segments. The
 * tests cover points that step backwards or repeat, empty input, copying, and loading from a float
 * array property.
 */
#include "city/cVYRLinearCurve.h"
#include "resdb/cKWProperty.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

using cPoints = std::vector<cVYRPiecewiseLinearCurve::cPoint>;

cVYRPiecewiseLinearCurve Curve(const cPoints& points)
{
    cVYRPiecewiseLinearCurve curve;
    curve.SetPoints(points);
    return curve;
}

} // namespace

// Outside its points the curve holds the nearest end value, and an empty curve gives 0. In the
// dropped run, (5, 20) lies left of x = 10, so the curve ends at 10 and x = 50 gives 10. In the
// three pieces, x = 2 lies halfway down from 10 to 0 and gives 5.
TEST(PiecewiseLinearCurve, EvaluatesOnTablesOfCases)
{
    struct sCase
    {
        const char* name;
        cPoints points;
        std::vector<std::pair<Float32, Float32>> samples;
    } cases[] = {
        {"rising line", {{0, 0}, {10, 100}}, {{-5, 0}, {5, 50}, {10, 100}, {20, 100}}},
        {"flat line", {{0, 5}, {10, 5}}, {{-1e30f, 5}, {3, 5}, {1e30f, 5}}},
        {"single point", {{3, 7}}, {{-100, 7}, {3, 7}, {100, 7}}},
        {"negative run dropped", {{0, 0}, {10, 10}, {5, 20}}, {{7, 7}, {10, 10}, {50, 10}}},
        {"three pieces", {{0, 0}, {1, 10}, {3, 0}}, {{0.5f, 5}, {2, 5}, {3, 0}, {4, 0}}},
        {"empty", {}, {{-1, 0}, {0, 0}, {1, 0}}},
    };
    for (const sCase& c : cases)
    {
        const cVYRPiecewiseLinearCurve curve = Curve(c.points);
        for (const auto& [x, y] : c.samples)
            EXPECT_FLOAT_EQ(curve.Evaluate(x), y) << c.name << " at " << x;
    }
}

TEST(PiecewiseLinearCurve, BuildsSegmentsWithTheirPreviousPoints)
{
    const cVYRPiecewiseLinearCurve curve = Curve({{0, 0}, {10, 10}, {10, 10}, {5, 20}, {20, 30}});
    const auto& s = curve.GetSegments();
    // Five points give four segments, since (5, 20) goes back in x and makes none.
    ASSERT_EQ(s.size(), 4u);
    // The first segment reaches left to the lowest float with slope 0, which is what holds the
    // first value for any x before the first point.
    EXPECT_EQ(s[0].previousX, std::numeric_limits<Float32>::lowest());
    EXPECT_EQ(s[0].previousY, 0);
    EXPECT_EQ(s[0].slope, 0);
    EXPECT_FLOAT_EQ(s[1].slope, 1);
    // The repeated point has no rise: slope 0.
    EXPECT_EQ(s[2].x, 10);
    EXPECT_EQ(s[2].slope, 0);
    // The dropped (5, 20) stays the previous point of the next one.
    EXPECT_EQ(s[3].previousX, 5);
    EXPECT_EQ(s[3].previousY, 20);
    // The rise is taken from the dropped point: (30 - 20) / (20 - 5) = 10 / 15, not from (10, 10).
    EXPECT_FLOAT_EQ(s[3].slope, 10.0f / 15.0f);

    cPoints points;
    curve.GetPoints(points);
    // The points come back from the segments, so the dropped one is missing while the repeated one
    // is still there.
    EXPECT_EQ(points, (cPoints{{0, 0}, {10, 10}, {10, 10}, {20, 30}}));
    Float32 last = 0;
    EXPECT_TRUE(curve.GetLastX(last));
    EXPECT_EQ(last, 20);
    EXPECT_FALSE(cVYRPiecewiseLinearCurve().GetLastX(last));
}

TEST(PiecewiseLinearCurve, SetPointsAnswersWhetherThereWereAny)
{
    cVYRPiecewiseLinearCurve curve = Curve({{0, 1}});
    // An empty list answers false but still replaces the old points; it does not leave the former
    // curve standing.
    EXPECT_FALSE(curve.SetPoints({}));
    EXPECT_TRUE(curve.GetSegments().empty());
    EXPECT_TRUE(curve.SetPoints({{0, 1}}));

    cVYRPiecewiseLinearCurve copy(curve);
    // Assigned to itself through another name, as a caller holding a reference would.
    const cVYRPiecewiseLinearCurve& same = copy;
    copy = same;
    EXPECT_EQ(copy.Evaluate(5), 1);
}

TEST(PiecewiseLinearCurve, ReadsPairsFromAFloatArrayProperty)
{
    cVYRPiecewiseLinearCurve curve;
    EXPECT_FALSE(curve.SetFromProperty(nullptr));

    cKWRefPtr<cKWProperty> property(new cKWProperty(0x1234));
    // Five floats make two points, (0, 0) and (10, 100); the odd 99 has no partner and is ignored,
    // so x = 5 gives 50.
    const Float32 floats[] = {0, 0, 10, 100, 99};
    cKWVariant value;
    value.SetFloat32Array(floats, 5);
    property->SetPropertyValue(value);
    EXPECT_TRUE(curve.SetFromProperty(property));
    EXPECT_EQ(curve.GetSegments().size(), 2u);
    EXPECT_FLOAT_EQ(curve.Evaluate(5), 50);

    cKWVariant other;
    // Integers are refused, not converted, even though their number would make a pair.
    const Uint32 words[] = {1, 2};
    other.SetUint32Array(words, 2);
    property->SetPropertyValue(other);
    EXPECT_FALSE(curve.SetFromProperty(property));
}
