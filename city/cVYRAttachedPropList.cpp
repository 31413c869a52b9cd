/*
 * Keeps a host occupant's attached props in a list object stored in the host's own property set.
 * Find looks that entry up, FindOrAdd creates it on demand and Remove drops it. On the list
 * itself, props are compared by pointer and kept in the order they were added.
 */
#include "city/cVYRAttachedPropList.h"

#include "city/cIVYROccupant.h"
#include "city/cIVYRPropManager.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/cKWVariant.h"

#include <algorithm>

cVYRAttachedPropList* cVYRAttachedPropList::Find(cIVYROccupant* host)
{
    cIKWPropertyHolder* set = host ? host->GetPropertyHolder() : nullptr;
    cIKWProperty* property = set ? set->GetProperty(kVYRAttachedPropsProperty) : nullptr;
    const cKWVariant* value = property ? property->GetPropertyValue() : nullptr;
    // A plug-in may have put something else under the id.
    return value ? dynamic_cast<cVYRAttachedPropList*>(value->GetUnknown()) : nullptr;
}

cVYRAttachedPropList* cVYRAttachedPropList::FindOrAdd(cIVYROccupant* host)
{
    if (cVYRAttachedPropList* list = Find(host))
        return list;
    cIKWPropertyHolder* set = host ? host->GetPropertyHolder() : nullptr;
    if (!set)
        return nullptr;
    // The local reference owns the new list during the call and frees it if the set refuses it.
    cKWRefPtr<cVYRAttachedPropList> list(new cVYRAttachedPropList());
    if (!set->SetPropertyObject(kVYRAttachedPropsProperty, list, false))
        return nullptr;
    // Looked up again, so the caller gets what the set really holds, or null.
    return Find(host);
}

void cVYRAttachedPropList::Remove(cIVYROccupant* host)
{
    if (cIKWPropertyHolder* set = host ? host->GetPropertyHolder() : nullptr)
        set->RemoveProperty(kVYRAttachedPropsProperty, false);
}

bool cVYRAttachedPropList::Contains(const cIVYROccupant* prop) const
{
    return std::any_of(mProps.begin(), mProps.end(),
                       [prop](const cKWRefPtr<cIVYROccupant>& held) { return held == prop; });
}

void cVYRAttachedPropList::Add(cIVYROccupant* prop)
{
    if (prop && !Contains(prop))
        mProps.emplace_back(prop);
}

bool cVYRAttachedPropList::Erase(const cIVYROccupant* prop)
{
    const auto found =
        std::find_if(mProps.begin(), mProps.end(),
                     [prop](const cKWRefPtr<cIVYROccupant>& held) { return held == prop; });
    if (found == mProps.end())
        return false;
    // Erasing drops the list's reference, which may be the prop's last; a caller who still needs
    // the prop must hold its own.
    mProps.erase(found);
    return true;
}
