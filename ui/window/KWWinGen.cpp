/*
 * Implements a framed window with optional title bar, side bar, dividers and background image,
 * whose behaviour a separately attached handler can steer. Messages pass through DoWinMsg to the
 * handler and then, unless it consumed them, to the base window; mouse messages reach both. The
 * gen part is a second interface on the same object and works directly on the window's state. The
 * client rectangle depends on the gutters and bars, so it is worked out again after a bar or the
 * size changes, and the handler is then asked for limits and told the layout.
 */
#include "ui/window/KWWinGen.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWTickMessageServer.h"
#include "framework/cIKWWinMsgTarget.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinGenTitleBar.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr Uint32 kGenKeyEscape = 0x1b;
constexpr Uint32 kGenKeyF4 = 0x73;
constexpr Sint32 kGenNoLimit = 0x7fffffff;
// The close notification of a button, and the second sender that closes.
constexpr Uint32 kGenBtnClicked = 0x287259f6;
constexpr Uint32 kGenCloseAltID = 0x42b7c356;

// Holds a 64-bit result at the ends of the Sint32 range, so an overflowing edge stays at the
// border instead of changing sign.
Sint32 GenClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// Message words carry plain addresses, so the object must live until the message has been handled.
// Locals are passed this way through _SendHandler alone, which returns before they go out of
// scope.
template <typename T>
std::uintptr_t GenWord(T* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

// No reference is taken here for the caller.
cIKWUnknown* KWWinGen::Create()
{
    auto* window = new KWWinGen();
    return static_cast<cIKWWinGen*>(window->GetGenInterface());
}

KWWinGen::KWWinGen()
{
    _Construct();
}

KWWinGen::KWWinGen(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    _Construct();
}

// There is no title bar yet, so these calls just set bits; _CreateTitleBar hands the button bits
// to the bar later.
void KWWinGen::_Construct()
{
    mPart.SetGenFlag(kKWWinGenFlagCloseVisible, true);
    mPart.SetGenFlag(kKWWinGenFlagDefaultKeys, true);
    mPart.SetGenFlag(kKWWinGenFlagMoveable, true);
}

// Shut down here, while the members of this class still exist: once the base destructor runs, a
// virtual call no longer reaches this class.
KWWinGen::~KWWinGen()
{
    Shutdown();
}

// The interface lives in a member object, but the reference is counted on the window, which must
// outlive it.
bool KWWinGen::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinGenIID)
        return KWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWinGen*>(&mPart);
    AddRef();
    return true;
}

// Offers a message to the handler in two forms: the record first, and the separate fields when the
// record was not consumed. Without a handler the answer is false, which callers read as not
// handled, so their default behaviour applies.
bool KWWinGen::_SendHandler(Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                            std::uintptr_t word3)
{
    // The handler may detach itself while it runs.
    cKWRefPtr<cIKWWinGenHandler> handler = mpHandler;
    if (!handler)
        return false;
    KWWinMsg msg{type, word1, word2, word3};
    return handler->HandleMsg(&mPart, &msg) ||
           handler->HandleMsgFields(&mPart, type, word1, word2, word3);
}

// Setting the same handler again sends nothing. Otherwise the old one hears of its detachment
// while it is still attached, and the new one gets its two messages once it is in place. Null just
// detaches.
bool KWWinGen::SetMsgHandler(cIKWWinGenHandler* handler)
{
    if (handler == mpHandler.get())
        return true;
    if (mpHandler)
    {
        _SendHandler(kKWWinGenMsgDetached);
        mpHandler.Reset();
    }
    mpHandler = handler;
    if (handler)
    {
        _SendHandler(kKWWinGenMsgAttached);
        _SendHandler(kKWWinGenMsgAttachedLate);
    }
    return true;
}

// Returns a borrowed pointer, good for as long as the window lives. The caller must see to it that
// the window is already referenced, because the Release below would destroy one whose count
// started at 0.
cIKWWinMsgTarget* KWWinGen::_NotificationTarget()
{
    cIKWWinMsgTarget* target = nullptr;
    if (!KWWin::QueryInterface(kKWWinMsgTargetIID, reinterpret_cast<void**>(&target)))
        return nullptr;
    // The window keeps itself; the server's own reference is its business.
    target->Release();
    return target;
}

// Life

bool KWWinGen::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    // An image set before Init is kept; the builder's background is just the default.
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!mpImage && builder)
        if (cIKWBitmap* image = builder->GetImage(kKWImageWindowBackground))
            mPart.SetImageAndBltType(kKWWinGenBltTiled, image);
    // The title bar must exist before the client rectangle is computed, as its bottom edge is part
    // of the sum.
    if (!(mGenFlags & kKWWinGenFlagNoTitleBar))
        _CreateTitleBar();
    LayoutFrameChildren();
    ComputeClientRect(GetWidth(), GetHeight(), mClientRect);
    // Signs up for the record that DoWinMsg answers by checking the size again.
    cKWRefPtr<cIKWTickMessageServer> server;
    if (KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, server))
        if (cIKWWinMsgTarget* target = _NotificationTarget())
            server->AddTarget(target, kKWWinGenMsgAttachedLate);
    // Takes the mouse away from whichever window holds it, so that a drag going on elsewhere does
    // not keep the new window from getting the mouse.
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->SetCapture(nullptr);
    // Init fails when a handler is present and does not consume the init message; a window without
    // a handler carries on.
    SetFocus();
    if (mpHandler && !_SendHandler(kKWWinGenMsgInit))
        return false;
    UpdateSize();
    return true;
}

bool KWWinGen::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Detaching the handler or leaving the message server may drop the last outside reference, so
    // the window holds itself until the base has shut down.
    cKWRefPtr<cIKWWin> self(this);
    Hide();
    cKWRefPtr<cIKWTickMessageServer> server;
    if (KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, server))
        if (cIKWWinMsgTarget* target = _NotificationTarget())
            server->RemoveTarget(target, kKWWinGenMsgAttachedLate);
    _RemoveTitleBar();
    mpImage.Reset();
    // The handler gets the shutdown message and then, from SetMsgHandler, the detach message. The
    // named objects are cleared after both, so it can still look them up while it cleans up.
    if (mpHandler)
        _SendHandler(kKWWinGenMsgShutdown);
    SetMsgHandler(nullptr);
    mNamedObjects.clear();
    return KWWin::Shutdown();
}

// Builds the bar, passes on the state the window has gathered so far (button bits, caption,
// colours), and then adapts the window to it. An existing bar is left as it is and counts as
// success.
bool KWWinGen::_CreateTitleBar()
{
    if (mpTitleBar)
        return true;
    cKWRefPtr<KWWinGenTitleBar> bar(new KWWinGenTitleBar(GetWinMgr(), GetWinMgrContext()));
    bar->SetID(kKWWinGenTitleBarID);
    bar->MoveTo(mGutterX, mGutterY);
    bar->SetFlag(kKWWinFlagSortable, false);
    // Two views of one window: the counted base pointer keeps it alive, and mpTitle gives access
    // to the title bar's own methods. They are set and cleared together.
    mpTitleBar = static_cast<cIKWWin*>(bar.get());
    mpTitle = bar.get();
    // The title bar takes the button bits over.
    for (Uint32 mask :
         {kKWWinGenFlagCloseVisible, kKWWinGenFlagGoBackVisible, kKWWinGenFlagMinMaxVisible,
          kKWWinGenFlagCloseDisabled, kKWWinGenFlagGoBackDisabled, kKWWinGenFlagMinMaxDisabled})
        mPart.SetGenFlag(mask, (mGenFlags & mask) != 0);
    cIKWWinFlatRect* flat = bar->GetFlatRectInterface();
    flat->SetStyle(0xf);
    flat->SetFitMode(5);
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
    {
        bar->SetFillColorNative(builder->GetColor(kKWColorWindowBar));
        flat->SetAllEdgeColorsPixel(builder->GetColor(kKWColorWindowBarEdge) & 0xffff);
    }
    // A refused child leaves the window without a bar, just as before the call.
    if (!AddChild(bar.get()))
    {
        mpTitleBar.Reset();
        mpTitle = nullptr;
        return false;
    }
    bar->SetCaption(GetCaption());
    flat->FitToRect({mGutterX, mGutterY, GenClamp(Sint64(GetWidth()) - mGutterX),
                     GenClamp(Sint64(GetHeight()) - mGutterY)});
    Sint32 minWidth = 0;
    Sint32 minHeight = 0;
    bar->GetMinSize(minWidth, minHeight);
    // The smallest window holds the smallest bar with a gutter on both sides: a bar of 60 by 20
    // with gutters of 4 gives 68 by 28. SetArea enforces these values, and a window that is
    // already smaller grows at once.
    mMinWidth = GenClamp(Sint64(minWidth) + 2 * Sint64(mGutterX));
    mMinHeight = GenClamp(Sint64(minHeight) + 2 * Sint64(mGutterY));
    if (GetWidth() < mMinWidth || GetHeight() < mMinHeight)
        SetSize(std::max(GetWidth(), mMinWidth), std::max(GetHeight(), mMinHeight));
    // A side bar made earlier now has to begin under the title bar. It counts as sortable just for
    // the reordering, and its top lies one pixel above the bar's bottom (23 for a bottom of 24),
    // so that the two edges overlap.
    if (cIKWWin* side = GetChildByID(kKWWinGenSideBarID))
    {
        side->SetFlag(kKWWinFlagSortable, true);
        BringChildToFront(side);
        side->SetFlag(kKWWinFlagSortable, false);
        side->SetArea(mGutterX, GenClamp(Sint64(bar->GetBottom()) - 1), mGutterX + 8,
                      GenClamp(Sint64(GetHeight()) - mGutterY));
    }
    return true;
}

// Also runs without a bar, to set the minimum size back to the bare gutters and let a side bar
// reach up to the top gutter.
void KWWinGen::_RemoveTitleBar()
{
    if (mpTitleBar)
    {
        // The counted pointer keeps the bar alive after it has left the child list, so it can
        // still be shut down.
        RemoveChild(mpTitleBar.get());
        mpTitleBar->Shutdown();
        mpTitleBar.Reset();
        mpTitle = nullptr;
    }
    mMinWidth = 2 * mGutterX;
    mMinHeight = 2 * mGutterY;
    if (cIKWWin* side = GetChildByID(kKWWinGenSideBarID))
        side->SetArea(mGutterX, mGutterY, mGutterX + 8, GenClamp(Sint64(GetHeight()) - mGutterY));
}

// Messages

bool KWWinGen::DoWinMsg(const KWWinMsg& msg)
{
    // The record names its window by id in the first word, and a window with another id refuses
    // it. It goes neither to the handler nor to the base.
    if (msg.type == kKWWinGenMsgAttachedLate)
    {
        if (msg.word1 != GetID())
            return false;
        UpdateSize();
        return true;
    }
    // This relies on the mouse message types forming one unbroken range of numbers; a type placed
    // between these two is treated as a mouse message. The handler's answer is ignored here.
    if (msg.type >= kKWWinMsgLButtonDown && msg.type <= kKWWinMsgMouseWheel)
    {
        // The handler sees the mouse, but the frame still moves and sizes.
        _SendHandler(msg.type, msg.word1, msg.word2, msg.word3);
        return KWWin::DoWinMsg(msg);
    }
    if (_SendHandler(msg.type, msg.word1, msg.word2, msg.word3))
        return true;
    return KWWin::DoWinMsg(msg);
}

// Converts its own copies of the coordinates and asks ContainsPoint, so the handler's hit test
// decides for screen points as well.
bool KWWinGen::ContainsScreenPoint(Sint32 x, Sint32 y)
{
    ScreenToWindow(x, y);
    return ContainsPoint(x, y);
}

bool KWWinGen::ContainsPoint(Sint32 x, Sint32 y)
{
    if (mpHandler)
    {
        Uint8 answer = 0;
        // Packs x into the upper and y into the lower 16 bits: 3 and 5 give 0x00030005, and a y of
        // -1 arrives as 0xffff. The answer byte counts only when the handler reports the message
        // as handled.
        const std::uintptr_t packed = (std::uintptr_t(Uint32(x) << 16)) | (Uint32(y) & 0xffff);
        if (_SendHandler(kKWWinGenMsgHitTest, packed, GenWord(&answer)))
            return answer != 0;
    }
    return KWWin::ContainsPoint(x, y);
}

// A caption set before the title bar exists is not lost, since _CreateTitleBar copies it over.
void KWWinGen::SetCaption(const cIKWString& text)
{
    KWWin::SetCaption(text);
    if (mpTitleBar)
        mpTitleBar->SetCaption(text);
}

// While the mouse is over a moving or sizing zone the zone's cursor stays. The new one is
// remembered, and _SetZoneCursor shows it when the mouse returns to zone 0.
void KWWinGen::SetGenCursor(cIKWCursor* cursor, bool applyNow)
{
    mpOwnCursor = cursor;
    if (mHoverMode == 0)
        KWWin::SetCursor(cursor, applyNow);
}

bool KWWinGen::OnNotification(Uint32 code, Uint32 senderId)
{
    if (code == kGenBtnClicked && (senderId == kKWWinGenCloseID || senderId == kGenCloseAltID))
        return Close(senderId);
    return false;
}

bool KWWinGen::Close(Uint32 id)
{
    // A modal window ends its run with the id, and goes as well: a caller that only waited for
    // the run would leave it standing where no click reaches it any more.
    if (GetFlag(kKWWinFlagModal))
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->EndModal(this, static_cast<Sint32>(id));
    // Posted rather than sent, so that the window is not destroyed while one of its own handlers,
    // such as OnKeyDown, is still running.
    PostWinMsg(GetParent(), {kKWWinMsgDestroyWindow, GenWord(static_cast<cIKWWin*>(this)), 0, 0});
    return true;
}

// Escape or Alt+F4 closes with the same id as the close button, if the default keys are on. Other
// keys go to the notify target, except in a modal window, which keeps them from reaching the
// windows behind it.
bool KWWinGen::OnKeyDown(Uint32 key, Uint32 flags)
{
    if ((mGenFlags & kKWWinGenFlagDefaultKeys) &&
        (key == kGenKeyEscape || (key == kGenKeyF4 && (flags & kKWWinModAlt))))
        return Close(kKWWinGenCloseID);
    if (GetFlag(kKWWinFlagModal))
        return false;
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool KWWinGen::OnKeyUp(Uint32 key, Uint32 flags)
{
    if (GetFlag(kKWWinFlagModal))
        return false;
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

// Frame: client rect and size limits

void KWWinGen::ComputeClientRect(Sint32 width, Sint32 height, KWRect& out)
{
    // With gutters of 4, a side bar and a title bar ending at 24, a window of 200 by 100 gets left
    // 4 + 4 + 8 = 16, top 4 + 24 = 28, right 196 and bottom 96. The result is relative to the
    // window's own corner.
    Sint64 left = mGutterX;
    if (mGenFlags & kKWWinGenFlagSideBar)
        left += Sint64(mGutterX) + 8;
    Sint64 top = mGutterY;
    if (mpTitleBar)
        top += mpTitleBar->GetBottom();
    // A window smaller than its frame gets an empty client rect, never a negative one.
    const Sint64 right = std::max<Sint64>(Sint64(width) - mGutterX, left);
    const Sint64 bottom = std::max<Sint64>(Sint64(height) - mGutterY, top);
    out = {GenClamp(left), GenClamp(top), GenClamp(right), GenClamp(bottom)};
}

// The reverse of ComputeClientRect, and the two must change together. The title bar starts one
// gutter down, so its height and two gutters come off the top: 28 - 8 - 20 = 0 for a bar 20 high
// with gutters of 4.
void KWWinGen::WindowRectFromClient(const KWRect& client, KWRect& out)
{
    Sint64 left = Sint64(client.left) - mGutterX;
    if (mGenFlags & kKWWinGenFlagSideBar)
        left -= Sint64(mGutterX) + 8;
    Sint64 top = Sint64(client.top) - mGutterY;
    if (mpTitleBar)
        top = Sint64(client.top) - 2 * Sint64(mGutterY) - mpTitleBar->GetHeight();
    out = {GenClamp(left), GenClamp(top), GenClamp(Sint64(client.right) + mGutterX),
           GenClamp(Sint64(client.bottom) + mGutterY)};
}

// Takes and returns window sizes, while the handler's limits apply to the client area. With
// gutters of 4 and no bars, a width of 108 has a client width of 100; a minimum of 150 raises
// that, and the window comes out 158 wide.
void KWWinGen::_ApplySizeLimits(Sint64& width, Sint64& height)
{
    KWRect client{};
    ComputeClientRect(GenClamp(width), GenClamp(height), client);
    // Minimum width and height, then maximum width and height. The handler overwrites what it
    // wants to restrict; what it leaves alone restricts nothing.
    Sint32 limits[4] = {0, 0, kGenNoLimit, kGenNoLimit};
    if (!_SendHandler(kKWWinGenMsgSizeQuery, GenWord(limits), GenWord(&client)))
        return;
    const Sint64 clientWidth = Sint64(client.right) - client.left;
    const Sint64 clientHeight = Sint64(client.bottom) - client.top;
    if (clientWidth < limits[0])
        client.right = GenClamp(Sint64(client.left) + limits[0]);
    else if (clientWidth > limits[2])
        client.right = GenClamp(Sint64(client.left) + limits[2]);
    if (clientHeight < limits[1])
        client.bottom = GenClamp(Sint64(client.top) + limits[1]);
    else if (clientHeight > limits[3])
        client.bottom = GenClamp(Sint64(client.top) + limits[3]);
    // Even when no limit was crossed the size is rebuilt from the client rectangle, so a window
    // narrower than its frame grows to it: 5 wide with gutters of 4 becomes 8.
    KWRect window{};
    WindowRectFromClient(client, window);
    width = Sint64(window.right) - window.left;
    height = Sint64(window.bottom) - window.top;
}

// Checks the present size against the handler's limits. A size that breaks them is corrected
// through SetSize, and this method then sends no layout message itself. One that fits sends the
// layout as it stands. False means there is no handler.
bool KWWinGen::UpdateSize()
{
    if (!mpHandler)
        return false;
    Sint64 width = GetWidth();
    Sint64 height = GetHeight();
    _ApplySizeLimits(width, height);
    if (width != GetWidth() || height != GetHeight())
    {
        SetSize(GenClamp(width), GenClamp(height));
        return true;
    }
    KWRect area{};
    GetArea(area);
    _SendHandler(kKWWinGenMsgLayout, GenWord(&mClientRect), GenWord(&area));
    return true;
}

void KWWinGen::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // The top-left corner stays put and a size that is too small grows to the right and down: with
    // a minimum width of 68, a request from 10 to 40 ends at 78.
    Sint64 width = std::max<Sint64>(Sint64(right) - left, mMinWidth);
    Sint64 height = std::max<Sint64>(Sint64(bottom) - top, mMinHeight);
    KWRect area{};
    GetArea(area);
    // A plain move leaves the client rectangle valid, because it is relative to the window, so
    // limits and bars are not worked out again.
    if (width == GetWidth() && height == GetHeight())
    {
        KWWin::SetArea(left, top, GenClamp(left + width), GenClamp(top + height));
        if (mpHandler)
            _SendHandler(kKWWinGenMsgLayout, GenWord(&mClientRect), GenWord(GetAreaRef()));
        return;
    }
    // The handler's limits come after the window's own minimum and have the last word; after them
    // the size is merely kept from going negative.
    if (mpHandler)
        _ApplySizeLimits(width, height);
    width = std::max<Sint64>(width, 0);
    height = std::max<Sint64>(height, 0);
    KWWin::SetArea(left, top, GenClamp(left + width), GenClamp(top + height));
    // The bars are fitted first, because the client rectangle is measured from the title bar's new
    // bottom edge. The handler hears of the layout last, when both are up to date.
    LayoutFrameChildren();
    ComputeClientRect(GetWidth(), GetHeight(), mClientRect);
    if (mpHandler)
        _SendHandler(kKWWinGenMsgLayout, GenWord(&mClientRect), GenWord(GetAreaRef()));
}

void KWWinGen::GetMinSize(Sint32& width, Sint32& height) const
{
    width = mMinWidth;
    height = mMinHeight;
}

// Fits the flat-rectangle children to the frame inside the gutters. The callback captures nothing,
// so the frame travels through the context pointer and is read back as const.
void KWWinGen::LayoutFrameChildren()
{
    const KWRect frame{mGutterX, mGutterY, GenClamp(Sint64(GetWidth()) - mGutterX),
                       GenClamp(Sint64(GetHeight()) - mGutterY)};
    EnumChildren(
        kKWWinFlatRectIID,
        [](cIKWWin*, Uint32, void* child, void* context) {
            return static_cast<cIKWWinFlatRect*>(child)->FitToRect(
                *static_cast<const KWRect*>(context));
        },
        const_cast<KWRect*>(&frame));
}

// Frame: bars

bool KWWinGen::cGenPart::AddFlatRect(Uint32 id, Uint8 style, Uint8 edges, const KWRect& area)
{
    // Ids stay unique among the bars, because later lookups, such as the one in RemoveSideBar,
    // find them by id alone.
    if (mGen.GetChildByID(id))
        return false;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinFlatRect> bar;
    if (!com || !com->GetClassObject(kKWWinFlatRectCID, kKWWinFlatRectIID, bar.AsPPVoid()) || !bar)
        return true;
    cKWRefPtr<cIKWWin> window;
    if (!bar->QueryInterface(kKWWinIID, window.AsPPVoid()))
        return true;
    window->SetID(id);
    window->SetAreaRect(area);
    window->SetFlag(kKWWinFlagSortable, false);
    // The bar's style is how it follows the frame; its edges are the flat rectangle's style.
    bar->SetFitMode(style);
    bar->SetStyle(edges);
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
    {
        window->SetFillColorNative(builder->GetColor(kKWColorWindowBar));
        bar->SetAllEdgeColorsPixel(builder->GetColor(kKWColorWindowBarEdge) & 0xffff);
    }
    // A bar the window refuses would belong to nobody, so it is handed over for destruction.
    if (!mGen.AddChild(window.get()))
    {
        mGen.DestroyWindow(window.get());
        return false;
    }
    return true;
}

// The divider is 8 pixels high and overlaps what lies to its left by one pixel. With a gutter of 4
// a side bar covers 4 to 12 and the divider starts at 11; without a side bar it starts at 3, one
// pixel inside the gutter.
bool KWWinGen::cGenPart::AddDivider(Uint32 id, Sint32 y)
{
    const Sint64 left = (mGen.mGenFlags & kKWWinGenFlagSideBar) ? Sint64(mGen.mGutterX) + 7
                                                                : Sint64(mGen.mGutterX) - 1;
    return AddFlatRect(id, 3, 0xe,
                       {GenClamp(left), y, GenClamp(Sint64(mGen.GetWidth()) - mGen.mGutterX),
                        GenClamp(Sint64(y) + 8)});
}

bool KWWinGen::CreateSideBar()
{
    if (GetChildByID(kKWWinGenSideBarID))
        return true;
    const Sint64 top = mpTitleBar ? Sint64(mpTitleBar->GetBottom()) - 1 : mGutterY;
    mPart.AddFlatRect(
        kKWWinGenSideBarID, 4, 0xd,
        {mGutterX, GenClamp(top), mGutterX + 8, GenClamp(Sint64(GetHeight()) - mGutterY)});
    // The side bar is looked up by id because AddFlatRect gives back no pointer, and either bar
    // may be missing. The title bar is sent back second, which leaves it rearmost with the side
    // bar just in front of it. Both are sortable for the length of the move alone.
    for (cIKWWin* child : {GetChildByID(kKWWinGenSideBarID), mpTitleBar.get()})
        if (child)
        {
            child->SetFlag(kKWWinFlagSortable, true);
            child->SendToBack();
            child->SetFlag(kKWWinFlagSortable, false);
        }
    return true;
}

bool KWWinGen::RemoveSideBar()
{
    if (cIKWWin* side = GetChildByID(kKWWinGenSideBarID))
        return DestroyWindow(side);
    return true;
}

bool KWWinGen::cGenPart::DestroyChildByID(Uint32 id)
{
    cIKWWin* child = mGen.GetChildByID(id);
    return child && mGen.DestroyWindow(child);
}

// Frame: moving and sizing

Uint32 KWWinGen::HitTestFrame(Sint32 x, Sint32 y)
{
    // Returns what a press at this point of the window would drag: 0 nothing, 1 the whole window,
    // 2 to 5 the left, right, top and bottom edge, 6 to 9 the top-left, top-right, bottom-left and
    // bottom-right corner. OnMouseMove and the cursor table depend on these numbers.
    const Sint64 gx = mGutterX;
    const Sint64 gy = mGutterY;
    const Sint64 w = GetWidth();
    const Sint64 h = GetHeight();
    const bool inClient = x >= mClientRect.left && x <= mClientRect.right && y >= mClientRect.top &&
                          y <= mClientRect.bottom;
    // Moving is decided before sizing. With a title bar the bar is the handle; without one the
    // whole border is, so a moveable window without a title bar does not reach the sizing zones.
    if (mGenFlags & kKWWinGenFlagMoveable)
    {
        if (mpTitleBar)
        {
            KWRect bar{};
            mpTitleBar->GetArea(bar);
            if (x >= bar.left && x < bar.right && y >= bar.top && y < bar.bottom)
                return 1;
        }
        else if (!inClient)
            return 1;
    }
    if (inClient || !(mGenFlags & kKWWinGenFlagSizeable))
        return 0;
    // With a width of 200 and a gutter of 4, x = 3 is on the left edge and x = 197 on the right.
    // Corners are tested before edges, as a corner point meets both conditions.
    const bool left = x < gx;
    const bool right = x > w - gx;
    const bool top = y < gy;
    const bool bottom = y > h - gy;
    if (top && left)
        return 6;
    if (top && right)
        return 7;
    if (bottom && left)
        return 8;
    if (bottom && right)
        return 9;
    if (left)
        return 2;
    if (right)
        return 3;
    if (top)
        return 4;
    if (bottom)
        return 5;
    return 0;
}

// Starts a drag when the point lies in a zone. The press counts as handled in either case.
bool KWWinGen::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    mDragMode = HitTestFrame(x, y);
    if (mDragMode == 0)
        return true;
    // A refused capture cancels the drag before it starts.
    if (!CaptureMouse())
        mDragMode = 0;
    else
    {
        mAnchorX = x;
        mAnchorY = y;
        SetDragAnchor(x, y);
    }
    return true;
}

bool KWWinGen::OnMouseUpL(Sint32, Sint32, Uint32)
{
    if (mDragMode == 0)
        return false;
    mDragMode = 0;
    ReleaseMouseCapture();
    return true;
}

// Without a drag this just chooses the cursor, and that only for a window that can be both moved
// and sized. During a drag the distance from the anchor is applied to the edges the zone moves.
bool KWWinGen::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (mDragMode == 0)
    {
        if ((mGenFlags & kKWWinGenFlagMoveable) && (mGenFlags & kKWWinGenFlagSizeable))
            _SetZoneCursor(HitTestFrame(x, y));
        return true;
    }
    const Sint64 dx = Sint64(x) - mAnchorX;
    const Sint64 dy = Sint64(y) - mAnchorY;
    KWRect area{};
    GetArea(area);
    Sint64 l = area.left, t = area.top, r = area.right, b = area.bottom;
    // The mouse position is relative to the window's corner. When the left or top edge moves, the
    // corner follows the mouse and the anchor stays right. When the right or bottom edge moves,
    // the corner stands still and the anchor must advance: dragging from 197 to 207 widens by 10
    // and sets the anchor to 207, otherwise the next move would add the same 10 again.
    Sint64 ax = mAnchorX, ay = mAnchorY;
    switch (mDragMode)
    {
        case 1:
            l += dx;
            r += dx;
            t += dy;
            b += dy;
            break;
        case 2:
            l += dx;
            break;
        case 3:
            r += dx;
            ax += dx;
            break;
        case 4:
            t += dy;
            break;
        case 5:
            b += dy;
            ay += dy;
            break;
        case 6:
            l += dx;
            t += dy;
            break;
        case 7:
            t += dy;
            r += dx;
            ax += dx;
            break;
        case 8:
            l += dx;
            b += dy;
            ay += dy;
            break;
        case 9:
            r += dx;
            b += dy;
            ax += dx;
            ay += dy;
            break;
    }
    mAnchorX = GenClamp(ax);
    mAnchorY = GenClamp(ay);
    SetDragAnchor(mAnchorX, mAnchorY);
    SetAreaRect({GenClamp(l), GenClamp(t), GenClamp(r), GenClamp(b)});
    if (mDragMode == 1)
        InvalidateParents();
    else
        Invalidate();
    return true;
}

// Does nothing while the mouse stays in one zone. Without a cursor manager the zone is not
// recorded either, so the cursor is tried again on a later move.
void KWWinGen::_SetZoneCursor(Uint32 zone)
{
    cIKWWinMgr* manager = GetWinMgr();
    cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr;
    if (zone == mHoverMode || !cursors)
        return;
    mHoverMode = zone;
    if (zone == 0 && mpOwnCursor)
    {
        KWWin::SetCursor(mpOwnCursor, true);
        return;
    }
    // Indexed by the zones of HitTestFrame; opposite edges and opposite corners share a cursor.
    // Zone 0 gets here just when the window has no cursor of its own. A missing cursor other than
    // number 1 is replaced by 0x11, and if that is missing too the present cursor stays.
    static const Uint32 kZoneCursor[10] = {1, 1, 10, 10, 8, 8, 9, 7, 7, 9};
    const Uint32 id = kZoneCursor[zone < 10 ? zone : 0];
    cIKWCursor* cursor = cursors->FindCursor(id);
    if (!cursor && id != 1)
        cursor = cursors->FindCursor(0x11);
    if (cursor)
        KWWin::SetCursor(cursor, true);
}

// Drawing

bool KWWinGen::OnDraw()
{
    // A window that does not paint sends the handler no drawing messages either.
    if (mGenFlags & kKWWinGenFlagNoPaint)
        return true;
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect& place = GetDrawRect();
    // The context's origin is the window's corner.
    const KWRect r{0, 0, GenClamp(Sint64(place.right) - place.left),
                   GenClamp(Sint64(place.bottom) - place.top)};
    const bool fill = !(mGenFlags & kKWWinGenFlagNoFill);
    const bool outline = !(mGenFlags & kKWWinGenFlagNoOutline);
    // A handler that consumes this message has painted the window itself, and the default painting
    // is left out.
    if (!_SendHandler(kKWWinGenMsgPreDraw, GenWord(&place)) && context)
    {
        if (!mpImage)
        {
            if (fill && !outline)
            {
                context->SetColor(GetFillColorWord());
                context->FillRect(r);
            }
            else if (fill)
                KWDrawBevelBox(context, &r, GetFillColorWord() & 0xffffff, true, 0);
            else if (outline)
                KWDrawFrame3D(context, &r, 0xffffffff, 0xff000000);
        }
        else
        {
            // A bltType that matches none of the three modes paints no background, though the
            // outline may still be drawn.
            const KWRect source = *mpImage->GetBoundsRef();
            const Sint64 sw = Sint64(source.right) - source.left;
            const Sint64 sh = Sint64(source.bottom) - source.top;
            if (fill && mBltType == kKWWinGenBltTiled)
                context->DrawBitmapTiled(mpImage.get(), source, r, 0, 0);
            else if (fill && mBltType == kKWWinGenBltNormal)
                context->DrawBitmap(mpImage.get(), source, r);
            else if (fill && mBltType == kKWWinGenBltEdge)
            {
                // An image too small for three cells each way is drawn as it is.
                if (sw >= 3 && sh >= 3)
                {
                    // The cell is a third of the image, rounded down: an image 50 wide has cells
                    // of 16, and its last two columns are not used.
                    const KWRect corner{source.left, source.top, GenClamp(source.left + sw / 3),
                                        GenClamp(source.top + sh / 3)};
                    KWDrawImageNineGrid(context, mpImage.get(), &corner, &r, true);
                }
                else
                    context->DrawBitmap(mpImage.get(), source, {0, 0, GenClamp(sw), GenClamp(sh)});
            }
            if (outline)
                KWDrawFrame3D(context, &r, 0xffffffff, 0xff000000);
        }
    }
    // Sent whether the handler, the window or nobody did the painting, so a handler can draw over
    // the finished background.
    _SendHandler(kKWWinGenMsgDrawn, GenWord(&place));
    _SendHandler(kKWWinGenMsgDrawnLate, GenWord(&place));
    return true;
}

// The generic interface

bool KWWinGen::cGenPart::SetGenFlag(Uint32 mask, bool on)
{
    // The stored bits accept a combined mask, but the comparisons below look for exactly one flag.
    // Two flags in one call are both stored, yet neither reaches the title bar's buttons nor
    // creates or removes a bar, so flags with such effects must be set one at a time.
    mGen.mGenFlags = on ? mGen.mGenFlags | mask : mGen.mGenFlags & ~mask;
    // The title bar's own bits for the generic window's button bits.
    static const Uint32 kTitleBits[][2] = {
        {kKWWinGenFlagCloseVisible, kKWTitleBarCloseVisible},
        {kKWWinGenFlagGoBackVisible, kKWTitleBarGoBackVisible},
        {kKWWinGenFlagMinMaxVisible, kKWTitleBarMinMaxVisible},
        {kKWWinGenFlagCloseDisabled, kKWTitleBarCloseDisabled},
        {kKWWinGenFlagGoBackDisabled, kKWTitleBarGoBackDisabled},
        {kKWWinGenFlagMinMaxDisabled, kKWTitleBarMinMaxDisabled},
    };
    if (mGen.mpTitle)
        for (const auto& bits : kTitleBits)
            if (mask == bits[0])
                mGen.mpTitle->SetButtonFlag(bits[1], on);
    if (mask == kKWWinGenFlagNoTitleBar || mask == kKWWinGenFlagSideBar)
    {
        if (mask == kKWWinGenFlagNoTitleBar)
        {
            if (on)
                mGen._RemoveTitleBar();
            else
                mGen._CreateTitleBar();
        }
        else if (on)
            mGen.CreateSideBar();
        else
            mGen.RemoveSideBar();
        // Adding or removing a bar shifts the client area even when the window keeps its size, so
        // it is measured again before the handler is asked and told.
        mGen.ComputeClientRect(mGen.GetWidth(), mGen.GetHeight(), mGen.mClientRect);
        mGen.UpdateSize();
    }
    return true;
}

bool KWWinGen::cGenPart::SetMsgHandler(cIKWWinGenHandler* handler)
{
    return mGen.SetMsgHandler(handler);
}

bool KWWinGen::cGenPart::QueryMsgHandler(Uint32 iid, void** out)
{
    return mGen.mpHandler && mGen.mpHandler->QueryInterface(iid, out);
}

bool KWWinGen::cGenPart::GetClientRect(KWRect& out)
{
    out = mGen.mClientRect;
    return true;
}

// Lasts until the rectangle is next computed, which a new size or a change of bars brings about.
bool KWWinGen::cGenPart::SetClientRect(const KWRect& rect)
{
    mGen.mClientRect = rect;
    return true;
}

// Null takes the image away, and OnDraw goes back to the fill colour.
bool KWWinGen::cGenPart::SetImage(cIKWBitmap* image)
{
    mGen.mpImage = image;
    return true;
}

bool KWWinGen::cGenPart::SetImageAndBltType(Uint32 bltType, cIKWBitmap* image)
{
    mGen.mBltType = bltType;
    if (image != mGen.mpImage.get())
        mGen.mpImage = image;
    return true;
}

// Hands out a reference that the caller must release, or null when there is no image.
bool KWWinGen::cGenPart::GetImage(cIKWBitmap** out)
{
    *out = mGen.mpImage.get();
    if (*out)
        (*out)->AddRef();
    return true;
}

// Unlike GetImage this adds no reference, so the pointer is good only while the window keeps the
// image.
bool KWWinGen::cGenPart::GetImageAndBltType(Uint32& bltType, cIKWBitmap*& image)
{
    bltType = mGen.mBltType;
    image = mGen.mpImage.get();
    return true;
}

bool KWWinGen::cGenPart::SetBltType(Uint32 bltType)
{
    mGen.mBltType = bltType;
    return true;
}

bool KWWinGen::cGenPart::GetBltType(Uint32& bltType)
{
    bltType = mGen.mBltType;
    return true;
}

// The old entry is erased first because emplace does not replace an existing key. Null therefore
// just removes, and no null is ever stored, which lets QueryNamedObject use what it finds without
// a check.
bool KWWinGen::cGenPart::SetNamedObject(Uint32 key, cIKWUnknown* object)
{
    mGen.mNamedObjects.erase(key);
    if (object)
        mGen.mNamedObjects.emplace(key, object);
    return true;
}

bool KWWinGen::cGenPart::QueryNamedObject(Uint32 key, Uint32 iid, void** out)
{
    const auto found = mGen.mNamedObjects.find(key);
    return found != mGen.mNamedObjects.end() && found->second->QueryInterface(iid, out);
}

bool KWWinGen::cGenPart::RemoveNamedObject(Uint32 key)
{
    mGen.mNamedObjects.erase(key);
    return true;
}

bool KWWinGen::cGenPart::SetUserData(Uint32 value)
{
    mGen.mUserData = value;
    return true;
}

// There is a single slot, so indexes other than 0 are refused.
bool KWWinGen::cGenPart::SetUserDataAt(Uint32 index, Uint32 value)
{
    return index == 0 && SetUserData(value);
}

bool KWWinGen::cGenPart::GetUserDataAt(Uint32 index, Uint32& out)
{
    if (index != 0)
        return false;
    out = mGen.mUserData;
    return true;
}

// Stores the values and lays nothing out: bars, client rectangle and minimum size keep the old
// gutters until they are next worked out.
bool KWWinGen::cGenPart::SetGutters(Uint8 x, Uint8 y)
{
    mGen.mGutterX = x;
    mGen.mGutterY = y;
    return true;
}

// Gives widths, not coordinates: left equals right and top equals bottom.
bool KWWinGen::cGenPart::GetGutterRect(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom)
{
    left = right = mGen.mGutterX;
    top = bottom = mGen.mGutterY;
    return true;
}

bool KWWinGen::cGenPart::GetGutters(Uint32& x, Uint32& y)
{
    x = mGen.mGutterX;
    y = mGen.mGutterY;
    return true;
}
