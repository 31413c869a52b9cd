#pragma once

#include "city/cIVYRCity.h"
#include "city/cIVYRZurGrid.h"
#include "framework/cIKWReadStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/cKWRefPtr.h"

// A grid stored as an object reference; a reference to another element type, or none, leaves
// the field empty so that Init makes a fresh grid. False when the reference did not read.
template <typename T>
bool VYRReadZurGridRef(cIKWReadStream& stream, cKWRefPtr<cIVYRZurGridT<T>>& out)
{
    cKWRefPtr<cIVYRZurGrid> grid;
    const bool read = VYRReadObjectRef(stream, kVYRZurGridIID, grid.AsPPVoid(), false);
    out = dynamic_cast<cIVYRZurGridT<T>*>(grid.get());
    return read;
}

// A grid read from a save must cover the city as a grid of its own cell size does; no grid
// passes.
inline bool VYRZurGridFitsCity(const cIVYRZurGrid* grid, const cIVYRCity* city)
{
    if (!grid)
        return true;
    const Sint32 shift = grid->GetCellSizeShift();
    const Sint32 width = city ? city->GetCellCountX() : 0;
    const Sint32 height = city ? city->GetCellCountZ() : 0;
    return shift >= 0 && shift < 31 && grid->GetWidth() == width >> shift &&
           grid->GetHeight() == height >> shift;
}
