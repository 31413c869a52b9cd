/*
 * Gives the city view interface fixed answers, so that a test's class overrides just the
 * operations it exercises. In cView3DWinDefaults pointers come back null, and much of the rest
 * does nothing or answers a constant. It leaves reference counting, interface queries, world
 * picks, the current and popped input control and the camera rotation to derived classes, and
 * cView3DWinPlain fills those in. The state kept is two optional values, the ground probe flag and
 * one shared id control.
 */
#pragma once

// The city view's answers for stand-ins that serve only some of its operations.

#include "city/cIVYROccupantFilter.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cVYRViewInputControl.h"

class cView3DWinDefaults : public cIVYRView3DWin
{
public:
    cIKWWin* GetWindow() override { return nullptr; }
    cIVYR3DRender* GetRenderer() const override { return nullptr; }
    cIKWUnknown* GetModelLoader() const override { return nullptr; }
    cIVYRWinMapView* GetDataMapWindow() override { return nullptr; }
    bool DoCommand(Uint32, const cKWCommandParameters*, cKWCommandParameters*) override
    {
        return false;
    }
    bool SetZoom(Sint32) override { return false; }
    bool ZoomIn() override { return false; }
    bool ZoomOut() override { return false; }
    bool SetZoomRange(Sint32, Sint32) override { return false; }
    bool CanZoomIn() const override { return false; }
    bool CanZoomOut() const override { return false; }
    bool SetRotation(Sint32) override { return false; }
    bool RotateNext() override { return false; }
    bool RotatePrevious() override { return false; }
    bool SetZoomAndRotation(Sint32, Sint32) override { return false; }
    // Overwrites the caller's pointer with null instead of leaving it alone. SetViewFilter answers
    // true but keeps nothing, so a filter set here cannot be read back.
    void GetViewFilter(cKWRefPtr<cIVYROccupantFilter>& out) const override { out = nullptr; }
    bool SetViewFilter(const cKWRefPtr<cIVYROccupantFilter>&) override { return true; }
    // Goes through the virtual GetViewLevelValue, so a class that overrides that one method keeps
    // both answers in step. The setters drop their argument, which leaves the level at 1.
    void GetViewLevel(Uint32& out) const override { out = GetViewLevelValue(); }
    void SetViewLevel(const Uint32&) override {}
    Uint32 GetViewLevelValue() const override { return 1; }
    void SetViewLevelValue(Uint32) override {}
    // Answers true without starting or holding the control. A class whose test looks at the tool
    // afterwards has to override this together with GetCurrentInputControl.
    bool PushInputControl(cVYRViewInputControl*, Uint32) override { return true; }
    void PopAllInputControls(bool) override {}
    bool AddSecondaryInputControl(cVYRViewInputControl*) override { return true; }
    bool RemoveSecondaryInputControl(cVYRViewInputControl*) override { return false; }
    bool RemoveAllSecondaryInputControls() override { return true; }
    cIPXWinKeyAccelerator* GetKeyAccelerator() override { return nullptr; }
    void SetKeyAccelerator(cIPXWinKeyAccelerator*) override {}
    Sint32 SetScroll(bool, Float32, Float32) override { return 0; }
    bool BeginScrollStop() override { return true; }
    void StopKeyScroll() override {}
    bool PickOccupant(Sint32, Sint32, cIVYROccupantFilter*, cIVYROccupant**) override
    {
        return false;
    }
    void IgnoreTwoValues(Uint32, Uint32) override {}
    bool GetGroundProbeFlag() const override { return groundProbe; }
    void SetToolTip(Uint32, Uint32, const cIKWString*, const cIKWString*, Uint32) override {}
    void RemoveToolTip(Uint32) override {}
    void ShowCostLabel(Uint32, Uint32) override {}
    void ShowAmountLabel(Uint32) override {}
    void FreezeCostLabel(bool) override {}
    void ReportText(const char*) override {}
    bool HasViewTag(Uint32) const override { return false; }
    void AddViewTag(Uint32) override {}
    void RemoveViewTag(Uint32) override {}
    cVYRPlopModeRegistry* GetPlopModeRegistry() override { return nullptr; }
    void MoveToolTipToWorldPoint(const Float32 (&)[3]) override {}
    // Unlike the zoom or the level, the optional values are really stored: after
    // SetOptionalValueA(5) this answers 5.
    Uint32 GetOptionalValueA() const override { return optionalA; }
    Uint32 GetOptionalValueB() const override { return optionalB; }
    void SetOptionalValueA(Uint32 value) override { optionalA = value; }
    void SetOptionalValueB(Uint32 value) override { optionalB = value; }
    void SetControlPanelHidden(bool) override {}
    void ShowSituationTimer(Uint32) override {}
    void RemoveSituationTimer() override {}
    void UpdateSituationTimer() override {}
    void CloseModalPanel() override {}
    void CloseSecondModalPanel() override {}

    Uint32 GetZoom() const override { return 0; }
    bool GetCameraPoint(Float32 (&)[3]) const override { return false; }
    bool GetVisibleGroundRect(Float32 (&)[4]) const override { return false; }
    cIVYRViewCamera* GetCamera() const override { return nullptr; }
    bool GetPickOffset(const Float32 (&)[3], Sint32, Sint32, Sint32 (&)[2]) const override
    {
        return false;
    }
    void GetChildWindows(std::vector<cVYRViewChildWindow>&) const override {}
    void SetViewCursor(Uint32) override {}
    void OpenDrivingAid(Uint32) override {}
    void CloseDrivingAid() override {}
    void UpdateDrivingAid() override {}
    Uint32 optionalA = 0;
    Uint32 optionalB = 0;
    bool groundProbe = false;

protected:
    // A control that only shows its id, for stand-ins whose current control is an id; null
    // for 0.
    cVYRViewInputControl* ControlOfId(Uint32 id) const
    {
        // One object serves all calls, so a later call changes what an earlier pointer reports:
        // after ControlOfId(0x22) and ControlOfId(0x41) both pointers show 0x41. Id 0 is written
        // as well before null is returned. The pointer is borrowed and ends with this view.
        mIdControl->SetId(id);
        return id ? mIdControl.get() : nullptr;
    }

private:
    cKWRefPtr<cVYRViewInputControl> mIdControl{new cVYRViewInputControl()};
};

// A city view that is not counted, hits nothing when picked, shows no tool tip or cost, and has
// no input control and no rotation: for stand-ins that answer one or two operations more.
class cView3DWinPlain : public cView3DWinDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is a constant and Release deletes nothing, so the object belongs to whoever
    // declared it and has to outlive the pointers handed out.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool PickWorldPoint(Sint32, Sint32, Float32 (&)[3], Uint32) override { return false; }
    bool PickAtHeight(Sint32, Sint32, Float32, Float32 (&)[3]) override { return false; }
    cVYRViewInputControl* GetCurrentInputControl() const override { return nullptr; }
    bool PopInputControl(bool) override { return false; }
    Uint32 GetCameraRotation() const override { return 0; }
};
