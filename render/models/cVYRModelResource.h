#pragma once

#include "render/cIVYRModelResource.h"
#include "render/models/cVYRModelData.h"
#include "resdb/cKWPersistResourceBase.h"

#include <cstddef>

class cPXFixedSizePool;

// A 3D model: the buffers, primitive lists, materials and meshes of its file. Shared read-only by
// everyone holding it; only the texture stages of its materials change later, bound on the first
// frame that draws them.
class cVYRModelResource final : public cIVYRModelResource, public cKWPersistResourceBase
{
public:
    cVYRModelResource() = default;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    // Every model resource comes from it.
    static cPXFixedSizePool& GetPool();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    cVYRModelAnimInfo* GetAnimInfo() override { return &mAnimInfo; }
    bool CreateAnimatedModel(Uint32 frame, void** out) override;
    bool CreatePlacedModel(Uint32 frame, void** out) override;
    bool CreateGeometry(Uint32 frame, void** out) override;
    void GetBoundingBox(Float32 (&box)[6]) const override;
    bool BuildFrame(Uint32 frame, cVYRModelDrawList& list) override;

    // Filled by the model file reader.
    std::vector<cKWRefPtr<cVYRVertexBuffer>> mVertexBuffers;
    std::vector<cKWRefPtr<cVYRIndexBuffer>> mIndexBuffers;
    std::vector<cKWRefPtr<cVYRPrimitiveList>> mPrimitiveLists;
    std::vector<cKWRefPtr<cVYRMaterial>> mMaterials;
    cVYRModelAnimInfo mAnimInfo;

private:
    ~cVYRModelResource() override = default;

    // The placeholder when neither lookup finds the stage's texture, so it is looked up once.
    void _BindTexture(cVYRMaterialStage& stage) const;
};
