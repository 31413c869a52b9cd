#pragma once

#include "util/cIKWUnknown.h"

class cIVYRModelDrawable;
class cVYRViewTransform;

// An animated model instance record: what it shows is shared with the model, not copied.
class cIVYRModelInstance : public cIKWUnknown
{
public:
    // Null shows nothing.
    virtual bool SetModel(cIVYRModelDrawable* model) = 0;
    virtual cIVYRModelDrawable* GetModel() const = 0;
    // Remake first takes the model's parts again, for a model whose buffers were replaced.
    virtual void Pose(const cVYRViewTransform& view, bool remake) = 0;
};
