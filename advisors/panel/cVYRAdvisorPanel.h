#pragma once

#include "advisors/cIVYRAdvisorSystem.h"
#include "framework/cIKWMessageTarget.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <list>

class cIKWWin;
class cIKWWinGen;
class cIVYRAdvice;
class cVYRAdvisorFaceView;
class IVYRWinAdviceList;

// The advisors' panel layout and its windows under the city view's window.
constexpr Uint32 kVYRAdvisorPanelLayoutGroup = 0x96a006b0;
constexpr Uint32 kVYRAdvisorPanelLayout = 0xcbc905cd;
constexpr Uint32 kVYRAdvisorOverviewID = 0x6a15c767;
constexpr Uint32 kVYRAdvisorSmallPanelID = 0xaa15ef06;
constexpr Uint32 kVYRAdvisorLargePanelID = 0x2a1d96b1;
constexpr Uint32 kVYRAdvisorSmallListID = 0x00100100;
constexpr Uint32 kVYRAdvisorLargeListID = 0x00100101;
constexpr Uint32 kVYRAdvisorSmallFaceID = 0xea15efc7;
constexpr Uint32 kVYRAdvisorLargeFaceID = 0xaa1d97df;
constexpr Uint32 kVYRAdvisorCaptionIDs[2] = {0x2a15f5e8, 0xea1d980d};
// The two buttons a shown list disables and a removed advice enables again.
constexpr Uint32 kVYRAdvisorListButtonIDs[2] = {0xaa1d969d, 0x6a1d96c3};
constexpr Uint32 kVYRAdvisorCount = 7;

struct sVYRAdvisorSlot
{
    Sint32 advisorId;
    Uint32 buttonId;
    Uint32 faceWindowId;
};
// By advisor index: the advisor, its button and its face in the overview.
constexpr sVYRAdvisorSlot kVYRAdvisorSlots[kVYRAdvisorCount] = {
    {0x19, 0xaa15c795, 0x0a15c7a1}, {0x15, 0x6a15c7aa, 0x6a15c7b5}, {0x16, 0x6a15c7be, 0x4a15c7c6},
    {0x17, 0xca15c7cf, 0x0a15c7d8}, {0x18, 0xaa15c7e2, 0x6a15c7ea}, {0x1a, 0x2a15c7f1, 0xea15c7fa},
    {0x1b, 0x8a15c802, 0x8a15c80c}};

// The advisors' panel: an overview of the seven advisors with their animated heads and, once
// the player picks one, a small or a large panel with that advisor's caption, head and the
// advice and news it has for the city, listed in the advice list window by mood. It loads its
// windows into the city view, answers their buttons and follows the advisors' messages.
class cVYRAdvisorPanel final : public cIKWMessageTarget
{
public:
    cVYRAdvisorPanel();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool DoMessage(cIKWMessage* message) override;

    void Init();
    void Show();
    void Hide();
    bool IsShown() const { return mbShown; }
    void Shutdown();
    // The panel window's handler; answers false in every case.
    bool OnWindowNotification(cIKWWinGen* window, const KWWinMsg& record);

    void SelectAdvisor(Sint32 advisorId);
    void ShowSmallPanel();
    void ShowLargePanel();
    void CloseAdvisorPanel();
    void RefreshMoods();
    void RebuildList(cIVYRAdvisor* advisor);
    void RenderList();
    // The lowest mood of the advisor's active advice down to the first alarm; 3 without any.
    static Sint32 AdvisorMood(cIVYRAdvisor* advisor);

    Sint32 GetMode() const { return mMode; }
    bool IsLargeView() const { return mbLargeView; }
    bool IsRegistered() const { return mbRegistered; }
    Sint32 GetCurrentAdvisorID() const { return mCurrentAdvisorID; }
    Uint32 GetCurrentIndex() const { return mCurrentIndex; }
    cIKWWinGen* GetPanelWindow() const { return mpPanelWindow.get(); }
    IVYRWinAdviceList* GetListControl() const { return mpList.get(); }
    cVYRAdvisorFaceView* GetFaceView(Uint32 index) const
    {
        return index < kVYRAdvisorCount ? mFaceViews[index].get() : nullptr;
    }
    const std::list<cKWRefPtr<cIVYRAdvice>>& GetShownAdvice() const { return mShown; }

private:
    class cWindowHandler final : public cIKWWinGenHandler
    {
    public:
        explicit cWindowHandler(cVYRAdvisorPanel& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override
        {
            return msg && mOwner.OnWindowNotification(window, *msg);
        }
        bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                             std::uintptr_t) override
        {
            return false;
        }

    private:
        cVYRAdvisorPanel& mOwner;
    };

    ~cVYRAdvisorPanel() override;
    cIKWWin* _Find(Uint32 id) const;
    void _ShowWindow(Uint32 id, bool on) const;
    void _EnableListButtons(bool on) const;
    void _LookUpList(Uint32 panelId, Uint32 listId);
    void _CreateFaceView(Sint32 advisorId, Uint32 windowId);
    void _CreateAllFaceViews();
    void _ReleaseFaceView(Sint32 advisorId);
    void _ReleaseAllFaceViews();
    void _SetRegistered(bool on);
    void _AppendAdvice(cIVYRAdvice* advice);
    void _RemoveAdvice(cIVYRAdvice* advice);
    void _OnButton(Uint32 id);

    Uint32 mRefCount = 0;
    cKWRefPtr<cIVYRAdvisor> mpCurrentAdvisor;
    Sint32 mCurrentAdvisorID = -1;
    Uint32 mCurrentIndex = 0xFFFFFFFF;
    cKWRefPtr<cIKWWinGen> mpPanelWindow;
    std::array<cKWRefPtr<cIKWWinGen>, kVYRAdvisorCount> mFaceWindows;
    std::array<cKWRefPtr<cVYRAdvisorFaceView>, kVYRAdvisorCount> mFaceViews;
    bool mbRegistered = false;
    bool mbLargeView = false;
    bool mbShown = false;
    Sint32 mMode = 0;
    cKWRefPtr<IVYRWinAdviceList> mpList;
    std::list<cKWRefPtr<cIVYRAdvice>> mShown;
    cVYRActiveAdviceMap mAdviceCopy;
    cWindowHandler mHandler{*this};
};
