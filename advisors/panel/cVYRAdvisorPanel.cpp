/*
 * Runs the advisor panel: an overview of the advisors' faces, and a small and a large panel that
 * show one advisor with a list of advice. Init loads the windows and installs the handler; the
 * attach message then subscribes the panel to advisor messages and points the buttons at its
 * window. Clicks choose the advisor and the panel, while the messages update moods and rows. Face
 * views and their windows share the index of the advisor's slot. RebuildList fills mShown from the
 * advisor and RenderList turns mShown into rows, so they run in that order.
 */
#include "advisors/panel/cVYRAdvisorPanel.h"

#include "advisors/VYRAdvisorMessages.h"
#include "advisors/cIVYRAdvice.h"
#include "advisors/cVYRAdvisor.h"
#include "advisors/panel/cVYRAdvisorFaceView.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/common/IVYRWinAdviceList.h"
#include "gameui/panels/mypell/VYRAdviceStyles.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "web/dialogs/VYRWindowPlacement.h"

#include <algorithm>
#include <vector>

namespace
{
// The messages the panel follows while its window has it as handler, in this order.
constexpr Uint32 kPanelMessages[] = {
    kVYRMessageAdvisors_AdviceRemovedAll, kVYRMessageAdvisors_AdviceRemoved,
    kVYRMessageAdvisors_AdviceAdded, kMsgAdviceClickedChanged, kVYRMessageAdviseList_RemoveCommand};

// The windows whose buttons report to the panel window.
constexpr Uint32 kPanelNotifiers[] = {
    0xca19dd28, 0x2a84b45a, 0x8a15efe6, 0x0a15efbc, 0xaa1d9734, 0x2a84b45b, 0x2a1d973e, 0x6a1d97d5,
    0x4a15efde, 0xca1d974a, 0xaa15c795, 0x6a15c7aa, 0x6a15c7be, 0xca15c7cf, 0xaa15c7e2, 0x2a15c7f1,
    0x8a15c802, 0xaa1d969d, 0x6a1d96c3, 0x6a19d8f2, 0xaa19dc53, 0x0a1d96cc};
// The ids in the four button lists here are also in kPanelNotifiers, which is what routes their
// clicks to the panel window; an id added here belongs there too.
constexpr Uint32 kPanelCloseButtons[] = {0x6a1d97d5, 0x0a15efbc, 0x2a1d973e, 0x8a15efe6};
constexpr Uint32 kPanelLargeButtons[] = {0x2a84b45a, 0xca19dd28};
constexpr Uint32 kPanelSmallButtons[] = {0x2a84b45b, 0xaa1d9734};
constexpr Uint32 kPanelHideButtons[] = {0x0a1d96cc, 0x6a19d8f2, 0xaa19dc53};
constexpr Sint32 kPanelFirstAdvisor = 0x15;
constexpr Sint32 kPanelLastAdvisor = 0x1b;
constexpr Sint32 kPanelMoodAlarm = 0;
// The mood of an advisor without advice; VYRAdvisorExpressionOfMood turns 3 into expression 0, the
// neutral face.
constexpr Sint32 kPanelMoodNone = 3;

template <size_t n>
bool PanelIn(const Uint32 (&ids)[n], Uint32 id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Gives kVYRAdvisorCount, one past the last slot, for an id that has none, so callers compare the
// result with the count before they index with it.
Uint32 PanelIndexOf(Sint32 advisorId)
{
    for (Uint32 i = 0; i < kVYRAdvisorCount; ++i)
        if (kVYRAdvisorSlots[i].advisorId == advisorId)
            return i;
    return kVYRAdvisorCount;
}

Uint32 PanelIndexOfButton(Uint32 buttonId)
{
    for (Uint32 i = 0; i < kVYRAdvisorCount; ++i)
        if (kVYRAdvisorSlots[i].buttonId == buttonId)
            return i;
    return kVYRAdvisorCount;
}

// The panel's windows are looked up beneath the city view, so without that view _Find gives null
// and showing or hiding them does nothing.
cIKWWin* PanelCityViewWindow()
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return view ? view->GetWindow() : nullptr;
}

cIVYRAdvisor* PanelAdvisor(Sint32 advisorId)
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    return system ? system->GetAdvisor(advisorId) : nullptr;
}

const char* PanelText(const cIKWString* text)
{
    return text && text->ToChar() ? text->ToChar() : "";
}

cKWRefPtr<cIVYRAdvice> PanelAdviceOf(cIKWMessage* message)
{
    cKWRefPtr<cIVYRAdvice> advice;
    if (message && message->HasObject(2))
        message->GetObject(2, kVYRAdviceIID, advice.AsPPVoid());
    return advice;
}
} // namespace

cVYRAdvisorPanel::cVYRAdvisorPanel() = default;

cVYRAdvisorPanel::~cVYRAdvisorPanel() = default;

bool cVYRAdvisorPanel::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWMessageTargetIID || iid == kKWUnknownIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(&mHandler);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAdvisorPanel::Release()
{
    if (mRefCount <= 1)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

cIKWWin* cVYRAdvisorPanel::_Find(Uint32 id) const
{
    cIKWWin* view = PanelCityViewWindow();
    return view ? view->FindWindowByID(id) : nullptr;
}

void cVYRAdvisorPanel::_ShowWindow(Uint32 id, bool on) const
{
    if (cIKWWin* window = _Find(id))
        on ? window->Show() : window->Hide();
}

void cVYRAdvisorPanel::_EnableListButtons(bool on) const
{
    for (Uint32 id : kVYRAdvisorListButtonIDs)
        if (cIKWWin* button = _Find(id))
            button->SetFlag(kKWWinFlagEnabled, on);
}

void cVYRAdvisorPanel::Init()
{
    cIKWWin* view = PanelCityViewWindow();
    if (!view)
        return;
    // The children present before the load are noted, so that the alignment by tags below touches
    // just the windows this layout added.
    tVYRWindowSet before;
    CollectChildWindows(view, before);
    mpPanelWindow.Reset();
    LoadWindowFromLayout(
        cKWPersistResourceKey(0, kVYRAdvisorPanelLayoutGroup, kVYRAdvisorPanelLayout), view,
        kVYRAdvisorOverviewID, kKWWinGenIID, mpPanelWindow.AsPPVoid());
    tVYRWindowSet added;
    CollectChildWindowsExcept(view, before, added);
    AlignWindowsByTags(added, nullptr);
    if (mpPanelWindow)
        KWWinDisableFocusTree(mpPanelWindow->GetWindow());
    // The three windows start hidden; Show picks the one to reveal from mMode.
    for (Uint32 id : {kVYRAdvisorOverviewID, kVYRAdvisorLargePanelID, kVYRAdvisorSmallPanelID})
        if (cIKWWin* window = _Find(id))
        {
            window->Hide();
            KWWinDisableFocusTree(window);
        }
    if (mpPanelWindow)
        mpPanelWindow->SetMsgHandler(&mHandler);
    // Comes after the layout is loaded, since the face windows are looked up by id and a missing
    // one gets no view.
    _CreateAllFaceViews();
}

bool cVYRAdvisorPanel::OnWindowNotification(cIKWWinGen* window, const KWWinMsg& record)
{
    if (!window || window != mpPanelWindow.get())
        return false;
    // Handling a message may drop the last outside reference to the panel; this one keeps it alive
    // until the method returns.
    const cKWRefPtr<cVYRAdvisorPanel> self(this);
    const Uint32 command[4] = {record.type, static_cast<Uint32>(record.word1),
                               static_cast<Uint32>(record.word2),
                               static_cast<Uint32>(record.word3)};
    VYRTutorialAllows(command);
    // Attaching and detaching the handler bracket the panel's subscriptions. The buttons are wired
    // at the same moment, when the window they report to has its handler.
    if (record.type == kKWWinGenMsgAttached)
    {
        _SetRegistered(true);
        cIKWWin* target = mpPanelWindow->GetWindow();
        for (Uint32 id : kPanelNotifiers)
            if (cIKWWin* notifier = _Find(id))
                notifier->SetNotifyTarget(target);
    }
    else if (record.type == kKWWinGenMsgDetached)
        _SetRegistered(false);
    else if (record.type == kKWWinMsgNotify && record.word1 == kKWWinBtnMsgClicked)
        _OnButton(static_cast<Uint32>(record.word2));
    else if (record.type == kKWWinMsgNotify && record.word1 == kKWWinBtnMsgPressChanged)
    {
        // A press change names the button in word2 and gives the head's shift in pixels in word3,
        // so the face moves with its button. An advisor without a view is skipped.
        const Uint32 index = PanelIndexOfButton(static_cast<Uint32>(record.word2));
        if (index < kVYRAdvisorCount && mFaceViews[index])
            mFaceViews[index]->SetHighlightShift(static_cast<Sint32>(record.word3));
    }
    return false;
}

void cVYRAdvisorPanel::_OnButton(Uint32 id)
{
    if (const Uint32 index = PanelIndexOfButton(id); index < kVYRAdvisorCount)
        SelectAdvisor(kVYRAdvisorSlots[index].advisorId);
    else if (PanelIn(kPanelCloseButtons, id))
        CloseAdvisorPanel();
    else if (PanelIn(kPanelLargeButtons, id))
        ShowLargePanel();
    else if (PanelIn(kPanelSmallButtons, id))
        ShowSmallPanel();
    else if (PanelIn(kPanelHideButtons, id))
        Hide();
}

void cVYRAdvisorPanel::_SetRegistered(bool on)
{
    if (on == mbRegistered)
        return;
    // Without a message server mbRegistered stays as it was, so a later call can try again.
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 type : kPanelMessages)
        on ? server->AddNotification(this, type) : server->RemoveNotification(this, type);
    mbRegistered = on;
}

bool cVYRAdvisorPanel::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    const cKWRefPtr<cVYRAdvisorPanel> self(this);
    const Uint32 type = message->GetType();
    if (type == kMsgAdviceClickedChanged)
    {
        // This message carries the advisor in word 1 and the new mood in word 2, so the mood isn't
        // worked out again from the advice.
        const auto advisorId = static_cast<Sint32>(message->GetData(1));
        if (advisorId >= kPanelFirstAdvisor && advisorId <= kPanelLastAdvisor)
            if (const Uint32 index = PanelIndexOf(advisorId);
                index < kVYRAdvisorCount && mFaceViews[index])
                mFaceViews[index]->SetMood(static_cast<Sint32>(message->GetData(2)));
        return true;
    }
    if (type != kVYRMessageAdvisors_AdviceAdded && type != kVYRMessageAdviseList_RemoveCommand &&
        type != kVYRMessageAdvisors_AdviceRemoved && type != kVYRMessageAdvisors_AdviceRemovedAll)
        return true;
    // A message without advice, or about another advisor, leaves mShown alone. The moods are still
    // refreshed below, since a face in the overview may belong to that other advisor.
    const cKWRefPtr<cIVYRAdvice> advice = PanelAdviceOf(message);
    const bool ours = advice && static_cast<Sint32>(advice->GetAdvisorID()) == mCurrentAdvisorID;
    // New advice goes to the end of mShown, after the older rows, until RebuildList orders them by
    // priority again. The remove command takes a row out, while the removed messages leave it in
    // place.
    if (ours && type == kVYRMessageAdvisors_AdviceAdded)
        _AppendAdvice(advice.get());
    else if (ours && type == kVYRMessageAdviseList_RemoveCommand)
        _RemoveAdvice(advice.get());
    else if (ours)
        _EnableListButtons(true);
    RefreshMoods();
    RenderList();
    return true;
}

void cVYRAdvisorPanel::_AppendAdvice(cIVYRAdvice* advice)
{
    mShown.emplace_back(advice);
}

void cVYRAdvisorPanel::_RemoveAdvice(cIVYRAdvice* advice)
{
    const auto found =
        std::find_if(mShown.begin(), mShown.end(),
                     [advice](const cKWRefPtr<cIVYRAdvice>& item) { return item.get() == advice; });
    if (found != mShown.end())
        mShown.erase(found);
}

// Takes the lowest mood among the active advice, starting from the title-only mood, so a value
// above that never counts. A mood of 0 ends the search early.
Sint32 cVYRAdvisorPanel::AdvisorMood(cIVYRAdvisor* advisor)
{
    if (!advisor || advisor->GetActiveAdvice().empty())
        return kPanelMoodNone;
    // A copy: reading a mood may run the advice's script.
    const cVYRActiveAdviceMap advice(advisor->GetActiveAdvice());
    Sint32 mood = kVYRAdviceMoodTitleOnly;
    for (const auto& [item, index] : advice)
    {
        const Sint32 value = item->GetMood();
        if (value < mood)
            mood = value;
        if (value == kPanelMoodAlarm)
            break;
    }
    return mood;
}

void cVYRAdvisorPanel::_LookUpList(Uint32 panelId, Uint32 listId)
{
    // A list already held is kept, so a caller that changes panels has to reset mpList first, as
    // ShowLargePanel and ShowSmallPanel do. SelectAdvisor needn't: it opens the panel size that
    // the held list belongs to.
    if (mpList)
        return;
    if (cIKWWin* panel = _Find(panelId))
        panel->FindWindowByIDAs(listId, kVYRWinAdviceListIID, mpList.AsPPVoid());
}

void cVYRAdvisorPanel::SelectAdvisor(Sint32 advisorId)
{
    const Uint32 index = PanelIndexOf(advisorId);
    if (index >= kVYRAdvisorCount)
        return;
    // The overview's faces must go first: _CreateFaceView skips an advisor who still has a view,
    // and the new one belongs to a different window.
    _ReleaseAllFaceViews();
    mpCurrentAdvisor = PanelAdvisor(advisorId);
    mCurrentAdvisorID = advisorId;
    mCurrentIndex = index;
    _ShowWindow(kVYRAdvisorOverviewID, false);
    const Uint32 panel = mbLargeView ? kVYRAdvisorLargePanelID : kVYRAdvisorSmallPanelID;
    mMode = mbLargeView ? 2 : 1;
    _LookUpList(panel, mbLargeView ? kVYRAdvisorLargeListID : kVYRAdvisorSmallListID);
    _CreateFaceView(advisorId, mbLargeView ? kVYRAdvisorLargeFaceID : kVYRAdvisorSmallFaceID);
    _ShowWindow(panel, true);
    cPXString caption;
    if (mpCurrentAdvisor)
    {
        caption = cPXString(mpCurrentAdvisor->GetCaption());
        caption.Append(" - ");
        caption.Append(PanelText(&mpCurrentAdvisor->GetName()));
    }
    // With no advisor found the caption is empty, which clears the one left by the last selection.
    for (Uint32 id : {kVYRAdvisorCaptionIDs[0], kVYRAdvisorCaptionIDs[1], panel})
        if (cIKWWin* window = _Find(id))
            window->SetCaption(caption);
    RebuildList(mpCurrentAdvisor.get());
    RenderList();
}

void cVYRAdvisorPanel::ShowLargePanel()
{
    if (mCurrentAdvisorID == -1)
        return;
    _ShowWindow(kVYRAdvisorSmallPanelID, false);
    _ShowWindow(kVYRAdvisorLargePanelID, true);
    // The rows are cleared while mpList still points at the small panel's list; after the reset
    // that list is out of reach here.
    if (mpList)
        mpList->Clear();
    mpList.Reset();
    _LookUpList(kVYRAdvisorLargePanelID, kVYRAdvisorLargeListID);
    mMode = 2;
    mbLargeView = true;
    // A view is tied to its window, so it is made anew for the large one; the slot has to be empty
    // for _CreateFaceView to act.
    _ReleaseFaceView(mCurrentAdvisorID);
    _CreateFaceView(mCurrentAdvisorID, kVYRAdvisorLargeFaceID);
    RebuildList(PanelAdvisor(mCurrentAdvisorID));
    RenderList();
}

// Mirrors ShowLargePanel: the same order of steps with the small panel's windows, and mMode 1 for
// Show.
void cVYRAdvisorPanel::ShowSmallPanel()
{
    if (mCurrentAdvisorID == -1)
        return;
    _ShowWindow(kVYRAdvisorLargePanelID, false);
    _ShowWindow(kVYRAdvisorSmallPanelID, true);
    if (mpList)
        mpList->Clear();
    mpList.Reset();
    _LookUpList(kVYRAdvisorSmallPanelID, kVYRAdvisorSmallListID);
    mMode = 1;
    mbLargeView = false;
    _ReleaseFaceView(mCurrentAdvisorID);
    _CreateFaceView(mCurrentAdvisorID, kVYRAdvisorSmallFaceID);
    RebuildList(PanelAdvisor(mCurrentAdvisorID));
    RenderList();
}

// Goes back to the overview. mbLargeView is kept, so the next advisor opens in the size used last.
void cVYRAdvisorPanel::CloseAdvisorPanel()
{
    _ShowWindow(kVYRAdvisorSmallPanelID, false);
    _ShowWindow(kVYRAdvisorLargePanelID, false);
    _ShowWindow(kVYRAdvisorOverviewID, true);
    // Needs the current id, so it comes before the id is set to -1. The emptied slot then lets
    // _CreateAllFaceViews put this face back in the overview.
    _ReleaseFaceView(mCurrentAdvisorID);
    mpCurrentAdvisor.Reset();
    mCurrentAdvisorID = -1;
    mCurrentIndex = 0xFFFFFFFF;
    _CreateAllFaceViews();
    mMode = 0;
}

void cVYRAdvisorPanel::_CreateFaceView(Sint32 advisorId, Uint32 windowId)
{
    const Uint32 index = PanelIndexOf(advisorId);
    if (index >= kVYRAdvisorCount || mFaceViews[index])
        return;
    cIKWWin* window = _Find(windowId);
    if (!window)
        return;
    mFaceViews[index] = new cVYRAdvisorFaceView(advisorId);
    // The head is drawn again every frame; its redraws stop at its own window.
    window->SetFlag(kKWWinFlagSeparatePass, true);
    mFaceWindows[index].Reset();
    if (window->QueryInterface(kKWWinGenIID, mFaceWindows[index].AsPPVoid()) && mFaceWindows[index])
        mFaceWindows[index]->SetMsgHandler(mFaceViews[index].get());
    // While the panel is hidden the view stays inactive and loads no heads; Show activates it
    // later.
    mFaceViews[index]->SetActive(mbShown);
    if (VYRGetCity())
        mFaceViews[index]->SetMood(AdvisorMood(PanelAdvisor(advisorId)));
}

void cVYRAdvisorPanel::_CreateAllFaceViews()
{
    for (const sVYRAdvisorSlot& slot : kVYRAdvisorSlots)
        _CreateFaceView(slot.advisorId, slot.faceWindowId);
}

void cVYRAdvisorPanel::_ReleaseFaceView(Sint32 advisorId)
{
    const Uint32 index = PanelIndexOf(advisorId);
    if (index >= kVYRAdvisorCount)
        return;
    if (mFaceWindows[index])
        mFaceWindows[index]->SetMsgHandler(nullptr);
    mFaceWindows[index].Reset();
    mFaceViews[index].Reset();
}

void cVYRAdvisorPanel::_ReleaseAllFaceViews()
{
    for (Uint32 i = 0; i < kVYRAdvisorCount; ++i)
    {
        if (!mFaceViews[i])
            continue;
        if (mFaceWindows[i])
            mFaceWindows[i]->SetMsgHandler(nullptr);
        mFaceWindows[i].Reset();
        // Takes the view off the animation ticks and unloads its heads, even if something else
        // still holds a reference to it.
        mFaceViews[i]->SetActive(false);
        mFaceViews[i].Reset();
    }
}

void cVYRAdvisorPanel::RefreshMoods()
{
    // A face whose expression comes out the same keeps its place in the animation, since SetMood
    // returns early.
    for (const cKWRefPtr<cVYRAdvisorFaceView>& face : mFaceViews)
        if (face)
            face->SetMood(AdvisorMood(PanelAdvisor(face->GetAdvisorID())));
}

// The closing of rows works on the old mShown, so it has to run before the list is refilled. A
// null advisor leaves the list empty.
void cVYRAdvisorPanel::RebuildList(cIVYRAdvisor* advisor)
{
    // A row the player never opened shows closed the next time.
    for (const cKWRefPtr<cIVYRAdvice>& advice : mShown)
        if (!advice->HasFlags(kAdviceFlagShown))
            advice->SetFlags(kAdviceFlagRead, false);
    mAdviceCopy = advisor ? advisor->GetActiveAdvice() : cVYRActiveAdviceMap();
    mShown.clear();
    // The advisor keeps its advice by ascending priority; the list starts with the highest.
    for (auto it = mAdviceCopy.rbegin(); it != mAdviceCopy.rend(); ++it)
        mShown.push_back(it->first);
}

void cVYRAdvisorPanel::RenderList()
{
    if (!mpList)
        return;
    // A local reference keeps the list alive even if mpList is reset while the rows are made.
    const cKWRefPtr<IVYRWinAdviceList> list(mpList);
    list->Clear();
    list->SetBackgroundImage(kVYRAdviceListStyle);
    // A copy: the advice stays held while its row is made.
    const std::list<cKWRefPtr<cIVYRAdvice>> shown(mShown);
    for (const cKWRefPtr<cIVYRAdvice>& advice : shown)
    {
        // Read once and kept, because reading a mood may run a script, and the look and the kind
        // of row must agree.
        const Sint32 mood = advice->GetMood();
        const sVYRAdviceLook look =
            VYRAdviceLookFor(static_cast<Uint32>(mood), advice->HasFlags(kAdviceFlagShown));
        const cPXString title = VYRAdviceTitleHtml(look, PanelText(advice->GetTitle()));
        const cPXString body = VYRAdviceBodyHtml(look, PanelText(advice->GetMessage()));
        const cPXString& icon1 = VYRAdvicePictureText(look.pictures[0]);
        const cPXString& icon2 = VYRAdvicePictureText(look.pictures[1]);
        const cPXString& icon3 = VYRAdvicePictureText(look.pictures[2]);
        const cPXString& icon4 = VYRAdvicePictureText(look.pictures[3]);
        // Title-only advice repeats its first picture and is passed as not read; other advice uses
        // the third and second pictures and its own read flag. The fourth picture goes to both.
        if (mood == static_cast<Sint32>(kVYRAdviceMoodTitleOnly))
            list->AddItem(icon1, icon1, body, title, false, advice.get(), icon4, false,
                          kVYRAdviceListStyle);
        else
            list->AddItem(icon3, icon2, body, title, advice->HasFlags(kAdviceFlagRead),
                          advice.get(), icon4, false, kVYRAdviceListStyle);
    }
    list->Rebuild(false);
    _EnableListButtons(false);
}

void cVYRAdvisorPanel::Show()
{
    static constexpr Uint32 kModeWindows[3] = {kVYRAdvisorOverviewID, kVYRAdvisorSmallPanelID,
                                               kVYRAdvisorLargePanelID};
    // mMode doubles as the index into kModeWindows: 0 is the overview, 1 the small panel, 2 the
    // large one.
    if (mMode >= 0 && mMode <= 2)
        _ShowWindow(kModeWindows[mMode], true);
    const Uint32 selected = PanelIndexOf(mCurrentAdvisorID);
    // With an advisor selected just that face is activated; with none, the existing faces all are.
    for (Uint32 i = 0; i < kVYRAdvisorCount; ++i)
        if (mFaceViews[i] && (selected >= kVYRAdvisorCount || i == selected))
            mFaceViews[i]->SetActive(true);
    // _CreateFaceView reads this to decide whether a new view starts out active.
    mbShown = true;
}

void cVYRAdvisorPanel::Hide()
{
    // The three windows are hidden whatever the mode. mMode and the selection stay, so Show brings
    // back the same panel: hidden at mode 2, it returns with the large one.
    _ShowWindow(kVYRAdvisorOverviewID, false);
    _ShowWindow(kVYRAdvisorLargePanelID, false);
    _ShowWindow(kVYRAdvisorSmallPanelID, false);
    const Uint32 selected = PanelIndexOf(mCurrentAdvisorID);
    for (Uint32 i = 0; i < kVYRAdvisorCount; ++i)
        if (mFaceViews[i] && (selected >= kVYRAdvisorCount || i == selected))
            mFaceViews[i]->SetActive(false);
    mbShown = false;
}

void cVYRAdvisorPanel::Shutdown()
{
    const cKWRefPtr<cVYRAdvisorPanel> self(this);
    if (mpList)
        mpList->Clear();
    _ReleaseAllFaceViews();
    if (cIKWWinMgr* manager = KWGetCachedWinManager())
    {
        // The windows are gathered before one is destroyed, since _Find searches the tree that the
        // destruction changes. The panel window is added just when it isn't in the list yet, so it
        // isn't destroyed twice.
        std::vector<cIKWWin*> windows;
        for (Uint32 id : {kVYRAdvisorOverviewID, kVYRAdvisorSmallPanelID, kVYRAdvisorLargePanelID})
            if (cIKWWin* window = _Find(id))
                windows.push_back(window);
        if (mpPanelWindow)
            if (cIKWWin* window = mpPanelWindow->GetWindow();
                std::find(windows.begin(), windows.end(), window) == windows.end())
                windows.push_back(window);
        for (cIKWWin* window : windows)
            manager->DestroyWindow(window);
    }
    _SetRegistered(false);
    mpCurrentAdvisor.Reset();
    if (mpPanelWindow)
        mpPanelWindow->SetMsgHandler(nullptr);
    mpPanelWindow.Reset();
    mpList.Reset();
    // _ReleaseAllFaceViews skips slots without a view, so a window reference left in such a slot
    // is dropped here.
    for (cKWRefPtr<cIKWWinGen>& window : mFaceWindows)
        window.Reset();
    for (cKWRefPtr<cVYRAdvisorFaceView>& face : mFaceViews)
        face.Reset();
    mShown.clear();
    mAdviceCopy.clear();
}
