#pragma once

#include "tests/gameui/View3DWinDefaults.h"
#include "gameui/cIVYRView3DWin.h"

#include <array>
#include <map>
#include <vector>

// A city view that counts its effect uses and keeps the commands and notifications it gets.
class cAdvisorViewStandIn final : public cView3DWinDefaults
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
    cIKWWin* GetWindow() override { return window; }
    void AddEffectUse(Uint32 id) override { ++uses[id]; }
    void RemoveEffectUse(Uint32 id) override { --uses[id]; }
    bool DoWindowCommand(const Uint32 (&record)[4]) override
    {
        commands.push_back({record[0], record[1], record[2], record[3]});
        return true;
    }
    bool DoWindowNotification(const Uint32 (&record)[4]) override
    {
        notifications.push_back({record[0], record[1], record[2], record[3]});
        return true;
    }

    cIKWWin* window = nullptr;
    std::map<Uint32, int> uses;
    std::vector<std::array<Uint32, 4>> commands;
    std::vector<std::array<Uint32, 4>> notifications;
};
