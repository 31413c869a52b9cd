#pragma once

#include "resdb/cKWPersistResourceFactoryBase.h"

// The factory of prop placement properties (resource type kVYRPropPlacementPropertiesType):
// the fields in their order, each through the record's own typed operation.
class cVYRPropPlacementPropertiesFactory final : public cKWPersistResourceFactoryBase
{
public:
    cVYRPropPlacementPropertiesFactory() = default;

    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    // Any other type gives false and a null result.
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

private:
    ~cVYRPropPlacementPropertiesFactory() override = default;
};
