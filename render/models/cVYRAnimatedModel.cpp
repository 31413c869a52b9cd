/*
 * Places and animates one instance of a 3D model: the transform calls edit mTransform, the drawing
 * options edit mDrawInfo, and a new frame rebuilds mDrawList from the source model. With a cursor
 * attached, frame numbers count from the start of its sequence and become absolute ones through
 * firstFrames; without one, mPlayer steps over the whole model. Changes from either source go
 * through _ShowFrame, which keeps mCurrentFrame at the frame last built. The cursor and the
 * variant table are borrowed and must outlive their use here.
 */
#include "render/models/cVYRAnimatedModel.h"

#include "render/cIVYRModelResource.h"
#include "render/models/VYRModelControls.h"
#include "render/models/cVYRModelData.h"
#include "render/view/VYRGeometryHelpers.h"
#include "render/view/VYRViewTypes.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cPXFixedSizePool.h"

#include <cmath>
#include <new>

namespace
{

constexpr Uint32 kAnimatedModelPageLog2 = 14;
constexpr Uint8 kAnimatedAlphaBit = 0x02;
// A bit of the pass flags, not of the draw info; while it is set, SetAlpha keeps blending on.
constexpr Uint32 kAnimatedBlendedPass = 0x04;

} // namespace

cVYRAnimatedModel::cVYRAnimatedModel()
{
    mPassFlags = 1;
}

cPXFixedSizePool& cVYRAnimatedModel::GetPool()
{
    static cPXFixedSizePool pool(sizeof(cVYRAnimatedModel), kAnimatedModelPageLog2);
    return pool;
}

void* cVYRAnimatedModel::operator new(std::size_t bytes)
{
    if (void* block = GetPool().AllocateSized(bytes))
        return block;
    throw std::bad_alloc();
}

void cVYRAnimatedModel::operator delete(void* block, std::size_t bytes) noexcept
{
    GetPool().FreeSized(block, bytes);
}

bool cVYRAnimatedModel::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRAnimatedModelIID)
        return cVYRPlacedModel::QueryInterface(iid, out);
    *out = static_cast<cIVYRAnimatedModel*>(this);
    // The control interface has no count of its own, so the reference is taken on the model and
    // given back through GetDrawable.
    AddRef();
    return true;
}

Uint32 cVYRAnimatedModel::SetPosition(const Float32 (&position)[3])
{
    return VYRSetTransformPosition(mTransform, position);
}

Uint32 cVYRAnimatedModel::SetOrientation(const Float32 (&forward)[3], const Float32 (&up)[3])
{
    return VYRSetTransformOrientation(mTransform, forward, up);
}

Uint32 cVYRAnimatedModel::SetRotation(const Float32 (&angles)[3])
{
    return VYRSetTransformRotation(mTransform, angles);
}

Float32* cVYRAnimatedModel::TransformPoint(Float32 (&point)[3])
{
    VYRTransformModelPoint(mTransform, point);
    return point;
}

Vec3* cVYRAnimatedModel::TransformPoint(Vec3& point)
{
    VYRTransformModelPoint(mTransform, point);
    return &point;
}

Float32* cVYRAnimatedModel::RotateVector(Float32 (&vector)[3])
{
    VYRRotateModelVector(mTransform, vector);
    return vector;
}

Vec3* cVYRAnimatedModel::RotateVector(Vec3& vector)
{
    VYRRotateModelVector(mTransform, vector);
    return &vector;
}

// The extra value is stored even when the answer is 0. The index is not checked against the table,
// so the caller keeps it in range. Once the key changes the answer is 2, whether or not the
// resource loads.
Uint32 cVYRAnimatedModel::SelectVariant(Uint32 index, Uint8 extra)
{
    mVariantExtra = extra;
    if (!mpVariants || index == mVariantIndex)
        return 0;
    mVariantIndex = static_cast<Uint8>(index);
    if (mpVariants[index] == mVariantKey.instance)
        return 0;
    mVariantKey.instance = mpVariants[index];
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIVYRModelResource> model;
    if (resources &&
        resources->GetResource(mVariantKey, kVYRModelResourceIID, model.AsPPVoid(), 0, 0) &&
        model)
    {
        // Built directly, because _ShowFrame would return early: the frame number is the same and
        // only the model differs.
        model->BuildFrame(mCurrentFrame, mDrawList);
        SetSourceModel(model);
    }
    return 2;
}

bool cVYRAnimatedModel::_ShowFrame(Uint32 frame)
{
    if (frame == mCurrentFrame)
        return true;
    if (!mpSourceModel || !mpSourceModel->BuildFrame(frame, mDrawList))
        return false;
    // Moves only after a successful build, so a frame that failed is tried again on the next
    // request.
    mCurrentFrame = static_cast<Uint16>(frame);
    return true;
}

Uint32 cVYRAnimatedModel::SelectSequence(Uint32 sequence)
{
    if (!mpCursor || sequence == mpCursor->sequence || sequence >= mpCursor->sequenceCount)
        return 0;
    mpCursor->sequence = static_cast<Uint16>(sequence);
    // firstFrames needs one entry more than there are sequences: with {0, 8, 20}, sequence 1 has
    // 20 - 8 = 12 frames.
    mpCursor->frameCount =
        static_cast<Uint16>(mpCursor->firstFrames[sequence + 1] - mpCursor->firstFrames[sequence]);
    _ShowFrame(mpCursor->frame);
    return 2;
}

Uint32 cVYRAnimatedModel::SetFrame(Uint32 frame)
{
    if (mpCursor)
    {
        // The request wraps at the sequence's length: with a first frame of 8 and 12 frames, 14
        // becomes 2 and shows absolute frame 10.
        const Uint32 length = mpCursor->frameCount;
        if (length > 0 && frame >= length)
            frame %= length;
        mpCursor->frame = static_cast<Uint16>(mpCursor->firstFrames[mpCursor->sequence] + frame);
        _ShowFrame(mpCursor->frame);
        return 2;
    }
    return _ShowFrame(frame) ? 2 : 0;
}

Uint32 cVYRAnimatedModel::GetFrame()
{
    if (mpCursor)
        return Uint32{mpCursor->frame} - mpCursor->firstFrames[mpCursor->sequence];
    return mCurrentFrame;
}

Uint32 cVYRAnimatedModel::GetFrameCount()
{
    if (mpCursor)
        return mpCursor->frameCount;
    return mpSourceModel ? mpSourceModel->GetAnimInfo()->frameCount : 0;
}

Uint32 cVYRAnimatedModel::StepFrame()
{
    if (mpCursor)
    {
        if (VYRStepAnimationFrame(*mpCursor))
            _ShowFrame(mpCursor->frame);
        return 2;
    }
    const Uint32 next = mPlayer.NextFrame(mCurrentFrame, GetFrameCount());
    if (next != mCurrentFrame)
        _ShowFrame(next);
    return 2;
}

Uint32 cVYRAnimatedModel::SetFrameRate(Float32 rate)
{
    // The model's rate is per second and the player's per millisecond, so 30 becomes 0.03.
    if (rate == kModelRate)
        mPlayer.rate = mpSourceModel ? mpSourceModel->GetAnimInfo()->frameRate * 0.001f : 0.0f;
    else
        mPlayer.rate = rate;
    return 0;
}

Uint32 cVYRAnimatedModel::Tick(Float32 elapsedMs)
{
    return mPlayer.Tick(*this, elapsedMs);
}

void cVYRAnimatedModel::SetPlayMode(Uint8 mode)
{
    mPlayer.playMode = mode;
    if (mpCursor)
        mpCursor->playMode = mode;
}

cVYRModelAnimInfo* cVYRAnimatedModel::GetAnimInfo()
{
    return mpSourceModel ? mpSourceModel->GetAnimInfo() : nullptr;
}

Uint32 cVYRAnimatedModel::SetAlpha(Uint8 enable, Float32 alpha)
{
    // Starts from opaque, then lets a model of the blended pass keep its blend bit at alpha 1. An
    // enabled 0.5 is stored and blended; 0.995 counts as opaque.
    mDrawInfo.bits &= static_cast<Uint8>(~kAnimatedAlphaBit);
    mDrawInfo.colour[3] = 1.0f;
    if (mPassFlags & kAnimatedBlendedPass)
        mDrawInfo.bits |= kAnimatedAlphaBit;
    if (enable && alpha != kUnset && alpha != kModelRate && alpha <= 0.99f)
    {
        mDrawInfo.bits |= kAnimatedAlphaBit;
        mDrawInfo.colour[3] = alpha;
    }
    return 2;
}

Uint32 cVYRAnimatedModel::SetHighlight(Uint32 value)
{
    return VYRSetDrawHighlight(mDrawInfo, value);
}

Uint32 cVYRAnimatedModel::SetTint(Uint8 on)
{
    return VYRSetDrawTint(mDrawInfo, on);
}
