/*
 * Checks the buried subway layer from a single piece up to a whole dragged line: tube geometry,
 * track bed, paths, records, connections, the laying tool and the view filter. The Subway fixture
 * makes pieces and connections on a grid of 16-unit cells and can swap the recording network
 * manager for a real one. Pieces are set up first, then RebuildGeometry makes the tube and
 * UpdateSurfaceQuad derives the bed from it, so tests call them in that order. Tests that use the
 * real manager must put the recording one back before they end. The last test chains the steps:
 * preview, commit, connection, save and load.
 */
#include "city/cIVYROccupantFilter.h"
#include "framework/cKWMessage.h"
#include "networks/underground/VYRUndergroundCellQueries.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "networks/underground/cVYRSubwayNetworkTool.h"
#include "networks/underground/cVYRSubwayOccupant.h"
#include "networks/underground/cVYRSubwayOccupantFilter.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/automata/PathResources.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/networks/UndergroundFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Type masks hold one bit per network type, so a cell that carries both a road and a subway is the
// OR of the two.
constexpr Uint32 kTestSubwayBit = 1u << kVYRNetworkSubway;
constexpr Uint32 kTestRoadBit = 1u << kVYRNetworkRoad;

// Adds subway helpers to the underground fixture, whose terrain, city, recording manager and list
// of placed occupants the tests share and change.
class Subway : public cUndergroundTest
{
protected:
    // With insert false the piece stays out of the city, and the test that made it calls Shutdown
    // itself.
    cKWRefPtr<cVYRSubwayOccupant> MakeSubway(Sint32 x, Sint32 z, Uint32 shape, Uint8 rotation,
                                             bool insert = true)
    {
        return MakePiece<cVYRSubwayOccupant>(kVYRSubwayOccupantCID, kTestSubwayBit, x, z, shape,
                                             rotation, insert);
    }
    cKWRefPtr<cVYRSubwayConnectionOccupant> MakeSubwayConnection(Sint32 x, Sint32 z,
                                                                 cIVYROccupant* building = nullptr)
    {
        return MakeConnectionOf<cVYRSubwayConnectionOccupant>(kVYRSubwayConnectionOccupantCID, x, z,
                                                              building);
    }
    // A sloping ground under the cell, so that every corner has its own height.
    void Slope(Sint32 x, Sint32 z)
    {
        // The heights follow the corner order: 0, 4, 8 and 12. Tests further down rely on these
        // numbers, for example corner 3 at 12 gives a piece 15 below ground a height of -3.
        for (Uint32 k = 0; k < 4; ++k)
            terrain.heights[{static_cast<Uint32>(x) + kVYRNetworkCornerDX[k],
                             static_cast<Uint32>(z) + kVYRNetworkCornerDZ[k]}] = 4.0f * k;
    }
    // Puts the real network manager in the city in place of the recording one.
    cKWRefPtr<cVYRNetworkManager> UseRealManager()
    {
        // The order matters: the new manager takes the subsystem slot, the cached subsystem
        // pointers are refreshed, and only then does Init run, so that anything looking up the
        // manager finds this one. Callers keep the returned reference until they call
        // RestoreManager.
        cKWRefPtr<cVYRNetworkManager> manager(new cVYRNetworkManager());
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(manager.get());
        CacheCitySubsystems();
        manager->Init();
        return manager;
    }
    void RestoreManager(cVYRNetworkManager& manager)
    {
        // The manager shuts down while it still holds the slot. Then the recording manager goes
        // back and the caches are refreshed, as they would otherwise keep pointing at the manager
        // that was shut down.
        manager.Shutdown();
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(networks.get());
        CacheCitySubsystems();
    }
};

// The subway's tables with a straight tube cut short, as a plug-in's shape could give it.
class cShortTubeSubway final : public cVYRSubwayOccupant
{
public:
    // Copies the shared descriptor into the object, so cutting the counts below does not change
    // the one that ordinary subway pieces use.
    explicit cShortTubeSubway(Uint32 points) : mDescriptor(GetDescriptor())
    {
        mDescriptor.straightCount = points;
        mDescriptor.halfCount = points;
    }
    // The geometry code reaches the tables through this virtual call, which is how the cut counts
    // take effect. The pointer is good only as long as the piece lives.
    const cVYRTubeDescriptor* GetTubeDescriptor() const override { return &mDescriptor; }

private:
    cVYRTubeDescriptor mDescriptor;
};

} // namespace

TEST_F(Subway, TheTubeIsTheSubwaysAndItsEndRatiosFollowTheCurve)
{
    cKWRefPtr<cVYRSubwayOccupant> curve = MakeSubway(10, 10, kVYRUndergroundShapeCurve, 0, false);
    const cVYRTubeDescriptor& d = cVYRSubwayOccupant::GetDescriptor();
    EXPECT_EQ(curve->GetTubeDescriptor(), &d);
    // Ratios at equal distance from the middle add up to one, as in 0.8709 + 0.1291 and 0.6539 +
    // 0.3461; the leading 1 stands outside that pairing.
    const Float32 expected[] = {1.0f, 0.8709f, 0.6539f, 0.3461f, 0.1291f};
    // Must stop the test on a mismatch, because the loop below indexes the expected values by the
    // descriptor's own count.
    ASSERT_EQ(d.endBlendCount, std::size(expected));
    for (Uint32 i = 0; i < d.endBlendCount; ++i)
    {
        EXPECT_NEAR(d.endBlendRatiosA[i], expected[i], 0.0005f) << i;
        // The second table is the first one read backwards: with five entries, B[4] equals A[0],
        // which is 1, and B[0] equals A[4], which is 0.1291.
        EXPECT_FLOAT_EQ(d.endBlendRatiosB[d.endBlendCount - 1 - i], d.endBlendRatiosA[i]) << i;
    }
    curve->RebuildGeometry(false);
    EXPECT_EQ(curve->GetTubeA().size(), d.curveCount);

    // Expected point counts for tube A and tube B of each shape. A straight piece has no second
    // tube, so its B must come out empty, not merely unused.
    const struct
    {
        Uint32 shape;
        size_t tubeA;
        size_t tubeB;
    } shapes[] = {
        {kVYRUndergroundShapeStraight, 12, 0},
        {kVYRUndergroundShapeEnd, 12, 6},
        {kVYRUndergroundShapeDiagonal, 11, 6},
    };
    for (const auto& c : shapes)
    {
        cKWRefPtr<cVYRSubwayOccupant> piece = MakeSubway(10, 10, c.shape, 0, false);
        piece->RebuildGeometry(false);
        EXPECT_EQ(piece->GetTubeA().size(), c.tubeA) << std::hex << c.shape;
        EXPECT_EQ(piece->GetTubeB().size(), c.tubeB) << std::hex << c.shape;
        // The tube's bed lies at the piece's base height.
        EXPECT_NEAR(piece->GetTubeA()[0].y, piece->GetBaseHeight(), 0.01f) << std::hex << c.shape;
        piece->Shutdown();
    }
    curve->Shutdown();
}

TEST_F(Subway, PiecesComeFromAPoolOf64KBPagesOfAtMost90)
{
    // A page holds 90 pieces, or as many as fit, and takes requests again at three quarters.
    const cPXFixedSizePool& pool = cVYRSubwayOccupant::GetPool();
    // Blocks are exactly one piece in size, so a member added to the class changes how many fit on
    // a page.
    EXPECT_EQ(pool.GetBlockBytes(), sizeof(cVYRSubwayOccupant));
    EXPECT_LE(pool.GetBlocksPerPage(), 90u);
    EXPECT_LE(pool.GetBlocksPerPage() * sizeof(cVYRSubwayOccupant), 65536u);
    // One more piece, counted after the offset of the first block, would pass 64 KB. Together with
    // the two upper limits this pins the count: a page may not be left with room for another
    // piece.
    EXPECT_GT((pool.GetBlocksPerPage() + 1) * sizeof(cVYRSubwayOccupant) +
                  cPXFixedSizePool::kFirstBlockOffset,
              65536u);
    // The division rounds down: a full page of 90 would give 270 / 4 = 67.
    EXPECT_EQ(pool.GetReturnCount(), pool.GetBlocksPerPage() * 3 / 4);
}

TEST_F(Subway, AnswersItsIdsAndKeysItsDrawingByItsTriangles)
{
    cKWRefPtr<cVYRSubwayOccupant> subway =
        MakeSubway(10, 10, kVYRUndergroundShapeStraight, 0, false);
    // All three ids must answer with the address of the network occupant interface. The pointer
    // travels through a void pointer, so no cast can adjust it afterwards and a different base
    // address would go wrong unnoticed.
    for (Uint32 iid : {kVYRSubwayOccupantCID, kVYRUndergroundOccupantIID, kVYRNetworkOccupantIID})
    {
        cKWRefPtr<cIVYRNetworkOccupant> answer;
        ASSERT_TRUE(subway->QueryInterface(iid, answer.AsPPVoid())) << std::hex << iid;
        EXPECT_EQ(answer.get(), static_cast<cIVYRNetworkOccupant*>(subway.get()));
    }
    cKWRefPtr<cIKWUnknown> pipe;
    // A pipe shares the underground layer but not this class, so code that asks for a pipe must
    // not be handed a subway.
    EXPECT_FALSE(subway->QueryInterface(kVYRPipeOccupantCID, pipe.AsPPVoid()));
    EXPECT_EQ(subway->GetClassID(), kVYRSubwayOccupantCID);
    EXPECT_EQ(subway->GetNetworkType(), kVYRNetworkSubway);
    EXPECT_EQ(subway->GetModelInstanceBase(), 0x07000000u);
    EXPECT_EQ(subway->GetDrawKey(), kVYRSubwayOccupantCID);
    // The flag switches the draw key from the class id, which is the same for every subway piece,
    // to the shape word, which tells pieces of different shapes apart.
    subway->SetFlags(kVYRNetworkFlagFirstTriangle);
    EXPECT_EQ(subway->GetDrawKey(), kVYRUndergroundShapeStraight);
    subway->Shutdown();
}

TEST_F(Subway, TheTrackBedLiesHalfAUnitBelowTheSurfaceQuad)
{
    // Other shapes take the quad from the cap, which lies on the piece's corners.
    Slope(10, 10);
    // On the slope the quad's corners lie at -15, -11, -7 and -3. They are not in one plane: going
    // on from corner 0 by the rises along x and z would give -15 + 12 + 4 = 1 at corner 2, not -7.
    // The two triangles therefore really differ, which gives the diagonal check below its worth.
    cKWRefPtr<cVYRSubwayOccupant> curve = MakeSubway(10, 10, kVYRUndergroundShapeCurve, 0, false);
    curve->RebuildGeometry(false);
    curve->UpdateSurfaceQuad();
    const VYRNetworkVertex(&quad)[4] = curve->GetSurfaceQuad();
    const Float32 x0 = quad[0].x, z0 = quad[0].z;
    EXPECT_FLOAT_EQ(x0, 160.0f);
    EXPECT_FLOAT_EQ(quad[3].y, 12.0f - 15.0f);
    // Corner 3 is one cell along x and corner 1 one cell along z. With the half unit taken off,
    // the three heights are -3.5, -11.5 and -15.5.
    EXPECT_FLOAT_EQ(curve->GetHeightAt(x0 + 16, z0), quad[3].y - 0.5f);
    EXPECT_FLOAT_EQ(curve->GetHeightAt(x0, z0 + 16), quad[1].y - 0.5f);
    EXPECT_FLOAT_EQ(curve->GetHeightAt(x0, z0), quad[0].y - 0.5f);
    // On the diagonal both halves give the same height.
    const Float32 onDiagonal = curve->GetHeightAt(x0 + 6, z0 + 6);
    EXPECT_NEAR(curve->GetHeightAt(x0 + 6.001f, z0 + 6), onDiagonal, 0.01f);
    EXPECT_NEAR(curve->GetHeightAt(x0 + 6, z0 + 6.001f), onDiagonal, 0.01f);
    curve->Shutdown();

    // Straight and end pieces take it from the bed of the tube, turned with the piece, and
    // lowered by the bed's rise above the tube's sides when no parallel run widens it.
    constexpr Uint32 kBed[4][2] = {{4, 0}, {5, 1}, {7, 11}, {6, 10}};
    for (Uint32 shape : {kVYRUndergroundShapeStraight, kVYRUndergroundShapeEnd})
        for (Uint8 rotation = 0; rotation < 4; ++rotation)
        {
            cKWRefPtr<cVYRSubwayOccupant> piece = MakeSubway(10, 10, shape, rotation, false);
            piece->RebuildGeometry(false);
            piece->UpdateSurfaceQuad();
            const VYRUndergroundVertexList& tube = piece->GetTubeA();
            // Shifts the bed entries against the quad's corners as the piece turns. For rotation
            // 1, k is 3, so entry 1, tube point 5, lands on corner 0. The remainder brings
            // rotation 0 back from 4 to 0.
            const Uint32 k = (4 - rotation) % 4;
            for (Uint32 i = 0; i < 4; ++i)
            {
                const VYRNetworkVertex& corner = piece->GetSurfaceQuad()[(k + i) % 4];
                const VYRNetworkVertex& bed = tube[kBed[i][0]];
                EXPECT_FLOAT_EQ(corner.x, bed.x) << shape << " " << int(rotation) << " " << i;
                EXPECT_FLOAT_EQ(corner.z, bed.z) << shape << " " << int(rotation) << " " << i;
                // The same as side minus (bed minus side): with a side at -15 and the bed at
                // -14.5, the corner goes to -15.5.
                EXPECT_FLOAT_EQ(corner.y, 2 * tube[kBed[i][1]].y - bed.y)
                    << shape << " " << int(rotation) << " " << i;
            }
            piece->Shutdown();
        }
}

TEST_F(Subway, AShortTubeLeavesTheSurfaceQuadAsItWas)
{
    // The bed reads tube points up to 11; shorter tubes must not be read past their end.
    for (Uint32 points : {8u, 10u, 11u, 12u})
    {
        cKWRefPtr<cShortTubeSubway> piece(new cShortTubeSubway(points));
        Float32 corners[4][3];
        for (Uint32 k = 0; k < 4; ++k)
        {
            // World corners of cell 10, 10 on flat ground: 160 or 176 on each axis.
            corners[k][0] = 16.0f * (10 + kVYRNetworkCornerDX[k]);
            corners[k][1] = 0;
            corners[k][2] = 16.0f * (10 + kVYRNetworkCornerDZ[k]);
        }
        piece->InitWithCorners(corners);
        piece->SetPieceShape(kVYRUndergroundShapeStraight, 0);
        const Float32 heights[4] = {-15, -15, -15, -15};
        // Corners, shape and heights must all be in place before the rebuild, which makes the tube
        // from them.
        piece->SetCornerHeights(heights);
        piece->RebuildGeometry(false);
        ASSERT_EQ(piece->GetTubeA().size(), points);
        piece->UpdateSurfaceQuad();
        // A quad that was never written still has z at 0, while the tube of this cell lies near z
        // 160. A z other than 0 therefore shows that the update went through.
        const bool moved = piece->GetSurfaceQuad()[0].z != 0.0f;
        EXPECT_EQ(moved, points == 12) << points;
        piece->Shutdown();
    }
}

TEST_F(Subway, PathsAreAskedOnceTheTubeExistsUnderTheShapesKey)
{
    cKWRefPtr<cVYRSubwayOccupant> straight =
        MakeSubway(10, 10, kVYRUndergroundShapeStraight, 1, false);
    EXPECT_FALSE(straight->IsMeshBuilt());
    // The straight shape's word joined to the base gives 0x06004b00. The quarter turn has no part
    // in the key, so all rotations share one path set.
    EXPECT_EQ(straight->GetPathInstance(), 0x4b00u | 0x06000000u);
    // Without the path resources the piece has no paths, and asks again next time.
    EXPECT_EQ(straight->GetPathInfo(), nullptr);
    // Asking for the paths built the mesh as a side effect, even though no path set was found.
    EXPECT_TRUE(straight->IsMeshBuilt());
    // A quarter turn puts the bed's fifth point at the first corner.
    EXPECT_EQ(straight->GetSurfaceQuad()[0].x, straight->GetTubeA()[5].x);
    // A custom id replaces the whole instance: the result is 0x1234 itself, without the 0x06000000
    // base.
    straight->SetCustomPathIdField(0x1234);
    EXPECT_EQ(straight->GetPathInstance(), 0x1234u);
    straight->Shutdown();
}

TEST_F(Subway, ThePathSetIsPlacedOnTheTrackBed)
{
    // The services and the path set must be in place before the piece is first asked for its
    // paths.
    cExemplarServices services(frameWork);
    ServePathSets(services);
    // A 3D set: the piece lays it flat on its bed all the same.
    const cKWPersistResourceKey key{cVYRSubwayOccupant::kPathType, cVYRSubwayOccupant::kPathGroup,
                                    0x4b00u | cVYRSubwayOccupant::kPathInstanceBase};
    services.segment->Put(key, TextBytes("VYRPATHS\n1.0\n1\n1\n"
                                         "3\n0\n0\n2\n3\n-8,0,9\n0,0,9\n8,0,9\n"));
    cKWRefPtr<cVYRSubwayOccupant> straight =
        MakeSubway(10, 10, kVYRUndergroundShapeStraight, 1, false);
    cIVYRPathInfo* info = straight->GetPathInfo();
    ASSERT_NE(info, nullptr);
    // A second request must give the same object, so callers may hold the pointer between calls
    // without the set being built anew.
    EXPECT_EQ(straight->GetPathInfo(), info);
    // The text describes a path from side 0 to side 2. The piece is turned by one quarter, so the
    // lane is found from side 1 to side 3, and the connection count below uses the same turned
    // sides.
    const cVYRPathRecord* lane = info->FindPath(VYRMakePathKey(0, 3, 1, 3, 0), nullptr);
    ASSERT_NE(lane, nullptr);
    // Measured again in three dimensions from the placed points, since the stored length has to
    // agree with the points after they were moved onto the bed.
    Float32 length = 0;
    for (std::size_t i = 0; i < lane->points.size(); ++i)
    {
        const cVYRPathPoint& p = lane->points[i];
        EXPECT_FLOAT_EQ(p.y, straight->GetHeightAt(p.x, p.z)) << i;
        if (i > 0)
        {
            const cVYRPathPoint& q = lane->points[i - 1];
            length += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                (p.z - q.z) * (p.z - q.z));
        }
    }
    EXPECT_NEAR(lane->length, length, 1e-4);
    EXPECT_LT(lane->points.front().y, -1.0f) << "below the ground";
    EXPECT_EQ(straight->CountConnections(3, 1, 3), 1);
    straight->Shutdown();
}

TEST_F(Subway, ARecordOfVersionTwoRestoresThePieceAndOthersAreRefused)
{
    // This piece is inserted in the city and has its mesh built before writing, so the flags
    // checked after loading come from the read and not from a piece that was never drawn.
    cKWRefPtr<cVYRSubwayOccupant> subway = MakeSubway(10, 10, kVYRUndergroundShapeStraight, 1);
    subway->RebuildGeometry(false);
    cBytesWriteStream out;
    ASSERT_TRUE(subway->Write(out));
    // Reads into a fresh piece made by class id each time, so a refused record cannot profit from
    // state left by an earlier load. The class id fixes the concrete type, which is what makes the
    // downcast valid.
    auto load = [](std::vector<Uint8> bytes, cKWRefPtr<cVYRSubwayOccupant>& loaded)
    {
        cKWRefPtr<cIVYRNetworkOccupant> made;
        VYRGetCOMDirector().GetClassObject(kVYRSubwayOccupantCID, kVYRNetworkOccupantIID,
                                           made.AsPPVoid());
        loaded = static_cast<cVYRSubwayOccupant*>(made.get());
        cBytesReadStream in(bytes);
        return loaded->Read(in);
    };
    cKWRefPtr<cVYRSubwayOccupant> loaded;
    ASSERT_TRUE(load(out.bytes, loaded));
    // The loaded piece must ask for a redraw and a new mesh, although the written one had its
    // geometry built.
    EXPECT_TRUE(loaded->IsRedrawPending());
    EXPECT_TRUE(loaded->IsMeshDirty());
    EXPECT_EQ(loaded->GetUndergroundClassId(), kVYRSubwayOccupantCID);
    EXPECT_EQ(loaded->GetOrientation(), 1);
    EXPECT_TRUE(loaded->CarriesNetworkType(kVYRNetworkSubway));
    EXPECT_FLOAT_EQ(loaded->GetBaseHeight(), subway->GetBaseHeight());

    // The record starts with two 16-bit versions: the subway's own at byte 0, then that of the
    // underground base at byte 2. Each class checks its own, and the logged name tells which of
    // them refused.
    const struct
    {
        const char* name;
        size_t at;
        const char* logged;
    } cases[] = {
        {"subway version 3", 0, "cVYRSubwayOccupant::Read : Unknown record"},
        {"piece version 2", 2, "cVYRUndergroundOccupant::Read : Unknown record"},
    };
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = out.bytes;
        cBytesWriteStream version;
        // Written through a stream so that the bytes have the same order as in the record. Only
        // these two bytes are replaced, so the version alone is the reason for the refusal.
        version.WriteUint16(c.at == 0 ? 3 : 2);
        std::copy(version.bytes.begin(), version.bytes.end(), bytes.begin() + c.at);
        // Capturing starts just before the load and ends right after it, so the text searched
        // belongs to this case only.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load(bytes, loaded)) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    }
}

TEST_F(Subway, AConnectionJoinsSubwayPiecesOnly)
{
    cKWRefPtr<cVYRSubwayOccupant> subway = MakeSubway(10, 10, kVYRUndergroundShapeStraight, 0);
    // The pipe lies two cells away, so it cannot be picked up as the connection's piece. It is
    // there to be offered to QueryLayerPiece.
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(12, 10, kVYRUndergroundShapeStraight, 0);
    cKWRefPtr<cVYRSubwayConnectionOccupant> connection = MakeSubwayConnection(10, 10);
    EXPECT_EQ(connection->GetOccupantType(), kVYROccupantTypeSubwayConnection);
    EXPECT_EQ(connection->GetClassID(), kVYRSubwayConnectionOccupantCID);
    EXPECT_EQ(connection->GetPieceClassID(), kVYRSubwayOccupantCID);
    EXPECT_EQ(connection->GetNetworkType(), kVYRNetworkSubway);
    EXPECT_EQ(connection->GetPiece(), subway.get());
    cKWRefPtr<cIKWUnknown> self;
    ASSERT_TRUE(connection->QueryInterface(kVYRSubwayConnectionOccupantCID, self.AsPPVoid()));
    EXPECT_EQ(self.get(), static_cast<cIVYROccupant*>(connection.get()));
    EXPECT_FALSE(connection->QueryInterface(kVYRPipeConnectionOccupantCID, self.AsPPVoid()));

    cKWRefPtr<cVYRUndergroundOccupant> layer;
    // The layer query hands out a piece only if it is a subway; a pipe and a null occupant are
    // both turned down.
    EXPECT_TRUE(connection->QueryLayerPiece(subway->AsOccupant(), layer.AsOutParam()));
    EXPECT_EQ(layer.get(), subway.get());
    EXPECT_FALSE(connection->QueryLayerPiece(pipe->AsOccupant(), layer.AsOutParam()));
    EXPECT_FALSE(connection->QueryLayerPiece(nullptr, layer.AsOutParam()));

    // The square shaft: ten points, its bottom below the network by the extra depth.
    const cVYRConnectionStyle& style = cVYRSubwayConnectionOccupant::GetStyle();
    EXPECT_EQ(style.templateCount, 10u);
    EXPECT_FALSE(style.faceCamera);
    connection->RebuildGeometry();
    // Stops the test if the shaft has another size, as the next check reads point 1.
    ASSERT_EQ(connection->GetShaft().size(), 10u);
    EXPECT_NEAR(connection->GetShaft()[1].y, subway->GetBaseHeight() - 3.0f, 0.01f);
}

TEST_F(Subway, TheManagersSubwayToolLaysPiecesWithItsTuning)
{
    cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    frameWork.AddSystemService(resources);
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    // The tuning must be registered and filled before the tool's Init, after which the tool
    // reports the 18 set here as its depth.
    const cKWPersistResourceKey key(kVYRUndergroundTuningType, kVYRUndergroundTuningGroup,
                                    kVYRSubwayTuningInstance);
    exemplar->SetKey(key);
    ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
    SetPropertyFloat32(exemplar->GetPropertySet(), kVYRPropTunnelDepth, 18.0f);
    SetPropertyFloat32(exemplar->GetPropertySet(), kVYRPropTunnelDepthOffset, 2.0f);

    cKWRefPtr<cVYRNetworkManager> manager = UseRealManager();
    // The cast checks that the manager made the subway's own tool class, not just some tool for
    // that type.
    auto* tool =
        dynamic_cast<cVYRSubwayNetworkTool*>(manager->GetNetworkTool(kVYRNetworkSubway, false));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetNetworkType(), kVYRNetworkSubway);
    EXPECT_EQ(tool->GetPieceClassID(), kVYRSubwayOccupantCID);
    ASSERT_TRUE(tool->Init());
    EXPECT_FLOAT_EQ(tool->GetDepth(), 18.0f);

    Slope(10, 10);
    VYRNetworkCellRecord record;
    record.x = 10;
    record.z = 10;
    record.typeMask = kTestSubwayBit;
    record.edges[kVYRNetworkSubway] = kVYRUndergroundShapeStraight;
    // Heights of -20, -21, -22 and -23 let the corner check below tell which record entry went
    // where: corner 2 must have -22, at x = 11 * 16 = 176.
    for (Uint32 k = 0; k < 4; ++k)
        record.cornerHeight[k] = -20.0f - k;
    cKWRefPtr<cVYRUndergroundOccupant> made = tool->CreatePiece(record);
    ASSERT_TRUE(made);
    EXPECT_EQ(record.occupant.get(), static_cast<cIVYRNetworkOccupant*>(made.get()));
    EXPECT_EQ(made->GetClassID(), kVYRSubwayOccupantCID);
    EXPECT_TRUE(made->CarriesNetworkType(kVYRNetworkSubway));
    EXPECT_EQ(made->GetEdgeWord(kVYRNetworkSubway), kVYRUndergroundShapeStraight);
    EXPECT_FLOAT_EQ(made->GetCorners()[2].x, 176.0f);
    EXPECT_FLOAT_EQ(made->GetCorners()[2].y, -22.0f);
    Float32 ground[4];
    // Ground heights come from the sloping terrain, not from the record, whose corners hold the
    // buried heights.
    made->GetGroundHeights(ground);
    EXPECT_EQ(std::vector<Float32>(ground, ground + 4), (std::vector<Float32>{0, 4, 8, 12}));
    // Read through the class and not through the piece: the depth offset is one shared value for
    // underground pieces.
    EXPECT_FLOAT_EQ(cVYRUndergroundOccupant::GetTubeTuningValues().depthOffset, 2.0f);
    // The tool and the piece are shut down and the record lets go of its reference while the real
    // manager is still in the city.
    tool->Shutdown();
    made->Shutdown();
    record.occupant.Reset();

    RestoreManager(*manager);
    frameWork.RemoveSystemService(resources);
}

TEST_F(Subway, TheManagersBuriedRefitRefitsSubwaysToo)
{
    cKWRefPtr<cVYRNetworkManager> manager = UseRealManager();
    cKWRefPtr<cVYRSubwayOccupant> deep = MakeSubway(10, 10, kVYRUndergroundShapeStraight, 0);
    cKWRefPtr<cVYRSubwayOccupant> shallow = MakeSubway(20, 20, kVYRUndergroundShapeStraight, 0);
    // Pieces lie 15 below; cover is 13. One cell sinks by 1.5, the other by 3.
    for (Uint32 k = 0; k < 4; ++k)
    {
        // After sinking, the first cell has 15 - 1.5 = 13.5 of cover and keeps its piece; the
        // second has 15 - 3 = 12, less than 13, and loses it. The terrain changes after the pieces
        // are made, so they start out with enough cover.
        terrain.heights[{10 + kVYRNetworkCornerDX[k], 10 + kVYRNetworkCornerDZ[k]}] = -1.5f;
        terrain.heights[{20 + kVYRNetworkCornerDX[k], 20 + kVYRNetworkCornerDZ[k]}] = -3.0f;
    }
    cKWRefPtr<cKWMessage> change(new cKWMessage(kVYRMessageTerrainHeightsChanged));
    // Each word packs a range, first value in the high half and last in the low half. The corners
    // of cells 10 and 20 run from 10 to 21 on both axes, so the range must end at 21, not 20.
    change->SetData(1, (10u << 16) | 21u);
    change->SetData(2, (10u << 16) | 21u);
    change->SetData(4, kVYRTerrainKindNoDemolition);
    manager->DoMessage(change);
    cKWRefPtr<cIVYROccupant> found;
    EXPECT_TRUE(FindUndergroundOccupantAtCell(10, 10, found.AsOutParam(), kVYRSubwayOccupantCID));
    EXPECT_FALSE(FindUndergroundOccupantAtCell(20, 20, found.AsOutParam(), kVYRSubwayOccupantCID));
    Float32 ground[4];
    deep->GetGroundHeights(ground);
    EXPECT_FLOAT_EQ(ground[0], -1.5f);
    Remove(deep->AsOccupant());
    // The manager has already taken the shallow piece out of the city, so it is only dropped from
    // the fixture's list. The deep one is still there and goes through Remove.
    std::erase_if(placed, [&](const cKWRefPtr<cIVYROccupant>& held)
                  { return held.get() == shallow->AsOccupant(); });
    RestoreManager(*manager);
}

TEST_F(Subway, TheSubwayViewShowsSurfaceNetworksConnectionsAndListedOccupants)
{
    cKWRefPtr<cIVYROccupantFilter> filter(networks->CreateSubwayFilter());
    ASSERT_TRUE(filter);
    cKWRefPtr<cVYRSubwayConnectionOccupant> connection = MakeSubwayConnection(12, 12);
    EXPECT_TRUE(filter->IsOccupantIncluded(connection.get()));
    EXPECT_FALSE(filter->IsOccupantIncluded(nullptr));

    // Pieces: the surface types pass at once, the buried ones only by their properties.
    const struct
    {
        const char* name;
        Uint32 types;
        bool listed;
        bool shown;
    } pieces[] = {
        {"a road", kTestRoadBit, false, true},
        {"a road and subway", kTestRoadBit | kTestSubwayBit, false, true},
        {"a subway", kTestSubwayBit, false, false},
        {"a pipe and power line", kTestPipeBit | (1u << kVYRNetworkPowerLine), false, false},
        {"a listed subway", kTestSubwayBit, true, true},
    };
    for (const auto& c : pieces)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(static_cast<cVYRNetworkOccupant*>(
            static_cast<cIVYRNetworkOccupant*>(cVYRNetworkOccupant::Create())));
        piece->SetFlags(c.types);
        if (c.listed)
            SetPropertyUint8Array(piece->AsOccupant()->GetPropertyHolder(),
                                  cVYRSubwayOccupantFilter::kKindListProperty, {2, 6});
        EXPECT_EQ(filter->IsOccupantIncluded(piece->AsOccupant()), c.shown) << c.name;
    }

    // Other occupants: by kind list, by type and group, then by their properties.
    const struct
    {
        const char* name;
        std::vector<Uint8> kinds;
        Uint32 type;
        Uint32 group;
        Sint32 shownProperty;
        bool shown;
    } others[] = {
        {"plain", {}, kVYROccupantTypeBuilding, 0, -1, false},
        {"of the subway kind", {1, 6}, kVYROccupantTypeBuilding, 0, -1, true},
        {"of other kinds", {1, 5}, kVYROccupantTypeBuilding, 0, -1, false},
        {"of the type in the first group", {}, 0xc7cc75f1, 0x4217, -1, true},
        {"of the type in the second group", {}, 0xc7cc75f1, 0x4208, -1, true},
        {"of the type in another group", {}, 0xc7cc75f1, 0x4209, -1, false},
        {"in the group of another type", {}, kVYROccupantTypeBuilding, 0x4217, -1, false},
        {"asked to show", {}, kVYROccupantTypeBuilding, 0, 1, true},
        {"asked not to show", {}, kVYROccupantTypeBuilding, 0, 0, false},
    };
    for (const auto& c : others)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        occupant->SetType(c.type);
        if (c.group)
            occupant->AddToGroup(c.group);
        if (!c.kinds.empty())
            SetPropertyUint8Array(occupant->GetPropertyHolder(),
                                  cVYRSubwayOccupantFilter::kKindListProperty, c.kinds);
        if (c.shownProperty >= 0)
            SetPropertyBool(occupant->GetPropertyHolder(),
                            cVYRSubwayOccupantFilter::kSubwayViewBoolProperty,
                            c.shownProperty != 0);
        EXPECT_EQ(filter->IsOccupantIncluded(occupant.get()), c.shown) << c.name;
        // The helper must agree with the kind column alone: it is true for {1, 6} and false for
        // {1, 5} or no list, even where the filter shows the occupant for another reason.
        EXPECT_EQ(VYRHasListValue6(occupant.get()), c.kinds.size() == 2 && c.kinds[1] == 6)
            << c.name;
    }
    // A holder without properties and a null holder both count as not listed.
    cKWRefPtr<cTestOccupant> bare(new cTestOccupant());
    EXPECT_FALSE(filter->IsPropertyHolderIncluded(bare->GetPropertyHolder()));
    EXPECT_FALSE(filter->IsPropertyHolderIncluded(nullptr));
}

TEST_F(Subway, ADraggedSubwayIsBuiltUnderARoadConnectedSavedAndLoaded)
{
    // A road on the surface over the middle cell, and a building beside the run's end.
    cKWRefPtr<cVYRNetworkOccupant> road(static_cast<cVYRNetworkOccupant*>(
        static_cast<cIVYRNetworkOccupant*>(cVYRNetworkOccupant::Create())));
    // 176 to 192 along x is cell 11 and 160 to 176 along z is cell 10, the middle of the run from
    // 10 to 12.
    const Float32 roadCorners[4][3] = {{176, 0, 160}, {176, 0, 176}, {192, 0, 176}, {192, 0, 160}};
    road->InitWithCorners(roadCorners);
    road->SetFlags(kTestRoadBit | kVYRNetworkFlagUsable);
    Insert(road->AsOccupant());

    cKWRefPtr<cVYRNetworkManager> manager = UseRealManager();
    auto* tool =
        dynamic_cast<cVYRSubwayNetworkTool*>(manager->GetNetworkTool(kVYRNetworkSubway, false));
    ASSERT_TRUE(tool);
    tool->Init();
    std::vector<VYRPlacedCell> path;
    for (Uint32 x = 10; x <= 12; ++x)
    {
        // The record is filled in completely before CreateCellOccupants makes the preview from it.
        // The path gets the same shape and cell, since the commit works from the path.
        VYRNetworkCellRecord& record = tool->GetOrMakeCellRecord(x, 10, kVYRNetworkSubway);
        record.x = x;
        record.z = 10;
        record.planned = 1;
        record.typeMask = kTestSubwayBit;
        record.edges[kVYRNetworkSubway] = kVYRUndergroundShapeStraight;
        for (Float32& height : record.cornerHeight)
            height = -15.0f;
        path.push_back({kVYRUndergroundShapeStraight, 1, VYRPackCellKey(x, 10)});
        // The drag shows a translucent preview on every cell.
        tool->CreateCellOccupants(record, nullptr);
    }
    // Three cells must give three previews; the check below reads the middle one, which lies under
    // the road.
    ASSERT_EQ(tool->GetPreviewPieces().size(), 3u);
    EXPECT_TRUE(tool->GetPreviewPieces()[1]->HasAllFlags(kVYRNetworkFlagTranslucent));
    // The previews become the built pieces, and ending the drag keeps them.
    tool->CommitDrag(path, true);
    EXPECT_TRUE(tool->GetPreviewPieces().empty());
    tool->Shutdown();

    std::vector<cKWRefPtr<cVYRSubwayOccupant>> built;
    for (Sint32 x = 10; x <= 12; ++x)
    {
        // The tool has let go of its previews, so the built pieces are looked up by cell. Finding
        // each one also shows that it really is in the city.
        cKWRefPtr<cIVYROccupant> found;
        ASSERT_TRUE(FindUndergroundOccupantAtCell(x, 10, found.AsOutParam(), kVYRSubwayOccupantCID))
            << x;
        cKWRefPtr<cVYRSubwayOccupant> subway;
        ASSERT_TRUE(found->QueryInterface(kVYRSubwayOccupantCID, subway.AsPPVoid()));
        EXPECT_TRUE(subway->HasAllFlags(kVYRUndergroundFlagBuilt)) << x;
        EXPECT_FALSE(subway->HasAnyFlag(kVYRNetworkFlagTranslucent)) << x;
        // The tool put these pieces in the city, not MakeSubway, so they are added to the
        // fixture's list by hand.
        placed.emplace_back(subway->AsOccupant());
        built.push_back(subway);
    }
    // The road above is untouched.
    EXPECT_TRUE(occupants->ContainsOccupant(road->AsOccupant(), true, nullptr, nullptr));
    EXPECT_FLOAT_EQ(road->GetCornerHeight(0), 0.0f);

    // Made by class id, so that the save restores it.
    cKWRefPtr<cIVYROccupant> building;
    VYRGetCOMDirector().GetClassObject(kVYROccupantCID, kVYROccupantIID, building.AsPPVoid());
    cKWRefPtr<cVYRSubwayConnectionOccupant> connection =
        MakeSubwayConnection(12, 10, building.get());
    // The connection sits in cell 12, so it must find the third piece of the run.
    EXPECT_EQ(connection->GetPiece(), built[2].get());
    EXPECT_EQ(connection->GetBuilding(), building.get());
    RestoreManager(*manager);

    const cKWPersistResourceKey root(0x7e5d4211, 0x7e5d4212, 1);
    cScratchSaveFile file;
    // The order of this list matters: the loaded objects are read back by position, pieces at 0 to
    // 2 and the connection at 3.
    file.SaveRoot(root, {built[0]->AsOccupant(), built[1]->AsOccupant(), built[2]->AsOccupant(),
                         static_cast<cIVYROccupant*>(connection.get())});
    const std::vector<void*> loaded = file.LoadRoot(root, kVYROccupantIID, 4);
    std::vector<cKWRefPtr<cIVYROccupant>> held;
    for (void* object : loaded)
    {
        ASSERT_TRUE(object);
        held.emplace_back();
        // Attach takes over the reference that came with the loaded pointer instead of adding one.
        // The cast from void is valid because the load asked for the occupant interface.
        held.back().Attach(static_cast<cIVYROccupant*>(object));
    }
    for (Sint32 i = 0; i < 3; ++i)
    {
        cKWRefPtr<cVYRSubwayOccupant> subway;
        ASSERT_TRUE(held[i]->QueryInterface(kVYRSubwayOccupantCID, subway.AsPPVoid()));
        // A different address shows that the load made a new piece instead of handing back the one
        // still in the city.
        EXPECT_NE(subway.get(), built[i].get());
        EXPECT_EQ(std::vector<Sint32>({subway->GetCellX(), subway->GetCellZ()}),
                  std::vector<Sint32>({10 + i, 10}));
        EXPECT_TRUE(subway->HasAllFlags(kVYRUndergroundFlagBuilt));
        EXPECT_EQ(subway->GetEdgeWord(kVYRNetworkSubway), kVYRUndergroundShapeStraight);
        EXPECT_TRUE(subway->IsRedrawPending());
    }
    cKWRefPtr<cVYRSubwayConnectionOccupant> restored;
    ASSERT_TRUE(held[3]->QueryInterface(kVYRSubwayConnectionOccupantCID, restored.AsPPVoid()));
    EXPECT_TRUE(restored->IsLoaded());
    EXPECT_NE(restored->GetPiece(), nullptr);
    // The building was not in the saved list, so it can only have come back through the connection
    // that refers to it.
    EXPECT_NE(restored->GetBuilding(), nullptr);
}
