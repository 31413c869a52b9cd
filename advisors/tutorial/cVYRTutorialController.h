#pragma once

#include "advisors/tutorial/VYRTutorialLegacy.h"
#include "framework/cIKWMessageTarget.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"
#include "web/window/cIKWHTMLWindow.h"

#include <vector>

class cIKWLuaState;
class cIKWString;
class cIKWWin;
class cIKWWinGen;
class IVYRWinButtonMenu;
class cVYRTutorialSystem;
class cVYRTutorialTask;

// Posted to the controller itself, so that the work runs after the current delivery; data word
// 1 is the kind.
constexpr Uint32 kVYRTutorialSelfMessageType = 0x4c05a5e6;
constexpr const char* kVYRTutorialNextLink = "vyr://action/next_tutorial";

// Runs the tutorial that the tutorial system plays: loads every task, begins and ends them, and
// judges the player's actions from the game's messages. It handles the tutorial window's
// notifications and keeps the city view's buttons to those the task needs.
class cVYRTutorialController final : public cIKWMessageTarget, public cIKWWinGenHandler
{
public:
    enum eSelfKind : Uint32
    {
        kSelfFireWatch = 1,
        kSelfRefresh = 2,
        kSelfFlashItem = 3,
        kSelfPointAtWindow = 4,
    };
    // Buttons of the tutorial window and its quit dialog.
    static constexpr Uint32 kCloseButton = 0x4a383da6;
    static constexpr Uint32 kQuitLeaveButton = 0x6aaeec41;
    static constexpr Uint32 kQuitEndButton = 0x6aaeec42;
    static constexpr Uint32 kQuitCancelButton = 0x6aaeec43;
    // The layouts (group 0 of the layout type) and their windows.
    static constexpr Uint32 kWindowLayout = 0x0a2dd355;
    static constexpr Uint32 kWindowID = 0x4a35b0f2;
    static constexpr Uint32 kArrowALayout = 0x0a41be3e;
    static constexpr Uint32 kArrowAID = 0x0a41c7b2;
    static constexpr Uint32 kArrowBLayout = 0x0a41be3f;
    static constexpr Uint32 kArrowBID = 0x0a41c7b3;
    static constexpr Uint32 kQuitLayout = 0xeaaeec1b;
    static constexpr Uint32 kQuitID = 0x6aaeec4a;
    // The buttons that blink inside arrows A and B.
    static constexpr Uint32 kArrowAButton = 0xea496354;
    static constexpr Uint32 kArrowBButton = 0xea496355;
    // The window of the tutorial window that holds the HTML view, and the view's base address.
    static constexpr Uint32 kHTMLViewHolderID = 0x0a35f767;
    static constexpr const char* kHTMLViewBase = "vyr://tutorial";
    // Where a legacy comment's link is kept on its window.
    static constexpr Uint32 kLinkObjectKey = 0x0a8fe6cb;
    // The HTML view's notification of a followed link; word 2 the link text.
    static constexpr Uint32 kLinkFollowedMsg = 0xe4a85d91;
    // Pointer phases of FilterCityPointer.
    static constexpr Sint32 kPointerPress = -1;
    static constexpr Sint32 kPointerDrag = 0;
    static constexpr Sint32 kPointerRelease = 1;

    explicit cVYRTutorialController(cVYRTutorialSystem& system);
    ~cVYRTutorialController() override;
    cVYRTutorialController(const cVYRTutorialController&) = delete;
    cVYRTutorialController& operator=(const cVYRTutorialController&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init();
    void Detach();
    void OnCommand(Uint32 id);
    void RefreshWindowStates();
    void OnItemMenuShown(cIKWUnknown* menu);
    cVYRTutorialTask* GetCurrentTask() const;
    bool FilterCityPointer(Sint32& x, Sint32& y, Sint32 phase);
    // The step made current, or -1 with nothing changed.
    Sint32 SetTask(Uint32 tutorialId, Uint32 step);
    void NextTask();
    bool StartCurrentTask();
    bool LoadTasks();
    // The tasks of the script's global table "tutorialtasks", one per entry; false, with the
    // tasks kept, when that is no table.
    static bool ReadTasks(cIKWLuaState& state, std::vector<cKWRefPtr<cVYRTutorialTask>>& tasks);
    void OnZoningRefused(Uint32 code);
    void SetHTMLText(const cIKWString& text);
    void ApplyLegacyComments(const cIKWString& text);
    void PostEndTutorial(bool completed);
    // A button of the tutorial window or its quit dialog was clicked.
    bool OnButtonClicked(Uint32 buttonId);
    // A link of the tutorial text was followed; false when the controller took it.
    bool OnLinkFollowed(const char* link);
    void PostSelfMessage(Uint32 kind, Uint32 word2 = 0, Uint32 word3 = 0, Uint32 word4 = 0,
                         cIKWUnknown* object = nullptr);
    void OpenQuitDialog();
    // The target's screen rectangle; the arrow shows only for the tasks that ask for it.
    void PointArrowAt(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom);
    void PointArrowAtWindow(cIKWWin* window);
    // Notifications of the tutorial window; those of other windows are not taken.
    bool OnWindowNotification(cIKWWinGen* window, const KWWinMsg& msg);

    bool DoMessage(cIKWMessage* message) override;
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

    static bool TaskAllowsEdgeScroll(const cVYRTutorialTask* task);
    const std::vector<cKWRefPtr<cVYRTutorialTask>>& GetTasks() const { return mTasks; }
    Sint64 GetCurrentIndex() const { return mCurrent; }
    bool IsLastTask() const { return mbLastTask; }
    bool IsDispatchRunning() const { return mbDispatchRunning; }
    const cPXString& GetShownText() const { return mShownText; }
    const std::vector<sVYRLegacySetting>& GetLegacySettings() const { return mLegacySettings; }
    cIKWWinGen* GetWindow() const { return mpWindow.get(); }
    cIKWHTMLWindow* GetHTMLView() const { return mpHTMLView.get(); }
    cIKWWin* GetShownArrow() const { return mpShownArrow.get(); }
    cIKWWin* GetHighlightedWindow() const { return mpHighlighted.get(); }
    cIKWWin* GetQuitDialog() const { return mpQuitDialog.get(); }

private:
    // The tutorial's task indices [base, limit) within the loaded tasks; false for a tutorial
    // the registry lacks or whose range does not lie within tutorialtasks.
    bool _Range(Uint32 tutorialId, Sint64& base, Sint64& limit) const;
    void _TryAgain(bool highlight);
    void _NoteLastTask(Sint64 limit);
    void _RegisterMessages(bool add);
    void _OnSelfMessage(cIKWMessage* message);
    void _OnInsertOccupant(cIKWMessage* message);
    void _OnDispatchBegin(cIKWMessage* message);
    void _LoadWindows();
    void _HideArrow();
    void _StopHighlight();
    // Stops every item of the menu whose item flashes, and forgets it.
    void _StopFlashingMenu();
    void _MoveWindow(Sint32 x, Sint32 y);
    void _EndQuitDialog();

    Uint32 mRefCount = 0;
    cVYRTutorialSystem& mSystem;
    Sint64 mCurrent = -1;
    bool mbSkipNextHighlight = false;
    bool mbDragInRect = false;
    bool mbDispatchRunning = false;
    bool mbLastTask = false;
    bool mbRegistered = false;
    bool mbDetached = false;
    cKWRefPtr<cIKWLuaState> mpLua;
    std::vector<cKWRefPtr<cVYRTutorialTask>> mTasks;
    cPXString mShownText;
    std::vector<sVYRLegacySetting> mLegacySettings;
    cKWRefPtr<cIKWWinGen> mpWindow;
    cKWRefPtr<cIKWHTMLWindow> mpHTMLView;
    cKWRefPtr<cIKWWin> mpShownArrow;
    cKWRefPtr<cIKWWin> mpArrowA;
    cKWRefPtr<cIKWWin> mpArrowB;
    cKWRefPtr<cIKWWin> mpQuitDialog;
    cKWRefPtr<cIKWWin> mpHighlighted;
    cKWRefPtr<IVYRWinButtonMenu> mpFlashingMenu;
    Sint32 mBaseX = 0;
    Sint32 mBaseY = 0;
};
