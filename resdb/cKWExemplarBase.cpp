/*
 * Lays an exemplar's or cohort's own properties over those of its parent cohort. The result is
 * kept in a merged list sorted by id, so a lookup need not walk the parent chain. Setting a parent
 * rebuilds that list, while adding or removing a property first changes the local list and then
 * patches the merged one. The property set is a part of its owner: it shares the owner's reference
 * count and posts change messages through it.
 */
#include "resdb/cKWExemplarBase.h"

#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/KWDataAudit.h"
#include "resdb/cIKWProperty.h"
#include "util/cIKWString.h"
#include "util/cIKWUnknownList.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <algorithm>
#include <type_traits>

namespace
{

constexpr Uint32 kTypeDescriptionProperty = 0x10;
constexpr Uint32 kNameDescriptionProperty = 0x20;

// The properties of a set's listing, sorted by id; of equal ids the last one listed stays.
cKWPropertyVector _SortedList(const cIKWPropertyHolder& set)
{
    cKWPropertyVector entries;
    cKWRefPtr<cIKWUnknownList> list;
    if (!set.GetPropertyList(list.AsOutParam()))
        return entries;
    entries.reserve(list->GetCount());
    for (Uint32 i = 0; i < list->GetCount(); ++i)
    {
        cIKWProperty* property = nullptr;
        if (!KWQuery(list->GetAt(i), kKWPropertyIID, &property))
            continue;
        // Takes over the reference gained by the query, so no further release is needed here.
        cKWRefPtr<cIKWProperty> held;
        held.Attach(property);
        entries.push_back({property->GetPropertyID(), held});
    }
    // The sort must be stable: equal ids keep their listing order, which lets the loop below
    // overwrite earlier ones. A listing of 0x20 (first), 0x10, 0x20 (second) becomes 0x10, 0x20
    // (second).
    std::stable_sort(entries.begin(), entries.end(),
                     [](const cKWPropertyEntry& a, const cKWPropertyEntry& b)
                     { return a.id < b.id; });
    cKWPropertyVector unique;
    unique.reserve(entries.size());
    for (cKWPropertyEntry& entry : entries)
    {
        if (!unique.empty() && unique.back().id == entry.id)
            unique.back() = std::move(entry);
        else
            unique.push_back(std::move(entry));
    }
    return unique;
}

} // namespace

// The object

template <typename tInterface>
bool cKWExemplarBase<tInterface>::QueryInterface(Uint32 iid, void** out)
{
    *out = nullptr;
    if (iid == kKWPropertyHolderIID)
        *out = static_cast<cIKWPropertyHolder*>(&mPropertySet);
    else if (iid == kKWPersistResourceIID)
        *out = static_cast<cIKWPersistResource*>(this);
    else if (iid == cKind::kIID)
        *out = static_cast<tInterface*>(this);
    else
        return false;
    // One count serves both parts, so a pointer to the property set keeps the whole object alive.
    AddRef();
    return true;
}

template <typename tInterface>
Uint32 cKWExemplarBase<tInterface>::AddRef()
{
    return cKWPersistResourceBase::AddRef();
}

template <typename tInterface>
Uint32 cKWExemplarBase<tInterface>::Release()
{
    return cKWPersistResourceBase::Release();
}

template <typename tInterface>
bool cKWExemplarBase<tInterface>::HasLocalProperty(Uint32 id) const
{
    return mPropertySet.HasLocalProperty(id);
}

template <typename tInterface>
void cKWExemplarBase<tInterface>::_PostChanged()
{
    // With no server or no message the change goes unannounced, but the calling operation still
    // succeeds.
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(cKind::kChangedMessage) : nullptr;
    if (!message)
        return;
    message->SetData1(mKey.group);
    message->SetData2(mKey.instance);
    message->SetObject3(static_cast<tInterface*>(this));
    server->Post(message, false);
}

template <typename tInterface>
bool cKWExemplarBase<tInterface>::SetParentCohort(cIKWCohort* parent, bool notify)
{
    // Setting the same parent again neither rebuilds the merged list nor posts a message, even
    // with notify set.
    if (parent == mpParent.get())
        return true;
    if constexpr (std::is_same_v<tInterface, cIKWCohort>)
    {
        // The walk starts at the new parent itself, so a cohort cannot be its own parent either.
        // If A has parent B, giving B the parent A visits A, then B, and is refused before
        // anything has changed. Exemplars need no such test, as a parent is always a cohort.
        for (const cIKWCohort* ancestor = parent; ancestor; ancestor = ancestor->GetParentCohort())
        {
            if (ancestor != this)
                continue;
            KWLogError("Error: %s::SetParentCohort : cohort %08x %08x %08x would become its own "
                       "ancestor (%08x)\n",
                       cKind::kClassName, mKey.type, mKey.group, mKey.instance, mKey.instance);
            return false;
        }
    }
    mpParent = parent;
    // Rebuilt whatever notify says, and before the message is posted, since lookups read only the
    // merged list.
    RebuildMergedProperties(nullptr);
    if (notify)
        _PostChanged();
    return true;
}

template <typename tInterface>
bool cKWExemplarBase<tInterface>::GetResourceKey(cKWPersistResourceKey& out) const
{
    out = mKey;
    return true;
}

template <typename tInterface>
bool cKWExemplarBase<tInterface>::SetResourceKey(const cKWPersistResourceKey& key)
{
    mKey = key;
    return true;
}

template <typename tInterface>
void cKWExemplarBase<tInterface>::CompactStorage()
{
    // Covers the local list, the merged list and then each cohort up the chain; the walk ends
    // because SetParentCohort refuses cycles.
    mPropertySet.CompactLocalProperties();
    cKWPropertyHolder::Compact(mMerged);
    if (mpParent)
        mpParent->CompactStorage();
}

template <typename tInterface>
void cKWExemplarBase<tInterface>::GetDescription(cIKWString& out) const
{
    out.Append(cKind::kDescription,
               static_cast<Uint32>(std::char_traits<char>::length(cKind::kDescription)));
    // Searches the merged list, so an inherited type or name is described like a local one. The
    // text is appended to whatever the caller's string already holds.
    if (const cIKWProperty* type = cKWPropertyHolder::FindIn(mMerged, kTypeDescriptionProperty))
    {
        const char* text = *type->GetPropertyValue()->GetUint32Address() ? "(Unknown)" : "(Other)";
        out.Append(text, static_cast<Uint32>(std::char_traits<char>::length(text)));
    }
    if (const cIKWProperty* name = cKWPropertyHolder::FindIn(mMerged, kNameDescriptionProperty))
    {
        cPXString text;
        name->GetPropertyValue()->GetString(text);
        cPXString quoted;
        quoted.Sprintf(" '%s'", text.ToChar());
        out.Append(quoted);
    }
}

template <typename tInterface>
void cKWExemplarBase<tInterface>::RebuildMergedProperties(cKWPropertyVector* target)
{
    // The parent's listing already includes what it inherits, so one level is enough here. Without
    // a parent this is empty and the result is just the local properties.
    const cKWPropertyVector inherited = mpParent && mpParent->GetPropertySet()
                                            ? _SortedList(*mpParent->GetPropertySet())
                                            : cKWPropertyVector();
    const cKWPropertyVector& local = mPropertySet.GetLocalProperties();
    cKWPropertyVector merged;
    merged.reserve(inherited.size() + local.size());
    // Merges two lists in one pass, which relies on both being sorted by id. Inherited 0x10, 0x20,
    // 0x30 with local 0x20, 0x40 gives 0x10, local 0x20, 0x30, 0x40.
    auto from = inherited.begin();
    for (const cKWPropertyEntry& entry : local)
    {
        for (; from != inherited.end() && from->id < entry.id; ++from)
            merged.push_back(*from);
        // The local property hides the inherited one of the same id, which is skipped so that ids
        // stay unique.
        if (from != inherited.end() && from->id == entry.id)
            ++from;
        merged.push_back(entry);
    }
    merged.insert(merged.end(), from, inherited.end());
    (target ? *target : mMerged).swap(merged);
}

template <typename tInterface>
void cKWExemplarBase<tInterface>::_AuditMiss(Uint32 id) const
{
    // Only an exemplar read from the data set for its numbers is a tuning; a cohort is asked for
    // what its exemplars lack, and things of the city have a type. Asking an exemplar for its
    // type or name asks what it is, not for a number of it.
    if constexpr (std::is_same_v<tInterface, cIKWExemplar>)
    {
        // The cheap tests come first, as this runs on every failed lookup of an exemplar.
        if (id == kTypeDescriptionProperty || id == kNameDescriptionProperty || !KWDataAuditOn())
            return;
        cKWPersistResourceKey key;
        // Asks for a local type only, so an exemplar that merely inherits one is still audited.
        if (!GetResourceKey(key) || key.type != kKWExemplarType ||
            mPropertySet.HasLocalProperty(kTypeDescriptionProperty))
            return;
        KWAuditMissingProperty(key, id);
    }
}

template <typename tInterface>
cIKWProperty* cKWExemplarBase<tInterface>::_ParentProperty(Uint32 id) const
{
    // Asks the parent's full set, not just its local properties, so a value from further up the
    // chain is found too. Null means no parent, no set or no such property.
    const cIKWPropertyHolder* parentSet = mpParent ? mpParent->GetPropertySet() : nullptr;
    return parentSet ? parentSet->GetProperty(id) : nullptr;
}

// The property set

template <typename tInterface>
bool cKWExemplarBase<tInterface>::cPropertySet::QueryInterface(Uint32 iid, void** out)
{
    // Interface queries and counting go to the owner, because the set is a member of it and has no
    // lifetime of its own.
    return mOwner.QueryInterface(iid, out);
}

template <typename tInterface>
Uint32 cKWExemplarBase<tInterface>::cPropertySet::AddRef()
{
    return mOwner.AddRef();
}

template <typename tInterface>
Uint32 cKWExemplarBase<tInterface>::cPropertySet::Release()
{
    return mOwner.Release();
}

template <typename tInterface>
bool cKWExemplarBase<tInterface>::cPropertySet::HasProperty(Uint32 id) const
{
    // A miss here means that neither the object nor its ancestors supplied the id when the list
    // was last brought up to date.
    if (FindIn(mOwner.mMerged, id))
        return true;
    mOwner._AuditMiss(id);
    return false;
}

template <typename tInterface>
bool cKWExemplarBase<tInterface>::cPropertySet::GetPropertyList(cIKWUnknownList** out) const
{
    return ListOf(mOwner.mMerged, out);
}

template <typename tInterface>
cIKWProperty* cKWExemplarBase<tInterface>::cPropertySet::GetProperty(Uint32 id) const
{
    cIKWProperty* found = FindIn(mOwner.mMerged, id);
    if (!found)
        mOwner._AuditMiss(id);
    return found;
}

template <typename tInterface>
bool cKWExemplarBase<tInterface>::cPropertySet::AddProperty(cIKWProperty* property, bool notify)
{
    if (!cKWPropertyHolder::AddProperty(property, notify))
        return false;
    // Only done once the local list has accepted the property; it then takes the place of an
    // inherited one with the same id.
    PutIn(mOwner.mMerged, property);
    if (notify)
        mOwner._PostChanged();
    return true;
}

template <typename tInterface>
bool cKWExemplarBase<tInterface>::cPropertySet::RemoveProperty(Uint32 id, bool notify)
{
    if (!cKWPropertyHolder::RemoveProperty(id, notify))
        return false;
    // Removing a local property may uncover an inherited one. If 0x20 is both local and inherited,
    // the parent's 0x20 returns; if it was local only, the id disappears.
    if (cIKWProperty* inherited = mOwner._ParentProperty(id))
        PutIn(mOwner.mMerged, inherited);
    else
        RemoveFrom(mOwner.mMerged, id);
    if (notify)
        mOwner._PostChanged();
    return true;
}

template <typename tInterface>
void cKWExemplarBase<tInterface>::cPropertySet::RemoveAllProperties(bool notify)
{
    // Must be read before the base call empties the local list, or the message below would never
    // be posted.
    const bool hadLocal = !mProperties.empty();
    cKWPropertyHolder::RemoveAllProperties(notify);
    cKWPropertyVector inherited;
    inherited.reserve(mOwner.mMerged.size());
    // Each merged id is looked up in the parent and kept with the parent's value, or dropped if
    // the parent lacks it. With 0x10 inherited, 0x20 in both and 0x30 local only, the parent's
    // 0x10 and 0x20 remain. Walking in id order keeps the new list sorted.
    for (const cKWPropertyEntry& entry : mOwner.mMerged)
    {
        if (cIKWProperty* property = mOwner._ParentProperty(entry.id))
            inherited.push_back({entry.id, property});
    }
    mOwner.mMerged.swap(inherited);
    if (notify && hadLocal)
        mOwner._PostChanged();
}

template <typename tInterface>
void cKWExemplarBase<tInterface>::cPropertySet::CompactStorage()
{
    // Goes through the owner so that the merged list and the parents are compacted as well.
    mOwner.CompactStorage();
}

// The member templates are defined in this source file, so the kinds used elsewhere must be
// instantiated here.
template class cKWExemplarBase<cIKWExemplar>;
template class cKWExemplarBase<cIKWCohort>;
