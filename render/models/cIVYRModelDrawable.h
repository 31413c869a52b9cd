#pragma once

#include "util/cIKWUnknown.h"

class cIVYRModelResource;
class cVYRDrawContext;
struct cVYRRayHitQuery;

constexpr Uint32 kVYRModelDrawableIID = 0x26a68449;

// Where a drawable stands: a world point is scale * rotation * p + translation.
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

    // Every part but the serial back to the identity.
    void SetIdentity()
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                rotation[i][j] = i == j ? 1.0f : 0.0f;
            translation[i] = 0.0f;
        }
        scale = 1.0f;
        kind = 0;
    }
};

// How a drawable is drawn: the highlight, the tint and the passes it takes part in.
struct cVYRModelDrawInfo
{
    static constexpr Uint8 kHighlightSet = 1;
    // Blended with the alpha of the colour.
    static constexpr Uint8 kAlphaBlended = 2;
    static constexpr Uint8 kTinted = 4;
    // Left out of the draw context's alternate pass.
    static constexpr Uint8 kNotInAlternatePass = 8;
    // Drawn without the depth test and without depth writes.
    static constexpr Uint8 kNoDepth = 0x10;

    Uint8 bits = 0;
    Uint8 highlight = 0;
    Float32 colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Everything the renderer draws from a 3D model: placed, animated and billboard models and the
// occupants that show one. The draw context draws through it and picking hit-tests through it.
class cIVYRModelDrawable : public cIKWUnknown
{
public:
    // The object the drawable stands for, without a new reference.
    virtual cIKWUnknown* GetAssociatedObject() const = 0;
    virtual void SetAssociatedObject(cIKWUnknown* object) = 0;
    // Kept for the drawable's owner, never read.
    virtual Uint32 GetTag() const = 0;
    virtual void SetTag(Uint32 tag) = 0;
    // Minimum x, y, z then maximum x, y, z, in model and in world space.
    virtual void GetLocalBounds(Float32 (&box)[6]) const = 0;
    virtual void GetWorldBounds(Float32 (&box)[6]) const = 0;
    // Fills the caller's record; how its serial moves is each implementation's.
    virtual void GetTransform(cVYRModelTransform& out) const = 0;
    virtual void SetTransform(const cVYRModelTransform& transform) = 0;
    // True when the query found a closer hit on this model.
    virtual bool HitTest(cVYRRayHitQuery& query) const = 0;
    // Pass 0 is the normal pass.
    virtual bool Draw(cVYRDrawContext& context, Uint32 pass) = 0;
    // The renderer chooses the drawing pass by these.
    virtual Uint32 GetPassFlags() const = 0;
    virtual void SetPassFlags(Uint32 flags) = 0;
    virtual void GetDrawInfo(cVYRModelDrawInfo& out) const = 0;
    virtual void SetDrawInfo(const cVYRModelDrawInfo& info) = 0;
    // The driver name of the first material's first texture; 0 without one.
    virtual void GetFirstTextureID(Uint32& out) const = 0;
    // The model resource the drawable was made from, without a new reference; may be null.
    virtual cIVYRModelResource* GetSourceModel() const = 0;
};
