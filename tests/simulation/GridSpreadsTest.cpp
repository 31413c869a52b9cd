/*
 * Checks the grid helpers that spread, fill and resample cell values. The first tests work on bare
 * rows built by Rows, and Touched turns the changed cells into text so that one string compares a
 * whole grid. The seed fill is held against a plain flood fill of the same map. The later tests
 * use cGridSpreadsCityTest, whose Grid makes real grids sized by the current test city, so a grid
 * made before the city changes keeps its old size.
 */
#include "city/cVYRLinearCurve.h"
#include "city/cVYRLot.h"
#include "city/cVYRZurGrid.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "tests/city/ZoneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>
#include <string>
#include <vector>

namespace
{

template <typename T>
typename cIVYRZurGridT<T>::cRows Rows(Sint32 width, Sint32 height, T value = 0)
{
    // The outer index is x and the inner one z, so there are width rows of height cells.
    return typename cIVYRZurGridT<T>::cRows(
        static_cast<size_t>(width),
        typename cIVYRZurGridT<T>::cRow(static_cast<size_t>(height), value));
}

// The cells that differ from the value, as "x,z=v" in x-major order.
template <typename tRows>
std::string Touched(const tRows& rows, Sint32 untouched = 0)
{
    // Each entry ends with a space, and so do the expected strings. A cell that was written with
    // the untouched value looks the same as one left alone.
    std::string text;
    for (size_t x = 0; x < rows.size(); ++x)
        for (size_t z = 0; z < rows[x].size(); ++z)
            if (rows[x][z] != untouched)
                text += std::to_string(x) + "," + std::to_string(z) + "=" +
                        std::to_string(static_cast<Sint32>(rows[x][z])) + " ";
    return text;
}

} // namespace

TEST(GridSpreads, RoundsToNearestEvenAndSaturates)
{
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 4194305.5, which a float still
    // holds exactly, gives 4194306. Values beyond Sint32 stop at its limits and NaN gives 0, where
    // a plain cast would be undefined.
    const struct
    {
        Float32 value;
        Sint32 rounded;
        Sint32 truncated;
    } cases[] = {
        {2.5f, 2, 2},
        {3.5f, 4, 3},
        {-2.5f, -2, -2},
        {-3.7f, -4, -3},
        {0.4f, 0, 0},
        {4194305.5f, 4194306, 4194305},
        {1e10f, std::numeric_limits<Sint32>::max(), std::numeric_limits<Sint32>::max()},
        {-1e10f, std::numeric_limits<Sint32>::min(), std::numeric_limits<Sint32>::min()},
        {std::nanf(""), 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VYRGridRound(c.value), c.rounded) << c.value;
        EXPECT_EQ(VYRGridTruncate(c.value), c.truncated) << c.value;
    }
    // Distances are kept to three decimals and ignore the signs of the offsets.
    EXPECT_FLOAT_EQ(VYRGridTableDistance(1, 1), 1.414f);
    EXPECT_FLOAT_EQ(VYRGridTableDistance(-15, 15), 21.213f);
    EXPECT_FLOAT_EQ(VYRGridTableDistance(0, -3), 3.0f);
}

TEST(GridSpreads, RadialSpreadTouchesCellsInsideTheRadius)
{
    // The added value runs linearly from centre at distance 0 to edge at the radius and is then
    // rounded. With radius 2.5 and centre 5, distance 1 gives 3, 1.414 gives 2.17 and so 2, and
    // 2.236 gives 0.53 and so 1.
    const struct
    {
        Sint32 x, z;
        Float32 radius, centre, edge;
        const char* touched;
    } cases[] = {
        // r rounds to 0: only the centre.
        {2, 2, 0.4f, 10.0f, 0.0f, "2,2=10 "},
        // r rounds to 2 (ties to even); (2, 1) at 2.236 is inside, (2, 2) at 2.828 is not.
        {0, 0, 2.5f, 5.0f, 0.0f, "0,0=5 0,1=3 0,2=1 1,0=3 1,1=2 1,2=1 2,0=1 2,1=1 "},
        // The table's 1.414 lies below 1.4142.
        {0, 0, 1.4142f, 10.0f, 10.0f, "0,0=10 0,1=10 1,0=10 1,1=10 "},
        // A centre outside the grid touches only the clipped cells in reach.
        {-1, 0, 1.5f, 4.0f, 4.0f, "0,0=4 0,1=4 "},
        // Beyond the table the square root decides.
        {0, 0, 16.5f, 16.5f, 0.0f, ""},
        {0, 0, std::nanf(""), 10.0f, 0.0f, ""},
        {0, 0, 1e12f, 10.0f, 0.0f, ""},
        {0, 0, std::numeric_limits<Float32>::infinity(), 10.0f, 0.0f, ""},
    };
    for (const auto& c : cases)
    {
        // The spread adds to what a cell holds, so each case needs fresh rows.
        auto rows = Rows<Sint16>(3, 3);
        VYRGridAddRadial(rows, 3, 3, c.x, c.z, c.radius, c.centre, c.edge);
        // This radius covers all nine cells, so one cell is checked instead of the text: 16.5 -
        // 2.828 is 13.67, rounded to 14. For NaN, 1e12 and infinity the empty text means that no
        // cell may change.
        if (c.radius == 16.5f)
            EXPECT_EQ(rows[2][2], 14) << "2.828 from the centre";
        else
            EXPECT_EQ(Touched(rows), c.touched) << c.radius;
    }
}

TEST(GridSpreads, RadialSpreadsSaturateTheirCellType)
{
    auto signed8 = Rows<Sint8>(3, 3, 5);
    // Equal centre and edge values make a flat spread, and 5 - 200 stops at -128. Radius 1.2
    // reaches the four side neighbours but not the corners at 1.414.
    VYRGridAddRadialSint8(signed8, 3, 3, 1, 1, 1.2f, -200.0f, -200.0f);
    EXPECT_EQ(Touched(signed8, 5), "0,1=-128 1,0=-128 1,1=-128 1,2=-128 2,1=-128 ");
    auto unsigned8 = Rows<Uint8>(2, 2, 250);
    // 250 + 10 stops at 255. The next call starts from there, and 255 - 300 stops at 0.
    VYRGridAddRadialUint8(unsigned8, 2, 2, 0, 0, 1.0f, 10.0f, 0.0f);
    EXPECT_EQ(unsigned8[0][0], 255);
    VYRGridAddRadialUint8(unsigned8, 2, 2, 0, 0, 1.0f, -300.0f, 0.0f);
    EXPECT_EQ(unsigned8[0][0], 0);
    auto wide = Rows<Sint16>(1, 1, 32000);
    // 33000 does not fit a Sint16 and must stop at the limit instead of wrapping to a negative
    // number.
    VYRGridAddRadial(wide, 1, 1, 0, 0, 1.0f, 1000.0f, 0.0f);
    EXPECT_EQ(wide[0][0], 32767);
}

TEST(GridSpreads, CellsInCircleAreListedInXMajorOrder)
{
    cVYRGridCellList cells;
    // The point (16, 16) is the corner shared by four cells of side 16. Their centres are 8 away
    // on each axis, 11.3 in a straight line and so within 12; the next nearest centres are 25.3
    // away.
    VYRGridCellsInCircle(16.0f, 16.0f, 12.0f, 16.0f, 4, 4, cells);
    EXPECT_EQ(cells, (cVYRGridCellList{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // The list is emptied first so that only this call decides the result. A width of 0 yields no
    // cells, however large the radius.
    cells.clear();
    VYRGridCellsInCircle(8.0f, 8.0f, 100.0f, 16.0f, 0, 4, cells);
    EXPECT_TRUE(cells.empty());
}

TEST(GridSpreads, ExpandLevelsStopsAtTheFirstQuietLevel)
{
    // 255 marks a cell not reached yet. From the start level on, unreached neighbours get the next
    // level until the limit is met or a level adds nothing; the level reached is returned.
    auto rows = Rows<Uint8>(5, 1, 255);
    rows[0][0] = 0;
    EXPECT_EQ(VYRGridExpandLevels(rows, 0, 0), 0);
    EXPECT_EQ(Touched(rows, 255), "0,0=0 ");
    EXPECT_EQ(VYRGridExpandLevels(rows, 0, 2), 2);
    EXPECT_EQ(Touched(rows, 255), "0,0=0 1,0=1 2,0=2 ");
    // Goes on from the level 2 left by the call above: it writes 3 and 4, finds no neighbour left
    // for 4 and so returns 4 and not 10.
    EXPECT_EQ(VYRGridExpandLevels(rows, 2, 10), 4);
    EXPECT_EQ(Touched(rows, 255), "0,0=0 1,0=1 2,0=2 3,0=3 4,0=4 ");
    cIVYRZurGridUint8::cRows none;
    EXPECT_EQ(VYRGridExpandLevels(none, 3, 3), 0);
}

TEST(GridSpreads, DistanceFalloffRaisesCellsByTheirStepDistance)
{
    auto source = Rows<Uint8>(5, 1);
    source[0][0] = 7;
    auto destination = Rows<Uint8>(5, 1, 10);
    // The gain is 30 x (1 - d / 3), with d counted in steps from the cell that holds 7.
    VYRGridAddDistanceFalloff(destination, 5, 1, source, 7, 3.0f, 30.0f, 0.0f);
    // d = 1 and 2 gain 20 and 10; the source cell and cells at 3 or beyond stay.
    EXPECT_EQ(Touched(destination, 10), "1,0=30 2,0=20 ");
    // The radius is now so large that cells 1 to 4 all lose 100 and stop at 0, while the source
    // cell still keeps its 10.
    VYRGridAddDistanceFalloff(destination, 5, 1, source, 7, 1e9f, -100.0f, -100.0f);
    EXPECT_EQ(Touched(destination, 10), "1,0=0 2,0=0 3,0=0 4,0=0 ");
    // A NaN radius changes nothing, so the text is the one from the call before.
    VYRGridAddDistanceFalloff(destination, 5, 1, source, 7, std::nanf(""), 50.0f, 0.0f);
    EXPECT_EQ(Touched(destination, 10), "1,0=0 2,0=0 3,0=0 4,0=0 ");
}

namespace
{

// A map drawn as text. It is indexed by y first and then x, the other way round from the grids
// above.
struct sFillMap
{
    std::vector<std::string> rows;
};

// The seed fill sees the map only through this reader and the writer below, with the map as
// context. Neither checks its coordinates, so the fill must stay inside the window it is given.
Sint32 FillRead(Sint32 x, Sint32 y, void* context)
{
    return static_cast<sFillMap*>(context)->rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
}

void FillWrite(Sint32 x, Sint32 y, Sint32 value, void* context)
{
    static_cast<sFillMap*>(context)->rows[static_cast<size_t>(y)][static_cast<size_t>(x)] =
        static_cast<char>(value);
}

// A plain four-way flood fill of the same region.
sFillMap FloodFill(sFillMap map, Sint32 x, Sint32 y, char value)
{
    // The new value must differ from the old one. A filled cell is known by no longer holding the
    // old value, so with equal values the queue would never run empty.
    const char old = map.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    std::queue<std::pair<Sint32, Sint32>> open;
    open.emplace(x, y);
    while (!open.empty())
    {
        auto [cx, cy] = open.front();
        open.pop();
        if (cy < 0 || cy >= static_cast<Sint32>(map.rows.size()) || cx < 0 ||
            cx >= static_cast<Sint32>(map.rows[0].size()))
            continue;
        char& cell = map.rows[static_cast<size_t>(cy)][static_cast<size_t>(cx)];
        // A cell can be queued by several neighbours; its later visits end here, as do visits to
        // walls.
        if (cell != old)
            continue;
        cell = value;
        open.emplace(cx + 1, cy);
        open.emplace(cx - 1, cy);
        open.emplace(cx, cy + 1);
        open.emplace(cx, cy - 1);
    }
    return map;
}

} // namespace

TEST(GridSpreads, SeedFillFillsTheConnectedRegion)
{
    const sFillMap start{{
        "..#.....#.",
        ".##.##..#.",
        "....#...##",
        "###.#.#...",
        "..#...#.#.",
        "..#####.#.",
        ".......#..",
    }};
    // The seeds lie in three regions: (0, 0) and (9, 6) in the long winding one, (0, 6) and (1, 4)
    // in the one at the lower left, and (9, 0) in a pocket of two cells.
    const struct
    {
        Sint32 x, y;
    } seeds[] = {{0, 0}, {9, 6}, {0, 6}, {1, 4}, {9, 0}};
    for (const auto& seed : seeds)
    {
        sFillMap map = start;
        VYRGridSeedFill(seed.x, seed.y, 'o', 0, 0, 10, 7, FillRead, &map, FillWrite, &map, nullptr,
                        nullptr);
        EXPECT_EQ(map.rows, FloodFill(start, seed.x, seed.y, 'o').rows) << seed.x << "," << seed.y;
    }
    sFillMap map = start;
    VYRGridSeedFill(0, 0, '.', 0, 0, 10, 7, FillRead, &map, FillWrite, &map, nullptr, nullptr);
    EXPECT_EQ(map.rows, start.rows) << "the seed already holds the new value";
    VYRGridSeedFill(12, 0, 'o', 0, 0, 10, 7, FillRead, &map, FillWrite, &map, nullptr, nullptr);
    EXPECT_EQ(map.rows, start.rows) << "a seed outside the window";
    sFillMap line{{"...."}};
    VYRGridSeedFill(1, 0, 'o', 0, 0, 4, 1, FillRead, &line, FillWrite, &line, nullptr, nullptr);
    EXPECT_EQ(line.rows[0], "oooo") << "a window one row high";
}

namespace
{

class cGridSpreadsCityTest : public cZoneTest
{
protected:
    template <typename T>
    cKWRefPtr<cVYRZurGrid<T>> Grid(Sint32 cellSize, T value = 0)
    {
        // The cell size counts city cells: in a city of 64 x 64, size 2 gives a grid of 32 x 32.
        // Fill comes last so that it covers the grid at its final size.
        cKWRefPtr<cVYRZurGrid<T>> grid(new cVYRZurGrid<T>());
        grid->Init();
        grid->SetCellSize(cellSize);
        grid->Fill(value);
        return grid;
    }
};

// Each visited cell takes the value passed for it.
template <typename T>
void StoreValue(T* cell, Sint32 value, void*)
{
    *cell = static_cast<T>(value);
}

} // namespace

TEST_F(cGridSpreadsCityTest, MaskAndDistanceFieldMarkTheValueAtEveryResolution)
{
    auto source = Grid<Uint8>(2);
    source->SetCellValue(3, 4, 9);
    // Source cell (3, 4) covers city cells 6 to 7 by 8 to 9. At size 4 that lies in cell (1, 2),
    // where one marked quarter is enough; at size 1 it is four cells, found by halving x and z.
    const struct
    {
        Sint32 cellSize;
        Sint32 x, z;
    } zeros[] = {{2, 3, 4}, {4, 1, 2}, {1, 6, 8}};
    for (const auto& c : zeros)
    {
        // The 7 is neither 0 nor 255, so a cell that the mask skips shows up.
        auto mask = Grid<Uint8>(c.cellSize, 7);
        VYRGridBuildMask(mask, source, 9);
        for (Sint32 x = 0; x < mask->GetWidth(); ++x)
            for (Sint32 z = 0; z < mask->GetHeight(); ++z)
            {
                const bool covered =
                    c.cellSize >= 2 ? x == c.x && z == c.z : x >> 1 == 3 && z >> 1 == 4;
                ASSERT_EQ(mask->GetCellValue(x, z), covered ? 0 : 255) << x << "," << z;
            }
    }
    // Distance is the steps along x plus those along z. The farthest corner, (31, 31), gets 28 +
    // 27 = 55, well below the 255 of an unreached cell.
    auto field = Grid<Uint8>(2);
    VYRGridBuildDistanceField(field, source, 9);
    for (Sint32 x = 0; x < field->GetWidth(); ++x)
        for (Sint32 z = 0; z < field->GetHeight(); ++z)
            ASSERT_EQ(field->GetCellValue(x, z), std::abs(x - 3) + std::abs(z - 4));
    VYRGridBuildDistanceField(field, source, 8);
    EXPECT_EQ(Touched(field->GetRows(), 255), "") << "no cell holds the value";
    EXPECT_FALSE(VYRGridRelaxDistanceField(*field));
    // A null on either side must be ignored; these two calls pass simply by returning.
    VYRGridBuildDistanceField(nullptr, source, 9);
    VYRGridBuildMask(field, nullptr, 9);
}

TEST_F(cGridSpreadsCityTest, WalkersResampleTheSourceToTheDestination)
{
    auto source = Grid<Sint16>(2, 0);
    // Three cells of -1 and one of 0 sum to -3. The mean is rounded down to -1, where C++ integer
    // division would give 0.
    source->SetCellValue(0, 0, -1);
    source->SetCellValue(0, 1, -1);
    source->SetCellValue(1, 0, -1);
    source->SetCellValue(5, 6, 40);
    auto coarser = Grid<Sint16>(4, 99);
    VYRGridForEachCell(*coarser, *source, StoreValue<Sint16>, nullptr);
    EXPECT_EQ(coarser->GetCellValue(0, 0), -1) << "floor(-3 / 4)";
    EXPECT_EQ(coarser->GetCellValue(2, 3), 10);
    EXPECT_EQ(coarser->GetCellValue(1, 1), 0);
    // Onto a byte grid the block mean reaches the function as it is, below zero too.
    auto fine = Grid<Sint16>(1, 0);
    fine->SetCellValue(0, 0, 1);
    fine->SetCellValue(0, 1, 2);
    fine->SetCellValue(1, 0, 2);
    fine->SetCellValue(1, 1, 2);
    fine->SetCellValue(2, 0, -1);
    // The function gets the mean as a Sint32 before any cast to the byte cell, so -1 arrives
    // unchanged. Values come in x-major order: index 32 is cell (1, 0) and index 1 is (0, 1).
    std::vector<Sint32> seen;
    auto bytes = Grid<Uint8>(2, 0);
    ApplySourceGrid(
        *bytes, *fine,
        [](Uint8*, Sint32 value, void* context)
        { static_cast<std::vector<Sint32>*>(context)->push_back(value); },
        &seen);
    ASSERT_EQ(seen.size(), 32u * 32u);
    EXPECT_EQ(seen[0], 1) << "(1, 2, 2, 2)";
    EXPECT_EQ(seen[32], -1) << "(-1, 0, 0, 0)";
    EXPECT_EQ(seen[1], 0);
    // Onto a finer grid the value is copied and not shared out: source (5, 6) gives 40 to each of
    // cells 10 to 11 by 12 to 13.
    auto finer = Grid<Sint8>(1, 99);
    ApplySourceGrid(*finer, *source, StoreValue<Sint8>, nullptr);
    EXPECT_EQ(finer->GetCellValue(10, 12), 40);
    EXPECT_EQ(finer->GetCellValue(11, 13), 40);
    EXPECT_EQ(finer->GetCellValue(12, 13), 0);
    auto same = Grid<Sint8>(2, 99);
    auto small = Grid<Uint8>(2, 3);
    // The two grids above keep 32 x 32 cells, while the one made after this call has 64 x 64, so
    // the order of these lines creates the difference in size.
    MakeTestCity(128);
    auto large = Grid<Sint8>(2, 99);
    // The source is smaller: cells beyond it are not visited.
    VYRGridForEachCellUint8To8(*large, *small, StoreValue<Sint8>, nullptr);
    EXPECT_EQ(large->GetCellValue(31, 31), 3);
    EXPECT_EQ(large->GetCellValue(32, 0), 99);
    EXPECT_EQ(large->GetCellValue(0, 63), 99);
    VYRGridForEachCellSint8(*large, *same, StoreValue<Sint8>, nullptr);
    EXPECT_EQ(large->GetCellValue(31, 31), 99);
}

TEST_F(cGridSpreadsCityTest, ZonedWalkersVisitOnlyResidentialLots)
{
    budget.funds = 1000000;
    Manager();
    for (Uint8 zone : {1, 3, 4})
        ASSERT_TRUE(Zone({zone * 2, 0, zone * 2, 0}, zone));
    for (Uint8 zone : {0, 1, 3, 4})
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(zone * 2), 0, 1, 1, 0));
        // The lot takes its zone from the cell beneath it, so the zoning above must come first.
        lot->RefreshZoneType();
        ASSERT_EQ(lot->GetZoneType(), zone);
        lotMap.lots.emplace_back(lot.get());
    }
    auto source = Grid<Uint8>(2, 0);
    source->SetCellValue(0, 0, 5);
    source->SetCellValue(3, 0, 6);
    // -128 means not visited, since a visited cell takes 0, 5 or 6 from the source. Cell (0, 0)
    // lies on the 5, so only its zone keeps it out.
    auto destination = Grid<Sint8>(1, -128);
    VYRGridForEachZonedCellUint8(*destination, *source, StoreValue<Sint8>, nullptr);
    EXPECT_EQ(destination->GetCellValue(0, 0), -128) << "zone 0";
    EXPECT_EQ(destination->GetCellValue(2, 0), 0) << "zone 1, source (1, 0)";
    EXPECT_EQ(destination->GetCellValue(6, 0), 6) << "zone 3, source (3, 0)";
    EXPECT_EQ(destination->GetCellValue(8, 0), -128) << "zone 4";
    EXPECT_EQ(destination->GetCellValue(1, 0), -128) << "no lot";
    auto floats = Grid<Float32>(1, 0.0f);
    floats->SetCellValue(6, 0, 1.0f);
    Sint32 seen = 0;
    // The walker passes the raw bits of the float and not a rounded number. Collecting them with
    // OR works because the other visited cell holds 0.0, whose bits are all zero.
    VYRGridForEachZonedCellFloat(
        *destination, *floats,
        [](Sint8*, Sint32 value, void* context) { *static_cast<Sint32*>(context) |= value; },
        &seen);
    EXPECT_EQ(seen, 0x3f800000) << "the float's bit pattern";
}

TEST_F(cGridSpreadsCityTest, WeightedRadialSpreadsThroughTheGate)
{
    auto target = Grid<Float32>(1, 0.0f);
    auto divisor = Grid<Uint8>(1, 0);
    auto gate = Grid<Uint16>(1, 1);
    // Cell (1, 0) is 16 from the centre and within the radius of 20, so only its gate keeps it at
    // 0.
    gate->SetCellValue(1, 0, 0);
    // A divisor of 0 leaves the value unscaled, as at (0, 0). Here 4 makes the factor 8 / 4 = 2,
    // which turns 5 into 10.
    divisor->SetCellValue(0, 1, 4);
    cVYRPiecewiseLinearCurve halving;
    // The curve is flat at 50 percent, so distance does not matter within the radius and the
    // strength of 10 becomes 5.
    halving.SetPoints({{0.0f, 50.0f}, {1.0f, 50.0f}});
    Float32 total = 0.0f;
    // The cap of 4 limits the target only. The total takes the uncapped values weighted by their
    // gates, 1 x 5 + 2 x 10 = 25.
    VYRGridAddWeightedRadial(nullptr, *target, {}, 8.0f, 8.0f, 20.0f, {&halving}, 10.0f, 4.0f, 8,
                             *divisor, *gate, &total);
    EXPECT_FLOAT_EQ(target->GetCellValue(0, 0), 4.0f) << "5 capped at 4";
    EXPECT_FLOAT_EQ(target->GetCellValue(1, 0), 0.0f) << "the gate is shut";
    EXPECT_FLOAT_EQ(target->GetCellValue(0, 1), 4.0f) << "5 x 8 / 4 capped";
    EXPECT_FLOAT_EQ(target->GetCellValue(2, 0), 0.0f) << "32 from the centre";
    EXPECT_FLOAT_EQ(target->GetCellValue(1, 1), 0.0f) << "22.6 from the centre";
    // (0, 0), and (0, 1) with its gate of 1 x 2 carrying 10.
    EXPECT_FLOAT_EQ(total, 5.0f + 2.0f * 10.0f);
}
