/*
 * Implements the base window: a node in a tree of windows with messages, geometry, drawing and
 * fades. Messages enter through DoWinMsg, or through RouteMouseMsg for the mouse, pass the filters
 * and then reach the handlers. Changes of area, visibility or parent run down the tree, and screen
 * areas have to be renewed before the surface rectangles that read them. Redraw draws a window and
 * its children back to front and then copies its pixel buffer, if it has one, to the surface
 * outside. Child lists are walked through cChildWalk, and a write during a walk goes to a copy.
 */
#include "ui/window/KWWin.h"

#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWTickMessage.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cIKWBitmapTint.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/window/KWWinFadeGhost.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/PXClock.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <limits>

namespace
{

// Mouse handlers get x and y as the low 16 bits of their words, sign-extended.
Sint32 KWWinMouseCoord(std::uintptr_t word)
{
    // A low word of 0xffff comes out as -1, so a point left of or above the window keeps its sign.
    return static_cast<Sint16>(static_cast<Uint16>(word & 0xffff));
}

// The words carry 32-bit signed coordinates.
Sint32 KWWinWordCoord(std::uintptr_t word)
{
    return static_cast<Sint32>(static_cast<Uint32>(word));
}

std::uintptr_t KWWinCoordWord(Sint32 value)
{
    // The cast to 32 bits keeps the upper half of a 64-bit word clear: -1 is stored as 0xffffffff,
    // which both coordinate readers above turn back into -1.
    return static_cast<Uint32>(value);
}

cIKWWin* KWWinFromWord(std::uintptr_t word)
{
    return reinterpret_cast<cIKWWin*>(word);
}

// The order SortChildren uses when it is given none: ascending IDs, with equal IDs not counted as
// one before the other.
bool KWWinCompareIDs(cIKWWin* a, cIKWWin* b, void*)
{
    return a->GetID() < b->GetID();
}

} // namespace

// Life

KWWin::KWWin() : mpChildren(new sChildList())
{
    mpWinMgr = KWGetCachedWinManager();
    if (mpWinMgr)
        mpWinMgrContext = mpWinMgr->GetKeyboardState();
    _Register();
}

KWWin::KWWin(cIKWWinMgr* manager, cKWKeyboardState* context)
    : mpWinMgr(manager), mpWinMgrContext(context), mpChildren(new sChildList())
{
    _Register();
}

// Without a manager this does nothing, and the window lives on its own. Both constructors call it
// once mpWinMgr is set; the destructor undoes it.
void KWWin::_Register()
{
    if (mpWinMgr)
        mpWinMgr->RegisterWindow(this);
}

// The children and the window's own state go first, while the manager still knows the window; only
// then is it unregistered. Virtual calls made here reach KWWin's own versions, so a derived
// class's Shutdown is not run from this place.
KWWin::~KWWin()
{
    DestroyAllChildren();
    Shutdown();
    if (mpWinMgr)
    {
        mpWinMgr->WindowRemoved(this);
        mpWinMgr->UnregisterWindow(this);
    }
    // Children a manager still has recorded for destruction are let go here.
    for (cIKWWin* child : mpChildren->children)
    {
        // Cleared before the release, so that a child someone else still holds does not keep a
        // pointer to this dead parent. SetParent with null leaves the list alone, which lets the
        // loop go on.
        child->SetParent(nullptr);
        child->Release();
    }
    delete mpChildren;
}

// The message target is an object inside the window that sends its own QueryInterface back here,
// so both faces answer alike. The reference taken is the window's, and out must not be null.
bool KWWin::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinMsgTargetIID)
        *out = static_cast<cIKWWinMsgTarget*>(&mMsgTarget);
    else if (iid == kKWUnknownIID || iid == kKWWinIID)
        *out = static_cast<cIKWWin*>(this);
    else
        return false;
    AddRef();
    return true;
}

// A count of 0 or 1 deletes the window, so nothing of it may be touched after the last release.
Uint32 KWWin::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool KWWin::cMsgTarget::QueryInterface(Uint32 iid, void** out)
{
    return mWindow.QueryInterface(iid, out);
}

bool KWWin::cMsgTarget::DoMessage(KWTickMessage* record)
{
    return record && mWindow.DoWinMsg({record->type, record->data1, record->data2, record->data3});
}

bool KWWin::Init()
{
    if (IsInitialized())
        return true;
    // Set before the work below, so that a nested Init returns at once.
    mFlags |= kKWWinFlagInitialized;
    // A hidden window gets its buffer later, when SetFlag makes it visible.
    if (GetFlag(kKWWinFlagPixelBuffer) && IsVisible())
        EnablePixelBuffer(true);
    UpdateDrawSurfaceTree();
    return true;
}

// Runs once for each Init, because the flag is cleared first and a second or nested call returns
// at the top. Hide comes before the buffer goes, so that a fade ghost can still take the picture
// over. The attached objects go last, since Hide may attach new fade values.
bool KWWin::Shutdown()
{
    if (!IsInitialized())
        return true;
    mFlags &= ~kKWWinFlagInitialized;
    mKeyAccelerator = nullptr;
    mFilters.clear();
    mPendingFilterRemovals.clear();
    Hide();
    DestroyAllChildren();
    EnablePixelBuffer(false);
    mAttached.clear();
    return true;
}

// Only the pointer changes: registering is done by the constructors. The result tells whether the
// window now has a manager.
bool KWWin::SetWinMgr(cIKWWinMgr* manager)
{
    mpWinMgr = manager;
    return manager != nullptr;
}

bool KWWin::SetWinMgrContext(cKWKeyboardState* context)
{
    mpWinMgrContext = context;
    return context != nullptr;
}

bool KWWin::SetSerialNumber(Uint32 serial)
{
    mSerialNumber = serial;
    return true;
}

// The side effects hang on the whole mask: they run when it is exactly one of the flags below,
// while a mask of several flags just changes the bits. They also run when the flag already had the
// wanted value. The result is the complete flag word.
Uint32 KWWin::SetFlag(Uint32 mask, bool on)
{
    mFlags = on ? mFlags | mask : mFlags & ~mask;
    switch (mask)
    {
        case kKWWinFlagVisible:
            // EnablePixelBuffer passes the change on to the children itself; a window without a
            // buffer has to do so here, for children that have one.
            if (GetFlag(kKWWinFlagPixelBuffer))
                EnablePixelBuffer(on);
            else
                PropagatePixelBuffers(on);
            if (!on)
                _PassFocusOn();
            if (mpParent)
                mpParent->Invalidate();
            // Cleared only now, because EnablePixelBuffer above reads it to decide whether there
            // is a picture to hand to a fade ghost.
            mFlags &= ~kKWWinFlagBufferDrawn;
            break;
        case kKWWinFlagEnabled:
            if (!on)
            {
                if (HasMouseCapture())
                    ReleaseMouseCapture();
                _PassFocusOn();
            }
            break;
        case kKWWinFlagFade:
            if (on)
                StartFade(0, mFadeInMs);
            break;
        case kKWWinFlagPixelBuffer:
            // A hidden window keeps the flag but gets no buffer until it is shown.
            EnablePixelBuffer(on && IsVisible());
            break;
        case kKWWinFlagPixelBufferTransparent:
            if (GetFlag(kKWWinFlagPixelBuffer))
            {
                SetPixelBufferColorKey(on);
                Invalidate();
            }
            break;
        case kKWWinFlagSeparatePass:
            // The flag decides both which ancestors are searched for a surface and where the
            // rectangles start, so both are worked out again.
            UpdateDrawSurfaceTree();
            UpdateSurfaceRectTree();
            break;
        default:
            break;
    }
    return mFlags;
}

void KWWin::_PassFocusOn()
{
    if (mpWinMgr && mpWinMgr->IsWindow(this))
        mpWinMgr->PassFocusOn(this);
}

void KWWin::Show()
{
    if (IsVisible())
        return;
    // The flag goes first: it creates the pixel buffer whose tint StartFade then sets.
    SetFlag(kKWWinFlagVisible, true);
    if (GetFlag(kKWWinFlagFade))
        StartFade(0, mFadeInMs);
}

void KWWin::Hide()
{
    if (!IsVisible())
        return;
    SetFlag(kKWWinFlagVisible, false);
    // A duration of 0 makes IsFading false, so Draw passes the hidden window over. The visible
    // fading out is left to the ghost that EnablePixelBuffer may have made during SetFlag.
    if (GetFlag(kKWWinFlagFade))
        StartFade(255, 0);
}

// Changes the flag alone, without the work of Init or Shutdown.
void KWWin::SetInitializedFlag(bool on)
{
    mFlags = on ? mFlags | kKWWinFlagInitialized : mFlags & ~kKWWinFlagInitialized;
}

void KWWin::SetDragAnchor(Sint32 x, Sint32 y)
{
    mDragAnchorX = x;
    mDragAnchorY = y;
}

Uint32 KWWin::MakePosKey(Sint32 x, Sint32 y)
{
    // y fills the upper half and x the lower: (3, 5) gives 0x00050003. Both keep just their low 16
    // bits.
    return (static_cast<Uint32>(y) << 16) | (static_cast<Uint32>(x) & 0xffff);
}

// Attached objects

bool KWWin::GetAttachedObject(Uint32 key, cIKWUnknown** out)
{
    const auto found = mAttached.find(key);
    // SetAttachedObject stores no null objects, so a found entry can be used without a further
    // test. The caller gets a reference of its own.
    if (found == mAttached.end() || !out)
        return false;
    *out = found->second.get();
    (*out)->AddRef();
    return true;
}

bool KWWin::SetAttachedObject(Uint32 key, cIKWUnknown* object)
{
    // Held across the erase, in case the key holds the object already.
    const cKWRefPtr<cIKWUnknown> kept(object);
    // emplace does not replace an existing entry, so the old one has to go first. A null object
    // therefore just removes the key.
    mAttached.erase(key);
    if (object)
        mAttached.emplace(key, object);
    return true;
}

// Stops at the first callback that returns false and reports false. Entries removed during the
// walk are still visited, kept alive by the copy. A window with no attached objects gives true.
bool KWWin::EnumAttachedObjects(KWWinEnumAttachedCallback callback, void* context)
{
    if (!callback)
        return false;
    // A callback may change the map: the walk goes over the entries as they were.
    const std::vector<std::pair<Uint32, cKWRefPtr<cIKWUnknown>>> entries(mAttached.begin(),
                                                                         mAttached.end());
    for (const auto& [key, object] : entries)
        if (!callback(this, key, object.get(), context))
            return false;
    return true;
}

// Colours and fade times

bool KWWin::GetFillColor(Uint32& out)
{
    out = mFillColor;
    return true;
}

void KWWin::GetFillColorRGB(Uint8& red, Uint8& green, Uint8& blue)
{
    // The colour is packed with red on top: 0x00804020 gives red 0x80, green 0x40 and blue 0x20.
    red = static_cast<Uint8>(mFillColor >> 16);
    green = static_cast<Uint8>(mFillColor >> 8);
    blue = static_cast<Uint8>(mFillColor);
}

bool KWWin::SetFillColorPacked(Uint32 rgb)
{
    mFillColor = rgb;
    return true;
}

void KWWin::SetFillColor(Uint8 red, Uint8 green, Uint8 blue)
{
    mFillColor = (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
}

void KWWin::SetFadeTimes(Sint32 fadeInMs, Sint32 fadeOutMs)
{
    mFadeInMs = fadeInMs;
    mFadeOutMs = fadeOutMs;
}

void KWWin::GetFadeTimes(Sint32& fadeInMs, Sint32& fadeOutMs)
{
    fadeInMs = mFadeInMs;
    fadeOutMs = mFadeOutMs;
}

// Invalidation

void KWWin::Invalidate()
{
    mDirty = 1;
    // A window with a pass of its own is not drawn as part of its parents, so they can stay clean.
    if (!GetFlag(kKWWinFlagSeparatePass))
        InvalidateParents();
}

// Draw does not go through the children of a clean window, so a dirty child is reached only if the
// ancestors that draw it are dirty too. The climb ends with the first ancestor that has a separate
// pass, which is itself marked.
void KWWin::InvalidateParents()
{
    for (cIKWWin* ancestor = mpParent; ancestor; ancestor = ancestor->GetParent())
    {
        ancestor->MarkDirty();
        if (ancestor->GetFlag(kKWWinFlagSeparatePass))
            break;
    }
}

// Child lists

KWWin::cChildWalk::cChildWalk(KWWin& window)
    : mWindow(window), mpList(window._BeginChildIteration())
{
}

KWWin::cChildWalk::~cChildWalk()
{
    // Ends the walk on the list it began with, even if mpChildren points to a copy by now.
    mWindow._EndChildIteration(mpList);
}

KWWin::sChildList* KWWin::_BeginChildIteration()
{
    ++mpChildren->walkers;
    return mpChildren;
}

void KWWin::_EndChildIteration(sChildList* list)
{
    // The current list stays with the window. A list that was replaced during the walk belongs to
    // its walkers, and the last one drops its references and deletes it.
    if (--list->walkers != 0 || list == mpChildren)
        return;
    for (cIKWWin* child : list->children)
        child->Release();
    delete list;
}

// Gives the list that may be changed. Fetch it right before the write and do not keep the
// reference: a later call made during a walk may put another list in its place.
std::vector<cIKWWin*>& KWWin::_GetChildListForWrite()
{
    if (mpChildren->walkers != 0)
    {
        // The walkers keep the old list; the last of them lets it go.
        auto* copy = new sChildList();
        copy->children = mpChildren->children;
        // Both lists now hold a reference on each child. RemoveChild drops the one of the new
        // list, and a child taken out in mid-walk lives at least until that walk ends.
        for (cIKWWin* child : copy->children)
            child->AddRef();
        mpChildren = copy;
    }
    return mpChildren->children;
}

// Messages

bool KWWin::_CallFilters(const KWWinMsg& msg)
{
    if (mFilters.empty())
        return false;
    // Saved and put back, so that a nested message does not end the outer walk's state:
    // RemoveMsgFilter relies on it to tell whether a walk is going on.
    const Uint8 walking = mFilterWalk;
    mFilterWalk = 1;
    // Held for the walk: a filter may add filters or shut the window down.
    const std::vector<cKWRefPtr<cIKWWinMsgFilter>> filters = mFilters;
    bool consumed = false;
    // Filters are asked in the order they were added, and the first that takes the message keeps
    // it from the rest and from the window.
    for (const cKWRefPtr<cIKWWinMsgFilter>& filter : filters)
        if (filter->FilterWinMsg(this, msg))
        {
            consumed = true;
            break;
        }
    mFilterWalk = walking;
    return consumed;
}

bool KWWin::DoWinMsg(const KWWinMsg& msg)
{
    if (_CallFilters(msg))
        return true;
    // The upper half of the third word holds the flags. For the wheel the lower half is read as a
    // signed number too: 0x0008ff88 gives flags 8 and a last argument of -120.
    const Uint32 flags = static_cast<Uint32>(msg.word3 >> 16) & 0xffff;
    switch (msg.type)
    {
        case kKWWinMsgDestroyWindow:
            return DestroyWindow(KWWinFromWord(msg.word1));
        case kKWWinMsgNotify:
            return OnNotification(static_cast<Uint32>(msg.word1), static_cast<Uint32>(msg.word2));
        case kKWWinMsgChar:
            return OnChar(static_cast<Uint8>(msg.word1));
        case kKWWinMsgKeyDown:
        case kKWWinMsgKeyUp:
        {
            const Uint32 key = static_cast<Uint32>(msg.word1);
            const Uint32 keyFlags = static_cast<Uint32>(msg.word2);
            const bool handled =
                msg.type == kKWWinMsgKeyDown ? OnKeyDown(key, keyFlags) : OnKeyUp(key, keyFlags);
            // The window's own handler has the first say, and an unhandled key goes to the
            // accelerator. It is tested after the handler ran, since the handler may have removed
            // it.
            if (!handled && mKeyAccelerator)
                return ProcessKeyAccelerator(msg);
            return handled;
        }
        case kKWWinMsgLButtonDown:
            return OnMouseDownL(KWWinMouseCoord(msg.word1), KWWinMouseCoord(msg.word2), flags);
        case kKWWinMsgRButtonDown:
            return OnMouseDownR(KWWinMouseCoord(msg.word1), KWWinMouseCoord(msg.word2), flags);
        case kKWWinMsgLButtonUp:
            return OnMouseUpL(KWWinMouseCoord(msg.word1), KWWinMouseCoord(msg.word2), flags);
        case kKWWinMsgRButtonUp:
            return OnMouseUpR(KWWinMouseCoord(msg.word1), KWWinMouseCoord(msg.word2), flags);
        case kKWWinMsgMouseMove:
            return OnMouseMove(KWWinMouseCoord(msg.word1), KWWinMouseCoord(msg.word2), flags);
        case kKWWinMsgMouseWheel:
            return OnMouseWheel(KWWinWordCoord(msg.word1), KWWinWordCoord(msg.word2), flags,
                                KWWinMouseCoord(msg.word3));
        case kKWWinMsgKillFocus:
            return OnFocusLost(KWWinFromWord(msg.word1));
        case kKWWinMsgSetFocus:
            return OnFocusGained(KWWinFromWord(msg.word1));
        case kKWWinMsgCaptureChanged:
            return OnCaptureChanged(KWWinFromWord(msg.word1), KWWinFromWord(msg.word2));
        case kKWWinMsgMouseEnter:
            return OnMouseEnter(KWWinFromWord(msg.word1));
        case kKWWinMsgMouseLeave:
            return OnMouseLeave(KWWinFromWord(msg.word1));
        default:
            return false;
    }
}

// A filter added during a walk is first asked at the next message, because the walk goes over a
// copy. Null is ignored and still gives true.
bool KWWin::AddMsgFilter(cIKWWinMsgFilter* filter)
{
    if (filter)
        mFilters.emplace_back(filter);
    return true;
}

bool KWWin::RemoveMsgFilter(cIKWWinMsgFilter* filter)
{
    const auto found = std::find(mFilters.begin(), mFilters.end(), filter);
    if (found == mFilters.end())
        return false;
    // During a walk the removal is only noted. The filter stays in the list, and goes on being
    // asked, until a Draw outside any walk takes it out.
    if (mFilterWalk)
        mPendingFilterRemovals.emplace_back(filter);
    else
        mFilters.erase(found);
    return true;
}

void KWWin::SetKeyAccelerator(cIPXWinKeyAccelerator* accelerator)
{
    if (accelerator != mKeyAccelerator.get())
        mKeyAccelerator = accelerator;
}

bool KWWin::ProcessKeyAccelerator(const KWWinMsg& msg)
{
    return mKeyAccelerator && mKeyAccelerator->Dispatch(&msg);
}

// Passes the message down to the frontmost fitting child, step by step, until a window has no
// child that takes it. The coordinates are screen coordinates on the way down, and the last window
// turns them into its own inside msg, so the caller sees them changed. What a child returns is
// final: the parent does not try after it.
bool KWWin::RouteMouseMsg(KWWinMsg& msg)
{
    const Sint32 x = KWWinWordCoord(msg.word1);
    const Sint32 y = KWWinWordCoord(msg.word2);
    const bool move = msg.type == kKWWinMsgMouseMove;
    cIKWWin* taker = nullptr;
    {
        const cChildWalk walk(*this);
        // The list runs from front to back, so the first match is the topmost. A disabled child
        // still takes moves, but for other mouse messages it is passed over and the search goes on
        // behind it.
        for (cIKWWin* child : walk.Children())
            if (child->IsVisible() && !child->GetFlag(kKWWinFlagIgnoreMouse) &&
                child->ContainsScreenPoint(x, y) && (child->IsEnabled() || move))
            {
                taker = child;
                break;
            }
        if (taker)
        {
            // Held: the child's handlers may take it out of the tree.
            const cKWRefPtr<cIKWWin> held(taker);
            return taker->RouteMouseMsg(msg);
        }
    }
    // The window's own flags count only after the children have been asked, so where the routing
    // starts, a child can take a message that this window would refuse.
    if (GetFlag(kKWWinFlagIgnoreMouse) || !IsVisible())
        return false;
    if (!IsEnabled() && !move)
        return false;
    // A press raises the window and gives it the focus before its handler runs.
    if (IsEnabled() && (msg.type == kKWWinMsgLButtonDown || msg.type == kKWWinMsgRButtonDown ||
                        msg.type == kKWWinMsgMButtonDown))
    {
        BringToFront();
        SetFocus();
    }
    Sint32 localX = x;
    Sint32 localY = y;
    ScreenToWindow(localX, localY);
    msg.word1 = KWWinCoordWord(localX);
    msg.word2 = KWWinCoordWord(localY);
    if (move)
        ApplyCursor();
    if (mpWinMgr)
        mpWinMgr->SetHoverWindow(this);
    return DoWinMsg(msg);
}

void KWWin::SetCursor(cIKWCursor* cursor, bool applyNow)
{
    mpCursor = cursor;
    if (applyNow)
        ApplyCursor();
}

void KWWin::ApplyCursor()
{
    cIKWCursorManager* cursors = mpWinMgr ? mpWinMgr->GetCursorManager() : nullptr;
    cIKWCursor* cursor = mpCursor;
    // Without a cursor of its own the window shows the arrow, which needs a cursor manager. With
    // neither, nothing changes.
    if (!cursor && cursors)
        cursor = cursors->FindCursor(kKWCursorArrow);
    if (!cursor)
        return;
    if (cursors)
        cursors->SetCurrentCursor(cursor);
    else
        cursor->Apply(true);
}

bool KWWin::OnFocusGained(cIKWWin*)
{
    // A hidden window does not keep the focus: it goes to the notify target, provided the manager
    // still knows that window.
    if (!IsVisible() && mpWinMgr && mpNotifyTarget && mpWinMgr->IsWindow(mpNotifyTarget))
        mpWinMgr->SetFocus(mpNotifyTarget);
    return false;
}

bool KWWin::SendWinMsgFields(cIKWWin* target, Uint32 type, Uint32 word1, Uint32 word2, Uint32 word3)
{
    return SendWinMsg(target, {type, word1, word2, word3});
}

// Delivers at once and returns what the target's DoWinMsg says; a target that IsWindow refuses
// gets nothing.
bool KWWin::SendWinMsg(cIKWWin* target, const KWWinMsg& msg)
{
    return target && IsWindow(target) && target->DoWinMsg(msg);
}

bool KWWin::PostWinMsgFields(cIKWWin* target, Uint32 type, Uint32 word1, Uint32 word2, Uint32 word3)
{
    return PostWinMsg(target, {type, word1, word2, word3});
}

// Leaves the record with the manager. True means that it was handed over, not that a window
// handled it.
bool KWWin::PostWinMsg(cIKWWin* target, const KWWinMsg& msg)
{
    if (!mpWinMgr)
        return false;
    mpWinMgr->PostWinMsgRecord(target, msg);
    return true;
}

cIKWWin* KWWin::SetFocus()
{
    return mpWinMgr ? mpWinMgr->SetFocus(this) : nullptr;
}

cIKWWin* KWWin::GetFocusWindow()
{
    return mpWinMgr ? mpWinMgr->GetFocus() : nullptr;
}

bool KWWin::CaptureMouse()
{
    return mpWinMgr && mpWinMgr->SetCapture(this);
}

bool KWWin::HasMouseCapture()
{
    return mpWinMgr && mpWinMgr->GetCapture() == this;
}

bool KWWin::ReleaseMouseCapture()
{
    return mpWinMgr && mpWinMgr->ReleaseCapture(this);
}

bool KWWin::IsWindow(cIKWWin* window)
{
    if (!window)
        return false;
    // Without a manager there is no register to ask, so a non-null pointer counts as a window.
    return !mpWinMgr || mpWinMgr->IsWindow(window);
}

// Tree

cIKWWin* KWWin::GetRootWindow()
{
    return mpWinMgr ? mpWinMgr->GetMainWindow() : nullptr;
}

// Sets the link and leaves the new parent's list to AddChild. Passing null just cuts the link,
// which is what RemoveChild needs when it calls back here. On a move between parents RemoveChild
// drops the old parent's reference, so the caller must hold one.
bool KWWin::SetParent(cIKWWin* parent)
{
    if (parent == mpParent)
        return true;
    if (mpParent && parent && !mpParent->RemoveChild(this))
        return false;
    // The notify target follows the parent as long as it was the parent; a target set to another
    // window is kept.
    if (mpNotifyTarget == mpParent)
        mpNotifyTarget = nullptr;
    if (!mpNotifyTarget)
        mpNotifyTarget = parent;
    mpParent = parent;
    return true;
}

Uint32 KWWin::GetChildCount()
{
    return static_cast<Uint32>(mpChildren->children.size());
}

bool KWWin::AddChild(cIKWWin* child)
{
    if (!child || child == this || !IsWindow(child))
        return false;
    const std::vector<cIKWWin*>& current = mpChildren->children;
    // A child may stand in the list once, since each entry stands for one reference.
    if (std::find(current.begin(), current.end(), child) != current.end())
        return false;
    if (!child->SetParent(this))
        return false;
    // The parent link is already set, so Init can find its drawing surface through the ancestors.
    // A child whose Init fails is shut down and unlinked without ever entering the list.
    if (!child->Init())
    {
        child->Shutdown();
        child->SetParent(nullptr);
        return false;
    }
    // Fetched only after Init, which may have run code that changed the list. The front of the
    // list is the topmost place, and a new child goes there.
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    children.insert(children.begin(), child);
    child->AddRef();
    // The screen area comes first, because the surface rectangles renewed by the next call may
    // read it.
    child->UpdateScreenArea();
    child->UpdateDrawSurfaceTree();
    return true;
}

bool KWWin::RemoveChild(cIKWWin* child)
{
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    const auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return false;
    children.erase(found);
    if (mpWinMgr && mpWinMgr->IsWindow(child))
        mpWinMgr->WindowRemoved(child);
    // A window no manager knows still leaves with its parent cleared and its reference dropped.
    child->SetParent(nullptr);
    // Last, because this may delete the child.
    child->Release();
    return true;
}

bool KWWin::DestroyWindow(cIKWWin* window)
{
    return window && mpWinMgr && mpWinMgr->DestroyWindow(window);
}

bool KWWin::DestroyChild(cIKWWin* child)
{
    if (!child || !IsWindow(child))
        return false;
    // RemoveChild drops the parent's reference, and this one keeps the child alive for the
    // manager's call after it.
    const cKWRefPtr<cIKWWin> held(child);
    const bool shut = child->Shutdown();
    const bool removed = RemoveChild(child);
    if (mpWinMgr)
        mpWinMgr->DestroyWindow(child);
    return shut && removed;
}

bool KWWin::DestroyAllChildren()
{
    bool all = true;
    // Over the children as they are now: a manager in the middle of a delivery only records
    // each one, and the list keeps them until it ends.
    std::vector<cKWRefPtr<cIKWWin>> children;
    {
        const cChildWalk walk(*this);
        // The references outlast the walk, and the walk ends before the first child is destroyed,
        // so unless another walk is going on the removals need no copy of the list.
        children.assign(walk.Children().begin(), walk.Children().end());
    }
    for (const cKWRefPtr<cIKWWin>& child : children)
    {
        // A failure does not stop the loop: the remaining children are still destroyed, and the
        // result is false.
        const bool handed =
            mpWinMgr ? mpWinMgr->DestroyWindow(child.get()) : DestroyChild(child.get());
        all = handed && all;
    }
    return all;
}

bool KWWin::HasChildWithID(Uint32 id)
{
    return GetChildByID(id) != nullptr;
}

// True for direct children; IsAncestorOf also searches below them.
bool KWWin::IsChild(cIKWWin* window)
{
    if (!IsWindow(window))
        return false;
    const std::vector<cIKWWin*>& children = mpChildren->children;
    return std::find(children.begin(), children.end(), window) != children.end();
}

bool KWWin::IsDescendantOf(cIKWWin* window)
{
    if (!window)
        return false;
    // Starts at the parent, so a window is not its own descendant.
    for (cIKWWin* ancestor = mpParent; ancestor; ancestor = ancestor->GetParent())
        if (ancestor == window)
            return true;
    return false;
}

bool KWWin::IsAncestorOf(cIKWWin* window)
{
    if (!window)
        return false;
    const cChildWalk walk(*this);
    for (cIKWWin* child : walk.Children())
        if (child == window || child->IsAncestorOf(window))
            return true;
    return false;
}

bool KWWin::BringToFront()
{
    return mpParent && mpParent->BringChildToFront(this);
}

bool KWWin::SendToBack()
{
    return mpParent && mpParent->SendChildToBack(this);
}

bool KWWin::BringChildToFrontByID(Uint32 id)
{
    return BringChildToFront(GetChildByID(id));
}

bool KWWin::BringChildToFront(cIKWWin* child)
{
    if (!IsChild(child))
        return false;
    // Raises this window within its own parent first, and so on up to the root. This happens even
    // when the child itself may not be moved.
    BringToFront();
    if (!child->GetFlag(kKWWinFlagSortable))
        return false;
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    const auto found = std::find(children.begin(), children.end(), child);
    // The others keep their order: bringing C forward in A B C D gives C A B D.
    std::rotate(children.begin(), found, found + 1);
    return true;
}

bool KWWin::SendChildToBack(cIKWWin* child)
{
    if (!IsChild(child) || !child->GetFlag(kKWWinFlagSortable))
        return false;
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    const auto found = std::find(children.begin(), children.end(), child);
    // The counterpart at the other end: sending B back in A B C D gives A C D B.
    std::rotate(found, found + 1, children.end());
    return true;
}

// Moves the child one place and does not ask for the sortable flag. A child already in front stays
// there and still gives true.
bool KWWin::MoveChildForward(cIKWWin* child)
{
    if (!IsChild(child))
        return false;
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    const auto found = std::find(children.begin(), children.end(), child);
    if (found != children.begin())
        std::iter_swap(found, found - 1);
    return true;
}

bool KWWin::MoveChildBackward(cIKWWin* child)
{
    if (!IsChild(child))
        return false;
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    const auto found = std::find(children.begin(), children.end(), child);
    if (found + 1 != children.end())
        std::iter_swap(found, found + 1);
    return true;
}

bool KWWin::MoveRelativeTo(cIKWWin* sibling, bool inFront)
{
    return mpParent && mpParent->MoveChildRelativeTo(this, sibling, inFront);
}

bool KWWin::MoveChildRelativeTo(cIKWWin* child, cIKWWin* sibling, bool inFront)
{
    if (child == sibling || !IsChild(child) || !IsChild(sibling))
        return false;
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    children.erase(std::find(children.begin(), children.end(), child));
    // Looked up after the erase, which shifts the places behind it. Putting A behind C in A B C
    // leaves B C, then the place after C, and gives B C A.
    auto place = std::find(children.begin(), children.end(), sibling);
    if (!inFront)
        ++place;
    children.insert(place, child);
    return true;
}

// Visits every child even after a callback returned false; the result is false if one did, or if
// there are no children.
bool KWWin::EnumChildren(Uint32 iid, KWWinEnumChildrenCallback callback, void* context)
{
    if (!callback || mpChildren->children.empty())
        return false;
    const cChildWalk walk(*this);
    bool all = true;
    for (cIKWWin* child : walk.Children())
    {
        if (iid == kKWWinIID)
        {
            all = callback(this, child->GetID(), child, context) && all;
            continue;
        }
        // Children without the interface are skipped. The reference is dropped after the callback,
        // so a callback that keeps the pointer has to add its own.
        cKWRefPtr<cIKWUnknown> asked;
        if (child->QueryInterface(iid, asked.AsPPVoid()))
            all = callback(this, child->GetID(), asked.get(), context) && all;
    }
    return all;
}

// Takes out a child that belongs before its neighbour, puts it in front of the first one it
// precedes and starts again. IDs 1 4 2 3 become 1 2 4 3 and then 1 2 3 4. The comparison must be
// false for equal windows, or two of them would change places forever, and it must not change the
// child list.
bool KWWin::SortChildren(KWWinCompareCallback compare, void* context, bool sortAll)
{
    if (!compare)
        compare = KWWinCompareIDs;
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    if (children.size() < 2)
        return false;
    bool moved = true;
    while (moved)
    {
        moved = false;
        for (size_t current = 1; current < children.size(); ++current)
        {
            cIKWWin* const window = children[current];
            // Unless everything is to be sorted, children with the sortable flag are not picked up
            // for moving, as their place comes from being brought forward or sent back.
            if (!sortAll && window->GetFlag(kKWWinFlagSortable))
                continue;
            if (!compare(window, children[current - 1], context))
                continue;
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(current));
            auto place = children.begin();
            while (place != children.end() && !compare(window, *place, context))
                ++place;
            children.insert(place, window);
            moved = true;
            break;
        }
    }
    return true;
}

// Looks at direct children from front to back. The pointer comes without a reference of its own.
cIKWWin* KWWin::GetChildByID(Uint32 id)
{
    const cChildWalk walk(*this);
    for (cIKWWin* child : walk.Children())
        if (child->GetID() == id)
            return child;
    return nullptr;
}

cIKWWin* KWWin::FindWindowByID(Uint32 id)
{
    {
        // Descendants are searched before the window itself, so one below with the same ID wins.
        const cChildWalk walk(*this);
        for (cIKWWin* child : walk.Children())
            if (cIKWWin* found = child->FindWindowByID(id))
                return found;
    }
    return mID == id ? this : nullptr;
}

bool KWWin::GetChildByIDAs(Uint32 id, Uint32 iid, void** out)
{
    cIKWWin* found = GetChildByID(id);
    // The reference in out comes from QueryInterface and belongs to the caller. If no window is
    // found, out is not touched.
    return found && found->QueryInterface(iid, out);
}

bool KWWin::FindWindowByIDAs(Uint32 id, Uint32 iid, void** out)
{
    cIKWWin* found = FindWindowByID(id);
    return found && found->QueryInterface(iid, out);
}

cIKWWin* KWWin::GetChildByPosKey(Sint32 x, Sint32 y)
{
    const cChildWalk walk(*this);
    for (cIKWWin* child : walk.Children())
        if (child->HasPosKey(x, y))
            return child;
    return nullptr;
}

cIKWWin* KWWin::WindowFromScreenPoint(Sint32 x, Sint32 y)
{
    return mpWinMgr ? mpWinMgr->WindowFromPoint(x, y) : nullptr;
}

cIKWWin* KWWin::WindowFromPoint(Sint32 x, Sint32 y)
{
    {
        // The children are asked before the window's own area, so one that reaches beyond its
        // parent can still be found.
        const cChildWalk walk(*this);
        for (cIKWWin* child : walk.Children())
            if (child->IsVisible())
                if (cIKWWin* found = child->WindowFromPoint(x, y))
                    return found;
    }
    return ContainsScreenPoint(x, y) ? this : nullptr;
}

cIKWWin* KWWin::MouseWindowFromPoint(Sint32 x, Sint32 y)
{
    {
        const cChildWalk walk(*this);
        for (cIKWWin* child : walk.Children())
            if (child->IsVisible() && !child->GetFlag(kKWWinFlagIgnoreMouse))
                if (cIKWWin* found = child->MouseWindowFromPoint(x, y))
                    return found;
    }
    return ContainsScreenPoint(x, y) ? this : nullptr;
}

// Geometry

Sint32 KWWin::_Clamped(Sint64 value)
{
    // Callers compute in 64 bits and come here last. Edges at -2000000000 and 2000000000 differ by
    // 4000000000, which becomes 2147483647 and does not wrap to a negative width.
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

Sint32 KWWin::GetWidth()
{
    return _Clamped(Sint64(mArea.right) - mArea.left);
}

Sint32 KWWin::GetHeight()
{
    return _Clamped(Sint64(mArea.bottom) - mArea.top);
}

void KWWin::SetWidth(Sint32 width)
{
    SetArea(mArea.left, mArea.top, _Clamped(Sint64(mArea.left) + width), mArea.bottom);
}

void KWWin::SetHeight(Sint32 height)
{
    SetArea(mArea.left, mArea.top, mArea.right, _Clamped(Sint64(mArea.top) + height));
}

void KWWin::SetSize(Sint32 width, Sint32 height)
{
    SetArea(mArea.left, mArea.top, _Clamped(Sint64(mArea.left) + width),
            _Clamped(Sint64(mArea.top) + height));
}

void KWWin::SetAreaRect(const KWRect& area)
{
    SetArea(area.left, area.top, area.right, area.bottom);
}

// The other size and move methods end here, so this is where everything that depends on the area
// is renewed.
void KWWin::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    const Sint32 oldWidth = GetWidth();
    const Sint32 oldHeight = GetHeight();
    mArea = {left, top, right, bottom};
    // Only a change of size needs another buffer. EnablePixelBuffer calls SetArea again after
    // making one, but with the same edges, so the two do not go round in circles.
    if (GetFlag(kKWWinFlagPixelBuffer) && (GetWidth() != oldWidth || GetHeight() != oldHeight))
        EnablePixelBuffer(true);
    // The order matters: the surface rectangles may read the new screen area.
    UpdateScreenArea();
    UpdateSurfaceRectTree();
}

void KWWin::MoveTo(Sint32 x, Sint32 y)
{
    SetArea(x, y, _Clamped(Sint64(x) + GetWidth()), _Clamped(Sint64(y) + GetHeight()));
}

void KWWin::MoveBy(Sint32 dx, Sint32 dy)
{
    SetArea(_Clamped(Sint64(mArea.left) + dx), _Clamped(Sint64(mArea.top) + dy),
            _Clamped(Sint64(mArea.right) + dx), _Clamped(Sint64(mArea.bottom) + dy));
}

void KWWin::CenterInRect(const KWRect& r)
{
    // In a rectangle from 0 to 800 a width of 300 gives left 250. A width of 1000 gives -100, so a
    // larger window sticks out equally on both sides.
    const Sint64 left = (Sint64(r.right) - r.left - GetWidth()) / 2 + r.left;
    const Sint64 top = (Sint64(r.bottom) - r.top - GetHeight()) / 2 + r.top;
    MoveTo(_Clamped(left), _Clamped(top));
}

void KWWin::CenterInRectRef(const KWRect* r)
{
    if (r)
        CenterInRect(*r);
}

bool KWWin::FitRectInside(KWRect& r, Sint32 margin)
{
    const Sint64 width = GetWidth();
    const Sint64 height = GetHeight();
    if (r.left < 0)
        r.left = margin;
    if (r.top < 0)
        r.top = margin;
    if (r.right > width)
    {
        // Both edges move by the same amount, so the size stays: with width 100 and margin 5, a
        // span from 80 to 120 shifts by 120 - 95 = 25 and becomes 55 to 95.
        const Sint64 shift = Sint64(r.right) - (width - margin);
        r.left = _Clamped(r.left - shift);
        r.right = _Clamped(width - margin);
    }
    if (r.bottom > height)
    {
        const Sint64 shift = Sint64(r.bottom) - (height - margin);
        r.top = _Clamped(r.top - shift);
        r.bottom = _Clamped(height - margin);
    }
    return Sint64(r.right) - r.left + margin <= width &&
           Sint64(r.bottom) - r.top + margin <= height;
}

void KWWin::UpdateScreenArea()
{
    Sint64 dx = 0;
    Sint64 dy = 0;
    // Adds up the ancestors' own offsets and does not read their screen areas, so those need not
    // be current. With parents at left 100 and 10, a left edge of 5 becomes 115.
    for (cIKWWin* ancestor = mpParent; ancestor; ancestor = ancestor->GetParent())
    {
        dx += ancestor->GetLeft();
        dy += ancestor->GetTop();
    }
    mScreenArea = {_Clamped(mArea.left + dx), _Clamped(mArea.top + dy), _Clamped(mArea.right + dx),
                   _Clamped(mArea.bottom + dy)};
    const cChildWalk walk(*this);
    for (cIKWWin* child : walk.Children())
        child->UpdateScreenArea();
}

void KWWin::ScreenToWindow(Sint32& x, Sint32& y)
{
    x = _Clamped(Sint64(x) - mScreenArea.left);
    y = _Clamped(Sint64(y) - mScreenArea.top);
}

void KWWin::WindowToScreen(Sint32& x, Sint32& y)
{
    x = _Clamped(Sint64(x) + mScreenArea.left);
    y = _Clamped(Sint64(y) + mScreenArea.top);
}

// Goes through screen coordinates, so the two windows need not be related. With a null window the
// point stays unchanged.
bool KWWin::MapPointToWindow(cIKWWin* other, Sint32& x, Sint32& y)
{
    if (!other)
        return false;
    WindowToScreen(x, y);
    other->ScreenToWindow(x, y);
    return true;
}

bool KWWin::ContainsScreenPoint(Sint32 x, Sint32 y)
{
    if (!KWRectContainsPointHalfOpen(mScreenArea, x, y))
        return false;
    // A window that lets the mouse through its transparent pixels is asked about the pixel in its
    // own coordinates. Without a buffer IsPointTransparent says false, and the whole area counts.
    return !GetFlag(kKWWinFlagMouseTransparent) ||
           !IsPointTransparent(_Clamped(Sint64(x) - mScreenArea.left),
                               _Clamped(Sint64(y) - mScreenArea.top));
}

bool KWWin::ContainsPoint(Sint32 x, Sint32 y)
{
    if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight())
        return false;
    return !GetFlag(kKWWinFlagMouseTransparent) || !IsPointTransparent(x, y);
}

bool KWWin::ContainsParentPoint(Sint32 x, Sint32 y)
{
    return KWRectContainsPointHalfOpen(mArea, x, y);
}

// Drawing surfaces and rectangles

void KWWin::_OffsetToBuffer(Sint64& dx, Sint64& dy)
{
    // The sum leaves out the ancestor that owns the buffer, since that buffer's origin is the
    // ancestor's own corner. If no ancestor has one, the sum runs up to the root.
    for (cIKWWin* ancestor = mpParent; ancestor && !ancestor->GetPixelBuffer();
         ancestor = ancestor->GetParent())
    {
        dx += ancestor->GetLeft();
        dy += ancestor->GetTop();
    }
}

bool KWWin::_AncestorsVisible()
{
    for (cIKWWin* ancestor = mpParent; ancestor; ancestor = ancestor->GetParent())
        if (!ancestor->IsVisible())
            return false;
    return true;
}

// Picks the surface in this order: the window's own buffer, an ancestor's buffer, the system's
// draw bitmap. mDrawsIntoBuffer stays 0 just for the last or for none. The choice is stored, so it
// has to be made again down the tree whenever a buffer comes or goes.
void KWWin::UpdateDrawSurface()
{
    mpDrawSurface = nullptr;
    mDrawsIntoBuffer = 0;
    if (mPixelBuffer)
    {
        mpDrawSurface = mPixelBuffer.get();
        mDrawsIntoBuffer = 1;
    }
    else
    {
        // A window drawn in a pass of its own looks only at its direct parent.
        const bool separate = GetFlag(kKWWinFlagSeparatePass);
        for (cIKWWin* ancestor = mpParent; ancestor && !mpDrawSurface;
             ancestor = separate ? nullptr : ancestor->GetParent())
            if (cIKWBitmap* buffer = ancestor->GetPixelBuffer())
            {
                mpDrawSurface = buffer;
                mDrawsIntoBuffer = 1;
            }
        if (!mpDrawSurface)
            if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
                mpDrawSurface = system->GetDrawBitmap();
    }
    mpDrawContext = nullptr;
    cIKWContextBitmap* provider = nullptr;
    if (mpDrawSurface && KWQuery(mpDrawSurface, kKWContextBitmapIID, &provider))
    {
        mpDrawContext = provider->GetDrawContext();
        provider->Release();
    }
    UpdateSurfaceRectTree();
}

void KWWin::UpdateDrawSurfaceTree()
{
    UpdateDrawSurface();
    const cChildWalk walk(*this);
    for (cIKWWin* child : walk.Children())
        child->UpdateDrawSurfaceTree();
}

void KWWin::UpdateSurfaceRect()
{
    const Sint64 width = GetWidth();
    const Sint64 height = GetHeight();
    if (mPixelBuffer)
    {
        Sint64 dx = 0;
        Sint64 dy = 0;
        _OffsetToBuffer(dx, dy);
        // With a buffer of its own the window draws at 0, 0, and mBlitRect holds its place in the
        // surface it is copied to. With the window at 5, 5 in a parent at 20, 10 without a buffer,
        // below one with a buffer, the copy goes to 25, 15.
        mBufferRect = {0, 0, _Clamped(width), _Clamped(height)};
        mBlitRect = {_Clamped(mArea.left + dx), _Clamped(mArea.top + dy),
                     _Clamped(mArea.right + dx), _Clamped(mArea.bottom + dy)};
        mDrawRect = mBufferRect;
        return;
    }
    Sint64 bufferLeft = 0;
    Sint64 bufferTop = 0;
    cKWRefPtr<cIKW2DGraphicsService> service;
    if (!Get2DGraphicsService(service))
    {
        if (GetFlag(kKWWinFlagSeparatePass) && mpParent && !mpParent->GetPixelBuffer())
        {
            bufferLeft = mScreenArea.left;
            bufferTop = mScreenArea.top;
        }
        else
        {
            bufferLeft = mArea.left;
            bufferTop = mArea.top;
            _OffsetToBuffer(bufferLeft, bufferTop);
        }
    }
    mBufferRect = {_Clamped(bufferLeft), _Clamped(bufferTop), _Clamped(bufferLeft + width),
                   _Clamped(bufferTop + height)};
    // The place in the surface: this window's and its ancestors' offsets down to the buffer,
    // or down to the screen place of a window drawn in a pass of its own.
    Sint64 dx = 0;
    Sint64 dy = 0;
    for (cIKWWin* window = this; window && !window->GetPixelBuffer(); window = window->GetParent())
    {
        if (window->GetFlag(kKWWinFlagSeparatePass))
        {
            const KWRect* screen = window->GetScreenAreaRef();
            dx += screen->left;
            dy += screen->top;
            break;
        }
        dx += window->GetLeft();
        dy += window->GetTop();
    }
    mDrawRect = {_Clamped(mBufferRect.left + dx), _Clamped(mBufferRect.top + dy),
                 _Clamped(mBufferRect.right + dx), _Clamped(mBufferRect.bottom + dy)};
}

void KWWin::UpdateSurfaceRectTree()
{
    UpdateSurfaceRect();
    const cChildWalk walk(*this);
    for (cIKWWin* child : walk.Children())
        child->UpdateSurfaceRectTree();
}

// Pixel buffers

bool KWWin::EnablePixelBuffer(bool on)
{
    // Below a hidden ancestor the request counts as off, but the flag is left alone, so
    // PropagatePixelBuffers can bring the buffer back when the ancestor is shown.
    if (on && !_AncestorsVisible())
        on = false;
    bool result = true;
    if (on)
    {
        mFlags |= kKWWinFlagPixelBuffer;
        // A buffer of the right size is kept together with its contents.
        const bool fits = mPixelBuffer && Sint64(mPixelBuffer->GetWidth()) == GetWidth() &&
                          Sint64(mPixelBuffer->GetHeight()) == GetHeight();
        if (!fits)
        {
            result = CreatePixelBuffer(GetWidth(), GetHeight());
            if (result)
            {
                if (GetFlag(kKWWinFlagPixelBufferTransparent))
                    SetPixelBufferColorKey(true);
                SetArea(mArea.left, mArea.top, mArea.right, mArea.bottom);
            }
        }
    }
    else if (mPixelBuffer)
    {
        if (mPixelBuffer->IsCreated())
        {
            bool handedOver = false;
            // Only a window that fades and has drawn into its buffer since it was last shown has a
            // picture worth handing over.
            if (GetFlag(kKWWinFlagFade) && GetFlag(kKWWinFlagBufferDrawn))
            {
                mFlags &= ~kKWWinFlagBufferDrawn;
                cKWRefPtr<cIKWUnknown> marker;
                // An object attached under the ghost key keeps the window from getting a ghost.
                if (!GetAttachedObject(kKWWinFadeGhostKey, marker.AsOutParam()) &&
                    _AncestorsVisible())
                {
                    const cKWRefPtr<KWWinFadeGhost> ghost(
                        new KWWinFadeGhost(mpWinMgr, mpWinMgrContext));
                    ghost->SetFlag(kKWWinFlagAlphaBlend, true);
                    handedOver = ghost->TakeOver(this);
                }
            }
            // A ghost that took over goes on using the bitmap, so it must not be destroyed here;
            // the window then just drops its reference.
            if (!handedOver)
                mPixelBuffer->Destroy();
        }
        mPixelBuffer = nullptr;
    }
    // Done after mPixelBuffer has changed, because the windows below may have been drawing into
    // the old buffer and have to look for their surface anew.
    UpdateDrawSurfaceTree();
    PropagatePixelBuffers(IsVisible());
    Invalidate();
    return result;
}

bool KWWin::CreatePixelBuffer(Sint32 width, Sint32 height)
{
    // Refused here only when both sides are below 1; a single such side goes on to the service or
    // the bitmap.
    if (width < 1 && height < 1)
    {
        mPixelBuffer = nullptr;
        return false;
    }
    // A window's area comes from layout scripts: a side beyond any display would have the
    // buffer take gigabytes.
    constexpr Sint32 kMaxPixelBufferSide = 8192;
    if (width > kMaxPixelBufferSide || height > kMaxPixelBufferSide)
    {
        KWLogError("Error: KWWin::CreatePixelBuffer : A pixel buffer of %d x %d is refused\n",
                   width, height);
        if (mPixelBuffer)
            mPixelBuffer->Destroy();
        mPixelBuffer = nullptr;
        return false;
    }
    // Negative sizes reach the service as 0, which refuses them.
    const Uint32 w = static_cast<Uint32>(std::max(width, 0));
    const Uint32 h = static_cast<Uint32>(std::max(height, 0));
    cKWRefPtr<cIKW2DGraphicsService> service;
    if (Get2DGraphicsService(service))
    {
        if (mPixelBuffer)
        {
            // The old bitmap goes before the new one is asked for, so a failure does not leave the
            // window with the old picture.
            mPixelBuffer->Destroy();
            mPixelBuffer = nullptr;
        }
        return service->CreateContextBitmap(mPixelBuffer.AsOutParam(), w, h, 1);
    }
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    if (!mPixelBuffer && (!system || !system->CreateBitmap(mPixelBuffer.AsOutParam())))
        return false;
    // Without the 2D service the bitmap object is reused: its contents are destroyed and created
    // again in the new size.
    mPixelBuffer->Destroy();
    if (!mPixelBuffer->Create(w, h, cKWPixelFormat(1)))
    {
        mPixelBuffer = nullptr;
        return false;
    }
    return true;
}

// Reaches down to the next windows with a buffer flag; EnablePixelBuffer carries on from there.
// Children are all visited even if one fails.
bool KWWin::PropagatePixelBuffers(bool on)
{
    bool all = true;
    const cChildWalk walk(*this);
    for (cIKWWin* child : walk.Children())
    {
        if (child->GetFlag(kKWWinFlagPixelBuffer))
        {
            const bool wanted = on && child->IsVisible();
            all = child->EnablePixelBuffer(wanted) && all;
            if (on && !child->IsVisible())
                if (auto* window = dynamic_cast<KWWin*>(child))
                    window->PropagatePixelBuffers(false);
        }
        else if (auto* window = dynamic_cast<KWWin*>(child))
            all = window->PropagatePixelBuffers(on) && all;
        // Moving the child to where it already is renews its screen area and its surface
        // rectangles.
        if (on)
            child->MoveTo(child->GetLeft(), child->GetTop());
    }
    return all;
}

bool KWWin::ClearPixelBuffer()
{
    if (!mPixelBuffer || !mPixelBuffer->Lock(kKWWinLockFill))
        return false;
    Uint32 key = 0;
    // Without a colour key nothing is filled, and the result is still true.
    if (mPixelBuffer->GetColorKey(key))
        mPixelBuffer->FillRect(key, &mBufferRect, nullptr);
    mPixelBuffer->Unlock(kKWWinLockFill);
    return true;
}

bool KWWin::SetPixelBufferColorKey(bool on)
{
    if (!mPixelBuffer)
        return false;
    if (!on)
    {
        mPixelBuffer->ClearColorKey();
        return true;
    }
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return false;
    mPixelBuffer->SetColorKey(builder->GetColor(kKWColorTransparent));
    return true;
}

bool KWWin::IsPointTransparent(Sint32 x, Sint32 y)
{
    // Where the pixel cannot be read, the point counts as opaque, so the window takes the mouse
    // there.
    if (!mPixelBuffer || !mPixelBuffer->IsCreated())
        return false;
    if (x < 0 || y < 0 || Uint32(x) >= mPixelBuffer->GetWidth() ||
        Uint32(y) >= mPixelBuffer->GetHeight() || !mPixelBuffer->Lock(kKWWinLockPixelQuery))
        return false;
    const bool transparent = mPixelBuffer->IsColorKeyPixel(Uint32(x), Uint32(y));
    mPixelBuffer->Unlock(kKWWinLockPixelQuery);
    return transparent;
}

// Drawing

void KWWin::_QueueForPass(cIKWWin* window)
{
    // The flag tells BlitPixelBuffer to copy straight to the system's draw bitmap at the window's
    // screen place.
    window->SetFlag(kKWWinFlagQueuedPass, true);
    if (mpWinMgr)
        mpWinMgr->DeferDraw(window);
}

// Finds the visible windows below that have a pass of their own. It does not look below such a
// window, because its own Draw queues its children, and a hidden window hides its whole branch.
void KWWin::_QueueSeparatePasses(cIKWWin* window)
{
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            auto* self = static_cast<KWWin*>(context);
            auto* window = static_cast<cIKWWin*>(child);
            if (!window->IsVisible())
                return true;
            if (window->GetFlag(kKWWinFlagSeparatePass))
                self->_QueueForPass(window);
            else
                self->_QueueSeparatePasses(window);
            return true;
        },
        this);
}

bool KWWin::Draw()
{
    if (GetFlag(kKWWinFlagFade))
    {
        // A hidden window is still drawn while a fade is running.
        if (!IsVisible() && !IsFading())
            return false;
        UpdateFadeAlpha();
    }
    else if (!IsVisible())
        return false;

    // Read before the filters run. When this Draw was itself called from a filter, the removals
    // wait for an outer one.
    const bool walking = mFilterWalk != 0;
    const bool filtered = _CallFilters({kKWWinMsgDraw, 0, 0, 0});
    if (!walking)
    {
        for (const cKWRefPtr<cIKWWinMsgFilter>& removed : mPendingFilterRemovals)
        {
            const auto found = std::find(mFilters.begin(), mFilters.end(), removed);
            if (found != mFilters.end())
                mFilters.erase(found);
        }
        mPendingFilterRemovals.clear();
    }
    // A filter that takes the draw message replaces the drawing of the window and of its children.
    if (filtered)
        return true;

    // A clean window's picture still stands in its buffer. The windows with a separate pass below
    // it are not part of that picture and are queued each time.
    if (!mDirty)
    {
        _QueueSeparatePasses(this);
        return true;
    }
    // The dirty mark is cleared before OnDraw, so that an Invalidate made while drawing holds for
    // the next frame.
    if (mPixelBuffer)
    {
        // Top windows and windows without a buffer are drawn every frame.
        if (mpParent)
            mDirty = 0;
        if (GetFlag(kKWWinFlagPixelBufferTransparent) && GetFlag(kKWWinFlagPixelBufferErase))
            ClearPixelBuffer();
    }

    cIKWContextBitmap* provider = nullptr;
    if (mpDrawContext)
    {
        mpDrawContext->PushState();
        mpDrawContext->SetOrigin({float(mDrawRect.left), float(mDrawRect.top)});
        mpDrawContext->ResetClip();
        mpDrawContext->ClipToRectAbsolute(mDrawRect);
        mpDrawContext->PushRenderState();
        mpDrawContext->ResetRenderState();
        // With a pixel buffer the blending and colour are left to BlitPixelBuffer; used here as
        // well, they would be applied twice.
        const bool blend = GetFlag(kKWWinFlagAlphaBlend) && !mPixelBuffer;
        mpDrawContext->SetBlendMode(blend ? 1 : 0);
        mpDrawContext->SetModulate(blend);
        mpDrawContext->SetColor(
            GetFlag(kKWWinFlagTransparentColor) && !mPixelBuffer ? mTransparentColor : 0xffffffff);
        if (mpDrawSurface && KWQuery(mpDrawSurface, kKWContextBitmapIID, &provider) &&
            !provider->BeginDraw())
        {
            // Only a bracket that opened is closed.
            provider->Release();
            provider = nullptr;
        }
    }
    OnDraw();
    // From now on there is a picture that a fade ghost could take over.
    if (mPixelBuffer)
        mFlags |= kKWWinFlagBufferDrawn;
    if (mpDrawContext)
    {
        if (provider)
        {
            provider->EndDraw();
            provider->Release();
        }
        // Popped in the reverse order of the pushes above.
        mpDrawContext->PopRenderState();
        mpDrawContext->PopState();
    }

    const cChildWalk walk(*this);
    const std::vector<cIKWWin*>& children = walk.Children();
    if (GetFlag(kKWWinFlagSeparatePass))
    {
        // The list runs from front to back, so drawing goes through it backwards, here and below.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            _QueueForPass(*child);
        return true;
    }
    std::vector<KWRect> covered;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        cIKWWin* child = *it;
        if (!child->IsVisible())
            continue;
        const KWRect* area = child->GetScreenAreaRef();
        // Compared with the queued children only. A child above a queued one has to be queued too,
        // or it would be drawn first and then covered. Areas that merely touch, such as 0 to 10
        // and 10 to 20, do not overlap.
        const bool overlaps =
            std::any_of(covered.begin(), covered.end(),
                        [area](const KWRect& other)
                        {
                            return area->left < other.right && other.left < area->right &&
                                   area->top < other.bottom && other.top < area->bottom;
                        });
        if (child->GetFlag(kKWWinFlagSeparatePass) || overlaps)
        {
            // Drawn after the window it overlaps, in the manager's queue.
            _QueueForPass(child);
            covered.push_back(*area);
        }
        else
            child->Redraw();
    }
    return true;
}

// A window that draws outside any buffer also has the manager draw what was queued on the way;
// inside a buffer this is left to an outer window.
bool KWWin::Redraw()
{
    const bool drawn = Draw() && BlitPixelBuffer();
    if (!mDrawsIntoBuffer && mpWinMgr)
        mpWinMgr->DrawDeferred();
    return drawn;
}

bool KWWin::BlitPixelBuffer()
{
    if (!mPixelBuffer)
        return true;
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    cIKWBitmap* destination = nullptr;
    KWRect target = mBlitRect;
    // A queued window is drawn after its parents, so it goes to the system's draw bitmap at its
    // screen place. The flag holds for one copy.
    if (GetFlag(kKWWinFlagQueuedPass) && mpParent)
    {
        destination = system ? system->GetDrawBitmap() : nullptr;
        target = mScreenArea;
        mFlags &= ~kKWWinFlagQueuedPass;
    }
    else if (mpParent && mpParent->GetDrawSurface())
        destination = mpParent->GetDrawSurface();
    else
        destination = system ? system->GetDrawBitmap() : nullptr;
    if (!destination)
        return true;

    cIKWContextBitmap* provider = nullptr;
    if (KWQuery(destination, kKWContextBitmapIID, &provider))
    {
        if (cIKW2DDrawContext* context = provider->BeginDraw())
        {
            context->PushState();
            context->PushRenderState();
            // The target is already in the destination's coordinates, so no origin may be added.
            context->SetOrigin({0, 0});
            context->ResetClip();
            const bool blend = GetFlag(kKWWinFlagAlphaBlend);
            context->SetBlendMode(blend ? 1 : 0);
            context->SetModulate(blend);
            const bool keyed = GetFlag(kKWWinFlagTransparentColor);
            Uint32 color = keyed ? mTransparentColor : 0xffffffff;
            cIKWBitmapTint* tint = nullptr;
            if (KWQuery(mPixelBuffer.get(), kKWBitmapTintIID, &tint))
            {
                Uint8 red = 0;
                Uint8 green = 0;
                Uint8 blue = 0;
                Uint8 alpha = 0;
                // The alpha comes from the tint, which is where the fade puts it, and the colour
                // from mTransparentColor if that is in use. Alpha 0x80 with 0xff102030 gives
                // 0x80102030; with a white tint and no such colour it gives 0x80ffffff.
                if (tint->GetTint(red, green, blue, alpha))
                    color = (Uint32(alpha) << 24) |
                            (keyed ? mTransparentColor & 0xffffff
                                   : (Uint32(red) << 16) | (Uint32(green) << 8) | blue);
                tint->Release();
            }
            context->SetColor(color);
            context->DrawBitmap(mPixelBuffer.get(), mBufferRect, target);
            context->PopRenderState();
            context->PopState();
            provider->EndDraw();
        }
        provider->Release();
    }
    else if (destination->Lock(kKWWinLockCopy))
    {
        // A destination without a draw context gets a plain copy, without blending or tint.
        destination->Blit(mPixelBuffer.get(), &mBufferRect, &target, nullptr);
        destination->Unlock(kKWWinLockCopy);
    }
    return true;
}

// Colour conversion

Uint32 KWWin::MapFillColor()
{
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    GetFillColorRGB(red, green, blue);
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    return system ? system->MakeDisplayColor(red, green, blue) : 0;
}

void KWWin::SetFillColorNative(Uint32 pixel)
{
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        system->SplitDisplayColor(pixel, red, green, blue);
    SetFillColor(red, green, blue);
}

// Uses the format of the surface the window draws on, and the display's when it has none. With
// neither, the result is 0.
Uint32 KWWin::MapColor(Uint8 red, Uint8 green, Uint8 blue)
{
    if (mpDrawSurface)
        return mpDrawSurface->MakeColor(red, green, blue);
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    return system ? system->MakeDisplayColor(red, green, blue) : 0;
}

Uint32 KWWin::MapColorValue(Uint32 rgb)
{
    return MapColor(static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                    static_cast<Uint8>(rgb));
}

Uint32 KWWin::UnmapColor(Uint32 pixel)
{
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    if (mpDrawSurface)
        mpDrawSurface->SplitColor(pixel, red, green, blue);
    else if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        system->SplitDisplayColor(pixel, red, green, blue);
    // The alpha byte is set to full; if there was nothing to split the pixel with, the result is
    // opaque black.
    return 0xff000000 | (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
}

// Fading

void KWWin::_SetFadeAlpha(Uint8 alpha)
{
    cIKWBitmapTint* tint = nullptr;
    if (KWQuery(mPixelBuffer.get(), kKWBitmapTintIID, &tint))
    {
        // White leaves the picture's colours as they are, so just the alpha has an effect.
        tint->SetTint(255, 255, 255, alpha);
        tint->Release();
    }
}

// Null when nothing is attached under the key or the object there is no variant.
cKWRefPtr<cKWVariant> KWWin::_FadeValue(Uint32 key)
{
    cKWRefPtr<cIKWUnknown> held;
    cKWRefPtr<cKWVariant> value;
    if (GetAttachedObject(key, held.AsOutParam()))
        KWQuery(held.get(), kKWVariantIID, value.AsOutParam());
    return value;
}

Sint32 KWWin::_FadeDuration()
{
    Sint32 duration = 0;
    if (const cKWRefPtr<cKWVariant> value = _FadeValue(kKWWinFadeDurationKey))
        value->GetSint32(duration);
    return duration;
}

// Does nothing unless the window has both the fade and the pixel buffer flag. The state of the
// fade lives in three attached variants, and a new fade replaces those of the last one.
void KWWin::StartFade(Uint8 startAlpha, Sint32 durationMs)
{
    if (!GetFlag(kKWWinFlagFade) || !GetFlag(kKWWinFlagPixelBuffer))
        return;
    const cKWRefPtr<cKWVariant> alpha(cKWVariant::Create());
    const cKWRefPtr<cKWVariant> start(cKWVariant::Create());
    const cKWRefPtr<cKWVariant> duration(cKWVariant::Create());
    alpha->SetUint8(startAlpha);
    start->SetUint32(PXTickCount());
    duration->SetSint32(durationMs);
    SetAttachedObject(kKWWinFadeAlphaKey, alpha.get());
    SetAttachedObject(kKWWinFadeStartKey, start.get());
    SetAttachedObject(kKWWinFadeDurationKey, duration.get());
    _SetFadeAlpha(startAlpha);
}

void KWWin::UpdateFadeAlpha()
{
    if (!IsFading())
        return;
    const cKWRefPtr<cKWVariant> alphaValue = _FadeValue(kKWWinFadeAlphaKey);
    const cKWRefPtr<cKWVariant> startValue = _FadeValue(kKWWinFadeStartKey);
    const cKWRefPtr<cKWVariant> durationValue = _FadeValue(kKWWinFadeDurationKey);
    Uint8 startAlpha = 0;
    Uint32 start = 0;
    Sint32 duration = 0;
    // A duration of 0 ends here, before it is used as a divisor.
    if (!alphaValue || !startValue || !durationValue || !alphaValue->GetUint8(startAlpha) ||
        !startValue->GetUint32(start) || !durationValue->GetSint32(duration) || duration == 0)
        return;
    // Unsigned subtraction stays right when the tick count wraps: from 0xfffffff0 to 0x10 gives
    // 32.
    const Uint32 elapsed = PXTickCount() - start;
    // Starting at 0 with 500 ms, 250 ms give 127.5 and so 127. A negative duration counts down:
    // from 255 with -500, the same time also gives 127.5.
    const double alpha = startAlpha + elapsed * 255.0 / duration;
    Uint8 value = 0;
    if (alpha < 0 || alpha >= 256)
    {
        // This ends the fade, because IsFading goes by the duration alone once the flags are set.
        durationValue->SetSint32(0);
        value = alpha < 0 ? 0 : 255;
    }
    else
        value = static_cast<Uint8>(alpha);
    _SetFadeAlpha(value);
}

bool KWWin::IsFading()
{
    return GetFlag(kKWWinFlagFade) && GetFlag(kKWWinFlagPixelBuffer) && _FadeDuration() != 0;
}
