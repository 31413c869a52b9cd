#include "render/models/cVYRAnimatedModel.h"

#include "render/cIVYRModelResource.h"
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
constexpr Uint8 kAnimatedHighlightBit = 0x01;
constexpr Uint8 kAnimatedAlphaBit = 0x02;
constexpr Uint8 kAnimatedTintBit = 0x04;
constexpr Uint32 kAnimatedBlendedPass = 0x04;

void _AnimatedTransform(const cVYRModelTransform& m, Float32* p)
{
    const Float32 x = p[0];
    const Float32 y = p[1];
    const Float32 z = p[2];
    for (int i = 0; i < 3; ++i)
        p[i] = m.scale * (m.rotation[i][0] * x + m.rotation[i][1] * y + m.rotation[i][2] * z) +
               m.translation[i];
}

void _AnimatedRotate(const cVYRModelTransform& m, Float32* v)
{
    const Float32 x = v[0];
    const Float32 y = v[1];
    const Float32 z = v[2];
    for (int i = 0; i < 3; ++i)
        v[i] = m.rotation[i][0] * x + m.rotation[i][1] * y + m.rotation[i][2] * z;
}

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
    AddRef();
    return true;
}

Uint32 cVYRAnimatedModel::SetPosition(const Float32 (&position)[3])
{
    for (int i = 0; i < 3; ++i)
        mTransform.translation[i] = position[i];
    mTransform.kind |= cVYRModelTransform::kTranslationSet;
    ++mTransform.serial;
    return 1;
}

Uint32 cVYRAnimatedModel::SetOrientation(const Float32 (&forward)[3], const Float32 (&up)[3])
{
    const Float32 length =
        std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    const Float32 f[3] = {forward[0] / length, forward[1] / length, forward[2] / length};
    Float32 x[3] = {up[1] * f[2] - up[2] * f[1], up[2] * f[0] - up[0] * f[2],
                    up[0] * f[1] - up[1] * f[0]};
    const Float32 side = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (Float32& value : x)
        value /= side;
    const Float32 y[3] = {f[1] * x[2] - f[2] * x[1], f[2] * x[0] - f[0] * x[2],
                          f[0] * x[1] - f[1] * x[0]};
    for (int i = 0; i < 3; ++i)
    {
        mTransform.rotation[i][0] = x[i];
        mTransform.rotation[i][1] = y[i];
        mTransform.rotation[i][2] = f[i];
    }
    ++mTransform.serial;
    mTransform.kind |= cVYRModelTransform::kRotationSet;
    return 2;
}

void cVYRAnimatedModel::_Multiply(const Float32 (&right)[3][3])
{
    Float32 result[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result[i][j] = mTransform.rotation[i][0] * right[0][j] +
                           mTransform.rotation[i][1] * right[1][j] +
                           mTransform.rotation[i][2] * right[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mTransform.rotation[i][j] = result[i][j];
    mTransform.kind |= cVYRModelTransform::kRotationSet;
    ++mTransform.serial;
}

Uint32 cVYRAnimatedModel::SetRotation(const Float32 (&a)[3])
{
    const bool given[3] = {a[0] != kUnset, a[1] != kUnset, a[2] != kUnset};
    if (!given[0] && !given[1] && !given[2])
        return 0;
    if (given[0] && given[1] && given[2])
    {
        const Float32 cx = std::cos(a[0]), sx = std::sin(a[0]);
        const Float32 cy = std::cos(a[1]), sy = std::sin(a[1]);
        const Float32 cz = std::cos(a[2]), sz = std::sin(a[2]);
        const Float32 r[3][3] = {{cy * cz, -cy * sz, sy},
                                 {sx * sy * cz + cx * sz, cx * cz - sx * sy * sz, -sx * cy},
                                 {sx * sz - cx * sy * cz, cx * sy * sz + sx * cz, cx * cy}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mTransform.rotation[i][j] = r[i][j];
        mTransform.kind |= cVYRModelTransform::kRotationSet;
        ++mTransform.serial;
        return 0;
    }
    if (mTransform.kind & cVYRModelTransform::kRotationSet)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mTransform.rotation[i][j] = i == j ? 1.0f : 0.0f;
        mTransform.kind &= static_cast<Uint8>(~cVYRModelTransform::kRotationSet);
        ++mTransform.serial;
    }
    if (given[0])
    {
        const Float32 c = std::cos(a[0]), s = std::sin(a[0]);
        _Multiply({{1, 0, 0}, {0, c, -s}, {0, s, c}});
    }
    if (given[1])
    {
        const Float32 c = std::cos(a[1]), s = std::sin(a[1]);
        _Multiply({{c, 0, s}, {0, 1, 0}, {-s, 0, c}});
    }
    if (given[2])
    {
        const Float32 c = std::cos(a[2]), s = std::sin(a[2]);
        _Multiply({{c, -s, 0}, {s, c, 0}, {0, 0, 1}});
    }
    return 0;
}

Float32* cVYRAnimatedModel::TransformPoint(Float32 (&point)[3])
{
    _AnimatedTransform(mTransform, point);
    return point;
}

Vec3* cVYRAnimatedModel::TransformPoint(Vec3& point)
{
    Float32 p[3] = {point.x, point.y, point.z};
    _AnimatedTransform(mTransform, p);
    point = {p[0], p[1], p[2]};
    return &point;
}

Float32* cVYRAnimatedModel::RotateVector(Float32 (&vector)[3])
{
    _AnimatedRotate(mTransform, vector);
    return vector;
}

Vec3* cVYRAnimatedModel::RotateVector(Vec3& vector)
{
    Float32 v[3] = {vector.x, vector.y, vector.z};
    _AnimatedRotate(mTransform, v);
    vector = {v[0], v[1], v[2]};
    return &vector;
}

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
    mCurrentFrame = static_cast<Uint16>(frame);
    return true;
}

Uint32 cVYRAnimatedModel::SelectSequence(Uint32 sequence)
{
    if (!mpCursor || sequence == mpCursor->sequence || sequence >= mpCursor->sequenceCount)
        return 0;
    mpCursor->sequence = static_cast<Uint16>(sequence);
    mpCursor->frameCount =
        static_cast<Uint16>(mpCursor->firstFrames[sequence + 1] - mpCursor->firstFrames[sequence]);
    _ShowFrame(mpCursor->frame);
    return 2;
}

Uint32 cVYRAnimatedModel::SetFrame(Uint32 frame)
{
    if (mpCursor)
    {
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
    const bool on = value != 0;
    if (((mDrawInfo.bits & kAnimatedHighlightBit) != 0) == on && mDrawInfo.highlight == value)
        return 0;
    if (on)
        mDrawInfo.bits |= kAnimatedHighlightBit;
    else
        mDrawInfo.bits &= static_cast<Uint8>(~kAnimatedHighlightBit);
    mDrawInfo.highlight = static_cast<Uint8>(value);
    return 2;
}

Uint32 cVYRAnimatedModel::SetTint(Uint8 on)
{
    if (((mDrawInfo.bits & kAnimatedTintBit) != 0) == (on != 0))
        return 0;
    if (on)
        mDrawInfo.bits |= kAnimatedTintBit;
    else
        mDrawInfo.bits &= static_cast<Uint8>(~kAnimatedTintBit);
    return 2;
}
