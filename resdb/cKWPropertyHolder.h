#pragma once

#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWNodePool.h"
#include "util/cKWRefPtr.h"
#include "util/cPXHeapAllocated.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

// One entry of a property vector: the id under which the property is filed and the property.
struct cKWPropertyEntry
{
    Uint32 id;
    cKWRefPtr<cIKWProperty> property;
};

// The storage of property vectors. An own set mostly holds one property, and sets are given
// their first by the thousand, so a one-entry block comes from a pool; longer ones from the heap.
// Sets are made and dropped on any thread: the pool is taken under a lock of its own, held for
// a few steps only. Inline, as every set's first property takes one.
template <typename T>
class tKWPropertyEntryAllocator : public std::allocator<T>
{
public:
    using std::allocator<T>::allocator;

    T* allocate(std::size_t count)
    {
        if (count != 1 || alignof(T) > alignof(std::max_align_t))
            return std::allocator<T>().allocate(count);
        const sHold hold;
        return static_cast<T*>(_Pool().Allocate(sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept
    {
        if (count != 1 || alignof(T) > alignof(std::max_align_t))
        {
            std::allocator<T>().deallocate(block, count);
            return;
        }
        const sHold hold;
        _Pool().Free(block, sizeof(T));
    }

private:
    struct sHold
    {
        sHold()
        {
            while (sBusy.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~sHold() { sBusy.clear(std::memory_order_release); }
        sHold(const sHold&) = delete;
        sHold& operator=(const sHold&) = delete;
    };
    // Never destroyed: a static set destroyed after it would free into it.
    static cKWNodePool& _Pool()
    {
        static cKWNodePool& pool = *new cKWNodePool();
        return pool;
    }
    static inline std::atomic_flag sBusy;
};

// Property vectors are sorted by id with unique ids; every lookup is a binary search.
using cKWPropertyVector =
    std::vector<cKWPropertyEntry, tKWPropertyEntryAllocator<cKWPropertyEntry>>;

// The plain property set. It may stand alone with a count of its own, or be embedded in an
// owner that takes over counting and queries by overriding them.
class cKWPropertyHolder : public cIKWPropertyHolder, public cPXHeapAllocated
{
public:
    cKWPropertyHolder() = default;
    // The copy shares the property objects; its count starts at 0.
    cKWPropertyHolder(const cKWPropertyHolder& other);
    cKWPropertyHolder& operator=(const cKWPropertyHolder&) = delete;
    ~cKWPropertyHolder() override = default;

    // Ids 1 and kKWPropertyHolderIID. Inline, as owners hand it the ids they do not answer.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWPropertyHolderIID)
            return false;
        *out = static_cast<cIKWPropertyHolder*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override;
    // A count of 1 or less destroys the set.
    Uint32 Release() override;

    bool HasProperty(Uint32 id) const override;
    bool GetPropertyList(cIKWUnknownList** out) const override;
    bool CopyPropertyData(Uint32 id, void* buffer, Uint32& size) const override;
    bool GetPropertyObject(Uint32 id, Uint32 iid, void** out) const override;
    bool GetPropertyString(Uint32 id, cIKWString& out) const override;
    bool GetPropertyUint32(Uint32 id, Uint32& out) const override;
    cIKWProperty* GetProperty(Uint32 id) const override;
    bool SetPropertyData(Uint32 id, const void* data, Uint32 size, bool notify) override;
    bool SetPropertyObject(Uint32 id, cIKWUnknown* object, bool notify) override;
    bool SetPropertyString(Uint32 id, const cIKWString& text, bool notify) override;
    bool SetPropertyUint32(Uint32 id, Uint32 value, bool notify) override;
    bool AddPropertyValue(Uint32 id, const cKWVariant* value, bool notify) override;
    bool AddProperty(cIKWProperty* property, bool notify) override;
    bool AddPropertyCopy(const cIKWProperty* property, bool notify) override;
    bool RemoveProperty(Uint32 id, bool notify) override;
    void RemoveAllProperties(bool notify) override;
    void EnumPropertiesIf(KWPropertyPredicate predicate, KWPropertyCallback callback,
                          void* context) const override;
    void EnumProperties(KWPropertyCallback callback, void* context) const override;
    void CompactStorage() override;
    bool Write(cIKWWriteStream& stream) const override;
    bool Read(cIKWReadStream& stream) override;

    // Vector helpers shared with the sets that keep further views of their properties.
    // Inline, as every look-up of every set ends here. Most sets hold a few properties, which a
    // walk in id order settles in fewer steps than a binary search; both stop at the first
    // entry not below the id.
    static cIKWProperty* FindIn(const cKWPropertyVector& properties, Uint32 id)
    {
        auto place = properties.begin();
        if (properties.size() > kLinearFindLimit)
            place = std::lower_bound(place, properties.end(), id, IdBelow);
        else
            while (place != properties.end() && place->id < id)
                ++place;
        return place != properties.end() && place->id == id ? place->property.get() : nullptr;
    }
    // The order of the vectors, for searches by id.
    static bool IdBelow(const cKWPropertyEntry& entry, Uint32 id) { return entry.id < id; }
    // Files the property at its id, replacing the entry of that id. A set's first entry is
    // moved into the one-entry block that growing would give it, without the general steps of
    // moving what it holds and of growing again; inline, as sets are given their first
    // property by the thousand.
    static void PutIn(cKWPropertyVector& properties, cIKWProperty* property)
    {
        if (properties.capacity() != 0)
        {
            _PutInHeld(properties, property);
            return;
        }
        cKWPropertyEntry entry{property->GetPropertyID(), property};
        properties.assign(std::make_move_iterator(&entry), std::make_move_iterator(&entry + 1));
    }
    static bool RemoveFrom(cKWPropertyVector& properties, Uint32 id);
    static void Compact(cKWPropertyVector& properties);
    // A new list of the vector's properties in its order; false for null.
    static bool ListOf(const cKWPropertyVector& properties, cIKWUnknownList** out);

protected:
    // The local property of the id, or null.
    cIKWProperty* _FindLocal(Uint32 id) const { return FindIn(mProperties, id); }

    cKWPropertyVector mProperties;
    Uint32 mRefCount = 0;

private:
    // The largest set that FindIn walks rather than searches.
    static constexpr std::size_t kLinearFindLimit = 8;

    // The local property of the id for a member setter: found, or new and inserted directly.
    cIKWProperty* _SetterTarget(Uint32 id);
    // PutIn for a vector that has storage.
    static void _PutInHeld(cKWPropertyVector& properties, cIKWProperty* property);
};
