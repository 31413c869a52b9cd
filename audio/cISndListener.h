/*
 * A pure interface for the listener's place and facing, passed as separate floats rather than a
 * vector type; GetProps leads on to the velocity and scale settings.
 */
#pragma once

#include "util/cIKWUnknown.h"

class cISndListenerProps;

constexpr Uint32 kSndListenerIID = 0x406077d2;

// Where the player hears from, in DirectSound's units.
class cISndListener : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void CommitDeferred() = 0;
    virtual void GetPosition(float& x, float& y, float& z) = 0;
    virtual bool SetPosition(float x, float y, float z) = 0;
    // DirectSound needs both vectors: front alone leaves the head's roll open, and top settles it.
    virtual void GetOrientation(float& frontX, float& frontY, float& frontZ, float& topX,
                                float& topY, float& topZ) = 0;
    virtual bool SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                float topZ) = 0;
    // No reference added.
    virtual cISndListenerProps* GetProps() = 0;
};
