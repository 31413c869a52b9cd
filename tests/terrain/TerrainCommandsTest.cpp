/*
 * Runs the terrain's console commands through the command service and checks the status, the value
 * returned and the ground. Run passes numbers and RunLine passes a line of text, and both end with
 * a status of 0 for success or 2 for refused arguments. The tests then read altitudes and sea
 * level back from the terrain itself, so a refused command can be shown to have changed nothing.
 * The brush command also depends on the shared brush table, which its test fills and releases
 * again.
 */
#include "framework/cKWCommandParameters.h"
#include "terrain/engine/TRNBrushTable.h"
#include "tests/terrain/TerrainFixture.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Each test starts from 5 x 5 vertices at 20 m, which span 64 m each way.
class cTerrainCommands : public cTerrainTest
{
protected:
    void SetUp() override
    {
        cTerrainTest::SetUp();
        StartTerrain(4);
        Flat(20.0f);
    }
    // Runs the command with the arguments; the status (0 when none was set) and the first
    // result value.
    Sint32 Run(Uint32 id, const std::vector<Float32>& arguments, Float32* result = nullptr)
    {
        cKWRefPtr<cKWCommandParameters> input(new cKWCommandParameters());
        cKWRefPtr<cKWCommandParameters> output(new cKWCommandParameters());
        for (Float32 argument : arguments)
            input->AppendValue(cKWVariant(argument));
        commands->ExecuteCommand(id, input.get(), output.get());
        // Preset because a command that sets no status leaves it untouched, and that counts as
        // success.
        Sint32 status = 0;
        output->GetResult(status);
        if (result)
            output->GetValue(0).GetFloat32(*result);
        return status;
    }
    // The same through a command line of text words.
    Sint32 RunLine(const std::string& line)
    {
        cKWRefPtr<cKWCommandParameters> output(new cKWCommandParameters());
        // This way the command is found by its name and the words are turned into arguments, which
        // Run skips.
        commands->ExecuteCommandLine(line.c_str(), -1, output.get());
        Sint32 status = 0;
        output->GetResult(status);
        return status;
    }
};

// GetAltitude takes metres and interpolates: 8 m lies halfway between vertices at 20 and 36 m,
// which gives 28. GetCellAltitude takes vertex indices, so {1, 0} is the raised vertex itself.
TEST_F(cTerrainCommands, ReadAltitudesAndTheSea)
{
    Height(1, 0, 36.0f);
    Float32 value = 0;
    EXPECT_EQ(Run(kTRNCommandGetAltitude, {8, 0}, &value), 0);
    EXPECT_FLOAT_EQ(value, 28.0f);
    EXPECT_EQ(Run(kTRNCommandGetCellAltitude, {1, 0}, &value), 0);
    EXPECT_FLOAT_EQ(value, 36.0f);
    EXPECT_EQ(Run(kTRNCommandGetSeaLevel, {}, &value), 0);
    EXPECT_FLOAT_EQ(value, 5.0f);
}

// Three arguments are a vertex and a height, five are two corners and a height. Both corners
// belong to the rectangle, so 2, 2 to 3, 4 sets six vertices, and they share one message.
TEST_F(cTerrainCommands, SetCellAltitudeTakesAVertexOrARectangle)
{
    EXPECT_EQ(RunLine("SetCellAltitude 1 1 30"), 0);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(1, 1), 30.0f);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(2, 1), 20.0f);
    EXPECT_EQ(Run(kTRNCommandSetCellAltitude, {2, 2, 3, 4, 40}), 0);
    for (Uint32 iz = 2; iz <= 4; ++iz)
        for (Uint32 ix = 2; ix <= 3; ++ix)
            EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(ix, iz), 40.0f);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(4, 4), 20.0f);
    Drain();
    const auto heights = recorder.Of(kVYRMessageTerrainHeightsChanged);
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_EQ(heights[1].data[3], 2u);
}

TEST_F(cTerrainCommands, SetAltitudeAndSetSeaLevel)
{
    // The point is rounded down to a vertex, not to the nearest one: 47 m is 2.94 cells, yet row 2
    // is set.
    EXPECT_EQ(Run(kTRNCommandSetAltitude, {33, 47, 50}), 0);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(2, 2), 50.0f);
    EXPECT_EQ(Run(kTRNCommandSetSeaLevel, {12}), 0);
    EXPECT_FLOAT_EQ(terrain->GetSeaLevel(), 12.0f);
    // A level out of range is refused as a whole and not clamped, so the 12 m from before stay.
    EXPECT_EQ(Run(kTRNCommandSetSeaLevel, {500}), 2);
    EXPECT_FLOAT_EQ(terrain->GetSeaLevel(), 12.0f);
}

TEST_F(cTerrainCommands, MissingOutOfRangeAndNonFiniteArgumentsFail)
{
    // Comparisons with NaN are false, so a plain test for below or above a range would let it
    // through. It needs a check of its own.
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    struct
    {
        const char* name;
        Uint32 id;
        std::vector<Float32> arguments;
    } const cases[] = {
        {"altitude of one coordinate", kTRNCommandGetAltitude, {8}},
        {"altitude outside", kTRNCommandGetAltitude, {65, 0}},
        {"altitude at NaN", kTRNCommandGetAltitude, {nan, 0}},
        {"set outside", kTRNCommandSetAltitude, {-1, 0, 30}},
        {"set to infinity", kTRNCommandSetAltitude, {8, 8, inf}},
        {"cell past the grid", kTRNCommandGetCellAltitude, {5, 0}},
        {"negative cell", kTRNCommandGetCellAltitude, {-1, 0}},
        {"vertex form without height", kTRNCommandSetCellAltitude, {1, 1}},
        {"rectangle form without height", kTRNCommandSetCellAltitude, {1, 1, 2, 2}},
        {"rectangle corner off the grid", kTRNCommandSetCellAltitude, {1, 1, 5, 2, 30}},
        {"rectangle to NaN", kTRNCommandSetCellAltitude, {1, 1, 2, 2, nan}},
        {"sea level missing", kTRNCommandSetSeaLevel, {}},
        {"sea level NaN", kTRNCommandSetSeaLevel, {nan}},
        {"brush with four arguments", kTRNCommandApplyTerrainBrush, {1, 8, 8, 8}},
        {"brush outside", kTRNCommandApplyTerrainBrush, {1, 8, 8, 80, 8}},
        {"brush without brushes", kTRNCommandApplyTerrainBrush, {1, 8, 8, 9, 9}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.id, c.arguments), 2);
    }
    // Checked once after all cases: none of the refused commands may have touched a vertex,
    // including those that had a valid corner or point.
    for (Uint32 index = 0; index < terrain->GetVertexCount(); ++index)
        EXPECT_FLOAT_EQ(terrain->GetVertexAltitudeByIndex(index), 20.0f);
    EXPECT_FLOAT_EQ(terrain->GetSeaLevel(), 5.0f);
}

// Strength 100 allows far more than the 6 m between 26 and 20, so a single application brings
// vertex (1, 2) down to the target.
TEST_F(cTerrainCommands, ApplyTerrainBrushLevelsTowardsTheGroundAtItsPoint)
{
    // A level brush of full strength over a plain square.
    sTRNBrush brush;
    brush.rotates = false;
    sTRNBrushEntry entry;
    entry.kind = kTRNBrushLevel;
    std::fill(std::begin(entry.size), std::end(entry.size), 40.0f);
    std::fill(std::begin(entry.strength), std::end(entry.strength), 100.0f);
    brush.operations.push_back(entry);
    TRNGetBrushTable()[7] = brush;
    Height(2, 2, 20.0f);
    Height(1, 2, 26.0f);
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // The sixth and seventh arguments may be left out, but when given they must be finite. The
    // refusal comes before the brush is applied, so the ground still stands at 26 m afterwards.
    EXPECT_EQ(Run(kTRNCommandApplyTerrainBrush, {7, 32, 32, 32, 32, nan}), 2);
    EXPECT_EQ(Run(kTRNCommandApplyTerrainBrush, {7, 32, 32, 32, 32, 1, nan}), 2);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(1, 2), 26.0f);
    // The target is the ground at the point: 20 m at vertex (2, 2).
    EXPECT_EQ(Run(kTRNCommandApplyTerrainBrush, {7, 32, 32, 32, 32}), 0);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(1, 2), 20.0f);
    Drain();
    const auto heights = recorder.Of(kVYRMessageTerrainHeightsChanged);
    // The two refused calls posted nothing. The one message belongs to the vertex in column 1, row
    // 2.
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0].data[3], 2u);
    // The table is shared beyond this fixture, and a brush left in it could be found by later
    // tests.
    TRNReleaseBrushTable();
}

TEST_F(cTerrainCommands, ShutdownWithdrawsAllSeven)
{
    terrain->Shutdown();
    // The loop relies on the seven command ids being consecutive, from the first to the last named
    // here.
    for (Uint32 id = kTRNCommandGetAltitude; id <= kTRNCommandApplyTerrainBrush; ++id)
    {
        cPXString name;
        EXPECT_FALSE(commands->GetCommandName(id, name)) << std::hex << id;
    }
}

} // namespace
