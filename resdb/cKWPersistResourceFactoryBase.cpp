/*
 * Builds resources out of database records and writes them back, leaving the contents to the
 * derived kind. CreateResource makes an instance through CreateInstance, keys it and passes it to
 * Read, which asks the record for typed access and calls ReadResourceData; Write reaches
 * WriteResourceData in the same way. The state kept here is an atomic reference count that starts
 * at 0.
 */
#include "resdb/cKWPersistResourceFactoryBase.h"

#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistResource.h"
#include "util/cKWRefPtr.h"

bool cKWPersistResourceFactoryBase::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWPersistResourceFactoryIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWPersistResourceFactory*>(this);
    AddRef();
    return true;
}

Uint32 cKWPersistResourceFactoryBase::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWPersistResourceFactoryBase::Release()
{
    // The last reference, or a release without any, destroys the factory.
    Uint32 count = mRefCount.load();
    // A failed exchange reloads count, so the loop retries with the current value: 3 becomes 2 and
    // 2 is returned. At 1 or 0 the loop is skipped and the stored count stays as it is.
    while (count > 1)
        if (mRefCount.compare_exchange_weak(count, count - 1))
            return count - 1;
    delete this;
    return 0;
}

bool cKWPersistResourceFactoryBase::CreateResource(cIKWDBRecord* record, Uint32 iid, void** out,
                                                   Uint32 hint1, Uint32 hint2)
{
    if (!record)
        return false;
    cKWPersistResourceKey key;
    record->GetKey(key);
    void* created = nullptr;
    const bool made = hint1 == 0 && hint2 == 0
                          ? CreateInstance(key.type, kKWPersistResourceIID, &created)
                          : CreateInstance(key.type, kKWPersistResourceIID, &created, hint1, hint2);
    if (!made || !created)
        return false;
    cKWRefPtr<cIKWPersistResource> resource;
    resource.Attach(static_cast<cIKWPersistResource*>(created));
    // The key goes in before the read, so ReadResourceData can already ask the resource for it.
    resource->SetKey(key);
    return Read(resource, record) && resource->QueryInterface(iid, out);
}

// Drops the hints, so a kind that overrides just the three-argument form still works when hints
// are given.
bool cKWPersistResourceFactoryBase::CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32,
                                                   Uint32)
{
    return CreateInstance(type, iid, out);
}

bool cKWPersistResourceFactoryBase::Read(cIKWPersistResource* resource, cIKWDBRecord* record)
{
    cKWRefPtr<cIKWDBTypedRecord> typed;
    if (!record || !KWQuery(record, kKWDBTypedRecordIID, typed.AsOutParam()))
        return false;
    return ReadResourceData(resource, typed);
}

bool cKWPersistResourceFactoryBase::Write(cIKWPersistResource* resource, cIKWDBRecord* record)
{
    cKWRefPtr<cIKWDBTypedRecord> typed;
    if (!record || !KWQuery(record, kKWDBTypedRecordIID, typed.AsOutParam()))
        return false;
    return WriteResourceData(resource, typed);
}

bool cKWPersistResourceFactoryBase::CreateResource(cIKWDBRecord* record, Uint32 iid, void** out)
{
    return CreateResource(record, iid, out, 0, 0);
}
