#pragma once

#include "city/cIVYROccupant.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWReadStream;
class cIKWWriteStream;
class cIVYRLot;
class cIVYRNeighborConnection;
class cIVYRRegionalCity;

// A place an avatar can be at or travel to: a building or a cell, in this city or in a regional
// neighbour. Copied by value between the avatar and its dispatch.
class cVYRMyPellPlace
{
public:
    // The lot rectangle of a place, inclusive cells.
    struct sRect
    {
        Sint32 x1 = -1;
        Sint32 z1 = -1;
        Sint32 x2 = -1;
        Sint32 z2 = -1;
    };

    void SetCell(Sint32 cellX, Sint32 cellZ);
    void SetPosition(Float32 x, Float32 z);
    void SetOccupant(cIVYROccupant* occupant);
    // Keeps the stay, the leave minute and the region.
    void Clear();
    // Back to the empty place, stay and region included.
    void Reset() { *this = cVYRMyPellPlace(); }
    bool operator==(const cVYRMyPellPlace& other) const;
    // In this city: inside the city's cells. Elsewhere: the city connects to that regional city.
    bool IsValid() const;
    sRect GetLotRect() const;
    // The lot that holds the occupant, else the lot at the cell; null without either.
    cIVYRLot* GetLot() const;
    // The regional city on the region tile; null without one.
    static cIVYRRegionalCity* RegionalCityAt(Sint32 regionX, Sint32 regionZ);
    // The connection at the outside cell of a kind avatars travel by, without a reference; null
    // without one.
    static cIVYRNeighborConnection* ConnectionAt(Sint32 x, Sint32 z);
    // The place's connections to its regional city, of the kinds avatars travel by, in the order
    // they are tried; empty for a place of this city.
    void GetConnections(std::vector<cKWRefPtr<cIVYRNeighborConnection>>& out) const;
    // A place in another city moves to the city cell of its n-th connection (counted from 1);
    // false when there are fewer.
    bool MoveToConnection(Sint32 n);
    // The place in the city that the connection leads to, at the connection's city cell.
    void SetConnection(cIVYRNeighborConnection& connection);
    // The smallest of the four squared corner distances of the two lot rectangles, in cells.
    static Sint64 SquaredDistance(const cVYRMyPellPlace& a, const cVYRMyPellPlace& b);

    bool Write(cIKWWriteStream& stream) const;
    bool Read(cIKWReadStream& stream);

    // Floor of the coordinate in cells, rounding (value - 0.5) to nearest.
    static Sint32 CellOf(Float32 coordinate);

    cKWRefPtr<cIVYROccupant> occupant;
    Float32 x = -16.0f;
    Float32 z = -16.0f;
    Sint32 cellX = -1;
    Sint32 cellZ = -1;
    Sint32 regionX = -1;
    Sint32 regionZ = -1;
    Uint8 inCity = 1;
    Uint8 seekWork = 0;
    Sint32 stay = 0;
    Sint32 leaveMinute = 0;

private:
    void _SetCityCellOf(const cIVYRNeighborConnection& connection);
};
