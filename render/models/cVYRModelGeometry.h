#pragma once

#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYRModelData.h"

// A reference-counted draw list, made by a model resource for one frame.
class cVYRModelGeometry : public cIVYRModelGeometry
{
public:
    cVYRModelGeometry() = default;
    cVYRModelGeometry(const cVYRModelGeometry&) = delete;
    cVYRModelGeometry& operator=(const cVYRModelGeometry&) = delete;

    // Ids 1 and kVYRModelGeometryIID; out is left alone for any other.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The release that finds the count at 1 or 0 destroys the object.
    Uint32 Release() override;

    Uint32 GetPartCount() const override { return static_cast<Uint32>(mDrawList.parts.size()); }
    cVYRModelPart* GetPart(Uint32 index) override { return &mDrawList.parts[index]; }
    const cVYRModelPart* GetPart(Uint32 index) const override { return &mDrawList.parts[index]; }
    cVYRMaterial* GetMaterial(Uint32 index) override { return &mDrawList.materials[index]; }
    const cVYRMaterial* GetMaterial(Uint32 index) const override
    {
        return &mDrawList.materials[index];
    }

    cVYRModelDrawList& GetDrawList() { return mDrawList; }
    const cVYRModelDrawList& GetDrawList() const { return mDrawList; }

protected:
    virtual ~cVYRModelGeometry() = default;

    cVYRModelDrawList mDrawList;

private:
    Uint32 mRefCount = 0;
};
