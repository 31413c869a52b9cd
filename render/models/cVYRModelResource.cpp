/*
 * Builds drawable objects from the frame tables of a loaded model. Each Create call has BuildFrame
 * fill the draw list of a new object and hands the caller one reference. BuildFrame binds missing
 * textures into the resource's own materials, then gives the draw list copies of those materials
 * and shared references to the buffers. The free functions at the end wrap this for callers that
 * want a drawable, or have only a resource key, which may also name a billboard.
 */
#include "render/models/cVYRModelResource.h"

#include "framework/KWSystemServices.h"
#include "render/cIVYRTextureManager.h"
#include "render/models/cIVYRBillboardResources.h"
#include "render/models/cVYRAnimatedModel.h"
#include "render/models/cVYRBillboardModel.h"
#include "render/models/cVYRModelGeometry.h"
#include "render/models/cVYRPlacedModel.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXFixedSizePool.h"

#include <new>

namespace
{

constexpr Uint32 kModelResourceBlocksPerPage = 65;
constexpr Uint32 kModelResourceSmallestPageLog2 = 13;
// Drawn where a model names a texture that neither the manager nor the model's group has.
constexpr Uint32 kVYRModelPlaceholderTexture = 0x07f94200;

bool _ModelBoxEmpty(const Float32 (&box)[6])
{
    // Comparing x is enough, as the empty box starts with a minimum of 1 and a maximum of 0 on
    // each axis.
    return box[0] > box[3];
}

} // namespace

cPXFixedSizePool& cVYRModelResource::GetPool()
{
    static cPXFixedSizePool pool(
        sizeof(cVYRModelResource),
        cPXFixedSizePool::SmallestPageLog2(sizeof(cVYRModelResource), kModelResourceBlocksPerPage,
                                           kModelResourceSmallestPageLog2),
        kModelResourceBlocksPerPage);
    return pool;
}

void* cVYRModelResource::operator new(std::size_t bytes)
{
    if (void* block = GetPool().AllocateSized(bytes))
        return block;
    // A throwing operator new must not return null, since the object would then be constructed at
    // that address.
    throw std::bad_alloc();
}

void cVYRModelResource::operator delete(void* block, std::size_t bytes) noexcept
{
    GetPool().FreeSized(block, bytes);
}

bool cVYRModelResource::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRModelResourceIID)
        *out = static_cast<cIVYRModelResource*>(this);
    else if (iid == kKWPersistResourceIID)
        *out = static_cast<cIKWPersistResource*>(this);
    else
    {
        *out = nullptr;
        // An unknown id sets the output to null here, while the query of the geometry class leaves
        // it alone.
        return false;
    }
    AddRef();
    return true;
}

bool cVYRModelResource::CreateAnimatedModel(Uint32 frame, void** out)
{
    // This pointer holds the only reference, so the new model is destroyed on return if the frame
    // can't be built.
    const cKWRefPtr<cVYRAnimatedModel> model(new cVYRAnimatedModel);
    if (!BuildFrame(frame, model->GetDrawList()))
        return false;
    model->SetSourceModel(this);
    model->SetFrameShown(frame);
    *out = static_cast<cIVYRAnimatedModel*>(model.get());
    // A second reference, for the caller, outlives the one that the local pointer drops on return.
    model->AddRef();
    return true;
}

bool cVYRModelResource::CreatePlacedModel(Uint32 frame, void** out)
{
    const cKWRefPtr<cVYRPlacedModel> model(new cVYRPlacedModel);
    if (!BuildFrame(frame, model->GetDrawList()))
        return false;
    model->SetSourceModel(this);
    *out = static_cast<cIVYRModelDrawable*>(model.get());
    model->AddRef();
    return true;
}

bool cVYRModelResource::CreateGeometry(Uint32 frame, void** out)
{
    const cKWRefPtr<cVYRModelGeometry> geometry(new cVYRModelGeometry);
    if (!BuildFrame(frame, geometry->GetDrawList()))
        return false;
    *out = static_cast<cIVYRModelGeometry*>(geometry.get());
    geometry->AddRef();
    return true;
}

void cVYRModelResource::GetBoundingBox(Float32 (&box)[6]) const
{
    // The box spans all frames, not just a shown one. If no buffer has positions, the caller gets
    // this empty box back.
    box[0] = box[1] = box[2] = 1.0f;
    box[3] = box[4] = box[5] = 0.0f;
    for (Uint32 frame = 0; frame < mAnimInfo.frameCount; ++frame)
        for (const cVYRModelMesh& mesh : mAnimInfo.meshes)
        {
            const cVYRVertexBuffer* buffer = mVertexBuffers[mesh.frames[frame].vertexBuffer];
            if (!buffer->HasBounds())
                continue;
            // Decided before the loop changes the box. The first buffer must replace the start
            // values: its minimum of 5 would otherwise lose to the 1 set above.
            const bool first = _ModelBoxEmpty(box);
            for (int i = 0; i < 3; ++i)
            {
                if (first || buffer->boxMin[i] < box[i])
                    box[i] = buffer->boxMin[i];
                if (first || buffer->boxMax[i] > box[i + 3])
                    box[i + 3] = buffer->boxMax[i];
            }
        }
}

void cVYRModelResource::_BindTexture(cVYRMaterialStage& stage) const
{
    cKWRefPtr<cIVYRTextureManager> textures;
    // Without the manager the stage keeps its id, so the next frame built with it tries again.
    if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        return;
    // Each try first gives back whatever an earlier one left in the stage, and succeeds only if
    // the lookup reports success and a texture is there.
    auto attempt = [&stage](auto&& lookup) {
        if (stage.texture)
        {
            stage.texture->Release();
            stage.texture = nullptr;
        }
        return lookup(&stage.texture) && stage.texture;
    };
    if (attempt([&](cVYRTexture** out) { return textures->GetTexture(stage.textureId, out); }))
        return;
    // The plain id found nothing, so the same id is looked up in the group of this model before
    // the placeholder is used.
    const cKWPersistResourceKey key(kVYRTextureResourceType, GetGroup(), stage.textureId);
    if (attempt([&](cVYRTexture** out) { return textures->GetTextureByKey(&key, out); }))
        return;
    attempt([&](cVYRTexture** out) {
        return textures->GetTexture(kVYRModelPlaceholderTexture, out);
    });
    // BuildFrame binds only stages with a non-zero id, so clearing it keeps the failed lookups
    // from being repeated for each frame.
    stage.textureId = 0;
}

bool cVYRModelResource::BuildFrame(Uint32 frame, cVYRModelDrawList& list)
{
    // Checked before the list is touched, so a frame out of range leaves it as it was.
    if (frame >= mAnimInfo.frameCount)
        return false;
    const std::size_t meshes = mAnimInfo.meshes.size();
    // A list that already has the right size is reused, and its references are replaced place by
    // place below.
    if (list.parts.size() != meshes)
    {
        list.parts.resize(meshes);
        list.materials.resize(meshes);
    }
    for (std::size_t m = 0; m < meshes; ++m)
    {
        const cVYRModelFrame& r = mAnimInfo.meshes[m].frames[frame];
        // The mesh keeps its earlier material copy, only disabled; a later frame with a material
        // overwrites the whole copy, this field included.
        if (r.material < 0)
            list.materials[m].enabled = 0;
        else
        {
            cVYRMaterial& material = *mMaterials[r.material];
            for (Uint32 k = 0; k < material.textureCount && k < 2; ++k)
            {
                cVYRMaterialStage& stage = material.stages[k];
                // The texture is bound into the shared material, not the copy, so later frames and
                // other draw lists find it ready.
                if (!stage.texture && stage.textureId != 0)
                    _BindTexture(stage);
            }
            list.materials[m].Assign(material);
        }
        cVYRModelPart& part = list.parts[m];
        part.vertices = mVertexBuffers[r.vertexBuffer];
        part.indices = mIndexBuffers[r.indexBuffer];
        part.primitives = mPrimitiveLists[r.primitiveList];
    }
    return true;
}

cKWRefPtr<cIVYRModelDrawable> VYRCreateAnimatedDrawable(cIVYRModelResource& model, Uint32 frame)
{
    cKWRefPtr<cIVYRModelDrawable> drawable;
    void* made = nullptr;
    // Attach takes over the reference that the call made for its caller; if the call fails, the
    // result stays null.
    if (model.CreateAnimatedModel(frame, &made))
        drawable.Attach(static_cast<cIVYRAnimatedModel*>(made)->GetDrawable());
    return drawable;
}

bool LoadModelResourceByType(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out)
{
    if (key.type == kVYRBillboardDescriptionType)
    {
        cVYRBillboardModel* billboard = new cVYRBillboardModel;
        // On success this reference passes to the caller; on failure the release below gives it
        // back.
        billboard->GetDrawable()->AddRef();
        if (billboard->SetDescriptionByKey(key))
        {
            *out = billboard;
            return true;
        }
        billboard->GetDrawable()->Release();
        *out = nullptr;
        return false;
    }
    // From here on a failure leaves the output untouched, while the billboard branch sets it to
    // null, so callers should start with null.
    if (key.type != kVYRModelResourceType)
        return false;
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIVYRModelResource> model;
    if (!resources || !resources->GetResource(key, kVYRModelResourceIID, model.AsPPVoid(), 0, 0) ||
        !model)
        return false;
    void* made = nullptr;
    // A model without frames fails here, because even frame 0 is out of range.
    if (!model->CreateAnimatedModel(0, &made))
        return false;
    *out = static_cast<cIVYRAnimatedModel*>(made);
    return true;
}
