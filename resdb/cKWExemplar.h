#pragma once

#include "resdb/cKWExemplarBase.h"

// The class id is also the resource type of the records.
constexpr Uint32 kKWExemplarCID = 0x6534284a;

// One kind of game object described by its properties, found by key through the resource manager.
// It starts with a count of 0, an empty key, no parent and no properties.
class cKWExemplar : public cKWExemplarBase<cIKWExemplar>
{
public:
    cKWExemplar() = default;

    // A new exemplar for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

protected:
    ~cKWExemplar() override = default;
};
