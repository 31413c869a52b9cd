/*
 * Checks the debug drawing of paths at three levels: the coloured lines built for a single piece,
 * the global display that the command opens and closes, and the vertices that reach the driver.
 * The first level collects lines straight from a display, so colours and coordinates can be
 * compared without a renderer. The last goes through a city map, a draw context and a driver that
 * copies what it is given. Tests that set a global display, scene or city put it back at their
 * end, because later tests expect none.
 */
#include "PathStandIns.h"

#include "automata/paths/cVYRPathDisplay.h"
#include "render/VYRCurrentView.h"
#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A piece on ground of height 1 that holds a given placed set.
class cDisplayPiece final : public cTestNetworkOccupant
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is fixed because the piece lives on the stack; releasing it must never delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIVYRPathInfo* GetPathInfo() override { return set; }
    // Differs from the path heights used below, so a y value shows whether it came from the ground
    // or from the path.
    Float32 GetHeightAt(Float32, Float32) const override { return 1.0f; }
    bool HasAllFlags(Uint32) const override { return false; }
    bool HasAnyFlag(Uint32) const override { return false; }
    bool IsInserted() const override { return true; }
    cIVYROccupant* AsOccupant() override { return nullptr; }
    void GetCell(Sint32& x, Sint32& z) const override { x = z = 0; }
    Sint64 GetOwnerValue() const override { return 0; }

    cIVYRPathInfo* set = nullptr;
};

// Keeps the vertices of every line strip it draws.
class cStripDriver final : public cRecordingDriver
{
public:
    // Laid over the caller's raw buffer, so the order and sizes must match vertex format 0x0c,
    // which the drawing test checks. The colour bytes lie in memory as red, green, blue, alpha:
    // the line colour 0xc80000ff arrives here as 0xc8ff0000 when read as a little-endian number.
    struct sVertex
    {
        Float32 x, y, z;
        Uint32 colour;
    };
    void SetVertexArray(Sint32 vertexFormat, Uint32, const void* data) override
    {
        format = vertexFormat;
        vertices = static_cast<const sVertex*>(data);
    }
    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override
    {
        // Copies the range at once, since the array belongs to the caller and may be gone after
        // the draw. Other primitives, and draws before an array is set, leave no strip.
        if (primitive == 5 && vertices)
            strips.emplace_back(vertices + first, vertices + first + count);
    }
    Sint32 format = 0;
    const sVertex* vertices = nullptr;
    std::vector<std::vector<sVertex>> strips;
};

// Builds the lines of one set through a temporary piece and display. The number -1 lets every path
// through; another value keeps only the paths and stop points that carry it.
std::vector<sVYRPathDisplayLine> LinesOf(cVYRPathInfo& info, Sint32 number = -1,
                                         Uint8 blink = 0)
{
    cDisplayPiece piece;
    piece.set = &info;
    const cKWRefPtr<cVYRPathDisplay> display = new cVYRPathDisplay;
    display->SetNumberFilter(number);
    std::vector<sVYRPathDisplayLine> lines;
    display->AddPieceLines(piece, blink, lines);
    return lines;
}

} // namespace

TEST(PathDisplay, PathsAreColouredStripsWithArrowheads)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(false);
    std::vector<cVYRPathPoint> points;
    // The height 7 must not show up in the result, because a flat set takes its height from the
    // ground: 1 + 0.5 = 1.5.
    for (int i = 0; i < 30; ++i)
        points.push_back({Float32(i), 7, 0});
    AddTestPath(*info, PathKey(1, 0, 2), {}).points = points;
    const std::vector<sVYRPathDisplayLine> lines = LinesOf(*info);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].colour, 0xc880ff80u);
    // The strip ends after 25 of the 30 points, while the arrowhead still belongs to the true end
    // of the path.
    ASSERT_EQ(lines[0].points.size(), 25u);
    // A flat set is drawn on the surface, raised by 0.5.
    EXPECT_EQ(lines[0].points[0].y, 1.5f);
    // The arrowhead meets at the 30th point, its strokes 3 long and 45 degrees back.
    ASSERT_EQ(lines[1].points.size(), 3u);
    EXPECT_EQ(lines[1].points[1].x, 29);
    // Each stroke goes back 3 * 0.7071 = 2.121 along the path and as far to the side, so x is
    // 26.879 and the two z values mirror each other.
    EXPECT_NEAR(lines[1].points[0].x, 29 - 3 * std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(std::fabs(lines[1].points[0].z), 3 * std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(lines[1].points[2].z, -lines[1].points[0].z, 1e-4);

    // A last segment under 0.001 gives no direction: the one before it does, along +z.
    const cKWRefPtr<cVYRPathInfo> bent = MakePathSet(true);
    // The last segment is 0.0005 long. The direction therefore comes from the five-unit segment
    // before it, and the strokes start at z = 5.0005 - 2.121 = 2.879.
    AddTestPath(*bent, PathKey(4, 0, 2), {{0, 0, 0}, {0, 0, 5}, {0, 0, 5.0005f}});
    const std::vector<sVYRPathDisplayLine> arrow = LinesOf(*bent);
    ASSERT_EQ(arrow.size(), 2u);
    EXPECT_EQ(arrow[0].colour, 0xc8ffff00u);
    EXPECT_EQ(arrow[0].points[1].y, 0.5f) << "a 3D set keeps its own heights";
    EXPECT_NEAR(arrow[1].points[0].z, 5.0005f - 3 * std::sqrt(0.5f), 1e-4);
}

TEST(PathDisplay, ColoursTicksCrossesAndTheNumberFilter)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
    struct sCase
    {
        Uint32 type;
        Uint32 colour;
    };
    // Types 3 and 5 share a colour, and so do 6 and 7.
    const sCase colours[] = {{2, 0xc80000ffu}, {3, 0xc8ff8080u}, {6, 0xc8ff00ffu},
                             {7, 0xc8ff00ffu}, {5, 0xc8ff8080u}};
    for (const sCase& c : colours)
    {
        const cKWRefPtr<cVYRPathInfo> one = MakePathSet(true);
        AddTestPath(*one, PathKey(c.type, 0, 2), {{0, 0, 0}, {4, 0, 0}});
        EXPECT_EQ(LinesOf(*one)[0].colour, c.colour) << c.type;
    }
    // An end off its side blinks; a path from no side gets a red tick across its start.
    AddTestPath(*info, PathKey(1, 255, 2, 2), {{0, 3, 0}, {4, 3, 0}}, kVYRPathFlagEndpointOff);
    ASSERT_TRUE(info->AddStopPointByParts({1, 2, 3}, 1, 0, 2, 2, false));
    AddTestPath(*info, PathKey(1, 0, 2, 1), {{0, 0, 0}, {4, 0, 0}});
    const std::vector<sVYRPathDisplayLine> lines = LinesOf(*info, 2, 40);
    // Strip, arrowhead, tick and the two lines of the cross, in that order. The path numbered 1 is
    // filtered out.
    ASSERT_EQ(lines.size(), 5u);
    // The blink value 40 is 0x28 and fills the green and blue bytes, so the red fades toward white
    // as it grows.
    EXPECT_EQ(lines[0].colour, 0xc8ff2828u);
    EXPECT_EQ(lines[2].colour, 0xc8ff0000u);
    EXPECT_EQ(lines[2].points[0].y, 3) << "the tick lies at the point's own height";
    // The path starts at the origin of x and z and runs along x, so the tick crosses it along z, 3
    // to each side.
    EXPECT_NEAR(lines[2].points[0].z, -3, 1e-5);
    EXPECT_NEAR(lines[2].points[1].z, 3, 1e-5);
    // The stop point's cross: two 4-unit lines, raised.
    EXPECT_EQ(lines[3].colour, 0xffff0000u);
    // The cross reaches 2 each way from its point: x from 1 - 2 to 1 + 2, and z from 3 - 2. Its
    // height is 2 + 0.5.
    EXPECT_EQ(lines[3].points[0].x, -1);
    EXPECT_EQ(lines[3].points[1].x, 3);
    EXPECT_EQ(lines[4].points[0].z, 1);
    EXPECT_EQ(lines[4].points[0].y, 2.5f);
    // Without the filter the path numbered 1 adds its own strip and arrowhead, 5 + 2.
    EXPECT_EQ(LinesOf(*info).size(), 7u);
}

TEST(PathDisplay, BlinkRunsAndTheCommandMakesOneDisplay)
{
    Uint8 blink = 0;
    for (int i = 0; i < 51; ++i)
        blink = cVYRPathDisplay::NextBlink(blink);
    // 51 steps cover 255, which is 5 a step on average, so the top value is hit exactly before the
    // return to 0.
    EXPECT_EQ(blink, 255);
    EXPECT_EQ(cVYRPathDisplay::NextBlink(blink), 0);

    ASSERT_EQ(VYRGetPathDisplay(), nullptr);
    VYRTogglePathDisplay(true, "2");
    cVYRPathDisplay* shown = VYRGetPathDisplay();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsPrepared());
    EXPECT_EQ(shown->GetNumberFilter(), 2);
    VYRTogglePathDisplay(true, nullptr);
    // Showing it again keeps the existing object instead of making a second one.
    EXPECT_EQ(VYRGetPathDisplay(), shown);
    VYRTogglePathDisplay(false, nullptr);
    EXPECT_EQ(VYRGetPathDisplay(), nullptr);
    VYRTogglePathDisplay(true, nullptr);
    // The display is a new one, so the 2 given to the earlier one is not carried over.
    EXPECT_EQ(VYRGetPathDisplay()->GetNumberFilter(), -1);
    VYRTogglePathDisplay(false, nullptr);
}

TEST(PathDisplay, TheCommandDrawsTheDisplayAfterTheDynamicViewWhileShown)
{
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    VYRTogglePathDisplay(true, nullptr);
    cVYRPathDisplay* shown = VYRGetPathDisplay();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(scene.hooks.size(), 1u);
    // The scene stores the layer base, so the pointer is converted to that type before the
    // comparison.
    EXPECT_EQ(scene.hooks[0].hook, static_cast<cIVYRRenderLayer*>(shown));
    EXPECT_EQ(scene.hooks[0].phase, kVYRRenderHookAfterDynamic);
    EXPECT_EQ(scene.hooks[0].order, 1000u);
    // The alternate flag is set only after the state is built, so the normal state holds.
    const cVYRDrawStateBits normal(true, false, true, false, true, 0, false, 3, 4, 5, 4, 0.0f, 1,
                                   cVYRDrawStateBits::kDontCare);
    EXPECT_EQ(shown->GetDrawState().value, normal.value);
    EXPECT_EQ(shown->GetDrawState().mask, normal.mask);
    VYRTogglePathDisplay(true, "3");
    // A changed filter on a display already shown must not register a second hook, or every path
    // would be drawn twice.
    EXPECT_EQ(scene.hooks.size(), 1u);
    VYRTogglePathDisplay(false, nullptr);
    EXPECT_TRUE(scene.hooks.empty());
    // The scene is a local, so the global pointer to it must go before it does.
    VYRSetCurrent3DRender(nullptr);
}

TEST(PathDisplay, WithoutARendererTheStateStaysEmptyButPrepared)
{
    const cKWRefPtr<cVYRPathDisplay> display = new cVYRPathDisplay;
    display->PrepareDrawState();
    // Prepared means that the attempt was made, not that a state was built; value and mask stay
    // those of a default state.
    EXPECT_TRUE(display->IsPrepared());
    EXPECT_EQ(display->GetDrawState().value, cVYRDrawStateBits().value);
    EXPECT_EQ(display->GetDrawState().mask, cVYRDrawStateBits().mask);
}

TEST(PathDisplay, DrawsTheStripsOfThePiecesInTheMapsCellsInView)
{
    cGroundMap map;
    cGroundPiece inView{1, 1};
    cGroundPiece beyond{5, 5};
    inView.Path(PathKey(2, 0, 2), {{16, 0, 24}, {32, 0, 24}});
    // The coordinates fit cells 16 units wide: cell 5 starts at 80, and z = 88 is its middle.
    beyond.Path(PathKey(2, 0, 2), {{80, 0, 88}, {96, 0, 88}});
    map.Add(inView);
    map.Add(beyond);
    cKWRefPtr<cGroundCity> city(new cGroundCity());
    city->map = &map;
    SetVYRCity(city);
    CacheCitySubsystems();
    cStripDriver driver;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.SetRenderSettings(&settings);
    context.Init();
    const cKWRefPtr<cVYRPathDisplay> display = new cVYRPathDisplay;

    EXPECT_TRUE(display->Draw(context));
    ASSERT_EQ(driver.strips.size(), 2u)
        << "the path and its arrowhead; the far piece is not in view";
    EXPECT_EQ(driver.format, 0x0c);
    ASSERT_EQ(driver.strips[0].size(), 2u);
    EXPECT_EQ(driver.strips[0][1].x, 32.0f);
    EXPECT_EQ(driver.strips[0][1].y, 0.5f);
    // Blue: the red byte first, alpha last.
    EXPECT_EQ(driver.strips[0][0].colour, 0xc8ff0000u);
    EXPECT_EQ(driver.strips[1].size(), 3u);

    // Widening the rectangle to 6 takes in cell 5,5 as well, so two pieces give a strip and an
    // arrowhead each.
    map.rect[2] = map.rect[3] = 6;
    driver.strips.clear();
    EXPECT_TRUE(display->Draw(context));
    EXPECT_EQ(driver.strips.size(), 4u);
    // Both the cached subsystems and the city go, so the next draw finds no map; it still reports
    // success.
    ClearCitySubsystemCache();
    ClearVYRCity(city);
    driver.strips.clear();
    EXPECT_TRUE(display->Draw(context)) << "without a map nothing is drawn";
    EXPECT_TRUE(driver.strips.empty());
}
