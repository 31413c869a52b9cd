#pragma once

#include "util/cIKWUnknown.h"

class cIVYRView3DWin;

constexpr Uint32 kVYRNetworkViewIID = 0x8b54be51;

// Turns the player's mouse actions in the city view into placements of one tool's network.
class cIVYRNetworkView : public cIKWUnknown
{
public:
    virtual bool Shutdown() = 0;
    virtual Uint32 GetRuleWord2() const = 0;
    virtual Uint32 GetRuleWord5() const = 0;
    virtual void GetExtents(Uint32& a, Uint32& b) const = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual bool OnMouseDown(Sint32 screenX, Sint32 screenY, Uint32 flags) = 0;
    virtual bool OnMouseUp(Sint32 screenX, Sint32 screenY, Uint32 flags) = 0;
    virtual bool OnMouseMove(Sint32 screenX, Sint32 screenY, Uint32 flags) = 0;
    virtual void Cancel() = 0;
    virtual bool IsDragging() const = 0;
    virtual Uint32 GetRuleWord6() const = 0;
    // -1 without a direction; 0 towards -z, then clockwise in eighths.
    virtual Sint32 GetDragDirection() const = 0;
    virtual void SetView(cIVYRView3DWin* view) = 0;
};
