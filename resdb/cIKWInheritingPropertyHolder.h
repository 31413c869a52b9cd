#pragma once

#include "util/cIKWUnknown.h"

class cIKWExemplar;

constexpr Uint32 kKWInheritingPropertyHolderIID = 0x0ac2b5f7;

// The parent link of a property set that falls back to an exemplar for what it lacks.
class cIKWInheritingPropertyHolder : public cIKWUnknown
{
public:
    // The parent gains a reference and the previous one is released; null clears it.
    virtual void SetParent(cIKWExemplar* parent) = 0;
    // Without a new reference.
    virtual cIKWExemplar* GetParent() const = 0;
};
