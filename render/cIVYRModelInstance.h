#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRModelInstanceIID = 0x26a68449;

// Where a model instance stands: a world point is scale * rotation * p + translation.
struct cVYRModelTransform
{
    static constexpr Uint8 kTranslationSet = 1;
    static constexpr Uint8 kScaleSet = 2;
    static constexpr Uint8 kRotationSet = 4;

    // Advanced by every change of the record; wraps.
    Uint8 serial = 0;
    // Which parts differ from the identity.
    Uint8 kind = 0;
    // Row-major: output i = sum over j of rotation[i][j] * input j.
    Float32 rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Float32 translation[3] = {0, 0, 0};
    Float32 scale = 1.0f;
};

// How an instance is drawn: the highlight and the draw bits.
struct cVYRModelDrawInfo
{
    static constexpr Uint8 kHighlightSet = 1;
    static constexpr Uint8 kTinted = 4;

    Uint8 bits = 0;
    Uint8 highlight = 0;
    Float32 colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// One placed copy of a model resource, as an occupant shows it.
class cIVYRModelInstance : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIKWUnknown* GetOwner() const = 0;
    virtual void SetOwner(cIKWUnknown* owner) = 0;
    // Minimum x, y, z then maximum x, y, z in model space.
    virtual void GetLocalBounds(Float32 (&box)[6]) const = 0;
    virtual void GetTransform(cVYRModelTransform& out) const = 0;
    virtual void SetTransform(const cVYRModelTransform& transform) = 0;
    virtual Uint32 GetFlags() const = 0;
    virtual void SetFlags(Uint32 flags) = 0;
    virtual void GetDrawInfo(cVYRModelDrawInfo& out) const = 0;
    virtual void SetDrawInfo(const cVYRModelDrawInfo& info) = 0;
};
