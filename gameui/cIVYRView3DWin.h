#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWString;
class cIKWWin;
class cIVYROccupant;
class cIVYROccupantFilter;
class cIVYRViewCamera;
class cVYRPlopModeRegistry;
class cVYRViewInputControl;

// Data word 1 the view condition, word 2 1 when it became active, 0 when it ended.
constexpr Uint32 kVYRMessageViewConditionChanged = 0xaa375fe8;

// The key under which a child window may carry an attached object.
constexpr Uint32 kVYRViewAttachedObjectKey = 0xe6e998fe;
// The type of a notification record that a child window would send the view.
constexpr Uint32 kVYRViewNotificationType = 3;

// A child window of the view, as the screen-space markers keep clear of it.
struct cVYRViewChildWindow
{
    KWRect rect;
    Uint32 id = 0;
    bool visible = false;
    // An object is attached to the window under kVYRViewAttachedObjectKey.
    bool hasAttachedObject = false;
};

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
    // Moves the cost label to the screen place of the world point, for a cost spent there.
    virtual void PlaceCostLabel(const Float32 (&point)[3]) = 0;

    // The view's own window, which holds its child windows; no reference.
    virtual cIKWWin* GetWindow() = 0;

    // What the input controls ask of the view.
    // The control on top of the view's stack, without a reference; null when there is none.
    virtual cVYRViewInputControl* GetCurrentInputControl() const = 0;
    // Removes the current control; quiet sends no change message. False on an empty stack.
    virtual bool PopInputControl(bool quiet) = 0;
    // A control is about to drag over the view.
    virtual void OnControlDragBegin() = 0;
    // The camera's turn in quarters, 0 to 3.
    virtual Uint32 GetCameraRotation() const = 0;

    // Whether a view condition is switched on; props that wait for one ask it.
    virtual bool IsConditionActive(Uint32) const = 0;

    // Uses of a view condition are counted per id: the first use and the end of the last one
    // are announced with kVYRMessageViewConditionChanged.
    virtual void AddEffectUse(Uint32) = 0;
    virtual void RemoveEffectUse(Uint32) = 0;
    // 1 is the normal mode, the only one in which markers are drawn.
    virtual Uint32 GetViewMode() const = 0;
    // The child windows with their screen rectangles.
    virtual void GetChildWindows(std::vector<cVYRViewChildWindow>& out) const = 0;

    // A command for the view's tools and windows: {type, word 1, word 2, word 3}.
    virtual bool DoWindowCommand(const Uint32 (&)[4]) = 0;
    // A notification as its child windows send it (through interface 0xc6ae7085), such as a
    // button's click.
    virtual bool DoWindowNotification(const Uint32 (&notification)[4]) = 0;
    // The camera's zoom level, 0 (farthest) to 5.
    virtual Uint32 GetZoom() const = 0;
    // Kept within the view's zoom range; false when the camera did not take it.
    virtual bool SetZoom(Sint32 zoom) = 0;
    // Zoom limits; a top of 5 or more is the closest zoom the preferences allow. The current
    // level moves into the range.
    virtual bool SetZoomRange(Sint32 minimum, Sint32 maximum) = 0;
    // Whether the zoom range leaves a closer (in) or farther (out) level than the current one.
    virtual bool CanZoomIn() const = 0;
    virtual bool CanZoomOut() const = 0;
    // While the player drives: on hides the control bar with its open panel, off brings them
    // back. The restore button the hidden bar shows is the caller's to hide.
    virtual void SetDrivingLayout(bool on) = 0;
    // The drive's aid window, loaded from the layout instance under the view; a second open
    // replaces the first. Update redraws it every frame; close takes it down.
    virtual void OpenDrivingAid(Uint32 layout) = 0;
    virtual void CloseDrivingAid() = 0;
    virtual void UpdateDrivingAid() = 0;
    // Where the camera stands; false while it has none.
    virtual bool GetCameraPoint(Float32 (&point)[3]) const = 0;
    // The ground the view shows: minimum x, z, then maximum x, z; false while it has none.
    virtual bool GetVisibleGroundRect(Float32 (&rect)[4]) const = 0;
    // The camera of the view's camera control, without a reference; null while it has none.
    virtual cIVYRViewCamera* GetCamera() const = 0;
    // The tool the player works with; the class id is 0 while there is none.
    virtual bool SetCurrentTool(cIKWUnknown*, Uint32 /*mode*/) = 0;
    virtual Uint32 GetCurrentToolClassId() const = 0;
    // Empties the input-control stack; false when it was empty.
    virtual bool PopAllInputControls(bool /*quiet*/) = 0;
    // The occupant under the screen point that the filter takes (null takes any), with a
    // reference; false when there is none.
    virtual bool PickOccupant(Sint32, Sint32, cIVYROccupantFilter*, cIVYROccupant**) = 0;
    // The world point's projected screen position minus the screen point, rounded: where a
    // dragged object sits against the cursor. False when the point cannot be projected.
    virtual bool GetPickOffset(const Float32 (&)[3], Sint32, Sint32, Sint32 (&)[2]) const = 0;
    // The cursor the view shows while no control sets its own.
    virtual void SetViewCursor(Uint32 cursorId) = 0;
    // Starts (on) or stops the continuous scroll in the screen direction (radians, 0 right,
    // pi/2 down) at a speed of 0 to 1 of the full scroll speed.
    virtual void SetScroll(bool on, Float32 angle, Float32 speed) = 0;
    // A running scroll slows down to a stop.
    virtual void BeginScrollStop() = 0;
    // 1 after construction; markers are clickable only there.
    virtual Uint32 GetViewLevel() const = 0;

    // What the editing tools ask of the view.
    // The filter that decides which buildings the view shows, with a reference; may be null.
    virtual cKWRefPtr<cIVYROccupantFilter> GetViewFilter() const = 0;
    // Installs the filter (null shows everything); the change is announced before and after,
    // also when the filter is the current one.
    virtual bool SetViewFilter(const cKWRefPtr<cIVYROccupantFilter>& filter) = 0;
    // The key scroll direction ends and the scroll is recomputed.
    virtual void StopKeyScroll() = 0;
    // The cost label at the cursor; a non-zero cost the city's funds do not cover is marked.
    virtual void ShowCostLabel(Uint32 amount, Uint32 cost) = 0;
    // The amount is checked against the funds.
    virtual void ShowAmountLabel(Uint32 amount) = 0;
    // On shows the last cost as spent for a while; off hides the label.
    virtual void FreezeCostLabel(bool on) = 0;
    // Null title and body remove the entry.
    virtual void SetToolTip(Uint32 id, Uint32 priority, const cIKWString* title,
                            const cIKWString* body, Uint32 mode) = 0;
    // An unknown id changes nothing.
    virtual void RemoveToolTip(Uint32 id) = 0;
    // The option that has the query tool keep and show the ground point under the cursor.
    virtual bool GetGroundProbeFlag() const = 0;
    // Two values the view keeps for its tools while it exists, 0 until one is stored: A is the
    // building the plop tool placed last, B its lot configuration.
    virtual Uint32 GetOptionalValueA() const = 0;
    virtual Uint32 GetOptionalValueB() const = 0;
    virtual void SetOptionalValueA(Uint32 value) = 0;
    virtual void SetOptionalValueB(Uint32 value) = 0;
    // The item menu's popup; ClosePopups closes it with every other popup.
    virtual void CloseItemMenuPopup() = 0;
    virtual void ClosePopups() = 0;
    // The markers of the civic buildings' coverage that the placing and query tools choose;
    // null without a registry.
    virtual cVYRPlopModeRegistry* GetPlopModeRegistry() = 0;

    // The window of a running mission, also the drive's aid: a title, a description and the
    // count-down of the city situation manager's current situation.
    // From the layout's window 0x10000006 at the view's right edge, once; 0 loads nothing.
    virtual void ShowSituationTimer(Uint32 layoutInstance) = 0;
    // Takes the window off the view; nothing without one.
    virtual void RemoveSituationTimer() = 0;
    // The remaining time as minutes and seconds, red over the last minute, blinking at the end.
    virtual void UpdateSituationTimer() = 0;
};

// The city's view window, without a reference; null while there is none.
inline cIVYRView3DWin*& VYRView3DWinSlot()
{
    static cIVYRView3DWin* window = nullptr;
    return window;
}
inline cIVYRView3DWin* VYRGetCachedView3DWin()
{
    return VYRView3DWinSlot();
}
inline void VYRSetCachedView3DWin(cIVYRView3DWin* window)
{
    VYRView3DWinSlot() = window;
}

// Whether the city view's mode suits the feature (1 to 10): feature 6 wants mode 2, the others
// mode 1. Without a view the mode is the one a new view starts in, 1.
inline bool VYRViewModeAllows(Uint32 feature)
{
    if (feature < 1 || feature > 10)
        return false;
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    const Uint32 mode = view ? view->GetViewMode() : 1;
    return mode == (feature == 6 ? 2u : 1u);
}
