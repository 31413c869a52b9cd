#pragma once

#include "resdb/cIKWPersistResourceFactory.h"

#include <atomic>

// The base of every resource factory. A kind supplies CreateInstance (type, iid, out),
// ReadResourceData and WriteResourceData, and may take the hints by overriding the five-argument
// CreateInstance. The count is interlocked and no lock is held while a resource is read: reading
// one may load others through the resource manager on this thread while another thread asks the
// manager for this factory.
class cKWPersistResourceFactoryBase : public cIKWPersistResourceFactory
{
public:
    cKWPersistResourceFactoryBase() = default;
    cKWPersistResourceFactoryBase(const cKWPersistResourceFactoryBase&) = delete;
    cKWPersistResourceFactoryBase& operator=(const cKWPersistResourceFactoryBase&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Creates an empty resource of the record's type (with the hints when either is set),
    // keys it by the record and reads it; on any failure the new resource is released and out
    // is left alone.
    bool CreateResource(cIKWDBRecord* record, Uint32 iid, void** out, Uint32 hint1,
                        Uint32 hint2) override;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 hint1, Uint32 hint2) override;
    // Through the record's typed access; false when it has none.
    bool Read(cIKWPersistResource* resource, cIKWDBRecord* record) override;
    bool Write(cIKWPersistResource* resource, cIKWDBRecord* record) override;
    bool CreateResource(cIKWDBRecord* record, Uint32 iid, void** out) override;
    using cIKWPersistResourceFactory::CreateInstance;

protected:
    ~cKWPersistResourceFactoryBase() override = default;

    std::atomic<Uint32> mRefCount{0};
};
