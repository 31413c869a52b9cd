/*
 * A pure interface for velocity and three scale factors; GetAll and SetAll also carry position and
 * orientation but leave the factors out.
 */
#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndListenerPropsIID = 0x5b30e7b3;

// The listener's motion and the world's scale for 3D sound, in DirectSound's units.
class cISndListenerProps : public cIKWUnknown
{
public:
    virtual void GetVelocity(float& x, float& y, float& z) = 0;
    virtual bool SetVelocity(float x, float y, float z) = 0;
    virtual void GetAll(float& positionX, float& positionY, float& positionZ, float& velocityX,
                        float& velocityY, float& velocityZ, float& frontX, float& frontY,
                        float& frontZ, float& topX, float& topY, float& topZ) = 0;
    // The order is position, velocity, front, top; all twelve are floats, so swapped groups still
    // compile.
    virtual bool SetAll(float positionX, float positionY, float positionZ, float velocityX,
                        float velocityY, float velocityZ, float frontX, float frontY, float frontZ,
                        float topX, float topY, float topZ) = 0;
    virtual void GetDopplerFactor(float& factor) = 0;
    virtual bool SetDopplerFactor(float factor) = 0;
    virtual void GetRolloffFactor(float& factor) = 0;
    virtual bool SetRolloffFactor(float factor) = 0;
    virtual void GetDistanceFactor(float& factor) = 0;
    // In DirectSound the factor is metres per world unit: at 0.5, a sound 10 units away counts as
    // 5 metres away.
    virtual bool SetDistanceFactor(float factor) = 0;
};
