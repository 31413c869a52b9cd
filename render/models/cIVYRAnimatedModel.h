#pragma once

#include "util/cKWRefPtr.h"

class cIVYRModelDrawable;
class cIVYRModelResource;
class cKWPersistResourceKey;
struct cVYRModelAnimInfo;
struct Vec3;

constexpr Uint32 kVYRAnimatedModelIID = 0xa818edd8;

// The control interface of animated and billboard models. It has no count of its own: it is
// queried from the drawable, and its holder keeps references through GetDrawable. Operations
// answer 2 when something changed and 0 when nothing did, unless stated.
class cIVYRAnimatedModel
{
public:
    // Without a new reference.
    virtual cIVYRModelDrawable* GetDrawable() = 0;
    // Answers 1.
    virtual Uint32 SetPosition(const Float32 (&position)[3]) = 0;
    // Forward must not be zero nor parallel to up.
    virtual Uint32 SetOrientation(const Float32 (&forward)[3], const Float32 (&up)[3]) = 0;
    // Radians about x, y and z; -100.0 leaves an axis out. Answers 0.
    virtual Uint32 SetRotation(const Float32 (&angles)[3]) = 0;
    // In place: s * R * p + t.
    virtual Float32* TransformPoint(Float32 (&point)[3]) = 0;
    virtual Vec3* TransformPoint(Vec3& point) = 0;
    // In place: R * v.
    virtual Float32* RotateVector(Float32 (&vector)[3]) = 0;
    virtual Vec3* RotateVector(Vec3& vector) = 0;
    virtual Uint32 SelectVariant(Uint32 index, Uint8 extra) = 0;
    virtual Uint32 SelectSequence(Uint32 sequence) = 0;
    virtual Uint32 SetFrame(Uint32 frame) = 0;
    virtual Uint32 GetFrame() = 0;
    virtual Uint32 GetFrameCount() = 0;
    virtual Uint32 StepFrame() = 0;
    // Frames per millisecond; -200.0 takes the model's own rate. Answers 0.
    virtual Uint32 SetFrameRate(Float32 rate) = 0;
    virtual Uint32 Tick(Float32 elapsedMs) = 0;
    // 3 loops, 2 ping-pongs, anything else plays once.
    virtual void SetPlayMode(Uint8 mode) = 0;
    virtual cVYRModelAnimInfo* GetAnimInfo() = 0;
    virtual Uint32 SetAlpha(Uint8 enable, Float32 alpha) = 0;
    virtual Uint32 SetHighlight(Uint32 value) = 0;
    virtual Uint32 SetTint(Uint8 on) = 0;

protected:
    ~cIVYRAnimatedModel() = default;
};

// An animated model of the frame, held through its drawable; empty when the model makes none.
cKWRefPtr<cIVYRModelDrawable> VYRCreateAnimatedDrawable(cIVYRModelResource& model, Uint32 frame);
// A model or billboard of the key, with one reference for the caller; out is left alone for
// a key of another type.
bool LoadModelResourceByType(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out);
