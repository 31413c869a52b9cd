#pragma once

// Buried pieces and connections in a small city with a height-field terrain, the city's occupant
// manager and a network manager.

#include "networks/underground/cVYRPipeConnectionOccupant.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "tests/city/ZoneFixture.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/networks/RecordingNetworkManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

constexpr Uint32 kTestPipeBit = 1u << kVYRNetworkPipe;

class cUndergroundTest : public cRecordingNetworkManagerTest
{
protected:
    void SetUp() override
    {
        cRecordingNetworkManagerTest::SetUp();
        tubeTuning = cVYRUndergroundOccupant::GetTubeTuningValues();
    }
    void TearDown() override
    {
        for (const cKWRefPtr<cIVYROccupant>& occupant : placed)
            occupants->RemoveOccupant(occupant.get(), true, 0);
        placed.clear();
        messages->ProcessQueue(1000);
        // Every piece a tool makes sets the tube values that all pieces of the process share.
        cKWRefPtr<cVYRPipeOccupant> anyPiece(new cVYRPipeOccupant());
        anyPiece->SetTubeTuning(tubeTuning.depthOffset, tubeTuning.useGround ? 1 : 0,
                                tubeTuning.surfaceOffset);
        anyPiece.Reset();
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        cRecordingNetworkManagerTest::TearDown();
    }

    // The terrain's corner altitudes of the cell, in corner order.
    void Ground(Sint32 x, Sint32 z, Float32 (&heights)[4]) const
    {
        for (Uint32 k = 0; k < 4; ++k)
            heights[k] =
                terrain.GetVertexAltitude(x + kVYRNetworkCornerDX[k], z + kVYRNetworkCornerDZ[k]);
    }

    // A pipe made by class id over the cell, its corners the depth below the terrain, shaped,
    // and filed in the city unless asked not to.
    cKWRefPtr<cVYRPipeOccupant> MakePipe(Sint32 x, Sint32 z, Uint32 shape, Uint8 rotation,
                                         bool insert = true, Float32 depth = 15.0f)
    {
        return MakePiece<cVYRPipeOccupant>(kVYRPipeOccupantCID, kTestPipeBit, x, z, shape, rotation,
                                           insert, depth);
    }
    // A straight pipe's tube descriptor with writable end blend ratios, for stand-in pieces that
    // rebuild their tubes; the ratios are shared by every copy.
    cVYRTubeDescriptor StraightTubeWithBlendRatios()
    {
        static Float32 ratiosA[6], ratiosB[6];
        cKWRefPtr<cVYRPipeOccupant> model = MakePipe(0, 0, kVYRUndergroundShapeStraight, 0, false);
        cVYRTubeDescriptor tube = *model->GetTubeDescriptor();
        model->Shutdown();
        tube.endBlendRatiosA = ratiosA;
        tube.endBlendRatiosB = ratiosB;
        return tube;
    }
    // A buried piece of the class, made as MakePipe makes a pipe.
    template <typename tPiece>
    cKWRefPtr<tPiece> MakePiece(Uint32 classId, Uint32 typeBit, Sint32 x, Sint32 z, Uint32 shape,
                                Uint8 rotation, bool insert = true, Float32 depth = 15.0f)
    {
        cKWRefPtr<cIVYRNetworkOccupant> made;
        EXPECT_TRUE(
            VYRGetCOMDirector().GetClassObject(classId, kVYRNetworkOccupantIID, made.AsPPVoid()));
        cKWRefPtr<tPiece> piece(static_cast<tPiece*>(made.get()));
        Float32 ground[4];
        Ground(x, z, ground);
        Float32 corners[4][3];
        for (Uint32 k = 0; k < 4; ++k)
        {
            corners[k][0] = 16.0f * (x + kVYRNetworkCornerDX[k]);
            corners[k][1] = ground[k];
            corners[k][2] = 16.0f * (z + kVYRNetworkCornerDZ[k]);
        }
        EXPECT_TRUE(piece->InitWithCorners(corners));
        piece->SetFlags(typeBit);
        piece->SetPieceShape(shape, rotation);
        const Float32 heights[4] = {ground[0] - depth, ground[1] - depth, ground[2] - depth,
                                    ground[3] - depth};
        piece->SetCornerHeights(heights);
        if (insert)
            Insert(piece->AsOccupant());
        return piece;
    }
    // A pipe connection at the cell's centre, on the terrain, filed in the city.
    cKWRefPtr<cVYRPipeConnectionOccupant> MakeConnection(Sint32 x, Sint32 z,
                                                         cIVYROccupant* building = nullptr)
    {
        return MakeConnectionOf<cVYRPipeConnectionOccupant>(kVYRPipeConnectionOccupantCID, x, z,
                                                            building);
    }
    // A connection of the class, made as MakeConnection makes a pipe connection.
    template <typename tConnection>
    cKWRefPtr<tConnection> MakeConnectionOf(Uint32 classId, Sint32 x, Sint32 z,
                                            cIVYROccupant* building = nullptr)
    {
        cKWRefPtr<cIVYROccupant> made;
        EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(classId, kVYROccupantIID, made.AsPPVoid()));
        cKWRefPtr<tConnection> connection(static_cast<tConnection*>(made.get()));
        connection->SetPosition(16.0f * x + 8, terrain.GetVertexAltitude(x, z), 16.0f * z + 8);
        EXPECT_TRUE(connection->Init());
        if (building)
            connection->SetBuilding(building);
        Insert(connection.get());
        return connection;
    }
    void Insert(cIVYROccupant* occupant)
    {
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        placed.emplace_back(occupant);
    }
    void Remove(cIVYROccupant* occupant)
    {
        occupants->RemoveOccupant(occupant, true, 0);
        std::erase_if(placed, [occupant](const cKWRefPtr<cIVYROccupant>& held)
                      { return held.get() == occupant; });
        messages->ProcessQueue(1000);
    }
    // Joins the piece to its neighbour across the side, both ways.
    static void Join(cVYRUndergroundOccupant& a, Uint32 side, cVYRUndergroundOccupant& b)
    {
        a.SetSideCode(kVYRNetworkPipe, side, 2);
        b.SetSideCode(kVYRNetworkPipe, VYROppositeSide(side), 2);
    }

    std::vector<cKWRefPtr<cIVYROccupant>> placed;
    cVYRUndergroundOccupant::sTubeTuning tubeTuning;
};
