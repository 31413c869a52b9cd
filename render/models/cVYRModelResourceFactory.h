#pragma once

#include "resdb/cKWPersistResourceFactoryBase.h"

// The factory of 3D models: makes empty model resources from the pool and fills them from
// "3DMD" records. Models are never written.
class cVYRModelResourceFactory final : public cKWPersistResourceFactoryBase
{
public:
    cVYRModelResourceFactory() = default;

    // A new factory for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    // Any type but the model type gives false and a null result.
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    // False for a resource that is not a model, and on the first read, tag or version that fails;
    // the model keeps what was read until then.
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }

private:
    ~cVYRModelResourceFactory() override = default;
};
