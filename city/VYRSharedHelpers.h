#pragma once

#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

// The placement record of an occupant model: flags, a change counter, a scale vector and w.
struct sVYRPlacement
{
    Uint8 flags = 0;
    Uint8 changeCounter = 0;
    Float32 scale[3] = {1.0f, 1.0f, 1.0f};
    Float32 w = 1.0f;
};

// Flags and counter 0, the scale vector and w 1.0.
void VYRInitPlacement(sVYRPlacement& placement);

// The object in the interface asked for, held by the returned reference; empty when the object
// refuses it.
template <typename T>
cKWRefPtr<T> QueryInterfaceRef(cIKWUnknown* object, Uint32 iid)
{
    cKWRefPtr<T> result;
    T* raw = nullptr;
    if (KWQuery(object, iid, &raw))
        result.Attach(raw);
    return result;
}

// Three scale factors, then three offsets.
struct sVYRScaleAndOffset
{
    Float32 scale[3];
    Float32 offset[3];
};

// Scale factors 1.0, offsets 0.0.
void InitScaleAndOffset(sVYRScaleAndOffset& record);
