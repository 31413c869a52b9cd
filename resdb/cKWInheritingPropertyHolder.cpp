#include "resdb/cKWInheritingPropertyHolder.h"

#include "resdb/cIKWProperty.h"
#include "util/cKWUnknownList.h"

#include <new>

bool cKWInheritingPropertyHolder::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWInheritingPropertyHolderIID)
        return cKWPropertyHolder::QueryInterface(iid, out);
    *out = static_cast<cIKWInheritingPropertyHolder*>(this);
    AddRef();
    return true;
}

Uint32 cKWInheritingPropertyHolder::AddRef()
{
    return cKWPropertyHolder::AddRef();
}

Uint32 cKWInheritingPropertyHolder::Release()
{
    return cKWPropertyHolder::Release();
}

bool cKWInheritingPropertyHolder::HasProperty(Uint32 id) const
{
    if (_FindLocal(id))
        return true;
    const cIKWPropertyHolder* parent = _ParentSet();
    return parent && parent->HasProperty(id);
}

bool cKWInheritingPropertyHolder::GetPropertyList(cIKWUnknownList** out) const
{
    if (!cKWPropertyHolder::GetPropertyList(out))
        return false;
    for (const cKWRefPtr<cIKWProperty>& property : _InheritedProperties())
        (*out)->Add(property);
    return true;
}

cIKWProperty* cKWInheritingPropertyHolder::GetProperty(Uint32 id) const
{
    if (cIKWProperty* property = _FindLocal(id))
        return property;
    const cIKWPropertyHolder* parent = _ParentSet();
    return parent ? parent->GetProperty(id) : nullptr;
}

void cKWInheritingPropertyHolder::EnumPropertiesIf(KWPropertyPredicate predicate,
                                                   KWPropertyCallback callback, void* context) const
{
    cKWPropertyHolder::EnumPropertiesIf(predicate, callback, context);
    for (const cKWRefPtr<cIKWProperty>& property : _InheritedProperties())
    {
        if (predicate(property, context))
            callback(property, context);
    }
}

void cKWInheritingPropertyHolder::EnumProperties(KWPropertyCallback callback, void* context) const
{
    cKWPropertyHolder::EnumProperties(callback, context);
    for (const cKWRefPtr<cIKWProperty>& property : _InheritedProperties())
        callback(property, context);
}

void cKWInheritingPropertyHolder::SetParent(cIKWExemplar* parent)
{
    mpParent = parent;
}

const cIKWPropertyHolder* cKWInheritingPropertyHolder::_ParentSet() const
{
    return mpParent ? mpParent->GetPropertySet() : nullptr;
}

std::vector<cKWRefPtr<cIKWProperty>> cKWInheritingPropertyHolder::_InheritedProperties() const
{
    std::vector<cKWRefPtr<cIKWProperty>> inherited;
    const cIKWPropertyHolder* parent = _ParentSet();
    cKWRefPtr<cIKWUnknownList> list;
    if (!parent || !parent->GetPropertyList(list.AsOutParam()))
        return inherited;
    for (Uint32 i = 0; i < list->GetCount(); ++i)
    {
        cIKWProperty* property = nullptr;
        if (!KWQuery(list->GetAt(i), kKWPropertyIID, &property))
            continue;
        cKWRefPtr<cIKWProperty> held;
        held.Attach(property);
        if (!_FindLocal(property->GetPropertyID()))
            inherited.push_back(held);
    }
    return inherited;
}
