#pragma once

#include "resdb/cKWPersistResourceFactoryBase.h"

// Makes and reads the "VYRPATHS" path sets; they are never written.
class cVYRPathInfoFactory final : public cKWPersistResourceFactoryBase
{
public:
    cVYRPathInfoFactory() = default;

    // The class registry's creation function: a factory with a count of 0.
    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }

private:
    ~cVYRPathInfoFactory() override = default;
};
