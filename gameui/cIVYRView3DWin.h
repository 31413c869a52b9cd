#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

// The city's 3D view window, as far as the network view drives it.
class cIVYRView3DWin : public cIKWUnknown
{
public:
    // The world point (x, height, z) under the screen position.
    virtual bool Pick(Sint32 screenX, Sint32 screenY, Float32 (&point)[3], Uint32 flags) = 0;
    // Where the pick ray through the screen position meets the horizontal plane at the height.
    virtual bool PickAtHeight(Sint32 screenX, Sint32 screenY, Float32 height,
                              Float32 (&point)[3]) = 0;
    virtual void SetPointerText(Uint32 id, Sint32 offsetX, Sint32 offsetY, const cIKWString& text,
                                Uint32 flags) = 0;
    virtual void ClearPointerText(Uint32 id) = 0;
    virtual void SetCostDisplay(bool on) = 0;
    virtual void ShowCost(Sint64 cost) = 0;
};
