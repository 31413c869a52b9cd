#pragma once

#include "render/models/cIVYRModelDrawable.h"
#include "util/cKWRefCount.h"

// Class id and interface id alike.
constexpr Uint32 kVYRViewProjectionCID = 0xe9c6262a;
constexpr Uint32 kVYRViewProjectionIID = 0xe9c6262a;

// The camera of one view: its transform in the world, the world-to-view transform derived from it,
// an orthographic projection with its extents, the screen and viewport in pixels, a sub-pixel
// offset and a depth offset. The derived transform and matrices are rebuilt only when the camera
// serial or the change counter moved since they were built.
class cVYRViewProjection : public cKWRefCountOf<cIKWUnknown>
{
public:
    cVYRViewProjection() = default;
    ~cVYRViewProjection() override = default;
    // One on the heap, destroyed by its last Release; owners also hold one in place.
    static cVYRViewProjection* New();

    // Ids 1 and kVYRViewProjectionIID.
    bool QueryInterface(Uint32 iid, void** out) override;

    // Also resets the viewport to the whole screen; the counter advances by two and is returned.
    Uint32 SetScreenSize(Float32 width, Float32 height);
    void SetViewport(Float32 x, Float32 y, Float32 width, Float32 height);
    void ResetViewport();
    void SetOrthographic(Float32 left, Float32 right, Float32 bottom, Float32 top, Float32 nearZ,
                         Float32 farZ);
    void SetPixelOffset(const Float32 (&offset)[2]);
    void SetDepthDivisor(Float32 divisor);
    void SetDepthOffset(Float32 offset);

    // The camera's third axis points from the look-at point to the eye.
    cVYRModelTransform* GetCameraTransform() { return &mCamera; }
    void SetEyePosition(const Float32 (&position)[3]);
    void GetEyePosition(Float32 (&out)[3]) const;
    // The look direction must not be 0, nor parallel to up.
    void LookAt(const Float32 (&target)[3], const Float32 (&up)[3]);
    void GetLookAtPosition(Float32 (&out)[3]) const;
    void ResetCamera();
    Uint8 GetCameraSerial() const { return mCamera.serial; }
    Uint32 GetChangeCount() const { return mChangeCount; }
    // 1 once orthographic extents were set.
    Uint32 GetProjectionKind() const { return mProjectionKind; }

    // World to view.
    cVYRModelTransform* GetViewTransform();
    // Row-major 4 x 4; clip = P * (x, y, z, 1).
    Float32* GetProjectionMatrix();
    Float32* GetInverseProjectionMatrix();
    // How often the matrices were built.
    Uint32 GetProjectionBuildCount() const { return mProjectionBuilds; }
    // The extents shifted by the pixel offset.
    void GetViewExtents(Float32& left, Float32& right, Float32& bottom, Float32& top,
                        Float32& nearZ, Float32& farZ) const;

    // Screen pixels with y down and the depth in z; false on the projection's degenerate plane.
    bool WorldToScreen(const Float32 (&point)[3], Float32 (&out)[3]);
    bool ScreenToWorld(const Float32 (&screen)[3], Float32 (&out)[3]);
    // A ray through the pixel from the eye's plane, as long as the far distance.
    bool UnprojectPixel(const Float32 (&pixel)[2], Float32 (&origin)[3], Float32 (&direction)[3]);

private:
    void _DeriveViewTransform();
    void _BuildProjection();

    Float32 mScreenWidth = 100.0f;
    Float32 mScreenHeight = 100.0f;
    Float32 mDepthDivisor = 65536.0f;
    bool mbViewportSet = false;
    Float32 mViewportX = 0.0f;
    Float32 mViewportY = 0.0f;
    Float32 mViewportWidth = 100.0f;
    Float32 mViewportHeight = 100.0f;
    cVYRModelTransform mCamera;
    cVYRModelTransform mView;
    Uint8 mViewStamp = 0;
    Float32 mProjection[16] = {};
    Float32 mInverseProjection[16] = {};
    Uint32 mProjectionStamp = 0;
    Uint32 mProjectionBuilds = 0;
    Float32 mLookAt[3] = {0, 0, 0};
    Float32 mUp[3] = {0, 0, 0};
    Uint32 mChangeCount = 1;
    Uint32 mProjectionKind = 0;
    Float32 mNear = 1.0f;
    Float32 mFar = 2.0f;
    Float32 mLeft = -1.0f;
    Float32 mRight = 1.0f;
    Float32 mTop = 1.0f;
    Float32 mBottom = -1.0f;
    Float32 mPixelOffset[2] = {0, 0};
    Float32 mDepthOffset = 0.0f;
};
