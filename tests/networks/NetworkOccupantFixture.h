#pragma once

// Network pieces over a running message server that records what the pieces post, with the
// game's class registry as the object factory.

#include "city/cVYRCOMDirector.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "tests/city/DirectorCOM.h"
#include "tests/city/OccupantFixture.h"

#include <gtest/gtest.h>

#include <vector>

using cNetworkOccupantDirectorCOM = cVYRDirectorCOM;

// One delivered message of a piece.
struct sNetworkPieceMessage
{
    Uint32 type;
    cIKWUnknown* object;
    Uint32 word1;
    bool operator==(const sNetworkPieceMessage&) const = default;
};

class cNetworkOccupantTest : public cOccupantTest
{
protected:
    static constexpr Uint32 kPieceMessages[] = {
        kVYRMessageNetworkOccupantUsableChange,
        kVYRMessageBuildingVisualStateChange,
    };

    void SetUp() override
    {
        cOccupantTest::SetUp();
        KWSetCOM(&director);
        pieceRecorder->onMessage = [this](cIKWMessage* m) {
            pieceMessages.push_back({m->GetType(), m->GetObject(2), m->GetData(1)});
        };
        for (Uint32 type : kPieceMessages)
            messages->AddTarget(pieceRecorder, type);
    }
    void TearDown() override
    {
        Deliver();
        for (Uint32 type : kPieceMessages)
            messages->RemoveTarget(pieceRecorder, type);
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        cOccupantTest::TearDown();
    }

    // Runs the queue and answers the piece messages that arrived since the last call.
    std::vector<sNetworkPieceMessage> PieceMessages()
    {
        Deliver();
        std::vector<sNetworkPieceMessage> out;
        out.swap(pieceMessages);
        return out;
    }

    // A new piece over the cell, flat at the height.
    static cKWRefPtr<cVYRNetworkOccupant> MakePiece(Sint32 x = 2, Sint32 z = 3, Float32 y = 0)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, y, z0}, {x0, y, z0 + 16}, {x0 + 16, y, z0 + 16}, {x0 + 16, y, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        return piece;
    }
    // Files the piece as the occupant manager would.
    static void Insert(cVYRNetworkOccupant& piece)
    {
        static_cast<cIVYROccupant&>(piece).SetFlags(kVYROccupantFlagFiled);
    }

    cNetworkOccupantDirectorCOM director;
    cKWRefPtr<cTestTarget> pieceRecorder{new cTestTarget()};
    std::vector<sNetworkPieceMessage> pieceMessages;
};
