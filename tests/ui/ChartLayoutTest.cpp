/*
 * Checks the numbers that a chart works out for itself: axis ranges, divisions, plot and title
 * boxes, bar widths, pie shares, and how series and their styles are edited. A test makes a chart
 * through the fixture, configures it and usually draws it once with RedrawChart, because that call
 * settles ranges and geometry; the getters are then compared with values worked out by hand.
 * Editing, clamping and interface tests skip the drawing, since their results are there at once.
 * Text sizes are measured with the chart's own fonts, so no expectation depends on a fixed glyph
 * width.
 */
#include "tests/ui/ChartWorld.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWWinMsgTarget.h"
#include "ui/charts/KWChartSupport.h"
#include "ui/charts/KWWinBarGraph.h"
#include "ui/charts/KWWinLineGraph.h"
#include "ui/charts/KWWinPieChart.h"
#include "ui/charts/KWWinXYGraph.h"
#include "ui/window/cIKWWin.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Ten ninths: data multiplied by this fills nine tenths of the axis. A largest value of 45 gives
// an axis up to 50, which leaves 5 free at the end.
constexpr float kMargin = 1.1111112f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Adds one shared surface and a line graph helper to the chart world. Charts made through Make
// belong to the base class, which shuts them down in TearDown, so the raw pointers in the tests
// hold until then and must not be deleted.
class ChartLayout : public cChartWorld
{
protected:
    // A line graph of one series, laid out on a 200 x 150 surface.
    KWWinLineGraph* LaidOutLine(const std::vector<float>& values)
    {
        // The series has to exist before it is given values, and the redraw has to come last,
        // because it turns the values into axis ranges and a plot rectangle.
        KWWinLineGraph* graph = Make<KWWinLineGraph>(200, 150);
        graph->SetSeriesCount(1);
        graph->SetSeriesValues(values, 0);
        graph->RedrawChart(surface.get());
        return graph;
    }

    // gtest builds a new fixture object for each test, so each one starts with a freshly filled
    // surface.
    cKWRefPtr<cKWBitmap> surface = Surface(200, 150);
};

TEST_F(ChartLayout, AutomaticRangesLeaveATenthFreeAndAlwaysHoldZero)
{
    // Zero is kept inside the range, so an end that the data does not reach stays at exactly 0 and
    // gets no margin. Data from -9 to -3 gives -10 to 0. Data that is all zero or empty would give
    // a range of no width, so 0 to 1 is used, and that short range brings one decimal.
    const struct
    {
        std::vector<float> values;
        float min, max;
        Sint32 decimals;
    } cases[] = {
        {{0, 45}, 0.0f, 45 * kMargin, 0},
        {{-9, -3}, -9 * kMargin, 0.0f, 0},
        {{0, 0, 0}, 0.0f, 1.0f, 1},
        {{}, 0.0f, 1.0f, 1},
        {{-2, 3}, -2 * kMargin, 3 * kMargin, 1},
    };
    for (const auto& c : cases)
    {
        KWWinLineGraph* graph = LaidOutLine(c.values);
        EXPECT_FLOAT_EQ(graph->GetAxisMin(1), c.min) << c.values.size();
        EXPECT_FLOAT_EQ(graph->GetAxisMax(1), c.max) << c.values.size();
        // For 0 to 50 the major step is 6.25 and the minor step 3.125. Steps are plain fractions
        // of the range and are not rounded to even numbers.
        const float range = c.max - c.min;
        EXPECT_FLOAT_EQ(graph->GetMajorStep(1), range * 0.125f) << "eight major divisions";
        EXPECT_FLOAT_EQ(graph->GetMinorStep(1), range * 0.0625f) << "two minor ones in each";
        EXPECT_EQ(graph->GetDecimals(1), c.decimals);
    }
    KWRect plot;
    // The origin is the pixel of value 0. With -10 to 0 that value is the upper end of the axis,
    // and with 0 to 50 it is the lower end, so the origin moves from the top to the bottom of the
    // plot.
    KWWinLineGraph* negative = LaidOutLine({-9, -3});
    negative->GetPlotRect(plot);
    EXPECT_EQ(negative->GetAxisOrigin(1), plot.top) << "all data below 0: the origin is on top";
    KWWinLineGraph* positive = LaidOutLine({0, 45});
    positive->GetPlotRect(plot);
    EXPECT_EQ(positive->GetAxisOrigin(1), plot.bottom);
    EXPECT_EQ(positive->GetAxisOrigin(0), plot.left);
}

TEST_F(ChartLayout, AnUnconfiguredChartRunsFromZeroToAHundredOnBothAxes)
{
    // Nothing is set here, neither data nor range nor titles, so every number below is a default
    // of the base chart.
    KWWinChart* chart = Make<KWWinChart>(200, 150);
    chart->RedrawChart(surface.get());
    for (Sint32 axis = 0; axis < 2; ++axis)
    {
        EXPECT_FLOAT_EQ(chart->GetAxisMin(axis), 0.0f);
        EXPECT_FLOAT_EQ(chart->GetAxisMax(axis), 100.0f) << "90 and its margin";
        EXPECT_EQ(chart->GetDecimals(axis), 0);
    }
    KWRect plot;
    chart->GetPlotRect(plot);
    // The plot's left edge depends on the widest value label, so the expected text is measured in
    // the chart's own tick font. If that font were missing, the width would be 0 and the sum below
    // would prove little, hence the assertion first.
    cPXString hundred("100");
    const Sint32 label = KWChartTextWidth(chart->GetTickLabelFont(1), hundred);
    ASSERT_GT(label, 0) << "the tick font came from the font service";
    EXPECT_EQ(plot.left, label + 4 + 4) << "room for the widest value label and the tick";
    EXPECT_EQ(plot.top, 32 + 4) << "room for the title";
    EXPECT_EQ(plot.right, 200 - 16);
    EXPECT_EQ(plot.bottom, 150 - 4 - 4) << "no labels below: the tick alone";
    // The title band runs from 4 to 36, which is 32 pixels high and ends exactly where the plot
    // starts. It is inset by 4 pixels on both sides: 200 - 4 = 196.
    const KWRect& title = chart->GetTitleRect();
    EXPECT_EQ(title.left, 4);
    EXPECT_EQ(title.bottom, 36);
    EXPECT_EQ(title.right, 196);
}

TEST_F(ChartLayout, DecimalsFollowTheRangeUnlessTheClientSetsThem)
{
    // The value -1000 marks a row that leaves the decimals automatic. Those rows gain a decimal
    // each time the range drops below a further power of ten: 10 needs none, 9.99 needs one, 0.05
    // two and 0.005 three. Decimals given by the client are limited to 0 to 9, so 12 becomes 9 and
    // -3 becomes 0.
    const struct
    {
        float max;
        Sint32 given;
        Sint32 decimals;
    } cases[] = {
        {0.05f, -1000, 2}, {0.00005f, -1000, 5}, {0.0005f, -1000, 4}, {0.005f, -1000, 3},
        {10.0f, -1000, 0}, {9.99f, -1000, 1},    {1.0f, 12, 9},       {1.0f, -3, 0},
    };
    for (const auto& c : cases)
    {
        KWWinChart* chart = Make<KWWinChart>(200, 150);
        // Both ends are set by hand, so no margin is added and the range is exactly the number in
        // the table.
        chart->SetAxisMin(1, 0.0f);
        chart->SetAxisMax(1, c.max);
        if (c.given != -1000)
            chart->SetDecimals(1, c.given);
        // The second redraw starts from the results of the first. The decimals must come out the
        // same, whether they were automatic or given.
        chart->RedrawChart(surface.get());
        chart->RedrawChart(surface.get());
        EXPECT_EQ(chart->GetDecimals(1), c.decimals) << c.max << " " << c.given;
    }
}

TEST_F(ChartLayout, SnappedDivisionsAreWholePixelsOfAtLeastFour)
{
    KWWinChart* chart = Make<KWWinChart>(200, 150);
    // The plot is 100 pixels wide and the axis runs from 0 to 100, so one unit is one pixel and
    // the steps below can be read as pixels.
    chart->SetPlotRect({20, 10, 120, 110});
    chart->SetAxisMin(0, 0.0f);
    chart->SetAxisMax(0, 100.0f);
    chart->RedrawChart(surface.get());
    // Snapping cuts the step to whole pixels and then raises it to at least 4. Three divisions
    // give 33.3 and so 33, while 50 divisions give 2 and so 4. Without snapping the 2 stays as it
    // is.
    const struct
    {
        Uint32 count;
        bool snap;
        float step;
    } cases[] = {
        {50, true, 4.0f}, {1000, true, 4.0f}, {10, true, 10.0f},
        {3, true, 33.0f}, {50, false, 2.0f},
    };
    for (const auto& c : cases)
    {
        chart->SetMajorDivisions(0, c.count, c.snap);
        EXPECT_FLOAT_EQ(chart->GetMajorStep(0), c.step) << c.count;
    }
    // Minor divisions split the current major step, so the major one must be set first: 10 pixels
    // in two parts make 5.
    chart->SetMajorDivisions(0, 10, true);
    chart->SetShowMinorTicks(0, 1);
    chart->SetMinorDivisions(0, 2, true);
    EXPECT_FLOAT_EQ(chart->GetMinorStep(0), 5.0f);
    EXPECT_TRUE(chart->GetShowMinorTicks(0));
    // Fifty snapped divisions make a major step of 4. A quarter of that is 1 pixel, which is
    // raised to the minimum of 2, and 2 is still no more than half of 4, so the ticks stay on.
    chart->SetMajorDivisions(0, 50, true);
    chart->SetMinorDivisions(0, 4, true);
    EXPECT_FLOAT_EQ(chart->GetMinorStep(0), 2.0f) << "two pixels at the least";
    EXPECT_TRUE(chart->GetShowMinorTicks(0)) << "still half the major step";
    // A quarter of 3 is below the minimum and becomes 2 again, but half of 3 is 1.5. The call then
    // turns the minor ticks off itself, although they were switched on above.
    chart->SetMajorStep(0, 3.0f);
    chart->SetMinorDivisions(0, 4, true);
    EXPECT_FALSE(chart->GetShowMinorTicks(0)) << "two pixels are more than half of three";
}

TEST_F(ChartLayout, ValuesMapToTruncatedPixelsAndFarValuesSaturate)
{
    KWWinChart* chart = Make<KWWinChart>(200, 150);
    // One pixel is worth two units here: 100 pixels for the 200 units from -50 to 150. Value 0
    // lies 75 pixels from the upper end of each axis, which puts the origin at x 45 and y 85.
    chart->SetPlotRect({20, 10, 120, 110});
    for (Sint32 axis = 0; axis < 2; ++axis)
    {
        chart->SetAxisMin(axis, -50.0f);
        chart->SetAxisMax(axis, 150.0f);
    }
    chart->RedrawChart(surface.get());
    ASSERT_EQ(chart->GetAxisOrigin(0), 120 - 75);
    ASSERT_EQ(chart->GetAxisOrigin(1), 10 + 75);
    // The distance from the origin is cut towards zero before it is added, so 3.9 and -3.9 both
    // move one pixel, to 46 and 44. Huge values are limited twice, first as a distance and again
    // after the origin is applied. For 1e30, x would pass INT_MAX and stays there, while y is 85 -
    // INT_MAX, which still fits. A value that is no number lands on the origin.
    const struct
    {
        float value;
        bool clamp;
        Sint32 x, y;
    } cases[] = {
        {0.0f, false, 45, 85},
        {3.9f, false, 46, 84},
        {-3.9f, false, 44, 86},
        {150.0f, false, 120, 10},
        {400.0f, false, 245, -115},
        {400.0f, true, 120, 10},
        {-400.0f, true, 20, 110},
        {1e30f, false, INT_MAX, 85 - INT_MAX},
        {-1e30f, false, INT_MIN + 45, INT_MAX},
        {kNaN, false, 45, 85},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(chart->ValueToPixel(0, c.value, c.clamp), c.x) << c.value;
        EXPECT_EQ(chart->ValueToPixel(1, c.value, c.clamp), c.y) << c.value;
    }
    // The way back uses the same scale: pixel 46 is one to the right of 45 and so 2.0, and y 84 is
    // one above 85 and also 2.0. With clamping, pixel 500 gives the end of the axis.
    EXPECT_FLOAT_EQ(chart->PixelToValue(0, 46, false), 2.0f);
    EXPECT_FLOAT_EQ(chart->PixelToValue(1, 84, false), 2.0f);
    EXPECT_FLOAT_EQ(chart->PixelToValue(0, 500, true), 150.0f);
    EXPECT_EQ(chart->ValueToPixels(0, 10.0f), 5);
    EXPECT_FLOAT_EQ(chart->PixelsToValue(1, 5), 10.0f);
    // These two only shift by the plot's left or top edge: 25 - 20 = 5 and 10 + 5 = 15. There are
    // two axes, so axis 2 answers 0.
    EXPECT_EQ(chart->WindowToPlot(0, 25), 5);
    EXPECT_EQ(chart->PlotToWindow(1, 5), 15);
    EXPECT_EQ(chart->WindowToPlot(2, 25), 0);
}

TEST_F(ChartLayout, AxisTitleBoxesSitAgainstTheLabelsAndTurnWithTheText)
{
    KWWinChart* chart = Make<KWWinChart>(300, 200);
    chart->SetAxisTitle(0, cPXString("Month"), true);
    chart->SetAxisTitle(1, cPXString("Funds"), true);
    chart->SetShowTickLabels(0, true);
    chart->RedrawChart(surface.get());
    cIKWFont* titleFont = chart->GetAxisTitleFont(1);
    ASSERT_NE(titleFont, nullptr);
    // The expected boxes are built from the same font measurements that the layout works with: one
    // line height and the width of the text.
    const Sint32 h = KWChartFontHeight(titleFont);
    const Sint32 w = KWChartTextWidth(titleFont, cPXString("Funds"));
    const Sint32 labelW = KWChartTextWidth(chart->GetTickLabelFont(1), cPXString("100"));
    const Sint32 labelH = KWChartFontHeight(chart->GetTickLabelFont(0));
    KWRect plot;
    chart->GetPlotRect(plot);
    // The room kept to the left of the labels is one line height, h, even though the title lies
    // flat at this point and is w wide. Only the title's own box changes with the orientation, not
    // the plot's left edge.
    EXPECT_EQ(plot.left, h + labelW + 4 + 4);
    EXPECT_EQ(plot.bottom, 200 - 4 - h - labelH - 4);
    const KWRect& upright = chart->GetAxisTitleRect(1);
    EXPECT_EQ(upright.right, plot.left - labelW - 4);
    EXPECT_EQ(upright.right - upright.left, w) << "orientation 0 lies flat";

    chart->SetAxisTitleOrientation(1, 1);
    chart->SetAxisTitle(1, cPXString("Funds"), true);
    chart->RedrawChart(surface.get());
    const KWRect& turned = chart->GetAxisTitleRect(1);
    EXPECT_EQ(turned.right - turned.left, h) << "turned on its side: as wide as a line";
    // The turned box reaches half the text width to each side of a middle pixel, so its height is
    // odd: a width of 30 or 31 gives 31 in both cases.
    EXPECT_EQ(turned.bottom - turned.top, w / 2 * 2 + 1);
    const KWRect& below = chart->GetAxisTitleRect(0);
    // The plot rectangle was read before the title was turned. It can still be used, because
    // turning the vertical axis title does not move the bottom of the plot.
    EXPECT_EQ(below.top, plot.bottom + labelH + 4);
}

TEST_F(ChartLayout, BarGeometrySpreadsEqualGapsOverThePlot)
{
    // The plot is 300 pixels wide; bars take three quarters, 225, and gaps share the other 75,
    // with one gap more than there are categories. Stacking 0 puts the series on top of each
    // other: three bars of 75 and a highest sum of 3 + 2 = 5. Stacking 1 sets them side by side:
    // six bars of 37.5 and a highest value of 3. Without series the width is that of one bar, with
    // a gap on each side.
    const struct
    {
        Sint32 stacking;
        std::vector<std::vector<float>> values;
        float width, gap, max;
    } cases[] = {
        {0, {{1, 2, 3}, {2, 2, 2}}, 75.0f, 18.75f, 5 * kMargin},
        {1, {{1, 2, 3}, {2, 2, 2}}, 37.5f, 18.75f, 3 * kMargin},
        {0, {}, 225.0f, 37.5f, 100 * kMargin},
        {1, {{-4, 2}}, 112.5f, 25.0f, 2 * kMargin},
    };
    for (const auto& c : cases)
    {
        KWWinBarGraph* graph = Make<KWWinBarGraph>(400, 300);
        graph->SetPlotRect({50, 20, 350, 250});
        graph->SetStacking(c.stacking);
        graph->SetSeriesCount(Uint32(c.values.size()));
        for (size_t s = 0; s < c.values.size(); ++s)
            graph->SetSeriesValues(c.values[s], Sint32(s));
        cKWRefPtr<cKWBitmap> big = Surface(400, 300);
        graph->RedrawChart(big.get());
        EXPECT_FLOAT_EQ(graph->GetBarWidth(), c.width) << c.stacking << " " << c.values.size();
        EXPECT_FLOAT_EQ(graph->GetBarGap(), c.gap) << c.stacking << " " << c.values.size();
        EXPECT_FLOAT_EQ(graph->GetAxisMax(1), c.max) << c.stacking << " " << c.values.size();
    }
}

TEST_F(ChartLayout, BarsOfAFirstPictureAlreadyFitTheLaidOutPlot)
{
    // No plot rectangle is given, so the plot is only known once the layout has run. The bar width
    // must come from that final plot within the same redraw, not from the one before it.
    KWWinBarGraph* graph = Make<KWWinBarGraph>(200, 150);
    graph->SetSeriesCount(1);
    graph->SetSeriesValues({1, 2}, 0);
    graph->RedrawChart(surface.get());
    KWRect plot;
    graph->GetPlotRect(plot);
    EXPECT_FLOAT_EQ(graph->GetBarWidth(), float(plot.right - plot.left) * 0.75f / 2);
    KWRect bar;
    // This is the second of two bars, the one that would stick out on the right if its width came
    // from a wider plot.
    ASSERT_TRUE(graph->GetBarRect(1, 0, bar));
    EXPECT_LE(bar.right, plot.right);
    EXPECT_GT(bar.left, plot.left);
}

TEST_F(ChartLayout, BarFractionStaysBetweenATenthAndOne)
{
    KWWinBarGraph* graph = Make<KWWinBarGraph>(200, 150);
    // All rows use the same graph, so their order matters: the value that is no number leaves the
    // fraction as it was, which is the 0.5 of the row before it.
    const struct
    {
        float given, kept;
    } cases[] = {{0.05f, 0.1f}, {2.0f, 1.0f}, {0.5f, 0.5f}, {kNaN, 0.5f}, {-1.0f, 0.1f}};
    for (const auto& c : cases)
    {
        graph->SetBarFraction(c.given);
        EXPECT_FLOAT_EQ(graph->GetBarFraction(), c.kept) << c.given;
    }
}

TEST_F(ChartLayout, AnXYGraphSharesOneRangeOverASquarePlot)
{
    // The range spans the x and y values together. In the second row the minimum -8 comes from x
    // and the maximum 3 from y. In the third all coordinates are negative, so the upper end is 0.
    const struct
    {
        std::vector<KWChartPoint> points;
        float min, max;
    } cases[] = {
        {{{0, 0}, {10, 5}, {20, 20}}, 0.0f, 20 * kMargin},
        {{{-8, 3}, {-2, 1}}, -8 * kMargin, 3 * kMargin},
        {{{-5, -1}, {-1, -6}}, -6 * kMargin, 0.0f},
    };
    for (const auto& c : cases)
    {
        KWWinXYGraph* graph = Make<KWWinXYGraph>(300, 200);
        graph->SetSeriesCount(1);
        // Series -1 stands for the only series there is.
        graph->SetSeriesPoints(c.points, -1);
        graph->RedrawChart(surface.get());
        for (Sint32 axis = 0; axis < 2; ++axis)
        {
            EXPECT_FLOAT_EQ(graph->GetAxisMin(axis), c.min) << axis;
            EXPECT_FLOAT_EQ(graph->GetAxisMax(axis), c.max) << axis;
        }
        KWRect plot;
        graph->GetPlotRect(plot);
        EXPECT_EQ(plot.right - plot.left, plot.bottom - plot.top) << "square";
        EXPECT_GT(plot.right - plot.left, 100);
    }
}

TEST_F(ChartLayout, ValuesThatAreNoNumbersStayOutOfTheExtremesAndTheShares)
{
    KWWinLineGraph* line = Make<KWWinLineGraph>(200, 150);
    line->SetSeriesCount(2);
    line->SetSeriesValues({10, kNaN, 20}, 0);
    line->SetSeriesValues({kInf, -kInf, 15}, 1);
    // The extremes are available before any redraw, and they are those of the plain data: the
    // minimum is 10 here, although the axis would start at 0.
    EXPECT_FLOAT_EQ(line->GetDataMax(1), 20.0f);
    EXPECT_FLOAT_EQ(line->GetDataMin(1), 10.0f);
    line->RedrawChart(surface.get());
    EXPECT_FLOAT_EQ(line->GetAxisMax(1), 20 * kMargin);

    KWWinXYGraph* xy = Make<KWWinXYGraph>(200, 150);
    xy->SetSeriesCount(1);
    // The 100 is a good number, but its partner is not, so the whole point is dropped. Only (4, 2)
    // remains to set both maxima.
    xy->SetSeriesPoints({{kNaN, 100}, {4, 2}, {1, kInf}}, 0);
    EXPECT_FLOAT_EQ(xy->GetDataMax(1), 2.0f) << "a point with a bad coordinate is left out";
    EXPECT_FLOAT_EQ(xy->GetDataMax(0), 4.0f);

    KWWinBarGraph* bars = Make<KWWinBarGraph>(200, 150);
    bars->SetSeriesCount(2);
    // Here a bad value drops out alone and its neighbour in the other series still counts. That
    // leaves 3 in the first category and 2 in the second.
    bars->SetSeriesValues({kNaN, 2}, 0);
    bars->SetSeriesValues({3, kInf}, 1);
    EXPECT_FLOAT_EQ(bars->GetDataMax(1), 3.0f);

    KWWinPieChart* pie = Make<KWWinPieChart>(200, 150);
    // A share is the size of a value without its sign, divided by the sum of these sizes, so -1
    // and 1 get half each. Bad values keep their place with a share of 0, so shares and slices
    // still match by index. When the sum is 0, all shares are 0 and nothing is divided.
    const struct
    {
        std::vector<float> values;
        std::vector<float> shares;
    } cases[] = {
        {{1, 1, 2}, {0.25f, 0.25f, 0.5f}},
        {{-1, 1}, {0.5f, 0.5f}},
        {{1, kNaN, 1, kInf}, {0.5f, 0.0f, 0.5f, 0.0f}},
        {{0, 0}, {0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        std::vector<float> shares;
        pie->ComputeShares(c.values, shares);
        ASSERT_EQ(shares.size(), c.shares.size());
        for (size_t i = 0; i < shares.size(); ++i)
            EXPECT_FLOAT_EQ(shares[i], c.shares[i]) << c.values.size() << " " << i;
    }
}

TEST_F(ChartLayout, IndexesPastASeriesChangeNothingAndTheEndAppends)
{
    KWWinLineGraph* line = Make<KWWinLineGraph>(200, 150);
    line->SetSeriesCount(1);
    line->SetSeriesValues({1, 2, 3}, 0);
    // SetValue takes value, index, series, while InsertValue takes value, series, index. Index 3
    // is one past the end: SetValue ignores it, but InsertValue accepts the end as a place to
    // append.
    line->SetValue(9, 3, 0);
    line->SetValue(9, 7, 0);
    line->RemoveValue(5, 0);
    line->InsertValue(9, 0, 6);
    EXPECT_EQ(line->GetValues()[0], (std::vector<float>{1, 2, 3}));
    // From {1, 2, 3}, the 4 goes to the end, the 0 to the front, and SetValue with index -1
    // appends the 7. The 5 is not stored, because SetValue does not read series -1 as the only
    // one, as InsertValue does.
    line->InsertValue(4, -1, 3);
    line->InsertValue(0, -1, 0);
    line->SetValue(7, -1, 0);
    line->SetValue(5, -1, -1);
    EXPECT_EQ(line->GetValues()[0], (std::vector<float>{0, 1, 2, 3, 4, 7}))
        << "SetValue takes its series as given";
    // Index -1 removes the last value, the 7. AddSeries at 5 is past the end of a list of one and
    // adds nothing.
    line->RemoveValue(-1, -1);
    line->AddSeries(5);
    EXPECT_EQ(line->GetValues().size(), 1u);
    line->InsertValue(8, -1, 0);
    EXPECT_EQ(line->GetValues()[0], (std::vector<float>{8, 0, 1, 2, 3, 4}));

    KWWinBarGraph* bars = Make<KWWinBarGraph>(200, 150);
    bars->SetSeriesCount(1);
    bars->SetSeriesValues({1, 2}, 0);
    bars->SetValue(5, 2, 0);
    bars->InsertValue(5, 0, 3);
    bars->RemoveValue(2, 0);
    EXPECT_EQ(bars->GetValues()[0], (std::vector<float>{1, 2}));
    bars->InsertValue(3, 0, 2);
    EXPECT_EQ(bars->GetValues()[0], (std::vector<float>{1, 2, 3}));

    KWWinXYGraph* xy = Make<KWWinXYGraph>(200, 150);
    xy->SetSeriesCount(1);
    // Index -1 appends to the empty series and index 1 is then its end, so two points are stored.
    // The calls with index 5 and 2 lie outside and change nothing, and the last one overwrites the
    // first point.
    xy->InsertPoint(1, 1, 0, -1);
    xy->InsertPoint(2, 2, 0, 1);
    xy->InsertPointAt({3, 3}, 0, 5);
    xy->SetPointAt({4, 4}, 2, 0);
    xy->RemovePoint(2, 0);
    xy->SetPoint(5, 5, 0, 0);
    ASSERT_EQ(xy->GetPoints()[0].size(), 2u);
    EXPECT_FLOAT_EQ(xy->GetPoints()[0][0].x, 5.0f);
    EXPECT_FLOAT_EQ(xy->GetPoints()[0][1].y, 2.0f);
}

TEST_F(ChartLayout, SeriesStylesResetAndFollowTheirSeries)
{
    KWWinLineGraph* line = Make<KWWinLineGraph>(200, 150);
    line->SetSeriesCount(3);
    line->SetSeriesColor(0x00ff0000, -1);
    line->SetMarkerGlyph('x', 1);
    line->SetSeriesVisibility(false, true, 2);
    // Setting the count resets all styles, even when the number stays the same. Code that styles
    // its series has to do so after this call.
    line->SetSeriesCount(3);
    for (const KWLineSeriesStyle& style : line->GetStyles())
    {
        EXPECT_EQ(style.color, 0u);
        EXPECT_EQ(style.marker, 'A');
        EXPECT_TRUE(style.showMarkers);
    }
    line->SetSeriesColor(0x0000ff00, 1);
    line->RemoveSeries(0);
    EXPECT_EQ(line->GetStyles()[0].color, 0x0000ff00u) << "the style goes with its series";
    line->RemoveAllSeries();
    EXPECT_TRUE(line->GetValues().empty());
    EXPECT_TRUE(line->GetStyles().empty());
    // With no series left, -1 names nothing, and both calls have to cope with the empty lists.
    line->RemoveSeries(-1);
    line->RemoveSeriesStyle(-1);
    // A label at index 2 makes the list grow to three entries.
    line->SetCategoryLabel(cPXString("Mar"), 2);
    EXPECT_EQ(line->GetCategoryLabels().size(), 3u);
    line->ClearCategoryLabel(-1);
    EXPECT_TRUE(line->GetCategoryLabels()[2].IsEmpty());

    KWWinPieChart* pie = Make<KWWinPieChart>(200, 150);
    // For setting a slice, -1 means append, so these two calls give {2, 3}. AddSlice(0) then puts
    // a new slice in front, which starts with the value 1.
    pie->SetSliceValue(2, -1);
    pie->SetSliceValue(3, -1);
    pie->AddSlice(0);
    EXPECT_EQ(pie->GetValues(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(pie->GetStyles().size(), 3u);
    pie->SetSliceValue(9, 5);
    pie->RemoveSliceValue(-1);
    EXPECT_EQ(pie->GetValues().size(), 3u) << "-1 names slice 0 only when it is the only one";
    pie->RemoveAllSlices();
    EXPECT_TRUE(pie->GetValues().empty());
}

TEST_F(ChartLayout, TheLabelThresholdReadsLargeValuesAsPercentages)
{
    KWWinPieChart* pie = Make<KWWinPieChart>(200, 150);
    // Values above 1 are divided by 100 and the result is limited to 0 to 1, so 200 becomes 2 and
    // then 1. Exactly 1 is still a fraction, meaning the whole pie, not one percent. A value that
    // is no number gives 0 and does not keep the earlier threshold.
    const struct
    {
        float given, kept;
    } cases[] = {{10, 0.1f}, {-1, 0}, {0.5f, 0.5f}, {200, 1}, {kNaN, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        pie->SetLabelThreshold(c.given);
        EXPECT_FLOAT_EQ(pie->GetLabelThreshold(), c.kept) << c.given;
    }
}

TEST_F(ChartLayout, AskedIdsAreAnsweredExactly)
{
    KWWinLineGraph* line = Make<KWWinLineGraph>(50, 50);
    KWWinBarGraph* bars = Make<KWWinBarGraph>(50, 50);
    KWWinXYGraph* xy = Make<KWWinXYGraph>(50, 50);
    KWWinPieChart* pie = Make<KWWinPieChart>(50, 50);
    KWWinChart* plain = Make<KWWinChart>(50, 50);
    const struct
    {
        KWWinChart* chart;
        Uint32 own;
    } kinds[] = {{line, kKWWinLineGraphIID},
                 {bars, kKWWinBarGraphIID},
                 {xy, kKWWinXYGraphIID},
                 {pie, kKWWinPieChartIID},
                 {plain, kKWWinChartIID}};
    // The plain chart's own id is not in this list, so it has to refuse all four.
    const Uint32 ids[] = {kKWWinLineGraphIID, kKWWinBarGraphIID, kKWWinXYGraphIID,
                          kKWWinPieChartIID};
    for (const auto& k : kinds)
    {
        for (Uint32 iid : {kKWWinChartIID, kKWUnknownIID, kKWWinIID, kKWWinMsgTargetIID})
        {
            void* out = nullptr;
            EXPECT_TRUE(k.chart->QueryInterface(iid, &out)) << std::hex << iid;
            // A successful query hands out a reference, which is given back here. The cast from
            // void* adjusts nothing, so the stored address must already be that of an interface
            // that begins with cIKWUnknown.
            static_cast<cIKWUnknown*>(out)->Release();
        }
        void* out = nullptr;
        EXPECT_FALSE(k.chart->QueryInterface(kKWWinChartIID + 1, &out));
        for (Uint32 iid : ids)
        {
            out = nullptr;
            const bool answered = k.chart->QueryInterface(iid, &out);
            EXPECT_EQ(answered, iid == k.own) << std::hex << iid;
            if (answered)
                static_cast<cIKWUnknown*>(out)->Release();
        }
    }
    void* out = nullptr;
    ASSERT_TRUE(line->QueryInterface(kKWWinMsgTargetIID, &out));
    cIKWWinMsgTarget* target = static_cast<cIKWWinMsgTarget*>(out);
    KWTickMessage tick{};
    // Called through the interface the id promises: anything else behind it would not survive.
    target->DoMessage(&tick);
    target->Release();
    ASSERT_TRUE(line->QueryInterface(kKWWinChartIID, &out));
    // Both sides are the chart interface inside the same object, so the query must return exactly
    // the address that the compiler's own conversion gives.
    EXPECT_EQ(static_cast<cIKWWinChart*>(out), static_cast<cIKWWinChart*>(line));
    static_cast<cIKWWinChart*>(out)->Release();
}

TEST_F(ChartLayout, HitInfoKeepsABlockLargeEnough)
{
    KWWinChart* chart = Make<KWWinChart>(50, 50);
    EXPECT_EQ(chart->GetHitInfo(), nullptr);
    EXPECT_TRUE(chart->AllocHitInfo(12));
    void* first = chart->GetHitInfo();
    ASSERT_NE(first, nullptr);
    // A smaller request succeeds without touching the block, and the size stays at 12. Only a
    // request larger than the block makes it grow.
    EXPECT_TRUE(chart->AllocHitInfo(8));
    EXPECT_EQ(chart->GetHitInfo(), first);
    EXPECT_EQ(chart->GetHitInfoSize(), 12u);
    EXPECT_TRUE(chart->AllocHitInfo(40));
    EXPECT_EQ(chart->GetHitInfoSize(), 40u);
    // The fixture shuts down every chart again in TearDown, so Shutdown must also work on a chart
    // that has already released its block.
    chart->Shutdown();
    EXPECT_EQ(chart->GetHitInfo(), nullptr);
}

} // namespace
