/*
 * Keeps resource keys in the order they were added, behind a reference-counted interface.
 * Duplicates are kept, and lookup and removal search from the front, so their cost grows with the
 * list. AddKeys reads the other list through its ForEach, so it works with any implementation of
 * the interface.
 */
#include "resdb/cKWResourceKeyList.h"

#include <algorithm>
#include <exception>

cIKWUnknown* cKWResourceKeyList::Create()
{
    // The caller must AddRef the new list to own it; null comes back when memory runs out.
    return new (std::nothrow) cKWResourceKeyList;
}

bool cKWResourceKeyList::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWResourceKeyListIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWResourceKeyList*>(this);
    AddRef();
    return true;
}

Uint32 cKWResourceKeyList::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWResourceKeyList::Release()
{
    // A count of 0 also leads to the delete, so one Release destroys a list that nobody has
    // referenced yet.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWResourceKeyList::AddKeys(const cIKWResourceKeyList& other)
{
    // The other list may be this one.
    const std::vector<cKWPersistResourceKey> added = [&other]
    {
        std::vector<cKWPersistResourceKey> keys;
        other.ForEach(
            [](const cKWPersistResourceKey& key, void* context)
            { static_cast<std::vector<cKWPersistResourceKey>*>(context)->push_back(key); },
            &keys);
        return keys;
    }();
    // The keys come from a separate vector because inserting a vector's own range into itself is
    // not allowed. A list of A, B added to itself becomes A, B, A, B.
    mKeys.insert(mKeys.end(), added.begin(), added.end());
    return true;
}

bool cKWResourceKeyList::AddKey(const cKWPersistResourceKey& key)
{
    mKeys.push_back(key);
    return true;
}

bool cKWResourceKeyList::Reserve(Uint32 count)
{
    try
    {
        // Geometric, as for single keys: lists filled by many enumerations stay linear.
        const std::size_t needed = mKeys.size() + count;
        // With 100 keys and a capacity of 100, asking for 10 more reserves 200, while asking for
        // 150 more reserves 250.
        if (needed > mKeys.capacity())
            mKeys.reserve(std::max(needed, 2 * mKeys.capacity()));
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool cKWResourceKeyList::RemoveKey(const cKWPersistResourceKey& key)
{
    // Only the first match is erased, so a duplicate stays; a key that is not in the list still
    // gives true.
    const auto found = std::find(mKeys.begin(), mKeys.end(), key);
    if (found != mKeys.end())
        mKeys.erase(found);
    return true;
}

bool cKWResourceKeyList::Clear()
{
    mKeys.clear();
    return true;
}

void cKWResourceKeyList::ForEach(KWResourceKeyCallback callback, void* context) const
{
    if (!callback)
        return;
    // Keys are passed as copies, so a callback may change the list; the keys it adds are not
    // visited.
    const size_t count = mKeys.size();
    // The second test reads the size anew each time, so a callback that clears the list ends the
    // walk.
    for (size_t i = 0; i < count && i < mKeys.size(); ++i)
    {
        const cKWPersistResourceKey key = mKeys[i];
        callback(key, context);
    }
}

bool cKWResourceKeyList::HasKey(const cKWPersistResourceKey& key) const
{
    return std::find(mKeys.begin(), mKeys.end(), key) != mKeys.end();
}

Uint32 cKWResourceKeyList::GetCount() const
{
    return static_cast<Uint32>(mKeys.size());
}

const cKWPersistResourceKey* cKWResourceKeyList::GetKey(Uint32 index) const
{
    // The pointer leads into the vector, so it holds only until the list is next changed.
    return index < mKeys.size() ? &mKeys[index] : nullptr;
}
