#pragma once

#include "resdb/cIKWPersistResourceFactory.h"

#include <atomic>

// The maker of the sound engine's resources: sound definitions, register sets and hit lists,
// each made empty with the key {type, 0, 0}, read from its record and written back.
class cSndResourceFactory final : public cIKWPersistResourceFactory
{
public:
    cSndResourceFactory() = default;
    cSndResourceFactory(const cSndResourceFactory&) = delete;
    cSndResourceFactory& operator=(const cSndResourceFactory&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool CreateResource(cIKWDBRecord* record, Uint32 iid, void** out, Uint32 hint1,
                        Uint32 hint2) override;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 hint1,
                        Uint32 hint2) override;
    bool Read(cIKWPersistResource*, cIKWDBRecord*) override { return false; }
    // Through the record's write stream and the resource's own stored form.
    bool Write(cIKWPersistResource* resource, cIKWDBRecord* record) override;
    bool CreateResource(cIKWDBRecord* record, Uint32 iid, void** out) override
    {
        return CreateResource(record, iid, out, 0, 0);
    }
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override
    {
        return CreateInstance(type, iid, out, 0, 0);
    }
    bool ReadResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }
    bool WriteResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }

private:
    ~cSndResourceFactory() override = default;

    std::atomic<Uint32> mRefCount{0};
};
