#pragma once

#include "city/cIVYROccupantAttachment.h"
#include "util/cKWRefPtr.h"

#include <cstddef>
#include <vector>

// The drawables and terrain-side item ids that follow one occupant. Never saved; made by the
// occupant on request and destroyed by its last release.
class cVYROccupantAttachment : public cIVYROccupantAttachment
{
public:
    cVYROccupantAttachment() = default;
    cVYROccupantAttachment(const cVYROccupantAttachment&) = delete;
    cVYROccupantAttachment& operator=(const cVYROccupantAttachment&) = delete;

    // From the attachments' own pool.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;

    // Ids 1 and kVYROccupantAttachmentIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return static_cast<Uint32>(++mRefCount); }
    // The last release unregisters the items of an active attachment before releasing them.
    Uint32 Release() override;

    Sint16 GetItemCount() const override { return mItemCount; }
    Sint16 GetItems(cIKWUnknown** items, Sint16& maximum) const override;
    bool AddItem(cIKWUnknown* item) override;
    bool RemoveItem(cIKWUnknown* item) override;
    void AddId(Uint32 id) override;
    void SetActive(bool active) override;
    void SetVisible(bool visible) override;
    bool IsActive() const override { return (mState & kActive) != 0; }
    bool IsVisible() const override { return (mState & kVisible) != 0; }
    void Clear() override;
    Uint32 GetField5() const override { return (mState >> kField5Shift) & kField5Mask; }
    void SetField5(Uint32 value) override;
    Uint32 GetField4() const override { return (mState >> kField4Shift) & kField4Mask; }
    void SetField4(Uint32 value) override;

    const std::vector<Uint32>& GetIds() const { return mIds; }

private:
    static constexpr Uint32 kVisible = 1;
    static constexpr Uint32 kActive = 2;
    static constexpr Uint32 kField5Shift = 2;
    static constexpr Uint32 kField5Mask = 0x1f;
    static constexpr Uint32 kField4Shift = 7;
    static constexpr Uint32 kField4Mask = 0xf;

    ~cVYROccupantAttachment() override;

    // Every item in order: the first, then the further ones.
    std::vector<cIKWUnknown*> _Items() const;
    void _RegisterItem(cIKWUnknown* item);
    void _UnregisterItem(cIKWUnknown* item);
    void _UnregisterItems();
    void _ShowIds(bool show);
    void _ReleaseItems();

    Sint16 mRefCount = 0;
    Sint16 mItemCount = 0;
    cKWRefPtr<cIKWUnknown> mpFirstItem;
    std::vector<cKWRefPtr<cIKWUnknown>> mFurtherItems;
    std::vector<Uint32> mIds;
    Uint32 mState = kVisible;
};
