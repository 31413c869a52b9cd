/*
 * Keeps lists of exemplars and cohorts together with one set of their resource keys, and answers
 * filter queries over the exemplars. Resources arrive one by one or by a scan of a whole segment,
 * which a message can ask for. A change of the exemplars, when notification is wanted, first
 * refreshes the live queries and then posts a message. When a cohort changes, its direct children
 * are rebuilt and announced, and the announcements of child cohorts carry the change further down.
 * Init subscribes to the messages; Shutdown unsubscribes and drops everything held.
 */
#include "editors/properties/cVYRExemplarRegistry.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/cIKWCohort.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWResourceKeyList.h"
#include "util/cKWUnknownList.h"

#include <algorithm>
#include <new>

namespace
{

// Init and Shutdown both walk this list, so each type added here is also removed again; DoMessage
// needs a case for it as well.
constexpr Uint32 kRegistryMessages[] = {kVYRMessageRegistryScanSegment, kKWMessageCohortChanged};

// A null resource and one that has no key both give false, so callers need only one test.
template <typename tResource>
bool _KeyOf(tResource* resource, cKWPersistResourceKey& key)
{
    return resource && resource->GetResourceKey(key);
}

// hasParent is also false for a parent that cannot give its key. The returned key means something
// only when hasParent is true.
template <typename tResource>
cKWPersistResourceKey _ParentKey(const tResource& resource, bool& hasParent)
{
    cKWPersistResourceKey key;
    const cIKWCohort* parent = resource.GetParentCohort();
    hasParent = parent && parent->GetResourceKey(key);
    return key;
}

} // namespace

cVYRExemplarRegistry::cVYRExemplarRegistry()
    : cKWSystemService(kVYRExemplarRegistryServiceID, kVYRExemplarRegistryPriority)
{
}

cVYRExemplarRegistry::~cVYRExemplarRegistry()
{
    _Clear();
}

cIKWUnknown* cVYRExemplarRegistry::Create()
{
    return static_cast<cIKWSystemService*>(new (std::nothrow) cVYRExemplarRegistry);
}

bool cVYRExemplarRegistry::QueryInterface(Uint32 iid, void** out)
{
    // Only these two interfaces take their reference here. The base class handles the rest and
    // returns directly, so no reference is counted twice.
    if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kVYRExemplarRegistryIID)
        *out = static_cast<cIVYRExemplarRegistry*>(this);
    else
        return cKWSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

Uint32 cVYRExemplarRegistry::AddRef()
{
    return cPXRefCounted::AddRef();
}

Uint32 cVYRExemplarRegistry::Release()
{
    return cPXRefCounted::Release();
}

bool cVYRExemplarRegistry::Init()
{
    // A missing message server is no failure: the registry still works through direct calls, and
    // _PostChanged looks for the cached server instead.
    if (!GetMessageServer(mpMessageServer))
        return true;
    for (Uint32 type : kRegistryMessages)
        mpMessageServer->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
    return true;
}

bool cVYRExemplarRegistry::Shutdown()
{
    bool removed = mpMessageServer != nullptr;
    if (mpMessageServer)
        for (Uint32 type : kRegistryMessages)
            removed = mpMessageServer->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type) &&
                      removed;
    mpMessageServer.Reset();
    _Clear();
    return removed;
}

// The key set must be emptied along with the lists: a key left behind would make a later
// registration of that resource fail.
void cVYRExemplarRegistry::_Clear()
{
    mQueries.clear();
    mExemplars.clear();
    mCohorts.clear();
    mKeys.clear();
}

bool cVYRExemplarRegistry::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    switch (message->GetType())
    {
        // Data word 1 is the segment id here, while for a changed cohort words 1 and 2 are its
        // group and instance, as _PostChanged fills them.
        case kVYRMessageRegistryScanSegment:
            return RegisterSegment(message->GetData(1), message->GetData(2) != 0);
        case kKWMessageCohortChanged:
            return OnCohortChanged(message->GetData(1), message->GetData(2));
        default:
            return false;
    }
}

void cVYRExemplarRegistry::_PostChanged(Uint32 type, Uint32 group, Uint32 instance,
                                        cIKWUnknown* object)
{
    cIKWMessageServer* server =
        mpMessageServer ? mpMessageServer.get() : KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    // With group, instance and object all zero the message stays without data, which is how the
    // registry's own change message is sent.
    if (group || instance || object)
    {
        message->SetData(1, group);
        message->SetData(2, instance);
        message->SetObject(3, object);
    }
    server->Post(message, false);
}

void cVYRExemplarRegistry::_Changed()
{
    // The queries run before the message is posted, so that a receiver asking for a live query's
    // result finds it already refreshed.
    RunQueries();
    _PostChanged(kVYRMessageExemplarRegistryChanged, 0, 0, nullptr);
}

// Loads the segment's exemplars and cohorts through the resource manager and registers them. True
// means that the segment was found, not that anything was added.
bool cVYRExemplarRegistry::RegisterSegment(Uint32 segmentId, bool notify)
{
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!manager || !manager->FindSegmentByID(segmentId, segment.AsOutParam()) || !segment)
        return false;
    cKWRefPtr<cIKWResourceKeyList> keys(
        static_cast<cIKWResourceKeyList*>(cKWResourceKeyList::Create()));
    Uint32 exemplars = 0;
    if (keys && segment->GetResourceKeyList(keys))
    {
        for (Uint32 index = 0; index < keys->GetCount(); ++index)
        {
            const cKWPersistResourceKey key = *keys->GetKey(index);
            // Keys already registered are skipped before GetResource, so a repeated scan does not
            // ask for those resources again.
            if ((key.type != kKWExemplarType && key.type != kKWCohortType) || mKeys.count(key))
                continue;
            void* raw = nullptr;
            if (key.type == kKWExemplarType)
            {
                cKWRefPtr<cIKWExemplar> exemplar;
                if (manager->GetResource(key, kKWExemplarIID, &raw, 0, 0))
                    exemplar.Attach(static_cast<cIKWExemplar*>(raw));
                // Notification is held back for the single resource: 200 new exemplars lead to one
                // refresh and one message after the loop, not to 200.
                if (exemplar && RegisterExemplar(exemplar, false))
                    ++exemplars;
            }
            else
            {
                cKWRefPtr<cIKWCohort> cohort;
                if (manager->GetResource(key, kKWCohortIID, &raw, 0, 0))
                    cohort.Attach(static_cast<cIKWCohort*>(raw));
                if (cohort)
                    RegisterCohort(cohort);
            }
        }
    }
    // Cohorts alone change no query's answer.
    if (exemplars > 0 && notify)
        _Changed();
    return true;
}

bool cVYRExemplarRegistry::RegisterExemplar(cIKWExemplar* exemplar, bool notify)
{
    cKWPersistResourceKey key;
    // The insertion tests and records the key in one step. A second object with an equal key is
    // refused, even if it is a different object.
    if (!_KeyOf(exemplar, key) || !mKeys.insert(key).second)
        return false;
    mExemplars.emplace_back(exemplar);
    if (notify)
        _Changed();
    return true;
}

bool cVYRExemplarRegistry::RegisterCohort(cIKWCohort* cohort)
{
    cKWPersistResourceKey key;
    // Cohorts share the key set with the exemplars; the two do not collide, because the type is
    // part of the key.
    if (!_KeyOf(cohort, key) || !mKeys.insert(key).second)
        return false;
    mCohorts.emplace_back(cohort);
    return true;
}

bool cVYRExemplarRegistry::UnregisterExemplar(cIKWExemplar* exemplar, bool notify)
{
    cKWPersistResourceKey key;
    if (!_KeyOf(exemplar, key) || mKeys.erase(key) == 0)
        return false;
    const auto found = std::find(mExemplars.begin(), mExemplars.end(), exemplar);
    if (found == mExemplars.end())
        return false;
    mExemplars.erase(found);
    if (notify)
        _Changed();
    return true;
}

bool cVYRExemplarRegistry::UnregisterCohort(cIKWCohort* cohort, bool notify)
{
    cKWPersistResourceKey key;
    if (!_KeyOf(cohort, key) || mKeys.erase(key) == 0)
        return false;
    // The removed cohort's children move up to its own parent, or lose theirs.
    cKWRefPtr<cIKWCohort> keep(cohort);
    // With A under B under C, removing B puts A under C; if B had no parent, A ends up with none.
    // The extra reference in keep is needed because the cohort is still compared with the
    // exemplars' parents after its list entry is gone.
    cIKWCohort* grandParent = cohort->GetParentCohort();
    auto own = mCohorts.end();
    // The cohort's own entry is only remembered here, since erasing it inside the loop would
    // invalidate the iterator.
    for (auto entry = mCohorts.begin(); entry != mCohorts.end(); ++entry)
    {
        if (entry->get() == cohort)
            own = entry;
        else if ((*entry)->GetParentCohort() == cohort)
            (*entry)->SetParentCohort(grandParent, true);
    }
    if (own != mCohorts.end())
        mCohorts.erase(own);
    for (const cKWRefPtr<cIKWExemplar>& exemplar : mExemplars)
        if (exemplar->GetParentCohort() == cohort)
            exemplar->SetParentCohort(grandParent, true);
    if (notify)
        _Changed();
    return true;
}

// Rebuilds the direct children of the cohort with this group and instance. The message carries no
// type, so the parent is matched by those two numbers alone.
bool cVYRExemplarRegistry::OnCohortChanged(Uint32 group, Uint32 instance)
{
    // Setting the same parent again changes nothing, so the children rebuild from it and say so
    // themselves; their own messages carry the change one level further down.
    const auto isChild = [group, instance](const auto& resource)
    {
        bool hasParent = false;
        const cKWPersistResourceKey parent = _ParentKey(resource, hasParent);
        return hasParent && parent.group == group && parent.instance == instance;
    };
    // The loop walks a copy, which holds its own references, so it stays valid should a rebuild or
    // a message lead to a change of the registered list.
    const std::vector<cKWRefPtr<cIKWCohort>> cohorts = mCohorts;
    for (const cKWRefPtr<cIKWCohort>& cohort : cohorts)
    {
        cKWPersistResourceKey key;
        if (!isChild(*cohort) || !cohort->GetResourceKey(key))
            continue;
        cohort->RebuildMergedProperties(nullptr);
        // This is a type the registry itself listens to: for a chain A, B, C, a change of A
        // announces B, and handling that message rebuilds and announces C.
        _PostChanged(kKWMessageCohortChanged, key.group, key.instance, cohort);
    }
    const std::vector<cKWRefPtr<cIKWExemplar>> exemplars = mExemplars;
    for (const cKWRefPtr<cIKWExemplar>& exemplar : exemplars)
    {
        cKWPersistResourceKey key;
        if (!isChild(*exemplar) || !exemplar->GetResourceKey(key))
            continue;
        exemplar->RebuildMergedProperties(nullptr);
        // Exemplars are the ends of the tree, and the registry does not subscribe to this message
        // type, so the chain stops here.
        _PostChanged(kKWMessageExemplarChanged, key.group, key.instance, exemplar);
    }
    return true;
}

// Appends the matches in the order of registration. It does not empty the list, so callers that
// reuse one clear it first.
bool cVYRExemplarRegistry::Enumerate(cIVYRExemplarQueryFilter* filter, cIKWUnknownList* results)
{
    if (!filter || !results)
        return false;
    for (const cKWRefPtr<cIKWExemplar>& exemplar : mExemplars)
        if (filter->Matches(exemplar))
            results->Add(exemplar);
    return true;
}

void cVYRExemplarRegistry::RunQueries()
{
    for (auto& [id, query] : mQueries)
    {
        // A query that is not live keeps its stored results until RefreshQuery is called with its
        // id.
        if (!query.filter->IsLive())
            continue;
        // The list is emptied and filled in place, so anyone holding it from GetQueryResult sees
        // the new results too.
        query.results->Clear();
        Enumerate(query.filter, query.results);
    }
}

// Stores a kept filter under its id. A filter that is not kept, id 0 and an id already in use are
// refused.
bool cVYRExemplarRegistry::AddQuery(cIVYRExemplarQueryFilter* filter)
{
    if (!filter || !filter->IsKept())
        return false;
    const Uint32 id = filter->GetID();
    if (id == 0 || mQueries.count(id))
        return false;
    sQuery& query = mQueries[id];
    query.filter = filter;
    query.results = new (std::nothrow) cKWUnknownList;
    // The entry is taken out again when no list can be made, because the other methods use results
    // without a null test.
    if (!query.results)
    {
        mQueries.erase(id);
        return false;
    }
    // A live query is filled at once; any other starts with an empty list.
    return filter->IsLive() ? Enumerate(filter, query.results) : true;
}

// Runs the filter over the exemplars and, if it is a kept one, stores it as well. For a kept
// filter whose id is already stored the call therefore fails, and out is null.
bool cVYRExemplarRegistry::RunQuery(cIVYRExemplarQueryFilter* filter, cIKWUnknownList** out)
{
    if (!filter || !out)
        return false;
    *out = nullptr;
    cKWRefPtr<cKWUnknownList> results(new (std::nothrow) cKWUnknownList);
    if (!results)
        return false;
    if (filter->IsKept())
    {
        if (!AddQuery(filter))
            return false;
        if (filter->IsLive())
        {
            // AddQuery has just evaluated the filter, so its results are copied instead of
            // matching again. The caller's list is separate and does not follow later refreshes.
            results->CopyFrom(mQueries[filter->GetID()].results);
            *out = static_cast<cIKWUnknownList*>(results.Detach());
            return true;
        }
    }
    if (!Enumerate(filter, results))
        return false;
    *out = static_cast<cIKWUnknownList*>(results.Detach());
    return true;
}

bool cVYRExemplarRegistry::RemoveQuery(Uint32 queryId)
{
    // False when no query is stored under the id.
    return mQueries.erase(queryId) > 0;
}

bool cVYRExemplarRegistry::RefreshQuery(Uint32 queryId)
{
    if (queryId == 0)
    {
        RunQueries();
        return true;
    }
    const auto found = mQueries.find(queryId);
    if (found == mQueries.end())
        return false;
    // A query asked for by its id is refreshed whether it is live or not.
    found->second.results->Clear();
    return Enumerate(found->second.filter, found->second.results);
}

bool cVYRExemplarRegistry::GetQueryResult(Uint32 queryId, cIKWUnknownList** out)
{
    const auto found = mQueries.find(queryId);
    if (!out || found == mQueries.end())
        return false;
    // The caller gets the stored list itself with a reference of its own, not a copy as from
    // RunQuery. The list thus outlives RemoveQuery for as long as the caller holds it.
    found->second.results->AddRef();
    *out = found->second.results;
    return true;
}
