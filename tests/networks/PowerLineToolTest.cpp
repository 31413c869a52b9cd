#include "city/cVYRLot.h"
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/placement/cVYRNetworkView.h"
#include "networks/power/cVYRPowerLineNetworkTool.h"
#include "render/VYRCurrentView.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/city/OccupantFixture.h"
#include "tests/networks/PowerLineFixture.h"
#include "tests/networks/TestCityView.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/NeighborStandIns.h"
#include "util/cPXIniFile.h"

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace
{

constexpr Uint32 kToolPoleGroup = 0x088e1962;

// Makes a map key through a call, because a braced pair inside square brackets would be split at
// its comma by the test macros.
std::pair<Sint32, Sint32> Cell(Sint32 x, Sint32 z)
{
    return {x, z};
}

class PowerLineTool : public cPowerLineTest
{
protected:
    void SetUp() override
    {
        cPowerLineTest::SetUp();
        services = std::make_unique<cExemplarServices>(frameWork);
        // Straight poles for rows and columns, diagonal ones for the rest.
        std::string kinds = "[PowerPoles]\r\n";
        // Bits 1 and 3 of the mask pick the diagonal pole: mask 5 (0101) has neither and gets
        // 0x100, mask 6 (0110) has bit 1 and gets 0x300.
        for (Uint32 mask = 0; mask < 16; ++mask)
            kinds += std::to_string(mask) + "=" + ((mask & 0xa) ? "0x300" : "0x100") + "\r\n";
        services->segment->Put({0, 0x8a5971c5, 0x8a5993b9}, TextBytes(kinds));
        for (Uint32 instance : {0x100u, 0x300u})
            services->segment->Put(
                {0x6534284a, kToolPoleGroup, instance},
                TextBytes("EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                          "PropCount=0x00000000\r\n"));
        // The tool comes after the resources because Init reads its tuning from them; the cost
        // test has to shut it down and initialise it again for new tuning to count.
        tool = new cVYRPowerLineNetworkTool();
        ASSERT_TRUE(tool->Init());
    }
    void TearDown() override
    {
        tool->Shutdown();
        tool.Reset();
        // The kinds are static, so without this the next test would start with the table this one
        // left behind.
        cVYRPowerLineNetworkTool::ResetPoleKinds();
        for (const cKWRefPtr<cIVYROccupant>& occupant : held)
            occupants->RemoveOccupant(occupant.get(), true, 0);
        held.clear();
        cPowerLineTest::TearDown();
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        services.reset();
    }

    // A drag from one cell to the other, previewed or committed.
    void Drag(VYRNetworkCell start, VYRNetworkCell end, bool commit)
    {
        tool->SetDragPoints({start, end});
        // The third argument takes up a connection beyond the city's edge; this helper declines
        // it, so tests of such connections call the tool directly.
        tool->SolveAndBuild(commit, true, false, kVYRNetworkPowerLine);
        messages->ProcessQueue(1000);
    }
    // The poles in the city, by cell.
    std::map<std::pair<Sint32, Sint32>, cKWRefPtr<cVYRPowerPoleOccupant>> PolesInCity()
    {
        std::map<std::pair<Sint32, Sint32>, cKWRefPtr<cVYRPowerPoleOccupant>> out;
        cVYROccupantRefList list;
        const Sint32 minimum[2] = {0, 0};
        const Sint32 maximum[2] = {63, 63};
        occupants->GetOccupantsInCellRectOfType(list, minimum, maximum, kVYROccupantTypePowerPole,
                                                0xffffffff);
        for (const cKWRefPtr<cIVYROccupant>& occupant : list)
        {
            cKWRefPtr<cIVYRPowerPoleOccupant> pole;
            EXPECT_TRUE(occupant->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()));
            Sint32 x = 0, z = 0;
            pole->GetCell(x, z);
            out[{x, z}] = cVYRPowerPoleOccupant::FromInterface(pole.get());
            // Each pole found is also listed with the fixture, whose TearDown removes it and
            // breaks the mutual references between poles and wires. A test that commits a line
            // therefore has to call this, directly or through PoleCells, after its last build.
            poles.emplace_back(cVYRPowerPoleOccupant::FromInterface(pole.get()));
        }
        return out;
    }
    std::vector<std::pair<Sint32, Sint32>> PoleCells()
    {
        // The map sorts by x and then by z, so expected lists have to be in that order whatever
        // the direction of the drag: {5, 4} comes before {5, 8}.
        std::vector<std::pair<Sint32, Sint32>> cells;
        for (const auto& [cell, pole] : PolesInCity())
            cells.push_back(cell);
        return cells;
    }
    size_t WiresInCity()
    {
        cVYROccupantRefList list;
        const Sint32 minimum[2] = {0, 0};
        const Sint32 maximum[2] = {63, 63};
        occupants->GetOccupantsInCellRectOfType(list, minimum, maximum, kVYROccupantTypePowerLine,
                                                0xffffffff);
        return list.size();
    }
    // The cells keep the order of the tool's records and are not sorted. A commit empties the
    // records, so this is of use after a preview.
    std::vector<std::pair<Uint32, Uint32>> RecordCells() const
    {
        std::vector<std::pair<Uint32, Uint32>> cells;
        for (const auto& record : tool->GetPoleRecords())
            cells.push_back({record.x, record.z});
        return cells;
    }
    // A building occupant over the cell, filed in the city.
    void Building(Sint32 x, Sint32 z)
    {
        // The box stays one unit inside the cell on each side, so it cannot reach into a
        // neighbouring one: cell 8 covers 128 to 144 and the building 129 to 143.
        cKWRefPtr<cTestOccupant> building(
            new cTestOccupant(16.0f * x + 1, 16.0f * z + 1, 16.0f * x + 15, 16.0f * z + 15));
        building->SetType(kVYROccupantTypeBuilding);
        building->Init();
        ASSERT_TRUE(occupants->InsertOccupant(building.get(), 0));
        held.push_back(building);
    }

    std::unique_ptr<cExemplarServices> services;
    cKWRefPtr<cVYRPowerLineNetworkTool> tool;
    // Obstacles the tests put into the city, kept so that they can be taken out again, either
    // between cases or in TearDown.
    std::vector<cKWRefPtr<cIVYROccupant>> held;
};

TEST_F(PowerLineTool, TheManagerHandsOutThePowerLineTool)
{
    cKWRefPtr<cVYRNetworkManager> manager(new cVYRNetworkManager());
    cKWRefPtr<cIVYRNetworkPlacementTool> made(
        manager->GetPlacementTool(kVYRNetworkPowerLine, true));
    EXPECT_NE(dynamic_cast<cVYRPowerLineNetworkTool*>(made.get()), nullptr);
}

TEST_F(PowerLineTool, PoleKindsComeFromTheRulesAndStayInTheirTable)
{
    EXPECT_EQ(cVYRPowerLineNetworkTool::GetPoleKind(1), 0x100u);
    EXPECT_EQ(cVYRPowerLineNetworkTool::GetPoleKind(2), 0x300u);
    cVYRPowerLineNetworkTool::ResetPoleKinds();
    cPXIniFile ini;
    // Keys may be decimal or 0x-prefixed, while values are hexadecimal even without a prefix, so
    // abc becomes 0xabc. The table has entries 0 to 15: both spellings of 16, and 4294967295, lie
    // outside it and must be dropped.
    ini.SetText("[PowerPoles]\r\n0x5=0x1234\r\n16=7\r\n0x10=8\r\n12=abc\r\n4294967295=9\r\n");
    cVYRPowerLineNetworkTool::ReadPoleKinds(ini);
    EXPECT_EQ(cVYRPowerLineNetworkTool::GetPoleKind(5), 0x1234u);
    EXPECT_EQ(cVYRPowerLineNetworkTool::GetPoleKind(12), 0xabcu);
    // Cutting a key down to its low four bits would put 16 into entry 0 and 4294967295 into entry
    // 15, so those two are checked along with 7, which has no rule.
    for (Uint32 mask : {0u, 7u, 15u})
        EXPECT_EQ(cVYRPowerLineNetworkTool::GetPoleKind(mask), 0u) << mask;
}

TEST_F(PowerLineTool, APreviewShowsHighlightedPolesThatCancelTakesBack)
{
    Drag({2, 2}, {12, 2}, false);
    EXPECT_EQ(PoleCells(), (std::vector<std::pair<Sint32, Sint32>>{{2, 2}, {12, 2}}));
    ASSERT_EQ(tool->GetPreviewNewPoles().size(), 2u);
    // Preview poles really stand in the city, told apart by their highlight and simulation mark;
    // links and wires are left to the commit.
    for (const auto& pole : tool->GetPreviewNewPoles())
    {
        EXPECT_EQ(pole->GetHighlightIndex(), 3);
        EXPECT_EQ(pole->GetSimulationMark(), 1);
        EXPECT_EQ(pole->GetConnectionCount(), 0u);
    }
    EXPECT_EQ(WiresInCity(), 0u);
    tool->RemovePreviewOccupants();
    EXPECT_TRUE(PoleCells().empty());
    EXPECT_TRUE(tool->GetPreviewNewPoles().empty());
}

TEST_F(PowerLineTool, ACommittedDragBuildsLinkedPolesAndWires)
{
    Drag({2, 2}, {12, 2}, true);
    auto built = PolesInCity();
    ASSERT_EQ(built.size(), 2u);
    cVYRPowerPoleOccupant& west = *built[Cell(2, 2)];
    cVYRPowerPoleOccupant& east = *built[Cell(12, 2)];
    // The span belongs to one of its two poles, here the one where the drag began, and that pole
    // carries the wire curves.
    EXPECT_EQ(west.GetConnectionCount(), 1u);
    EXPECT_EQ(west.GetConnectedPole(0), &east);
    EXPECT_TRUE(west.GetConnections()[0].owner);
    EXPECT_EQ(west.GetConnections()[0].wireCurves.size(), 4u);
    EXPECT_EQ(west.GetHighlightIndex(), 0);
    EXPECT_EQ(west.GetSimulationMark(), 0);
    // A connection along a row sets bit 0 of the mask, which SetUp's rules map to the straight
    // pole.
    EXPECT_EQ(west.GetKindMask(), 1u);
    // A wire over every cell between the poles, in the city with the owner.
    EXPECT_EQ(WiresInCity(), 9u);
    // The commit turns the plan into city occupants, so neither preview poles nor records are left
    // for a later cancel to take away.
    EXPECT_TRUE(tool->GetPreviewNewPoles().empty());
    EXPECT_TRUE(tool->GetPoleRecords().empty());
}

// The connections a power line makes with the neighbour beyond the city's edge.
class cEdgeNeighbors : public cNeighborsStandIn
{
public:
    void AddConnection(Uint32 kind, Sint32 x, Sint32 z, bool) override
    {
        added.push_back({Sint32(kind), x, z});
    }
    // Answers from what was added, so a connection made during a test counts as existing from then
    // on.
    bool HasConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        return std::find(added.begin(), added.end(), std::array<Sint32, 3>{Sint32(kind), x, z}) !=
               added.end();
    }
    std::vector<std::array<Sint32, 3>> added;
};

// A line dragged onto the city's edge, towards it, leads into the neighbour beyond: the drag
// offers a power connection at the cell outside, and a commit that takes it up makes it once
// the edge pole stands. A line that ends inside, runs along the edge or is cut short offers none.
TEST_F(PowerLineTool, ALineDraggedOntoTheEdgeOffersAPowerConnectionBeyondIt)
{
    cEdgeNeighbors neighbours;
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
    CacheCitySubsystems();
    // Previews a drag with the edge connection allowed and returns its x, z and kind, or an empty
    // list when none is offered. The preview is removed before returning, so one case leaves no
    // poles behind for the next.
    const auto offered = [&](VYRNetworkCell start, VYRNetworkCell end)
    {
        tool->SetDragPoints({start, end});
        tool->SolveAndBuild(false, true, true, kVYRNetworkPowerLine);
        VYREdgeConnectionInfo connection{};
        const bool has = tool->GetFirstEdgeConnection(connection);
        tool->RemovePreviewOccupants();
        return has ? std::vector<Sint32>{connection.x, connection.z, Sint32(connection.kind)}
                   : std::vector<Sint32>{};
    };
    // The cells run from 0 to 63, so the connection lies one step past the last cell in the
    // direction of the drag: x 64 to the east, z -1 to the north.
    EXPECT_EQ(offered({50, 7}, {63, 7}), (std::vector<Sint32>{64, 7, 4})) << "east";
    EXPECT_EQ(offered({5, 20}, {5, 0}), (std::vector<Sint32>{5, -1, 4})) << "north";
    EXPECT_EQ(offered({50, 7}, {62, 7}), std::vector<Sint32>{}) << "short of the edge";
    // This line does end on an edge cell, but it moves along z, so it never heads out of the city
    // at x 63.
    EXPECT_EQ(offered({63, 20}, {63, 5}), std::vector<Sint32>{}) << "along the edge";
    // The buildings stay in place for the rest of the test, which is why the commits below use
    // rows 30 and 40.
    Building(58, 7);
    EXPECT_EQ(offered({50, 7}, {63, 7}), std::vector<Sint32>{}) << "cut short by a building";
    Building(2, 0);
    EXPECT_EQ(offered({2, 20}, {2, 0}), std::vector<Sint32>{}) << "a building on the edge cell";

    // Built without the connection, then with it.
    Drag({50, 30}, {63, 30}, true);
    EXPECT_TRUE(neighbours.added.empty());
    EXPECT_EQ(PolesInCity().count(Cell(63, 30)), 1u);
    tool->SetDragPoints({{50, 40}, {63, 40}});
    tool->SolveAndBuild(true, true, true, kVYRNetworkPowerLine);
    EXPECT_EQ(PolesInCity().count(Cell(63, 40)), 1u) << "the edge pole";
    EXPECT_EQ(neighbours.added, (std::vector<std::array<Sint32, 3>>{{4, 64, 40}}));
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = nullptr;
    CacheCitySubsystems();
}

TEST_F(PowerLineTool, SpansAreAtMostTheMaximumApart)
{
    // With no tuning filed the longest span is 20 cells: poles at 1, 21 and 41, then one at the
    // end, 50.
    Drag({1, 5}, {50, 5}, false);
    EXPECT_EQ(RecordCells(),
              (std::vector<std::pair<Uint32, Uint32>>{{1, 5}, {21, 5}, {41, 5}, {50, 5}}));
    EXPECT_EQ(tool->GetPoleCount(), 4u);
    // The path has 50 cells, 1 to 50; the four that hold poles carry no wire, which leaves 46.
    EXPECT_EQ(tool->GetWireCellCount(), 46u);
    // The prices come from tuning that this test does not file, so the estimate stays at zero
    // however long the line is.
    EXPECT_EQ(tool->EstimateCost(), 0u);
}

TEST_F(PowerLineTool, AnExistingPoleOnThePathIsUsed)
{
    Drag({5, 4}, {5, 8}, true);
    ASSERT_EQ(PoleCells().size(), 2u);
    // Seven cells would fit in one span, so the pole at 5, 8 is there only because it already
    // stood on the path; it splits the line in two.
    Drag({2, 8}, {9, 8}, true);
    auto built = PolesInCity();
    EXPECT_EQ(PoleCells(),
              (std::vector<std::pair<Sint32, Sint32>>{{2, 8}, {5, 4}, {5, 8}, {9, 8}}));
    cVYRPowerPoleOccupant& middle = *built[Cell(5, 8)];
    EXPECT_EQ(middle.GetConnectionCount(), 3u);
    // Three connections set just two bits: the neighbours to the west and east share the row's bit
    // 1, and the one at 5, 4 sets the column's bit 4.
    EXPECT_EQ(middle.GetKindMask(), 1u | 4u);
}

TEST_F(PowerLineTool, ZonedLandBreaksTheLine)
{
    // One zoned cell breaks the line without ending it: poles stand on both sides, at 7 and 9, and
    // no span joins them, so each half links only to its own outer pole.
    Zone({8, 3, 8, 3}, 1);
    Drag({2, 3}, {14, 3}, true);
    auto built = PolesInCity();
    EXPECT_EQ(PoleCells(),
              (std::vector<std::pair<Sint32, Sint32>>{{2, 3}, {7, 3}, {9, 3}, {14, 3}}));
    EXPECT_EQ(built[Cell(7, 3)]->GetConnectionCount(), 1u);
    EXPECT_EQ(built[Cell(7, 3)]->GetConnectedPole(0), built[Cell(2, 3)].get());
    EXPECT_EQ(built[Cell(9, 3)]->GetConnectionCount(), 1u);
    EXPECT_EQ(built[Cell(9, 3)]->GetConnectedPole(0), built[Cell(14, 3)].get());
}

TEST_F(PowerLineTool, ABuildingEndsTheUsablePath)
{
    Building(8, 3);
    // Unlike zoned land, a building ends the line for good: the last pole stands at 7, just before
    // it, and nothing is planned from 9 to 14.
    Drag({2, 3}, {14, 3}, false);
    EXPECT_EQ(RecordCells(), (std::vector<std::pair<Uint32, Uint32>>{{2, 3}, {7, 3}}));
}

namespace
{

// The tool's markers over the path, where the view shows them.
class cMarkingPowerLineTool : public cVYRPowerLineNetworkTool
{
public:
    // The cells of the markers in the colour, as 0xAARRGGBB.
    std::set<std::pair<Sint32, Sint32>> Marked(Uint32 colour) const
    {
        std::set<std::pair<Sint32, Sint32>> cells;
        // A quad's key holds x in its low 16 bits and z above them, so cell 3, 3 has the key
        // 0x30003.
        for (const auto& [key, quad] : mpFeedbackDrawable->GetPlainQuads())
        {
            // The first vertex stands for the whole quad; its channels are packed with alpha on
            // top, so half-transparent blue reads as 0x800000ff.
            const VYRNetworkVertex& v = quad.vertices[0];
            if ((Uint32(v.alpha) << 24 | Uint32(v.red) << 16 | Uint32(v.green) << 8 | v.blue) ==
                colour)
                cells.insert({Sint32(key & 0xffff), Sint32(key >> 16)});
        }
        return cells;
    }
};

// Both ends are included: RowCells(3, 6, 3) gives four cells.
std::set<std::pair<Sint32, Sint32>> RowCells(Sint32 from, Sint32 to, Sint32 z)
{
    std::set<std::pair<Sint32, Sint32>> cells;
    for (Sint32 x = from; x <= to; ++x)
        cells.insert({x, z});
    return cells;
}

// A terrain the renderer's ray test meets a few units along every ray, as a hill would, noting
// where each ray starts; or one it never meets.
class cHillScene : public cTestRenderScene
{
public:
    bool PickTerrainAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                             Float32 (&out)[3], bool, Sint32) override
    {
        // Kept in call order, so the first entry is the ray cast from the line's first pole.
        origins.push_back({origin[0], origin[1], origin[2]});
        // The reported point lies reach times the direction from the origin. It is filled in even
        // when hill is false, so a caller has to go by the return value.
        for (int axis = 0; axis < 3; ++axis)
            out[axis] = origin[axis] + direction[axis] * reach;
        return hill;
    }
    bool hill = true;
    Float32 reach = 4.0f;
    std::vector<std::array<Float32, 3>> origins;
};

} // namespace

// A previewed line marks in blue the path cells its wires pass over without a pole, and in red
// the cells past what ends the line; a line built for real leaves no marks.
TEST_F(PowerLineTool, APreviewMarksTheWireCellsAndTheCellsCutOff)
{
    Building(8, 3);
    // This tool is separate from the fixture's, so the test must initialise it and shut it down
    // itself.
    cKWRefPtr<cMarkingPowerLineTool> marking(new cMarkingPowerLineTool());
    ASSERT_TRUE(marking->Init());
    marking->SetDragPoints({{2, 3}, {14, 3}});
    marking->SolveAndBuild(false, true, false, kVYRNetworkPowerLine);
    messages->ProcessQueue(1000);
    // The building at 8 leaves poles at 2 and 7, so the wires cross cells 3 to 6. The red cells
    // start with the building's own and run to the end of the drag.
    EXPECT_EQ(marking->Marked(0x800000ff), RowCells(3, 6, 3));
    EXPECT_EQ(marking->Marked(0x80ff0000), RowCells(8, 14, 3));
    // The commit on another row also has to clear the marks left by the preview on row 3.
    marking->SetDragPoints({{2, 5}, {6, 5}});
    marking->SolveAndBuild(true, true, false, kVYRNetworkPowerLine);
    messages->ProcessQueue(1000);
    EXPECT_TRUE(marking->Marked(0x800000ff).empty());
    EXPECT_TRUE(marking->Marked(0x80ff0000).empty());
    marking->Shutdown();
    // Called for its side effect: it lists the committed poles with the fixture so that TearDown
    // shuts them down.
    PolesInCity();
}

// Where the ground between the last pole's top and the next cell's pole top hides one from the
// other, the line stands a pole on the cell instead of carrying its wires through the hill;
// over open ground, or ground the ray meets only beyond the next top, the spans stay long.
TEST_F(PowerLineTool, APoleStandsWhereTheGroundHidesTheNextPole)
{
    // Neighbouring pole tops are at least 16 units apart. Ground met after 4 units always lies
    // before the next top, so each cell gets a pole; ground met after 1000 lies beyond the whole
    // line and changes nothing.
    struct sCase
    {
        const char* ground;
        bool hill;
        Float32 reach;
        std::vector<std::pair<Uint32, Uint32>> poles;
    } cases[] = {
        {"open", false, 0.0f, {{2, 3}, {10, 3}}},
        {"a hill beyond the next top", true, 1000.0f, {{2, 3}, {10, 3}}},
        {"a hill before the next top",
         true,
         4.0f,
         {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.ground);
        cHillScene scene;
        scene.hill = c.hill;
        scene.reach = c.reach;
        VYRSetCurrent3DRender(&scene);
        Drag({2, 3}, {10, 3}, false);
        // The scene belongs to this pass of the loop, so the renderer pointer is cleared before
        // the scene is destroyed.
        VYRSetCurrent3DRender(nullptr);
        EXPECT_EQ(RecordCells(), c.poles);
        ASSERT_FALSE(scene.origins.empty());
        // From the top of the pole in the first cell, the tuning's height above its foot.
        EXPECT_EQ(scene.origins.front()[0], 2 * 16.0f + 8.0f);
        EXPECT_EQ(scene.origins.front()[2], 3 * 16.0f + 8.0f);
        Float32 foot[3];
        tool->GetPolePosition(2, 3, foot);
        EXPECT_EQ(scene.origins.front()[1], foot[1] + 7.0f);
    }
}

TEST_F(PowerLineTool, ALotWithoutABuildingYetEndsTheUsablePathAsABuildingDoes)
{
    // The lot begins at cell 8, 2 and is two cells wide, so it takes cells 8 and 9 of row 3, and
    // 10 is the first free one. No building occupant is placed; the lot alone stops the line.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(8, 2, 2, 3, 0));
    lotMap.lots.emplace_back(lot.get());
    Drag({2, 3}, {14, 3}, false);
    EXPECT_EQ(RecordCells(), (std::vector<std::pair<Uint32, Uint32>>{{2, 3}, {7, 3}}));
    EXPECT_EQ(tool->ClassifyCell(8, 3), cVYRPowerLineNetworkTool::kCellBuilding);
    EXPECT_EQ(tool->ClassifyCell(10, 3), cVYRPowerLineNetworkTool::kCellFree);
    // Zoned land keeps its own verdict on a lot.
    Zone({9, 3, 9, 3}, 1);
    EXPECT_EQ(tool->ClassifyCell(9, 3), cVYRPowerLineNetworkTool::kCellZoned);
}

TEST_F(PowerLineTool, CheckRunsNamesWhatEndsTheLine)
{
    struct sCase
    {
        const char* name;
        // Zero means that there is no obstacle of that sort; otherwise the value is its x on row
        // 3.
        Uint32 building, network;
        // The usable runs counted from the start, one for each cell here: a building at 5 leaves
        // cells 2 to 4, so 3; a network piece at 10 leaves 2 to 9, so 8.
        Uint32 runs;
        Uint32 failure;
    } cases[] = {
        {"free", 0, 0, 9, 0},
        {"building", 5, 0, 3, kVYRPowerLineFailBuilding},
        {"network in the last run", 0, 10, 8, kVYRPowerLineFailNetwork},
    };
    for (const sCase& c : cases)
    {
        if (c.building)
            Building(static_cast<Sint32>(c.building), 3);
        if (c.network)
        {
            cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
            // The piece covers one cell of row 3, which starts at z 3 * 16 = 48; for x 10 its
            // corners run from 160 to 176.
            const Float32 x0 = 16.0f * c.network, z0 = 48.0f;
            const Float32 corners[4][3] = {
                {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
            ASSERT_TRUE(piece->InitWithCorners(corners));
            ASSERT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
            held.emplace_back(piece->AsOccupant());
        }
        // The reason stays in the tool between solves, so the one from the previous case has to be
        // cleared first.
        tool->ClearFailureReason();
        VYRNetworkCell start{2, 3}, end{10, 3};
        // The solver's steps are called by hand here: the path has to exist before the runs are
        // made from it, and the runs before they can be checked.
        ASSERT_TRUE(tool->BuildPath(start, end, true, kVYRNetworkPowerLine));
        tool->MakeRuns();
        Uint32 runs = 9;
        tool->CheckRuns(runs);
        EXPECT_EQ(runs, c.runs) << c.name;
        EXPECT_EQ(tool->GetFailureReason(), c.failure) << c.name;
        // The obstacle goes before the next case, or it would still cut that case's line.
        for (const cKWRefPtr<cIVYROccupant>& occupant : held)
            occupants->RemoveOccupant(occupant.get(), true, 0);
        held.clear();
    }
}

// A player's drags through the real network view: a line across a plant, or ending on it, is
// refused after the whole solve with the building named, whichever way it is dragged; the
// plant's lot, of the plopped buildings' zone type, is never named zoned land. A line ending
// on zoned land is.
TEST_F(PowerLineTool, TheViewNamesTheBuildingThatRefusesALineFromEitherSide)
{
    // Without this factory and the two texts below, the tool would answer with its placeholder for
    // a missing string, and the two reasons could not be told apart.
    const cKWRefPtr<cKWTextResourceFactory> texts(new cKWTextResourceFactory());
    ASSERT_TRUE(services->manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                                   texts.get()));
    services->segment->Put(
        {kKWTextResourceType, kVYRNetworkFailureTextGroup, kVYRPowerLineFailBuilding},
        TextBytes("Power lines cannot cross a building"));
    services->segment->Put(
        {kKWTextResourceType, kVYRNetworkFailureTextGroup, kVYRPowerLineFailZoned},
        TextBytes("Power lines cannot cross zoned land"));
    // The plant: its building over one cell of its lot, plopped.
    Building(8, 3);
    // The lot and its zone cover the same four cells, 8 to 9 by 3 to 4, but the building only 8,
    // 3. Ending at 9 therefore tests the lot without its building.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(8, 3, 2, 2, 0));
    lotMap.lots.emplace_back(lot.get());
    Zone({8, 3, 9, 4}, kVYRZonePloppedBuilding);
    Zone({20, 3, 21, 4}, kVYRZoneLowResidential);
    cTestCityView city;
    cKWRefPtr<cVYRNetworkView> view(new cVYRNetworkView());
    view->Init(tool.get(), kVYRNetworkPowerLine);
    view->SetView(&city);
    // The middle of a cell, so that rounding cannot move the pointer to a neighbour: cell 2 gives
    // 40.
    const auto at = [](Sint32 cell) { return cell * 16 + 8; };
    const struct
    {
        const char* drag;
        Sint32 from, to;
        const char* text;
    } drags[] = {
        {"west to east across the plant", 2, 14, "Power lines cannot cross a building"},
        {"east to west across the plant", 14, 2, "Power lines cannot cross a building"},
        {"onto the plant's building", 2, 8, "Power lines cannot cross a building"},
        {"onto the plant's lot beside it", 14, 9, "Power lines cannot cross a building"},
        {"onto the homes' zone", 14, 20, "Power lines cannot cross zoned land"},
    };
    for (const auto& d : drags)
    {
        ASSERT_TRUE(view->OnMouseDown(at(d.from), at(3), 0)) << d.drag;
        // A stop halfway solves the drag more than once, so the final text also has to replace
        // whatever the shorter line produced.
        view->OnMouseMove(at((d.from + d.to) / 2), at(3), 0);
        view->OnMouseMove(at(d.to), at(3), 0);
        // The text is read while the button is still down, since releasing it ends the drag.
        EXPECT_EQ(city.pointerText, d.text) << d.drag;
        EXPECT_TRUE(tool->HasFailureReason()) << d.drag;
        view->OnMouseUp(at(d.to), at(3), 0);
        EXPECT_FALSE(view->IsDragging()) << d.drag;
        EXPECT_TRUE(PoleCells().empty()) << d.drag << ": a refused line builds nothing";
    }
    // The view was given the fixture's tool and a city view on this stack, so it is shut down
    // while both still exist.
    view->Shutdown();
    services->manager->UnregisterFactory(kKWTextResourceFactoryCID);
}

TEST_F(PowerLineTool, ACrossedLineIsJoinedToTheNewPole)
{
    // The poles are 10 cells apart, within one span, so no pole stands at 10, 7, where the next
    // line crosses.
    Drag({10, 2}, {10, 12}, true);
    ASSERT_EQ(PoleCells().size(), 2u);
    cKWRefPtr<cVYRPowerPoleOccupant> south = PolesInCity()[Cell(10, 2)];
    // The preview parts the crossed span only for show; cancelling gives it back.
    Drag({4, 7}, {16, 7}, false);
    ASSERT_EQ(tool->GetPreviewCrossings().size(), 1u);
    EXPECT_FALSE(south->GetConnections()[0].owner);
    tool->RemovePreviewOccupants();
    EXPECT_TRUE(south->GetConnections()[0].owner);
    EXPECT_EQ(south->GetConnectionCount(), 1u);
    EXPECT_EQ(PoleCells().size(), 2u);
    Drag({4, 7}, {16, 7}, true);
    auto built = PolesInCity();
    ASSERT_TRUE(built.count(Cell(10, 7)));
    cVYRPowerPoleOccupant& crossing = *built[Cell(10, 7)];
    // Two connections come from the halves of the old span and two from the new line.
    EXPECT_EQ(crossing.GetConnectionCount(), 4u);
    // The old span is parted: its poles reach the crossing, not each other.
    EXPECT_EQ(built[Cell(10, 2)]->GetConnectionCount(), 1u);
    EXPECT_EQ(built[Cell(10, 2)]->GetConnectedPole(0), &crossing);
    // A count of 1 shows that the old link was replaced and not kept beside the new one.
    EXPECT_EQ(built[Cell(10, 12)]->GetConnectionCount(), 1u);
}

TEST_F(PowerLineTool, TheCostCountsPolesAndWireCells)
{
    // Tuning is read in Init, so the tool is shut down here and started again once the new values
    // are filed.
    tool->Shutdown();
    services->segment->Put(
        {0x6534284a, 0xe7e2c2db, 0xc911e35b},
        TextBytes("EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                  "PropCount=0x00000003\r\n0x4a5f5953:{\"p\"}=Uint32:0:{10}\r\n"
                  "0x0a5f596b:{\"p\"}=Float32:0:{2.5}\r\n0x098b25c8:{\"p\"}=Uint32:0:{4}\r\n"));
    ASSERT_TRUE(tool->Init());
    EXPECT_EQ(tool->GetMaximumSpan(), 4u);
    // With spans of at most 4, poles stand at 2, 6, 10 and 11. The other 6 of the 10 cells carry
    // wire, so the cost is 4 * 10 + 6 * 2.5 = 55.
    Drag({2, 2}, {11, 2}, false);
    EXPECT_EQ(tool->GetPoleCount(), 4u);
    EXPECT_EQ(tool->GetWireCellCount(), 6u);
    EXPECT_EQ(tool->EstimateCost(), 4u * 10u + 15u);
    tool->RemovePreviewOccupants();
    // A drag that stays in one cell makes no line, so not even a single pole is charged.
    Drag({2, 2}, {2, 2}, false);
    EXPECT_EQ(tool->EstimateCost(), 0u);
}

TEST_F(PowerLineTool, FailureTexts)
{
    cPXString text("kept");
    // Reason 0 means that nothing failed, and the caller's string is left as it was.
    tool->GetFailureReasonString(0, text);
    EXPECT_STREQ(text.c_str(), "kept");
    // No text is filed for this reason yet, so the placeholder comes back instead of an empty
    // string.
    tool->GetFailureReasonString(kVYRPowerLineFailBuilding, text);
    EXPECT_STREQ(text.c_str(), "## Missing failure reason string ##");

    // Without a reason, a line that ends on zoned land says so; a plopped building's lot and a
    // landfill are no zoned land.
    const cKWRefPtr<cKWTextResourceFactory> texts(new cKWTextResourceFactory());
    ASSERT_TRUE(services->manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                                   texts.get()));
    services->segment->Put(
        {kKWTextResourceType, kVYRNetworkFailureTextGroup, kVYRPowerLineZonedEndText},
        TextBytes("A power line cannot end on zoned land"));
    const struct
    {
        Uint32 zone;
        const char* text;
    } ends[] = {{kVYRZoneLowResidential, "A power line cannot end on zoned land"},
                {kVYRZoneHeavyIndustrial, "A power line cannot end on zoned land"},
                {kVYRZonePloppedBuilding, "kept"},
                {kVYRZoneLandfill, "kept"},
                {kVYRZoneNone, "kept"}};
    for (const auto& e : ends)
    {
        Zone({5, 5, 5, 5}, e.zone);
        // Setting the points is enough: the zone is looked up at the drag's end cell without a
        // solve.
        tool->SetDragPoints({{2, 5}, {5, 5}});
        // The string is reset each time, so a text left from an earlier zone cannot pass for this
        // one's.
        text = cPXString("kept");
        tool->GetFailureReasonString(0, text);
        EXPECT_STREQ(text.c_str(), e.text) << e.zone;
    }
    services->manager->UnregisterFactory(kKWTextResourceFactoryCID);
}

TEST_F(PowerLineTool, RemovingARectangleCutsTheLineWithNewEndPoles)
{
    // Wires hang over cells 3 to 13, eleven in all.
    Drag({2, 6}, {14, 6}, true);
    ASSERT_EQ(PoleCells().size(), 2u);
    // With the last argument false the call is a trial, and the wires counted next are all still
    // there.
    tool->RemoveInRect(7, 4, 9, 8, false);
    EXPECT_EQ(WiresInCity(), 11u);
    tool->RemoveInRect(7, 4, 9, 8, true);
    messages->ProcessQueue(1000);
    auto built = PolesInCity();
    EXPECT_EQ(PoleCells(),
              (std::vector<std::pair<Sint32, Sint32>>{{2, 6}, {6, 6}, {10, 6}, {14, 6}}));
    // The rectangle takes cells 7 to 9, so the new end poles stand at 6 and 10, just outside it,
    // each joined to the old pole on its side.
    EXPECT_EQ(built[Cell(6, 6)]->GetConnectedPole(0), built[Cell(2, 6)].get());
    EXPECT_EQ(built[Cell(10, 6)]->GetConnectedPole(0), built[Cell(14, 6)].get());
    // Wires are left over cells 3 to 5 and 11 to 13.
    EXPECT_EQ(WiresInCity(), 3u + 3u);

    // A pole inside the rectangle goes, and its neighbour gets a new end pole beside it.
    tool->RemoveInRect(0, 0, 6, 8, true);
    messages->ProcessQueue(1000);
    // The rectangle covers both poles of the western stretch, 2 and 6, so no part of it remains
    // that would need an end pole, and the eastern stretch is untouched.
    EXPECT_EQ(PoleCells(), (std::vector<std::pair<Sint32, Sint32>>{{10, 6}, {14, 6}}));
}

} // namespace
