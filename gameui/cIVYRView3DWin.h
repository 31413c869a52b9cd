#pragma once

#include "gameui/cVYRViewInputControl.h"
#include "util/KWRect.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <vector>

class cIKWString;
class cIKWWin;
class cIPXWinKeyAccelerator;
class cIVYR3DRender;
class cIVYRWinMapView;
class cKWCommandParameters;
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

// The city's 3D view window as the tools, panels, automata and scripts reach it.
class cIVYRView3DWin : public cIKWUnknown
{
public:
    // The view's own window, which holds its child windows; no reference.
    virtual cIKWWin* GetWindow() = 0;
    // The renderer that draws the city, without a reference; null before it starts.
    virtual cIVYR3DRender* GetRenderer() const = 0;
    virtual cIKWUnknown* GetModelLoader() const = 0;
    // The data map child window's map view interface, without a reference; null without one.
    virtual cIVYRWinMapView* GetDataMapWindow() = 0;
    // The view's command dispatcher; the arguments may be missing, out is not used.
    virtual bool DoCommand(Uint32 id, const cKWCommandParameters* in,
                           cKWCommandParameters* out) = 0;

    // Kept within the view's zoom range; false when the camera did not take it.
    virtual bool SetZoom(Sint32 zoom) = 0;
    virtual bool ZoomIn() = 0;
    virtual bool ZoomOut() = 0;
    // Zoom limits; a top of 5 or more is the closest zoom the preferences allow. The current
    // level moves into the range.
    virtual bool SetZoomRange(Sint32 minimum, Sint32 maximum) = 0;
    // Whether the zoom range leaves a closer (in) or farther (out) level than the current one.
    virtual bool CanZoomIn() const = 0;
    virtual bool CanZoomOut() const = 0;
    virtual bool SetRotation(Sint32 rotation) = 0;
    virtual bool RotateNext() = 0;
    virtual bool RotatePrevious() = 0;
    virtual bool SetZoomAndRotation(Sint32 zoom, Sint32 rotation) = 0;

    // The filter that decides which buildings the view shows, with a reference; may be null.
    virtual void GetViewFilter(cKWRefPtr<cIVYROccupantFilter>& out) const = 0;
    // Installs the filter (null shows everything); the change is announced before and after,
    // also when the filter is the current one.
    virtual bool SetViewFilter(const cKWRefPtr<cIVYROccupantFilter>& filter) = 0;
    // 1 after construction, the surface; markers are drawn and clickable only there.
    virtual void GetViewLevel(Uint32& out) const = 0;
    virtual void SetViewLevel(const Uint32& level) = 0;
    virtual Uint32 GetViewLevelValue() const = 0;
    virtual void SetViewLevelValue(Uint32 level) = 0;

    // The control on top of the view's stack, without a reference; null when there is none.
    virtual cVYRViewInputControl* GetCurrentInputControl() const = 0;
    // Modes: 0 keeps the stack, 1 pops the top first, 2 empties it first. Always true.
    virtual bool PushInputControl(cVYRViewInputControl* control, Uint32 mode) = 0;
    // Removes the current control; quiet sends no change message. False on an empty stack.
    virtual bool PopInputControl(bool quiet) = 0;
    virtual void PopAllInputControls(bool quiet) = 0;
    // Controls that see the view's input besides the stack.
    virtual bool AddSecondaryInputControl(cVYRViewInputControl* control) = 0;
    // False when the control is not in the list.
    virtual bool RemoveSecondaryInputControl(cVYRViewInputControl* control) = 0;
    virtual bool RemoveAllSecondaryInputControls() = 0;
    virtual cIPXWinKeyAccelerator* GetKeyAccelerator() = 0;
    virtual void SetKeyAccelerator(cIPXWinKeyAccelerator* accelerator) = 0;

    // Starts (on) or stops the continuous scroll in the screen direction (radians, 0 right,
    // pi/2 down) at a speed of 0 to 1 of the full scroll speed; answers the angle.
    virtual Sint32 SetScroll(bool on, Float32 angle, Float32 speed) = 0;
    // A running scroll slows down to a stop. True.
    virtual bool BeginScrollStop() = 0;
    // The key scroll direction ends and the scroll is recomputed, as when a control begins to
    // drag over the view.
    virtual void StopKeyScroll() = 0;

    // The world point (x, height, z) under the screen position.
    virtual bool PickWorldPoint(Sint32 screenX, Sint32 screenY, Float32 (&point)[3],
                                Uint32 flags) = 0;
    // The occupant under the screen point that the filter takes (null takes any), with a
    // reference; false when there is none.
    virtual bool PickOccupant(Sint32 screenX, Sint32 screenY, cIVYROccupantFilter* filter,
                              cIVYROccupant** out) = 0;
    virtual void IgnoreTwoValues(Uint32, Uint32) = 0;
    // The option that has the query tool keep and show the ground point under the cursor.
    virtual bool GetGroundProbeFlag() const = 0;

    // Null title and body remove the entry.
    virtual void SetToolTip(Uint32 id, Uint32 priority, const cIKWString* title,
                            const cIKWString* body, Uint32 mode) = 0;
    // An unknown id changes nothing.
    virtual void RemoveToolTip(Uint32 id) = 0;
    // The cost label at the cursor; a non-zero cost the city's funds do not cover is marked.
    virtual void ShowCostLabel(Uint32 amount, Uint32 cost) = 0;
    // The amount is checked against the funds.
    virtual void ShowAmountLabel(Uint32 amount) = 0;
    // On shows the last cost as spent for a while; off hides the label.
    virtual void FreezeCostLabel(bool on) = 0;
    // The cheat codes hand their usage text here; the view shows nothing.
    virtual void ReportText(const char* text) = 0;

    // View tags are counted per tag: the first use and the end of the last one are announced
    // with kVYRMessageViewConditionChanged. Props and automata that wait for one ask it.
    virtual bool HasViewTag(Uint32 tag) const = 0;
    virtual void AddViewTag(Uint32 tag) = 0;
    virtual void RemoveViewTag(Uint32 tag) = 0;
    // The markers of the civic buildings' coverage that the placing and query tools choose;
    // null without a registry.
    virtual cVYRPlopModeRegistry* GetPlopModeRegistry() = 0;
    // The tool tip and the cost label move to the screen place of the world point, which
    // stands for the cursor from then on.
    virtual void MoveToolTipToWorldPoint(const Float32 (&point)[3]) = 0;

    // Two values the view keeps for its tools while it exists, 0 until one is stored: A is the
    // building the plop tool placed last, B its lot configuration.
    virtual Uint32 GetOptionalValueA() const = 0;
    virtual Uint32 GetOptionalValueB() const = 0;
    virtual void SetOptionalValueA(Uint32 value) = 0;
    virtual void SetOptionalValueB(Uint32 value) = 0;

    // Hides the control bar with its open panel and shows the restore button, or the reverse.
    virtual void SetControlPanelHidden(bool hidden) = 0;
    // The window of a running mission: a title, a description and the count-down of the city
    // situation manager's current situation.
    // From the layout's window 0x10000006 at the view's right edge, once; 0 loads nothing.
    virtual void ShowSituationTimer(Uint32 layoutInstance) = 0;
    // Takes the window off the view; nothing without one.
    virtual void RemoveSituationTimer() = 0;
    // The remaining time as minutes and seconds, red over the last minute, blinking at the end.
    virtual void UpdateSituationTimer() = 0;
    // The first modal panel closes the second with it.
    virtual void CloseModalPanel() = 0;
    virtual void CloseSecondModalPanel() = 0;

    // What the camera, the drive and the markers ask of the view besides.
    // The camera's zoom level, 0 (farthest) to 5, and its turn in quarters, 0 to 3.
    virtual Uint32 GetZoom() const = 0;
    virtual Uint32 GetCameraRotation() const = 0;
    // Where the camera stands; false while it has none.
    virtual bool GetCameraPoint(Float32 (&point)[3]) const = 0;
    // The ground the view shows: minimum x, z, then maximum x, z; false while it has none.
    virtual bool GetVisibleGroundRect(Float32 (&rect)[4]) const = 0;
    // The camera of the view's camera control, without a reference; null while it has none.
    virtual cIVYRViewCamera* GetCamera() const = 0;
    // Where the pick ray through the screen position meets the horizontal plane at the height.
    virtual bool PickAtHeight(Sint32 screenX, Sint32 screenY, Float32 height,
                              Float32 (&point)[3]) = 0;
    // The world point's projected screen position minus the screen point, rounded: where a
    // dragged object sits against the cursor. False when the point cannot be projected.
    virtual bool GetPickOffset(const Float32 (&)[3], Sint32, Sint32, Sint32 (&)[2]) const = 0;
    // The child windows with their screen rectangles.
    virtual void GetChildWindows(std::vector<cVYRViewChildWindow>& out) const = 0;
    // The cursor the view shows while no control sets its own.
    virtual void SetViewCursor(Uint32 cursorId) = 0;
    // The drive's aid window, loaded from the layout instance under the view; a second open
    // replaces the first. Update redraws it every frame; close takes it down.
    virtual void OpenDrivingAid(Uint32 layout) = 0;
    virtual void CloseDrivingAid() = 0;
    virtual void UpdateDrivingAid() = 0;
};

// The id of the view's current input control; 0 without a view or a control.
inline Uint32 VYRCurrentInputControlId(const cIVYRView3DWin* view)
{
    const cVYRViewInputControl* control = view ? view->GetCurrentInputControl() : nullptr;
    return control ? control->GetId() : 0;
}

// A cost as the cost label shows it: below nothing or past the label's range at that end,
// never as a wrapped amount.
inline Uint32 VYRCostLabelAmount(Sint64 cost)
{
    return cost <= 0                                 ? 0u
           : cost >= static_cast<Sint64>(UINT32_MAX) ? UINT32_MAX
                                                     : static_cast<Uint32>(cost);
}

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
    const Uint32 mode = view ? view->GetViewLevelValue() : 1;
    return mode == (feature == 6 ? 2u : 1u);
}
