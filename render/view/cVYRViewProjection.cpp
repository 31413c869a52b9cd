/*
 * Holds a camera and an orthographic window, and maps points between the world and the screen
 * through them. Setters only record values and advance a counter: the camera's serial, or
 * mChangeCount for the window, viewport and offsets. The getters compare these with stamps and
 * rebuild the view transform or the matrix pair only when they differ, so a new setter must
 * advance the right counter or its change goes unseen. Mapping needs a screen, viewport and window
 * of non-zero size, because the build divides by them.
 */
#include "render/view/cVYRViewProjection.h"

#include <cmath>

namespace
{

constexpr Float32 kProjectionDegenerateW = 0.0001f;

// The argument order sets the sign: swapping a and b flips the result, and with it the axes LookAt
// builds.
void ProjectionCross(const Float32 (&a)[3], const Float32 (&b)[3], Float32 (&out)[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void ProjectionNormalise(Float32 (&v)[3])
{
    const Float32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is instead of being divided by zero.
    if (length <= 0.0f)
        return;
    for (Float32& c : v)
        c /= length;
}

// (x, y, z, w) = m * (v, 1).
void ProjectionApply(const Float32* m, const Float32 (&v)[3], Float32 (&out)[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = m[i * 4] * v[0] + m[i * 4 + 1] * v[1] + m[i * 4 + 2] * v[2] + m[i * 4 + 3];
}

} // namespace

cVYRViewProjection* cVYRViewProjection::New()
{
    auto* projection = new cVYRViewProjection();
    projection->mbHeap = true;
    return projection;
}

bool cVYRViewProjection::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRViewProjectionIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    // The caller receives a counted reference and must release it. When the id is refused, *out is
    // left unwritten.
    AddRef();
    return true;
}

// Also drops any viewport, so SetViewport has to follow a change of screen size, not precede it.
Uint32 cVYRViewProjection::SetScreenSize(Float32 width, Float32 height)
{
    mScreenWidth = width;
    mScreenHeight = height;
    mViewportX = 0.0f;
    mViewportY = 0.0f;
    mViewportWidth = width;
    mViewportHeight = height;
    mbViewportSet = false;
    mChangeCount += 2;
    return mChangeCount;
}

void cVYRViewProjection::SetViewport(Float32 x, Float32 y, Float32 width, Float32 height)
{
    mViewportX = x;
    mViewportY = y;
    mViewportWidth = width;
    mViewportHeight = height;
    mbViewportSet = true;
    ++mChangeCount;
}

void cVYRViewProjection::ResetViewport()
{
    mViewportX = 0.0f;
    mViewportY = 0.0f;
    mViewportWidth = mScreenWidth;
    mViewportHeight = mScreenHeight;
    mbViewportSet = false;
    ++mChangeCount;
}

void cVYRViewProjection::SetOrthographic(Float32 left, Float32 right, Float32 bottom, Float32 top,
                                         Float32 nearZ, Float32 farZ)
{
    mLeft = left;
    mRight = right;
    mBottom = bottom;
    mTop = top;
    mNear = nearZ;
    mFar = farZ;
    mProjectionKind = 1;
    ++mChangeCount;
}

void cVYRViewProjection::SetPixelOffset(const Float32 (&offset)[2])
{
    mPixelOffset[0] = offset[0];
    mPixelOffset[1] = offset[1];
    ++mChangeCount;
}

void cVYRViewProjection::SetDepthDivisor(Float32 divisor)
{
    mDepthDivisor = divisor;
    ++mChangeCount;
}

void cVYRViewProjection::SetDepthOffset(Float32 offset)
{
    mDepthOffset = offset;
    ++mChangeCount;
}

// Moves the camera without turning it: the rotation of an earlier LookAt stays, so call LookAt
// again to keep facing the target.
void cVYRViewProjection::SetEyePosition(const Float32 (&position)[3])
{
    for (int i = 0; i < 3; ++i)
        mCamera.translation[i] = position[i];
    mCamera.kind |= cVYRModelTransform::kTranslationSet;
    ++mCamera.serial;
}

void cVYRViewProjection::GetEyePosition(Float32 (&out)[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = mCamera.translation[i];
}

// Reads the eye position, so set that first. The columns of the rotation become the camera's
// right, up and backward axes, and the camera looks along its negative z. An eye at (0,0,10), a
// target at the origin and up (0,1,0) give the identity. The eye must differ from the target and
// up must not be parallel to the line of sight, or the axes collapse to zero.
void cVYRViewProjection::LookAt(const Float32 (&target)[3], const Float32 (&up)[3])
{
    Float32 f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = mCamera.translation[i] - target[i];
    ProjectionNormalise(f);
    Float32 x[3];
    ProjectionCross(up, f, x);
    ProjectionNormalise(x);
    Float32 y[3];
    // No normalising is needed: f and x are already perpendicular unit vectors.
    ProjectionCross(f, x, y);
    for (int i = 0; i < 3; ++i)
    {
        mCamera.rotation[i][0] = x[i];
        mCamera.rotation[i][1] = y[i];
        mCamera.rotation[i][2] = f[i];
        mLookAt[i] = target[i];
        mUp[i] = up[i];
    }
    mCamera.kind |= cVYRModelTransform::kRotationSet;
    mCamera.serial = static_cast<Uint8>(mCamera.serial + 2);
}

void cVYRViewProjection::GetLookAtPosition(Float32 (&out)[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = mLookAt[i];
}

void cVYRViewProjection::ResetCamera()
{
    if (mCamera.kind != 0)
    {
        mCamera.SetIdentity();
        ++mCamera.serial;
    }
    if (mView.kind != 0)
    {
        mView.SetIdentity();
        ++mView.serial;
    }
    // Camera and view are both reset, so the stamp marks the view as current and spares a
    // derivation. The stored target and up vector keep their old values.
    mViewStamp = mCamera.serial;
}

cVYRModelTransform* cVYRViewProjection::GetViewTransform()
{
    if (mViewStamp != mCamera.serial)
        _DeriveViewTransform();
    return &mView;
}

// Inverts the camera's s * R * p + t. The transpose serves as the inverse of R, which holds only
// while its axes are perpendicular unit vectors. A camera at (0,0,10) with scale 2 and no rotation
// gives scale 0.5 and translation (0,0,-5).
void cVYRViewProjection::_DeriveViewTransform()
{
    const cVYRModelTransform& c = mCamera;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            mView.rotation[i][j] = c.rotation[i][j];
        // This plain negation is final only for a camera without rotation; the branch below
        // replaces it.
        mView.translation[i] = -c.translation[i];
    }
    mView.scale = c.scale;
    mView.kind = c.kind;
    if (c.kind & cVYRModelTransform::kRotationSet)
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                mView.rotation[i][j] = c.rotation[j][i];
            mView.translation[i] =
                -(c.rotation[0][i] * c.translation[0] + c.rotation[1][i] * c.translation[1] +
                  c.rotation[2][i] * c.translation[2]);
        }
    }
    if (c.kind & cVYRModelTransform::kScaleSet)
    {
        mView.scale = 1.0f / c.scale;
        for (Float32& t : mView.translation)
            t *= mView.scale;
    }
    mView.serial = static_cast<Uint8>(mView.serial + 2);
    mViewStamp = c.serial;
}

// Returns the member array itself, so a later rebuild changes the values behind a pointer the
// caller has kept.
Float32* cVYRViewProjection::GetProjectionMatrix()
{
    if (mProjectionStamp != mChangeCount)
        _BuildProjection();
    return mProjection;
}

Float32* cVYRViewProjection::GetInverseProjectionMatrix()
{
    if (mProjectionStamp != mChangeCount)
        _BuildProjection();
    return mInverseProjection;
}

void cVYRViewProjection::_BuildProjection()
{
    Float32 a = 1.0f / (mRight - mLeft);
    Float32 b = 1.0f / (mTop - mBottom);
    const Float32 c = 1.0f / (mFar - mNear);
    // Clip space is 2 wide across the viewport, so a pixel is 2 / width. A positive offset shifts
    // the picture left.
    Float32 ox = -2.0f * mPixelOffset[0] / mViewportWidth;
    Float32 oy = -2.0f * mPixelOffset[1] / mViewportHeight;
    const Float32 zb = -mDepthOffset / mDepthDivisor;
    if (mbViewportSet)
    {
        // Maps the viewport's part of the full view onto the viewport.
        const Float32 sx = mScreenWidth / mViewportWidth;
        const Float32 sy = mScreenHeight / mViewportHeight;
        a *= sx;
        b *= sy;
        // With an 800 pixel screen and a viewport at x = 0 of width 400, sx is 2 and ox gains 1,
        // so full-view position -0.5, which is pixel 200, lands on 0, the viewport's centre.
        ox += sx - 1.0f - 2.0f * mViewportX / mViewportWidth;
        oy += sy - 1.0f - 2.0f * mViewportY / mViewportHeight;
    }
    Float32* p = mProjection;
    for (int i = 0; i < 16; ++i)
        p[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // Matrices are stored by rows, with the offsets at 3, 7 and 11, as ProjectionApply reads them.
    // A window from 0 to 800 gives p[0] = 0.0025 and p[3] = -1, so x = 200 maps to -0.5. With no
    // depth offset, view z of -near maps to -1 and -far to 1.
    p[0] = 2.0f * a;
    p[5] = 2.0f * b;
    p[10] = -2.0f * c;
    p[3] = ox - (mLeft + mRight) * a;
    p[7] = oy - (mBottom + mTop) * b;
    p[11] = zb - (mNear + mFar) * c;
    Float32* q = mInverseProjection;
    for (int i = 0; i < 16; ++i)
        q[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // Each axis has just a factor and an offset, so it inverts on its own: x = (X - p[3]) / p[0].
    // A term off the diagonal would need a full inversion.
    for (int i = 0; i < 3; ++i)
    {
        q[i * 5] = 1.0f / p[i * 5];
        q[i * 4 + 3] = -p[i * 4 + 3] * q[i * 5];
    }
    mProjectionStamp = mChangeCount;
    ++mProjectionBuilds;
}

void cVYRViewProjection::GetViewExtents(Float32& left, Float32& right, Float32& bottom,
                                        Float32& top, Float32& nearZ, Float32& farZ) const
{
    // Turns the pixel offset into world units: a window 800 wide on 400 pixels moves 20 units for
    // an offset of 10. dy is negative when top exceeds bottom, so subtracting it moves the window
    // up.
    const Float32 dx = (mRight - mLeft) / mScreenWidth * mPixelOffset[0];
    const Float32 dy = (mBottom - mTop) / mScreenHeight * mPixelOffset[1];
    left = mLeft + dx;
    right = mRight + dx;
    bottom = mBottom - dy;
    top = mTop - dy;
    nearZ = mNear;
    farZ = mFar;
}

bool cVYRViewProjection::WorldToScreen(const Float32 (&point)[3], Float32 (&out)[3])
{
    const cVYRModelTransform& view = *GetViewTransform();
    Float32 v[3];
    // The full formula is used whatever the kind bits say, so the view's unused fields must hold
    // identity values.
    for (int i = 0; i < 3; ++i)
        v[i] = view.scale * (view.rotation[i][0] * point[0] + view.rotation[i][1] * point[1] +
                             view.rotation[i][2] * point[2]) +
               view.translation[i];
    Float32 clip[4];
    ProjectionApply(GetProjectionMatrix(), v, clip);
    // The matrix's last row is 0, 0, 0, 1, so w is 1 for finite input; a NaN or infinite
    // coordinate makes it NaN and is refused, leaving out untouched.
    if (!(std::fabs(clip[3]) >= kProjectionDegenerateW))
        return false;
    // Screen y grows downwards and clip y upwards, hence the flip. In an 800 by 600 viewport at
    // the origin, clip (0.5, 0.5) becomes pixel (600, 150). The third value stays a clip depth,
    // which ScreenToWorld takes back.
    out[0] = (clip[0] / clip[3] + 1.0f) * mViewportWidth * 0.5f + mViewportX;
    out[1] = (1.0f - clip[1] / clip[3]) * mViewportHeight * 0.5f + mViewportY;
    out[2] = clip[2] / clip[3];
    return true;
}

bool cVYRViewProjection::ScreenToWorld(const Float32 (&screen)[3], Float32 (&out)[3])
{
    const Float32 ndc[3] = {
        2.0f * (screen[0] - mViewportX) / mViewportWidth - 1.0f,
        2.0f * (mViewportY + mViewportHeight - screen[1]) / mViewportHeight - 1.0f, screen[2]};
    Float32 clip[4];
    ProjectionApply(GetInverseProjectionMatrix(), ndc, clip);
    if (!(std::fabs(clip[3]) >= kProjectionDegenerateW))
        return false;
    const cVYRModelTransform& view = *GetViewTransform();
    Float32 v[3];
    // Undoes the view in reverse order: translation, then scale, then rotation by the transpose.
    // All of v must be ready before the rotation mixes its components.
    for (int i = 0; i < 3; ++i)
        v[i] = (clip[i] / clip[3] - view.translation[i]) / view.scale;
    for (int i = 0; i < 3; ++i)
        out[i] =
            view.rotation[0][i] * v[0] + view.rotation[1][i] * v[1] + view.rotation[2][i] * v[2];
    return true;
}

// Under an orthographic projection the rays are parallel, so each pixel shares the direction from
// eye to target and only the origin differs. On failure direction has already been written, but
// origin has not.
bool cVYRViewProjection::UnprojectPixel(const Float32 (&pixel)[2], Float32 (&origin)[3],
                                        Float32 (&direction)[3])
{
    for (int i = 0; i < 3; ++i)
        direction[i] = mLookAt[i] - mCamera.translation[i];
    Float32 farPoint[3];
    // No ray rather than one from an unset point.
    if (!ScreenToWorld({pixel[0], pixel[1], 1.0f}, farPoint))
        return false;
    const Float32 lengthSquared =
        direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
    if (lengthSquared > 0.0f)
    {
        // Stretches the direction to length mFar, so stepping back by it from the far plane starts
        // the ray level with the eye when there is no depth offset or camera scale. With mFar
        // 1000, an eye at z = 10 and a view down negative z, the far point is at -990 and the
        // origin at 10.
        const Float32 scale = mFar / std::sqrt(lengthSquared);
        for (Float32& d : direction)
            d *= scale;
    }
    for (int i = 0; i < 3; ++i)
        origin[i] = farPoint[i] - direction[i];
    return true;
}
