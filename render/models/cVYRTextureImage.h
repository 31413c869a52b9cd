#pragma once

#include "render/cIVYRTextureManager.h"
#include "render/models/cIVYRTextureImage.h"
#include "render/textures/cVYRShapeFile.h"
#include "resdb/cKWPersistResourceBase.h"

#include <vector>

class cIKWDBTypedRecord;

// A texture image resource read from a shape container: the container's bytes and the
// description that points the texture manager at each level of each image.
class cVYRTextureImage final : public cKWPersistResourceBase, public cIVYRTextureImage
{
public:
    explicit cVYRTextureImage(bool headerOnly) : mbHeaderOnly(headerOnly) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    const cVYRTextureDesc* GetImageInfo() const override { return &mDesc; }

    // Fails for a container whose images differ or whose levels reach past its bytes.
    bool Read(cIKWDBTypedRecord* stream);
    bool IsHeaderOnly() const { return mbHeaderOnly; }

private:
    ~cVYRTextureImage() override = default;

    cVYRShapeFile mContainer;
    cVYRTextureDesc mDesc;
    bool mbHeaderOnly;
    std::vector<const void*> mLevels;
};
