#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRCustomViewIID = 0x8a175d6b;

// What a map brings to the city view: made by class id, started when the map opens and stopped
// when it closes.
class cIVYRCustomView : public cIKWUnknown
{
public:
    // The map opens: the view shows itself.
    virtual bool Init() = 0;
    // The map closes: the view takes itself away.
    virtual bool Shutdown() = 0;
    // Called while the map is shown.
    virtual void Update() = 0;
};
