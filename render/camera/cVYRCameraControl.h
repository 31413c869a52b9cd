#pragma once

#include "framework/cIKWSerializableObject.h"
#include "render/view/VYRViewTypes.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <vector>

class cVYRViewProjection;

constexpr Uint32 kVYRCameraControlCID = 0xc9c628ec;

// The zoom level and rotation of a view, as the view messages point at them.
// A point on the view plane.
using VYRViewPoint = std::array<Float32, 2>;

struct VYRZoomRotation
{
    Sint32 zoom = 0;
    Sint32 rotation = 0;
};

// The camera of the 3D city view and of the region screen: a target on the ground, a zoom level
// 0 to 4 with a zoom factor and a rotation 0 to 3, turned into an orthographic projection and an
// eye placement snapped to whole pixels. Scrolling stays inside a boundary polygon on the view
// plane, and every change is announced at once through the message server.
class cVYRCameraControl : public cKWRefCountOf<cIKWSerializableObject>
{
public:
    cVYRCameraControl();
    ~cVYRCameraControl() override;
    cVYRCameraControl(const cVYRCameraControl&) = delete;
    cVYRCameraControl& operator=(const cVYRCameraControl&) = delete;
    // One on the heap, destroyed by its last Release.
    static cVYRCameraControl* New();
    // The class director's creation function.
    static cIKWUnknown* Create();

    // Ids 1, kVYRCameraControlCID and kKWSerializableObjectIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Write(cIKWWriteStream& stream) override;
    // Refuses other versions and a stream error, keeping the camera as it was. A zoom level or
    // rotation out of range is clamped into it, and the target is brought into the city once
    // its extent is known; both are logged.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRCameraControlCID; }

    void SetViewSize(Sint32 width, Sint32 height);
    void GetViewSize(Sint32& width, Sint32& height) const
    {
        width = mViewWidth;
        height = mViewHeight;
    }
    // The city's extent in world units. A loaded target outside it is moved in, and a loaded
    // view is kept inside its boundary.
    void SetViewParams(Float32 extentX, Float32 extentZ);
    void GetViewParams(Float32& extentX, Float32& extentZ) const
    {
        extentX = mExtentX;
        extentZ = mExtentZ;
    }
    // A loaded target and zoom survive; true once attached.
    bool AttachView(const Vec3& startTarget, cVYRViewProjection* view);
    void SetView(cVYRViewProjection* view);
    void DetachView();
    cVYRViewProjection* GetView() const { return mpView; }
    void Init();

    // A component must be a number in [-100000, 100000].
    bool SetTarget(const Vec3& point);
    const Vec3& GetTarget() const { return mTarget; }
    bool SetTargetOffset(const Vec3& offset);
    const Vec3& GetTargetOffset() const { return mTargetOffset; }
    // World units per second, as a follow camera moving the target gives it; a velocity that is
    // not finite is refused.
    bool SetVelocity(const Vec3& velocity);
    const Vec3& GetVelocity() const { return mVelocity; }
    // Angle 0 moves along the view's right axis, pi/2 against its up axis.
    bool ScrollBy(Float32 angle, Float32 distance);

    // 0 to 5; 5 is level 4 at factor 2.
    bool SetZoom(Float32 zoom);
    bool ZoomIn();
    bool ZoomOut();
    Sint32 GetZoom() const;
    // Strictly between 0 and 1000.
    void ApplyZoom(Float32 factor);
    Float32 GetZoomFactor() const { return mZoomFactor; }
    bool SetZoomAndRotation(Sint32 zoom, Sint32 rotation);
    bool SetRotation(Sint32 rotation);
    bool RotateNext() { return SetRotation((rotation + 1) % 4); }
    bool RotatePrevious() { return SetRotation((rotation + 3) % 4); }
    void SetScreenOffset(Float32 x, Float32 y);
    // 0 init, 1 rebuild, 2 zoom or rotation, 3 target, 4 refresh, 5 silent.
    bool UpdateView(Uint32 kind);

    void GetDepthRange(Float32& nearZ, Float32& farZ) const
    {
        nearZ = mNear;
        farZ = mFar;
    }
    Float32 GetPitch() const { return mPitch; }
    const Vec3& GetEyeOffset() const { return mEyeOffset; }
    const Vec3& GetCameraPosition() const { return mCameraPosition; }
    const Vec3& GetForward() const { return mForward; }
    const Vec3& GetUp() const { return mUp; }
    const Vec3& GetRight() const { return mRight; }
    const Plane& GetCameraPlane() const { return mCameraPlane; }
    void GetPixelPosition(Float32 (&out)[2]) const
    {
        out[0] = mPixelPosition[0];
        out[1] = mPixelPosition[1];
    }
    void GetPreviousPixelPosition(Float32 (&out)[2]) const
    {
        out[0] = mPreviousPixelPosition[0];
        out[1] = mPreviousPixelPosition[1];
    }
    const VYRZoomRotation& GetPreviousPair() const { return mPreviousPair; }
    const VYRZoomRotation& GetNewPair() const { return mNewPair; }
    bool IsLoaded() const { return mbLoaded; }

    VYRViewPoint WorldToView2D(const Vec3& point) const;
    Vec3 View2DToWorld(const VYRViewPoint& point) const;
    // y becomes 0; another rotation than 0 to 3 leaves x and z alone.
    void GetCorner(Vec3& out, Sint32 forRotation) const;
    static bool IntersectGroundPlane(const Vec3& origin, const Vec3& direction, Vec3& out);

    // The boundary on the view plane, only with clamping on.
    void SetClamping(bool on) { mbClamping = on; }
    void RebuildBoundary();
    const std::vector<VYRViewPoint>& GetBoundary() const { return mBoundary; }
    VYRViewPoint ConstrainToBoundary(const VYRViewPoint& from, const VYRViewPoint& to) const;
    void ClampTarget();

    void UpdateProjection();
    void UpdateTransform();

    // The current pair and the scale, as the view transform reads them.
    Sint32 zoom = 0;
    Sint32 rotation = 0;
    Float32 worldPerPixel = 1.0f;
    Float32 pixelsPerWorld = 1.0f;

private:
    friend class cVYRCameraControlTestPeer;
    // The move kept inside by sliding along the edges it meets.
    VYRViewPoint _ConstrainSteps(const VYRViewPoint& from, const VYRViewPoint& to) const;

    void _Recompute(bool projection, bool rebuild);
    void _Send(Uint32 type);
    void _SendZoomRotationDone();
    void _SendTargetMessages();
    // The change of level and rotation with a view attached: step 6 of a zoom.
    bool _ZoomRotationChanged();

    bool mbInitialised = false;
    bool mbLoaded = false;
    // A loaded target waits for the city's extent to be checked against it.
    bool mbLoadedTargetUnchecked = false;
    cKWRefPtr<cVYRViewProjection> mpView;
    Vec3 mReferenceEye;
    Vec3 mBaseCorner;
    Vec3 mCameraPosition;
    Vec3 mTarget;
    Vec3 mTargetOffset;
    Vec3 mVelocity;
    Vec3 mForward;
    Vec3 mUp;
    Vec3 mRight;
    Plane mCameraPlane;
    Float32 mViewPlanePosition[2] = {0, 0};
    Float32 mPixelPosition[2] = {0, 0};
    Float32 mPreviousViewPlanePosition[2] = {0, 0};
    Float32 mPreviousPixelPosition[2] = {0, 0};
    Float32 mScreenOffset[2] = {0, 0};
    Float32 mZoomFactor = 1.0f;
    VYRZoomRotation mPreviousPair;
    VYRZoomRotation mNewPair;
    Float32 mPitch;
    Float32 mNear = 0.0f;
    Float32 mFar = 0.0f;
    Sint32 mViewWidth = 800;
    Sint32 mViewHeight = 600;
    Vec3 mEyeOffset;
    bool mbClamping = true;
    std::vector<VYRViewPoint> mBoundary;
    Float32 mExtentX = 4096.0f;
    Float32 mExtentZ = 4096.0f;
};
