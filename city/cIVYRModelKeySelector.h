#pragma once

#include "util/cIKWUnknown.h"

#include <vector>

class cIVYROccupant;

// Chooses the model resources an occupant shows at a zoom level (0..4) and view rotation
// (0..3). Counted, so that a worker thread may keep its selector alive past the owner's
// shutdown.
class cIVYRModelKeySelector : public cIKWUnknown
{
public:
    // Replaces instances with the instance of every selected key (a zero instance means no model
    // for that key) and gives the first key's type and group; false when no key is selected.
    virtual bool SelectModelKeys(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation,
                                 std::vector<Uint32>& instances, Uint32& type, Uint32& group) = 0;
};
