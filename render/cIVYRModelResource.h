#pragma once

#include "util/cIKWUnknown.h"

struct cVYRModelAnimInfo;
struct cVYRModelDrawList;

constexpr Uint32 kVYRModelResourceType = 0x5ad0e817;
constexpr Uint32 kVYRModelResourceIID = 0x9ad0e7e3;
constexpr Uint32 kVYRModelResourceFactoryID = 0xfad0f0b6;
// The group under which models are found when no other is given.
constexpr Uint32 kVYRModelResourceGroup = 0xbadb57f1;

// A 3D model of the resource database, from which model instances are made. The creators hand
// out one reference: an animated model's cIVYRAnimatedModel, a placed model's
// cIVYRModelDrawable, or a cIVYRModelGeometry.
class cIVYRModelResource : public cIKWUnknown
{
public:
    virtual cVYRModelAnimInfo* GetAnimInfo() = 0;
    virtual bool CreateAnimatedModel(Uint32 frame, void** out) = 0;
    virtual bool CreatePlacedModel(Uint32 frame, void** out) = 0;
    virtual bool CreateGeometry(Uint32 frame, void** out) = 0;
    // Minimum x, y, z then maximum x, y, z over every frame; {1, 1, 1, 0, 0, 0} when empty.
    virtual void GetBoundingBox(Float32 (&box)[6]) const = 0;
    // False, with the list untouched, for a frame beyond the model's.
    virtual bool BuildFrame(Uint32 frame, cVYRModelDrawList& list) = 0;
};
