#pragma once

#include "tests/city/OccupantFixture.h"
#include "tests/city/ZoneFixture.h"

// An occupant of any type that may answer the network-piece id with a piece of its own, and
// counts those queries.
class cPieceOccupant : public cTestOccupant
{
public:
    cPieceOccupant(Uint32 type, Uint32 flags, bool answersPiece = true)
        : piece(0, 0, flags), mbAnswersPiece(answersPiece)
    {
        SetType(type);
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRNetworkOccupantIID)
            return cTestOccupant::QueryInterface(iid, out);
        ++pieceQueries;
        return mbAnswersPiece && piece.QueryInterface(iid, out);
    }

    cFakePiece piece;
    int pieceQueries = 0;

private:
    bool mbAnswersPiece;
};
