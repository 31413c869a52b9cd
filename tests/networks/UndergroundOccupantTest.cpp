/*
 * Drives buried network pieces through the cUndergroundTest fixture and compares what they build,
 * post and draw with figures worked out by hand. A test makes a piece on a cell, gives it a shape
 * and rotation, has it rebuilt or drawn, then reads its vertex lists, heights, walls, flags or the
 * calls a recording driver kept. Cells are 16 units wide, so cell 10 spans 160 to 176 with its
 * centre at 168. Rows of a table often reuse one cell, so each such row takes its pieces out
 * before the next. Tests that switch the terrain to the underground view switch it back at their
 * end.
 */
#include "framework/cKWMessage.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "tests/networks/UndergroundFixture.h"
#include "tests/networks/UndergroundModels.h"
#include "tests/render/ModelOwnerChecks.h"
#include "tests/render/RecordedDrawContext.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{

using UndergroundOccupant = cUndergroundTest;

constexpr Uint32 kTubeStraight = kVYRUndergroundShapeStraight;
constexpr Uint32 kTubeCurve = kVYRUndergroundShapeCurve;
constexpr Uint32 kTubeDiagonal = kVYRUndergroundShapeDiagonal;

// Drops texture coordinates and colour, so that a vertex can be compared by position alone, either
// axis by axis or as one array.
std::array<Float32, 3> _TubePoint(const VYRNetworkVertex& vertex)
{
    return {vertex.x, vertex.y, vertex.z};
}

// A buried piece of a class whose straight runs may widen, over an invented cross-section.
constexpr Uint32 kTestFlatTubeCID = 0x7e5d3201;

// Lets a test choose both the class id and the tube tables of a piece, which the pipe class fixes
// for itself. It keeps only a pointer to the descriptor, so the descriptor has to outlive the
// piece; the tests declare it first for that reason of lifetime.
class cTestBuriedPiece : public cVYRUndergroundOccupant
{
public:
    explicit cTestBuriedPiece(Uint32 classId, const cVYRTubeDescriptor* descriptor)
        : mClassId(classId), mpDescriptor(descriptor)
    {
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Only the chosen class id is answered here, and any other id goes to the base. The
        // pointer handed out is the cIVYRNetworkOccupant one; with several bases the address can
        // differ from that of the object, so the caller has to take it as that interface.
        if (iid != mClassId)
            return cVYRUndergroundOccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return true;
    }
    bool InitWithCorners(const Float32 (&corners)[4][3]) override
    {
        // The class id given here is the same one that QueryInterface and GetClassID answer, so
        // the piece is consistent about its class wherever it is asked.
        return InitUnderground(corners, mClassId, mpDescriptor);
    }
    const cVYRTubeDescriptor* GetTubeDescriptor() const override { return mpDescriptor; }
    // The tube textures of the test when it gives them.
    void GetStateTextures(cVYRTexture** first, cVYRTexture** second) const override
    {
        // The base answers first, so its textures stand when the test gives none. The first entry
        // decides: once it is set, both answers are replaced, the second one even if its entry is
        // null.
        cVYRUndergroundOccupant::GetStateTextures(first, second);
        if (stateTextures[0])
        {
            *first = stateTextures[0];
            *second = stateTextures[1];
        }
    }
    // The network type stays that of a pipe whatever class id was chosen, so a piece made with the
    // subway class id still reports a pipe network here.
    Uint32 GetNetworkType() const override { return kVYRNetworkPipe; }
    Uint32 GetModelInstanceBase() const override { return 0; }
    void UpdateSurfaceQuad() override {}
    Uint32 GetClassID() const override { return mClassId; }

    // Borrowed pointers, null until a test fills them. No reference is taken, so a test has to
    // clear them before its textures go out of scope.
    cVYRTexture* stateTextures[2] = {};

private:
    Uint32 mClassId;
    const cVYRTubeDescriptor* mpDescriptor;
};

} // namespace

TEST_F(UndergroundOccupant, IsItsOwnDrawableOnOneCount)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kTubeStraight, 0);
    VYRExpectModelOwnerSharesTheCount(pipe.get(), cVYRModelOwner::kDefaultPassFlags,
                                      {kVYRPipeOccupantCID, kVYRUndergroundOccupantIID,
                                       kVYRNetworkOccupantIID, kKWUnknownIID, kVYROccupantIID});
    // From here the piece is used through its drawable interface, and the answers are held against
    // those of the piece's own methods.
    cIVYRModelDrawable& drawable = *pipe.get();
    Float32 world[6], minimum[3], maximum[3];
    drawable.GetWorldBounds(world);
    pipe->GetBoundingBox(minimum, maximum);
    // The world bounds are six numbers, the three minimums first and then the three maximums, not
    // pairs per axis.
    EXPECT_EQ(std::vector<Float32>(world, world + 6),
              std::vector<Float32>({minimum[0], minimum[1], minimum[2], maximum[0], maximum[1],
                                    maximum[2]}));
    Uint32 key = 0;
    drawable.GetFirstTextureID(key);
    EXPECT_EQ(key, pipe->GetDrawKey());
    // This piece is never given corners or filed in the city, so the release is checked on one
    // that comes straight from its constructor.
    VYRExpectDrawableReleaseDestroys(cKWRefPtr<cVYRPipeOccupant>(new cVYRPipeOccupant()));
}

TEST_F(UndergroundOccupant, TheStraightTubeTurnsAndMirrorsWithThePiece)
{
    // The tube's centre lies at the base height over the cell's centre (168, 168); the first
    // ring point of the high-z end lies 3 out along x and 8 along z before the turn.
    const struct
    {
        // The low bits count quarter turns and 0x80 mirrors. One turn takes an offset (x, z) to
        // (-z, x), so (3, 8) becomes (-8, 3), which is 160 and 171 around 168. Two turns give (-3,
        // -8), so 165 and 160. With 0x81 the turned (-8, 3) has its x negated to (8, 3), so 176
        // and 171. The height stays -3, as the turn is about the vertical axis.
        Uint8 rotation;
        std::array<Float32, 3> point;
    } cases[] = {
        {0x00, {171, -3, 176}},
        {0x01, {160, -3, 171}},
        {0x02, {165, -3, 160}},
        {0x81, {176, -3, 171}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kTubeStraight, c.rotation);
        pipe->RebuildGeometry(false);
        // A fatal check, because the next step reads point 1 of the list.
        ASSERT_EQ(pipe->GetTubeA().size(), 12u) << int(c.rotation);
        EXPECT_TRUE(pipe->GetTubeB().empty());
        const std::array<Float32, 3> point = _TubePoint(pipe->GetTubeA()[1]);
        for (Uint32 i = 0; i < 3; ++i)
            EXPECT_NEAR(point[i], c.point[i], 1e-4) << int(c.rotation) << " axis " << i;
        // The next row puts its piece on the same cell, so this one has to leave first.
        Remove(pipe->AsOccupant());
    }
}

TEST_F(UndergroundOccupant, TheBaseHeightFollowsTheGroundOrTheCornersByShape)
{
    // Ground 4, 8, 12, 6 over corners 0 to 3; the corners lie 15 below it.
    terrain.heights[{10, 10}] = 4;
    // The heights are keyed by cell corner as x then z, and run round the cell as the corners do:
    // (10,10), (10,11), (11,11), (11,10).
    terrain.heights[{10, 11}] = 8;
    terrain.heights[{11, 11}] = 12;
    terrain.heights[{11, 10}] = 6;
    const struct
    {
        Uint32 shape;
        Uint8 rotation;
        // The figures follow from the tuning 3 and 10. From the ground, a straight piece takes the
        // lowest corner, 4 - 3 = 1, and a curve of rotation 0 the mean of corners 1 and 3, (8 + 6)
        // / 2 - 3 = 4. From the corners at -11, -7, -3 and -9, the straight takes the mean, -7.5 +
        // 10 = 2.5, and that curve (-7 - 9) / 2 + 10 = 2. The diagonal takes the lowest, -11 + 10
        // = -1, and so does shape 0x100 under either setting.
        Float32 fromGround;
        Float32 fromCorners;
    } cases[] = {
        {kTubeStraight, 0, 1.0f, 2.5f},     {kVYRUndergroundShapeEnd, 1, 1.0f, 2.5f},
        {kTubeCurve, 0, 4.0f, 2.0f},        {kTubeCurve, 1, 5.0f, 3.0f},
        {kTubeDiagonal, 0x83, 1.0f, -1.0f}, {0x100, 0, -1.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, c.shape, c.rotation, false);
        pipe->SetTubeTuning(3.0f, 1, 10.0f);
        pipe->SetPieceShape(c.shape, c.rotation);
        EXPECT_FLOAT_EQ(pipe->GetBaseHeight(), c.fromGround) << std::hex << c.shape;
        pipe->SetTubeTuning(3.0f, 0, 10.0f);
        // The shape is given again after the tuning changes, although it is the same one, so that
        // the height read next is worked out under the new setting.
        pipe->SetPieceShape(c.shape, c.rotation);
        EXPECT_FLOAT_EQ(pipe->GetBaseHeight(), c.fromCorners) << std::hex << c.shape;
        pipe->SetTubeTuning(3.0f, 1, 10.0f);
        pipe->Shutdown();
    }
}

TEST_F(UndergroundOccupant, EndFlagsComeFromShapeAndRotation)
{
    const struct
    {
        Uint32 shape;
        Uint8 rotation;
        std::array<Uint8, 3> flags;
    } cases[] = {
        {kTubeDiagonal, 0x00, {0, 1, 0}}, {kTubeDiagonal, 0x82, {1, 1, 0}},
        {kTubeDiagonal, 0x81, {0, 0, 1}}, {kTubeDiagonal, 0x03, {1, 0, 1}},
        {kTubeCurve, 0x00, {1, 0, 1}},    {kTubeCurve, 0x01, {0, 1, 0}},
        {kTubeCurve, 0x02, {1, 1, 0}},    {kTubeCurve, 0x82, {0, 0, 1}},
        {kTubeStraight, 0x01, {0, 1, 1}},
    };
    for (const auto& c : cases)
    {
        // The last argument keeps the piece out of the city, so the flags can only come from its
        // shape and rotation, and the piece ends with Shutdown instead of Remove.
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, c.shape, c.rotation, false);
        pipe->UpdateEndFlags();
        std::array<Uint8, 3> flags{};
        pipe->GetEndFlags(&flags[0], &flags[1], &flags[2]);
        EXPECT_EQ(flags, c.flags) << std::hex << c.shape << " " << int(c.rotation);
        EXPECT_EQ(pipe->HasAllFlags(kVYRUndergroundFlagEnd0), c.flags[0] != 0);
        // The flags of ends 1 and 2 are stored inverted, as "clear", while that of end 0 is stored
        // as it is. For a curve of rotation 0, which gives 1, 0, 1, the End0 and End1Clear flags
        // are set and End2Clear is not.
        EXPECT_EQ(pipe->HasAllFlags(kVYRUndergroundFlagEnd1Clear), c.flags[1] == 0);
        EXPECT_EQ(pipe->HasAllFlags(kVYRUndergroundFlagEnd2Clear), c.flags[2] == 0);
        pipe->Shutdown();
    }
}

TEST_F(UndergroundOccupant, ACurveBendsItsOpenEndDownToALowerNeighbour)
{
    cKWRefPtr<cVYRPipeOccupant> alone = MakePipe(20, 20, kTubeCurve, 0);
    alone->RebuildGeometry(false);
    // A copy of the tube of a curve with no neighbour. It serves as the unbent reference, and the
    // two tubes are compared point by point at equal indices.
    const VYRUndergroundVertexList level = alone->GetTubeA();
    ASSERT_EQ(level.size(), 12u);
    const cVYRTubeDescriptor& tube = *alone->GetTubeDescriptor();

    // End A of a curve of rotation 0 meets the piece on the high-z side; both neighbours' edges
    // lie 4 below this piece's base.
    for (const bool sloped : {false, true})
    {
        // A neighbour that is itself a curve reports a sloped edge and a straight one reports a
        // level edge, so the two rounds cover both ways of bending.
        cKWRefPtr<cVYRPipeOccupant> curve = MakePipe(10, 10, kTubeCurve, 0);
        cKWRefPtr<cVYRPipeOccupant> neighbour =
            sloped ? MakePipe(10, 11, kTubeCurve, 2) : MakePipe(10, 11, kTubeStraight, 0, true, 17);
        if (sloped)
        {
            // Lowering the ground by 4 under the neighbour sinks its edge by the same amount, so
            // both rounds work with an equal drop.
            const Float32 ground[4] = {-4, -4, -4, -4};
            neighbour->SetGroundHeights(ground);
        }
        Float32 height = 0;
        Uint8 edgeSloped = 0;
        // Side 1 is the neighbour's low-z side, the one that faces the curve; the curve reaches it
        // through its own side 3.
        neighbour->GetEdgeHeight(&height, &edgeSloped, 1);
        ASSERT_FLOAT_EQ(curve->GetBaseHeight() - height, 4.0f);
        ASSERT_EQ(edgeSloped != 0, sloped);
        curve->RebuildGeometry(false);
        const VYRUndergroundVertexList& bent = curve->GetTubeA();
        ASSERT_EQ(bent.size(), 12u);
        for (Uint32 i = 0; i < bent.size(); ++i)
        {
            // The place of point i in the end list is also its place in the ratio table. A point
            // that is not listed gives the end pointer, and the ratio is then never read.
            const Uint32* end = std::find(tube.curveEndA, tube.curveEndA + tube.endBlendCount, i);
            const bool onEndA = end != tube.curveEndA + tube.endBlendCount;
            // Beside a level edge the whole end ring sinks by the full 4. Beside a sloped edge
            // each point sinks by its own share: a ratio of 0.5 would give 2. Points off end A
            // must not move at all.
            const Float32 expected = !onEndA  ? 0.0f
                                     : sloped ? 4.0f * tube.endBlendRatiosA[end - tube.curveEndA]
                                              : 4.0f;
            EXPECT_NEAR(level[i].y - bent[i].y, expected, 1e-4)
                << "point " << i << " sloped " << sloped;
        }
        // Both cells are used again in the second round, where the neighbour is of another shape.
        Remove(curve->AsOccupant());
        Remove(neighbour->AsOccupant());
    }
}

TEST_F(UndergroundOccupant, ARebuiltTubeMatchesAFreshPieceOfItsNewShape)
{
    // A lower neighbour on the high-z side sinks the ends that face it.
    cKWRefPtr<cVYRPipeOccupant> neighbour = MakePipe(10, 11, kTubeStraight, 0, true, 17);
    const struct
    {
        Uint32 shape;
        Uint8 rotation;
    } cases[] = {
        {kVYRUndergroundShapeEnd, 0},
        {kTubeStraight, 0},
        {kTubeCurve, 0},
        {kVYRUndergroundShapeDoubleCurve, 1},
        {kTubeDiagonal, 0x83},
        {0x100, 0},
        {kTubeStraight, 2},
        {kVYRUndergroundShapeEnd, 1},
        {kTubeCurve, 0x81},
    };
    // The tubes of a new piece for each case, list A first and list B second. They are gathered
    // before the reused piece takes the cell, with the same neighbour in place, so both sides of
    // the comparison are bent alike.
    std::vector<std::pair<VYRUndergroundVertexList, VYRUndergroundVertexList>> fresh;
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRPipeOccupant> piece = MakePipe(10, 10, c.shape, c.rotation);
        piece->RebuildGeometry(false);
        fresh.emplace_back(piece->GetTubeA(), piece->GetTubeB());
        Remove(piece->AsOccupant());
    }
    // Compares position, texture coordinates and colour exactly, without a tolerance: the same
    // inputs have to lead to the same numbers, and any remainder of an earlier shape counts as a
    // difference.
    auto same = [](const VYRUndergroundVertexList& a, const VYRUndergroundVertexList& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].u != b[i].u ||
                a[i].v != b[i].v || a[i].red != b[i].red || a[i].green != b[i].green ||
                a[i].blue != b[i].blue || a[i].alpha != b[i].alpha)
                return false;
        return true;
    };
    // One piece goes through all the cases in order, so each rebuild starts from the lists the
    // previous shape left. Case 5 empties them, and case 6 then has to fill them again.
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, cases[0].shape, cases[0].rotation);
    for (size_t k = 0; k < std::size(cases); ++k)
    {
        pipe->SetPieceShape(cases[k].shape, cases[k].rotation);
        pipe->RebuildGeometry(false);
        EXPECT_TRUE(same(pipe->GetTubeA(), fresh[k].first)) << "case " << k;
        EXPECT_TRUE(same(pipe->GetTubeB(), fresh[k].second)) << "case " << k;
    }
    // The cases reach both lists, and a shape without a tube empties them.
    EXPECT_FALSE(fresh[0].second.empty());
    // Two empty lists compare as equal, so without these two checks the loop above could pass
    // while comparing nothing.
    EXPECT_TRUE(fresh[5].first.empty() && fresh[5].second.empty());
    Remove(pipe->AsOccupant());
    Remove(neighbour->AsOccupant());
}

TEST_F(UndergroundOccupant, WallsCloseTheSidesThatNoBuiltPieceContinues)
{
    const struct
    {
        const char* name;
        Uint32 shape;
        Uint8 rotation;
        bool joined;
        bool preview;
        bool connection;
        // A straight starts with all four sides closed and loses one for the joined side, 4 - 1 =
        // 3. A preview keeps all four even when joined. A diagonal has three, and a connection on
        // its cell brings the fourth.
        Uint32 walls;
    } cases[] = {
        {"lone straight", kTubeStraight, 0, false, false, false, 4},
        {"joined to a built piece", kTubeStraight, 0, true, false, false, 3},
        {"a preview beside a built piece", kTubeStraight, 0, true, true, false, 4},
        {"a diagonal", kTubeDiagonal, 0, false, false, false, 3},
        {"a diagonal under a connection", kTubeDiagonal, 0, false, false, true, 4},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, c.shape, c.rotation);
        // The neighbour stands there in every row, the lone ones included: lying side by side does
        // not open a wall, only the join does.
        cKWRefPtr<cVYRPipeOccupant> neighbour = MakePipe(10, 11, kTubeStraight, 0);
        cKWRefPtr<cVYRPipeConnectionOccupant> connection =
            c.connection ? MakeConnection(10, 10) : nullptr;
        if (c.joined)
            Join(*pipe, 3, *neighbour);
        if (c.preview)
            pipe->SetFlags(kVYRNetworkFlagPreview);
        pipe->BuildWalls(false);
        EXPECT_EQ(pipe->GetWallCount(), c.walls) << c.name;
        if (connection)
            Remove(connection.get());
        Remove(pipe->AsOccupant());
        Remove(neighbour->AsOccupant());
    }

    // A wall reaches from the ground down to the corners; its texture spans the drop.
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kTubeStraight, 0);
    pipe->BuildWalls(false);
    // Wall 0 stands on the low-x side, at x 160. Its points go from the ground down at the high-z
    // corner, then along the bottom to the low-z corner.
    const VYRUndergroundVertexList& wall = pipe->GetWall(0);
    ASSERT_EQ(wall.size(), 4u);
    EXPECT_EQ(_TubePoint(wall[0]), (std::array<Float32, 3>{160, 0, 176}));
    EXPECT_EQ(_TubePoint(wall[1]), (std::array<Float32, 3>{160, -15, 176}));
    EXPECT_EQ(_TubePoint(wall[2]), (std::array<Float32, 3>{160, -15, 160}));
    // The texture repeats every 16 units, so a drop of 15 ends at 15/16.
    EXPECT_FLOAT_EQ(wall[1].v, 15.0f / 16);
    EXPECT_EQ(pipe->GetCap().size(), 4u);
}

TEST_F(UndergroundOccupant, ChangesRebuildTheTubeAtTheNextDrawOnlyInsideTheCity)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kTubeStraight, 0);
    // Filing a piece only marks its mesh. The tube list stays empty until a draw pass needs it.
    EXPECT_TRUE(pipe->IsMeshDirty());
    EXPECT_TRUE(pipe->GetTubeA().empty());
    EXPECT_EQ(pipe->DrawPass(1, false), cVYRUndergroundOccupant::kDrawDone);
    EXPECT_FALSE(pipe->IsMeshDirty());
    EXPECT_FALSE(pipe->IsRedrawPending());
    EXPECT_TRUE(pipe->IsMeshBuilt());
    EXPECT_EQ(pipe->GetTubeA().size(), 12u);

    const Float32 lower[4] = {-20, -20, -20, -20};
    pipe->SetCornerHeights(lower);
    EXPECT_TRUE(pipe->IsMeshDirty());
    // The cap pass rebuilds a dirty mesh just as the tube pass did above; whichever comes first
    // clears the mark.
    EXPECT_EQ(pipe->DrawPass(0, false), cVYRUndergroundOccupant::kDrawCapDone);
    EXPECT_FALSE(pipe->IsMeshDirty());

    // Beyond the city's 64 cells nothing is kept pending.
    cKWRefPtr<cVYRPipeOccupant> outside = MakePipe(70, 10, kTubeStraight, 0, false);
    outside->MarkForRedraw(true);
    EXPECT_FALSE(outside->IsMeshDirty());
    EXPECT_FALSE(outside->IsRedrawPending());
    outside->Shutdown();
}

TEST_F(UndergroundOccupant, MarkingAPieceMarksItsJoinedNeighboursOnce)
{
    cKWRefPtr<cVYRPipeOccupant> a = MakePipe(10, 10, kTubeStraight, 0);
    cKWRefPtr<cVYRPipeOccupant> b = MakePipe(10, 11, kTubeStraight, 0);
    cKWRefPtr<cVYRPipeOccupant> c = MakePipe(10, 12, kTubeStraight, 0);
    // This piece touches the first one on its high-x side but is not joined to it, so it shows
    // that the mark follows joins and not nearness.
    cKWRefPtr<cVYRPipeOccupant> apart = MakePipe(11, 10, kTubeStraight, 0);
    Join(*a, 3, *b);
    Join(*b, 3, *c);
    // Filing and joining leave marks of their own. Drawing each piece once clears them, so those
    // seen below come from the one call.
    for (cVYRPipeOccupant* piece : {a.get(), b.get(), c.get(), apart.get()})
        piece->DrawPass(1, false);

    a->MarkForRedraw(true);
    EXPECT_TRUE(a->IsRedrawPending());
    EXPECT_TRUE(b->IsRedrawPending());
    // The neighbour does not pass it on.
    EXPECT_FALSE(c->IsRedrawPending());
    EXPECT_FALSE(apart->IsRedrawPending());
}

TEST_F(UndergroundOccupant, InsertAndRemovePostTheBuriedTwins)
{
    cKWRefPtr<cTestTarget> recorder(new cTestTarget());
    std::vector<std::array<Uint32, 4>> seen;
    std::vector<cIKWUnknown*> objects;
    // The handler writes to locals of this test by reference, so the recorder has to be taken off
    // the messages before they go. The objects are kept as bare pointers, good for comparing
    // because the test itself holds the piece.
    recorder->onMessage = [&](cIKWMessage* m)
    {
        seen.push_back({m->GetType(), m->GetData(2), m->GetData(3), m->GetData(4)});
        objects.push_back(m->GetObject(2));
    };
    for (Uint32 type : {kVYRMessageInsertUndergroundOccupant, kVYRMessageRemoveUndergroundOccupant,
                        kVYRMessageChangeOccupant})
        messages->AddTarget(recorder, type);
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kTubeStraight, 0, false);
    messages->ProcessQueue(1000);
    // Whatever making the piece posted is delivered and thrown away first, so the list starts at
    // the insertion.
    seen.clear();
    objects.clear();
    Insert(pipe->AsOccupant());
    Remove(pipe->AsOccupant());
    // Messages wait in the queue until it is processed, so the targets may only be removed after
    // this.
    messages->ProcessQueue(1000);
    for (Uint32 type : {kVYRMessageInsertUndergroundOccupant, kVYRMessageRemoveUndergroundOccupant,
                        kVYRMessageChangeOccupant})
        messages->RemoveTarget(recorder, type);
    const Uint32 visible = pipe->TestFlags(kVYROccupantFlagVisible) ? 1 : 0;
    // The whole list is compared: exactly two messages, the insertion before the removal, and
    // nothing in between.
    EXPECT_EQ(seen, (std::vector<std::array<Uint32, 4>>{
                        {kVYRMessageInsertUndergroundOccupant, visible, kVYROccupantTypeNetwork, 0},
                        {kVYRMessageRemoveUndergroundOccupant, visible, kVYROccupantTypeNetwork, 0},
                    }));
    // Both sides are brought to the cIKWUnknown base, because pointers to different bases of one
    // object need not be equal.
    for (cIKWUnknown* object : objects)
        EXPECT_EQ(object, static_cast<cIKWUnknown*>(pipe->AsOccupant()));
}

TEST_F(UndergroundOccupant, AStraightRunWidensBesideParallelRunsOfItsClass)
{
    cVYRTubeDescriptor wide = StraightTubeWithBlendRatios();
    // A piece of rotation 0 counts the runs on its high-z side (left) and low-z side (right).
    const struct
    {
        const char* name;
        std::vector<Sint32> left;
        std::vector<Sint32> right;
        // Kind 2 comes with two runs on each side, the middle of five. Kind 1 comes with one run
        // on one side and three on the other; the edge is then 1 if the three lie on the low-z
        // side and 0 if on the high-z side. One run on each side is too few and gives 0.
        Uint32 kind;
        Uint8 edge;
    } cases[] = {
        {"alone", {}, {}, 0, 0xff},
        {"two on each side", {11, 12}, {9, 8}, 2, 0xff},
        {"one left, three right", {11}, {9, 8, 7}, 1, 1},
        {"three left, one right", {11, 12, 13}, {9}, 1, 0},
        {"one on each side", {11}, {9}, 0, 0xff},
    };
    for (const auto& c : cases)
    {
        std::vector<cKWRefPtr<cTestBuriedPiece>> pieces;
        auto place = [&](Sint32 z)
        {
            cKWRefPtr<cTestBuriedPiece> piece(new cTestBuriedPiece(kVYRSubwayOccupantCID, &wide));
            const Float32 x0 = 160.0f, z0 = 16.0f * z;
            const Float32 corners[4][3] = {
                {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
            EXPECT_TRUE(piece->InitWithCorners(corners));
            piece->SetPieceShape(kTubeStraight, 0);
            Insert(piece->AsOccupant());
            pieces.push_back(piece);
        };
        // The piece on cell 10 is placed first, so it is the one asked below as pieces[0].
        place(10);
        for (Sint32 z : c.left)
            place(z);
        for (Sint32 z : c.right)
            place(z);
        // 0xff marks an answer that was not written: only kind 1 sets the edge, and the other
        // kinds leave it as it was.
        Uint8 edge = 0xff;
        EXPECT_EQ(pieces[0]->GetParallelKind(&edge), c.kind) << c.name;
        EXPECT_EQ(edge, c.edge) << c.name;
        for (const auto& piece : pieces)
            Remove(piece->AsOccupant());
    }

    // A run counts at most five and stops at a connection.
    std::vector<cKWRefPtr<cTestBuriedPiece>> run;
    // Eight pieces in a row along x leave seven beyond the first, so the counts below end at their
    // limit and not at the end of the row.
    for (Sint32 x = 0; x < 8; ++x)
    {
        cKWRefPtr<cTestBuriedPiece> piece(new cTestBuriedPiece(kVYRSubwayOccupantCID, &wide));
        const Float32 x0 = 16.0f * x, z0 = 320.0f;
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        piece->InitWithCorners(corners);
        piece->SetPieceShape(kTubeStraight, 0);
        Insert(piece->AsOccupant());
        run.push_back(piece);
    }
    EXPECT_EQ(run[0]->CountParallelRun(run[1].get(), 2, 4), 5u);
    // The last argument is the number of steps allowed past the first neighbour: 1 + 1 = 2 here,
    // and 1 + 4 = 5 above.
    EXPECT_EQ(run[0]->CountParallelRun(run[1].get(), 2, 1), 2u);
}

TEST_F(UndergroundOccupant, ATubeOfNoHeightGetsTheLowestTextureRow)
{
    // All points are zero, so the tube has no height over which to spread its texture. The tables
    // are static and the ratios therefore start at zero too.
    static const VYRNetworkVertex flat[4] = {};
    static const Uint32 ends[2] = {0, 1};
    static Float32 ratios[2];
    cVYRTubeDescriptor descriptor{};
    descriptor.straightPoints = descriptor.straightWidePoints = flat;
    descriptor.straightEndA = descriptor.straightEndB = ends;
    descriptor.straightCount = 4;
    descriptor.straightEndCount = 2;
    // Only a straight is built here, but the curve tables are pointed at the same data, so none of
    // these pointers is left null.
    descriptor.curvePoints = flat;
    descriptor.curveEndA = descriptor.curveEndB = descriptor.curvePartners = ends;
    descriptor.endBlendRatiosA = descriptor.endBlendRatiosB = ratios;
    cKWRefPtr<cTestBuriedPiece> piece(new cTestBuriedPiece(kTestFlatTubeCID, &descriptor));
    const Float32 corners[4][3] = {{160, 0, 160}, {160, 0, 176}, {176, 0, 176}, {176, 0, 160}};
    ASSERT_TRUE(piece->InitWithCorners(corners));
    piece->SetPieceShape(kTubeStraight, 0);
    piece->RebuildGeometry(false);
    ASSERT_EQ(piece->GetTubeA().size(), 4u);
    for (const VYRNetworkVertex& vertex : piece->GetTubeA())
        EXPECT_EQ(vertex.v, 0.0f);
    piece->Shutdown();
}

TEST_F(UndergroundOccupant, ThePlacementTurnsWithThePieceAndReachesTheRenderer)
{
    // Rotation r turns by -r quarter turns; the mirror flips only the model matrix.
    const struct
    {
        Uint8 rotation;
        // For one turn the angle is -90 degrees, so the cosine is 0 and the sine -1; for two it is
        // -180, giving -1 and 0. The 0x81 row repeats the figures of 0x01, because the mirror does
        // not show in this record.
        Float32 cosine;
        Float32 sine;
    } rows[] = {{0x00, 1, 0}, {0x01, 0, -1}, {0x02, -1, 0}, {0x81, 0, -1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(int(row.rotation));
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kTubeStraight, row.rotation);
        pipe->RebuildGeometry(false);
        const cVYROccupantTransform& placed = pipe->GetTransform();
        EXPECT_EQ(placed.flags, cVYROccupantTransform::kRotated | cVYROccupantTransform::kTranslated);
        EXPECT_NEAR(placed.rotation[0][0], row.cosine, 1e-6);
        EXPECT_NEAR(placed.rotation[0][2], row.sine, 1e-6);
        EXPECT_NEAR(placed.rotation[2][0], -row.sine, 1e-6);
        Float32 position[3];
        pipe->GetPosition(position);
        EXPECT_EQ(placed.translation[0], position[0]);
        // The height is taken from the model matrix, indexed by row then column, so the offset
        // stands in the fourth column.
        EXPECT_EQ(placed.translation[1], pipe->GetModelMatrix()[1][3]);
        EXPECT_EQ(placed.translation[2], position[2]);
        // A second update starts again from the identity: the same record, two changes on.
        const Uint8 counter = placed.changeCounter;
        pipe->UpdateModelTransform();
        // The counter is one byte and the sum is an int, so the cast makes both sides wrap alike:
        // from 255 the expected value is 1, not 257.
        EXPECT_EQ(pipe->GetTransform().changeCounter, static_cast<Uint8>(counter + 2));
        // If the turn were added to the previous one, rotation 1 would now show two quarter turns
        // and a cosine of -1 instead of 0.
        EXPECT_NEAR(pipe->GetTransform().rotation[0][0], row.cosine, 1e-6);

        cIVYRModelDrawable& drawable = *pipe.get();
        cVYRModelTransform record;
        drawable.GetTransform(record);
        EXPECT_EQ(record.serial, 1);
        EXPECT_EQ(record.kind, placed.flags);
        EXPECT_EQ(record.translation[2], placed.translation[2]);
        record.translation[0] += 16;
        drawable.SetTransform(record);
        EXPECT_EQ(pipe->GetTransform().translation[0], position[0] + 16);
        // Setting a placement from outside counts as one more change, on top of the two of the
        // update.
        EXPECT_EQ(pipe->GetTransform().changeCounter, static_cast<Uint8>(counter + 3));
        Remove(pipe->AsOccupant());
    }
}

TEST_F(UndergroundOccupant, TheRendererDrawsTheTubesInTheRoundAfterTheCap)
{
    cVYRTubeDescriptor tube = StraightTubeWithBlendRatios();
    cKWRefPtr<cTestBuriedPiece> piece(new cTestBuriedPiece(kTestFlatTubeCID, &tube));
    const Float32 corners[4][3] = {{160, 0, 160}, {160, 0, 176}, {176, 0, 176}, {176, 0, 160}};
    ASSERT_TRUE(piece->InitWithCorners(corners));
    piece->SetPieceShape(kTubeStraight, 0);
    piece->SetCornerHeights({-15, -15, -15, -15});
    piece->RebuildGeometry(false);
    ASSERT_FALSE(piece->GetTubeA().empty());
    // Names that are easy to find again in the recorded calls; the first is searched for below as
    // "(77".
    Uint32 names[2] = {77, 78};
    cVYRTexture textures[2];
    for (int i = 0; i < 2; ++i)
    {
        textures[i].names = &names[i];
        textures[i].nameCount = 1;
        piece->stateTextures[i] = &textures[i];
    }

    cRecordedDrawContext recorded;
    cRecordingDriver& driver = recorded.driver;
    cVYRDrawContext& context = recorded.context;
    cIVYRModelDrawable& drawable = *piece.get();
    // The tube has to go out as one draw over the whole of list A, so its expected call can be
    // written from the size of the list.
    const std::string tubeDraw = "DrawArrays(1,0," + std::to_string(piece->GetTubeA().size()) + ")";
    const struct
    {
        const char* name;
        bool underground;
        Uint32 subPass;
        Uint32 highlight;
        bool keepTriangles;
        bool again;
        bool tubeDrawn;
    } rows[] = {
        {"the surface view draws nothing below the ground", false, 1, 0, false, false, false},
        {"nor asks for a tube round", false, 0, 0, false, false, false},
        {"the cap round asks for the tube round", true, 0, 0, false, true, false},
        {"the tube round", true, 1, 0, false, false, true},
        {"the overlay round without an extra list", true, 1, 1, false, false, false},
        {"a piece that keeps its triangles", true, 1, 0, true, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        terrain.undergroundView = row.underground;
        // The flag is not taken off again, so this row has to stay the last one.
        if (row.keepTriangles)
            piece->SetFlags(kVYRNetworkFlagKeepTriangles);
        // Empties the recorder, so that the calls read below belong to this row alone.
        driver.Take();
        context.subPass = row.subPass;
        // A round in which there is nothing to draw still reports success, so the result is true
        // in every row.
        EXPECT_TRUE(drawable.Draw(context, row.highlight));
        EXPECT_EQ(context.TakeDrawAgainRequest(), row.again);
        const std::vector<std::string> calls = driver.Take();
        EXPECT_EQ(std::find(calls.begin(), calls.end(), tubeDraw) != calls.end(), row.tubeDrawn);
        const bool bound = std::any_of(calls.begin(), calls.end(), [](const std::string& call)
                                       { return call.find("(77") != std::string::npos; });
        EXPECT_EQ(bound, row.tubeDrawn);
        // Seen from above through the ground, the tube is drawn over it.
        if (row.tubeDrawn)
            EXPECT_EQ(context.GetCachedState() & cVYRDrawStateBits::kDepthTest, 0u);
    }
    terrain.undergroundView = false;
    // The textures are declared after the piece and are destroyed before it, so the piece has to
    // forget them first.
    for (cVYRTexture*& texture : piece->stateTextures)
        texture = nullptr;
    piece->Shutdown();
}

TEST_F(UndergroundOccupant, APieceWithoutItsTubeShowsItsOwnModelInPlace)
{
    cUndergroundModels models(frameWork);
    // Files a model under the instance that a straight pipe looks for, its class base combined
    // with the shape.
    models.Add(cVYRPipeOccupant::kModelInstanceBase | kTubeStraight);
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    terrain.undergroundView = true;
    const struct
    {
        const char* name;
        bool tubeTexture;
        Uint8 rotation;
    } rows[] = {
        {"a straight pipe without its tube texture", false, 0},
        {"turned a quarter, the model turns with the piece", false, 1},
        {"with its tube texture the tube is shown instead", true, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cKWRefPtr<cVYRPipeOccupant> piece = MakePipe(10, 10, kTubeStraight, row.rotation);
        const cVYRTubeDescriptor& tube = *piece->GetTubeDescriptor();
        // With no entry under its key the straight tube has no texture, which is what makes the
        // piece fall back on its model.
        textures->byKey.clear();
        if (row.tubeTexture)
            textures->byKey[tube.textures[cVYRTubeDescriptor::kTextureStraight][0]] = 81;
        // As the placement leaves a piece: placed, turned and its tube built.
        piece->RebuildGeometry(false);
        // A new recorder for each row: the draws are matched to matrices by counting the load
        // calls from the start, so both have to begin empty together.
        cRecordedDrawContext recorded;
        cRecordingDriver& driver = recorded.driver;
        recorded.context.subPass = 1;
        EXPECT_TRUE(static_cast<cIVYRModelDrawable*>(piece.get())->Draw(recorded.context, 0));
        const std::vector<sUndergroundPartDraw> draws =
            UndergroundPartDraws(driver.Take(), driver.matrices);
        // This reference keeps the model alive after the piece has dropped it, so that it can
        // still be asked below about its owner.
        const cKWRefPtr<cIVYRModelDrawable> model(piece->GetAttachedModel());
        EXPECT_EQ(model == nullptr, row.tubeTexture);
        if (row.tubeTexture)
        {
            EXPECT_TRUE(draws.empty());
            Remove(piece->AsOccupant());
            continue;
        }
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetAssociatedObject(), static_cast<cIKWUnknown*>(piece->AsOccupant()));
        ASSERT_EQ(draws.size(), 1u);
        // Placed as the piece is: turned with it, at its centre and its base height.
        const Float32(&placement)[4][4] = piece->GetModelMatrix();
        // The centre of cell 10 is 10 * 16 + 8 = 168 on both axes.
        EXPECT_FLOAT_EQ(draws[0].translation[0], 168.0f);
        EXPECT_FLOAT_EQ(draws[0].translation[1], piece->GetBaseHeight());
        EXPECT_FLOAT_EQ(draws[0].translation[2], 168.0f);
        EXPECT_NEAR(draws[0].matrix[0], row.rotation == 0 ? 1.0f : 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(draws[0].matrix[0], placement[0][0]);
        // The driver's matrix runs by column: index 8 is column 2, row 0, which the piece's own
        // matrix holds at [0][2].
        EXPECT_FLOAT_EQ(draws[0].matrix[8], placement[0][2]);
        // The model was filed as opaque and unblended, so the blending seen here was set by the
        // drawing of the piece.
        EXPECT_TRUE(draws[0].blended);
        EXPECT_EQ(draws[0].blendFunction, "BlendFunc(4,5)");
        EXPECT_EQ(recorded.context.GetCachedState() & cVYRDrawStateBits::kDepthTest, 0u)
            << "seen through the ground, as the tube is";
        Remove(piece->AsOccupant());
        EXPECT_EQ(piece->GetAttachedModel(), nullptr);
        EXPECT_EQ(model->GetAssociatedObject(), nullptr) << "the model lets go of its piece";
    }
    terrain.undergroundView = false;
    frameWork.RemoveSystemService(textures);
}

TEST_F(UndergroundOccupant, APieceInTheCityIsTheRenderersAndMarkedForRedrawTellsIt)
{
    cTestRenderScene scene;
    // The scene is a local known only by its address, so the current renderer is set back to null
    // before the test ends.
    VYRSetCurrent3DRender(&scene);
    // One piece filed in the city joins the renderer; one made but not filed does not.
    cKWRefPtr<cVYRPipeOccupant> outside = MakePipe(10, 10, kTubeStraight, 0, false);
    cKWRefPtr<cVYRPipeOccupant> inside = MakePipe(12, 10, kTubeStraight, 0);
    auto* drawable = static_cast<cIVYRModelDrawable*>(inside.get());
    EXPECT_EQ(scene.held, std::set<cIVYRModelDrawable*>{drawable});
    for (cVYRPipeOccupant* piece : {outside.get(), inside.get()})
    {
        // Drawing clears the marks left by making and filing, so that both pieces start unmarked.
        piece->DrawPass(1, false);
        ASSERT_FALSE(piece->IsRedrawPending());
    }
    // Refreshes sent so far do not count; only the two marks that follow are of interest.
    scene.refreshes.clear();
    outside->MarkForRedraw(false);
    inside->MarkForRedraw(false);
    // Both pieces are marked, but only the one filed in the city reports it.
    ASSERT_EQ(scene.refreshes.size(), 1u);
    EXPECT_EQ(scene.refreshes[0].first, drawable);
    EXPECT_EQ(scene.refreshes[0].second, kVYRRenderChangeRedrawRegion);
    // Taken out of the city, it leaves the renderer.
    Remove(inside->AsOccupant());
    EXPECT_TRUE(scene.held.empty());
    VYRSetCurrent3DRender(nullptr);
    outside->Shutdown();
}

