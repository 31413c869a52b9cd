#pragma once

#include "resdb/cKWPersistResourceFactoryBase.h"

// The factory of text resources (resource type kKWTextResourceType): the record's string form,
// read and written whole.
class cKWTextResourceFactory final : public cKWPersistResourceFactoryBase
{
public:
    cKWTextResourceFactory() = default;

    // A new factory for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

private:
    ~cKWTextResourceFactory() override = default;
};
