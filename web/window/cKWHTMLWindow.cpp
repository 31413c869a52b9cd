/*
 * Fetches an HTML page through the WWW system or takes it as text, parses it into a document, then
 * lays it out, scrolls it and draws it inside the window's margins. A navigation runs from
 * Navigate to DoMessage to Complete to InstallDocument, and an arrival counts only while the state
 * is loading and its id is the current one. Arrivals from other threads wait in a queue under
 * mLock until the thread that ran Init takes them, on a posted message or at the next draw. Layout
 * is lazy: changes clear the document's laid-out flag, and EnsureLaidOut does the work before
 * drawing or measuring. Layout, hit tests, scrolling and drawing share mContext, whose view is the
 * visible part in document coordinates.
 */
#include "web/window/cKWHTMLWindow.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/services/KWDrawPrimitives.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "web/html/cKWHTMLDocument.h"
#include "web/www/cIKWWWWSystem.h"
#include "web/www/cKWWWWRequest.h"

#include <algorithm>

namespace
{

constexpr Uint32 kHTMLWinMessageTargetIID = 0x452294aa;
constexpr Uint32 kHTMLWinLinkCursor = 18;
constexpr Uint32 kHTMLWinLinkCursorFallback = 17;
constexpr Uint32 kHTMLWinNormalCursor = 1;
constexpr Uint32 kHTMLWinVerticalBarID = 0;
constexpr Uint32 kHTMLWinHorizontalBarID = 1;
constexpr Uint32 kHTMLWinBlinkPeriod = 500;

// These values equal the Windows virtual-key codes. The mouse wheel reuses two of them to scroll
// through OnKeyDown.
constexpr Uint32 kHTMLKeyPageUp = 0x21;
constexpr Uint32 kHTMLKeyPageDown = 0x22;
constexpr Uint32 kHTMLKeyEnd = 0x23;
constexpr Uint32 kHTMLKeyHome = 0x24;
constexpr Uint32 kHTMLKeyLeft = 0x25;
constexpr Uint32 kHTMLKeyUp = 0x26;
constexpr Uint32 kHTMLKeyRight = 0x27;
constexpr Uint32 kHTMLKeyDown = 0x28;
constexpr Uint32 kHTMLKeyR = 0x52;

constexpr Uint32 kHTMLWinDrawFills = 0x8001;
constexpr Uint32 kHTMLWinDrawOutlines = 0x8008;
constexpr Uint32 kHTMLWinDrawPictures = 0x8010;

Sint32 HTMLWinWidth(const KWRect& r)
{
    return r.right - r.left;
}

Sint32 HTMLWinHeight(const KWRect& r)
{
    return r.bottom - r.top;
}

// Brackets one kind of drawing on the surface.
class cHTMLWinBracket
{
public:
    // Lock's answer is kept so that the destructor unlocks just what was really locked, with the
    // same mode. The surface is held as a plain pointer and must outlive the bracket; drawing is
    // allowed only when IsOpen is true.
    cHTMLWinBracket(cIKWBitmap* surface, Uint32 mode)
        : mSurface(surface), mMode(mode), mbOpen(surface->Lock(mode))
    {
    }
    ~cHTMLWinBracket()
    {
        if (mbOpen)
            mSurface->Unlock(mMode);
    }
    cHTMLWinBracket(const cHTMLWinBracket&) = delete;
    cHTMLWinBracket& operator=(const cHTMLWinBracket&) = delete;
    bool IsOpen() const { return mbOpen; }

private:
    cIKWBitmap* mSurface;
    Uint32 mMode;
    bool mbOpen;
};

} // namespace

cIKWUnknown* cKWHTMLWindow::Create()
{
    return (new cKWHTMLWindow())->GetHTMLInterface();
}

cKWHTMLWindow::cKWHTMLWindow()
{
    // Calls the base directly: the override would also map the colour into mContext, which Init
    // does later from the stored colour word.
    KWWin::SetFillColor(192, 192, 192);
}

cKWHTMLWindow::cKWHTMLWindow(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    KWWin::SetFillColor(192, 192, 192);
}

cKWHTMLWindow::~cKWHTMLWindow()
{
    // Within a destructor the call resolves to this class's own Shutdown, which returns at once
    // when the window is not initialized.
    Shutdown();
}

bool cKWHTMLWindow::QueryInterface(Uint32 iid, void** out)
{
    // The two interfaces are answered by member objects, so they live exactly as long as the
    // window and the reference is taken on the window itself. What the base answers is returned as
    // it is, without the AddRef below.
    if (iid == 1 || iid == kKWHTMLWindowIID)
        *out = static_cast<cIKWHTMLWindow*>(&mHTMLPart);
    else if (iid == kHTMLWinMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(&mTargetPart);
    else
        return KWWin::QueryInterface(iid, out);
    AddRef();
    return true;
}

bool cKWHTMLWindow::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWHTMLWindowArrivalMsg)
    {
        // The message carries no data; the pages wait in mArrivals. A draw may already have
        // emptied the queue, in which case this does nothing.
        TakeArrival();
        // A picture arrived: decoding it asks for the draw that shows it.
        if (mDocument)
            mDocument->TakeImageArrivals();
        return true;
    }
    return KWWin::DoWinMsg(msg);
}

bool cKWHTMLWindow::Init()
{
    if (IsInitialized())
        return true;
    const bool result = KWWin::Init();
    // DoMessage compares against this id to tell a completion it may handle at once from one it
    // must queue, so Init has to run on the thread that handles the window's messages.
    mOwnerThread = std::this_thread::get_id();
    if (cIKWWinMgr* manager = GetWinMgr())
        if (cIKWCursorManager* cursors = manager->GetCursorManager())
        {
            // Tries the link cursor, then its fallback, then the normal one, so links still get a
            // cursor when the manager lacks the special shapes.
            cIKWCursor* link = cursors->FindCursor(kHTMLWinLinkCursor);
            if (!link)
                link = cursors->FindCursor(kHTMLWinLinkCursorFallback);
            if (!link)
                link = cursors->FindCursor(kHTMLWinNormalCursor);
            mLinkCursor = link;
            mNormalCursor = cursors->FindCursor(kHTMLWinNormalCursor);
        }
    mMissingImageName = cPXString("Missing.jpg");
    SetCaption(cPXString("HTML Window"));
    // A system the host set before Init is kept. Otherwise the registered service is asked first
    // and the class object second; if neither answers, mWWWSystem stays null and Navigate returns
    // false.
    if (!mWWWSystem &&
        !KWGetSystemService(kKWWWWSystem_SystemServiceID, kKWWWWSystemIID, mWWWSystem))
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(kKWWWWSystemCID, kKWWWWSystemIID, mWWWSystem.AsPPVoid());
    mContext.window = this;
    mContext.surface = GetDrawSurface();
    mContext.fillColour = MapColorValue(GetFillColorWord());
    ComputeArea();
    if (!mCurrentURL.GetText().IsEmpty())
    {
        Navigate(mCurrentURL, false);
        MoveView(0, 0);
    }
    return result;
}

bool cKWHTMLWindow::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The order matters: cancelling needs mWWWSystem, so it comes before the Reset, and the timer
    // stops before the document goes because its callback holds a plain pointer to this window.
    CancelLoad();
    mBlinkTimer.Stop();
    mWWWSystem.Reset();
    mLinkCursor.Reset();
    mNormalCursor.Reset();
    if (mDocument)
        mDocument->Shutdown();
    mDocument.Reset();
    // The context's pointer holds the address of the document just released, so it is cleared with
    // it. With no document left, the Relayout that RemoveScrollBars asks for does nothing.
    mContext.document = nullptr;
    RemoveScrollBars(true, true);
    mVerticalBarImage.Reset();
    mHorizontalBarImage.Reset();
    {
        // A transfer's worker thread may be adding to the queue at this moment, so it is emptied
        // under the lock.
        const cPXCriticalSectionLock lock(mLock);
        mArrivals.clear();
    }
    return KWWin::Shutdown();
}

void cKWHTMLWindow::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // Copied by value, because the reference taken after the base call shows the new area. A move
    // from 0,0,200,100 to 10,0,210,100 keeps the size at 200 by 100, so the layout stays and just
    // the parent is repainted; a change of size places the bars again and drops the layout.
    const KWRect before = *GetAreaRef();
    KWWin::SetArea(left, top, right, bottom);
    const KWRect& after = *GetAreaRef();
    ComputeArea();
    if (HTMLWinWidth(before) != HTMLWinWidth(after) ||
        HTMLWinHeight(before) != HTMLWinHeight(after))
    {
        PlaceScrollBars();
        Relayout();
    }
    else if (before.left != after.left || before.top != after.top)
    {
        if (cIKWWin* parent = GetParent())
            parent->Invalidate();
    }
}

void cKWHTMLWindow::SetFillColor(Uint8 red, Uint8 green, Uint8 blue)
{
    KWWin::SetFillColor(red, green, blue);
    // OnDraw fills from this mapped copy and not from the window's own colour, so the two are set
    // together.
    mContext.fillColour = MapColor(red, green, blue);
}

// Derives the document area from the window size less the margins and fits the view to it, keeping
// the scroll position. A 300 by 200 window with margins 10, 5, 10, 5 gets the area 10,5,290,195,
// and a view scrolled to top 40 then ends at 230. Returns true when the area moved or changed
// size, which OnDraw takes as the sign that the layout is out of date.
bool cKWHTMLWindow::ComputeArea()
{
    const KWRect before = mArea;
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    // A window no larger than its margins keeps an empty area rather than a turned-over one.
    const Sint32 left = mMargins[0];
    const Sint32 top = mMargins[1];
    mArea =
        KWRect{left, top, std::max(left, width - mMargins[2]), std::max(top, height - mMargins[3])};
    mContext.area = mArea;
    mContext.view.right = mContext.view.left + HTMLWinWidth(mArea);
    mContext.view.bottom = mContext.view.top + HTMLWinHeight(mArea);
    return HTMLWinWidth(before) != HTMLWinWidth(mArea) ||
           HTMLWinHeight(before) != HTMLWinHeight(mArea) || before.left != mArea.left ||
           before.top != mArea.top;
}

// Only marks the layout as stale and asks for a draw; the work is done by the next EnsureLaidOut.
// Several changes in a row therefore cost one layout.
void cKWHTMLWindow::Relayout()
{
    if (!mDocument)
        return;
    mDocument->SetLaidOut(false);
    Invalidate();
}

// Sets the position as given: it does not clamp, move the bars or repaint. Callers limit x and y
// first and do the rest themselves.
void cKWHTMLWindow::MoveView(Sint32 x, Sint32 y)
{
    mContext.view = KWRect{x, y, x + HTMLWinWidth(mArea), y + HTMLWinHeight(mArea)};
}

// The edges come from the last layout, since this does not start one. On false both outputs are
// left untouched, so callers preset them to 0.
bool cKWHTMLWindow::DocumentEdges(Sint32& right, Sint32& bottom) const
{
    const cKWHTMLBodyElement* root = mDocument ? mDocument->GetRoot() : nullptr;
    if (!root)
        return false;
    right = root->GetBounds().right;
    bottom = root->GetBounds().bottom;
    return true;
}

void cKWHTMLWindow::EnsureLaidOut()
{
    if (!mDocument || mDocument->IsLaidOut())
        return;
    cKWHTMLBodyElement* root = mDocument->GetRoot();
    if (!root)
        return;
    // A layout starts on an empty line with no margins left over from the last one.
    mContext.pending.clear();
    mContext.leftStack.clear();
    mContext.rightStack.clear();
    mContext.Reset();
    root->Layout(mContext);
    root->FinishLayout();
    // Set before the scroll bars are decided: adding or removing a bar calls Relayout, which
    // clears the flag again, and setting it afterwards would lose that request.
    mDocument->SetLaidOut(true);
    UpdateScrollBarPresence();
}

bool cKWHTMLWindow::HitLink(Sint32 x, Sint32 y, cKWHTMLElement*& found)
{
    cKWHTMLBodyElement* root = mDocument ? mDocument->GetRoot() : nullptr;
    if (!root || !root->IsPlaced() || !ContainsPoint(x, y))
        return false;
    // Turns window coordinates into document coordinates: with the area starting at 10 and the
    // view scrolled to 100, a click at x = 30 tests x = 120. The guards above return before found
    // is written, so callers start it at null.
    return root->HitTest(found, x + mContext.view.left - mArea.left,
                         y + mContext.view.top - mArea.top) == kHTMLHit_Link;
}

// Without a target the answer is false, which callers read as a key not handled or a link not
// accepted; a window without a host therefore follows no links. The pointer is cast to cIKWWin
// before it becomes an integer, because the address of that base may differ from that of the whole
// object.
bool cKWHTMLWindow::Notify(Uint32 type, std::uintptr_t word2, std::uintptr_t word3)
{
    cIKWWin* target = GetNotifyTarget();
    if (!target)
        return false;
    return SendWinMsg(target,
                      KWWinMsg{type, reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(this)),
                               word2, word3});
}

void cKWHTMLWindow::ChangeState(Uint32 state)
{
    const Uint32 old = mState;
    // Written before the notification, so a host that asks for the state while handling it gets
    // the new one.
    mState = state;
    Notify(kKWHTMLWindowStateMsg, state, old);
}

// Loading.

bool cKWHTMLWindow::SetWWWSystem(cIKWWWWSystem* system)
{
    mWWWSystem = system;
    return true;
}

// Starts loading an address. False means that nothing could be started: no Init, no WWW system or
// an empty address. The address is compared with the current one as given, before it is resolved
// against mBaseURL; an equal one without reload counts as already shown. How the load ends is told
// by the state notification, not by the return value.
bool cKWHTMLWindow::Navigate(const cPXURL& url, bool reload)
{
    if (!IsInitialized() || !mWWWSystem || url.GetText().IsEmpty())
        return false;
    const bool same = url.GetText().str() == mCurrentURL.GetText().str();
    if (!reload && same)
        return true;
    bool useCache = true;
    if (same)
    {
        // Only a reload gets this far with the same address. It needs no resolving, and it
        // bypasses the cache, which could hand back the page already shown.
        mLoadingURL = mCurrentURL;
        useCache = false;
    }
    else
        mLoadingURL.SetRelative(url.GetText(), mBaseURL);
    if (mState == kKWHTMLStateLoading)
    {
        if (same && reload)
            return true;
        CancelLoad();
    }
    ChangeState(kKWHTMLStateLoading);
    mRequestId = 0;
    // Load may report completion before it returns, when the request's id is not known here yet.
    // While this flag is set, DoMessage puts such an answer in mStartArrival instead of comparing
    // it with an id that is still 0.
    mbStarting = true;
    const Uint32 id = mWWWSystem->Load(mLoadingURL, &mTargetPart, kKWWWWModeMemory, 0, useCache);
    mbStarting = false;
    // A request answered within the call is this one, whatever the call then returns.
    std::optional<Arrival> early;
    // The swap also empties mStartArrival, so an early answer cannot be taken for that of the next
    // load.
    early.swap(mStartArrival);
    mRequestId = early ? early->request : id;
    if (early)
        Complete(*early);
    // An id of 0 with the state still loading means that no request is under way and none was
    // answered early, so no completion will come to end the loading state.
    if (id == 0 && mState == kKWHTMLStateLoading)
    {
        mRequestId = 0;
        ChangeState(kKWHTMLStateEmpty);
    }
    return true;
}

bool cKWHTMLWindow::Navigate(const cIKWString& url, bool reload)
{
    return Navigate(cPXURL(url.ToChar()), reload);
}

bool cKWHTMLWindow::SetBaseURL(const cIKWString& url)
{
    mBaseURL = cPXURL(url.ToChar());
    return true;
}

bool cKWHTMLWindow::NavigateSuffix(const cIKWString& suffix)
{
    // The suffix is appended to the current address as plain text: "a/b.html" and "#top" give
    // "a/b.html#top". An empty suffix gives the current address again, which Navigate accepts
    // without loading.
    return Navigate(cPXString(mCurrentURL.GetText().str() + suffix.ToChar()), false);
}

// Returns true when no load was under way and false when one was stopped.
bool cKWHTMLWindow::CancelLoad()
{
    if (mState != kKWHTMLStateLoading)
        return true;
    // The transfer is not wanted any more: the WWW system may stop it, and a completion that
    // still comes is not this window's current one.
    const Uint32 id = mRequestId;
    // Cleared before Cancel is called, so a completion that arrives during that call no longer
    // matches the current id.
    mRequestId = 0;
    if (id != 0 && mWWWSystem)
        mWWWSystem->Cancel(id);
    ChangeState(kKWHTMLStateEmpty);
    return false;
}

bool cKWHTMLWindow::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kKWWWWMessageRequestDone)
        return false;
    // The page text is copied out of the request, because the arrival may be completed after this
    // call has returned. Without a request object the id stays 0 and the text empty.
    Arrival arrival{0, static_cast<Uint32>(message->GetData(2)), std::string()};
    if (const auto* request = static_cast<const cKWWWWRequest*>(message->GetDataPointer(3)))
    {
        arrival.request = request->id;
        arrival.data = request->data.str();
    }
    if (std::this_thread::get_id() == mOwnerThread)
    {
        if (mbStarting)
            mStartArrival = std::move(arrival);
        else
            Complete(arrival);
        return true;
    }
    // A transfer's worker: the page is installed on the window's own thread, so a document is
    // never swapped while it is drawn.
    {
        const cPXCriticalSectionLock lock(mLock);
        mArrivals.push_back(std::move(arrival));
    }
    // Posted after the lock is released. The message is just a wake-up call; TakeArrival may
    // complete several queued arrivals for one message.
    PostWinMsg(this, KWWinMsg{kKWHTMLWindowArrivalMsg, 0, 0, 0});
    return true;
}

void cKWHTMLWindow::TakeArrival()
{
    std::vector<Arrival> arrivals;
    {
        const cPXCriticalSectionLock lock(mLock);
        // Taking the whole queue in one swap keeps the lock short. Complete must run outside it,
        // since it takes the same lock to install a page and notifies the host, which may start
        // another load.
        arrivals.swap(mArrivals);
    }
    for (const Arrival& arrival : arrivals)
        Complete(arrival);
}

void cKWHTMLWindow::Complete(const Arrival& arrival)
{
    // Only the request of the load under way is shown: a cancelled or replaced one's late
    // completion leaves the window as it is.
    if (mState != kKWHTMLStateLoading || arrival.request != mRequestId)
        return;
    // Cleared first, so that the same request cannot complete twice.
    mRequestId = 0;
    // The outcome for a failed transfer, status 0: a page that was already shown stays and the
    // window counts as loaded, otherwise it is empty.
    Uint32 state = mDocument ? kKWHTMLStateLoaded : kKWHTMLStateEmpty;
    if (arrival.status != 0)
    {
        if (!arrival.data.empty() && !InstallDocument(arrival.data, mLoadingURL.GetText().str()))
            return;
        state = kKWHTMLStateLoaded;
    }
    mState = state;
    Notify(kKWHTMLWindowStateMsg, state, kKWHTMLStateLoading);
    MarkDirty();
    Invalidate();
}

// Builds and parses the new document completely before the old one is touched, so when Parse fails
// the present page, address and scroll position stay as they are. mLoadingURL must already hold
// the page's address, as it becomes mCurrentURL here.
bool cKWHTMLWindow::InstallDocument(const std::string& html, const std::string& url)
{
    cKWRefPtr<cKWHTMLDocument> document(new cKWHTMLDocument);
    document->Init(this, mWWWSystem.get(), url);
    if (mFontSizes[0] != 0)
    {
        Uint32 sizes[7];
        // Negative sizes become 0 before the cast; -3 would otherwise turn into 4294967293.
        for (Uint32 i = 0; i < 7; ++i)
            sizes[i] = static_cast<Uint32>(std::max(mFontSizes[i], 0));
        document->SetFontSizes(sizes, 7);
    }
    if (!document->Parse(html))
    {
        document->Shutdown();
        return false;
    }
    {
        // The mouse handlers hold this lock while they use elements of the document, so the swap
        // cannot pull an element away from under them.
        const cPXCriticalSectionLock lock(mLock);
        // The timer runs only while the page shown has blinking content. If one blinking page
        // follows another, the running timer is kept.
        if (document->HasBlink())
        {
            if (!mBlinkTimer.IsRunning())
            {
                mBlinkTimer.SetCallback(&cKWHTMLWindow::BlinkRepaint, this);
                mBlinkTimer.Start(kHTMLWinBlinkPeriod, nullptr);
            }
        }
        else if (mBlinkTimer.IsRunning())
            mBlinkTimer.Stop();
        // The page's own address becomes the base, so later relative addresses resolve against the
        // page they came from.
        SetBaseURL(cPXString(url));
        MoveView(0, 0);
        if (mDocument)
            mDocument->Shutdown();
        mDocument = document;
        mContext.document = mDocument.get();
        mCurrentURL = mLoadingURL;
        // The new page starts without bars; its first layout decides through
        // UpdateScrollBarPresence which ones it needs.
        RemoveScrollBars(true, true);
    }
    return true;
}

void cKWHTMLWindow::BlinkRepaint(void* context)
{
    // The context is the window as a plain pointer without a reference, which is why Shutdown
    // stops the timer.
    static_cast<cKWHTMLWindow*>(context)->Invalidate();
}

bool cKWHTMLWindow::LoadText(const cIKWString& html, const cIKWString& url)
{
    // Must come before InstallDocument, which copies it to mCurrentURL. If a transfer was still
    // running, the move to the loaded state below makes Complete ignore its answer.
    mLoadingURL = cPXURL(url.ToChar());
    if (!InstallDocument(html.ToChar(), url.ToChar()))
        return false;
    if (mState != kKWHTMLStateLoaded)
        ChangeState(kKWHTMLStateLoaded);
    Invalidate();
    return true;
}

bool cKWHTMLWindow::FollowLink(const cIKWString& url)
{
    const cPXString address(url.ToChar());
    const bool accepted =
        Notify(kKWHTMLWindowLinkMsg,
               reinterpret_cast<std::uintptr_t>(static_cast<const cIKWString*>(&address)), 0);
    // Loading takes both the host's consent and the links option. The return value is the host's
    // answer alone, so it can be true when nothing was loaded.
    if (accepted && HasOption(kKWHTMLOptionLinks))
        Navigate(address, false);
    return accepted;
}

bool cKWHTMLWindow::GetURL(cIKWString& out) const
{
    out.Copy(mCurrentURL.GetText());
    return !mCurrentURL.GetText().IsEmpty();
}

bool cKWHTMLWindow::GetLoadingURL(cIKWString& out) const
{
    out.Copy(mLoadingURL.GetText());
    return !mLoadingURL.GetText().IsEmpty();
}

bool cKWHTMLWindow::GetSource(std::string& out) const
{
    out = mDocument ? mDocument->GetSource() : std::string();
    return true;
}

// Options, margins and sizes.

void cKWHTMLWindow::SetOption(Uint32 bits)
{
    // Any bit already set blocks the whole call: with the default options 0xfa, asking for 0x0c
    // changes nothing, because 0x08 is set, and 0x04 stays off. Clearing 0x0c from 0xfa does work
    // and gives 0xf2.
    if ((mOptions & bits) == 0)
        SetOptions(mOptions | bits);
}

void cKWHTMLWindow::ClearOption(Uint32 bits)
{
    if ((mOptions & bits) != 0)
        SetOptions(mOptions & ~bits);
}

void cKWHTMLWindow::GetMargins(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) const
{
    left = mMargins[0];
    top = mMargins[1];
    right = mMargins[2];
    bottom = mMargins[3];
}

void cKWHTMLWindow::SetMargins(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    mMargins[0] = left;
    mMargins[1] = top;
    mMargins[2] = right;
    mMargins[3] = bottom;
    // The area is brought up to date here, so the ComputeArea in OnDraw will see no change; the
    // Relayout has to be asked for explicitly.
    ComputeArea();
    Relayout();
}

void cKWHTMLWindow::SetFontSizes(const Sint32 sizes[7])
{
    // Takes effect with the next installed document, since the sizes are handed over before
    // parsing. The page on display keeps its own.
    std::copy(sizes, sizes + 7, mFontSizes);
}

// Scrolling.

void cKWHTMLWindow::GetScrollPosition(Sint32& x, Sint32& y) const
{
    x = mContext.view.left;
    y = mContext.view.top;
}

void cKWHTMLWindow::GetDocumentSize(Sint32 size[2])
{
    // Lays the page out first, so the size is current; without a document both values are 0.
    EnsureLaidOut();
    size[0] = 0;
    size[1] = 0;
    DocumentEdges(size[0], size[1]);
}

void cKWHTMLWindow::ScrollTo(Sint32 x, Sint32 y)
{
    Sint32 size[2];
    GetDocumentSize(size);
    const Sint32 w = HTMLWinWidth(mContext.view);
    const Sint32 h = HTMLWinHeight(mContext.view);
    // Limits the position to the last full view, then to 0. With a document 1000 high and a view
    // of 300, a y of 900 becomes 700; with a document 200 high the limit is -100, which becomes 0.
    x = std::min(x, size[0] - w);
    if (x < 1)
        x = 0;
    y = std::min(y, size[1] - h);
    if (y < 1)
        y = 0;
    if (x == mContext.view.left && y == mContext.view.top)
        return;
    // The view moves before the bars are told, so a change notification coming back from a bar
    // finds the position already in place.
    MoveView(x, y);
    if (mHorizontalBar)
        mHorizontalBar->SetValue(x);
    if (mVerticalBar)
        mVerticalBar->SetValue(y);
    Invalidate();
}

// Gives the anchor's bounds in document coordinates. It does not start a layout, so an anchor not
// placed yet gives false; ScrollToAnchor lays out first for that reason.
bool cKWHTMLWindow::GetAnchorRect(const cIKWString& name, KWRect& out)
{
    cKWHTMLAnchorElement* anchor = mDocument ? mDocument->FindAnchor(name.ToChar()) : nullptr;
    if (!anchor || !anchor->IsPlaced())
        return false;
    out = anchor->GetBounds();
    return true;
}

bool cKWHTMLWindow::ScrollToAnchor(const cIKWString& name)
{
    EnsureLaidOut();
    KWRect bounds;
    if (!GetAnchorRect(name, bounds))
        return false;
    const Sint32 vw = std::max(0, GetWidth() - mMargins[0] - mMargins[2]);
    const Sint32 vh = std::max(0, GetHeight() - mMargins[1] - mMargins[3]);
    Sint32 x = mContext.view.left;
    Sint32 y = mContext.view.top;
    // An edge beyond the visible part comes in first; the near edge wins when both cannot.
    if (x + vw < bounds.right)
        x = bounds.right - vw;
    if (bounds.left < x)
        x = bounds.left;
    // With 300 visible from 0, an anchor at 500 to 520 gives y = 220, which just brings in its
    // lower edge. One at 500 to 900 gives 600 first, which would hide its top, so the next test
    // moves y back to 500. ScrollTo then applies the document's limits.
    if (y + vh < bounds.bottom)
        y = bounds.bottom - vh;
    if (bounds.top < y)
        y = bounds.top;
    ScrollTo(x, y);
    return true;
}

// The host gets each key first and can keep it. The reload key comes before the test of the
// scrolling option, so it works with that option off; both need a document with a root. A
// scrolling key pressed at the edge it points to returns true without a repaint.
bool cKWHTMLWindow::OnKeyDown(Uint32 key, Uint32 flags)
{
    if (Notify(kKWHTMLWindowKeyMsg, key, flags))
        return true;
    Sint32 right = 0;
    Sint32 bottom = 0;
    if (!DocumentEdges(right, bottom))
        return false;
    if (key == kHTMLKeyR && (flags & kKWWinModControl) &&
        !(flags & (kKWWinModShift | kKWWinModAlt)))
    {
        Navigate(mCurrentURL, true);
        return true;
    }
    if (!HasOption(kKWHTMLOptionKeyScrolling))
        return false;
    const KWRect& view = mContext.view;
    const Sint32 H = HTMLWinHeight(mArea);
    const Sint32 w = HTMLWinWidth(view);
    const Sint32 h = HTMLWinHeight(view);
    Sint32 x = view.left;
    Sint32 y = view.top;
    switch (key)
    {
        case kHTMLKeyLeft:
            if (view.left < 1)
                return true;
            x = std::max(0, view.left - w / 25);
            break;
        case kHTMLKeyRight:
            if (view.right >= right)
                return true;
            x = std::min(view.left + w / 25, right - w);
            break;
        case kHTMLKeyUp:
            if (view.top < 1)
                return true;
            y = std::max(0, view.top - H / 25);
            break;
        case kHTMLKeyDown:
            if (view.bottom >= bottom)
                return true;
            // An arrow key moves by a 25th of the view and a page key by nine tenths, so a height
            // of 500 gives 20 and 450. The last step is cut short: 10 below the view, the key
            // moves by 10. The guard above has made sure that the bottom edge lies past the view,
            // so the result cannot go below the current top.
            y = std::min(view.top + H / 25, bottom - h);
            break;
        case kHTMLKeyPageUp:
            if (view.top < 1)
                return true;
            y = std::max(0, view.top - (H * 9) / 10);
            break;
        case kHTMLKeyPageDown:
            if (view.bottom >= bottom)
                return true;
            y = std::min(view.top + (H * 9) / 10, bottom - h);
            break;
        case kHTMLKeyHome:
            if (view.left == 0 && view.top == 0)
                return true;
            x = 0;
            y = 0;
            break;
        case kHTMLKeyEnd:
            if (view.bottom == bottom)
                return true;
            // Unlike the Down case, a page shorter than the view can get here, where bottom - h is
            // negative; hence the limit of 0.
            y = std::max(0, bottom - h);
            x = 0;
            break;
        default:
            return false;
    }
    MoveView(x, y);
    UpdateScrollBars(true);
    Invalidate();
    return true;
}

bool cKWHTMLWindow::OnMouseWheel(Sint32, Sint32, Uint32, Sint32 delta)
{
    if (HasMouseCapture())
        return false;
    const Uint32 key = delta > 0 ? kHTMLKeyUp : kHTMLKeyDown;
    // One key press for each full 100 of delta: 250 gives two presses, 99 gives none, and the
    // remainder is not kept. Since it goes through OnKeyDown, the host hears of the wheel as keys,
    // and the key scrolling option governs it too.
    const Sint32 presses = (delta > 0 ? delta : -delta) / 100;
    for (Sint32 i = 0; i < presses; ++i)
        OnKeyDown(key, 0);
    return true;
}

bool cKWHTMLWindow::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    // Held until the return, because found points into the document that InstallDocument replaces
    // under this lock.
    const cPXCriticalSectionLock lock(mLock);
    cKWHTMLElement* found = nullptr;
    if (HitLink(x, y, found) && found)
        found->Highlight(mContext);
    return true;
}

bool cKWHTMLWindow::OnMouseUpL(Sint32 x, Sint32 y, Uint32)
{
    std::string address;
    {
        const cPXCriticalSectionLock lock(mLock);
        cKWHTMLElement* found = nullptr;
        if (!HitLink(x, y, found) || !found)
            return true;
        found->Unhighlight(mContext);
        // Copied as text while the lock is held, as the element may be gone once it is released.
        // The resolved address is preferred, then the one written in the page; an anchor with
        // neither leaves the text empty and nothing is followed.
        if (const auto* anchor = dynamic_cast<const cKWHTMLAnchorElement*>(found))
            address = anchor->resolvedHref.value_or(anchor->href.value_or(std::string()));
    }
    // Outside the lock: following the link may install a new document.
    if (!address.empty())
        FollowLink(cPXString(address));
    return true;
}

bool cKWHTMLWindow::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!HasOption(kKWHTMLOptionLinks))
        return false;
    const cPXCriticalSectionLock lock(mLock);
    cKWHTMLElement* found = nullptr;
    // An anchor that is not a link keeps the normal cursor. The static cast relies on the dynamic
    // cast before it having succeeded.
    const bool overLink = HitLink(x, y, found) && found &&
                          dynamic_cast<const cKWHTMLAnchorElement*>(found) &&
                          static_cast<const cKWHTMLAnchorElement*>(found)->IsLink();
    cIKWCursor* cursor = overLink ? mLinkCursor.get() : mNormalCursor.get();
    if (cursor)
        SetCursor(cursor, true);
    return true;
}

// Scroll bars.

void cKWHTMLWindow::UpdateScrollBarPresence()
{
    Sint32 right = 0;
    Sint32 bottom = 0;
    if (!DocumentEdges(right, bottom))
        return;
    const Sint32 w = HTMLWinWidth(mContext.view);
    const Sint32 h = HTMLWinHeight(mContext.view);
    // A bar is wanted only when the document is larger than the view: a view of 300 needs one for
    // 301 but not for 300. Bars that already fit the need are left alone, because each change asks
    // for another layout, which ends here again and would never settle.
    const bool wantVertical = HasOption(kKWHTMLOptionVerticalBar) && h > 0 && h < bottom;
    const bool wantHorizontal = HasOption(kKWHTMLOptionHorizontalBar) && w > 0 && w < right;
    const bool removeVertical = mVerticalBar && !wantVertical;
    const bool removeHorizontal = mHorizontalBar && !wantHorizontal;
    if (removeVertical || removeHorizontal)
        RemoveScrollBars(removeVertical, removeHorizontal);
    const bool addVertical = wantVertical && !mVerticalBar;
    const bool addHorizontal = wantHorizontal && !mHorizontalBar;
    if (addVertical || addHorizontal)
        CreateScrollBars(addVertical, addHorizontal);
}

void cKWHTMLWindow::CreateScrollBars(bool vertical, bool horizontal)
{
    // Each row refers to the members of one side, so a single loop fills in both bars.
    const struct
    {
        bool asked;
        Uint32 option;
        Uint32 id;
        Uint32 direction;
        cKWRefPtr<cIKWWinScrollbar>& bar;
        cKWRefPtr<cIKWBitmap>& image;
        KWRect& rect;
    } sides[] = {
        {vertical, kKWHTMLOptionVerticalBar, kHTMLWinVerticalBarID, 2, mVerticalBar,
         mVerticalBarImage, mVerticalBarImageRect},
        {horizontal, kKWHTMLOptionHorizontalBar, kHTMLWinHorizontalBarID, 1, mHorizontalBar,
         mHorizontalBarImage, mHorizontalBarImageRect},
    };
    bool made = false;
    for (const auto& side : sides)
    {
        if (!side.asked || !HasOption(side.option) || side.bar)
            continue;
        cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
        cKWRefPtr<cIKWWinScrollbar> bar;
        if (builder)
            bar.Attach(builder->CreateScrollbar(side.id, side.direction, 0, 100, 0));
        if (!bar)
        {
            // A bar that cannot be made or added switches its option off. Otherwise every later
            // layout would want it and try again.
            mOptions &= ~side.option;
            continue;
        }
        if (side.image)
        {
            // An empty rectangle stands for the whole picture, which is passed on as a null
            // rectangle.
            const bool whole =
                side.rect.right <= side.rect.left || side.rect.bottom <= side.rect.top;
            bar->SetImage(whole ? nullptr : &side.rect, side.image.get(), 0);
        }
        if (!AddChild(bar->GetWindow()))
        {
            mOptions &= ~side.option;
            continue;
        }
        // Makes this window the receiver of the bar's change notifications, which OnNotification
        // turns into scrolling.
        bar->GetWindow()->SetNotifyTarget(this);
        side.bar = bar;
        made = true;
    }
    // Stops here when no bar was added, since a needless Relayout would lead to another layout and
    // back to this point.
    if (!made)
        return;
    Relayout();
    PlaceScrollBars();
    UpdateScrollBars(true);
}

void cKWHTMLWindow::RemoveScrollBars(bool vertical, bool horizontal)
{
    bool removed = false;
    for (cKWRefPtr<cIKWWinScrollbar>* bar :
         {vertical ? &mVerticalBar : nullptr, horizontal ? &mHorizontalBar : nullptr})
    {
        if (!bar || !*bar)
            continue;
        // The child window is removed while the bar is still referenced, since its window is
        // reached through the bar.
        RemoveChild((*bar)->GetWindow());
        bar->Reset();
        removed = true;
    }
    if (removed)
        Relayout();
}

void cKWHTMLWindow::PlaceScrollBars()
{
    const Sint32 W = GetWidth();
    const Sint32 H = GetHeight();
    // Finds a bar's thickness: its present size, else the least size it reports, else 16. For a
    // window 200 high, a horizontal bar of 16 lies from 184 to 200.
    const auto sizeOf = [](cIKWWinScrollbar* bar, bool vertical)
    {
        const Sint32 own = vertical ? bar->GetWindow()->GetWidth() : bar->GetWindow()->GetHeight();
        if (own > 0)
            return own;
        KWRect limits;
        if (bar->GetSizeLimits(limits))
        {
            const Sint32 least = vertical ? limits.left : limits.top;
            if (least > 0)
                return least;
        }
        return Sint32(16);
    };
    if (mVerticalBar)
        mVerticalBar->GetWindow()->SetArea(W + 1 - sizeOf(mVerticalBar.get(), true), 0, W, H);
    if (mHorizontalBar)
        mHorizontalBar->GetWindow()->SetArea(0, H - sizeOf(mHorizontalBar.get(), false), W, H);
}

void cKWHTMLWindow::UpdateScrollBars(bool setRange)
{
    Sint32 right = 0;
    Sint32 bottom = 0;
    if (!DocumentEdges(right, bottom))
        return;
    const Sint32 w = HTMLWinWidth(mContext.view);
    const Sint32 h = HTMLWinHeight(mContext.view);
    // A view of no height or width has no steps to divide into.
    if (mVerticalBar && h > 0)
    {
        if (setRange)
        {
            // The range holds the possible scroll positions, not the document size: 1000 high with
            // a view of 300 gives 0 to 700, with 50 lines and 1000 / 300 + 1 = 4 pages. It is set
            // before the value, so the value is judged against the new range.
            mVerticalBar->SetRange(0, std::max(0, bottom - h));
            mVerticalBar->SetLinePageCount(static_cast<Uint32>(std::max(0, bottom / 20)),
                                           static_cast<Uint32>(std::max(0, bottom / h + 1)));
        }
        mVerticalBar->SetValue(mContext.view.top);
    }
    if (mHorizontalBar && w > 0)
    {
        if (setRange)
        {
            mHorizontalBar->SetRange(0, std::max(0, right - w));
            mHorizontalBar->SetLinePageCount(static_cast<Uint32>(std::max(0, right / 15)),
                                             static_cast<Uint32>(std::max(0, right / w + 1)));
        }
        mHorizontalBar->SetValue(mContext.view.left);
    }
}

bool cKWHTMLWindow::OnNotification(Uint32 code, Uint32 senderID)
{
    if (code != kKWSliderChanged)
        return false;
    KWRect& view = mContext.view;
    if (mVerticalBar && senderID == mVerticalBar->GetWindow()->GetID())
    {
        // The extent is saved before the near edge changes, so the view moves without changing
        // size. The position comes from the bar itself, so nothing is written back to it.
        const Sint32 h = HTMLWinHeight(view);
        view.top = mVerticalBar->GetValue();
        view.bottom = view.top + h;
    }
    else if (mHorizontalBar && senderID == mHorizontalBar->GetWindow()->GetID())
    {
        const Sint32 w = HTMLWinWidth(view);
        view.left = mHorizontalBar->GetValue();
        view.right = view.left + w;
    }
    else
        return false;
    Invalidate();
    return true;
}

// The picture is remembered even while no such bar exists; CreateScrollBars applies it when one is
// made. An existing bar gets it at once.
bool cKWHTMLWindow::SetBarImage(bool vertical, cIKWBitmap* image, const KWRect& rect)
{
    (vertical ? mVerticalBarImage : mHorizontalBarImage) = image;
    (vertical ? mVerticalBarImageRect : mHorizontalBarImageRect) = rect;
    if (cIKWWinScrollbar* bar = (vertical ? mVerticalBar : mHorizontalBar).get())
    {
        const bool whole = rect.right <= rect.left || rect.bottom <= rect.top;
        bar->SetImage(whole ? nullptr : &rect, image, 0);
    }
    return true;
}

bool cKWHTMLWindow::GetBarImage(bool vertical, cIKWBitmap*& image, KWRect& rect) const
{
    image = (vertical ? mVerticalBarImage : mHorizontalBarImage).get();
    rect = vertical ? mVerticalBarImageRect : mHorizontalBarImageRect;
    return image != nullptr;
}

// Drawing.

bool cKWHTMLWindow::OnDraw()
{
    // The draw may come before the posted message is handled, so waiting pages and pictures are
    // taken in first; the state and the document are read only after that.
    TakeArrival();
    if (mDocument)
        mDocument->TakeImageArrivals();
    cIKWBitmap* surface = GetDrawSurface();
    mContext.surface = surface;
    if (!surface || mState != kKWHTMLStateLoaded)
        return true;
    // The window's place on the surface it draws on. A surface drawn through a context measures
    // from the context's origin, which the window tree puts at this window's corner: without
    // taking it off, a page placed inside its parent was drawn its own offset further in.
    KWRect whole = GetDrawRect();
    cIKWContextBitmap* drawn = nullptr;
    if (KWQuery(surface, kKWContextBitmapIID, &drawn) && drawn)
    {
        if (const cIKW2DDrawContext* context = drawn->GetDrawContext())
        {
            KWPoint origin;
            context->GetOrigin(origin);
            // A draw rectangle starting at 120 with the context's origin at 100 becomes 20 on the
            // surface.
            whole = KWRect{whole.left - origin.x, whole.top - origin.y, whole.right - origin.x,
                           whole.bottom - origin.y};
        }
        drawn->Release();
    }
    cKWHTMLBodyElement* root = mDocument ? mDocument->GetRoot() : nullptr;
    const auto fillBackground = [&]()
    {
        if (!HasOption(kKWHTMLOptionFillBackground))
            return;
        const cHTMLWinBracket bracket(surface, kHTMLWinDrawFills);
        if (bracket.IsOpen())
            surface->FillRect(mContext.fillColour, &whole, nullptr);
    };
    if (!root)
    {
        fillBackground();
        return true;
    }
    // Catches a change of size or margins that no earlier call took up. It must precede
    // EnsureLaidOut, which would otherwise keep the old layout.
    if (ComputeArea())
        mDocument->SetLaidOut(false);
    // The page's own colour replaces the window's before the background is filled.
    if (root->backgroundColour)
        mContext.fillColour = *root->backgroundColour;
    if (!root->backgroundImage)
        fillBackground();
    else
    {
        const cHTMLWinBracket bracket(surface, kHTMLWinDrawPictures);
        cIKWBitmap* picture = root->backgroundImage.get();
        const Sint32 ph = static_cast<Sint32>(picture->GetHeight());
        if (bracket.IsOpen() && ph > 0)
        {
            KWRect source;
            picture->GetBounds(source);
            // The offset follows the scroll position within one picture height: with 100 high and
            // the view at 250, it is 100 - 50 = 50. The second remainder is for a negative top, as
            // % keeps the sign in C++: -30 counts as 70 and gives 30. A fixed background ignores
            // scrolling.
            const Sint32 offsetY =
                root->fixedBackground ? 0 : ph - ((mContext.view.top % ph) + ph) % ph;
            KWDrawTiled(surface, picture, &source, &whole, 0, offsetY, nullptr);
        }
    }
    if (HasOption(kKWHTMLOptionFrame))
    {
        const cHTMLWinBracket bracket(surface, kHTMLWinDrawOutlines);
        if (bracket.IsOpen())
            KWDrawRectOutline(surface, whole, mFrameColour, 1);
    }
    // The document area on the surface; layouts keep document coordinates whatever it is.
    mContext.area = KWRect{mArea.left + whole.left, mArea.top + whole.top, mArea.right + whole.left,
                           mArea.bottom + whole.top};
    EnsureLaidOut();
    // Drawing uses the same line and margin state as layout, so it must start clean too, whether
    // or not a layout has just run.
    mContext.pending.clear();
    mContext.leftStack.clear();
    mContext.rightStack.clear();
    mContext.Reset();
    root->Draw(mContext);
    // Back to window coordinates: the surface offset holds for this draw alone, while mouse
    // handling and layouts outside a draw use the same context.
    mContext.area = mArea;
    return true;
}
