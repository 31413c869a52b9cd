#pragma once

#include "resdb/cIKWProperty.h"
#include "util/cKWVariant.h"
#include "util/cPXFixedSizePool.h"

#include <cstddef>
#include <new>

// The plain property. Its reference count is the 16-bit count of its embedded value, whose own
// counting and queries go to the property; it starts at 0, so the set that stores it takes the
// first reference. Properties are small and numerous and come from a pool of their own.
class cKWProperty : public cIKWProperty
{
public:
    cKWProperty();
    // Inline, as sets are given new properties by the thousand.
    explicit cKWProperty(Uint32 id) : mValue(*this), mID(id) {}
    cKWProperty(Uint32 id, const cKWVariant& value);
    // Holds the number as SetUint32 on a new property leaves it. Inline, as sets are given new
    // counts by the hundred.
    cKWProperty(Uint32 id, Uint32 value) : mValue(*this, value), mID(id) {}
    cKWProperty(const cKWProperty&) = delete;
    cKWProperty& operator=(const cKWProperty&) = delete;

    // Ids 1 and kKWPropertyIID give the property, kKWVariantIID its value.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // A count of 1 or less destroys the property.
    Uint32 Release() override;

    Uint32 GetPropertyID() const override { return mID; }
    void SetPropertyID(Uint32 id) override { mID = id; }
    cKWVariant* GetPropertyValue() override { return &mValue; }
    const cKWVariant* GetPropertyValue() const override { return &mValue; }
    bool SetPropertyValue(const cKWVariant& value) override;
    bool Write(cIKWWriteStream& stream) const override;
    bool Read(cIKWReadStream& stream) override;

    void SetID(Uint32 id) { SetPropertyID(id); }

    // A request of exactly this class's size comes from the property pool.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    // The pool holds 72 properties to a page; a full page serves again once 54 are in use.
    static constexpr Uint32 kPoolSlots = 72;
    static constexpr Uint32 kPoolReturnCount = 54;
    // The log2 size of the smallest page that holds kPoolSlots objects of the given size after
    // the page header.
    static constexpr Uint32 PoolPageLog2(std::size_t objectBytes)
    {
        return cPXFixedSizePool::SmallestPageLog2(objectBytes, kPoolSlots, 4);
    }

protected:
    ~cKWProperty() override = default;

    // The value: its counting and queries are the owner's.
    class cValue : public cKWVariant
    {
    public:
        explicit cValue(cIKWProperty& owner) : mOwner(owner) {}
        cValue(cIKWProperty& owner, Uint32 value) : mOwner(owner)
        {
            mType = kTypeUint32;
            this->mValue.u32 = value;
        }
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }

        // The count of the value itself, which is the plain property's count.
        Uint32 AddOwnRef() { return cKWVariant::AddRef(); }
        // Counts down only, as the count of a value that is not heap-made does: the value lives
        // inside the property, which the property's own Release frees.
        Uint32 ReleaseOwnRef()
        {
            if (mRefCount > 1)
                return --mRefCount;
            mRefCount = 0;
            return 0;
        }

    private:
        cIKWProperty& mOwner;
    };

    cValue mValue;
    Uint32 mID = 0;
};

// The property pool: blocks of sizeof(cKWProperty) bytes. Inline, with the pool's taking of a
// block, as sets are given properties by the thousand.
inline cPXFixedSizePool& KWPropertyPool()
{
    static cPXFixedSizePool pool(sizeof(cKWProperty),
                                 cKWProperty::PoolPageLog2(sizeof(cKWProperty)),
                                 cKWProperty::kPoolSlots, cKWProperty::kPoolReturnCount);
    return pool;
}
// A block of the property pool; null when no page can be had.
inline void* AllocatePropertyObject()
{
    return KWPropertyPool().Allocate();
}

inline void* cKWProperty::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return bytes == sizeof(cKWProperty) ? AllocatePropertyObject() : PXAlloc(bytes);
}
