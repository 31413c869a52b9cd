/*
 * Answers cell lookups from three public fields, which a test sets directly: the piece and its two
 * cell coordinates. FindOccupantAt passes its question on to GetFirstOccupantAt, so both give the
 * same result for a cell. The remaining queries return fixed values and the remaining operations
 * change nothing, so no call alters what a later lookup finds.
 */
#pragma once

// A traffic network map that knows one network piece at one cell and nothing else.

#include "simulation/cIVYRTrafficNetworkMap.h"
#include "tests/simulation/NeighborStandIns.h"

class cBridgeMap final : public cCountedStandIn<cIVYRTrafficNetworkMap>
{
public:
    // Init and Shutdown report success and leave the fields alone, so a piece set before either
    // call is still found after it.
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void RefreshAllSignals() override {}
    // The output array is not written; a caller sees whatever it held before, together with a
    // result of 0.
    Uint8 ShuffleDirections(const Float32 (&)[4], Uint8 (&)[4]) override { return 0; }
    cIVYRNetworkOccupant* FindOccupantAtPosition(const Float32*, Uint32, bool) const override
    {
        return nullptr;
    }
    // The Uint32 and bool arguments are ignored: the piece is returned for its cell whatever the
    // caller asks to filter by.
    cIVYRNetworkOccupant* FindOccupantAt(Sint32 x, Sint32 z, Uint32, bool) const override
    {
        return GetFirstOccupantAt(x, z);
    }
    // Lookups by world position find nothing, even for a point that lies within the piece's cell.
    // Code under test has to ask by cell to reach the piece.
    cIVYRNetworkOccupant* GetFirstOccupantAtPosition(const Float32*) const override
    {
        return nullptr;
    }
    cIVYRNetworkOccupant* GetOccupantInRange(Sint32, Sint32, Float32, Float32) const override
    {
        return nullptr;
    }
    cIVYRNetworkOccupant* GetFirstOccupantAt(Sint32 x, Sint32 z) const override
    {
        // Both coordinates must match. With cellX 5 and cellZ 7, the cell (5, 7) gives the piece
        // and (5, 8) gives null. While piece is unset, the matching cell gives null too.
        return x == cellX && z == cellZ ? piece : nullptr;
    }
    cVYRTrafficMapPiece* FindPieceInRange(Sint32, Sint32, Float32, Float32) const override
    {
        return nullptr;
    }
    cVYRTrafficMapPiece* GetCellPieces(Sint32, Sint32) const override { return nullptr; }
    cVYRTrafficMapPiece* GetCellPiecesChecked(Sint32, Sint32) const override { return nullptr; }
    cVYRTrafficMapPiece* GetNeighbourPiece(cIVYRNetworkOccupant*, Uint32, bool,
                                           Uint32) const override
    {
        return nullptr;
    }
    cVYRTrafficMapPiece* FindPiece(cIVYRNetworkOccupant*) const override { return nullptr; }
    // Hands out the member array itself, so the pointer stays valid only as long as this map lives
    // and shows later writes to rect.
    const Sint32* GetVisibleCellRect() const override { return rect; }
    Float32 GetSurfaceHeight(Float32, Float32) const override { return 0.0f; }
    // This and the other value accessors return null for the known piece as well, so a caller must
    // test the pointer before reading through it.
    Float32* GetChannelValueA(cIVYRNetworkOccupant*, Uint32, Uint32) override { return nullptr; }
    Float32* GetPieceRecordValue(cIVYRNetworkOccupant*, Sint32) override { return nullptr; }
    Uint32* GetChannelValueB(cIVYRNetworkOccupant*, Uint32, Uint32) override { return nullptr; }
    Uint16* GetPieceRecordCount(cIVYRNetworkOccupant*, Sint32) override { return nullptr; }
    Uint16* GetChannelValueC(cIVYRNetworkOccupant*, Uint32, Uint32) override { return nullptr; }
    Uint16* GetChannelValueCByParts(cIVYRNetworkOccupant*, Uint32, Uint32, Uint32, Uint32) override
    {
        return nullptr;
    }
    // The list of references is left as it was passed in, which matters if the caller reuses one
    // that already has entries.
    bool FindNetworkOccupantsNear(const Sint32 (&)[4], Sint32, Uint32, cVYRNetworkOccupantRefs&,
                                  Sint32) override
    {
        return false;
    }
    bool FindNetworkOccupantsNearOccupant(cIVYROccupant*, Sint32, Uint32, cVYRNetworkOccupantRefs&,
                                          Sint32) override
    {
        return false;
    }
    Sint16 CountAutomataOnPiece(cIVYRNetworkOccupant*, Uint32) const override { return 0; }
    // Refuses even the known piece: being found at a cell does not make it connectable here.
    bool CanOccupantConnect(cIVYRNetworkOccupant*, Uint32, Uint32, Uint32) const override
    {
        return false;
    }
    bool CanCellConnect(Sint32, Sint32, Uint32, Uint32, Uint32) const override { return false; }
    bool AddAutomatonToPiece(cIKWUnknown*, cIVYRNetworkOccupant*) override { return false; }
    bool RemoveAutomatonFromPiece(cIKWUnknown*, cIVYRNetworkOccupant*, Uint32) override
    {
        return false;
    }
    void UpdateSignals(Float32) override {}
    Uint32 GetSignalState(cIVYRNetworkOccupant*, cIKWUnknown*, Uint32, Float32*) const override
    {
        return 0;
    }
    bool IsIntersection(cIVYRNetworkOccupant*) const override { return false; }
    const cVYRTrafficSignalTable* GetSignals() const override { return nullptr; }
    void RefreshSignalWaiting(cIVYRNetworkOccupant*) override {}
    void SwitchSignalsAt(cIVYROccupant*) override {}
    void AddWaitingAutomaton(cIKWUnknown*, Sint32, Sint32) override {}
    void RemoveWaitingAutomaton(cIKWUnknown*, Sint32, Sint32) override {}
    Uint32 GetDirectionEntry(cIVYRNetworkOccupant*, Uint32) const override { return 0; }
    Uint32 GetDirectionEntries(cIVYRNetworkOccupant*, Uint32, std::vector<Uint32>&,
                               Uint16&) const override
    {
        return 0;
    }
    bool StepDirectionEntries(cIVYRNetworkOccupant*) override { return false; }
    bool SnapToNetwork(Float32 (&)[3], Uint32) const override { return false; }
    bool KeepOnNetwork(Uint32, Float32 (&)[3], const Float32 (&)[3]) const override
    {
        return false;
    }
    // Reports success without touching rect, so the values a test put there survive.
    bool RecomputeVisibleRect() override { return true; }
    void AddPendingOccupant(cIVYRNetworkOccupant*) override {}
    void AddNetworkOccupant(cIVYRNetworkOccupant*, bool) override {}
    void RemoveNetworkOccupant(cIVYRNetworkOccupant*) override {}
    void RebuildAfterLoad() override {}
    void OnAnimationTick(Uint32, Float32) override {}
    bool GetViewWorldRect(Float32 (&)[4]) const override { return false; }

    // A plain pointer on which this class takes no reference; the test must keep the piece alive
    // while lookups can return it.
    cIVYRNetworkOccupant* piece = nullptr;
    // The cell starts at (-1, -1), so setting piece alone does not place it on any cell with
    // non-negative coordinates.
    Sint32 cellX = -1;
    Sint32 cellZ = -1;
    Sint32 rect[4] = {};
};
