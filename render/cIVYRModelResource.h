#pragma once

#include "util/cIKWUnknown.h"

class cIVYRModelDrawable;

constexpr Uint32 kVYRModelResourceType = 0x5ad0e817;
constexpr Uint32 kVYRModelResourceIID = 0x9ad0e7e3;
// The group under which models are found when no other is given.
constexpr Uint32 kVYRModelResourceGroup = 0xbadb57f1;

// A 3D model of the resource database, from which model instances are made.
class cIVYRModelResource : public cIKWUnknown
{
public:
    // Minimum x, y, z then maximum x, y, z.
    virtual void GetBoundingBox(Float32 (&box)[6]) const = 0;
    // A new instance of the frame, with one reference for the caller.
    virtual bool CreateInstance(Uint32 frame, cIVYRModelDrawable** out) = 0;
};
