#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWExemplar;

// One plant type's tuning, read from its exemplar by the flora simulator and shared by every
// plant of the type through an intrusive count. The values are those of the built-in type.
class cVYRFloraType
{
public:
    cVYRFloraType();
    cVYRFloraType(const cVYRFloraType&) = delete;
    cVYRFloraType& operator=(const cVYRFloraType&) = delete;

    Uint32 AddRef() { return static_cast<Uint32>(++refCount); }
    // The last holder frees the record without counting down to 0 first.
    Uint32 Release();

    Uint32 typeId = 0;
    Uint32 nextTypeId = 0;
    Uint32 rootTypeId = 0;
    Uint8 underwater = 0;
    Float32 matureAge = 730;
    Float32 seedingAge = 730;
    Float32 seedingInterval = 365;
    Float32 seedsPerSeeding = 2;
    Float32 seedingRadius = 128;
    Float32 oldAge = 1460;
    Float32 finalAge = 1560;
    Float32 maximumSlope = 0.5f;
    Float32 minimumSuitability = 0.3f;
    Float32 plantingChance = 0.5f;
    Float32 halfWidth = 1;
    Float32 reserveValue = 4;
    Float32 clearanceHalfWidth = 3;
    Float32 height = 3;
    Float32 mergeHalfWidth = 0;
    Float32 mergeHalfHeight = 0;
    // Row: altitude band; column: weather band.
    Uint8 suitability[16][16] = {};
    Uint32 extraId = 0;
    std::vector<Uint32> familyIds;
    Sint64 extraValue = 0;
    cKWRefPtr<cIKWExemplar> exemplar;
    Uint8 flags = 6;
    Sint32 refCount = 1;

private:
    ~cVYRFloraType();
};
