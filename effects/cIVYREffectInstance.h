#pragma once

#include "render/models/cIVYRModelDrawable.h"
#include "util/cIKWUnknown.h"

class cIKWReadStream;
class cIKWWriteStream;

// The placement handed between effects: a record that is present when its kind is non-zero.
using cVYREffectTransform = cVYRModelTransform;

constexpr Uint32 kVYREffectInstanceIID = 0x2c279933;

// Start modes; stop modes use 0 soft, 1 immediate, 2 immediate without the manager.
constexpr Uint32 kVYREffectStartNormal = 0;
constexpr Uint32 kVYREffectStartHard = 1;
constexpr Uint32 kVYREffectStartQuiet = 2;

// Dynamic parameters: an attached object, the message data word of a game effect.
constexpr Uint32 kVYREffectParameterAttached = 7;
constexpr Uint32 kVYREffectParameterMessageData = 13;

// One playing component of an effect.
class cIVYREffectInstance : public cIKWUnknown
{
public:
    virtual void Start(Uint32 mode) = 0;
    virtual void Stop(Uint32 mode) = 0;
    virtual bool IsActive() const = 0;
    virtual void SetTransform(const cVYREffectTransform& local,
                              const cVYREffectTransform& parent) = 0;
    virtual void Update(Float32 dt) = 0;
    // Values are 32-bit words. Stored parameters are handed on again after a rebuild.
    virtual bool SetParameter(Uint32 id, const Uint32* values, Uint32 count) = 0;
    // Passed on without being stored.
    virtual bool SetDynamicParameter(Uint32 id, const void* values, Uint32 count) = 0;
};

// The shared settings of one component kind, as parsed or loaded.
class cIVYREffectDescription : public cIKWUnknown
{
public:
    virtual Uint32 GetKind() const = 0;
    // A new instance bound to the description, with a reference; null when none can be made.
    virtual cIVYREffectInstance* CreateInstance() = 0;
    virtual bool Read(cIKWReadStream& stream) = 0;
    virtual bool Write(cIKWWriteStream& stream) const = 0;
};

// Parent applied after local; an absent record leaves the other one as it is.
void VYRCombineEffectTransforms(const cVYREffectTransform& parent, const cVYREffectTransform& local,
                                cVYREffectTransform& out);
