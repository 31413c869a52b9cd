#pragma once

#include "util/PXTypes.h"

class cIVYROccupant;

// Where an automaton starts or heads for: an occupant (none meaning where the automaton is now),
// a point, a cell or a rectangle of cells (both corners inside).
struct cVYRAutomatonLocation
{
    static constexpr Uint32 kOccupant = 0;
    static constexpr Uint32 kPoint = 1;
    static constexpr Uint32 kCell = 2;
    static constexpr Uint32 kCellRect = 3;

    explicit cVYRAutomatonLocation(cIVYROccupant* where = nullptr) : occupant(where) {}
    explicit cVYRAutomatonLocation(const Float32 (&point)[3])
        : kind(kPoint), x(point[0]), y(point[1]), z(point[2])
    {
    }

    static cVYRAutomatonLocation Cell(Sint32 cellX, Sint32 cellZ)
    {
        return CellRect(cellX, cellZ, cellX, cellZ, kCell);
    }
    static cVYRAutomatonLocation CellRect(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1,
                                          Uint32 kind = kCellRect)
    {
        cVYRAutomatonLocation where;
        where.kind = kind;
        where.cells[0] = x0;
        where.cells[1] = z0;
        where.cells[2] = x1;
        where.cells[3] = z1;
        return where;
    }

    Uint32 kind = kOccupant;
    cIVYROccupant* occupant = nullptr;
    Float32 x = 0.0f;
    Float32 y = 0.0f;
    Float32 z = 0.0f;
    // Kind 2: the cell x, z; kind 3: x0, z0, x1, z1.
    Sint32 cells[4] = {};
};
