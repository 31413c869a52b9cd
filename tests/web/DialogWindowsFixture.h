#pragma once

// The game's own windows built from the data set's layouts by the game's layout service under
// the real window manager, over an application that holds the preferences and window places and
// notes what it is asked to save and apply, and a message server. The modal loop runs the frames
// the test gives it, delivering what the windows posted, until a result for the run is posted.

#include "app/VYRServiceCache.h"
#include "app/cVYRGraphicOptions.h"
#include "app/cVYRPreferences.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWMessageServer.h"
#include "tests/city/FakeApp.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class cDialogWindowsApp final : public cFakeApp
{
public:
    bool SavePreferences() override
    {
        saved.push_back(preferences.GetGraphicOptions());
        savedTipsCheckButtons.push_back(preferences.GetTipsCheckButton());
        return true;
    }
    void ApplyGraphicOptions(const cVYRGraphicOptions& options) override
    {
        applied.push_back(options);
    }
    void GetRecommendedGraphicOptions(cVYRGraphicOptions& options) override
    {
        if (recommend)
            recommend(options);
    }
    cVYRWindowPositionStore* GetWindowPositionStore() override { return &positions; }

    std::vector<cVYRGraphicOptions> saved;
    // The tips window's check button as each save found it.
    std::vector<bool> savedTipsCheckButtons;
    std::vector<cVYRGraphicOptions> applied;
    std::function<void(cVYRGraphicOptions&)> recommend;
    cVYRWindowPositionStore positions;
};

class DialogWindowsFixture : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(messages.get());
        messages->Init();
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        manager->modalLoop = [this](cIKWWin* key)
        {
            manager->inputs.clear();
            ++modalRuns;
            Sint32 result = kKWModalResultQuit;
            for (int frame = 0; frame < 8 && result == kKWModalResultQuit; ++frame)
            {
                if (onFrame)
                    onFrame(key, frame);
                manager->ProcessPostedMessages();
                for (const auto& input : manager->inputs)
                    if (input[0] == kKWWinMsgEndModal && input[1] == Word(key))
                        result = Sint32(Uint32(input[2]));
            }
            return result;
        };
    }
    void TearDown() override
    {
        onFrame = nullptr;
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        frameWork.RemoveSystemService(layouts.get());
        KWSetCOM(comBefore);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        WinMgrServiceFixture::TearDown();
    }

    static cKWRefPtr<cIKWWinBtn> Btn(cIKWWin* root, Uint32 id)
    {
        cKWRefPtr<cIKWWinBtn> button;
        if (root)
            root->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid());
        return button;
    }
    static bool Checked(cIKWWin* root, Uint32 id)
    {
        const cKWRefPtr<cIKWWinBtn> button = Btn(root, id);
        return button && button->IsChecked();
    }
    // A press and release of the left mouse button inside the button, as the player gives it:
    // a toggle button changes its state, and the click reaches its notify target.
    static void Click(cIKWWin* root, Uint32 id)
    {
        cIKWWin* button = root ? root->FindWindowByID(id) : nullptr;
        ASSERT_NE(button, nullptr) << std::hex << id;
        button->OnMouseDownL(2, 2, 0);
        button->OnMouseUpL(2, 2, 0);
    }

    // How many of the main window's children have the id.
    Uint32 MainWindowChildren(Uint32 id)
    {
        struct sCount
        {
            Uint32 id;
            Uint32 count;
        } count{id, 0};
        manager->GetMainWindow()->EnumChildren(
            kKWWinIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                auto* c = static_cast<sCount*>(context);
                if (static_cast<cIKWWin*>(child)->GetID() == c->id)
                    ++c->count;
                return true;
            },
            &count);
        return count.count;
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cToolkitTestCOM com;
    cIKWCOM* comBefore = nullptr;
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{0x8a7e052f, "graphic-options.txt"},
                                {0xca3bdd94, "tips.txt"},
                                {0xaa5e60d1, "clock.txt"}})};
    cDialogWindowsApp app;
    // Called at each frame of a modal run with the window it runs and the frame's number.
    std::function<void(cIKWWin*, int)> onFrame;
    int modalRuns = 0;
};
