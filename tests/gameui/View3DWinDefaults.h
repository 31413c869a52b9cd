#pragma once

// The city view's answers for stand-ins that serve only some of its operations.

#include "city/cIVYROccupantFilter.h"
#include "gameui/cIVYRView3DWin.h"

class cView3DWinDefaults : public cIVYRView3DWin
{
public:
    bool PickOccupant(Sint32, Sint32, cIVYROccupantFilter*, cIVYROccupant**) override
    {
        return false;
    }
    bool GetPickOffset(const Float32 (&)[3], Sint32, Sint32, Sint32 (&)[2]) const override
    {
        return false;
    }
    bool IsConditionActive(Uint32) const override { return false; }
    void AddEffectUse(Uint32) override {}
    void RemoveEffectUse(Uint32) override {}
    Uint32 GetViewMode() const override { return 1; }
    bool DoWindowCommand(const Uint32 (&)[4]) override { return false; }
    Uint32 GetZoom() const override { return 0; }
    bool SetCurrentTool(cIKWUnknown*, Uint32 /*mode*/) override { return false; }
    Uint32 GetCurrentToolClassId() const override { return 0; }
    bool PopAllInputControls(bool /*quiet*/) override { return false; }
    cIKWWin* GetWindow() override { return nullptr; }
    bool SetZoom(Sint32) override { return false; }
    bool SetZoomRange(Sint32, Sint32) override { return false; }
    bool CanZoomIn() const override { return false; }
    bool CanZoomOut() const override { return false; }
    void SetDrivingLayout(bool) override {}
    void OpenDrivingAid(Uint32) override {}
    void CloseDrivingAid() override {}
    void UpdateDrivingAid() override {}
    void SetScroll(bool, Float32, Float32) override {}
    void BeginScrollStop() override {}
    Uint32 GetViewLevel() const override { return 1; }
    cKWRefPtr<cIVYROccupantFilter> GetViewFilter() const override { return nullptr; }
    bool SetViewFilter(const cKWRefPtr<cIVYROccupantFilter>&) override { return true; }
    void StopKeyScroll() override {}
    void ShowCostLabel(Uint32, Uint32) override {}
    void ShowAmountLabel(Uint32) override {}
    void FreezeCostLabel(bool) override {}
    void PlaceCostLabel(const Float32 (&)[3]) override {}
    void SetToolTip(Uint32, Uint32, const cIKWString*, const cIKWString*, Uint32) override {}
    void RemoveToolTip(Uint32) override {}
    bool GetGroundProbeFlag() const override { return groundProbe; }
    Uint32 GetOptionalValueA() const override { return optionalA; }
    Uint32 GetOptionalValueB() const override { return optionalB; }
    void SetOptionalValueA(Uint32 value) override { optionalA = value; }
    void SetOptionalValueB(Uint32 value) override { optionalB = value; }
    cVYRPlopModeRegistry* GetPlopModeRegistry() override { return nullptr; }
    void GetChildWindows(std::vector<cVYRViewChildWindow>&) const override {}
    bool DoWindowNotification(const Uint32 (&)[4]) override { return false; }
    bool GetCameraPoint(Float32 (&)[3]) const override { return false; }
    bool GetVisibleGroundRect(Float32 (&)[4]) const override { return false; }
    cIVYRViewCamera* GetCamera() const override { return nullptr; }
    void SetViewCursor(Uint32) override {}
    void CloseItemMenuPopup() override {}
    void ClosePopups() override {}
    void ShowSituationTimer(Uint32) override {}
    void RemoveSituationTimer() override {}
    void UpdateSituationTimer() override {}
    Uint32 optionalA = 0;
    Uint32 optionalB = 0;
    bool groundProbe = false;
};

// A city view that is not counted, hits nothing when picked, shows no pointer text or cost, and
// has no input control and no rotation: for stand-ins that answer one or two operations more.
class cView3DWinPlain : public cView3DWinDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Pick(Sint32, Sint32, Float32 (&)[3], Uint32) override { return false; }
    bool PickAtHeight(Sint32, Sint32, Float32, Float32 (&)[3]) override { return false; }
    void SetPointerText(Uint32, Sint32, Sint32, const cIKWString&, Uint32) override {}
    void ClearPointerText(Uint32) override {}
    void SetCostDisplay(bool) override {}
    void ShowCost(Sint64) override {}
    cVYRViewInputControl* GetCurrentInputControl() const override { return nullptr; }
    bool PopInputControl(bool) override { return false; }
    void OnControlDragBegin() override {}
    Uint32 GetCameraRotation() const override { return 0; }
};
