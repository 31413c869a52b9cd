#pragma once

#include "framework/cIKWMessageTarget.h"
#include "networks/placement/cVYRNetworkInputControl.h"

class cIVYRNetworkPlacementTool;
class cIVYRNetworkView;

// Drives the network tool of one type: mouse input goes to the tool's controller, the hovered
// cells are outlined, the cursor follows the drag, and a drag is cancelled when another control
// takes over.
class cVYRNetworkDrawControl : public cVYRNetworkInputControl, public cIKWMessageTarget
{
public:
    static constexpr Uint32 kTooltipId = 0xe9c87f80;
    // A control of this id may become current without ending a drag.
    static constexpr Uint32 kKeepsDragControlId = 0x48e2a1f8;

    explicit cVYRNetworkDrawControl(Uint32 networkType);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRNetworkInputControl::AddRef(); }
    Uint32 Release() override { return cVYRNetworkInputControl::Release(); }

    bool Init() override;
    bool Shutdown() override;
    // Escape cancels the drag, or ends the control when there is none.
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave() override;
    // The change of the current control.
    bool DoMessage(cIKWMessage* message) override;

    Uint32 GetNetworkType() const { return mNetworkType; }
    bool IsDragging() const { return mbDragging; }
    cIVYRNetworkPlacementTool* GetTool() const { return mpTool.get(); }
    cIVYRNetworkView* GetController() const { return mpController.get(); }
    Uint32 GetCursorChoice(Uint32 index) const { return mCursors[index]; }

protected:
    ~cVYRNetworkDrawControl() override;

    // Whether the system's primary mouse button is held.
    virtual bool IsPrimaryButtonDown() const;

private:
    void _CancelDrag();

    Uint32 mCursors[2] = {};
    cKWRefPtr<cIVYRNetworkPlacementTool> mpTool;
    cKWRefPtr<cIVYRNetworkView> mpController;
    Uint32 mNetworkType;
    bool mbDragging = false;
};
