#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <unordered_map>
#include <vector>

class cIVYRNetworkOccupant;
class cIVYROccupant;
struct cVYRTrafficSignal;

constexpr Uint32 kVYRTrafficNetworkMapCID = 0x6a0f82b2;
constexpr Uint32 kVYRTrafficNetworkMapIID = 0xca0f81b9;

// Network type masks the map and its callers ask with.
constexpr Uint32 kVYRTransportTypeMask = 0x1fcf; // every type but Pipe and PowerLine
constexpr Uint32 kVYRSurfaceTypeMask = 0x1f4f;   // and without Subway
constexpr Uint32 kVYRElevatedTypeMask = 0x304;   // Highway, LightRail, Monorail

// One route counter of a piece: keys compare with bits 16-23 cleared.
struct sVYRTrafficChannelRecord
{
    Uint32 key = 0;
    Float32 value = 0.0f;
    Uint32 extra = 0;
    Uint16 count = 0;
};

struct sVYRTrafficPieceRecord
{
    Sint32 key = 0;
    Float32 value = 0.0f;
    Uint16 count = 0;
};

// The record of one network piece on one cell. A cell's records form a list, most recently
// added first.
struct cVYRTrafficMapPiece
{
    cIVYRNetworkOccupant* occupant = nullptr; // referenced
    // The piece's junction entry, when it has one; kept by the map so that walks over the cells
    // in view need no lookup.
    cVYRTrafficSignal* junction = nullptr;
    cVYRTrafficMapPiece* next = nullptr;
    // Indexed by automaton class - 1.
    std::vector<std::vector<sVYRTrafficChannelRecord>> channels;
    std::vector<sVYRTrafficPieceRecord> pieceRecords;
    // The automata on the piece.
    std::vector<cKWRefPtr<cIKWUnknown>> automata;
    // Class, wealth and purpose bits of the lots beside the piece.
    Uint32 edgeInfo[3] = {};
    Uint16 edgeWeight[4] = {};
    // [arrival direction][departure direction].
    Uint16 turnTable[4][4] = {};
};

using cVYRNetworkOccupantRefs = std::vector<cKWRefPtr<cIVYRNetworkOccupant>>;
// The signalled intersections, by their piece.
using cVYRTrafficSignalTable = std::unordered_map<cIVYRNetworkOccupant*, cVYRTrafficSignal>;

// For each city cell, the transport network pieces on it, and the questions moving automata
// ask of them. Directions 0..3 are the neighbours (-1, 0), (0, -1), (+1, 0), (0, +1). The
// automata call the operations by their place in the table, so the order below is fixed.
class cIVYRTrafficNetworkMap : public cIVYRCitySubsystem
{
public:
    // Sets every signal's approaches up again.
    virtual void RefreshAllSignals() = 0;
    // A random order of the four directions, drawn by weight; answers the count of weights above
    // 0.00001.
    virtual Uint8 ShuffleDirections(const Float32 (&weights)[4], Uint8 (&order)[4]) = 0;
    // Cell = position / 16 truncated toward zero.
    virtual cIVYRNetworkOccupant* FindOccupantAtPosition(const Float32* position, Uint32 typeMask,
                                                         bool searchPending) const = 0;
    // The first piece of the cell with any bit of the mask, then the pending pieces of the cell.
    virtual cIVYRNetworkOccupant* FindOccupantAt(Sint32 x, Sint32 z, Uint32 typeMask,
                                                 bool searchPending) const = 0;
    // Cell = floor(position / 16); null for a null position.
    virtual cIVYRNetworkOccupant* GetFirstOccupantAtPosition(const Float32* position) const = 0;
    // The occupant of FindPieceInRange's piece, or null.
    virtual cIVYRNetworkOccupant* GetOccupantInRange(Sint32 x, Sint32 z, Float32 low,
                                                     Float32 high) const = 0;
    virtual cIVYRNetworkOccupant* GetFirstOccupantAt(Sint32 x, Sint32 z) const = 0;
    // The first piece of the cell whose occupant stands at a height in [low, high); null before
    // Init and outside the city.
    virtual cVYRTrafficMapPiece* FindPieceInRange(Sint32 x, Sint32 z, Float32 low,
                                                  Float32 high) const = 0;
    // The cell's first record; the cell must lie in the city.
    virtual cVYRTrafficMapPiece* GetCellPieces(Sint32 x, Sint32 z) const = 0;
    // Null outside the city.
    virtual cVYRTrafficMapPiece* GetCellPiecesChecked(Sint32 x, Sint32 z) const = 0;
    // The record beside the piece in the direction, through a tunnel pair when the cell is empty.
    virtual cVYRTrafficMapPiece* GetNeighbourPiece(cIVYRNetworkOccupant* piece, Uint32 direction,
                                                   bool check, Uint32 kind) const = 0;
    // The piece's record in its own cell.
    virtual cVYRTrafficMapPiece* FindPiece(cIVYRNetworkOccupant* piece) const = 0;
    // x0, z0, x1, z1 of the cells around the view.
    virtual const Sint32* GetVisibleCellRect() const = 0;
    virtual Float32 GetSurfaceHeight(Float32 x, Float32 z) const = 0;
    // The values of the piece's channel record with the key, made when missing; a shared zero
    // for a piece without a record.
    virtual Float32* GetChannelValueA(cIVYRNetworkOccupant* piece, Uint32 channel, Uint32 key) = 0;
    // Null for a piece without a record.
    virtual Float32* GetPieceRecordValue(cIVYRNetworkOccupant* piece, Sint32 key) = 0;
    virtual Uint32* GetChannelValueB(cIVYRNetworkOccupant* piece, Uint32 channel, Uint32 key) = 0;
    virtual Uint16* GetPieceRecordCount(cIVYRNetworkOccupant* piece, Sint32 key) = 0;
    virtual Uint16* GetChannelValueC(cIVYRNetworkOccupant* piece, Uint32 channel, Uint32 key) = 0;
    virtual Uint16* GetChannelValueCByParts(cIVYRNetworkOccupant* piece, Uint32 channel,
                                            Uint32 high, Uint32 middle, Uint32 low) = 0;
    // The network occupants of the mask and of flag 0x10000000 inside the cell rectangle widened
    // by margin cells, each with a reference; exclude above 0 leaves out those lying wholly
    // inside the rectangle widened by exclude cells. True when it found any.
    virtual bool FindNetworkOccupantsNear(const Sint32 (&rect)[4], Sint32 margin, Uint32 typeMask,
                                          cVYRNetworkOccupantRefs& out, Sint32 exclude) = 0;
    // The same around the cells the occupant covers.
    virtual bool FindNetworkOccupantsNearOccupant(cIVYROccupant* occupant, Sint32 margin,
                                                  Uint32 typeMask, cVYRNetworkOccupantRefs& out,
                                                  Sint32 exclude) = 0;
    // The automata on the piece that are still travelling with the key.
    virtual Sint16 CountAutomataOnPiece(cIVYRNetworkOccupant* piece, Uint32 key) const = 0;
    // The piece's own connection test; false for a null piece.
    virtual bool CanOccupantConnect(cIVYRNetworkOccupant* piece, Uint32 a, Uint32 b,
                                    Uint32 c) const = 0;
    // True at the first piece of the cell that connects; false outside the city.
    virtual bool CanCellConnect(Sint32 x, Sint32 z, Uint32 a, Uint32 b, Uint32 c) const = 0;
    // Puts the automaton on the piece once, counting it under its travel key; true when added.
    virtual bool AddAutomatonToPiece(cIKWUnknown* automaton, cIVYRNetworkOccupant* piece) = 0;
    // Takes every entry of the automaton off the piece; true when there was one.
    virtual bool RemoveAutomatonFromPiece(cIKWUnknown* automaton, cIVYRNetworkOccupant* piece,
                                          Uint32 key) = 0;
    // The signal timers near the view and the background retiming.
    virtual void UpdateSignals(Float32 elapsedMilliseconds) = 0;
    // The control met by an automaton on the piece leaving in the direction: 0 to go, else the
    // control that holds it; elapsed is the time the light has shown its colour.
    virtual Uint32 GetSignalState(cIVYRNetworkOccupant* piece, cIKWUnknown* automaton,
                                  Uint32 direction, Float32* elapsed) const = 0;
    // False without a piece or its network information.
    virtual bool IsIntersection(cIVYRNetworkOccupant* piece) const = 0;
    virtual const cVYRTrafficSignalTable* GetSignals() const = 0;
    // Gathers the light and barrier props of the piece's signal again.
    virtual void RefreshSignalWaiting(cIVYRNetworkOccupant* piece) = 0;
    // Flips the signals and closes the crossings of the object's cell.
    virtual void SwitchSignalsAt(cIVYROccupant* object) = 0;
    virtual void AddWaitingAutomaton(cIKWUnknown* automaton, Sint32 x, Sint32 z) = 0;
    virtual void RemoveWaitingAutomaton(cIKWUnknown* automaton, Sint32 x, Sint32 z) = 0;
    // Direction lists; a direction above 3 names none.
    virtual Uint32 GetDirectionEntry(cIVYRNetworkOccupant* piece, Uint32 direction) const = 0;
    virtual Uint32 GetDirectionEntries(cIVYRNetworkOccupant* piece, Uint32 direction,
                                       std::vector<Uint32>& out, Uint16& cursor) const = 0;
    virtual bool StepDirectionEntries(cIVYRNetworkOccupant* piece) = 0;
    // Moves the position onto the nearest cell of a piece of the mask within two cells.
    virtual bool SnapToNetwork(Float32 (&position)[3], Uint32 typeMask) const = 0;
    virtual bool KeepOnNetwork(Uint32 typeMask, Float32 (&position)[3],
                               const Float32 (&previous)[3]) const = 0;

    virtual bool RecomputeVisibleRect() = 0;
    // Pieces placed but not usable yet, by the lower corner of their cells.
    virtual void AddPendingOccupant(cIVYRNetworkOccupant* piece) = 0;
    virtual void AddNetworkOccupant(cIVYRNetworkOccupant* piece, bool fromPending) = 0;
    virtual void RemoveNetworkOccupant(cIVYRNetworkOccupant* piece) = 0;
    // A loaded map, once the city has started: the pending pieces get their records, the
    // junctions are set up again and pipes and power lines leave.
    virtual void RebuildAfterLoad() = 0;
    virtual void OnAnimationTick(Uint32 tick, Float32 elapsedMilliseconds) = 0;

    // The visible world rectangle (x1, z1, x2, z2) of the view the map follows; false while it
    // follows none.
    virtual bool GetViewWorldRect(Float32 (&rect)[4]) const = 0;
};
