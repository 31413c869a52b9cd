#pragma once

#include "tests/gameui/View3DWinDefaults.h"
#include "gameui/cIVYRView3DWin.h"

#include <array>
#include <map>
#include <vector>

// A city view that counts its effect uses and keeps the commands and notifications it gets.
class cAdvisorViewStandIn final : public cView3DWinPlain
{
public:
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
