#pragma once

#include "resdb/cIKWResourceKeyProperty.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWProperty.h"

// The resource-reference property: a property towards property sets and a persistent resource
// that carries the referenced key. All its interfaces share the resource part's interlocked
// count. The value is an object value; it stays without an object until the resource is set or
// fetched by key, and keeps the resource alive from then on.
class cKWResourceKeyProperty : public cIKWResourceKeyProperty,
                               public cKWProperty,
                               public cKWPersistResourceBase
{
public:
    cKWResourceKeyProperty();
    cKWResourceKeyProperty(Uint32 id, const cKWPersistResourceKey& key);

    // Ids 1 and kKWPropertyIID give the property interface, kKWResourceKeyPropertyIID this
    // interface, then the value's and the resource part's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    Uint32 GetPropertyID() const override { return mID; }
    void SetPropertyID(Uint32 id) override { mID = id; }
    // Asks the resource manager for the key while the value holds no object; a key that cannot
    // be resolved is asked for again on the next call.
    cKWVariant* GetPropertyValue() override;
    const cKWVariant* GetPropertyValue() const override { return &mValue; }
    // Takes only an object value that is a persistent resource.
    bool SetPropertyValue(const cKWVariant& value) override;

    cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const override;
    bool SetResource(cIKWPersistResource* resource) override;
    bool SetKey(const cKWPersistResourceKey& key) override;

    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

protected:
    ~cKWResourceKeyProperty() override = default;
};

// The pool of the resource-reference properties.
cPXFixedSizePool& KWResourceKeyPropertyPool();
