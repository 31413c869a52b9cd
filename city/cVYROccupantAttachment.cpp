/*
 * Lists the counted objects and numeric ids that follow one occupant and keeps the current 3D
 * renderer in step with them. Items stay listed whether or not the attachment is active; while the
 * active bit is set, those that answer as model drawables are also render objects. Adding,
 * removing, clearing and the last release each test that bit, and the releasing paths take an item
 * from the renderer before they drop its reference. One state word packs the visible bit, the
 * active bit and two small numbers.
 */
#include "city/cVYROccupantAttachment.h"

#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/models/cIVYRModelDrawable.h"
#include "util/cKWRefPtr.h"
#include "util/cPXFixedSizePool.h"

#include <algorithm>

namespace
{

constexpr Uint32 kPoolPageLog2 = 12;

cPXFixedSizePool& _AttachmentPool()
{
    // Built at the first allocation, so the order in which static objects are set up does not
    // matter.
    static cPXFixedSizePool pool(sizeof(cVYROccupantAttachment), kPoolPageLog2);
    return pool;
}

} // namespace

void* cVYROccupantAttachment::operator new(std::size_t bytes)
{
    void* block = _AttachmentPool().AllocateSized(bytes);
    // A plain operator new may not return null, so a pool that has no block must end in the
    // exception that new expressions expect.
    if (!block)
        throw std::bad_alloc();
    return block;
}

void cVYROccupantAttachment::operator delete(void* block, std::size_t bytes) noexcept
{
    _AttachmentPool().FreeSized(block, bytes);
}

cVYROccupantAttachment::~cVYROccupantAttachment()
{
    Clear();
    // No rendering side fills model records, nor does the terrain give an item set to free.
}

bool cVYROccupantAttachment::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYROccupantAttachmentIID)
        return false;
    *out = static_cast<cIVYROccupantAttachment*>(this);
    AddRef();
    return true;
}

Uint32 cVYROccupantAttachment::Release()
{
    // Counts start at 0, so a Release without an AddRef before it destroys the object too.
    if (mRefCount > 1)
        return static_cast<Uint32>(--mRefCount);
    // The renderer must not keep drawables that the attachment no longer holds.
    if (IsActive())
        _UnregisterItems();
    // Emptied before the delete: the active bit is still set when the destructor calls Clear,
    // which then finds no items to unregister a second time.
    _ReleaseItems();
    delete this;
    return 0;
}

std::vector<cIKWUnknown*> cVYROccupantAttachment::_Items() const
{
    // The pointers carry no references, so the list is good only while the attachment still holds
    // its items.
    std::vector<cIKWUnknown*> items;
    if (mpFirstItem)
        items.push_back(mpFirstItem);
    for (const cKWRefPtr<cIKWUnknown>& item : mFurtherItems)
        items.push_back(item);
    return items;
}

Sint16 cVYROccupantAttachment::GetItems(cIKWUnknown** items, Sint16& maximum) const
{
    // The caller's limit is cut to what is there and written back: with 5 items, a limit of 3
    // copies 3, a limit of 9 gives 5 and a negative one gives 0. No references are added for the
    // caller.
    const std::vector<cIKWUnknown*> all = _Items();
    const Sint16 count =
        static_cast<Sint16>(std::clamp<Sint32>(maximum, 0, static_cast<Sint32>(all.size())));
    std::copy_n(all.begin(), count, items);
    maximum = count;
    return count;
}

bool cVYROccupantAttachment::AddItem(cIKWUnknown* item)
{
    if (!mpFirstItem && mFurtherItems.empty())
        mpFirstItem = item;
    else
        mFurtherItems.emplace_back(item);
    ++mItemCount;
    if (IsActive())
        _RegisterItem(item);
    return true;
}

bool cVYROccupantAttachment::RemoveItem(cIKWUnknown* item)
{
    if (IsActive())
        _UnregisterItem(item);
    // Keeps the item alive until the method returns, when the list and the count already agree.
    cKWRefPtr<cIKWUnknown> removed;
    if (item && mpFirstItem == item)
    {
        removed = mpFirstItem;
        mpFirstItem.Reset();
        if (!mFurtherItems.empty())
        {
            // The last item moves up to fill the gap, so the order changes: A, B, C without A
            // becomes C, B.
            mpFirstItem = mFurtherItems.back();
            mFurtherItems.pop_back();
        }
    }
    else
    {
        const auto found = std::find(mFurtherItems.begin(), mFurtherItems.end(), item);
        if (!item || found == mFurtherItems.end())
            return false;
        removed = *found;
        mFurtherItems.erase(found);
    }
    if (mFurtherItems.empty())
        std::vector<cKWRefPtr<cIKWUnknown>>().swap(mFurtherItems);
    --mItemCount;
    return true;
}

void cVYROccupantAttachment::AddId(Uint32 id)
{
    // The terrain gives no item set, so an id is only listed, never shown on the terrain.
    mIds.push_back(id);
}

void cVYROccupantAttachment::SetActive(bool active)
{
    // An unchanged state must stop here, or the items would be registered twice.
    if (active == IsActive())
        return;
    mState = active ? mState | kActive : mState & ~kActive;
    _ShowIds(active && IsVisible());
    for (cIKWUnknown* item : _Items())
        active ? _RegisterItem(item) : _UnregisterItem(item);
}

void cVYROccupantAttachment::SetVisible(bool visible)
{
    if (visible == IsVisible())
        return;
    mState = visible ? mState | kVisible : mState & ~kVisible;
    if (IsActive())
        _ShowIds(visible);
}

void cVYROccupantAttachment::Clear()
{
    if (IsActive())
        _UnregisterItems();
    // A drawable that outlives the attachment no longer points at the occupant.
    const auto detach = [](cIKWUnknown* item)
    {
        cKWRefPtr<cIVYRModelDrawable> drawable;
        if (item && item->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid()) && drawable)
            drawable->SetAssociatedObject(nullptr);
    };
    detach(mpFirstItem.get());
    for (const cKWRefPtr<cIKWUnknown>& item : mFurtherItems)
        detach(item.get());
    _ReleaseItems();
    // The terrain gives no item set to remove the ids from.
    mIds.clear();
    // Visibility and activity survive, so items added later still go to the renderer of an active
    // attachment; both packed numbers return to 0.
    mState &= kVisible | kActive;
}

void cVYROccupantAttachment::SetField5(Uint32 value)
{
    // Values are cut to the field's five bits so that they cannot spill into the neighbouring one:
    // 0x23 is kept as 3.
    mState = (mState & ~(kField5Mask << kField5Shift)) | (value & kField5Mask) << kField5Shift;
}

void cVYROccupantAttachment::SetField4(Uint32 value)
{
    mState = (mState & ~(kField4Mask << kField4Shift)) | (value & kField4Mask) << kField4Shift;
}

void cVYROccupantAttachment::_RegisterItem(cIKWUnknown* item)
{
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    cKWRefPtr<cIVYRModelDrawable> drawable;
    if (render && item && item->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid()))
        render->AddRenderObject(drawable.get());
}

void cVYROccupantAttachment::_UnregisterItem(cIKWUnknown* item)
{
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    cKWRefPtr<cIVYRModelDrawable> drawable;
    if (render && item && item->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid()))
        render->RemoveRenderObject(drawable.get());
}

void cVYROccupantAttachment::_UnregisterItems()
{
    for (cIKWUnknown* item : _Items())
        _UnregisterItem(item);
}

void cVYROccupantAttachment::_ShowIds(bool)
{
    // The terrain gives no item set to show or hide the ids in.
}

void cVYROccupantAttachment::_ReleaseItems()
{
    mpFirstItem.Reset();
    std::vector<cKWRefPtr<cIKWUnknown>>().swap(mFurtherItems);
    mItemCount = 0;
}
