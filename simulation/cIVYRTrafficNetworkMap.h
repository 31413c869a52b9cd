#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRNetworkOccupant;
class cIVYROccupant;
struct sVYRJunctionEntry;

constexpr Uint32 kVYRTrafficNetworkMapCID = 0x6a0f82b2;
constexpr Uint32 kVYRTrafficNetworkMapIID = 0xca0f81b9;

// Network type masks the map and its callers ask with.
constexpr Uint32 kVYRTransportTypeMask = 0x1fcf; // every type but Pipe and PowerLine
constexpr Uint32 kVYRSurfaceTypeMask = 0x1f4f;   // and without Subway
constexpr Uint32 kVYRElevatedTypeMask = 0x304;   // Highway, LightRail, Monorail

// One route counter of a piece: keys compare with bits 16-23 cleared.
struct sVYRRouteCounter
{
    Uint32 key = 0;
    Float32 value = 0.0f;
    Uint32 extra = 0;
    Uint16 count = 0;
};

struct sVYRDirectionCounter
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
    sVYRJunctionEntry* junction = nullptr;
    cVYRTrafficMapPiece* next = nullptr;
    // Indexed by automaton class - 1.
    std::vector<std::vector<sVYRRouteCounter>> routeCounters;
    std::vector<sVYRDirectionCounter> directionCounters;
    // The automata on the piece.
    std::vector<cKWRefPtr<cIKWUnknown>> automata;
    // Class, wealth and purpose bits of the lots beside the piece.
    Uint32 lotBits[3] = {};
    Uint16 volume[4] = {};
    // [arrival direction][departure direction].
    Uint16 turnShares[4][4] = {};
};

// For each city cell, the transport network pieces on it, and the questions moving automata
// ask of them. Directions 0..3 are the neighbours (-1, 0), (0, -1), (+1, 0), (0, +1).
class cIVYRTrafficNetworkMap : public cIVYRCitySubsystem
{
public:
    // The cell's first record; the cell must lie in the city.
    virtual cVYRTrafficMapPiece* GetCellRecords(Sint32 x, Sint32 z) const = 0;
    // Null outside the city.
    virtual cVYRTrafficMapPiece* GetCellRecordsChecked(Sint32 x, Sint32 z) const = 0;
    virtual cIVYRNetworkOccupant* GetNetworkOccupantAtCell(Sint32 x, Sint32 z) const = 0;
    // Cell = position / 16 truncated toward zero.
    virtual cIVYRNetworkOccupant* GetNetworkOccupantAtPosition(const Float32* position,
                                                               Uint32 typeMask,
                                                               bool searchPending) const = 0;
    // The first piece of the cell with any bit of the mask, then the pending pieces of the cell.
    virtual cIVYRNetworkOccupant* GetNetworkOccupant(Sint32 x, Sint32 z, Uint32 typeMask,
                                                     bool searchPending) const = 0;
    // Cell = floor(position / 16); null for a null position.
    virtual cIVYRNetworkOccupant* GetNetworkOccupantAtWorld(const Float32* position) const = 0;
    // The piece's record in its own cell.
    virtual cVYRTrafficMapPiece* GetRecordOfOccupant(cIVYRNetworkOccupant* piece) const = 0;
    // The record beside the piece in the direction, through a tunnel pair when the cell is empty.
    virtual cVYRTrafficMapPiece* GetNeighbourRecord(cIVYRNetworkOccupant* piece, Uint32 direction,
                                                    bool check, Uint32 kind) const = 0;
    virtual Float32 GetNetworkHeight(Float32 x, Float32 z) const = 0;
    // Moves the position onto the nearest cell of a piece of the mask within two cells.
    virtual bool SnapToNetwork(Float32 (&position)[3], Uint32 typeMask) const = 0;
    virtual bool ClampMoveToNetwork(const Float32 (&previous)[3], Float32 (&position)[3],
                                    Uint32 typeMask) const = 0;
    // A random order of the four directions, drawn by weight; answers the count of weights above
    // 0.00001.
    virtual Uint8 WeightedRandomOrder(const Float32 (&weights)[4], Uint8 (&order)[4]) = 0;
    // A shared counter of 0 for a piece without a record.
    virtual Uint16* GetRouteCounter(cIVYRNetworkOccupant* piece, Uint32 automatonClass,
                                    Uint32 key) = 0;
    virtual Uint16* GetRouteCounterByParts(cIVYRNetworkOccupant* piece, Uint32 automatonClass,
                                           Uint32 c, Uint32 d, Uint32 e) = 0;
    // Null for a piece without a record.
    virtual Uint16* GetDirectionCounter(cIVYRNetworkOccupant* piece, Sint32 key) = 0;
    virtual Float32* GetDirectionValue(cIVYRNetworkOccupant* piece, Sint32 key) = 0;
    virtual Uint32 GetDirectionListNext(cIVYRNetworkOccupant* piece, Uint32 direction) const = 0;
    virtual bool AdvanceDirectionCursors(cIVYRNetworkOccupant* piece) = 0;
    virtual Uint32 CopyDirectionList(cIVYRNetworkOccupant* piece, Uint32 direction,
                                     std::vector<Uint32>& out, Uint16& cursor) const = 0;

    // The control met by an automaton on the piece leaving in the direction: 0 to go, else the
    // control that holds it; elapsed is the time the light has shown its colour.
    virtual Uint32 QuerySignal(cIVYRNetworkOccupant* piece, cIKWUnknown* automaton,
                               Uint32 direction, Float32& elapsed) const = 0;
    // Flips the signals and closes the crossings of the object's cell.
    virtual void ToggleSignalsAt(cIVYROccupant* object) = 0;
    virtual void OccupyCrossing(Sint32 x, Sint32 z, cIKWUnknown* automaton) = 0;
    virtual void LeaveCrossing(Sint32 x, Sint32 z, cIKWUnknown* automaton) = 0;
};
