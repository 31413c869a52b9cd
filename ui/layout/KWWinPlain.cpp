/*
 * Keeps a window's area, flags, fill colour, attached objects and child list. AddChild links a
 * child to its parent, initialises it and only then lists it; RemoveChild and Shutdown undo this.
 * The list holds a reference to each child, and its front is the top of the order that
 * BringChildToFront changes.
 */
#include "ui/layout/KWWinPlain.h"

#include "ui/window/KWWinMsg.h"

#include <algorithm>
#include <limits>

KWWinPlain::~KWWinPlain()
{
    // Needed before Shutdown, which returns at once for a window that is not initialised and would
    // leave its children linked.
    _DestroyAllChildren();
    Shutdown();
}

bool KWWinPlain::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWWinIID)
        return false;
    *out = static_cast<cIKWWin*>(this);
    AddRef();
    return true;
}

Uint32 KWWinPlain::Release()
{
    // The count stays at 1 while the destructor runs, so a paired AddRef and Release made from
    // there does not delete the window twice.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool KWWinPlain::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgKeyDown)
        return OnKeyDown(static_cast<Uint32>(msg.word1), static_cast<Uint32>(msg.word2));
    if (msg.type == kKWWinMsgKeyUp)
        return OnKeyUp(static_cast<Uint32>(msg.word1), static_cast<Uint32>(msg.word2));
    return false;
}

bool KWWinPlain::Init()
{
    mFlags |= kKWWinFlagInitialized;
    return true;
}

bool KWWinPlain::Shutdown()
{
    if (!(mFlags & kKWWinFlagInitialized))
        return true;
    // Cleared first, so that a Shutdown called again from a child's teardown returns at once.
    mFlags &= ~(kKWWinFlagInitialized | kKWWinFlagVisible);
    _DestroyAllChildren();
    mAttached.clear();
    return true;
}

void KWWinPlain::_DestroyAllChildren()
{
    while (!mChildren.empty())
    {
        // The front is fetched afresh on each turn, since a child's Shutdown may change the list;
        // the reference keeps the child alive until it is unlinked.
        const cKWRefPtr<cIKWWin> child = mChildren.front();
        child->Shutdown();
        RemoveChild(child.get());
    }
}

bool KWWinPlain::SetParent(cIKWWin* parent)
{
    if (parent == mpParent)
        return true;
    // RemoveChild calls back with null, which skips this branch and so ends the recursion.
    if (mpParent && parent && !mpParent->RemoveChild(this))
        return false;
    // A notify target other than the old parent is kept; one that was the parent moves to the new
    // one.
    if (mpNotifyTarget == mpParent)
        mpNotifyTarget = nullptr;
    if (!mpNotifyTarget)
        mpNotifyTarget = parent;
    mpParent = parent;
    return true;
}

bool KWWinPlain::AddChild(cIKWWin* child)
{
    if (!child || child == this ||
        std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end())
        return false;
    if (!child->SetParent(this))
        return false;
    // The child has its parent during Init but is not listed yet, so a failed Init leaves the list
    // as it was.
    if (!child->Init())
    {
        child->Shutdown();
        child->SetParent(nullptr);
        return false;
    }
    mChildren.insert(mChildren.begin(), cKWRefPtr<cIKWWin>(child));
    return true;
}

bool KWWinPlain::RemoveChild(cIKWWin* child)
{
    const auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found == mChildren.end())
        return false;
    // Held until the list has let go of it.
    const cKWRefPtr<cIKWWin> removed = *found;
    mChildren.erase(found);
    removed->SetParent(nullptr);
    return true;
}

bool KWWinPlain::BringToFront()
{
    return mpParent && mpParent->BringChildToFront(this);
}

bool KWWinPlain::BringChildToFront(cIKWWin* child)
{
    const auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found == mChildren.end())
        return false;
    // Raises this window among its own siblings too, even when the child itself is not sortable.
    BringToFront();
    if (!child->GetFlag(kKWWinFlagSortable))
        return false;
    // With children A, B, C, raising C gives C, A, B.
    std::rotate(mChildren.begin(), found, found + 1);
    return true;
}

bool KWWinPlain::EnumChildren(Uint32 iid, KWWinEnumChildrenCallback callback, void* context)
{
    if (!callback || mChildren.empty())
        return false;
    // A callback may change the list: the walk goes over the children as they were.
    const std::vector<cKWRefPtr<cIKWWin>> children = mChildren;
    // The callback stands before the && so that a false answer does not end the walk. Children
    // that do not answer the interface leave the result as it is.
    bool all = true;
    for (const cKWRefPtr<cIKWWin>& child : children)
    {
        if (iid == kKWWinIID)
        {
            all = callback(this, child->GetID(), child.get(), context) && all;
            continue;
        }
        cKWRefPtr<cIKWUnknown> asked;
        if (child->QueryInterface(iid, asked.AsPPVoid()))
            all = callback(this, child->GetID(), asked.get(), context) && all;
    }
    return all;
}

void KWWinPlain::SetSize(Sint32 width, Sint32 height)
{
    // Added in 64 bits and clamped: left 2147483000 with width 1000 ends at 2147483647 instead of
    // overflowing.
    SetArea(mArea.left, mArea.top, _Clamped(Sint64(mArea.left) + width),
            _Clamped(Sint64(mArea.top) + height));
}

void KWWinPlain::SetAreaRect(const KWRect& area)
{
    SetArea(area.left, area.top, area.right, area.bottom);
}

void KWWinPlain::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    mArea = {left, top, right, bottom};
}

void KWWinPlain::MoveTo(Sint32 x, Sint32 y)
{
    SetArea(x, y, _Clamped(Sint64(x) + GetWidth()), _Clamped(Sint64(y) + GetHeight()));
}

Uint32 KWWinPlain::SetFlag(Uint32 mask, bool on)
{
    mFlags = on ? mFlags | mask : mFlags & ~mask;
    return mFlags;
}

void KWWinPlain::GetFillColorRGB(Uint8& red, Uint8& green, Uint8& blue)
{
    red = static_cast<Uint8>(mFillColor >> 16);
    green = static_cast<Uint8>(mFillColor >> 8);
    blue = static_cast<Uint8>(mFillColor);
}

void KWWinPlain::SetFillColor(Uint8 red, Uint8 green, Uint8 blue)
{
    mFillColor = (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
}

bool KWWinPlain::GetAttachedObject(Uint32 key, cIKWUnknown** out)
{
    // Entries are never null, as SetAttachedObject stores none; the caller owns the added
    // reference.
    const auto found = mAttached.find(key);
    if (found == mAttached.end() || !out)
        return false;
    *out = found->second.get();
    (*out)->AddRef();
    return true;
}

bool KWWinPlain::SetAttachedObject(Uint32 key, cIKWUnknown* object)
{
    // emplace would keep an existing entry, so the old one goes first; a null object only removes.
    mAttached.erase(key);
    if (object)
        mAttached.emplace(key, object);
    return true;
}

Sint32 KWWinPlain::_Clamped(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}
