#include "ui/window/KWWin.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWTickMessage.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"

#include <algorithm>
#include <limits>

namespace
{

// Mouse handlers get x and y as the low 16 bits of their words, sign-extended.
Sint32 KWWinMouseCoord(std::uintptr_t word)
{
    return static_cast<Sint16>(static_cast<Uint16>(word & 0xffff));
}

// The words carry 32-bit signed coordinates.
Sint32 KWWinWordCoord(std::uintptr_t word)
{
    return static_cast<Sint32>(static_cast<Uint32>(word));
}

std::uintptr_t KWWinCoordWord(Sint32 value)
{
    return static_cast<Uint32>(value);
}

cIKWWin* KWWinFromWord(std::uintptr_t word)
{
    return reinterpret_cast<cIKWWin*>(word);
}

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

void KWWin::_Register()
{
    if (mpWinMgr)
        mpWinMgr->RegisterWindow(this);
}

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
        child->SetParent(nullptr);
        child->Release();
    }
    delete mpChildren;
}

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
    mFlags |= kKWWinFlagInitialized;
    return true;
}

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
    mAttached.clear();
    return true;
}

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

Uint32 KWWin::SetFlag(Uint32 mask, bool on)
{
    mFlags = on ? mFlags | mask : mFlags & ~mask;
    switch (mask)
    {
        case kKWWinFlagVisible:
            if (!on)
                _PassFocusOn();
            if (mpParent)
                mpParent->Invalidate();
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
        default:
            break;
    }
    return mFlags;
}

void KWWin::_PassFocusOn()
{
    if (mpWinMgr && mpWinMgr->GetFocus() == this && mpNotifyTarget &&
        mpWinMgr->IsWindow(mpNotifyTarget))
        mpWinMgr->SetFocus(mpNotifyTarget);
}

void KWWin::Show()
{
    if (!IsVisible())
        SetFlag(kKWWinFlagVisible, true);
}

void KWWin::Hide()
{
    if (IsVisible())
        SetFlag(kKWWinFlagVisible, false);
}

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
    return (static_cast<Uint32>(y) << 16) | (static_cast<Uint32>(x) & 0xffff);
}

// Attached objects

bool KWWin::GetAttachedObject(Uint32 key, cIKWUnknown** out)
{
    const auto found = mAttached.find(key);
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
    mAttached.erase(key);
    if (object)
        mAttached.emplace(key, object);
    return true;
}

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
    if (!GetFlag(kKWWinFlagSeparatePass))
        InvalidateParents();
}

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
    mWindow._EndChildIteration(mpList);
}

KWWin::sChildList* KWWin::_BeginChildIteration()
{
    ++mpChildren->walkers;
    return mpChildren;
}

void KWWin::_EndChildIteration(sChildList* list)
{
    if (--list->walkers != 0 || list == mpChildren)
        return;
    for (cIKWWin* child : list->children)
        child->Release();
    delete list;
}

std::vector<cIKWWin*>& KWWin::_GetChildListForWrite()
{
    if (mpChildren->walkers != 0)
    {
        // The walkers keep the old list; the last of them lets it go.
        auto* copy = new sChildList();
        copy->children = mpChildren->children;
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
    const Uint8 walking = mFilterWalk;
    mFilterWalk = 1;
    // Held for the walk: a filter may add filters or shut the window down.
    const std::vector<cKWRefPtr<cIKWWinMsgFilter>> filters = mFilters;
    bool consumed = false;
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

bool KWWin::RouteMouseMsg(KWWinMsg& msg)
{
    const Sint32 x = KWWinWordCoord(msg.word1);
    const Sint32 y = KWWinWordCoord(msg.word2);
    const bool move = msg.type == kKWWinMsgMouseMove;
    cIKWWin* taker = nullptr;
    {
        const cChildWalk walk(*this);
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
    if (GetFlag(kKWWinFlagIgnoreMouse) || !IsVisible())
        return false;
    if (!IsEnabled() && !move)
        return false;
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
    // Waits for ui/winmgr/: a moving mouse applies this window's cursor (ApplyCursor).
    if (mpWinMgr)
        mpWinMgr->SetHoverWindow(this);
    return DoWinMsg(msg);
}

bool KWWin::OnFocusGained(cIKWWin*)
{
    if (!IsVisible() && mpWinMgr && mpNotifyTarget && mpWinMgr->IsWindow(mpNotifyTarget))
        mpWinMgr->SetFocus(mpNotifyTarget);
    return false;
}

bool KWWin::SendWinMsgFields(cIKWWin* target, Uint32 type, Uint32 word1, Uint32 word2, Uint32 word3)
{
    return SendWinMsg(target, {type, word1, word2, word3});
}

bool KWWin::SendWinMsg(cIKWWin* target, const KWWinMsg& msg)
{
    return target && IsWindow(target) && target->DoWinMsg(msg);
}

bool KWWin::PostWinMsgFields(cIKWWin* target, Uint32 type, Uint32 word1, Uint32 word2, Uint32 word3)
{
    return PostWinMsg(target, {type, word1, word2, word3});
}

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
    return !mpWinMgr || mpWinMgr->IsWindow(window);
}

// Tree

cIKWWin* KWWin::GetRootWindow()
{
    return mpWinMgr ? mpWinMgr->GetMainWindow() : nullptr;
}

bool KWWin::SetParent(cIKWWin* parent)
{
    if (parent == mpParent)
        return true;
    if (mpParent && parent && !mpParent->RemoveChild(this))
        return false;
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
    if (std::find(current.begin(), current.end(), child) != current.end())
        return false;
    if (!child->SetParent(this))
        return false;
    if (!child->Init())
    {
        child->Shutdown();
        child->SetParent(nullptr);
        return false;
    }
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    children.insert(children.begin(), child);
    child->AddRef();
    child->UpdateScreenArea();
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
        children.assign(walk.Children().begin(), walk.Children().end());
    }
    for (const cKWRefPtr<cIKWWin>& child : children)
    {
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
    BringToFront();
    if (!child->GetFlag(kKWWinFlagSortable))
        return false;
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    const auto found = std::find(children.begin(), children.end(), child);
    std::rotate(children.begin(), found, found + 1);
    return true;
}

bool KWWin::SendChildToBack(cIKWWin* child)
{
    if (!IsChild(child) || !child->GetFlag(kKWWinFlagSortable))
        return false;
    std::vector<cIKWWin*>& children = _GetChildListForWrite();
    const auto found = std::find(children.begin(), children.end(), child);
    std::rotate(found, found + 1, children.end());
    return true;
}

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
    auto place = std::find(children.begin(), children.end(), sibling);
    if (!inFront)
        ++place;
    children.insert(place, child);
    return true;
}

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
        cKWRefPtr<cIKWUnknown> asked;
        if (child->QueryInterface(iid, asked.AsPPVoid()))
            all = callback(this, child->GetID(), asked.get(), context) && all;
    }
    return all;
}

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

void KWWin::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    mArea = {left, top, right, bottom};
    UpdateScreenArea();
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
    return x >= mScreenArea.left && x < mScreenArea.right && y >= mScreenArea.top &&
           y < mScreenArea.bottom;
}

bool KWWin::ContainsPoint(Sint32 x, Sint32 y)
{
    return x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight();
}

bool KWWin::ContainsParentPoint(Sint32 x, Sint32 y)
{
    return x >= mArea.left && x < mArea.right && y >= mArea.top && y < mArea.bottom;
}
