#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRWinMapViewIID = 0x67c5bede;
constexpr Uint32 kVYRWinMapViewClassID = 0x28c5a41f;
// The layout id of the data map window under the city screen.
constexpr Uint32 kVYRWinMapViewWindowID = 0x4200;

// The data map window as the rest of the game asks it for a data view: a base view shown while
// the panel is open, and views pushed over it by tools and advisors, the latest on top.
class cIVYRWinMapView : public cIKWUnknown
{
public:
    virtual void SetBaseView(Uint32 view) = 0;
    // Duplicates are kept: each push wants its own removal.
    virtual void PushView(Uint32 view) = 0;
    // Removes the most recent entry of the view; nothing when it is not on the stack.
    virtual void RemoveView(Uint32 view) = 0;
};
