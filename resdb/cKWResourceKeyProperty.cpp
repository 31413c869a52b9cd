/*
 * Links a property id to a resource by its key and fetches the resource when the value is first
 * asked for. The key lives in the resource part and the object in the property part's mValue:
 * GetPropertyValue fills the object from the key, while SetResource sets both. Instances come from
 * a fixed-size pool through the class's own new and delete.
 */
#include "resdb/cKWResourceKeyProperty.h"

#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXFixedSizePool.h"

cKWResourceKeyProperty::cKWResourceKeyProperty()
{
    // Makes the value an object value with nothing in it, which GetPropertyValue takes as the sign
    // to fetch.
    mValue.SetUnknown(nullptr);
}

cKWResourceKeyProperty::cKWResourceKeyProperty(Uint32 id, const cKWPersistResourceKey& key)
    : cKWProperty(id)
{
    mValue.SetUnknown(nullptr);
    mKey = key;
}

bool cKWResourceKeyProperty::QueryInterface(Uint32 iid, void** out)
{
    // With several bases the object has a different address for each interface, so the pointer
    // must be cast to the one asked for before it is stored as void.
    if (iid == kKWResourceKeyPropertyIID)
    {
        *out = static_cast<cIKWResourceKeyProperty*>(this);
        AddRef();
        return true;
    }
    if (iid == kKWPersistResourceIID)
    {
        *out = static_cast<cIKWPersistResource*>(this);
        AddRef();
        return true;
    }
    return cKWProperty::QueryInterface(iid, out);
}

Uint32 cKWResourceKeyProperty::AddRef()
{
    return cKWPersistResourceBase::AddRef();
}

Uint32 cKWResourceKeyProperty::Release()
{
    return cKWPersistResourceBase::Release();
}

cKWVariant* cKWResourceKeyProperty::GetPropertyValue()
{
    if (mValue.GetUnknown())
        return &mValue;
    // Asked as a persistent resource, which every resource answers: exemplars and cohorts
    // refuse the base id.
    cKWPersistResourceManagerPtr manager;
    void* found = nullptr;
    if (manager && manager->GetResource(mKey, kKWPersistResourceIID, &found, 0, 0) && found)
    {
        cIKWUnknown* resource = static_cast<cIKWUnknown*>(found);
        mValue.SetUnknown(resource);
        // GetResource came with a reference and the value now holds its own, so this one is
        // dropped. Releasing before SetUnknown could destroy the resource too early.
        resource->Release();
    }
    return &mValue;
}

bool cKWResourceKeyProperty::SetPropertyValue(const cKWVariant& value)
{
    cIKWPersistResource* resource = nullptr;
    if (!value.QueryObject(kKWPersistResourceIID, reinterpret_cast<void**>(&resource)))
        return false;
    const bool set = SetResource(resource);
    // QueryObject handed out a reference, which is given back whether or not the resource was
    // taken.
    resource->Release();
    return set;
}

cKWPersistResourceKey* cKWResourceKeyProperty::GetKey(cKWPersistResourceKey& out) const
{
    return cKWPersistResourceBase::GetKey(out);
}

bool cKWResourceKeyProperty::SetResource(cIKWPersistResource* resource)
{
    // Null is refused before anything changes. Otherwise value and key change together, so that
    // the key names the object held.
    if (!resource)
        return false;
    mValue.SetUnknown(resource);
    resource->GetKey(mKey);
    return true;
}

bool cKWResourceKeyProperty::SetKey(const cKWPersistResourceKey& key)
{
    return cKWPersistResourceBase::SetKey(key);
}

void* cKWResourceKeyProperty::operator new(std::size_t bytes)
{
    // This form of new may not return null, so an exhausted pool has to become an exception.
    if (void* block = KWResourceKeyPropertyPool().AllocateSized(bytes))
        return block;
    throw std::bad_alloc();
}

void* cKWResourceKeyProperty::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return KWResourceKeyPropertyPool().AllocateSized(bytes);
}

void cKWResourceKeyProperty::operator delete(void* block, std::size_t bytes) noexcept
{
    KWResourceKeyPropertyPool().FreeSized(block, bytes);
}

void cKWResourceKeyProperty::operator delete(void* block, const std::nothrow_t&) noexcept
{
    // The language calls this form when a constructor throws after the nothrow new. No size is
    // passed then, so the size of this class stands in.
    KWResourceKeyPropertyPool().FreeSized(block, sizeof(cKWResourceKeyProperty));
}

cPXFixedSizePool& KWResourceKeyPropertyPool()
{
    // Slots have the size of this class, while new and delete pass on the size they are given,
    // which is larger for a derived class with more fields.
    static cPXFixedSizePool pool(sizeof(cKWResourceKeyProperty),
                                 cKWProperty::PoolPageLog2(sizeof(cKWResourceKeyProperty)),
                                 cKWProperty::kPoolSlots, cKWProperty::kPoolReturnCount);
    return pool;
}
