#pragma once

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
