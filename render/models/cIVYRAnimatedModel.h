#pragma once

#include "util/cKWRefPtr.h"

class cIVYRModelDrawable;
class cIVYRModelResource;

constexpr Uint32 kVYRAnimatedModelIID = 0xa818edd8;

// The control interface of animated and billboard models. It has no count of its own: its holder
// keeps references through the drawable.
class cIVYRAnimatedModel
{
public:
    // Without a new reference.
    virtual cIVYRModelDrawable* GetDrawable() = 0;

protected:
    ~cIVYRAnimatedModel() = default;
};

// An animated model of the frame, held through its drawable; empty when the model makes none.
cKWRefPtr<cIVYRModelDrawable> VYRCreateAnimatedDrawable(cIVYRModelResource& model, Uint32 frame);
