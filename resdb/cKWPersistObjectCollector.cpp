#include "resdb/cKWPersistObjectCollector.h"

#include "framework/cKWWriteStreamBase.h"
#include "resdb/KWPersistRecordSupport.h"
#include "resdb/cIKWPersistSerializableReferent.h"

#include <algorithm>
#include <cstdint>
#include <new>

cIKWUnknown* cKWPersistObjectCollector::Create()
{
    return static_cast<cIKWPersistObjectCollector*>(new (std::nothrow) cKWPersistObjectCollector);
}

bool cKWPersistObjectCollector::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWPersistObjectCollectorIID && iid != kKWPersistWriteRecordIID &&
        iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWPersistObjectCollector*>(this);
    AddRef();
    return true;
}

Uint32 cKWPersistObjectCollector::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cKWPersistObjectCollector::WriteResource(cIKWPersistSerializableReferent* resource,
                                              cIKWWriteStream* stream)
{
    // A resource written from inside one of this walk's objects has a collection of its own
    // when it is really written; restarting here would lose this one.
    if (mbCollecting || !resource)
        return;
    Clear();
    mbCollecting = true;
    mpResource = resource;
    mObjects.Add(resource);
    // Objects found during the walk are walked as well.
    for (Uint32 i = 0; i < mObjects.Size(); ++i)
        mObjects.entries[i]->Write(this);
    mbCollecting = false;
    mpStream = stream;
}

void cKWPersistObjectCollector::WriteObject(const char*, cIKWPersistSerializable* object)
{
    if (object)
        object->Write(this);
}

void cKWPersistObjectCollector::WriteObjectRef(const char* name, cIKWUnknown* object)
{
    WriteReferentRef(name, KWPersistReferentOf(object));
}

void cKWPersistObjectCollector::WriteReferentRef(const char*,
                                                 cIKWPersistSerializableReferent* referent)
{
    // An object already collected (other than the resource) was owned by the resource: its
    // owner is not asked again, which spares touching the object.
    if (!referent || _IsCollectedObject(referent))
        return;
    cIKWPersistSerializableReferent* owner = referent->GetOwner();
    if (owner == mpResource.get())
        mObjects.Add(referent);
    else if (owner)
        mDependents.Add(owner);
}

bool cKWPersistObjectCollector::_IsCollectedObject(cIKWPersistSerializableReferent* referent) const
{
    const Uint32 position = mObjects.Find(referent);
    return position != kNotFound && position != 0;
}

cIKWWriteStream* cKWPersistObjectCollector::GetStream()
{
    if (mpStream)
        return mpStream.get();
    // Made once, safely from any thread, and kept to the end of the process.
    static const cKWRefPtr<cIKWWriteStream> dropping(new cKWWriteStreamBase);
    return dropping.get();
}

void cKWPersistObjectCollector::Clear()
{
    mpResource.Reset();
    mObjects.Clear();
    mDependents.Clear();
}

void cKWPersistObjectCollector::sTable::Add(cIKWPersistSerializableReferent* referent)
{
    if (!slots.empty() && slots[Slot(referent)] != 0)
        return;
    if ((entries.size() + 1) * 2 > slots.size())
    {
        slots.assign(std::max<size_t>(16, slots.size() * 2), 0);
        for (Uint32 i = 0; i < Size(); ++i)
            slots[Slot(entries[i].get())] = i + 1;
    }
    slots[Slot(referent)] = Size() + 1;
    entries.emplace_back(referent);
}

size_t
cKWPersistObjectCollector::sTable::Slot(const cIKWPersistSerializableReferent* referent) const
{
    const size_t mask = slots.size() - 1;
    // Fibonacci hashing spreads the pointers' aligned low bits over the table.
    size_t slot = static_cast<size_t>((reinterpret_cast<std::uintptr_t>(referent) >> 3) *
                                      0x9E3779B97F4A7C15ull) &
                  mask;
    while (slots[slot] != 0 && entries[slots[slot] - 1].get() != referent)
        slot = (slot + 1) & mask;
    return slot;
}

Uint32 cKWPersistObjectCollector::sTable::Find(cIKWPersistSerializableReferent* referent) const
{
    if (slots.empty())
        return kNotFound;
    const Uint32 position = slots[Slot(referent)];
    return position == 0 ? kNotFound : position - 1;
}

void cKWPersistObjectCollector::sTable::Clear()
{
    entries.clear();
    slots.clear();
}
