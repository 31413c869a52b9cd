/*
 * Keeps what one placed model needs between frames: its holds on the source model and an
 * associated object, its transform, and a box fetched on first demand. The draw list has to be
 * filled before the source model is set, because that step picks the pass and draw bits from the
 * list's first material. Drawing and hit tests then pass the object itself on to the context and
 * the ray helper.
 */
#include "render/models/cVYRPlacedModel.h"

#include "render/cIVYRModelResource.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/view/VYRGeometryHelpers.h"
#include "util/cPXFixedSizePool.h"

#include <new>

namespace
{

constexpr Uint32 kPlacedModelPageLog2 = 14;
constexpr Uint8 kDestinationColourFactor = 8;
constexpr Uint8 kOneFactor = 1;
constexpr Uint16 kNormalPassFlag = 0x2;
constexpr Uint16 kBlendedPassFlag = 0x4;
// Draw bits of a multiplying model: blended with alpha, tinted, out of the alternate pass.
constexpr Uint8 kMultiplyDrawBits = 0x0e;

} // namespace

cPXFixedSizePool& cVYRPlacedModel::GetPool()
{
    static cPXFixedSizePool pool(sizeof(cVYRPlacedModel), kPlacedModelPageLog2);
    return pool;
}

void* cVYRPlacedModel::operator new(std::size_t bytes)
{
    if (void* block = GetPool().AllocateSized(bytes))
        return block;
    // A throwing operator new may not return null, so an exhausted pool is reported as an
    // exception.
    throw std::bad_alloc();
}

void cVYRPlacedModel::operator delete(void* block, std::size_t bytes) noexcept
{
    GetPool().FreeSized(block, bytes);
}

cVYRPlacedModel::~cVYRPlacedModel()
{
    if (mpAssociatedObject)
        mpAssociatedObject->Release();
    if (mpSourceModel)
        mpSourceModel->Release();
}

bool cVYRPlacedModel::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRModelDrawableIID)
    {
        *out = static_cast<cIVYRModelDrawable*>(this);
        AddRef();
        return true;
    }
    return cVYRModelGeometry::QueryInterface(iid, out);
}

void cVYRPlacedModel::SetAssociatedObject(cIKWUnknown* object)
{
    if (object == mpAssociatedObject)
        return;
    // The new object is held before the old one is released, and the member is changed in between,
    // so code run by that last Release already sees the new object.
    if (object)
        object->AddRef();
    cIKWUnknown* old = mpAssociatedObject;
    mpAssociatedObject = object;
    if (old)
        old->Release();
}

void cVYRPlacedModel::GetLocalBounds(Float32 (&box)[6]) const
{
    // Without a source model the flag stays set, so the box is fetched once there is one.
    if (mBoundsDirty && mpSourceModel)
    {
        mpSourceModel->GetBoundingBox(mLocalBounds);
        mBoundsDirty = 0;
    }
    for (int i = 0; i < 6; ++i)
        box[i] = mLocalBounds[i];
}

void cVYRPlacedModel::GetWorldBounds(Float32 (&box)[6]) const
{
    GetLocalBounds(box);
    TransformBoundingBox(mTransform, box);
}

void cVYRPlacedModel::GetTransform(cVYRModelTransform& out) const
{
    // The caller's own serial goes up by one and survives the copy: 4 becomes 5, and 255 wraps to
    // 0. The model's serial is not passed on.
    const Uint8 serial = static_cast<Uint8>(out.serial + 1);
    out = mTransform;
    out.serial = serial;
}

void cVYRPlacedModel::SetTransform(const cVYRModelTransform& transform)
{
    // Saved before the assignment overwrites it; the serial in the given transform is ignored.
    const Uint8 serial = static_cast<Uint8>(mTransform.serial + 1);
    mTransform = transform;
    mTransform.serial = serial;
}

bool cVYRPlacedModel::HitTest(cVYRRayHitQuery& query) const
{
    return VYRRayHitModel(query, *this, *this);
}

bool cVYRPlacedModel::Draw(cVYRDrawContext& context, Uint32 pass)
{
    // Any pass but the normal one draws the model tinted.
    context.DrawModel(*this, *this, mDrawInfo, pass != 0);
    return true;
}

void cVYRPlacedModel::GetFirstTextureID(Uint32& out) const
{
    out = 0;
    if (mDrawList.materials.empty())
        return;
    const cVYRTexture* texture = mDrawList.materials[0].stages[0].texture;
    if (texture && texture->names && texture->nameCount > 0)
        out = texture->names[0];
}

void cVYRPlacedModel::SetSourceModel(cIVYRModelResource* model)
{
    if (model != mpSourceModel)
    {
        if (model)
            model->AddRef();
        cIVYRModelResource* old = mpSourceModel;
        mpSourceModel = model;
        if (old)
            old->Release();
    }
    // Reached even when the model is unchanged, so setting it again after the list is rebuilt
    // applies the pass choice anew.
    if (mDrawList.materials.empty())
        return;
    cVYRMaterial& first = mDrawList.materials[0];
    // Tested before the plain blend flag, so a multiplying material gets the extra changes whether
    // or not that flag is set.
    if (first.blendSource == kDestinationColourFactor && first.blendDestination == kOneFactor)
    {
        // Swaps the normal bit for the blended one and keeps the others: 0x2 becomes 0x4, and 0x3
        // becomes 0x5.
        mPassFlags = static_cast<Uint16>((mPassFlags & ~kNormalPassFlag) | kBlendedPassFlag);
        first.flags = static_cast<Uint16>(first.flags & ~kVYRMaterialDepthWrite);
        mDrawInfo.bits |= kMultiplyDrawBits;
        first.stages[0].envMode = 0;
    }
    else if (first.flags & kVYRMaterialBlend)
        mPassFlags = static_cast<Uint16>((mPassFlags & ~kNormalPassFlag) | kBlendedPassFlag);
}

void cVYRPlacedModel::RefreshLocalBounds()
{
    if (!mpSourceModel)
        return;
    // Fetches the box whatever the dirty flag says, whereas GetLocalBounds keeps a box it already
    // has.
    mpSourceModel->GetBoundingBox(mLocalBounds);
    mBoundsDirty = 0;
}
