#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCallbackClient.h"
#include "gameui/panels/advice/VYRAdviceWinListener.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <array>
#include <list>

class cIKWWin;
class cIKWWinGen;
struct KWWinMsg;
class cIVYRAdvice;
class IVYRWinAdviceList;

// The controller's own tick, posted to itself by the ticker timer.
constexpr Uint32 kVYRMessageAdviceTickerTick = 0x0a344006;

// Behind the city screen's small advice window: a ticker of short coloured titles that slides
// up one line every few seconds and, on request, an expanded list of every active advice. The
// controller keeps its own advice list, highest priority first, from the advisors' messages.
class cVYRAdviceListController final : public cIKWMessageTarget
{
public:
    static constexpr Uint32 kAdviceWindowID = 0xca2aedc0;
    static constexpr Uint32 kTickerListID = 0xaa12f33c;
    static constexpr Uint32 kExpandedPanelID = 0xaa231508;
    static constexpr Uint32 kFullListID = 0x6a231531;
    static constexpr Uint32 kToggleButtonA = 0xca2aedcc;
    static constexpr Uint32 kToggleButtonB = 0xca2aedcd;
    static constexpr Uint32 kCloseButtonID = 0x4a231510;
    static constexpr Uint32 kViewportID = 0xca2aeec0;
    static constexpr Uint32 kTickerFontStyle = 0xaa0f4ab4;
    static constexpr Uint32 kTickerStyle = 0x14416265;
    static constexpr Uint32 kRestMs = 3000;
    static constexpr Uint32 kSlideMs = 40;

    cVYRAdviceListController();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool DoMessage(cIKWMessage* message) override;

    bool Attach(cIKWWinGen* adviceWindow);
    bool Shutdown();
    void Show();
    void Hide();
    void RemoveAdvice(cIVYRAdvice* advice);
    void AddAdvice(cIVYRAdvice* advice);
    void RebuildList();
    void AdvanceTicker();
    void PruneInactive();

    // The listener of the advice window.
    bool OnWinMessage(cIKWWinGen* source, KWWinMsg* msg);

    const std::list<cKWRefPtr<cIVYRAdvice>>& GetItems() const { return mItems; }
    cIVYRAdvice* GetTickerSlot(Uint32 i) const { return i < 3 ? mSlots[i].get() : nullptr; }
    Uint32 GetScrollStep() const { return mScrollStep; }
    Uint32 GetLineHeight() const { return mLineHeight; }
    const KWRect& GetTickerArea() const { return mTickerArea; }
    bool IsExpanded() const { return mbExpanded; }
    bool IsRegistered() const { return mbRegistered; }
    const cKWCallbackClient& GetTimer() const { return mTimer; }
    // The ticker line of an advice (none: an empty line).
    static cPXString TickerLine(cIVYRAdvice* advice);

private:
    friend class cVYRAdviceWinListener<cVYRAdviceListController>;

    ~cVYRAdviceListController() override;
    cIKWWin* _Find(Uint32 id) const;
    void _Register(bool on);
    void _TickerStep();
    void _ShiftSlots();
    static void _OnTimer(void* context);

    Uint32 mRefCount = 0;
    bool mbAttached = false;
    bool mbRegistered = false;
    cKWCallbackClient mTimer{cKWCallbackClient::eThread::kMain};
    cKWRefPtr<IVYRWinAdviceList> mpFullList;
    cKWRefPtr<IVYRWinAdviceList> mpTickerList;
    std::list<cKWRefPtr<cIVYRAdvice>> mItems;
    cKWRefPtr<cIKWWinGen> mpAdviceWindow;
    bool mbExpanded = false;
    std::array<cKWRefPtr<cIVYRAdvice>, 3> mSlots;
    Uint32 mScrollStep = 0;
    KWRect mTickerArea{};
    Uint32 mShownCount = 0;
    Uint32 mShifted = 0;
    Uint32 mRelayout = 1;
    Uint32 mLineHeight = 0;
    cVYRAdviceWinListener<cVYRAdviceListController> mListener{*this};
};
