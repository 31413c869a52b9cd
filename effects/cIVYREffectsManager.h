#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "render/models/cIVYRModelDrawable.h"

class cIVYROccupant;
class cVYREffect;

// One running visual effect.
class cIVYREffect : public cIKWUnknown
{
public:
    // 0 starts or stops it at once.
    virtual void Start(Uint32 mode) = 0;
    virtual void Stop(Uint32 mode) = 0;
    virtual bool IsRunning() const = 0;
    // The parent placement, as the effect's owner moves.
    virtual void SetTransform(const cVYRModelTransform& transform) = 0;
    // The local placement within the parent.
    virtual void Place(const cVYRModelTransform& transform) = 0;
    // Sets the numbered parameter to the count values.
    virtual void SetParameter(Uint32, const Float32*, Uint32) = 0;
    // Follows the occupant; false when it cannot.
    virtual bool AttachTo(cIVYROccupant*) = 0;
    // Posted with the data in data word 1 once the effect has ended; type 0 posts nothing.
    virtual void SetFinishMessage(Uint32, Uint32) = 0;
    // One of the description's flag bits, 0 to 8.
    virtual bool TestFlag(Uint32) const = 0;
    // Where the effect stands, its own placement within its parent's; false when it cannot say.
    virtual bool GetPosition(Float32 (&)[3]) const = 0;
};

// The city's effects, made from the effects descriptions.
class cIVYREffectsManager : public cIVYRCitySubsystem
{
public:
    // The effect of the description of that name, with a reference; false for an unknown name.
    virtual bool CreateEffect(const char* name, cIVYREffect** out) = 0;
    // The variant of the effect of that id, with a reference; false when there is none.
    virtual bool CreateEffect(Uint32, Uint32, cIVYREffect** out) = 0;
    // The description's extra actions as an effect starts, and their end (with the follow-up
    // effect) as it stops.
    virtual void DoStartActions(cVYREffect&) = 0;
    virtual void DoStopActions(cVYREffect&) = 0;
    // Advances every started effect by the frame's seconds; the city view calls it each frame.
    virtual void Update(Float32 dt) = 0;
};
