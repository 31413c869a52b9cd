/*
 * Shows a test what advisor code sends to a city view, by noting it down instead of acting on it.
 * One class takes the place of the view's window, the other that of the view with its message
 * filter and view tags.
 */
#pragma once

#include "gameui/cIVYRView3DWin.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinMsgFilter.h"

#include <array>
#include <map>
#include <vector>

// The window messages a city view's window gets, as {type, word 1, word 2, word 3}.
class cRecordingViewWindow final : public KWWin
{
public:
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        commands.push_back({msg.type, static_cast<Uint32>(msg.word1),
                            static_cast<Uint32>(msg.word2), static_cast<Uint32>(msg.word3)});
        return true;
    }
    std::vector<std::array<Uint32, 4>> commands;
};

// A city view that counts its view tags and keeps the notifications its message filter gets.
class cAdvisorViewStandIn final : public cView3DWinPlain, public cIKWWinMsgFilter
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // No reference is counted for the caller, as AddRef and Release do nothing here: the test
        // owns the view and must keep it alive longer than its users.
        if (iid != kKWWinMsgFilterIID || !out)
            return false;
        *out = static_cast<cIKWWinMsgFilter*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIKWWin* GetWindow() override { return window; }
    void AddViewTag(Uint32 id) override { ++uses[id]; }
    // Zero means that additions and removals balance; a removal without an addition shows up as
    // -1.
    void RemoveViewTag(Uint32 id) override { --uses[id]; }
    bool FilterWinMsg(cIKWWin*, const KWWinMsg& msg) override
    {
        notifications.push_back({msg.type, static_cast<Uint32>(msg.word1),
                                 static_cast<Uint32>(msg.word2), static_cast<Uint32>(msg.word3)});
        return true;
    }

    cIKWWin* window = nullptr;
    std::map<Uint32, int> uses;
    std::vector<std::array<Uint32, 4>> notifications;
};
