#pragma once

// The window manager under a framework with a tick message server, and windows that note what
// reaches them.
#include "framework/KWTickMessage.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWTickMessageServer.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/winmgr/cKWWinMgr.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

// The base manager with the platform left out: synthetic input is recorded, and the modal loop
// is what the test makes it.
class cTestBaseWinMgr final : public cKWWinMgr
{
public:
    bool SetMainWindow(cIKWWin* window) override
    {
        mpMain = window;
        return true;
    }
    bool PostInputEvent(Uint32 type, std::uintptr_t flags, std::uintptr_t packedXY) override
    {
        inputs.push_back({type, flags, packedXY});
        return true;
    }
    Uint32 CoalescePendingInput() override { return 0; }
    cIKWCanvas* GetCanvas() override { return nullptr; }
    Sint32 RunModalLoop(cIKWWin* key, cKWFrameWork*, Sint32 defaultResult, Sint32) override
    {
        return modalLoop ? modalLoop(key) : defaultResult;
    }

    std::vector<std::array<std::uintptr_t, 3>> inputs;
    std::function<Sint32(cIKWWin*)> modalLoop;
};

// A noting window that also lets a test act on every record it gets and counts its redraws.
class cHookWin final : public cNotingWin
{
public:
    using cNotingWin::cNotingWin;
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        if (onMsg)
            onMsg(msg);
        return cNotingWin::DoWinMsg(msg);
    }
    bool Redraw() override
    {
        ++redraws;
        if (onRedraw)
            onRedraw();
        return true;
    }
    std::function<void(const KWWinMsg&)> onMsg;
    std::function<void()> onRedraw;
    int redraws = 0;
};

// Takes down the records of the tick message server.
class cWinMgrTickLog final : public cIKWWinMsgTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(KWTickMessage* record) override
    {
        records.push_back(*record);
        return false;
    }
    std::vector<KWTickMessage> records;
};

// A started manager whose main window covers 800 x 600.
class WinMgrFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(server.get());
        for (Uint32 type : {kKWWinMsgModalBegin, kKWWinMsgModalEnd})
            server->AddTarget(&ticks, type);
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
    }
    void TearDown() override
    {
        windows.clear();
        manager->Shutdown();
        manager.Reset();
        for (Uint32 type : {kKWWinMsgModalBegin, kKWWinMsgModalEnd})
            server->RemoveTarget(&ticks, type);
        frameWork.RemoveSystemService(server.get());
        KWSetFrameWork(nullptr);
    }

    // A child of parent (main when null) at the area in the parent's coordinates.
    cHookWin* Make(const char* name, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom,
                   cIKWWin* parent = nullptr)
    {
        cKWRefPtr<cHookWin> window(new cHookWin(manager.get(), &log, name));
        window->SetArea(left, top, right, bottom);
        (parent ? parent : manager->GetMainWindow())->AddChild(window.get());
        windows.push_back(window);
        return window.get();
    }
    // A window outside the tree.
    cHookWin* MakeLoose(const char* name, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
    {
        cKWRefPtr<cHookWin> window(new cHookWin(manager.get(), &log, name));
        window->SetArea(left, top, right, bottom);
        window->Init();
        windows.push_back(window);
        return window.get();
    }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    static std::uintptr_t Word(cIKWWin* window) { return reinterpret_cast<std::uintptr_t>(window); }
    static KWWinMsg Mouse(Uint32 type, Sint32 x, Sint32 y, Uint32 flags = 0)
    {
        return {type, static_cast<Uint32>(x), static_cast<Uint32>(y), flags << 16};
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> server{new cKWTickMessageServer()};
    cWinMgrTickLog ticks;
    cKWRefPtr<cTestBaseWinMgr> manager;
    std::vector<cKWRefPtr<cHookWin>> windows;
    std::vector<std::string> log;
};

// The manager also as the framework's service, with a window builder, so that the windows a
// control makes for itself belong to the same manager.
class WinMgrServiceFixture : public WinMgrFixture
{
protected:
    void SetUp() override
    {
        WinMgrFixture::SetUp();
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(builder.get());
        builder->Init();
    }
    void TearDown() override
    {
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(manager.get());
        WinMgrFixture::TearDown();
    }
    // The result of the last end of a modal run posted to the manager, or none.
    Sint32 PostedModalResult(Sint32 none)
    {
        for (auto it = manager->inputs.rbegin(); it != manager->inputs.rend(); ++it)
            if ((*it)[0] == kKWWinMsgEndModal)
                return Sint32(Uint32((*it)[2]));
        return none;
    }

    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
};
