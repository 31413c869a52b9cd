#pragma once

#include "city/cVYROccupantFilter.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/tools/VYRPylonDrag.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

class cIKWMessage;
class cIVYRAutomataManager;
class cIVYRDispatchManager;
class cIVYRPylonOccupant;

constexpr Uint32 kVYRDispatchToolID = 0x68e1900a;
// Posted with the pylon as object when the player picks a pylon up, and when the camera starts
// following the pylon's unit.
constexpr Uint32 kVYRMessageTypeDispatchActivate = 0xc9f1011a;
constexpr Uint32 kVYRMessageTypeDispatchFollow = 0x49f10111;

// Takes the pylons of the units the player may move: a dispatch's marker that is neither fixed
// nor the resident avatar's.
class cVYRDispatchPylonFilter final : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsOccupantTypeIncluded(Uint32 type) override;
};

// Sends police or fire units: a click on the terrain dispatches a unit of the tool's kind
// there, a click on a unit's pylon picks it up, and the next click sets it down, dispatching the
// unit anew or, on its home building, calling it back. A double click or a shift click follows
// the unit with the camera. The tooltip tells how many units of the kind are free.
class cVYRDispatchTool final : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kPoliceCursor = 0xc2e4353d;
    static constexpr Uint32 kFireCursor = 0x02e43537;
    static constexpr Uint32 kOtherCursor = 1;
    static constexpr Uint32 kPylonCursor = 0x13b138d0;
    static constexpr Uint32 kToolTipId = 0x49d02c4d;
    static constexpr Uint32 kTextGroup = 0x6a231eaa;
    static constexpr Uint32 kFreeUnitsFormat = 0x4a54ed13;
    // Covered by this control, the tool keeps what it holds.
    static constexpr Uint32 kScrollDragControlId = 0x48e2a1f8;
    // The kind that sends nothing.
    static constexpr Uint32 kNoKind = 8;
    // Pylon selection states and the validity the kind shows.
    static constexpr Uint32 kPylonNormal = 1;
    static constexpr Uint32 kPylonHovered = 3;
    static constexpr Uint32 kSpotValid = 3;
    static constexpr Uint32 kSpotInvalid = 1;

    explicit cVYRDispatchTool(Uint32 dispatchKind);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool IsStackable() const override { return false; }
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool DoControlMessage(cIKWMessage* message) override;

    // The cursor of a dispatch kind.
    static Uint32 CursorForKind(Uint32 kind);

    Uint32 GetDispatchKind() const { return mKind; }
    bool IsActive() const { return mbActive; }
    cIVYRPylonOccupant* GetHoveredPylon() const { return mpHovered.get(); }
    const cPXString& GetToolTipText() const { return mToolTip; }
    Sint32 GetGrabOffsetX() const { return mGrab[0]; }
    Sint32 GetGrabOffsetY() const { return mGrab[1]; }
    cPXTimer& ClickTimer() { return mClickTimer; }

private:
    ~cVYRDispatchTool() override;

    cIVYRDispatchManager* _Manager() const;
    cIVYRAutomataManager* _Vehicles() const;
    void _RefreshToolTip();
    // Sends a unit of the tool's kind to the point; on a refusal the tool tip says why.
    bool _Send(const Float32 (&point)[3]);
    // The tool tip says why no unit went, until the mouse rests on a spot a unit may go to.
    void _ShowRefusal(Uint32 text);
    void _HoverPylon(cIVYRPylonOccupant* pylon);
    void _EndHover();
    // Sets the held pylon down where it stands: a recall on its home building, else a new
    // dispatch there. True when a dispatch was made.
    bool _DropHeldPylon();
    // The held pylon goes back where it was picked up.
    void _PutBackHeldPylon();
    void _Follow(cIVYRPylonOccupant* pylon);
    void _Post(Uint32 type, cIVYRPylonOccupant* pylon) const;

    Uint32 mKind = kNoKind;
    Sint32 mGrab[2] = {0, 0};
    cPXTimer mClickTimer;
    Uint32 mDispatchCursor = 0;
    cKWRefPtr<cIVYRPylonOccupant> mpHovered;
    cPXString mToolTip;
    bool mbRefusalShown = false;
    bool mbActive = false;
    cKWRefPtr<cVYRDispatchPylonFilter> mpFilter;
    sVYRPylonStore mStored;
};
