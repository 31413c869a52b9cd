#pragma once

#include "util/cIKWUnknown.h"

class cISndSound;

constexpr Uint32 kSnd3DSoundIID = 0x306077d2;

// The 3D controls of a sound: position, velocity, distances and head-relative mode, in the
// output layer's units. A getter writes only the outputs that are not null.
class cISnd3DSound : public cIKWUnknown
{
public:
    // The sound itself, without a new reference.
    virtual cISndSound* GetSound() = 0;
    virtual void GetPosition(Float32* x, Float32* y, Float32* z) = 0;
    virtual bool SetPosition(Float32 x, Float32 y, Float32 z) = 0;
    virtual void GetVelocity(Float32* x, Float32* y, Float32* z) = 0;
    virtual bool SetVelocity(Float32 x, Float32 y, Float32 z) = 0;
    virtual void GetPositionAndVelocity(Float32* px, Float32* py, Float32* pz, Float32* vx,
                                        Float32* vy, Float32* vz) = 0;
    virtual bool SetPositionAndVelocity(Float32 px, Float32 py, Float32 pz, Float32 vx, Float32 vy,
                                        Float32 vz) = 0;
    // Classes 1..10 of growing distance.
    virtual void SetDistanceClass(Uint32 distanceClass) = 0;
    virtual void GetMinDistance(Float32* out) = 0;
    virtual bool SetMinDistance(Float32 distance) = 0;
    virtual void GetMaxDistance(Float32* out) = 0;
    virtual bool SetMaxDistance(Float32 distance) = 0;
    virtual bool SetHeadRelative(bool on) = 0;
    virtual bool IsHeadRelative() = 0;
};
