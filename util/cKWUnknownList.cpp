/*
 * Keeps counted references in a deque of smart pointers, so adding, popping and clearing take and
 * drop references without explicit calls. Changes of the whole content are made by swapping in a
 * finished container.
 */
#include "util/cKWUnknownList.h"

bool cKWUnknownList::QueryInterface(Uint32 iid, void** out)
{
    // Id 1 is answered by the counting base, with its own cIKWUnknown; the list id gets the
    // pointer of the other base.
    if (iid != kKWUnknownListIID)
        return cKWRefCount::QueryInterface(iid, out);
    *out = static_cast<cIKWUnknownList*>(this);
    AddRef();
    return true;
}

Uint32 cKWUnknownList::AddRef()
{
    return cKWRefCount::AddRef();
}

Uint32 cKWUnknownList::Release()
{
    return cKWRefCount::Release();
}

bool cKWUnknownList::Add(cIKWUnknown* object)
{
    if (!object)
        return false;
    mEntries.emplace_back(object);
    return true;
}

bool cKWUnknownList::PopFirst(Uint32 iid, void** out)
{
    if (!out || mEntries.empty() || !mEntries.front()->QueryInterface(iid, out))
        return false;
    // The query has already taken the caller's reference, so dropping the entry's own cannot
    // destroy the object being handed out.
    mEntries.pop_front();
    return true;
}

Uint32 cKWUnknownList::GetCount() const
{
    return static_cast<Uint32>(mEntries.size());
}

cIKWUnknown* cKWUnknownList::GetAt(Uint32 index) const
{
    return index < mEntries.size() ? mEntries[index].get() : nullptr;
}

// The old entries are released only after the list holds its new state, so an entry's
// destructor that looks at this list sees it consistent.
void cKWUnknownList::Clear()
{
    std::deque<cKWRefPtr<cIKWUnknown>> old;
    old.swap(mEntries);
}

bool cKWUnknownList::CopyFrom(const cIKWUnknownList* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    std::deque<cKWRefPtr<cIKWUnknown>> copy;
    const Uint32 count = other->GetCount();
    for (Uint32 i = 0; i < count; ++i)
        copy.emplace_back(other->GetAt(i));
    // The former entries now sit in copy and are released when it goes out of scope, after the new
    // ones are in place.
    copy.swap(mEntries);
    return true;
}
