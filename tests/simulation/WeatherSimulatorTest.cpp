/*
 * Checks the weather simulator: month climate, wind, cell temperatures, moisture, the search for
 * sea, the weekly pass over the cells, and saving and loading. The fixture supplies a fake
 * terrain, a dated city and a recorder for three message types, and Weather() builds a simulator
 * over them. Tuning has to be set before Weather(), because Init reads it there. Most tests then
 * call single steps and read or overwrite the simulator's state directly. The record tests save a
 * started simulator, patch bytes at known offsets and load the result into a new one.
 */
#include "app/VYRAppMessages.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/weather/cVYRWeatherSimulator.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/BudgetFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{

constexpr cKWPersistResourceKey kWeatherTestTuningKey{0x6534284a, 0x7a4a8458, 0x1a2fdb6b};

// Vertices stand at their own heights; a world position reads the vertex it falls on; normals
// point up unless set.
class cWeatherTerrain : public cFakeTerrain
{
public:
    Float32 GetAltitude(Float32 x, Float32 z) const override
    {
        return GetVertexAltitude(static_cast<Uint32>(x / 16.0f), static_cast<Uint32>(z / 16.0f));
    }
    // The terrain is square, so one count serves both axes.
    Uint32 GetCellCountZ() const override { return cellsX; }
    void GetVertexNormal(Uint32 x, Uint32 z, Float32 (&out)[3]) const override
    {
        const auto it = normals.find({x, z});
        out[0] = it == normals.end() ? 0.0f : it->second[0];
        out[1] = it == normals.end() ? 1.0f : it->second[1];
        out[2] = it == normals.end() ? 0.0f : it->second[2];
    }
    // Cells [x0, x1) x [z0, z1) below the sea and under water.
    void Sea(Uint32 x0, Uint32 z0, Uint32 x1, Uint32 z1)
    {
        // The upper bounds are left out, so equal bounds make no water at all. Height and wetness
        // are stored apart: a test that only adds to wet leaves the cell at its old height.
        for (Uint32 x = x0; x < x1; ++x)
            for (Uint32 z = z0; z < z1; ++z)
            {
                heights[{x, z}] = -5.0f;
                wet.insert({x, z});
            }
    }
    std::map<std::pair<Uint32, Uint32>, std::vector<Float32>> normals;
};

class WeatherSimulator : public cBudgetTest
{
protected:
    void SetUp() override
    {
        cBudgetTest::SetUp();
        // This height costs each cell 0.035 degrees in the temperature test below.
        terrain.altitude = 10.0f;
        city->subsystems[kVYRSubsystemTerrain] = &terrain;
        CacheCitySubsystems();
        for (Uint32 type : kWeatherPosts)
            messages->AddTarget(&posts, type);
    }
    void TearDown() override
    {
        if (weather)
            weather->Shutdown();
        weather.Reset();
        // Delivers what is still queued while the recorder is registered, so that no weather
        // message is left for later.
        messages->ProcessQueue(1000000);
        for (Uint32 type : kWeatherPosts)
            messages->RemoveTarget(&posts, type);
        cBudgetTest::TearDown();
    }
    // A city of the cells along each side, its weather initialised over what was packed.
    cVYRWeatherSimulator& Weather(Sint32 cells = 8)
    {
        // The city is sized in world units of 16 a cell and the terrain in cells; both have to
        // describe the same square.
        city->SetCitySize(cells * 16.0f, cells * 16.0f);
        terrain.cellsX = static_cast<Uint32>(cells);
        // Packs the exemplars before Init, which reads its tuning from them.
        Pack();
        weather = new cVYRWeatherSimulator();
        city->subsystems[kVYRSubsystemWeatherSimulator] = weather.get();
        CacheCitySubsystems();
        weather->Init();
        return *weather;
    }
    // Delivers the queue, counts the posts of one type and removes them, so the next call counts
    // only newer ones. Posts of other types stay for their own call.
    size_t Taken(Uint32 type)
    {
        messages->ProcessQueue(1000000);
        const size_t count = posts.Count(type);
        std::erase_if(posts.posted, [type](const auto& post) { return post.type == type; });
        return count;
    }
    static constexpr Uint32 kWeatherPosts[] = {
        kVYRMessageSeasonChange, kVYRMessageWeatherCycleCompleted, kVYRMessageMoistureMapChanged};

    cWeatherTerrain terrain;
    cBudgetRecorder posts;
    cKWRefPtr<cVYRWeatherSimulator> weather;
};

TEST_F(WeatherSimulator, MonthClimateFollowsTheSeasonMonthOfEachHemisphere)
{
    struct sCase
    {
        Float32 latitude;
        Uint32 month;
        Sint32 seasonMonth;
        Float32 temperature;
        Float32 humidity;
    };
    // South of the equator the season month lies six months away: 2 becomes 8. Temperature swings
    // by 6 around 24 with its peak in month 8, humidity by 0.1 around 0.5 with its peak in month
    // 1, each month being 30 degrees of a cosine. January in the north gives 24 - 6 * cos 30 =
    // 18.8038.
    const sCase cases[] = {
        {40.0f, 8, 8, 30.0f, 0.4134f},  {40.0f, 2, 2, 18.0f, 0.5866f},
        {-40.0f, 2, 8, 30.0f, 0.4134f}, {-40.0f, 8, 2, 18.0f, 0.5866f},
        {40.0f, 1, 1, 18.8038f, 0.6f},  {40.0f, 7, 7, 29.1962f, 0.4f},
    };
    for (const sCase& c : cases)
    {
        city->SetLocation(0.0f, c.latitude);
        dated.month = c.month;
        cVYRWeatherSimulator& simulator = Weather();
        EXPECT_EQ(simulator.GetSeasonMonth(), c.seasonMonth) << c.latitude << " " << c.month;
        simulator.DoMonthStep(static_cast<Sint32>(c.month));
        EXPECT_NEAR(simulator.GetState().monthTemperature, c.temperature, 1e-3f) << c.month;
        EXPECT_NEAR(simulator.GetState().monthHumidity, c.humidity, 1e-3f) << c.month;
        // Whole division groups the months by three: month 8 gives 7 / 3 = 2, month 2 gives 0.
        EXPECT_EQ(simulator.GetSeason(), (c.seasonMonth - 1) / 3);
        // The loop builds a simulator for each case, so the old one is shut down before Weather()
        // replaces it.
        weather->Shutdown();
        weather.Reset();
    }
}

TEST_F(WeatherSimulator, ANewSeasonIsPostedOnceAndBringsTheSeasonWind)
{
    cVYRWeatherSimulator& simulator = Weather();
    dated.month = 4;
    // Month 4 gives (4 - 1) / 3 = 1, a new season. Month 5 gives 4 / 3 = 1 again and posts
    // nothing.
    simulator.DoMonthStep(4);
    dated.month = 5;
    simulator.DoMonthStep(5);
    messages->ProcessQueue(1000000);
    ASSERT_EQ(posts.Count(kVYRMessageSeasonChange), 1u);
    // Word 1 carries the new season.
    EXPECT_EQ(posts.posted[0].words[1], 1u);
    EXPECT_EQ(simulator.GetState().season, 1);
    Float32 direction[2] = {};
    EXPECT_EQ(simulator.GetWind(direction), 3.0f);
    EXPECT_EQ(direction[0], 0.0f);
    EXPECT_EQ(direction[1], 1.0f);
}

TEST_F(WeatherSimulator, TheMonthWindBlowsFromTheWettestEdgeAndGlidesDayByDay)
{
    // The east edge under water.
    for (Uint32 z = 0; z < 8; ++z)
        terrain.wet.insert({7, z});
    dated.month = 3;
    cVYRWeatherSimulator& simulator = Weather();
    // A fixed seed makes the drawn wind the same on each run; the checks below still allow the
    // whole range of strengths.
    simulator.GetRandom().Seed(5);
    simulator.DoMonthStep(3);
    // A reference to the live state, so the values checked below follow each later call.
    const cVYRWeatherSimulator::sState& s = simulator.GetState();
    EXPECT_EQ(s.windMonth, 3);
    EXPECT_GE(s.monthEndWind.strength, 2.0f);
    EXPECT_LT(s.monthEndWind.strength, 4.0f);
    // The water lies at high x, so a wind blowing from it heads towards low x.
    EXPECT_LT(s.monthEndWind.x, -0.5f);
    EXPECT_NEAR(std::hypot(s.monthEndWind.x, s.monthEndWind.z), 1.0f, 1e-5f);
    // Halfway through the month, the wind is halfway between the start and the end.
    simulator.DoDailyWind(cPXDate(3, 16, 2000).GetDayNumber());
    // The 16th lies 15 days after the 1st of March and 15 before the 31st.
    EXPECT_NEAR(s.wind.strength, (s.monthStartWind.strength + s.monthEndWind.strength) / 2, 1e-5f);
    // A copy, since s itself would show any change.
    const cVYRWeatherSimulator::sWind before = s.wind;
    // A day of another month changes nothing.
    simulator.DoDailyWind(cPXDate(4, 16, 2000).GetDayNumber());
    EXPECT_EQ(s.wind.strength, before.strength);
    EXPECT_EQ(s.wind.x, before.x);
}

TEST_F(WeatherSimulator, CellTemperaturesAreStoredAsClampedBytes)
{
    // The bytes spread -15 to 45 degrees over 0 to 255, which is 4.25 a degree, rounded: 0 degrees
    // gives 63.75 and so 64, 20 degrees gives 148.75 and so 149. Values outside stop at the ends.
    const std::pair<Float32, Uint8> cases[] = {{-20.0f, 0}, {50.0f, 255}, {0.0f, 64},
                                               {-15.0f, 0}, {45.0f, 255}, {20.0f, 149}};
    for (const auto& [celsius, byte] : cases)
        EXPECT_EQ(cVYRWeatherSimulator::TemperatureByte(celsius), byte) << celsius;
}

TEST_F(WeatherSimulator, ACellBlendsItsTwoByTwoBlockOrSetsItselfWithoutARadius)
{
    cVYRWeatherSimulator& simulator = Weather();
    cVYRWeatherSimulator::sState& s = simulator.State();
    // 24 degrees less 10 m of altitude and a wind of 3: 24 - 0.035 - 0.75.
    const Uint8 byte = cVYRWeatherSimulator::TemperatureByte(24.0f - 0.035f - 0.75f);
    s.wind.strength = 3.0f;
    // A known value everywhere shows which cells a call touches and whether it blends or replaces.
    for (auto& row : s.temperature)
        std::fill(row.begin(), row.end(), 100);
    // The block reaches one cell back on both axes, so it covers 2 and 3 but not 4. The cell comes
    // to 23.215 degrees, byte 162, and blends with 100 to 131.
    simulator.ComputeCellTemperature(3, 3);
    EXPECT_EQ(s.temperature[2][2], (100 + byte) / 2);
    EXPECT_EQ(s.temperature[3][3], (100 + byte) / 2);
    EXPECT_EQ(s.temperature[4][4], 100);
    // Here the block would begin at -1, so only the part inside the grid is blended.
    simulator.ComputeCellTemperature(0, 0);
    EXPECT_EQ(s.temperature[0][0], (100 + byte) / 2);
    // Without a radius the cell takes the new byte as it is, with no share of the old value.
    s.blendRadius = 0;
    simulator.ComputeCellTemperature(5, 5);
    EXPECT_EQ(s.temperature[5][5], byte);
    EXPECT_EQ(s.temperature[4][4], 100);
    // Near the sea the month's warmth gives way to the year's mean.
    s.maritime[6][6] = true;
    s.monthTemperature = 30.0f;
    simulator.ComputeCellTemperature(6, 6);
    // The pull takes 95 hundredths of the way from 30 back to 24, which leaves 24.3, less the same
    // 0.785 for altitude and wind.
    EXPECT_EQ(s.temperature[6][6],
              cVYRWeatherSimulator::TemperatureByte(30.0f + 0.95f * (24.0f - 30.0f) - 0.785f));
}

TEST_F(WeatherSimulator, APassOfSixtyFourCellsEndsOnTheNinthWeeklyStep)
{
    cVYRWeatherSimulator& simulator = Weather(8);
    ASSERT_EQ(simulator.GetState().cellsPerStep, 8);
    // Eight steps of eight cells visit all 64, but the end of the pass is only noticed by the step
    // that finds no cell left.
    for (int step = 1; step <= 8; ++step)
        EXPECT_FALSE(simulator.DoWeeklyStep()) << step;
    EXPECT_EQ(Taken(kVYRMessageWeatherCycleCompleted), 0u);
    // Each weekly step posts its own moisture change, unlike Start, which posts one for the whole
    // run.
    EXPECT_EQ(Taken(kVYRMessageMoistureMapChanged), 8u);
    EXPECT_TRUE(simulator.DoWeeklyStep());
    EXPECT_EQ(Taken(kVYRMessageWeatherCycleCompleted), 1u);
    // The ninth step went on into the next pass.
    EXPECT_EQ(simulator.GetState().walker.index, 8);
}

// The message sent after the city's set-up is what starts the weather. A second Start answers true
// again but computes nothing, so no further moisture message is posted.
TEST_F(WeatherSimulator, StartRunsTheFirstMonthAndStepsUntilAPassEndsOnce)
{
    cVYRWeatherSimulator& simulator = Weather(8);
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostCityInit);
    EXPECT_TRUE(static_cast<cIKWMessageTarget&>(simulator).DoMessage(message));
    EXPECT_TRUE(simulator.IsStarted());
    EXPECT_EQ(Taken(kVYRMessageWeatherCycleCompleted), 1u);
    EXPECT_EQ(Taken(kVYRMessageMoistureMapChanged), 1u) << "the moisture is made once";
    EXPECT_TRUE(simulator.Start());
    EXPECT_EQ(Taken(kVYRMessageMoistureMapChanged), 0u);
}

// The start's maps are those of the plain weekly steps it stands for, each making the moisture.
TEST_F(WeatherSimulator, StartMakesTheMapsOfItsWeeklySteps)
{
    cVYRWeatherSimulator& simulator = Weather(8);
    // Copies, because the replay below has to begin from exactly this state and this generator.
    const cVYRWeatherSimulator::sState before = simulator.State();
    const cPXRandom random = simulator.GetRandom();
    // The walk over the cells shuffles with the C library's generator.
    std::srand(3);
    ASSERT_TRUE(simulator.Start());
    const cVYRWeatherSimulator::sState started = simulator.State();
    simulator.State() = before;
    // The state, the simulator's own generator and the C library's generator all feed the result.
    // If one of them were not put back, the two runs would drift apart.
    simulator.GetRandom() = random;
    std::srand(3);
    simulator.DoMonthStep(1);
    // Counting begins at 1 because the step that ends the loop is not counted by it: eight
    // unfinished steps and the ninth make 9.
    int steps = 1;
    for (; !simulator.DoWeeklyStep(); ++steps)
        ASSERT_LT(steps, 100);
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(simulator.State().moisture, started.moisture);
    EXPECT_EQ(simulator.State().temperature, started.temperature);
    EXPECT_NE(started.moisture, before.moisture) << "the start made a moisture map";
}

TEST_F(WeatherSimulator, StartEndsInACityTooSmallForACellPerStep)
{
    // A divisor of 100 over 64 cells leaves 0 cells per step. No pass could ever finish, so Start
    // must not wait for one.
    SetPropertySint32(Exemplar(kWeatherTestTuningKey, 0), 0xa7607d70, 100);
    cVYRWeatherSimulator& simulator = Weather(8);
    EXPECT_EQ(simulator.GetState().cellsPerStep, 0);
    EXPECT_TRUE(simulator.Start());
    EXPECT_TRUE(simulator.IsStarted());
}

TEST_F(WeatherSimulator, MoistureIsReadAtTheClampedPositionAndZeroBeforeInit)
{
    cKWRefPtr<cVYRWeatherSimulator> idle(new cVYRWeatherSimulator());
    // Before Init there is no grid to read, and the answer is 0 instead of an access out of range.
    EXPECT_EQ(idle->GetMoistureAt(10.0f, 10.0f), 0);
    cVYRWeatherSimulator& simulator = Weather(8);
    simulator.State().moisture[0][0] = 11;
    simulator.State().moisture[7][7] = 99;
    // Grids are indexed by x and then z. The position 47.9, 16 falls into cell 2, 1.
    simulator.State().moisture[2][1] = 40;
    EXPECT_EQ(simulator.GetMoistureAt(-50.0f, -3.0f), 11);
    // 128 is the far edge of eight cells of 16 and would be cell 8; it is held at 7 like any
    // position beyond.
    EXPECT_EQ(simulator.GetMoistureAt(5000.0f, 128.0f), 99);
    EXPECT_EQ(simulator.GetMoistureAt(47.9f, 16.0f), 40);
    EXPECT_EQ(simulator.GetMoistureLevelAt(5000.0f, 5000.0f), 6);
    // Callers get the live grid and not a copy, so they see later changes.
    EXPECT_EQ(simulator.GetMoistureMap(), &simulator.GetState().moisture);
}

TEST_F(WeatherSimulator, CellsConvertBetweenTheWorldTheCityAndTheWeatherGrid)
{
    cVYRWeatherSimulator& simulator = Weather(8);
    Sint32 x = 0;
    Sint32 z = 0;
    simulator.WeatherCellToCityCell(2, 3, x, z);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 3);
    simulator.CityCellToWeatherCell(5, 6, x, z);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(z, 6);
    // Positions round down to the cell they lie in: 40 / 16 = 2.5 gives 2 and 17 / 16 gives 1.
    simulator.WorldToWeatherCell(40.0f, 17.0f, x, z);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 1);
    Float32 wx = 0;
    Float32 wz = 0;
    simulator.WeatherCellToWorld(2, 3, wx, wz);
    // The way back gives the cell's low corner and not its centre, so a round trip does not
    // restore the position.
    EXPECT_EQ(wx, 32.0f);
    EXPECT_EQ(wz, 48.0f);
    EXPECT_EQ(simulator.GetWidth(), 8);
    EXPECT_EQ(simulator.GetDepth(), 8);
    EXPECT_EQ(simulator.GetCellSizeX(), 16.0f);
    EXPECT_FLOAT_EQ(simulator.GetHumidityAt(0, 0), 0.75f);
}

TEST_F(WeatherSimulator, HumidityRectsFillTheBaseFieldBelowTheirUpperCells)
{
    cVYRWeatherSimulator& simulator = Weather(8);
    // In cells this is x 0 to 2, from the clipped -100 up to but not including 48 / 16 = 3, and z
    // 1 to 2. The value runs from 0 to 200, so 100 is half of 255, rounded to 128.
    simulator.FillHumidityRect(-100.0f, 16.0f, 48.0f, 48.0f, 100.0f);
    const auto& field = simulator.GetState().baseHumidity;
    EXPECT_EQ(field[0][1], 128);
    EXPECT_EQ(field[2][2], 128);
    EXPECT_NE(field[3][2], 128);
    EXPECT_NE(field[2][3], 128);
    // A value above 200 stops at a full byte.
    simulator.FillHumidityRect(0.0f, 0.0f, 5000.0f, 5000.0f, 250.0f);
    EXPECT_EQ(field[6][6], 255);
    // The far corner is held at the last cell, and as the upper cell is left out, row and column 7
    // keep their old values.
    EXPECT_NE(field[7][7], 255);
}

TEST_F(WeatherSimulator, TheBaseFieldOfANewCityStaysWithinItsBounds)
{
    cVYRWeatherSimulator& simulator = Weather(16);
    // The field is checked as a range, cell by cell. The flat land in the moisture test below
    // relies on the same bounds of 60 and 100.
    for (const auto& row : simulator.GetState().baseHumidity)
        for (Uint8 value : row)
        {
            EXPECT_GE(value, 60);
            EXPECT_LE(value, 100);
        }
}

TEST_F(WeatherSimulator, TheTuningReplacesTheDefaultsWithinTheirLimits)
{
    cIKWPropertyHolder* tuning = Exemplar(kWeatherTestTuningKey, 0);
    // A divisor of 0 is raised to 1, so that one step covers all 64 cells.
    SetPropertySint32(tuning, 0xa7607d70, 0);
    SetPropertyFloat32(tuning, 0xa7607d73, 10.0f);
    // The swing of 2 is cut to 1, and the negative pull below is raised to 0.
    SetPropertyFloat32(tuning, 0xa7607d74, 2.0f);
    SetPropertyFloat32(tuning, 0xa7607d77, -1.0f);
    // A share of 0.5 is stored in byte units: 0.5 * 255 = 127.5.
    SetPropertyFloat32(tuning, 0xa7607d7d, 0.5f);
    SetPropertyFloat32(tuning, 0xa7607d86, 7.0f);
    cVYRWeatherSimulator& simulator = Weather(8);
    const cVYRWeatherSimulator::sState& s = simulator.GetState();
    EXPECT_EQ(s.cycleDivisor, 1);
    EXPECT_EQ(s.cellsPerStep, 64);
    EXPECT_EQ(s.meanTemperature, 10.0f);
    // Until a month step runs, the month's temperature is the mean.
    EXPECT_EQ(s.monthTemperature, 10.0f);
    EXPECT_EQ(s.temperatureSwingA, 1.0f);
    EXPECT_EQ(s.maritimePull, 0.0f);
    EXPECT_EQ(s.slopeMoistureFactor, 127.5f);
    EXPECT_EQ(s.seasonWind.strength, 7.0f);
    // No property was set for this one, so it keeps its default.
    EXPECT_EQ(s.humiditySwingB, 0.4f);
}

// The sea search over a 32 x 32 city.
TEST_F(WeatherSimulator, TheSeaSearchKeepsOnlyWaterAtTheBorder)
{
    struct sCase
    {
        const char* name;
        Uint32 x0, z0, x1, z1;
        std::vector<cVYRWeatherSimulator::sSeaRect> kept;
    };
    // The lakes are the same size, 10 by 10; only the one touching the border is kept. The strip
    // touches the border as well but is too narrow. Kept rectangles leave out their upper bounds,
    // as Sea does.
    const sCase cases[] = {
        {"no water", 0, 0, 0, 0, {}},
        {"inland lake", 11, 11, 21, 21, {}},
        {"lake at the west border", 0, 11, 10, 21, {{0, 11, 10, 21}}},
        {"strip two wide", 0, 0, 2, 32, {}},
    };
    for (const sCase& c : cases)
    {
        // The terrain outlives the cases, so the water of the last one has to go first.
        terrain.heights.clear();
        terrain.wet.clear();
        terrain.Sea(c.x0, c.z0, c.x1, c.z1);
        cVYRWeatherSimulator& simulator = Weather(32);
        // The rectangles come first, as the maritime map is marked from them.
        simulator.FindSeaRectangles();
        simulator.ComputeMaritimeMap();
        EXPECT_EQ(simulator.GetState().seaRects, c.kept) << c.name;
        Sint32 marked = 0;
        for (const auto& row : simulator.GetState().maritime)
            marked += static_cast<Sint32>(std::count(row.begin(), row.end(), true));
        if (c.kept.empty())
            EXPECT_EQ(marked, 0) << c.name;
        weather->Shutdown();
        weather.Reset();
    }
}

TEST_F(WeatherSimulator, AKeptLakeMarksTheCellsAroundIt)
{
    terrain.Sea(0, 11, 10, 21);
    cVYRWeatherSimulator& simulator = Weather(32);
    dated.month = 1;
    // The month step finds the sea and marks the cells by itself, so the test calls neither
    // search.
    simulator.DoMonthStep(1);
    const auto& maritime = simulator.GetState().maritime;
    // Six cells on from the last water cell along x and z, and from the first along z.
    EXPECT_TRUE(maritime[15][26]);
    // The rectangle is 0, 11 to 10, 21 with its upper bounds left out, and the marking reaches 6
    // from each bound. The lowest z is 11 - 6 = 5, the highest cell 10 + 6 = 16, 21 + 6 = 27. The
    // three false cells lie just past these limits.
    EXPECT_TRUE(maritime[0][5]);
    EXPECT_TRUE(maritime[16][27]);
    EXPECT_FALSE(maritime[17][16]);
    EXPECT_FALSE(maritime[5][4]);
    EXPECT_FALSE(maritime[5][28]);
}

TEST_F(WeatherSimulator, WaterKeepsFullMoistureInlandAndLessAtTheShore)
{
    terrain.Sea(0, 0, 16, 32);
    cVYRWeatherSimulator& simulator = Weather(32);
    simulator.ComputeMoisture(0, 0, 32, 32);
    const auto& moisture = simulator.GetState().moisture;
    EXPECT_EQ(moisture[5][10], 255);
    // Water ends at x = 15. Two cells in from the shore it still holds a full byte, and only the
    // shore cell itself is checked to lose some.
    EXPECT_EQ(moisture[13][10], 255);
    EXPECT_LT(moisture[15][10], 255);
    // Flat land: its base humidity and the month's.
    EXPECT_GE(moisture[25][10], 60 + 128);
    EXPECT_LE(moisture[25][10], 100 + 128);
    EXPECT_EQ(Taken(kVYRMessageMoistureMapChanged), 1u);
}

TEST_F(WeatherSimulator, SlopesFacingTheWindGainMoistureAndLeeSlopesLoseIt)
{
    cVYRWeatherSimulator& simulator = Weather(16);
    // A ridge along z at x = 8: its west face looks into a wind from the west.
    for (Uint32 z = 0; z <= 16; ++z)
    {
        terrain.heights[{8, z}] = 60.0f;
        terrain.heights[{7, z}] = 40.0f;
        terrain.heights[{9, z}] = 40.0f;
        // Cells 7 and 9 have the same height and mirrored normals, so only the side facing the
        // wind can tell them apart.
        terrain.normals[{7, z}] = {-0.7f, 0.7f, 0.0f};
        terrain.normals[{9, z}] = {0.7f, 0.7f, 0.0f};
    }
    cVYRWeatherSimulator::sState& s = simulator.State();
    // The base field varies from cell to cell and could hide the effect of the slope, so it is
    // cleared.
    for (auto& row : s.baseHumidity)
        std::fill(row.begin(), row.end(), 0);
    // Strength 3, heading towards high x.
    s.wind = {3.0f, 1.0f, 0.0f};
    simulator.ComputeMoisture(0, 0, 16, 16);
    EXPECT_GT(s.moisture[7][8], s.moisture[9][8]);
}

TEST_F(WeatherSimulator, ARectangleRecomputesItsCellsAndPostsEvenWhenClippedEmpty)
{
    cVYRWeatherSimulator& simulator = Weather(16);
    cVYRWeatherSimulator::sState& s = simulator.State();
    for (auto& row : s.moisture)
        std::fill(row.begin(), row.end(), 7);
    // World positions 16 to 40 are cells 1 to 40 / 16 = 2, and here the upper cell is included,
    // unlike in FillHumidityRect.
    simulator.RecomputeMoisture(16, 16, 40, 40);
    EXPECT_NE(s.moisture[1][1], 7);
    EXPECT_NE(s.moisture[2][2], 7);
    EXPECT_EQ(s.moisture[3][3], 7);
    EXPECT_EQ(s.moisture[0][0], 7);
    EXPECT_EQ(Taken(kVYRMessageMoistureMapChanged), 1u);
    // The rectangle lies wholly outside the city, yet the message still goes out, so listeners
    // cannot take it as proof of a change.
    simulator.RecomputeMoisture(5000, 5000, 6000, 6000);
    EXPECT_EQ(Taken(kVYRMessageMoistureMapChanged), 1u);
    // Without a terrain nothing is computed or posted.
    weather->Shutdown();
    weather.Reset();
    city->subsystems[kVYRSubsystemTerrain] = nullptr;
    CacheCitySubsystems();
    Weather(16).RecomputeMoisture(0, 0, 100, 100);
    EXPECT_EQ(Taken(kVYRMessageMoistureMapChanged), 0u);
}

// Saves a started simulator as bytes, lets a test patch them and loads them into a new simulator.
// The offsets hold only for a grid of 8 by 8 cells, so Saved() must keep that size.
class WeatherRecord : public WeatherSimulator
{
protected:
    // The saved record of a started simulator of 8 x 8 cells.
    std::vector<Uint8> Saved()
    {
        // Three cells deep along the border, enough to be kept; a strip of two would be dropped.
        terrain.Sea(0, 0, 8, 3);
        cVYRWeatherSimulator& simulator = Weather(8);
        dated.month = 6;
        simulator.Start();
        simulator.FindSeaRectangles();
        EXPECT_EQ(simulator.GetState().seaRects.size(), 1u);
        return file.SaveRecord(simulator);
    }
    static void PutSint32(std::vector<Uint8>& bytes, size_t at, Sint32 value)
    {
        // Copied as bytes because fields such as the width at offset 2 are not aligned for a
        // Sint32.
        std::memcpy(bytes.data() + at, &value, 4);
    }
    bool Load(const std::vector<Uint8>& bytes)
    {
        // Each load gets a new simulator, so nothing from an earlier load can show in the checks.
        loaded = new cVYRWeatherSimulator();
        return file.LoadRecord(*loaded, &bytes, true);
    }
    // Offsets in the record of an 8 x 8 grid.
    static constexpr size_t kWidthAt = 2;
    static constexpr size_t kDivisorAt = 42;
    // The grids begin at 74. Two of them come before the count, each with 8 bytes of sizes and 64
    // of cells, which puts it at 218.
    static constexpr size_t kSeaCountAt = 74 + 2 * (8 + 64);
    static constexpr size_t kTailBytes = 24;

    cScratchSaveFile file;
    cKWRefPtr<cVYRWeatherSimulator> loaded;
};

TEST_F(WeatherRecord, RoundTripsEveryField)
{
    const std::vector<Uint8> bytes = Saved();
    // Confirms the offset that the damage tests write to.
    ASSERT_EQ(bytes[kWidthAt], 8);
    ASSERT_TRUE(Load(bytes));
    const cVYRWeatherSimulator::sState& a = weather->GetState();
    const cVYRWeatherSimulator::sState& b = loaded->GetState();
    EXPECT_TRUE(loaded->IsLoaded());
    EXPECT_EQ(b.width, 8);
    EXPECT_EQ(b.temperature, a.temperature);
    EXPECT_EQ(b.maritime, a.maritime);
    EXPECT_EQ(b.seaRects, a.seaRects);
    EXPECT_EQ(b.moisture, a.moisture);
    EXPECT_EQ(b.baseHumidity, a.baseHumidity);
    EXPECT_EQ(b.walker.cells, a.walker.cells);
    EXPECT_EQ(b.season, a.season);
    EXPECT_EQ(b.monthEndWind.x, a.monthEndWind.x);
    EXPECT_EQ(b.windMonth, a.windMonth);
    // Equal draws show that the generator's state was saved too. The call advances both
    // generators.
    EXPECT_EQ(loaded->GetRandom().Gaussian(), weather->GetRandom().Gaussian());
    // A loaded city keeps its grids at Init.
    loaded->Init();
    EXPECT_EQ(loaded->GetState().moisture, a.moisture);
    loaded->Shutdown();
}

TEST_F(WeatherRecord, VersionOneDropsItsExtraPairsAndGrids)
{
    std::vector<Uint8> bytes = Saved();
    // The version is stored in the first two bytes, low byte first.
    bytes[0] = 1;
    bytes[1] = 0;
    std::vector<Uint8> extra(4, 0);
    // A count of 2, followed by 16 bytes for each pair.
    PutSint32(extra, 0, 2);
    extra.resize(4 + 2 * 16, 0);
    // Two grids of 2 x 3 cells.
    for (int grid = 0; grid < 2; ++grid)
    {
        std::vector<Uint8> header(8, 0);
        PutSint32(header, 0, 2);
        PutSint32(header, 4, 3);
        extra.insert(extra.end(), header.begin(), header.end());
        // Six cells of one byte each, matching the 2 by 3 in the header.
        extra.insert(extra.end(), 6, 9);
    }
    // The old fields stand before the last 24 bytes. If the reader skipped a wrong length, it
    // would read those bytes from a shifted place.
    bytes.insert(bytes.end() - kTailBytes, extra.begin(), extra.end());
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(loaded->GetState().windMonth, weather->GetState().windMonth);
    EXPECT_EQ(loaded->GetState().moisture, weather->GetState().moisture);
}

TEST_F(WeatherRecord, DamagedRecordsAreRefusedOrMended)
{
    const std::vector<Uint8> saved = Saved();
    {
        std::vector<Uint8> bytes = saved;
        bytes[0] = 3;
        EXPECT_FALSE(Load(bytes)) << "a later version";
        // The simulator counts as loaded even when the record was refused.
        EXPECT_TRUE(loaded->IsLoaded());
    }
    {
        std::vector<Uint8> bytes = saved;
        PutSint32(bytes, kDivisorAt, 0);
        ASSERT_TRUE(Load(bytes)) << "a divisor of 0";
        // A divisor of 0 is mended to 1, the same lower limit as for the tuning, since the cells
        // per step are divided by it.
        EXPECT_EQ(loaded->GetState().cycleDivisor, 1);
    }
    {
        std::vector<Uint8> bytes = saved;
        // The grids in the record still have 8 rows, so the sizes disagree. The load fails and
        // leaves the width at 0.
        PutSint32(bytes, kWidthAt, 9);
        EXPECT_FALSE(Load(bytes)) << "grids of another width";
        EXPECT_EQ(loaded->GetState().width, 0);
    }
    {
        std::vector<Uint8> bytes = saved;
        // The count is held against the bytes that remain, so a huge number ends the load instead
        // of driving a long read.
        PutSint32(bytes, kSeaCountAt, 0x7fffffff);
        EXPECT_FALSE(Load(bytes)) << "more sea rectangles than the record holds";
    }
    {
        std::vector<Uint8> bytes = saved;
        // The temperature grid's rows.
        PutSint32(bytes, 74, 1000000);
        EXPECT_FALSE(Load(bytes)) << "a grid of a million rows";
    }
}

} // namespace
