/*
 * Draws charts into memory bitmaps and checks single pixels, counts of a colour in an area, and
 * the positions the chart reports. The usual path is to make a chart, set its data and colours,
 * call RedrawChart, and only then ask for rectangles or pixel positions, since the redraw lays the
 * chart out. Strong colours tell series, titles and items apart from the black frames and labels.
 * Other tests call the copy, shading and ellipse helpers directly, or put a chart under the root
 * window to check its buffer and mouse capture.
 */
#include "tests/ui/ChartWorld.h"

#include "gfx/2d/cIKWContextBitmap.h"
#include "ui/charts/KWChartSupport.h"
#include "ui/charts/KWWinBarGraph.h"
#include "ui/charts/KWWinLineGraph.h"
#include "ui/charts/KWWinPieChart.h"
#include "ui/charts/KWWinXYGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace
{

constexpr Uint32 kRed = 0xff0000;
constexpr Uint32 kGreen = 0x00ff00;
constexpr Uint32 kBlue = 0x0000ff;
constexpr Uint32 kMagenta = 0xff00ff;

// A memory surface that refuses the brackets it is told to.
class cRefusingBitmap final : public cKWBitmap
{
public:
    bool Lock(Uint32 flags) override
    {
        // A bracket is refused when the whole flag value is in the set; single bits are not
        // compared. This lets a test block one drawing step while the others still open the
        // surface.
        if (refuseAll || refused.count(flags))
            return false;
        return cKWBitmap::Lock(flags);
    }
    std::set<Uint32> refused;
    bool refuseAll = false;
};

// An item that notes its end.
class cNotedItem final : public KWWinChartItem
{
public:
    // The flag belongs to the test and is written from the destructor, so it has to outlive the
    // item.
    explicit cNotedItem(bool* deleted) : mpDeleted(deleted) {}
    ~cNotedItem() override { *mpDeleted = true; }

private:
    bool* mpDeleted;
};

// The bounding box of the pixels of the colour.
KWRect ColorBox(cIKWBitmap* surface, Uint32 color)
{
    // The box starts inside out, so the first matching pixel sets all four sides. Right and bottom
    // lie one past the last pixel: a lone pixel at 3, 4 gives {3, 4, 4, 5}. If nothing matches,
    // left stays greater than right, which is why callers check left < right before they use it.
    KWRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (Uint32 y = 0; y < surface->GetHeight(); ++y)
        for (Uint32 x = 0; x < surface->GetWidth(); ++x)
            if ((surface->GetPixel(x, y) & 0xffffff) == color)
                box = {std::min(box.left, Sint32(x)), std::min(box.top, Sint32(y)),
                       std::max(box.right, Sint32(x) + 1), std::max(box.bottom, Sint32(y) + 1)};
    return box;
}

KWRect Around(const KWPoint& p, Sint32 reach)
{
    // The square is 2 * reach + 1 pixels wide with the point in its middle, so a reach of 6 covers
    // 13 by 13 pixels and a reach of 0 just the point.
    return {p.x - reach, p.y - reach, p.x + reach + 1, p.y + reach + 1};
}

class ChartDraw : public cChartWorld
{
protected:
    // A chart that draws only its items on a white window.
    KWWinChart* Bare(Sint32 width, Sint32 height)
    {
        KWWinChart* chart = Make<KWWinChart>(width, height);
        chart->SetFrameBackground(false);
        chart->SetPlotFrame(false, false);
        // Axis 0 is the horizontal one and axis 1 the vertical one; the same numbering holds in
        // the calls for titles, steps and ValueToPixel.
        for (Sint32 axis = 0; axis < 2; ++axis)
        {
            chart->SetShowMajorTicks(axis, false);
            chart->SetShowTickLabels(axis, false);
        }
        return chart;
    }

    cKWRefPtr<cKWBitmap> surface = Surface(200, 150);
};

TEST_F(ChartDraw, AnUnconfiguredChartIsWhiteFramedWithLabelsOnTheVerticalAxisOnly)
{
    KWWinChart* chart = Make<KWWinChart>(200, 150);
    chart->RedrawChart(surface.get());
    KWRect p;
    chart->GetPlotRect(p);
    // The frame lies on the outermost pixels of the window, so the last column is 199 and the last
    // row 149.
    for (const KWPoint& corner : {KWPoint{0, 0}, KWPoint{199, 0}, KWPoint{0, 149},
                                  KWPoint{199, 149}, KWPoint{100, 0}, KWPoint{199, 75}})
        EXPECT_EQ(At(surface.get(), corner.x, corner.y), 0u) << corner.x << "," << corner.y;
    EXPECT_EQ(At(surface.get(), 100, 10), kChartWhite);
    EXPECT_EQ(At(surface.get(), p.right, (p.top + p.bottom) / 2), 0u) << "the plot's frame";
    EXPECT_EQ(At(surface.get(), p.left, p.bottom - 6), 0u);
    EXPECT_EQ(At(surface.get(), (p.left + p.right) / 2 + 3, p.bottom - 6), kChartWhite)
        << "between the grid lines";
    EXPECT_GT(CountDark(surface.get(), {1, p.top - 8, p.left - 5, p.bottom + 8}), 20u)
        << "value labels left of the plot";
    EXPECT_EQ(CountDark(surface.get(), {1, p.bottom + 5, 199, 149}), 0u) << "no labels below it";

    const std::vector<Uint32> first = Pixels(surface.get());
    // The surface is not cleared in between. Equal pixels therefore show that a redraw covers the
    // old picture completely and that the layout does not drift from one call to the next.
    chart->RedrawChart(surface.get());
    EXPECT_EQ(Pixels(surface.get()), first) << "a second picture is the same";
}

TEST_F(ChartDraw, AChildChartDrawsThroughItsOwnBufferOntoTheScreen)
{
    KWWinLineGraph* graph = Make<KWWinLineGraph>(120, 60);
    graph->SetSeriesCount(1);
    graph->SetSeriesValues({1, 3, 2}, 0);
    graph->SetSeriesColor(kRed, 0);
    root->AddChild(graph);
    EXPECT_TRUE(graph->GetFlag(kKWWinFlagPixelBuffer));
    ASSERT_NE(graph->GetPixelBuffer(), nullptr) << "a chart always draws into a buffer of its own";
    cIKWContextBitmap* context = nullptr;
    ASSERT_TRUE(KWQuery(graph->GetPixelBuffer(), kKWContextBitmapIID, &context));
    // A successful query hands over a reference. The test needs to know just that the interface is
    // there, so it gives the reference back at once.
    context->Release();
    Frame();
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(119, 59), 0u);
    EXPECT_EQ(Pixel(60, 8), kChartWhite);
    KWRect p;
    graph->GetPlotRect(p);
    EXPECT_GT(p.right, p.left);
    Uint32 red = 0;
    // The value labels and frames are not red, so red pixels inside the plot can come from the
    // series alone.
    for (Sint32 y = p.top; y <= p.bottom; ++y)
        for (Sint32 x = p.left; x <= p.right; ++x)
            red += Pixel(Uint32(x), Uint32(y)) == kRed;
    EXPECT_GT(red, 10u) << "the series reached the screen";
    EXPECT_GT(CountDark(system->screen.get(), {1, p.top - 6, p.left - 5, p.bottom + 6}), 5u)
        << "and so did the value labels, drawn past the buffer's draw context";
    root->DestroyWindow(graph);
}

TEST_F(ChartDraw, LaidOutValuesStayUntilTheClientResetsThem)
{
    KWWinLineGraph* graph = Make<KWWinLineGraph>(200, 150);
    graph->SetSeriesCount(1);
    graph->SetSeriesValues({10, 20, 15}, 0);
    graph->SetTitle(cPXString("Funds"), false);
    graph->RedrawChart(surface.get());
    // The first redraw derives the maximum from 10, 20 and 15. The appended 90 lies far above it,
    // so a maximum worked out again would differ clearly from this one.
    const float max = graph->GetAxisMax(1);
    graph->AppendValues({90}, 0);
    graph->RedrawChart(surface.get());
    EXPECT_FLOAT_EQ(graph->GetAxisMax(1), max) << "filled by the first redraw, kept";
    graph->SetTitleRect({0, 0, 10, 10});
    // The second argument asks for the title to be laid out again. It drops the rectangle set one
    // line earlier, and the next redraw stretches the title to 196, four pixels short of the
    // window's width.
    graph->SetTitle(cPXString("Funds"), true);
    graph->RedrawChart(surface.get());
    EXPECT_EQ(graph->GetTitleRect().right, 196) << "reset: laid out again";
}

TEST_F(ChartDraw, FontsGivenWithoutAColourKeepTheOldOne)
{
    KWWinChart* chart = Make<KWWinChart>(100, 100);
    chart->RedrawChart(surface.get());
    cIKWFont* font = chart->GetTitleFont();
    ASSERT_NE(font, nullptr);
    chart->SetTitleFont(font, 0x00123456);
    chart->SetTitleFont(font, kKWChartNoColor);
    EXPECT_EQ(chart->GetTitleColor(), 0x00123456u);
    KWWinChartText* text = chart->NewTextItem();
    text->SetFont(font, 0x00654321);
    // The font and the colour are handled apart: a null font removes the font, while
    // kKWChartNoColor leaves the text colour as it was.
    text->SetFont(nullptr, kKWChartNoColor);
    EXPECT_EQ(text->textColor, 0x00654321u);
    EXPECT_FALSE(text->font);
}

TEST_F(ChartDraw, ASurfaceRefusingABracketSkipsThatStep)
{
    KWWinChart* chart = Make<KWWinChart>(60, 40);
    cKWRefPtr<cRefusingBitmap> refusing(new cRefusingBitmap);
    ASSERT_TRUE(refusing->Create(60, 40, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
    refusing->Clear(0x00808080, nullptr);
    cKWRefPtr<cKWBitmap> image = Surface(4, 4, kRed);
    // Each entry pairs a lock value with the one call that uses it. The lambdas capture nothing,
    // so they convert to plain function pointers and can stand in a table.
    const struct
    {
        Uint32 bracket;
        bool (*draw)(KWWinChart*, cIKWBitmap*, cIKWBitmap*);
    } cases[] = {
        {kKWChartLockLine, [](KWWinChart* c, cIKWBitmap* s, cIKWBitmap*)
         { return c->DrawLine(s, 1, 1, 20, 1, 0, 1); }},
        {kKWChartLockFrame,
         [](KWWinChart* c, cIKWBitmap* s, cIKWBitmap*) {
             return c->DrawFrame(s, {2, 2, 9, 9}, 0, 1);
         }},
        {kKWChartLockFill,
         [](KWWinChart* c, cIKWBitmap* s, cIKWBitmap*) {
             return c->FillRect(s, 0, {2, 2, 9, 9});
         }},
        {kKWChartLockCopy,
         [](KWWinChart* c, cIKWBitmap* s, cIKWBitmap* i) {
             return c->DrawImage(i, s, {0, 0, 4, 4}, {5, 5, 9, 9});
         }},
    };
    // The cases share one surface, so each accepted call has to change what the earlier ones left:
    // the frame outlines a rectangle, the fill then covers its inside, and the red image goes over
    // part of that. Refusing first and allowing afterwards shows that the lock alone made the
    // difference.
    for (const auto& c : cases)
    {
        refusing->refused = {c.bracket};
        const std::vector<Uint32> before = Pixels(refusing.get());
        EXPECT_FALSE(c.draw(chart, refusing.get(), image.get())) << std::hex << c.bracket;
        EXPECT_EQ(Pixels(refusing.get()), before) << std::hex << c.bracket;
        refusing->refused.clear();
        EXPECT_TRUE(c.draw(chart, refusing.get(), image.get())) << std::hex << c.bracket;
        EXPECT_NE(Pixels(refusing.get()), before) << std::hex << c.bracket;
    }
    refusing->Clear(0x00808080, nullptr);
    refusing->refuseAll = true;
    const std::vector<Uint32> before = Pixels(refusing.get());
    chart->RedrawChart(refusing.get());
    EXPECT_EQ(Pixels(refusing.get()), before) << "nothing opened, nothing drawn";
}

TEST_F(ChartDraw, TheVerticalTitleTurnsWithItsOrientationAndLeavesNoKeyColour)
{
    // Here upright means that the ink is wider than it is high. Orientations 0 and 2 keep the line
    // of text level, while 1 and 3 turn it by a quarter.
    const struct
    {
        Sint32 orientation;
        bool upright;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}};
    for (const auto& c : cases)
    {
        KWWinChart* chart = Make<KWWinChart>(200, 150);
        chart->SetAxisTitle(1, cPXString("Funds"), true);
        chart->SetAxisTitleOrientation(1, c.orientation);
        chart->RedrawChart(surface.get());
        // The font is fetched after a first redraw and set again in blue, so that the title's ink
        // can be told from the black labels. Clearing the surface removes the black title of the
        // first picture.
        chart->SetAxisTitleFont(1, chart->GetAxisTitleFont(1), kBlue);
        surface->Clear(0x00808080, nullptr);
        chart->RedrawChart(surface.get());
        EXPECT_EQ(chart->GetKeyColor(), kMagenta) << "the display's magenta";
        const KWRect ink = ColorBox(surface.get(), kBlue);
        ASSERT_LT(ink.left, ink.right) << c.orientation;
        const Sint32 w = ink.right - ink.left, h = ink.bottom - ink.top;
        EXPECT_EQ(w > h, c.upright) << c.orientation << ": " << w << " x " << h;
        KWRect p;
        chart->GetPlotRect(p);
        EXPECT_LT(ink.right, p.left - 10) << "left of the value labels";
        // Magenta is the key colour that marks pixels to be left out when the turned title is
        // copied. A single magenta pixel on the surface would mean that background was copied
        // along with the letters.
        EXPECT_EQ(CountColor(surface.get(), {0, 0, 200, 150}, kMagenta), 0u) << c.orientation;
    }
}

TEST_F(ChartDraw, ATitleBoxReachingPastTheWindowIsCutToTheSurface)
{
    KWWinChart* chart = Make<KWWinChart>(200, 150);
    chart->SetAxisTitle(1, cPXString("A long title for the funds of the whole city, year by year"),
                        true);
    chart->SetAxisTitleOrientation(1, 1);
    // The box is 40 wide and 440 high and starts 400 pixels above the window, so most of it has no
    // surface below it. The copy has to skip those rows and the ten columns left of 0 while still
    // drawing the rest.
    chart->SetAxisTitleRect(1, {-10, -400, 30, 40});
    chart->RedrawChart(surface.get());
    chart->SetAxisTitleFont(1, chart->GetAxisTitleFont(1), kBlue);
    chart->RedrawChart(surface.get());
    const KWRect ink = ColorBox(surface.get(), kBlue);
    ASSERT_LT(ink.left, ink.right) << "what lies on the surface is drawn";
    EXPECT_EQ(ink.left, 0) << "cut at the left edge";
    EXPECT_EQ(ink.top, 0) << "and at the top";
    // The box ends at 40; four more pixels are allowed below it.
    EXPECT_LE(ink.bottom, 44);
}

TEST_F(ChartDraw, TheRotatedCopyTurnsSkipsTheKeyAndStaysOnTheTarget)
{
    cKWRefPtr<cKWBitmap> source = Surface(3, 2);
    Uint32 v = 1;
    for (Uint32 y = 0; y < 2; ++y)
        for (Uint32 x = 0; x < 3; ++x)
            source->SetPixel(x, y, v++);
    // The pixel in the middle of the second row becomes the key. The targets are filled with 9, so
    // a 9 in the expected rows marks the place where the key was skipped.
    source->SetColorKey(5);
    const struct
    {
        Sint32 angle;
        std::vector<std::vector<Uint32>> rows;
    } cases[] = {
        {0, {{1, 2, 3}, {4, 9, 6}}},     {90, {{3, 6}, {2, 9}, {1, 4}}},
        {180, {{6, 9, 4}, {3, 2, 1}}},   {270, {{4, 1}, {9, 2}, {6, 3}}},
        {450, {{3, 6}, {2, 9}, {1, 4}}}, {45, {{1, 2, 3}, {4, 9, 6}}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cKWBitmap> target = Surface(5, 5, 9);
        ASSERT_TRUE(KWChartRotatedCopy(source.get(), target.get(), 1, 1, c.angle));
        for (size_t y = 0; y < c.rows.size(); ++y)
            for (size_t x = 0; x < c.rows[y].size(); ++x)
                EXPECT_EQ(target->GetPixel(Uint32(x + 1), Uint32(y + 1)), c.rows[y][x])
                    << c.angle << " at " << x << "," << y;
        EXPECT_EQ(target->GetPixel(0, 0), 9u);
    }
    cKWRefPtr<cKWBitmap> small = Surface(2, 2, 9);
    // Turned by 90 degrees the picture is two wide and three high. Placed at -1, 1 it loses its
    // left column, and of the column 6, 9, 4 just the 6 lands on the target, at 0, 1.
    EXPECT_TRUE(KWChartRotatedCopy(source.get(), small.get(), -1, 1, 90));
    EXPECT_EQ(small->GetPixel(0, 1), 6u) << "the column left of the target is cut off";
    EXPECT_EQ(small->GetPixel(0, 0), 9u);
    cKWRefPtr<cKWBitmap> shallow(new cKWBitmap);
    shallow->Create(4, 4, cKWPixelFormat(kKWPixelFormat_R5G6B5));
    EXPECT_FALSE(KWChartRotatedCopy(source.get(), shallow.get(), 0, 0, 90)) << "the depths differ";
}

TEST_F(ChartDraw, ShadingDarkensKeepsAndLightensEachChannel)
{
    // The expected values fit this rule: below 125 a channel becomes c * shade / 128, from 125 to
    // 131 it is kept, and from 132 on it gains (255 - c) * (shade - 128) / 128, rounded down. For
    // 0x80, shade 64 gives 0x40 and shade 200 gives 128 + 71 = 199, which is 0xc7.
    const struct
    {
        Uint8 shade;
        Uint32 pixel;
    } cases[] = {
        {64, 0x402010},  {124, 0x7c3e1f}, {125, 0x804020}, {131, 0x804020},
        {132, 0x834526}, {200, 0xc7ab9d}, {0, 0x000000},
    };
    for (const Uint32 format : {kKWPixelFormat_X8R8G8B8, kKWPixelFormat_A8R8G8B8})
        for (const auto& c : cases)
        {
            cKWRefPtr<cKWBitmap> target(new cKWBitmap);
            ASSERT_TRUE(target->Create(3, 3, cKWPixelFormat(format)));
            target->Clear(target->MakeColor(0x80, 0x40, 0x20), nullptr);
            cKWRefPtr<cKWBitmap> shade(new cKWBitmap);
            ASSERT_TRUE(shade->Create(2, 2, cKWPixelFormat(kKWPixelFormat_A8)));
            shade->Clear(c.shade, nullptr);
            // The two by two shade is placed at 1, 1 and covers the lower right part of the
            // target, so pixel 0, 0 has to keep its colour. The comparisons mask the top byte
            // because one of the formats carries alpha there.
            ASSERT_TRUE(KWChartShade(target.get(), shade.get(), 1, 1));
            EXPECT_EQ(target->GetPixel(1, 1) & 0xffffff, c.pixel) << int(c.shade);
            EXPECT_EQ(target->GetPixel(2, 2) & 0xffffff, c.pixel) << int(c.shade);
            EXPECT_EQ(target->GetPixel(0, 0) & 0xffffff, 0x804020u) << "outside the picture";
        }
    cKWRefPtr<cKWBitmap> wide(new cKWBitmap);
    wide->Create(2, 2, cKWPixelFormat(kKWPixelFormat_R5G6B5));
    wide->Clear(wide->MakeColor(0x80, 0x40, 0x20), nullptr);
    cKWRefPtr<cKWBitmap> shade(new cKWBitmap);
    shade->Create(2, 2, cKWPixelFormat(kKWPixelFormat_A8));
    shade->Clear(64, nullptr);
    ASSERT_TRUE(KWChartShade(wide.get(), shade.get(), 0, 0));
    Uint8 r = 0, g = 0, b = 0;
    wide->SplitColor(wide->GetPixel(1, 1), r, g, b);
    // A 16-bit pixel stores red and blue in five bits, in steps of about 8, so the result is
    // compared with that tolerance.
    EXPECT_NEAR(r, 0x40, 8);
    EXPECT_NEAR(g, 0x20, 8);
}

TEST_F(ChartDraw, ItemsPaintOverTheChartAndDieWithIt)
{
    KWWinChart* chart = Bare(100, 100);
    chart->SetPlotRect({10, 10, 90, 90});
    KWWinChartRect* box = chart->NewRectItem();
    box->rect = {20, 20, 40, 40};
    KWWinChartText* text = chart->NewTextItem();
    text->rect = {50, 50, 95, 75};
    text->text = cPXString("Hi");
    text->frame = true;
    text->fill = true;
    text->fillColor = kGreen;
    KWWinChartArrow* arrow = chart->NewArrowItem();
    // Both ends are equal, which leaves the head without a direction. Drawing then moves the end
    // one pixel to the right and changes the item itself, as the later check of to.x shows.
    arrow->from = arrow->to = KWPoint{5, 95};
    KWWinChartLine* line = chart->NewLineItem();
    line->from = {60, 5};
    line->to = {80, 5};
    line->color = kBlue;
    cKWRefPtr<cKWBitmap> red = Surface(3, 3, kRed);
    // The picture's place counts from the plot's top left corner: 10 + 2 and 10 + 3 put it at 12,
    // 13. When the plot moves to 30, 20 the same offsets give 32, 23.
    KWWinChartImage* picture = chart->NewImageItem();
    picture->SetImage(red.get());
    picture->x = 2;
    picture->y = 3;
    picture->relativeToPlot = true;
    bool deleted = false;
    chart->AddItem(new cNotedItem(&deleted));

    cKWRefPtr<cKWBitmap> s = Surface(100, 100);
    chart->RedrawChart(s.get());
    // The right and bottom edges belong to the outline, so pixel 40, 40 is drawn and column 41 is
    // the first one outside.
    for (const KWPoint& edge : {KWPoint{20, 20}, KWPoint{40, 40}, KWPoint{40, 30}, KWPoint{30, 20}})
        EXPECT_EQ(At(s.get(), edge.x, edge.y), 0u) << edge.x << "," << edge.y;
    EXPECT_EQ(At(s.get(), 30, 30), kChartWhite) << "a rectangle is not filled by default";
    EXPECT_EQ(At(s.get(), 41, 30), kChartWhite) << "one pixel wide";
    EXPECT_EQ(CountDark(s.get(), {52, 52, 94, 74}), 0u) << "no font: box only";
    EXPECT_EQ(At(s.get(), 60, 60), kGreen);
    EXPECT_EQ(At(s.get(), 50, 60), 0u);
    EXPECT_EQ(arrow->to.x, 6) << "a head needs a direction";
    EXPECT_EQ(At(s.get(), 6, 95), 0u);
    EXPECT_EQ(At(s.get(), 70, 5), kBlue);
    EXPECT_EQ(At(s.get(), 12, 13), kRed) << "placed from the plot's corner";

    // Prepare gives the item its default font of size 12. The redraw above ran without it and drew
    // the box but no letters.
    EXPECT_TRUE(text->Prepare());
    EXPECT_EQ(text->font->GetSize(), 12u);
    chart->SetPlotRect({30, 20, 90, 90});
    chart->RedrawChart(s.get());
    EXPECT_GT(CountDark(s.get(), {52, 52, 94, 74}), 5u) << "the text in the default font";
    EXPECT_EQ(At(s.get(), 32, 23), kRed) << "the picture follows the plot";
    EXPECT_NE(At(s.get(), 12, 13), kRed);

    // Shutdown destroys the items while the chart object is still there to be asked. It also runs
    // before the local flag goes out of scope, so the item's destructor writes to a live variable.
    chart->Shutdown();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(chart->GetItems().empty());
}

TEST_F(ChartDraw, ALineGraphJoinsItsValuesAndMarksEachOne)
{
    KWWinLineGraph* graph = Make<KWWinLineGraph>(200, 150);
    graph->SetSeriesCount(2);
    graph->SetSeriesValues({10, 20, 15, 12}, 0);
    graph->SetSeriesValues({5, 5}, 1);
    graph->SetSeriesColor(kRed, 0);
    graph->SetSeriesColor(kGreen, 1);
    graph->RedrawChart(surface.get());
    KWRect p;
    graph->GetPlotRect(p);
    const Sint32 w = p.right - p.left;
    EXPECT_EQ(graph->CategoryToPixel(0), p.left);
    // Four values leave three gaps, so the second one sits a third of the way across. The longest
    // series sets the number of categories; the green one has two values and ends at category 1.
    EXPECT_EQ(graph->CategoryToPixel(1), p.left + w / 3);
    EXPECT_EQ(graph->CategoryToPixel(3), p.right);
    ASSERT_NE(graph->GetMarkerFont(), nullptr);
    for (Sint32 i = 0; i < 4; ++i)
    {
        const KWPoint at{graph->CategoryToPixel(i),
                         graph->ValueToPixel(1, graph->GetValues()[0][size_t(i)], true)};
        EXPECT_GT(CountColor(surface.get(), Around(at, 6), kRed), 8u) << "marker " << i;
    }
    const Sint32 y5 = graph->ValueToPixel(1, 5, true);
    EXPECT_GT(CountColor(surface.get(), Around({graph->CategoryToPixel(1), y5}, 6), kGreen), 8u);
    EXPECT_EQ(CountColor(surface.get(), Around({graph->CategoryToPixel(2), y5}, 6), kGreen), 0u)
        << "the short series stops at its own end";
    const Sint32 midX = (graph->CategoryToPixel(0) + graph->CategoryToPixel(1)) / 2;
    // The value 15 lies halfway between 10 and 20, so the line must cross this point. The reach of
    // 1 in the count allows for rounding to whole pixels.
    const Sint32 midY = graph->ValueToPixel(1, 15, true);
    EXPECT_GT(CountColor(surface.get(), Around({midX, midY}, 1), kRed), 0u) << "the segment";
    // The sum is 146, four pixels above the bottom of the 150 pixel high window.
    EXPECT_EQ(p.bottom, 150 - 4 - 0 - 4 + 4) << "no ticks below: no room kept for them";
    EXPECT_EQ(CountDark(surface.get(), {p.left + 1, p.bottom + 1, p.right, 149}), 0u)
        << "no category ticks by default";
}

TEST_F(ChartDraw, ASingleValueSitsOnTheLeftEdgeWithoutALine)
{
    KWWinLineGraph* graph = Make<KWWinLineGraph>(200, 150);
    graph->SetSeriesCount(1);
    graph->SetSeriesValues({10}, 0);
    graph->SetSeriesColor(kRed, 0);
    graph->RedrawChart(surface.get());
    KWRect p;
    graph->GetPlotRect(p);
    const KWRect ink = ColorBox(surface.get(), kRed);
    // One category leaves no gap to divide the width by, so the point falls on the plot's left
    // edge. The marker is centred there and reaches over the edge.
    EXPECT_LE(ink.left, p.left);
    EXPECT_LT(ink.right, p.left + 10) << "only the marker";
}

TEST_F(ChartDraw, AnUpturnedLineGraphRunsItsCategoriesFromTheBottom)
{
    KWWinLineGraph* graph = Make<KWWinLineGraph>(200, 150);
    // In this orientation the axes trade roles: categories run up the vertical axis and values go
    // through axis 0, so the points below combine ValueToPixel(0, ...) with the plot's bottom and
    // top.
    graph->SetOrientation(1);
    graph->SetSeriesCount(1);
    graph->SetSeriesValues({10, 20, 15}, 0);
    graph->SetSeriesColor(kRed, 0);
    graph->RedrawChart(surface.get());
    KWRect p;
    graph->GetPlotRect(p);
    EXPECT_EQ(graph->CategoryToPixel(0), p.bottom);
    EXPECT_EQ(graph->CategoryToPixel(2), p.top);
    const KWPoint first{graph->ValueToPixel(0, 10, true), p.bottom};
    const KWPoint last{graph->ValueToPixel(0, 15, true), p.top};
    EXPECT_GT(CountColor(surface.get(), Around(first, 6), kRed), 4u);
    EXPECT_GT(CountColor(surface.get(), Around(last, 6), kRed), 4u);
    EXPECT_GT(first.x, p.left + 20) << "values run to the right";
}

TEST_F(ChartDraw, StackedBarsTouchAndSideBySideBarsKeepTheirSlots)
{
    cKWRefPtr<cKWBitmap> big = Surface(400, 300);
    KWWinBarGraph* stacked = Make<KWWinBarGraph>(400, 300);
    stacked->SetPlotRect({50, 20, 350, 250});
    stacked->SetSeriesCount(2);
    stacked->SetSeriesValues({1, 2, 3}, 0);
    stacked->SetSeriesValues({2, 2, 2}, 1);
    stacked->SetBarFillColor(kRed, 0);
    stacked->SetBarFillColor(kBlue, 1);
    stacked->RedrawChart(big.get());
    KWRect low, high;
    ASSERT_TRUE(stacked->GetBarRect(0, 0, low));
    ASSERT_TRUE(stacked->GetBarRect(0, 1, high));
    // These numbers fit a plot 300 wide in which three bars take 75 each and the remaining 75 is
    // split into four gaps of 18.75. The first bar starts at 50 + 18.75, cut to 68, and is 75
    // wide.
    EXPECT_EQ(low.left, 50 + 18);
    EXPECT_EQ(low.right, 50 + 18 + 75);
    EXPECT_EQ(low.bottom, 250);
    EXPECT_EQ(high.bottom, low.top) << "stacked on each other";
    EXPECT_EQ(At(big.get(), (low.left + low.right) / 2, (low.top + low.bottom) / 2), kRed);
    EXPECT_EQ(At(big.get(), (high.left + high.right) / 2, (high.top + high.bottom) / 2), kBlue);
    EXPECT_EQ(At(big.get(), low.left, (low.top + low.bottom) / 2), 0u) << "outlined";

    big->Clear(0x00808080, nullptr);
    KWWinBarGraph* side = Make<KWWinBarGraph>(400, 300);
    side->SetPlotRect({50, 20, 350, 250});
    // Stacking 1 puts the series next to each other, so the two share the 75 pixels of a category.
    // The second category starts at 50 + 2 * 18.75 + 75 = 162.5, cut to 162, and its second bar
    // half a width later at 200.
    side->SetStacking(1);
    side->SetSeriesCount(2);
    side->SetSeriesValues({1, 0, 3}, 0);
    side->SetSeriesValues({2, 2, 2}, 1);
    side->SetBarFillColor(kRed, 0);
    side->SetBarFillColor(kBlue, 1);
    side->RedrawChart(big.get());
    EXPECT_EQ(side->GetBarStart(1, 0), 162);
    EXPECT_EQ(side->GetBarStart(1, 1), 200);
    KWRect second;
    ASSERT_TRUE(side->GetBarRect(1, 1, second));
    EXPECT_EQ(At(big.get(), (second.left + second.right) / 2, (second.top + second.bottom) / 2),
              kBlue)
        << "the bar beside an empty slot stays in place";
    const Sint32 emptyX = side->GetBarCenter(1, 0);
    // The value 0 draws no bar, yet its slot is kept. The strip is ten pixels wide around the
    // centre of that slot, so it stays clear of the neighbouring bar.
    EXPECT_EQ(CountColor(big.get(), {emptyX - 5, 20, emptyX + 5, 250}, kRed), 0u);
}

TEST_F(ChartDraw, ImageBarsRepeatTheirPictureWithoutAnOutline)
{
    cKWRefPtr<cKWBitmap> big = Surface(400, 300);
    cKWRefPtr<cKWBitmap> tile = Surface(2, 2, kGreen);
    // The tile becomes a small chequerboard, green at its corner. Two pixels to the right and down
    // the pattern starts again, which shows that it is repeated from the bar's own corner and not
    // stretched over the bar.
    tile->SetPixel(1, 0, kRed);
    tile->SetPixel(0, 1, kRed);
    KWWinBarGraph* graph = Make<KWWinBarGraph>(400, 300);
    graph->SetPlotRect({50, 20, 350, 250});
    graph->SetSeriesCount(1);
    graph->SetSeriesValues({3, 4}, 0);
    graph->SetBarImage(tile.get(), 0);
    graph->RedrawChart(big.get());
    KWRect bar;
    ASSERT_TRUE(graph->GetBarRect(1, 0, bar));
    EXPECT_EQ(At(big.get(), bar.left, bar.top), kGreen) << "the tile's corner, no frame";
    EXPECT_EQ(At(big.get(), bar.left + 1, bar.top), kRed);
    EXPECT_EQ(At(big.get(), bar.left + 2, bar.top + 2), kGreen);
    EXPECT_EQ(At(big.get(), bar.left + 3, bar.top + 2), kRed);
}

TEST_F(ChartDraw, HitTestsNameTheBarUnderThePoint)
{
    KWWinBarGraph* graph = Make<KWWinBarGraph>(400, 300);
    graph->SetPlotRect({50, 20, 350, 250});
    graph->SetStacking(1);
    graph->SetSeriesCount(2);
    graph->SetSeriesValues({1, 2, 3}, 0);
    graph->SetSeriesValues({2, 2, 2}, 1);
    cKWRefPtr<cKWBitmap> big = Surface(400, 300);
    graph->RedrawChart(big.get());
    KWRect bar;
    ASSERT_TRUE(graph->GetBarRect(2, 1, bar));
    Uint32 code = 0;
    // The chart is drawn before the hit test, so the bar rectangle and the test use the same
    // layout. Two pixels above the bottom is inside the bar whatever its height.
    ASSERT_TRUE(graph->HitTest({(bar.left + bar.right) / 2, bar.bottom - 2}, code));
    EXPECT_EQ(code, kKWChartHitBar);
    KWBarHitInfo info;
    std::memcpy(&info, graph->GetHitInfo(), sizeof info);
    EXPECT_EQ(info.series, 1u);
    EXPECT_EQ(info.category, 2u);
    // The block is filled with a known byte and the code set to 7 so that a miss can be seen to
    // leave both untouched. A caller may therefore not read them after a false result.
    std::memset(graph->GetHitInfo(), 0x5a, sizeof info);
    code = 7;
    EXPECT_FALSE(graph->HitTest({bar.left + 1, 25}, code)) << "above the bar";
    EXPECT_EQ(code, 7u);
    const auto* bytes = static_cast<const Uint8*>(graph->GetHitInfo());
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof info, [](Uint8 b) { return b == 0x5a; }));
    KWRect category;
    ASSERT_TRUE(graph->GetCategoryRect(2, category));
    // A category spans its bars from the first series to the last, so its right edge is that of
    // series 1. Index 3 is one past the last category and is turned down.
    EXPECT_EQ(category.right, bar.right);
    EXPECT_FALSE(graph->GetCategoryRect(3, category));
}

TEST_F(ChartDraw, AnXYGraphJoinsItsPointsOnlyWithAMarkerFont)
{
    KWWinXYGraph* graph = Make<KWWinXYGraph>(200, 150);
    graph->SetSeriesCount(1);
    graph->SetSeriesPoints({{0, 0}, {10, 5}, {20, 20}}, 0);
    graph->SetSeriesColor(kRed, 0);
    graph->SetConnectPoints(true, -1);
    graph->RedrawChart(surface.get());
    const auto pixel = [&](float x, float y) {
        return KWPoint{graph->ValueToPixel(0, x, true), graph->ValueToPixel(1, y, true)};
    };
    for (const KWPoint& at : {pixel(0, 0), pixel(10, 5), pixel(20, 20)})
        EXPECT_GT(CountColor(surface.get(), Around(at, 6), kRed), 6u);
    // The point 15, 12.5 is the middle of the segment from 10, 5 to 20, 20, away from both
    // markers, so red here comes from the joining line.
    EXPECT_GT(CountColor(surface.get(), Around(pixel(15, 12.5f), 1), kRed), 0u) << "joined";

    graph->SetMarkerFont(nullptr, kKWChartNoColor);
    // A fresh surface keeps the red of the first picture out of the count.
    cKWRefPtr<cKWBitmap> again = Surface(200, 150);
    graph->RedrawChart(again.get());
    EXPECT_EQ(CountColor(again.get(), {0, 0, 200, 150}, kRed), 0u) << "lines need markers too";
}

class PieDraw : public ChartDraw
{
protected:
    KWWinPieChart* Pie(const std::vector<float>& values)
    {
        KWWinPieChart* pie = Make<KWWinPieChart>(120, 120);
        pie->SetPlotRect({10, 10, 110, 110});
        // An index of -1 appends a slice. The colours follow in a second loop because they are set
        // by index, and the slices have to exist by then.
        for (const float v : values)
            pie->SetSliceValue(v, -1);
        const Uint32 colors[] = {kRed, kGreen, kBlue};
        for (size_t i = 0; i < values.size(); ++i)
            pie->SetSliceColors(colors[i % 3], Sint32(i), kChartWhite);
        return pie;
    }
    cKWRefPtr<cKWBitmap> disc = Surface(120, 120, 0);
};

TEST_F(PieDraw, SlicesGoCounterClockwiseFromTheTopWithTheirPercentages)
{
    KWWinPieChart* pie = Pie({1, 1, 2});
    pie->RedrawChart(disc.get());
    const KWRect& r = pie->GetPieRect();
    // The pie is set one pixel inside the plot of 10 to 110, which gives a centre at 60 and a
    // radius of 49.
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.right, 109);
    EXPECT_EQ(r.bottom, 109);
    EXPECT_EQ(At(disc.get(), 55, 25), kRed) << "first quarter: top to left";
    EXPECT_EQ(At(disc.get(), 55, 95), kGreen) << "second quarter: left to bottom";
    EXPECT_EQ(At(disc.get(), 75, 30), kBlue) << "the right half";
    EXPECT_EQ(At(disc.get(), 85, 95), kBlue);
    EXPECT_EQ(At(disc.get(), 60, 11), 0u) << "outline and radius on top";
    // A label sits at 0.6 of the way from the centre to the rim in the middle of its slice. For
    // the right half that is 60 + 0.6 * 49 = 89.4, cut to 89.
    const struct
    {
        Sint32 slice;
        KWPoint seed;
    } labels[] = {{0, {40, 40}}, {1, {40, 80}}, {2, {89, 60}}};
    for (const auto& l : labels)
    {
        KWPoint seed;
        pie->GetSliceLabelPoint(l.slice, seed);
        EXPECT_EQ(seed.x, l.seed.x) << l.slice;
        EXPECT_EQ(seed.y, l.seed.y) << l.slice;
        EXPECT_GT(CountColor(disc.get(), Around(seed, 6), kChartWhite), 5u) << "label " << l.slice;
    }
}

TEST_F(PieDraw, NarrowSlicesCarryTheirLabelOutAndTheThresholdDropsIt)
{
    KWWinPieChart* pie = Pie({1, 19});
    pie->SetLabelThreshold(10);
    pie->RedrawChart(disc.get());
    KWPoint narrow, wide;
    pie->GetSliceLabelPoint(0, narrow);
    pie->GetSliceLabelPoint(1, wide);
    KWPoint centre, rim;
    // The narrow slice covers the first 5 percent of the circle, so its middle is at 0.025. Its
    // label goes to 0.8 of the radius, where the slice is wider. The position is still reported
    // when the threshold keeps the label from being drawn.
    pie->GetPiePoint(0.025f, centre, rim);
    EXPECT_EQ(narrow.x, centre.x + Sint32(0.8 * (rim.x - centre.x)));
    EXPECT_EQ(CountColor(disc.get(), Around(narrow, 4), kChartWhite), 0u) << "5% is below 10%";
    EXPECT_GT(CountColor(disc.get(), Around(wide, 6), kChartWhite), 5u);
}

TEST_F(PieDraw, DiscPicturesPlaceTheImagePieAndItsShadingShows)
{
    cKWRefPtr<cKWBitmap> picture = Surface(100, 50, 0);
    // The white area on black is what the chart reads as the disc, so its corners 10, 5 and 90, 45
    // come back as the disc box.
    picture->FillRect(kChartWhite, 10, 5, 90, 45, nullptr);
    cKWRefPtr<cKWBitmap> shade(new cKWBitmap);
    ASSERT_TRUE(shade->Create(100, 60, cKWPixelFormat(kKWPixelFormat_A8)));
    shade->Clear(64, nullptr);
    KWWinPieChart* pie = Make<KWWinPieChart>(120, 120);
    pie->SetPlotRect({10, 10, 110, 110});
    pie->SetImages(shade.get(), picture.get());
    EXPECT_EQ(pie->GetMode(), 1);
    EXPECT_EQ(pie->GetDiscBox().left, 10);
    EXPECT_EQ(pie->GetDiscBox().top, 5);
    EXPECT_EQ(pie->GetDiscBox().right, 90);
    EXPECT_EQ(pie->GetDiscBox().bottom, 45);
    // The shade picture is 60 high and the disc ends at 45; the 15 rows left are the height of the
    // side wall. The pie is placed by adding the disc box to the plot's corner: 10 + 10 and 10 +
    // 5.
    EXPECT_EQ(pie->GetDepth(), 15);
    EXPECT_EQ(pie->GetPieRect().left, 20);
    EXPECT_EQ(pie->GetPieRect().top, 15);
    pie->SetPlotRect({0, 0, 120, 120});
    EXPECT_EQ(pie->GetPieRect().left, 10) << "the disc follows the plot";
    pie->SetPlotRect({10, 10, 110, 110});
    pie->SetBackgroundColor(0x808080);
    pie->SetSliceValue(1, -1);
    pie->SetSliceColors(kRed, 0, kChartWhite);
    cKWRefPtr<cKWBitmap> target = Surface(120, 120);
    pie->RedrawChart(target.get());
    // Shade 64 halves each channel, so 255 becomes 127, or 0x7f, and the grey 0x80 becomes 0x40.
    // The face ends at row 55 and the wall at 70, so row 62 is wall. The shade covers rows 10 to
    // 69, so row 100 keeps its grey.
    EXPECT_EQ(At(target.get(), 40, 30), 0x7f0000u) << "red, darkened to half by the shade";
    EXPECT_EQ(At(target.get(), 60, 62), 0x7f0000u) << "the side wall below the face";
    EXPECT_EQ(At(target.get(), 12, 65), 0x404040u) << "the shade lies over the plot";
    EXPECT_EQ(At(target.get(), 60, 100), 0x808080u) << "and ends with its picture";
}

} // namespace

namespace
{

class ChartEdges : public cChartWorld
{
protected:
    cKWRefPtr<cKWBitmap> surface = Surface(200, 150);
};

TEST_F(ChartEdges, TheLastHorizontalLabelMayPassTheRangeByAQuarterStep)
{
    const struct
    {
        float step, last;
        // The range ends at 10. With step 3.4 the last label is at 10.2, which is 0.2 over and
        // within a quarter step of 0.85. With step 4 it would be at 12, which is 2 over and more
        // than the 1 allowed.
        bool drawn;
    } cases[] = {{3.4f, 10.2f, true}, {4.0f, 12.0f, false}, {2.5f, 10.0f, true}};
    for (const auto& c : cases)
    {
        KWWinChart* chart = Make<KWWinChart>(200, 150);
        chart->SetPlotRect({20, 20, 150, 100});
        chart->SetAxisMin(0, 0.0f);
        chart->SetAxisMax(0, 10.0f);
        chart->SetMajorStep(0, c.step);
        chart->SetShowTickLabels(0, true);
        surface->Clear(0x00808080, nullptr);
        chart->RedrawChart(surface.get());
        const Sint32 x = chart->ValueToPixel(0, c.last, false);
        EXPECT_EQ(CountDark(surface.get(), {x - 8, 106, x + 9, 125}) > 0, c.drawn) << c.step;
    }
}

TEST_F(ChartEdges, APlotWithoutWidthOrHeightDrawsNoDataTicksOrLabels)
{
    // The first plot has no width and the second no height, so each takes away the span of one
    // axis. Labels are switched on for the horizontal axis too, so both axes have something to
    // leave out.
    for (const KWRect plot : {KWRect{60, 20, 60, 120}, KWRect{30, 70, 180, 70}})
    {
        KWWinLineGraph* graph = Make<KWWinLineGraph>(200, 150);
        graph->SetSeriesCount(1);
        graph->SetSeriesValues({10, 20, 15}, 0);
        graph->SetSeriesColor(kRed, 0);
        graph->SetShowTickLabels(0, true);
        graph->SetPlotRect(plot);
        surface->Clear(0x00808080, nullptr);
        graph->RedrawChart(surface.get());
        EXPECT_EQ(CountColor(surface.get(), {0, 0, 200, 150}, kRed), 0u);
        // The four areas surround the plot and keep a pixel clear of its frame, as well as of the
        // frame around the window.
        const KWRect outside[] = {{1, 1, plot.left - 1, 149},
                                  {plot.right + 2, 1, 199, 149},
                                  {1, 1, 199, plot.top - 1},
                                  {1, plot.bottom + 2, 199, 149}};
        for (const KWRect& area : outside)
            EXPECT_EQ(CountDark(surface.get(), area), 0u) << "only the plot's own frame";
    }
}

TEST_F(ChartEdges, StepsThatCannotAdvanceEndTheGridAndLabelsAtOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // None of these steps can carry a position from 1000 to 2000. Zero stands still, a negative
    // one runs away from the end, NaN fails every comparison, and 1e-30 is lost when added to 1000
    // in a float. A loop that waits to pass the maximum would not end.
    for (const float step : {0.0f, -5.0f, nan, 1e-30f})
    {
        KWWinChart* chart = Make<KWWinChart>(200, 150);
        chart->SetPlotRect({40, 20, 180, 120});
        chart->SetAxisMin(1, 1000.0f);
        chart->SetAxisMax(1, 2000.0f);
        chart->SetMajorStep(1, step);
        chart->SetShowMinorTicks(1, 1);
        chart->SetMinorStep(1, step);
        chart->SetMajorStep(0, step);
        surface->Clear(0x00808080, nullptr);
        chart->RedrawChart(surface.get());
        // The area stops at row 100, above the plot's bottom at 120, so a label for the lowest
        // value falls outside it.
        EXPECT_EQ(CountDark(surface.get(), {1, 1, 30, 100}), 0u)
            << step << ": at most the lowest label";
    }
}

} // namespace

namespace
{

class ChartCategories : public cChartWorld
{
protected:
    cKWRefPtr<cKWBitmap> surface = Surface(300, 200);
};

TEST_F(ChartCategories, CategoryLabelsSitUnderTheirBarsAndPoints)
{
    KWWinBarGraph* bars = Make<KWWinBarGraph>(300, 200);
    bars->SetPlotRect({40, 20, 280, 150});
    bars->SetSeriesCount(1);
    bars->SetSeriesValues({1, 2, 3}, 0);
    bars->SetCategoryLabel(cPXString("Jan"), 0);
    bars->SetCategoryLabel(cPXString("Mar"), 2);
    bars->RedrawChart(surface.get());
    // The band starts just below the plot's bottom at 150, where category labels are drawn.
    // Category 1 gets no text, so its place has to stay empty while the other two keep theirs.
    const KWRect band{40, 151, 281, 175};
    for (Sint32 c = 0; c < 3; ++c)
    {
        KWRect r;
        ASSERT_TRUE(bars->GetCategoryRect(c, r));
        const Sint32 centre = (r.left + r.right) / 2;
        EXPECT_EQ(CountDark(surface.get(), {centre - 12, band.top, centre + 12, band.bottom}) > 0,
                  c != 1)
            << "category " << c;
    }

    surface->Clear(0x00808080, nullptr);
    KWWinLineGraph* line = Make<KWWinLineGraph>(300, 200);
    line->SetPlotRect({40, 20, 280, 150});
    // The bar graph above shows its category labels without this call, while the line graph has
    // them off until they are asked for.
    line->SetShowTickLabels(0, true);
    line->SetSeriesCount(1);
    line->SetSeriesValues({1, 2, 3}, 0);
    line->SetSeriesColor(kRed, 0);
    line->SetCategoryLabel(cPXString("Jan"), 0);
    line->SetCategoryLabel(cPXString("Dec"), 2);
    line->RedrawChart(surface.get());
    // The outer points lie on the plot's edges, so a label centred on them would stick out by half
    // its width. The labels are moved inwards instead, and the strip right of column 282 stays
    // empty.
    const KWRect first = {40, 151, 80, 175};
    const KWRect middle = {140, 151, 180, 175};
    const KWRect last = {240, 151, 281, 175};
    EXPECT_GT(CountDark(surface.get(), first), 0u) << "pushed inside the plot's left edge";
    EXPECT_EQ(CountDark(surface.get(), middle), 0u);
    EXPECT_GT(CountDark(surface.get(), last), 0u);
    EXPECT_EQ(CountDark(surface.get(), {282, 151, 299, 175}), 0u) << "and its right edge";
}

TEST_F(ChartCategories, ValuesThatAreNoNumbersAreLeftOutOfThePicture)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    KWWinLineGraph* line = Make<KWWinLineGraph>(300, 200);
    line->SetPlotRect({40, 20, 280, 150});
    line->SetSeriesCount(1);
    // The value that is no number keeps its category, so four categories stand 80 pixels apart.
    // Both segments that touch it are dropped, while the one between the two 20s remains and is
    // level, so a single pixel is enough to find it.
    line->SetSeriesValues({10, nan, 20, 20}, 0);
    line->SetSeriesColor(kRed, 0);
    line->RedrawChart(surface.get());
    const Sint32 x1 = line->CategoryToPixel(1);
    EXPECT_EQ(CountColor(surface.get(), {x1 - 8, 20, x1 + 9, 151}, kRed), 0u)
        << "no marker and no segment through it";
    const Sint32 x3 = line->CategoryToPixel(3);
    const Sint32 y20 = line->ValueToPixel(1, 20, true);
    EXPECT_GT(
        CountColor(surface.get(), Around({(line->CategoryToPixel(2) + x3) / 2, y20}, 0), kRed), 0u)
        << "the finite neighbours are still joined";

    surface->Clear(0x00808080, nullptr);
    KWWinPieChart* pie = Make<KWWinPieChart>(120, 120);
    pie->SetPlotRect({10, 10, 110, 110});
    pie->SetSliceValue(1, -1);
    // This slice adds nothing to the total, so the two others get half the circle each. It still
    // takes up index 1, and the blue slice is therefore addressed as 2.
    pie->SetSliceValue(nan, -1);
    pie->SetSliceValue(1, -1);
    pie->SetSliceColors(kRed, 0, kChartWhite);
    pie->SetSliceColors(kGreen, 1, kChartWhite);
    pie->SetSliceColors(kBlue, 2, kChartWhite);
    pie->RedrawChart(surface.get());
    EXPECT_EQ(At(surface.get(), 40, 60), kRed) << "the first half, top to bottom on the left";
    EXPECT_EQ(At(surface.get(), 80, 60), kBlue) << "the second on the right";
}

} // namespace

namespace
{

class ChartMarkers : public cChartWorld
{
};

TEST_F(ChartMarkers, EachValueShowsTheSeriesGlyphCentredOnIt)
{
    for (const char glyph : {'A', 'x'})
    {
        cKWRefPtr<cKWBitmap> drawn = Surface(200, 150);
        KWWinLineGraph* graph = Make<KWWinLineGraph>(200, 150);
        graph->SetSeriesCount(1);
        graph->SetSeriesValues({10, 20}, 0);
        // The markers stay on and the joining line is switched off, since red from a line inside
        // the compared box would not match the glyph drawn on its own.
        graph->SetSeriesVisibility(true, false, -1);
        graph->SetSeriesColor(kRed, 0);
        // 'A' is left unset on purpose of the comparison: the first series has to show it by
        // default, while 'x' goes through SetMarkerGlyph.
        if (glyph != 'A')
            graph->SetMarkerGlyph(glyph, 0);
        graph->RedrawChart(drawn.get());

        cIKWFont* font = graph->GetMarkerFont();
        ASSERT_NE(font, nullptr);
        cKWRefPtr<cKWBitmap> expected = Surface(200, 150);
        const cPXString text(std::string(1, glyph).c_str());
        const Sint32 w = KWChartTextWidth(font, text), h = KWChartFontHeight(font);
        const KWPoint at{graph->CategoryToPixel(1), graph->ValueToPixel(1, 20, true)};
        // The reference glyph is placed by taking half the text width and half the font height
        // from the value's position. Both halves are whole numbers, so odd sizes round the same
        // way the chart has to.
        KWChartDrawTextAt(font, expected.get(), at.x - w / 2, at.y - h / 2, text, kRed);
        const KWRect box = Around(at, 12);
        for (Sint32 y = box.top; y < box.bottom; ++y)
            for (Sint32 x = box.left; x < box.right; ++x)
                ASSERT_EQ(At(drawn.get(), x, y) == kRed, At(expected.get(), x, y) == kRed)
                    << glyph << " at " << x << "," << y;
        EXPECT_GT(CountColor(drawn.get(), box, kRed), 5u) << glyph;
    }
}

} // namespace

namespace
{

class ChartInput : public cChartWorld
{
};

TEST_F(ChartInput, TheLeftButtonHoldsTheMouseUntilItIsReleased)
{
    KWWinChart* chart = Make<KWWinChart>(100, 80);
    root->AddChild(chart);
    // The press takes the capture, a move leaves it alone, and the release gives it up. Each
    // handler returns true even when it changes nothing, so the event counts as handled.
    EXPECT_TRUE(chart->OnMouseDownL(5, 5, 0));
    EXPECT_EQ(manager.GetCapture(), chart);
    EXPECT_TRUE(chart->OnMouseMove(9, 9, 0)) << "taken, with no further effect";
    EXPECT_EQ(manager.GetCapture(), chart);
    EXPECT_TRUE(chart->OnMouseUpL(9, 9, 0));
    EXPECT_EQ(manager.GetCapture(), nullptr);
    EXPECT_TRUE(chart->OnMouseUpL(9, 9, 0)) << "nothing held: nothing to release";
    root->DestroyWindow(chart);
}

} // namespace

namespace
{

class ChartOrder : public cChartWorld
{
};

TEST_F(ChartOrder, ItemsCoverTheDataAndTitlesCoverTheItems)
{
    cKWRefPtr<cKWBitmap> s = Surface(200, 150);
    KWWinLineGraph* graph = Make<KWWinLineGraph>(200, 150);
    graph->SetSeriesCount(1);
    graph->SetSeriesValues({10, 20, 15}, 0);
    graph->SetSeriesColor(kGreen, 0);
    graph->SetTitle(cPXString("Funds"), true);
    graph->RedrawChart(s.get());
    // This shows that the series was visible before the cover was added; without it, the later
    // count of zero green pixels would prove nothing.
    ASSERT_GT(CountColor(s.get(), {0, 0, 200, 150}, kGreen), 20u);
    graph->SetTitleFont(graph->GetTitleFont(), kBlue);
    KWWinChartRect* cover = graph->NewRectItem();
    // The filled rectangle reaches over the entire window. Data drawn after it would leave green
    // pixels, and a title drawn before it would lose its blue ones.
    cover->rect = {0, 0, 199, 149};
    cover->fill = true;
    cover->fillColor = kRed;
    graph->RedrawChart(s.get());
    EXPECT_EQ(CountColor(s.get(), {0, 0, 200, 150}, kGreen), 0u) << "the data lies below";
    EXPECT_GT(CountColor(s.get(), graph->GetTitleRect(), kBlue), 20u) << "the title on top";
    EXPECT_EQ(At(s.get(), 100, 100), kRed);
}

} // namespace

namespace
{

TEST(ChartEllipse, AFarLargerEllipseStaysOnItsSurface)
{
    cKWRefPtr<cKWBitmap> s(new cKWBitmap);
    ASSERT_TRUE(s->Create(40, 30, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
    s->Clear(0, nullptr);
    // The ellipse is 4000000000 pixels wide, more than a signed 32-bit number can hold, so its
    // size and the squares of it need wider arithmetic. Drawing also has to be limited to the 40
    // by 30 surface.
    const KWRect huge{-2000000000, -2000000000, 2000000000, 2000000000};
    KWChartFillEllipse(s.get(), huge, kRed);
    EXPECT_EQ(s->GetPixel(0, 0) & 0xffffff, kRed) << "inside the ellipse everywhere";
    EXPECT_EQ(s->GetPixel(39, 29) & 0xffffff, kRed);
    KWChartEllipseOutline(s.get(), huge, kBlue);
    EXPECT_EQ(s->GetPixel(20, 15) & 0xffffff, kRed) << "the rim is far away";

    s->Clear(0, nullptr);
    // Centred on 20, 15 with a radius of 10, the outline touches column 30 and row 5 themselves,
    // so the right side of the rectangle is part of the ellipse. Pixel 11, 6 is about 12.7 away
    // from the centre and stays black.
    KWChartFillEllipse(s.get(), {10, 5, 30, 25}, kRed);
    KWChartEllipseOutline(s.get(), {10, 5, 30, 25}, kBlue);
    EXPECT_EQ(s->GetPixel(20, 15) & 0xffffff, kRed);
    EXPECT_EQ(s->GetPixel(20, 5) & 0xffffff, kBlue) << "top";
    EXPECT_EQ(s->GetPixel(10, 15) & 0xffffff, kBlue) << "left";
    EXPECT_EQ(s->GetPixel(30, 15) & 0xffffff, kBlue) << "right";
    EXPECT_EQ(s->GetPixel(11, 6) & 0xffffff, 0u) << "outside at the corner";
}

} // namespace
