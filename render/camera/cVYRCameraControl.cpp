/*
 * Turns a target, a zoom level with its factor and a rotation into an orthographic projection and
 * a pixel-aligned eye. A change stores its values and then runs _Recompute, which updates the
 * projection when asked, then the eye and axes, then the shared view transform, and last the
 * boundary, whose corners are projected through those results. Messages go out before or after
 * that step, according to whether receivers need the old or the new view. Scrolling projects the
 * target onto the view plane, constrains it there and drops it back onto the ground along the view
 * direction. Without a view, zoom and rotation are still stored for a later attach.
 */
#include "render/camera/cVYRCameraControl.h"

#include "city/cIVYRCity.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "render/VYRRenderApp.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewProjection.h"
#include "render/view/cVYRViewTransform.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/cITRNTerrainView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Pixels across one 16-unit cell at levels 0 to 4, before the zoom factor. UpdateProjection
// derives the whole scale from this.
constexpr Sint32 kCameraCellPixels[5] = {8, 16, 32, 73, 146};
// View-plane distance covered by one unit of ScrollBy's distance. It halves with each level, so a
// closer view scrolls in finer steps.
constexpr Float32 kCameraScrollStep[5] = {100.0f, 50.0f, 25.0f, 12.5f, 6.25f};
// Minus 22.5 degrees in radians, added to the quarter turn of the rotation.
constexpr Float32 kCameraBaseYaw = -0.39269909f;
constexpr Float32 kCameraDistance = 8192.0f;
constexpr Float32 kCameraLowestZoom = 0.0f;
constexpr Float32 kCameraHighestLevel = 4.0f;
constexpr Float32 kCameraHighestValue = 5.0f;
constexpr Float32 kCameraTargetLimit = 100000.0f;
// Smaller cities are treated as this large when the depth range is computed; the corners and the
// boundary still use the real extent.
constexpr Float32 kCameraMinimumExtent = 4096.0f;
constexpr Float32 kCameraHalfPi = 1.5707964f;
constexpr Uint16 kCameraRecordVersion = 1;

bool CameraTargetInRange(Float32 value)
{
    // A NaN fails both comparisons and so counts as out of range.
    return value >= -kCameraTargetLimit && value <= kCameraTargetLimit;
}

// The pair brought into the levels and rotations the tables index; whether it was outside.
bool CameraClampPair(VYRZoomRotation& pair)
{
    // For example {7, -1} becomes {4, 0} and is reported as outside, while {4, 3} passes
    // unchanged.
    const VYRZoomRotation clamped{std::clamp(pair.zoom, 0, 4), std::clamp(pair.rotation, 0, 3)};
    const bool outside = clamped.zoom != pair.zoom || clamped.rotation != pair.rotation;
    pair = clamped;
    return outside;
}

// The screen width of a 16-unit cell at a level: the yaw is the same at every level.
Float32 CameraCellExtent()
{
    // A square of side s turned by angle a spans s * (sin a + cos a). At 22.5 degrees that is 16 *
    // (0.383 + 0.924), about 20.9 units.
    const Float32 a = std::fabs(kCameraBaseYaw);
    return 16.0f * (std::sin(a) + std::cos(a));
}

} // namespace

// The pitch starts at 30 degrees and holds only until the first UpdateProjection takes the level's
// own pitch from the table.
cVYRCameraControl::cVYRCameraControl() : mPitch(0.52359879f) {}

cVYRCameraControl::~cVYRCameraControl() = default;

cVYRCameraControl* cVYRCameraControl::New()
{
    auto* camera = new cVYRCameraControl();
    camera->mbHeap = true;
    return camera;
}

cIKWUnknown* cVYRCameraControl::Create()
{
    return static_cast<cIKWSerializableObject*>(New());
}

bool cVYRCameraControl::QueryInterface(Uint32 iid, void** out)
{
    // A refused id leaves the out pointer untouched; an accepted one hands out a reference that
    // the caller has to release.
    if (iid != kKWUnknownIID && iid != kVYRCameraControlCID && iid != kKWSerializableObjectIID)
        return false;
    *out = static_cast<cIKWSerializableObject*>(this);
    AddRef();
    return true;
}

// Messages.

void cVYRCameraControl::_Send(Uint32 type)
{
    cKWRefPtr<cIKWMessageServer> server;
    if (!GetMessageServer(server) || !server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    if (!message)
        return;
    if (type == kVYRMessageCameraUpdated)
    {
        message->SetDataPointer(1, this);
    }
    else
    {
        // These point at the live members, not at copies, so both pairs must be set before
        // sending, and a receiver that keeps the pointers will see later changes.
        message->SetDataPointer(1, &mPreviousPair);
        message->SetDataPointer(2, &mNewPair);
    }
    server->Send(message);
}

void cVYRCameraControl::_SendZoomRotationDone()
{
    // Sent after the recompute, so receivers that query the camera find the new projection and
    // eye. The camera update goes first, ahead of the view messages.
    _Send(kVYRMessageCameraUpdated);
    _Send(kVYRMessageViewZRChange2);
    _Send(kVYRMessageViewZRChange3);
}

void cVYRCameraControl::_SendTargetMessages()
{
    _Send(kVYRMessageCameraUpdated);
    _Send(kVYRMessageViewTChange2);
    _Send(kVYRMessageViewTChange3);
}

// View set-up.

void cVYRCameraControl::SetViewSize(Sint32 width, Sint32 height)
{
    mViewWidth = width;
    mViewHeight = height;
    if (mpView)
        mpView->SetScreenSize(static_cast<Float32>(width), static_cast<Float32>(height));
}

void cVYRCameraControl::SetViewParams(Float32 extentX, Float32 extentZ)
{
    mExtentX = extentX;
    mExtentZ = extentZ;
    // The check waits for a real extent: a call with a zero or negative side leaves the flag set
    // for the next one.
    const bool checkLoaded = mbLoadedTargetUnchecked && extentX > 0.0f && extentZ > 0.0f;
    if (checkLoaded)
    {
        mbLoadedTargetUnchecked = false;
        const Vec3 inside{std::clamp(mTarget.x, 0.0f, extentX), mTarget.y,
                          std::clamp(mTarget.z, 0.0f, extentZ)};
        if (inside.x != mTarget.x || inside.z != mTarget.z)
        {
            KWLogWarning("Warning: cVYRCameraControl::SetViewParams : The saved view's target "
                         "(%.1f, %.1f) lies outside the city of %.0f x %.0f; it is moved to "
                         "(%.1f, %.1f)\n",
                         mTarget.x, mTarget.z, extentX, extentZ, inside.x, inside.z);
            // The offset belonged to the old target, so it is dropped along with it.
            mTarget = inside;
            mTargetOffset = {};
        }
    }
    if (!mbInitialised)
        return;
    // The old outline was built from the previous extent. Clearing it also makes _Recompute build
    // a new one once a view is present.
    mBoundary.clear();
    if (!mpView)
        return;
    _Recompute(true, true);
    // A view saved on another screen, or moved into the city, may lie beyond this boundary.
    if (checkLoaded)
        ClampTarget();
}

bool cVYRCameraControl::AttachView(const Vec3& startTarget, cVYRViewProjection* view)
{
    // Only the first call takes effect. Later ones return true without using their arguments;
    // SetView is the way to change the view afterwards.
    if (mbInitialised)
        return true;
    if (mbLoaded)
        mNewPair = {zoom, rotation};
    else
        mTarget = startTarget;
    // mbInitialised is still false here, so SetView only stores the view and its size. The
    // recompute and the init message below then happen once instead of twice.
    SetView(view);
    if (mpView)
    {
        _Recompute(true, false);
        _Send(kVYRMessagePostViewInit);
    }
    // Set even when the view is null; a later SetView then does the recompute and sends the init
    // message itself.
    mbInitialised = true;
    return true;
}

void cVYRCameraControl::SetView(cVYRViewProjection* view)
{
    if (view == mpView)
        return;
    mpView = view;
    if (!mpView)
        return;
    // The new view may hold another screen size, so it gets the camera's before anything is
    // projected through it.
    mpView->SetScreenSize(static_cast<Float32>(mViewWidth), static_cast<Float32>(mViewHeight));
    if (mbInitialised)
    {
        _Recompute(true, false);
        _Send(kVYRMessagePostViewInit);
    }
}

void cVYRCameraControl::DetachView()
{
    mpView = nullptr;
}

void cVYRCameraControl::Init()
{
    _Send(kVYRMessagePostViewInit);
}

void cVYRCameraControl::_Recompute(bool projection, bool rebuild)
{
    // The projection comes first because it computes mEyeOffset, from which UpdateTransform places
    // the eye.
    if (projection)
        UpdateProjection();
    UpdateTransform();
    if (cVYRViewTransform* view = VYRGetCurrentViewTransform())
    {
        // The boundary reads its rotation from this transform, so the transform must be updated
        // before the rebuild.
        view->UpdateFromCamera(*this);
        if (rebuild || mBoundary.empty())
            RebuildBoundary();
    }
}

// The view.

void cVYRCameraControl::UpdateProjection()
{
    const Sint32 level = zoom >= 0 && zoom <= 4 ? zoom : 0;
    // The factor stretches the cell on screen: level 4 at factor 2 gives 292 pixels.
    const Float32 p = static_cast<Float32>(kCameraCellPixels[level]) * mZoomFactor;
    const Float32 e = CameraCellExtent();
    // At level 3 with factor 1 this is 20.9 / 73, about 0.286 units per pixel, so an 800-pixel
    // screen shows about 229 units across.
    worldPerPixel = e / p;
    pixelsPerWorld = p / e;
    // Rotation 0 gives 90 - 22.5 = 67.5 degrees, and each further rotation adds a quarter turn.
    const Float32 yaw = static_cast<Float32>(rotation + 1) * kCameraHalfPi + kCameraBaseYaw;
    mPitch = kVYRZoomPitch[level];
    const Float32 x = mExtentX > kCameraMinimumExtent ? mExtentX : kCameraMinimumExtent;
    const Float32 z = mExtentZ > kCameraMinimumExtent ? mExtentZ : kCameraMinimumExtent;
    const Float32 cosPitch = std::cos(mPitch);
    // The eye keeps a horizontal distance of 8192 whatever the pitch, so its slant distance grows
    // as the pitch steepens.
    const Float32 d = kCameraDistance / cosPitch;
    // The near plane moves closer by the city's diagonal. It turns negative once that diagonal
    // exceeds 8192, which an orthographic volume can represent, so the division by depth that
    // would forbid it never arises.
    mNear = 0.95f * (d - std::sqrt(x * x + z * z) / cosPitch);
    mFar = 1.5f * d;
    const Float32 halfWidth = static_cast<Float32>(mViewWidth) * worldPerPixel * 0.5f;
    const Float32 halfHeight = static_cast<Float32>(mViewHeight) * worldPerPixel * 0.5f;
    if (mpView)
        mpView->SetOrthographic(-halfWidth, halfWidth, -halfHeight, halfHeight, mNear, mFar);
    mEyeOffset = {kCameraDistance * std::cos(yaw), d * std::sin(mPitch),
                  kCameraDistance * std::sin(yaw)};
}

void cVYRCameraControl::UpdateTransform()
{
    GetCorner(mBaseCorner, rotation);
    // The reference eye belongs to the rotation's corner, not to the target. It is the origin of
    // all view-plane coordinates, so they stay comparable while the target moves.
    mReferenceEye = VYRVecAdd(mBaseCorner, mEyeOffset);
    const Float32 s = VYRVecDot(mEyeOffset, mEyeOffset);
    // This k puts the eye on the plane through the reference eye at right angles to mEyeOffset.
    // Panning therefore slides the eye within one plane and leaves the depth of the city
    // unchanged. With the target on the base corner k is 1 and the eye is the reference eye.
    const Float32 k =
        s > 0.0f ? 1.0f - VYRVecDot(VYRVecSub(mTarget, mBaseCorner), mEyeOffset) / s : 0.0f;
    mCameraPosition = VYRVecAdd(mTarget, VYRVecScale(mEyeOffset, k));
    if (!mpView)
        return;
    mpView->SetEyePosition({mCameraPosition.x, mCameraPosition.y, mCameraPosition.z});
    mpView->LookAt({mTarget.x, mTarget.y, mTarget.z}, {0.0f, 1.0f, 0.0f});

    // The city's base corner falls on whole pixels at every target.
    mpView->SetPixelOffset({0.0f, 0.0f});
    Float32 screen[3] = {0, 0, 0};
    // Measured with the pixel offset at zero, otherwise the last offset would be part of the
    // result.
    mpView->WorldToScreen({mBaseCorner.x, mBaseCorner.y, mBaseCorner.z}, screen);
    // Only the fraction is corrected, with opposite signs for x and y. A corner at (412.3, 87.6)
    // gives (0.3, -0.6), to which the caller's screen offset is added.
    const Float32 offset[2] = {screen[0] - std::floor(screen[0]) + mScreenOffset[0],
                               -(screen[1] - std::floor(screen[1])) + mScreenOffset[1]};
    mpView->SetPixelOffset(offset);

    const cVYRModelTransform& view = *mpView->GetViewTransform();
    // The rows of the view rotation are the camera's axes in world space. The third points back
    // towards the eye, hence the negated forward.
    mRight = {view.rotation[0][0], view.rotation[0][1], view.rotation[0][2]};
    mUp = {view.rotation[1][0], view.rotation[1][1], view.rotation[1][2]};
    mForward = {-view.rotation[2][0], -view.rotation[2][1], -view.rotation[2][2]};
    mCameraPlane = {mForward.x, mForward.y, mForward.z, -VYRVecDot(mForward, mCameraPosition)};

    // The last position is saved before it is overwritten. This happens at each update with a
    // view, so after one that did not move the camera both are equal.
    mPreviousViewPlanePosition[0] = mViewPlanePosition[0];
    mPreviousViewPlanePosition[1] = mViewPlanePosition[1];
    mPreviousPixelPosition[0] = mPixelPosition[0];
    mPreviousPixelPosition[1] = mPixelPosition[1];
    const VYRViewPoint plane = WorldToView2D(mCameraPosition);
    mViewPlanePosition[0] = plane[0];
    mViewPlanePosition[1] = plane[1];
    mPixelPosition[0] = pixelsPerWorld * plane[0] + offset[0];
    mPixelPosition[1] = pixelsPerWorld * plane[1] + offset[1];
}

VYRViewPoint cVYRCameraControl::WorldToView2D(const Vec3& point) const
{
    if (!mpView)
        return {0.0f, 0.0f};
    const cVYRModelTransform& view = *mpView->GetViewTransform();
    // Depth along the view direction is dropped: points on one line of sight share the same
    // result.
    const Vec3 d = VYRVecSub(point, mReferenceEye);
    const Vec3 row0{view.rotation[0][0], view.rotation[0][1], view.rotation[0][2]};
    const Vec3 row1{view.rotation[1][0], view.rotation[1][1], view.rotation[1][2]};
    return {view.scale * VYRVecDot(row0, d), view.scale * VYRVecDot(row1, d)};
}

Vec3 cVYRCameraControl::View2DToWorld(const VYRViewPoint& point) const
{
    if (!mpView)
        return mReferenceEye;
    const cVYRModelTransform& view = *mpView->GetViewTransform();
    const Vec3 row0{view.rotation[0][0], view.rotation[0][1], view.rotation[0][2]};
    const Vec3 row1{view.rotation[1][0], view.rotation[1][1], view.rotation[1][2]};
    // A zero scale has no inverse; the result is then the reference eye.
    const Float32 inverse = view.scale != 0.0f ? 1.0f / view.scale : 0.0f;
    // The result lies on the plane through the reference eye, not on the ground. Callers that need
    // a ground point cast a ray from it along mForward.
    return VYRVecAdd(
        mReferenceEye,
        VYRVecScale(VYRVecAdd(VYRVecScale(row0, point[0]), VYRVecScale(row1, point[1])), inverse));
}

void cVYRCameraControl::GetCorner(Vec3& out, Sint32 forRotation) const
{
    out.y = 0.0f;
    switch (forRotation)
    {
        case 0:
            out.x = 0.0f, out.z = 0.0f;
            break;
        case 1:
            out.x = mExtentX, out.z = 0.0f;
            break;
        case 2:
            out.x = mExtentX, out.z = mExtentZ;
            break;
        case 3:
            out.x = 0.0f, out.z = mExtentZ;
            break;
        default:
            break;
    }
}

bool cVYRCameraControl::IntersectGroundPlane(const Vec3& origin, const Vec3& direction, Vec3& out)
{
    // A ray nearly parallel to the ground would meet it extremely far away or not at all.
    if (std::fabs(direction.y) < 0.0001f)
        return false;
    const Float32 t = -origin.y / direction.y;
    // The plane lies behind the origin. From a height of 100 with direction.y -0.5, t is 200; with
    // +0.5 it is -200 and refused.
    if (t < 0.0f)
        return false;
    out = VYRVecAdd(origin, VYRVecScale(direction, t));
    return true;
}

// The boundary.

namespace
{

// The ground's height at a point of the city (its edge taken just inside); 0 without a terrain.
Float32 CameraGroundHeight(Float32 x, Float32 z, Float32 extentX, Float32 extentZ)
{
    cIVYRApp* app = VYRRenderApp();
    cIVYRCity* city = app ? app->GetCity() : nullptr;
    cIVYRCitySubsystem* subsystem = city ? city->GetTerrain() : nullptr;
    cKWRefPtr<cITRNTerrain> terrain;
    if (!subsystem || !subsystem->QueryInterface(kTRNTerrainIID, terrain.AsPPVoid()) || !terrain)
        return 0.0f;
    // The inner max keeps the upper limit from falling below 1, since std::clamp needs an ordered
    // range even for an empty extent.
    const Float32 height =
        terrain->GetAltitude(std::clamp(x, 1.0f, std::max(extentX - 1.0f, 1.0f)),
                             std::clamp(z, 1.0f, std::max(extentZ - 1.0f, 1.0f)));
    return std::isfinite(height) ? height : 0.0f;
}

// Whether the point lies inside the polygon (crossing count, either winding).
bool CameraInside(const std::vector<VYRViewPoint>& polygon, const VYRViewPoint& point)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const VYRViewPoint& a = polygon[i];
        const VYRViewPoint& b = polygon[j];
        // The first test counts a vertex on the line for one of its two edges only, and it also
        // guarantees that b[1] - a[1] is not zero in the division.
        if ((a[1] > point[1]) != (b[1] > point[1]) &&
            point[0] < (b[0] - a[0]) * (point[1] - a[1]) / (b[1] - a[1]) + a[0])
            inside = !inside;
    }
    return inside;
}

// The point, or when it lies outside the polygon the nearest point of its outline, moved a
// little inwards: a move that starts or ends outside would otherwise pass no edge at all.
VYRViewPoint CameraIntoPolygon(const std::vector<VYRViewPoint>& polygon, const VYRViewPoint& point)
{
    if (polygon.size() < 3 || CameraInside(polygon, point))
        return point;
    VYRViewPoint nearest = point;
    Float32 best = std::numeric_limits<Float32>::max();
    VYRViewPoint centre{0.0f, 0.0f};
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const VYRViewPoint& a = polygon[i];
        const VYRViewPoint& b = polygon[(i + 1) % polygon.size()];
        centre[0] += a[0] / static_cast<Float32>(polygon.size());
        centre[1] += a[1] / static_cast<Float32>(polygon.size());
        const Float32 ex = b[0] - a[0], ey = b[1] - a[1];
        const Float32 length = ex * ex + ey * ey;
        // The closest point of the edge: t is the projection onto it, held to 0 to 1 so that it
        // stays between the two ends. An edge without length counts as its first point.
        const Float32 t =
            length > 0.0f
                ? std::clamp(((point[0] - a[0]) * ex + (point[1] - a[1]) * ey) / length, 0.0f, 1.0f)
                : 0.0f;
        const VYRViewPoint on{a[0] + t * ex, a[1] + t * ey};
        const Float32 d = std::hypot(on[0] - point[0], on[1] - point[1]);
        if (d < best)
        {
            best = d;
            nearest = on;
        }
    }
    const Float32 dx = centre[0] - nearest[0], dy = centre[1] - nearest[1];
    const Float32 d = std::hypot(dx, dy);
    if (d > 0.01f)
        nearest = {nearest[0] + dx / d * 0.01f, nearest[1] + dy / d * 0.01f};
    return nearest;
}

} // namespace

void cVYRCameraControl::RebuildBoundary()
{
    // With clamping off the old outline is kept, but ConstrainToBoundary does not consult it.
    if (!mbClamping)
        return;
    mBoundary.clear();
    cVYRViewTransform* view = VYRGetCurrentViewTransform();
    if (!view || !mpView || mUp.y == 0.0f)
        return;
    VYRViewPoint q[4];
    for (Sint32 position : {1, 0, 2, 3})
    {
        // The view transform's corners, of the city's extent as this camera has it: the
        // transform takes a new city's extent only at its next update.
        Vec3 corner;
        view->GetWorldCorner(position, corner);
        const Float32 cycle[4][2] = {
            {0.0f, mExtentZ}, {0.0f, 0.0f}, {mExtentX, 0.0f}, {mExtentX, mExtentZ}};
        // The cycle lists the corners in turn order, so adding the rotation steps to the corner
        // now seen at that position. Position 3 at rotation 2 takes entry 5 % 4 = 1, the corner
        // (0, 0).
        const Float32* at = cycle[(position + (view->rotation & 3)) % 4];
        corner.x = at[0];
        corner.z = at[1];
        // The city's ground stands at its terrain's height, which moves it on the view plane.
        corner.y = CameraGroundHeight(corner.x, corner.z, mExtentX, mExtentZ);
        q[position] = WorldToView2D(corner);
    }
    // The screen's centre stays over the city's ground: a margin beyond the corners, as wide as
    // half the screen at the nearer zooms, would let the ground leave the view altogether, or
    // sit under the control bar.
    mBoundary = {q[1], q[0], q[3], q[2]};
}

VYRViewPoint cVYRCameraControl::ConstrainToBoundary(const VYRViewPoint& from,
                                                    const VYRViewPoint& to) const
{
    // An empty outline means no limit, not a closed one.
    if (!mbClamping || mBoundary.empty())
        return to;
    // Rounding may leave a slide along an edge a hair outside, and a target set from elsewhere
    // may lie outside: both are brought in, so that no move escapes the outline.
    return CameraIntoPolygon(mBoundary, _ConstrainSteps(CameraIntoPolygon(mBoundary, from), to));
}

VYRViewPoint cVYRCameraControl::_ConstrainSteps(const VYRViewPoint& from,
                                                const VYRViewPoint& to) const
{
    // p and q are the remaining move. Each pass stops it at the first edge it would cross and
    // turns the rest into a slide along that edge, which the next pass tests in turn.
    VYRViewPoint p = from;
    VYRViewPoint q = to;
    bool forward = false;
    bool backward = false;
    const size_t n = mBoundary.size();
    for (size_t pass = 0; pass < n; ++pass)
    {
        Float32 tMin = 1.0f;
        const VYRViewPoint* edgeA = nullptr;
        const VYRViewPoint* edgeB = nullptr;
        for (size_t i = 0; i < n; ++i)
        {
            // Edge i runs from the previous corner to corner i, so the first one closes the
            // outline.
            const VYRViewPoint& a = mBoundary[i == 0 ? n - 1 : i - 1];
            const VYRViewPoint& b = mBoundary[i];
            const Float32 dx = a[0] - b[0];
            const Float32 dy = a[1] - b[1];
            const Float32 length = std::sqrt(dx * dx + dy * dy);
            if (length < 1e-8f)
                continue;
            // The unit normal points to the left of a to b, with x right and y up. The distances
            // below are positive inside only if the corners run counter-clockwise, so the corner
            // order in RebuildBoundary matters here.
            const Float32 mx = dy / length;
            const Float32 my = -dx / length;
            const Float32 c = mx * a[0] + my * a[1];
            const Float32 dq = mx * q[0] + my * q[1] - c;
            const Float32 dp = mx * p[0] + my * p[1] - c;
            // Skipped when the end is inside this edge, or when the move runs parallel to it or
            // back inwards. A start on the edge may therefore leave it freely.
            if (dq > 0.0f || !(dp > dq))
                continue;
            // The fraction of the move at which the edge is met: from 3 inside to 1 outside gives
            // 3 / 4 = 0.75. The edge counts as an endless line, and the smallest fraction wins.
            const Float32 t = dp / (dp - dq);
            if (t < tMin)
            {
                tMin = t;
                edgeA = &a;
                edgeB = &b;
            }
        }
        if (!edgeA)
            return q;
        // Stopping just short of the edge keeps the next pass from starting beyond it. A start
        // practically on the edge does not move at all before sliding.
        const Float32 tStop = tMin < 0.001f ? 0.0f : tMin - 0.0001f;
        const VYRViewPoint stop{p[0] + tStop * (q[0] - p[0]), p[1] + tStop * (q[1] - p[1])};
        const Float32 ex = (*edgeB)[0] - (*edgeA)[0];
        const Float32 ey = (*edgeB)[1] - (*edgeA)[1];
        // Compares the whole requested move with the edge's direction. Once one edge asks for a
        // slide forwards and another backwards, the move is wedged in a corner and ends there
        // instead of bouncing between them.
        if ((to[0] - from[0]) * ex + (to[1] - from[1]) * ey >= 0.0f)
        {
            forward = true;
            if (backward)
                return stop;
        }
        else
        {
            backward = true;
            if (forward)
                return stop;
        }
        const Float32 edgeLength = std::sqrt(ex * ex + ey * ey);
        const Float32 ux = ex / edgeLength;
        const Float32 uy = ey / edgeLength;
        // Only the part of the remaining move parallel to the edge survives; the part pushing
        // outwards is lost.
        const Float32 along = ux * (q[0] - stop[0]) + uy * (q[1] - stop[1]);
        q = {stop[0] + ux * along, stop[1] + uy * along};
        p = stop;
    }
    // No pass found a free path, so the move is given up.
    return from;
}

namespace
{
// Declared ahead of its definition because ClampTarget needs it first.
bool CameraTerrainRay(const Vec3& origin, const Vec3& direction, Vec3& hit);
} // namespace

void cVYRCameraControl::ClampTarget()
{
    const VYRViewPoint to = WorldToView2D(mTarget);
    // The move is taken from the base corner, so a target already inside comes back as it was and
    // one outside ends on the outline.
    const VYRViewPoint c = ConstrainToBoundary(WorldToView2D(mBaseCorner), to);
    // Differences from rounding are ignored; otherwise each call would shift the target slightly
    // and announce it.
    if (std::fabs(c[0] - to[0]) < 0.0001f && std::fabs(c[1] - to[1]) < 0.0001f)
        return;
    mTarget = View2DToWorld(c);
    // Onto the terrain first, as a scroll drops it: on the plane below a raised terrain the
    // target would name a cell far from the ground in view.
    Vec3 hit;
    if (CameraTerrainRay(mTarget, mForward, hit) || IntersectGroundPlane(mTarget, mForward, hit))
    {
        mTarget = hit;
        mTargetOffset = {};
    }
    if (mpView)
    {
        // The boundary stays as it is, since only the target moved. This calls neither SetTarget
        // nor itself, so clamping cannot recurse.
        _Recompute(false, false);
        _SendTargetMessages();
    }
}

// Moves.

bool cVYRCameraControl::SetTarget(const Vec3& point)
{
    // A refused point changes nothing. An accepted one is not held to the boundary; only the
    // number range is checked.
    if (!CameraTargetInRange(point.x) || !CameraTargetInRange(point.y) ||
        !CameraTargetInRange(point.z))
        return false;
    mTarget = point;
    mTargetOffset = {};
    if (mpView)
    {
        _Recompute(false, false);
        _SendTargetMessages();
    }
    return true;
}

bool cVYRCameraControl::SetVelocity(const Vec3& velocity)
{
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
        return false;
    mVelocity = velocity;
    return true;
}

bool cVYRCameraControl::SetTargetOffset(const Vec3& offset)
{
    if (std::isnan(offset.x) || std::isnan(offset.y) || std::isnan(offset.z))
        return false;
    mTargetOffset = offset;
    return true;
}

namespace
{

// The city terrain's own ray test (water included); false without a terrain view.
bool CameraTerrainRay(const Vec3& origin, const Vec3& direction, Vec3& hit)
{
    cIVYRApp* app = VYRRenderApp();
    cIVYRCity* city = app ? app->GetCity() : nullptr;
    cIVYRCitySubsystem* subsystem = city ? city->GetTerrain() : nullptr;
    cKWRefPtr<cITRNTerrain> terrain;
    if (!subsystem || !subsystem->QueryInterface(kTRNTerrainIID, terrain.AsPPVoid()) || !terrain)
        return false;
    cIKWUnknown* viewObject = terrain->GetViewInterface();
    cKWRefPtr<cITRNTerrainView> view;
    if (!viewObject || !viewObject->QueryInterface(kTRNTerrainViewIID, view.AsPPVoid()) || !view)
        return false;
    const Float32 from[3] = {origin.x, origin.y, origin.z};
    const Float32 along[3] = {direction.x, direction.y, direction.z};
    Float32 out[3];
    if (!view->Pick(from, along, 0, out, true))
        return false;
    hit = {out[0], out[1], out[2]};
    return true;
}

} // namespace

bool cVYRCameraControl::ScrollBy(Float32 angle, Float32 distance)
{
    if (!mpView)
        return false;
    const Sint32 level = zoom >= 0 && zoom <= 4 ? zoom : 0;
    const Float32 step = kCameraScrollStep[level];
    const VYRViewPoint start = WorldToView2D(mTarget);
    // At level 2, angle 0 and distance 2 move the target 2 * 25 = 50 to the right on the view
    // plane. The sine is subtracted, so pi/2 moves it down.
    const VYRViewPoint end{start[0] + std::cos(angle) * distance * step,
                           start[1] - std::sin(angle) * distance * step};
    mTarget = View2DToWorld(ConstrainToBoundary(start, end));
    Vec3 hit;
    // The terrain is tried first, and the plane at height 0 serves when there is no terrain view
    // or the ray misses it.
    if (CameraTerrainRay(mTarget, mForward, hit) || IntersectGroundPlane(mTarget, mForward, hit))
        mTarget = hit;
    _Recompute(false, false);
    _SendTargetMessages();
    return true;
}

bool cVYRCameraControl::_ZoomRotationChanged()
{
    if (!mpView)
        return false;
    // Sent while the projection and eye are still the old ones, though zoom, rotation and both
    // pairs already hold the new values.
    _Send(kVYRMessageViewZRChange1);
    _Recompute(true, true);
    _SendZoomRotationDone();
    // Last, because the target can lie outside the outline just rebuilt. It may send target
    // messages after the zoom messages.
    ClampTarget();
    return true;
}

bool cVYRCameraControl::SetZoom(Float32 value)
{
    Float32 factor = 1.0f;
    if (value >= kCameraLowestZoom && value <= kCameraHighestValue && value > kCameraHighestLevel)
    {
        // Values above 4 keep level 4 and double the scale per unit: 5 gives factor 2, and 4.5
        // about 1.41.
        factor = std::exp2(value - kCameraHighestLevel);
        value = kCameraHighestLevel;
    }
    // Written as a negated range so that a NaN is refused too.
    if (!(value >= kCameraLowestZoom && value <= kCameraHighestLevel))
        return false;
    if (value == static_cast<Float32>(zoom) && factor == mZoomFactor)
        return false;
    // The factor goes first, while the old level is still set, and sends its own refresh message
    // when it changes.
    ApplyZoom(factor);
    mPreviousPair = {zoom, rotation};
    // The fraction is cut off: 2.7 selects level 2.
    zoom = static_cast<Sint32>(value);
    mNewPair = {zoom, rotation};
    return _ZoomRotationChanged();
}

bool cVYRCameraControl::ZoomIn()
{
    const Sint32 current = GetZoom();
    // Built on GetZoom, so from level 4 at factor 1 this asks for 5, and the range ends there.
    return current < 5 && SetZoom(static_cast<Float32>(current + 1));
}

bool cVYRCameraControl::ZoomOut()
{
    const Sint32 current = GetZoom();
    return current > 0 && SetZoom(static_cast<Float32>(current - 1));
}

Sint32 cVYRCameraControl::GetZoom() const
{
    // The halfway mark between factors 1 and 2. SetZoom(5) reports 5, while 4.5 with its factor of
    // about 1.41 still reports 4.
    return mZoomFactor > 1.5f ? zoom + 1 : zoom;
}

void cVYRCameraControl::ApplyZoom(Float32 factor)
{
    // The negated range also refuses a NaN, so no such factor can reach the projection.
    if (factor == mZoomFactor || !(factor > 0.0f && factor < 1000.0f))
        return;
    mZoomFactor = factor;
    if (!mpView)
        return;
    _Recompute(true, false);
    _Send(kVYRMessagePostViewRefresh);
}

bool cVYRCameraControl::SetZoomAndRotation(Sint32 newZoom, Sint32 newRotation)
{
    Float32 factor = 1.0f;
    Sint32 level = newZoom;
    if (newZoom == 5)
    {
        // The same split that SetZoom makes for 5, here for whole levels only.
        factor = 2.0f;
        level = 4;
    }
    if (level < 0 || level > 4 || newRotation < 0 || newRotation > 3)
        return false;
    ApplyZoom(factor);
    if (level == zoom && newRotation == rotation)
        return false;
    mPreviousPair = {zoom, rotation};
    zoom = level;
    rotation = newRotation;
    mNewPair = {zoom, rotation};
    return _ZoomRotationChanged();
}

bool cVYRCameraControl::SetRotation(Sint32 newRotation)
{
    // An invalid or unchanged rotation counts as done: nothing is stored or sent, and the result
    // is true.
    if (newRotation < 0 || newRotation > 3 || newRotation == rotation)
        return true;
    mPreviousPair = {zoom, rotation};
    rotation = newRotation;
    mNewPair = {zoom, rotation};
    return _ZoomRotationChanged();
}

void cVYRCameraControl::SetScreenOffset(Float32 x, Float32 y)
{
    // An unchanged offset skips the recompute, which would otherwise overwrite the previous pixel
    // position with the current one.
    if (x == mScreenOffset[0] && y == mScreenOffset[1])
        return;
    mScreenOffset[0] = x;
    mScreenOffset[1] = y;
    if (mpView)
        _Recompute(true, false);
}

bool cVYRCameraControl::UpdateView(Uint32 kind)
{
    if (!mpView)
        return false;
    if (kind == 2)
        _Send(kVYRMessageViewZRChange1);
    // Only a target change leaves the projection alone; kinds 1 and 2 also force a new boundary.
    _Recompute(kind != 3, kind == 1 || kind == 2);
    switch (kind)
    {
        case 0:
            _Send(kVYRMessagePostViewInit);
            break;
        case 2:
            _SendZoomRotationDone();
            ClampTarget();
            break;
        case 3:
            _SendTargetMessages();
            break;
        case 4:
            _Send(kVYRMessagePostViewRefresh);
            break;
        default:
            break;
    }
    return true;
}

// The record.

bool cVYRCameraControl::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kCameraRecordVersion);
    stream.WriteFloat32(mTarget.x);
    stream.WriteFloat32(mTarget.y);
    stream.WriteFloat32(mTarget.z);
    // The order is previous, current, new, and Read depends on it. The zoom factor is not part of
    // the record, so a view at zoom 5 is stored as level 4.
    const VYRZoomRotation pairs[3] = {mPreviousPair, {zoom, rotation}, mNewPair};
    for (const VYRZoomRotation& pair : pairs)
    {
        stream.WriteSint32(pair.zoom);
        stream.WriteSint32(pair.rotation);
    }
    return stream.IsOK();
}

bool cVYRCameraControl::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kCameraRecordVersion)
        return false;
    // Everything is read into locals, and the members are assigned only after the stream check, so
    // a failed read changes nothing.
    Vec3 target;
    VYRZoomRotation pairs[3];
    stream.ReadFloat32(&target.x);
    stream.ReadFloat32(&target.y);
    stream.ReadFloat32(&target.z);
    for (VYRZoomRotation& pair : pairs)
    {
        stream.ReadSint32(&pair.zoom);
        stream.ReadSint32(&pair.rotation);
    }
    if (!stream.IsOK())
        return false;
    // The pairs index the cell-size, pitch and scroll tables.
    bool outside = false;
    // The clamp stands before the ||, so it runs for each pair; the other way round, the first
    // pair outside would stop the rest from being clamped.
    for (VYRZoomRotation& pair : pairs)
        outside = CameraClampPair(pair) || outside;
    if (outside)
        KWLogWarning("Warning: cVYRCameraControl::Read : The saved view's zoom or rotation lies "
                     "out of range; it is clamped to zoom %d, rotation %d\n",
                     pairs[1].zoom, pairs[1].rotation);
    // The city's extent is not known yet: SetViewParams brings the target into it. A ground
    // position that is no number is taken as the city's first corner, a height out of range as
    // the ground plane.
    for (Float32* component : {&target.x, &target.z})
        *component = std::isnan(*component)
                         ? -kCameraTargetLimit
                         : std::clamp(*component, -kCameraTargetLimit, kCameraTargetLimit);
    // Also catches a NaN, which the range test rejects.
    if (!CameraTargetInRange(target.y))
        target.y = 0.0f;
    mbLoadedTargetUnchecked = true;
    mTarget = target;
    mPreviousPair = pairs[0];
    zoom = pairs[1].zoom;
    rotation = pairs[1].rotation;
    mNewPair = pairs[2];
    // Tells AttachView to keep this target instead of its start target.
    mbLoaded = true;
    return true;
}
