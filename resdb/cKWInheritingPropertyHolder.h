#pragma once

#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWPropertyHolder.h"

// The property set of every occupant: its own properties, and its exemplar's for every id it
// does not hold itself. Lookups, listings and enumerations show both; the changing operations
// act on the own properties only.
class cKWInheritingPropertyHolder : public cKWPropertyHolder, public cIKWInheritingPropertyHolder
{
public:
    cKWInheritingPropertyHolder() = default;
    ~cKWInheritingPropertyHolder() override = default;

    // Also answers kKWInheritingPropertyHolderIID with the parent link.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWInheritingPropertyHolderIID)
            return cKWPropertyHolder::QueryInterface(iid, out);
        *out = static_cast<cIKWInheritingPropertyHolder*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Inline, so that an owner's own look-ups take no second call.
    bool HasProperty(Uint32 id) const override
    {
        if (_FindLocal(id))
            return true;
        const cIKWPropertyHolder* parent = _ParentSet();
        return parent && parent->HasProperty(id);
    }
    // The own properties, then the parent's that the set does not hold, in the parent's order.
    bool GetPropertyList(cIKWUnknownList** out) const override;
    cIKWProperty* GetProperty(Uint32 id) const override
    {
        if (cIKWProperty* property = _FindLocal(id))
            return property;
        const cIKWPropertyHolder* parent = _ParentSet();
        return parent ? parent->GetProperty(id) : nullptr;
    }
    void EnumPropertiesIf(KWPropertyPredicate predicate, KWPropertyCallback callback,
                          void* context) const override;
    void EnumProperties(KWPropertyCallback callback, void* context) const override;

    // The set's own form, the parent's key after it (group, type, instance); a parent that asks
    // to be saved with the city is written into the save file too.
    bool Write(cIKWWriteStream& stream) const override;
    // A parent key of zeros clears the parent; one that cannot be found keeps the old parent.
    bool Read(cIKWReadStream& stream) override;

    void SetParent(cIKWExemplar* parent) override;
    cIKWExemplar* GetParent() const override { return mpParent; }

private:
    const cIKWPropertyHolder* _ParentSet() const
    {
        return mpParent ? mpParent->GetPropertySet() : nullptr;
    }
    void _SaveParentWithCity(cIKWWriteStream& stream, const cKWPersistResourceKey& key) const;
    // The parent's properties that the set does not hold, in the parent's order.
    std::vector<cKWRefPtr<cIKWProperty>> _InheritedProperties() const;

    cKWRefPtr<cIKWExemplar> mpParent;
};
