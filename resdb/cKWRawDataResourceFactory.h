#pragma once

#include "resdb/cIKWRawDataResource.h"
#include "resdb/cKWPersistResourceFactoryBase.h"

// The factory of raw data resources (resource type kKWRawDataResourceType): their bytes are
// the record's, with no length or header.
class cKWRawDataResourceFactory final : public cKWPersistResourceFactoryBase
{
public:
    cKWRawDataResourceFactory() = default;

    // A new factory for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

private:
    ~cKWRawDataResourceFactory() override = default;
};
