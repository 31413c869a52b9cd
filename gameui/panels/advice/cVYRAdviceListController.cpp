/*
 * Keeps one list of advice, sorted by priority, and shows it in two places: a full list in a panel
 * that opens and closes, and a ticker that scrolls a few titles past. Attach finds the windows;
 * the advice window's own attach and detach messages then switch the message server notifications
 * on and off. Those notifications change the items and rebuild the full list. The timer posts a
 * tick back to the controller, where _TickerStep moves the ticker window and AdvanceTicker refills
 * its three slots. Shutdown undoes all this and lets go of the windows and advice.
 */
#include "gameui/panels/advice/cVYRAdviceListController.h"

#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cVYRAdvisor.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/common/IVYRWinAdviceList.h"
#include "gameui/panels/mypell/VYRAdviceStyles.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"

#include <algorithm>

namespace
{
constexpr Uint32 kTickerAdviceActive = 0x2;
constexpr Uint32 kTickerAdviceNotListed = 0x2000;
constexpr Uint32 kTickerAdviceOpen = 0x20;
// An active item above this makes the ticker urgent, and the same number is then the lowest
// priority it lets in.
constexpr Sint32 kTickerThreshold = 59;
constexpr Uint32 kTickerSmallTitleLanguage = 15;
// The tick is not among these, since _OnTimer posts it straight to the controller.
constexpr Uint32 kTickerMessages[] = {
    kVYRMessageAdvisors_AdviceRemoved, kVYRMessageAdvisors_AdviceRemovedAll,
    kVYRMessageAdvisors_AdviceAdded, kVYRMessageAdviseList_RemoveCommand};

// The text begins with attributes and ends their tag, so it has to follow an opening that left its
// font tag unfinished, as TickerLine does with look.open. Without a language manager the normal
// size is used.
const cPXString& TickerFace()
{
    static const cPXString normal(" FACE=\"StocletITC TT\" SIZE=3><B>");
    static const cPXString small(" FACE=\"StocletITC TT\" SIZE=2><B>");
    const cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    return languages && languages->GetCurrentLanguage() == kTickerSmallTitleLanguage ? small
                                                                                    : normal;
}

const char* TickerText(const cIKWString* text)
{
    return text && text->ToChar() ? text->ToChar() : "";
}

bool TickerActive(cIVYRAdvice* advice)
{
    return advice && advice->HasFlags(kTickerAdviceActive);
}

// Takes the object at place 2 of the message under the given interface. The pointer stays empty
// when the message carries none, so callers test it before use.
template <typename tInterface>
cKWRefPtr<tInterface> TickerObject(cIKWMessage* message, Uint32 iid)
{
    cKWRefPtr<tInterface> object;
    if (message && message->HasObject(2))
        message->GetObject(2, iid, object.AsPPVoid());
    return object;
}

void TickerToFront(cIKWWin* window)
{
    if (!window)
        return;
    // The window is sortable just for the call that raises it; afterwards the flag is off,
    // whatever it was before.
    window->SetFlag(kKWWinFlagSortable, true);
    window->BringToFront();
    window->SetFlag(kKWWinFlagSortable, false);
}
} // namespace

cVYRAdviceListController::cVYRAdviceListController()
{
    mTimer.SetCallback(&cVYRAdviceListController::_OnTimer, this);
}

cVYRAdviceListController::~cVYRAdviceListController()
{
    // The timer holds a plain pointer to this object as its context, so it must not fire once the
    // object is gone.
    mTimer.Stop();
}

bool cVYRAdviceListController::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(&mListener);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAdviceListController::Release()
{
    // A count of 0 is treated like 1, so an object that no one has counted yet is also deleted by
    // its first Release.
    if (mRefCount <= 1)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVYRAdviceListController::_OnTimer(void* context)
{
    auto* self = static_cast<cVYRAdviceListController*>(context);
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    // The step is not made inside the timer's callback but when the message reaches DoMessage.
    // Without a server this tick is lost and the timer runs on.
    const cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAdviceTickerTick);
    server->PostToTarget(tick.get(), self);
}

// Searches from the parent, because the panel may lie beside the advice window and not inside it.
// A window without a parent can answer for its own id alone, and before Attach or after Shutdown
// the result is null.
cIKWWin* cVYRAdviceListController::_Find(Uint32 id) const
{
    cIKWWin* window = mpAdviceWindow ? mpAdviceWindow->GetWindow() : nullptr;
    cIKWWin* parent = window ? window->GetParent() : nullptr;
    if (!parent)
        return id == kAdviceWindowID ? window : nullptr;
    return parent->FindWindowByID(id);
}

// A second call answers true and changes nothing, even for another window; Shutdown has to come
// first. The notifications are not switched on here but in OnWinMessage.
bool cVYRAdviceListController::Attach(cIKWWinGen* adviceWindow)
{
    if (mbAttached)
        return true;
    if (!adviceWindow)
        return false;
    // Stored first, since Hide and _Find below start from this window.
    mpAdviceWindow = adviceWindow;
    adviceWindow->SetMsgHandler(&mListener);
    adviceWindow->SetGutters(0, 0);
    Hide();
    cIKWWin* window = adviceWindow->GetWindow();
    // Clicks are sent to the advice window, whose handler is this controller. OnWinMessage drops
    // what comes from another source, so the buttons would do nothing without this.
    for (Uint32 id : {kToggleButtonA, kToggleButtonB, kCloseButtonID})
        if (cIKWWin* button = _Find(id))
            button->SetNotifyTarget(window);

    mpFullList.Reset();
    mpTickerList.Reset();
    // The panel may be missing: the full list then stays null and RebuildList does nothing, while
    // the ticker still works.
    if (cIKWWin* panel = _Find(kExpandedPanelID))
    {
        panel->FindWindowByIDAs(kFullListID, kVYRWinAdviceListIID, mpFullList.AsPPVoid());
        cKWRefPtr<cIKWWinGen> panelGen;
        if (panel->QueryInterface(kKWWinGenIID, panelGen.AsPPVoid()) && panelGen)
            panelGen->SetGutters(0, 0);
    }
    window->FindWindowByIDAs(kTickerListID, kVYRWinAdviceListIID, mpTickerList.AsPPVoid());
    if (mpTickerList)
    {
        mpTickerList->HideVerticalScrollBar();
        mpTickerList->SetMargins(0, 0, 0, 0);
        // This is the ticker's resting place, from which _TickerStep measures each move.
        mpTickerList->GetWindow()->GetArea(mTickerArea);
    }

    mLineHeight = 0;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        if (cIKWFont* font = builder->GetFontStyle(kTickerFontStyle))
            mLineHeight = static_cast<Uint32>(std::max<Sint32>(font->GetLineHeight(), 0));
    // The list is three lines high and the viewport shows at most two, so the third waits out of
    // sight until the list slides up. With a line height of 12 that is 36 and 24 pixels.
    mTickerArea.bottom = mTickerArea.top + static_cast<Sint32>(3 * mLineHeight);
    if (cIKWWin* viewport = window->FindWindowByID(kViewportID))
        viewport->SetSize(viewport->GetWidth(),
                          std::min(static_cast<Sint32>(2 * mLineHeight), viewport->GetHeight()));
    mbAttached = true;
    return true;
}

bool cVYRAdviceListController::Shutdown()
{
    if (!mbAttached)
        return true;
    // Taking the handler away from the window may drop the last outside reference; this one keeps
    // the object alive to the end of the function.
    const cKWRefPtr<cVYRAdviceListController> self(this);
    // Cleared at the start, so that a call coming back in during the steps below returns at once.
    mbAttached = false;
    mTimer.Stop();
    // Rows were made with pointers to the advice, so both lists are emptied before the items and
    // slots let go of it.
    if (mpFullList)
        mpFullList->Clear();
    if (mpTickerList)
        mpTickerList->Clear();
    mItems.clear();
    mpFullList.Reset();
    mpTickerList.Reset();
    for (cKWRefPtr<cIVYRAdvice>& slot : mSlots)
        slot.Reset();
    if (mpAdviceWindow)
        mpAdviceWindow->SetMsgHandler(nullptr);
    mpAdviceWindow.Reset();
    _Register(false);
    return true;
}

void cVYRAdviceListController::_Register(bool on)
{
    // Keeps a type from being added twice. If there is no server the flag keeps its old value, so
    // a later call tries again.
    if (on == mbRegistered)
        return;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 type : kTickerMessages)
        on ? server->AddNotification(this, type) : server->RemoveNotification(this, type);
    mbRegistered = on;
}

void cVYRAdviceListController::Show()
{
    cIKWWin* window = mpAdviceWindow ? mpAdviceWindow->GetWindow() : nullptr;
    if (window)
    {
        TickerToFront(window);
        window->Show();
    }
    if (cIKWWin* panel = _Find(kExpandedPanelID))
    {
        TickerToFront(panel);
        // A closed list is left alone here; it is rebuilt when a toggle button opens it.
        if (mbExpanded)
        {
            panel->Show();
            RebuildList();
        }
    }
    if (!mTimer.IsRunning())
        mTimer.Start(kRestMs, &mListener);
}

// mbExpanded is left as it was, so the next Show brings an open panel back.
void cVYRAdviceListController::Hide()
{
    if (cIKWWin* panel = _Find(kExpandedPanelID))
        panel->Hide();
    if (cIKWWin* window = mpAdviceWindow ? mpAdviceWindow->GetWindow() : nullptr)
        window->Hide();
    if (mTimer.IsRunning())
        mTimer.Stop();
}

// Null and advice already in the list are ignored. The list runs from high to low priority, and
// the newcomer goes before its equals: 50 added to 80, 50, 20 lands right after 80. The place is
// chosen once, so a later change of priority does not move the item.
void cVYRAdviceListController::AddAdvice(cIVYRAdvice* advice)
{
    if (!advice)
        return;
    const auto same = [advice](const cKWRefPtr<cIVYRAdvice>& item) { return item.get() == advice; };
    if (std::any_of(mItems.begin(), mItems.end(), same))
        return;
    const Sint32 priority = advice->GetPriority();
    const auto before =
        std::find_if(mItems.begin(), mItems.end(), [priority](const cKWRefPtr<cIVYRAdvice>& item)
                     { return item->GetPriority() <= priority; });
    mItems.insert(before, cKWRefPtr<cIVYRAdvice>(advice));
}

// The ticker's slots hold their own references, so a title already running there stays until it is
// shifted out.
void cVYRAdviceListController::RemoveAdvice(cIVYRAdvice* advice)
{
    const auto found =
        std::find_if(mItems.begin(), mItems.end(),
                     [advice](const cKWRefPtr<cIVYRAdvice>& item) { return item.get() == advice; });
    if (found != mItems.end())
        mItems.erase(found);
}

void cVYRAdviceListController::PruneInactive()
{
    mItems.remove_if([](const cKWRefPtr<cIVYRAdvice>& item) { return !TickerActive(item.get()); });
}

void cVYRAdviceListController::RebuildList()
{
    if (!mpFullList)
        return;
    // Keeps the list window alive while it is filled, even if the member is reset meanwhile.
    const cKWRefPtr<IVYRWinAdviceList> list(mpFullList);
    list->Clear();
    list->SetBackgroundImage(kVYRAdviceListStyle);
    // A copy: the advice stays held while its row is made.
    const std::list<cKWRefPtr<cIVYRAdvice>> items(mItems);
    for (const cKWRefPtr<cIVYRAdvice>& a : items)
    {
        const auto mood = static_cast<Uint32>(a->GetMood());
        const bool active = TickerActive(a.get());
        // In this list the alarm does not blink: it looks like mood 1 but keeps its pictures.
        sVYRAdviceLook look = VYRAdviceLookFor(mood, active);
        if (active && mood == 0)
        {
            const sVYRAdviceLook bad = VYRAdviceLookFor(1, true);
            look.open = bad.open;
            look.close = bad.close;
        }
        const cPXString title = VYRAdviceTitleHtml(look, TickerText(a->GetTitle()));
        const cPXString& p1 = VYRAdvicePictureText(look.pictures[0]);
        const cPXString& p2 = VYRAdvicePictureText(look.pictures[1]);
        const cPXString& p3 = VYRAdvicePictureText(look.pictures[2]);
        const cPXString& p4 = VYRAdvicePictureText(look.pictures[3]);
        // Such advice has no body: its title fills both texts, the first picture both picture
        // places, and the row starts closed.
        if (mood == kVYRAdviceMoodTitleOnly)
            list->AddItem(p1, p1, title, title, false, a.get(), p4, false, kVYRAdviceListStyle);
        else
            list->AddItem(p3, p2, VYRAdviceBodyHtml(look, TickerText(a->GetMessage())), title,
                          a->HasFlags(kTickerAdviceOpen), a.get(), p4, false,
                          kVYRAdviceListStyle);
    }
    list->Rebuild(true);
}

// Null gives a line with the look of mood 3 and no title, so an empty slot still takes up its row
// and the others keep their height in the list.
cPXString cVYRAdviceListController::TickerLine(cIVYRAdvice* advice)
{
    const sVYRAdviceLook look = VYRAdviceLookFor(advice ? static_cast<Uint32>(advice->GetMood()) : 3,
                                                 true);
    cPXString line(*look.open);
    line.Append(TickerFace());
    if (advice)
        line.Append(TickerText(advice->GetTitle()));
    line.Append(*look.close);
    return line;
}

// Drops the top line, moves the other two up and frees the bottom one. mShifted tells _TickerStep
// that the rows moved and a slide is due.
void cVYRAdviceListController::_ShiftSlots()
{
    mSlots[0] = mSlots[1];
    mSlots[1] = mSlots[2];
    mSlots[2].Reset();
    mShifted = 1;
}

// Chooses the next title and writes the three rows again. The walk goes down the list from the
// last title shown and starts over at the top when it reaches the end. With two items A and B the
// slots become A, then A B, then A B A, then B A B.
void cVYRAdviceListController::AdvanceTicker()
{
    mShownCount = 0;
    mShifted = 0;
    if (!mpTickerList)
        return;
    const cKWRefPtr<IVYRWinAdviceList> ticker(mpTickerList);
    ticker->Clear();
    ticker->SetBackgroundImage(kTickerStyle);

    cKWRefPtr<cIVYRAdvice> last;
    // The lowest filled slot holds the newest title, and the walk goes on from there.
    for (const cKWRefPtr<cIVYRAdvice>& slot : mSlots)
        if (slot)
        {
            ++mShownCount;
            last = slot;
        }
    const Sint32 lastPriority = last ? last->GetPriority() : 0;

    const bool urgent = std::any_of(mItems.begin(), mItems.end(),
                                    [](const cKWRefPtr<cIVYRAdvice>& item) {
                                        return TickerActive(item.get()) &&
                                               item->GetPriority() > kTickerThreshold;
                                    });
    // With active items at 70, 59 and 40 the threshold is 59, so 40 waits; without the 70 it is 0
    // and both others run.
    const Uint32 threshold = urgent ? static_cast<Uint32>(kTickerThreshold) : 0;
    const auto qualifies = [threshold](cIVYRAdvice* advice)
    { return TickerActive(advice) && static_cast<Uint32>(advice->GetPriority()) >= threshold; };

    bool lastQualifies = false;
    cKWRefPtr<cIVYRAdvice> next;
    const auto search = [&](auto from)
    {
        for (auto it = from; it != mItems.end(); ++it)
        {
            if (!qualifies(it->get()))
                continue;
            // The last title is not picked twice in a row, but it is noted that it could still
            // run.
            if (it->get() == last.get())
            {
                lastQualifies = true;
                continue;
            }
            next = *it;
            return true;
        }
        return false;
    };
    const auto lastAt =
        std::find_if(mItems.begin(), mItems.end(),
                     [&last](const cKWRefPtr<cIVYRAdvice>& item) { return item.get() == last.get(); });
    // If the last title has left the list there is no place to go on from, so the search begins at
    // the top. It also does so when urgent advice is waiting and the last title ranks below the
    // threshold.
    if (!last || lastAt == mItems.end() || (urgent && lastPriority < kTickerThreshold))
        search(mItems.begin());
    else if (!search(std::next(lastAt)))
        search(mItems.begin());

    if (next)
    {
        // A shift is needed just when all three slots are taken; otherwise the title goes into the
        // first free one.
        if (mSlots[2])
            _ShiftSlots();
        for (cKWRefPtr<cIVYRAdvice>& slot : mSlots)
            if (!slot)
            {
                slot = next;
                break;
            }
    }
    else if (!(mShownCount == 1 && lastQualifies))
    {
        _ShiftSlots();
    }

    const cPXString none;
    for (const cKWRefPtr<cIVYRAdvice>& slot : mSlots)
    {
        const cPXString line = TickerLine(slot.get());
        ticker->AddItem(none, none, line, line, false, slot.get(), none, false, kTickerStyle);
    }
    // Rows are laid out only when the flag asks for it, and the flag is spent here.
    if (mRelayout)
    {
        ticker->Rebuild(true);
        mRelayout = 0;
    }
}

// One round starts at step 0: the list returns to its resting place, new rows are written and it
// rests. After a shift it then moves up a pixel per tick, 12 ticks for a line height of 12, and
// rests again. The next shift moves the rows up by one just as the window drops back by one line,
// so the return does not show.
void cVYRAdviceListController::_TickerStep()
{
    if (!mpTickerList)
    {
        mTimer.Stop();
        return;
    }
    KWWin* list = mpTickerList->GetWindow();
    const KWRect& area = mTickerArea;
    // A moved window leaves its old place behind: the viewport is drawn again around it.
    struct sRedraw
    {
        KWWin* list;
        // Runs on both ways out below, after the window has its new area.
        ~sRedraw()
        {
            if (cIKWWin* parent = list->GetParent())
                parent->Invalidate();
            list->Invalidate();
        }
    } redraw{list};
    if (mScrollStep == 0)
    {
        list->SetArea(area.left, area.top, area.right, area.bottom);
        mRelayout = 1;
        AdvanceTicker();
        // Without a shift there is no slide: the next tick moves the list a whole line at once.
        mScrollStep = mShifted ? 1 : mLineHeight;
        mTimer.SetInterval(kRestMs);
        return;
    }
    const auto s = static_cast<Sint32>(mScrollStep);
    list->SetArea(area.left, area.top - s, area.right, area.bottom - s);
    if (mScrollStep < mLineHeight)
    {
        ++mScrollStep;
        mTimer.SetInterval(kSlideMs);
    }
    else
    {
        mScrollStep = 0;
        mTimer.SetInterval(kRestMs);
    }
}

bool cVYRAdviceListController::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    // Handling a message can let go of the last outside reference, so one is held until the
    // return.
    const cKWRefPtr<cVYRAdviceListController> self(this);
    switch (message->GetType())
    {
        case kVYRMessageAdvisors_AdviceAdded:
            if (const cKWRefPtr<cIVYRAdvice> advice =
                    TickerObject<cIVYRAdvice>(message, kVYRAdviceIID);
                advice && !advice->HasFlags(kTickerAdviceNotListed))
            {
                mRelayout = 1;
                AddAdvice(advice.get());
                RebuildList();
            }
            break;
        case kVYRMessageAdvisors_AdviceRemoved:
            // The item stays in the list. Its row is made again with the look that fits its active
            // flag, and the ticker passes over advice that is no longer active.
            if (TickerObject<cIVYRAdvice>(message, kVYRAdviceIID))
            {
                RebuildList();
                mRelayout = 1;
            }
            break;
        case kVYRMessageAdviseList_RemoveCommand:
            if (const cKWRefPtr<cIVYRAdvice> advice =
                    TickerObject<cIVYRAdvice>(message, kVYRAdviceIID))
            {
                RemoveAdvice(advice.get());
                RebuildList();
                mRelayout = 1;
            }
            break;
        case kVYRMessageAdvisors_AdviceRemovedAll:
            if (const cKWRefPtr<cIVYRAdvisor> advisor =
                    TickerObject<cIVYRAdvisor>(message, kVYRAdvisorIID))
            {
                const Uint32 id = advisor->GetAdvisorID();
                const size_t before = mItems.size();
                mItems.remove_if([id](const cKWRefPtr<cIVYRAdvice>& item)
                                 { return item->GetAdvisorID() == id; });
                if (mItems.size() != before)
                {
                    RebuildList();
                    // Set before AdvanceTicker, which reads the flag and clears it. The ticker is
                    // refilled at once here, without waiting for a tick.
                    mRelayout = 1;
                    AdvanceTicker();
                }
            }
            break;
        case kVYRMessageAdviceTickerTick:
            _TickerStep();
            break;
        default:
            break;
    }
    return true;
}

// The answer is false even for messages acted on here. Messages from a window other than the
// attached one are ignored.
bool cVYRAdviceListController::OnWinMessage(cIKWWinGen* source, KWWinMsg* msg)
{
    if (!msg || !source || source != mpAdviceWindow.get())
        return false;
    const cKWRefPtr<cVYRAdviceListController> self(this);
    if (msg->type == kKWWinGenMsgAttached)
        _Register(true);
    else if (msg->type == kKWWinGenMsgDetached)
        _Register(false);
    else if (msg->type == kKWWinMsgNotify && msg->word1 == kKWWinBtnMsgClicked)
    {
        const auto id = static_cast<Uint32>(msg->word2);
        cIKWWin* panel = _Find(kExpandedPanelID);
        if (id == kCloseButtonID)
        {
            if (panel)
                panel->Hide();
            mbExpanded = false;
        }
        else if (id == kToggleButtonA || id == kToggleButtonB)
        {
            if (!mbExpanded)
            {
                if (panel)
                    panel->Show();
                // Inactive advice is dropped before the rows are made, so the opened list starts
                // without it. The state flips even if no panel was found.
                PruneInactive();
                RebuildList();
                mbExpanded = true;
            }
            else
            {
                if (panel)
                    panel->Hide();
                mbExpanded = false;
            }
        }
    }
    return false;
}
