#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWResDBImageCOMDirectorID = 0xa431a334;

// The resource database's second class registry: the factories of the resources that hold
// bitmaps of the 2D module.
class cKWResDBImageCOMDirector : public cKWCOMDirector
{
public:
    cKWResDBImageCOMDirector();

    Uint32 GetDirectorID() const override { return kKWResDBImageCOMDirectorID; }
};

// The one registry, built on the first call.
cKWResDBImageCOMDirector* KWGetResDBImageCOMDirector();
