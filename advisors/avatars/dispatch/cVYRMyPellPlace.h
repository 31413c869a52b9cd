#pragma once

#include "city/cIVYROccupant.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIKWReadStream;
class cIKWWriteStream;
class cIVYRLot;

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
};
