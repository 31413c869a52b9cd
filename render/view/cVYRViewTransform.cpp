/*
 * Turns a camera and the renderer's projection into cached axes, scales, corners and clipping
 * planes, then answers projection, picking and culling queries from that cache. UpdateFromCamera
 * must run first and again after each camera change; the renderer pointer and the world sizes have
 * to be set before it. SetRedrawRect comes after it, because the redraw volume is derived from the
 * full view and is not refreshed by a camera update. Point conversions use the yaw and pitch
 * tables, while the volumes use the direction from eye to look-at point, so the projection's
 * camera must stand at the same angles for the two to agree.
 */
#include "render/view/cVYRViewTransform.h"

#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/view/VYRViewTypes.h"
#include "render/view/cVYRViewProjection.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// -π/8 at every zoom; pitches of 30, 35, 40, 45 and 45 degrees.
constexpr Float32 kViewYawOffset = std::bit_cast<Float32>(0xBEC90FDBu);
constexpr Float32 kViewPitch30 = std::bit_cast<Float32>(0x3F060A92u);
constexpr Float32 kViewPitch35 = std::bit_cast<Float32>(0x3F1C61AAu);
constexpr Float32 kViewPitch40 = std::bit_cast<Float32>(0x3F32B8C2u);
constexpr Float32 kViewPitch45 = std::bit_cast<Float32>(0x3F490FDBu);
} // namespace

// The extern declarations in the header give both const tables external linkage; without them they
// would be local to this translation unit.
const Float32 kVYRZoomYawOffset[5] = {kViewYawOffset, kViewYawOffset, kViewYawOffset,
                                      kViewYawOffset, kViewYawOffset};
const Float32 kVYRZoomPitch[5] = {kViewPitch30, kViewPitch35, kViewPitch40, kViewPitch45,
                                  kViewPitch45};

namespace
{

constexpr Sint32 kViewLastZoom = 4;
// Clipping a convex polygon by one side adds at most one corner, so a quad cut by four sides has
// at most 8 and fits.
constexpr Uint32 kViewGroundClipCapacity = 10;

// By 1/length; a zero vector stays as it is.
void ViewNormalise(Vec3& v)
{
    const Float32 lengthSquared = VYRVecDot(v, v);
    if (lengthSquared > 0.0f)
        v = VYRVecScale(v, 1.0f / std::sqrt(lengthSquared));
}

// v scaled to the length, or zero when v is zero.
Vec3 ViewScaledTo(const Vec3& v, Float32 length)
{
    const Float32 lengthSquared = VYRVecDot(v, v);
    if (!(lengthSquared > 0.0f))
        return {};
    return VYRVecScale(v, length / std::sqrt(lengthSquared));
}

// The plane through p with normal n: d is chosen so that n.p + d is 0 at p. With a unit normal,
// ViewPlaneAt then gives the signed distance, positive on the side n points to.
Plane ViewPlaneThrough(const Vec3& n, const Vec3& p)
{
    return {n.x, n.y, n.z, -VYRVecDot(n, p)};
}

Float32 ViewPlaneAt(const Plane& plane, const Vec3& p)
{
    return plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d;
}

// Where the line from origin along direction meets y = 0; false when it runs along the ground
// off it.
bool ViewIntersectGround(const Vec3& origin, const Vec3& direction, Vec3& out)
{
    // The tolerance applies to the direction as passed, not to a unit vector. Past it the division
    // is well defined: from y = 100 along (0, -50, -50) the factor is -2, so the result lies two
    // directions further on, at y = 0. A hit behind the origin is accepted too.
    if (std::fabs(direction.y) < 0.01f)
    {
        out = origin;
        return std::fabs(origin.y) < 0.01f;
    }
    out = VYRVecSub(origin, VYRVecScale(direction, origin.y / direction.y));
    return true;
}

// One side of the world rectangle: keeps the points with sign * (coordinate - limit) >= 0.
void ViewClipSide(const Float32 (*in)[2], Uint32 count, int axis, Float32 limit, Float32 sign,
                  Float32 (*out)[2], Uint32& outCount)
{
    // The input count arrives by value, so a caller may pass one variable as both count and
    // outCount. The two point arrays must differ, since output is written while input is still
    // being read. An empty input gives an empty output.
    outCount = 0;
    for (Uint32 i = 0; i < count; ++i)
    {
        const Float32* a = in[i];
        const Float32* b = in[(i + 1) % count];
        const Float32 da = sign * (a[axis] - limit);
        const Float32 db = sign * (b[axis] - limit);
        if (da >= 0.0f && outCount < kViewGroundClipCapacity)
        {
            out[outCount][0] = a[0];
            out[outCount][1] = a[1];
            ++outCount;
        }
        if ((da >= 0.0f) != (db >= 0.0f) && outCount < kViewGroundClipCapacity)
        {
            // The signs differ here, so da - db cannot be 0. With limit 0 and x going from -10 to
            // 30, t = -10 / -40 = 0.25 and the new point lies at x = 0.
            const Float32 t = da / (da - db);
            out[outCount][0] = a[0] + (b[0] - a[0]) * t;
            out[outCount][1] = a[1] + (b[1] - a[1]) * t;
            ++outCount;
        }
    }
}

// Float to int for the footprint: truncation, saturated so that a ray grazing the ground
// cannot overflow.
Sint32 ViewTruncate(Float32 value)
{
    // 2^30 rather than the integer maximum: the rounding functions below can still add or subtract
    // a step without overflowing.
    constexpr Float32 kLimit = 1073741824.0f;
    // Written as a negated comparison so that NaN enters this branch as well; it becomes 0.
    if (!(value > -kLimit))
        return value != value ? 0 : -1073741824;
    if (value >= kLimit)
        return 1073741824;
    return static_cast<Sint32>(value);
}

} // namespace

Sint32 VYRRoundToNearestEven(Float32 value)
{
    // Adding 1.5 * 2^23 leaves the rounded integer in the low mantissa bits.
    const Float32 shifted = value + 12582912.0f;
    // 0x4B400000 is the bit pattern of 12582912.0, so the difference is the rounded integer,
    // negative ones included: -1 gives 0x4B3FFFFF and wraps to -1. Ties follow the float addition,
    // so 2.5 gives 2 and 3.5 gives 4. This relies on the default rounding mode.
    return static_cast<Sint32>(std::bit_cast<Uint32>(shifted) - 0x4B400000u);
}

// Integer division rounds towards zero, so a negative value that is not a multiple is first moved
// down one step: -70 with step 64 becomes -134, then -2 * 64 = -128. A value of 70 gives 64
// without that. The step must not be 0.
Float32 VYRFloorToMultiple(Float32 value, Sint32 step)
{
    Sint32 n = ViewTruncate(value);
    if (n <= 0 && n % step != 0)
        n -= step;
    return static_cast<Float32>(n / step * step);
}

// Mirror of the floor: 70 with step 64 becomes 134 and gives 128, while -70 already rounds up to
// -64 by the division.
Float32 VYRCeilToMultiple(Float32 value, Sint32 step)
{
    Sint32 n = ViewTruncate(value);
    if (n >= 0 && n % step != 0)
        n += step;
    return static_cast<Float32>(n / step * step);
}

cVYRViewTransform::cVYRViewTransform() = default;

// Null without a renderer, so callers test the result. They use the pointer only within their own
// call and do not release it.
cVYRViewProjection* cVYRViewTransform::_GetProjection() const
{
    return renderer ? renderer->GetViewProjection() : nullptr;
}

void cVYRViewTransform::UpdateFromCamera(const cVYRCameraControl& camera)
{
    // The flags drop before the projection is looked up, so an early return leaves the object
    // invalid and no old footprint is taken as current.
    footprintValid = false;
    groundCornersValid = false;
    valid = false;
    cVYRViewProjection* projection = _GetProjection();
    if (!projection)
        return;

    Float32 position[3];
    projection->GetEyePosition(position);
    eye = {position[0], position[1], position[2]};
    projection->GetLookAtPosition(position);
    lookAt = {position[0], position[1], position[2]};
    forward = VYRVecSub(lookAt, eye);

    // A saved camera may carry any zoom; the tables have five rows.
    zoomIndex = std::clamp(camera.zoom, 0, kViewLastZoom);
    zoom = static_cast<Float32>(zoomIndex);
    rotation = camera.rotation;

    camera.GetViewSize(screenWidth, screenHeight);
    screenWidthF = static_cast<Float32>(screenWidth);
    screenHeightF = static_cast<Float32>(screenHeight);

    projection->GetViewExtents(view.left, view.right, view.bottom, view.top, view.nearZ, view.farZ);

    // Pixels per view unit. The extents must not be empty in any direction, as their differences
    // are divisors here and the inverses are taken from the results.
    scaleX = screenWidthF / (view.right - view.left);
    scaleY = screenHeightF / (view.top - view.bottom);
    scaleZ = 1.0f / (view.farZ - view.nearZ);
    invScaleX = 1.0f / scaleX;
    invScaleY = 1.0f / scaleY;
    invScaleZ = 1.0f / scaleZ;
    pixelsPerWorld = camera.pixelsPerWorld;
    worldPerPixel = camera.worldPerPixel;

    rotationAngle = static_cast<Float32>(rotation) * kVYRQuarterTurn;
    yaw = rotationAngle + kVYRZoomYawOffset[zoomIndex];
    pitch = kVYRZoomPitch[zoomIndex];
    // Sine and cosine of the negated yaw: turning the world by -yaw is what brings the camera's
    // heading onto the view axis. RotateToView and ViewToWorld both count on this sign.
    sinYaw = std::sin(-yaw);
    cosYaw = std::cos(-yaw);
    sinPitch = std::sin(pitch);
    cosPitch = std::cos(pitch);
    ViewNormalise(forward);
    // The cross product with the vertical makes right horizontal, which the box test depends on. A
    // camera looking straight down would give a zero right and up, and ViewNormalise leaves zero
    // vectors as they are.
    right = VYRVecCross(forward, {0.0f, 1.0f, 0.0f});
    up = VYRVecCross(right, forward);
    ViewNormalise(right);
    ViewNormalise(up);

    _BuildVolume(eye, ViewScaledTo(forward, view.nearZ), ViewScaledTo(forward, view.farZ),
                 projection->GetProjectionKind() == 1, view, viewPlanes);
    // Reads the corners that _BuildVolume has just written, so the order of these two calls
    // matters.
    ComputeGroundCover(true, view.groundCoverMin, view.groundCoverMax);
    valid = true;
}

// Places the near rectangle around eye + nearOffset and derives the far one from it. Only the
// width and height of the extents count, so the volume is centred on the line from the eye along
// the offsets. right, up and forward must be current.
void cVYRViewTransform::_BuildVolume(const Vec3& volumeEye, const Vec3& nearOffset,
                                     const Vec3& farOffset, bool orthographic,
                                     cVYRViewVolume& volume, cVYRViewPlanes& planes) const
{
    const Vec3 halfW = VYRVecScale(right, (volume.right - volume.left) * 0.5f);
    const Vec3 halfH = VYRVecScale(up, (volume.top - volume.bottom) * 0.5f);
    const Float32 signW[4] = {1, 1, -1, -1};
    const Float32 signH[4] = {1, -1, -1, 1};
    const Vec3 nearCentre = VYRVecAdd(volumeEye, nearOffset);
    const Vec3 farCentre = VYRVecAdd(volumeEye, farOffset);
    for (int i = 0; i < 4; ++i)
    {
        const Vec3 side = VYRVecAdd(VYRVecScale(halfW, signW[i]), VYRVecScale(halfH, signH[i]));
        volume.corners[i] = VYRVecAdd(nearCentre, side);
        // Parallel sides keep the same rectangle at the far plane. Otherwise each near corner is
        // pushed away from the eye by far / near, so nearZ must not be 0: with 1 and 10 a corner
        // moves ten times as far out.
        if (orthographic)
            volume.corners[4 + i] = VYRVecAdd(farCentre, side);
        else
            volume.corners[4 + i] =
                VYRVecAdd(volumeEye, VYRVecScale(VYRVecSub(volume.corners[i], volumeEye),
                                                 volume.farZ / volume.nearZ));
    }
    // Starting from a real corner keeps the world origin out of the box when the volume does not
    // contain it.
    volume.boundsMin = volume.boundsMax = volume.corners[0];
    for (const Vec3& c : volume.corners)
    {
        volume.boundsMin = {std::min(volume.boundsMin.x, c.x), std::min(volume.boundsMin.y, c.y),
                            std::min(volume.boundsMin.z, c.z)};
        volume.boundsMax = {std::max(volume.boundsMax.x, c.x), std::max(volume.boundsMax.y, c.y),
                            std::max(volume.boundsMax.z, c.z)};
    }

    const Vec3* nearCorners = volume.corners;
    const Vec3* farCorners = volume.corners + 4;
    // Each plane takes a view axis as its normal and passes through a corner lying on it: corner 3
    // is on the left and top sides, 0 on the right, 2 on the bottom. The culling tests rely on the
    // normals pointing inward.
    planes.planes[0] = ViewPlaneThrough(right, nearCorners[3]);
    planes.planes[1] = ViewPlaneThrough(VYRVecScale(right, -1.0f), nearCorners[0]);
    planes.planes[2] = ViewPlaneThrough(up, nearCorners[2]);
    planes.planes[3] = ViewPlaneThrough(VYRVecScale(up, -1.0f), nearCorners[3]);
    planes.planes[4] = ViewPlaneThrough(forward, nearCorners[3]);
    planes.planes[5] = ViewPlaneThrough(VYRVecScale(forward, -1.0f), farCorners[3]);
    for (int i = 0; i < 6; ++i)
        planes.lines[i] =
            i < 2 ? Line2{planes.planes[i].nx, planes.planes[i].nz, planes.planes[i].d} : Line2{};
    // The side planes are vertical because right has no y, so the x and z of any corner on such a
    // side trace the same ground line at every height.
    planes.edges[0] = {nearCorners[3].x, nearCorners[3].z, farCorners[3].x - nearCorners[3].x,
                       farCorners[3].z - nearCorners[3].z};
    planes.edges[1] = {nearCorners[0].x, nearCorners[0].z, farCorners[0].x - nearCorners[0].x,
                       farCorners[0].z - nearCorners[0].z};
}

void cVYRViewTransform::SetRedrawRect(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1)
{
    footprintValid = false;
    groundCornersValid = false;
    redrawRect[0] = x0;
    redrawRect[1] = y0;
    redrawRect[2] = x1;
    redrawRect[3] = y1;

    if (x0 == 0 && y0 == 0 && x1 == screenWidth && y1 == screenHeight)
    {
        redrawActive = false;
        if (!groundCornersValid)
        {
            const Sint32 xs[4] = {0, screenWidth, 0, screenWidth};
            const Sint32 ys[4] = {0, 0, screenHeight, screenHeight};
            for (int i = 0; i < 4; ++i)
            {
                ScreenToGround(xs[i], ys[i], view.groundCorners[i]);
                view.groundCorners[i].y = 0.0f;
            }
            groundCornersValid = true;
        }
        // The redraw set becomes a copy of the full view, so queries on it work the same whether
        // or not a partial redraw is active. The ground corners are filled first so that the copy
        // carries them.
        redraw = view;
        redrawPlanes = viewPlanes;
        return;
    }

    cVYRViewProjection* projection = _GetProjection();
    if (!projection)
        return;
    redrawActive = true;
    redraw.nearZ = view.nearZ;
    redraw.farZ = view.farZ;
    // The sum is taken in 64 bits so that large coordinates cannot overflow it.
    const auto cx = static_cast<Sint32>((static_cast<Sint64>(x0) + x1) / 2);
    const auto cy = static_cast<Sint32>((static_cast<Sint64>(y0) + y1) / 2);
    if (x0 == 0 && x1 == screenWidth)
    {
        // A side that spans the whole screen keeps the view's own extents, including any pixel
        // offset contained in them.
        redraw.left = view.left;
        redraw.right = view.right;
    }
    else
    {
        // Extents are relative to the integer centre. For x0 = 100 and x1 = 301, cx is 200 and the
        // sides are -100 and 101 pixels, so the odd pixel is kept in the total of 201.
        redraw.left = static_cast<Float32>(x0 - cx) * worldPerPixel;
        redraw.right = static_cast<Float32>(x1 - cx) * worldPerPixel;
    }
    if (y0 == 0 && y1 == screenHeight)
    {
        redraw.top = view.top;
        redraw.bottom = view.bottom;
    }
    else
    {
        // Screen y grows downwards and view y upwards, hence centre minus edge: the top comes out
        // positive.
        redraw.top = static_cast<Float32>(cy - y0) * worldPerPixel;
        redraw.bottom = static_cast<Float32>(cy - y1) * worldPerPixel;
    }

    Float32 quad[4][2];
    GetGroundQuad(quad, x0, y0, x1, y1);
    for (int i = 0; i < 4; ++i)
        redraw.groundCorners[i] = {quad[i][0], 0.0f, quad[i][1]};

    // Depth 0 puts the centre on the near plane. Stepping back by the near offset gives a
    // substitute eye from which _BuildVolume reaches that same point again.
    Vec3 centre{static_cast<Float32>(cx), static_cast<Float32>(cy), 0.0f};
    ScreenToWorld(centre);
    const Vec3 nearOffset = ViewScaledTo(forward, view.nearZ);
    _BuildVolume(VYRVecSub(centre, nearOffset), nearOffset, ViewScaledTo(forward, view.farZ),
                 projection->GetProjectionKind() == 1, redraw, redrawPlanes);
    // The rectangle ends on the full view's far plane.
    redrawPlanes.planes[5].d = -VYRVecDot(VYRVecScale(forward, -1.0f), view.corners[7]);
    ComputeGroundCover(false, redraw.groundCoverMin, redraw.groundCoverMax);
}

void cVYRViewTransform::GetScreenSize(Sint32& width, Sint32& height) const
{
    width = screenWidth;
    height = screenHeight;
}

// Yaw about the vertical first, then pitch about the view's x axis. No translation takes place, so
// on its own this suits directions; ProjectWorldPoint subtracts the eye beforehand.
void cVYRViewTransform::RotateToView(Vec3& p) const
{
    const Float32 x1 = p.x * cosYaw - p.z * sinYaw;
    const Float32 z1 = p.z * cosYaw + p.x * sinYaw;
    const Float32 y = p.y * cosPitch - z1 * sinPitch;
    const Float32 z = z1 * cosPitch + p.y * sinPitch;
    p = {x1, y, z};
}

void cVYRViewTransform::ProjectWorldPoint(Vec3& p) const
{
    p = VYRVecSub(p, eye);
    RotateToView(p);
}

// With near 10 and far 110, a point at view z = -60 gets depth (10 - 60) / 100 = -0.5. The y axis
// flips, so view.top lands on row 0.
void cVYRViewTransform::ViewToScreen(Vec3& p) const
{
    p.x = (p.x - view.left) * scaleX;
    p.y = (view.top - p.y) * scaleY;
    p.z = (view.nearZ + p.z) * scaleZ;
}

void cVYRViewTransform::ProjectToScreen(Vec3& p) const
{
    ProjectWorldPoint(p);
    p.x = (p.x - view.left) * scaleX;
    p.y = (view.top - p.y) * scaleY;
}

// ProjectToScreen leaves z in view units, so the depth scale is applied exactly once here.
void cVYRViewTransform::ProjectToScreenDepth(Vec3& p) const
{
    ProjectToScreen(p);
    p.z = (view.nearZ + p.z) * scaleZ;
}

Float32 cVYRViewTransform::GetDepth(const Vec3& p) const
{
    Vec3 q = p;
    ProjectToScreenDepth(q);
    return q.z;
}

// The exact inverse of ProjectWorldPoint: pitch is undone before yaw, and the eye is added last.
// Changing the order or a sign in one requires the same change in the other.
void cVYRViewTransform::ViewToWorld(Vec3& p) const
{
    const Float32 y1 = p.y * cosPitch + p.z * sinPitch;
    const Float32 z1 = p.z * cosPitch - p.y * sinPitch;
    const Float32 x = p.x * cosYaw + z1 * sinYaw;
    const Float32 z = z1 * cosYaw - p.x * sinYaw;
    p = VYRVecAdd({x, y1, z}, eye);
}

// On input z must be a depth as ProjectToScreenDepth yields it, not the view z that
// ProjectToScreen leaves.
void cVYRViewTransform::ScreenToWorld(Vec3& p) const
{
    p.z = p.z * invScaleZ - view.nearZ;
    p.y = view.top - p.y * invScaleY;
    p.x = p.x * invScaleX + view.left;
    ViewToWorld(p);
}

// The eye is added by ScreenToWorld and not subtracted again, so the result is measured along the
// view's axes from the world origin, not from the eye.
void cVYRViewTransform::ScreenToRotatedWorld(Vec3& p) const
{
    ScreenToWorld(p);
    RotateToView(p);
}

bool cVYRViewTransform::GetPickRay(Sint32 x, Sint32 y, Vec3& origin, Vec3& direction) const
{
    cVYRViewProjection* projection = _GetProjection();
    if (!projection)
        return false;
    const Float32 pixel[2] = {static_cast<Float32>(x), static_cast<Float32>(y)};
    Float32 start[3];
    Float32 along[3];
    if (!projection->UnprojectPixel(pixel, start, along))
        return false;
    origin = {start[0], start[1], start[2]};
    direction = {along[0], along[1], along[2]};
    // The projection's ray is as long as the far distance; unit length makes distances along it
    // world units. On failure neither output has been written.
    ViewNormalise(direction);
    return true;
}

bool cVYRViewTransform::ScreenToGround(Sint32 x, Sint32 y, Vec3& out) const
{
    Vec3 origin;
    Vec3 direction;
    if (!GetPickRay(x, y, origin, direction))
    {
        out = {};
        return true;
    }
    // Moves along the ray until y is 0: from height 100 with direction.y = -0.5 the distance is
    // 200. The ray must not be horizontal, which downward pitches of 30 to 45 degrees ensure.
    out = VYRVecAdd(origin, VYRVecScale(direction, -origin.y / direction.y));
    return true;
}

void cVYRViewTransform::GetGroundQuad(Float32 (&out)[4][2], Sint32 x0, Sint32 y0, Sint32 x1,
                                      Sint32 y1) const
{
    const Sint32 xs[4] = {x0, x1, x0, x1};
    const Sint32 ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i)
    {
        Vec3 ground;
        ScreenToGround(xs[i], ys[i], ground);
        out[i][0] = ground.x;
        out[i][1] = ground.z;
    }
}

// Reads the corners cached by SetRedrawRect, so it is only as current as the last call of that.
void cVYRViewTransform::GetRedrawGroundQuad(Float32 (&out)[4][2]) const
{
    for (int i = 0; i < 4; ++i)
    {
        out[i][0] = redraw.groundCorners[i].x;
        out[i][1] = redraw.groundCorners[i].z;
    }
}

void cVYRViewTransform::GetGroundFootprint(Vec3* a, Vec3* b, Vec3* c, Vec3* d)
{
    // Computed on the first request after a camera or redraw change and then reused, which is why
    // this query is not const.
    if (!footprintValid)
    {
        Float32 corners[4][2];
        GetGroundQuad(corners, 0, 0, screenWidth, screenHeight);
        const Float32 topX = (corners[0][0] + corners[1][0]) * 0.5f;
        const Float32 topZ = (corners[0][1] + corners[1][1]) * 0.5f;
        const Float32 bottomX = (corners[2][0] + corners[3][0]) * 0.5f;
        const Float32 bottomZ = (corners[2][1] + corners[3][1]) * 0.5f;
        footprint[0] = {std::min(topX, bottomX), 0.0f, std::min(topZ, bottomZ)};
        footprint[1] = {std::max(topX, bottomX), 0.0f, std::max(topZ, bottomZ)};
        Float32 minX = corners[0][0];
        Float32 minZ = corners[0][1];
        Float32 maxX = minX;
        Float32 maxZ = minZ;
        for (const auto& corner : corners)
        {
            minX = std::min(minX, corner[0]);
            minZ = std::min(minZ, corner[1]);
            maxX = std::max(maxX, corner[0]);
            maxZ = std::max(maxZ, corner[1]);
        }
        // Rounded outwards: corners from -70 to 70 give -128 to 128. Nothing is clamped to the
        // world here, so the box may reach past its edges.
        footprint[2] = {VYRFloorToMultiple(minX, 64), 0.0f, VYRFloorToMultiple(minZ, 64)};
        footprint[3] = {VYRCeilToMultiple(maxX, 64), 0.0f, VYRCeilToMultiple(maxZ, 64)};
        footprintValid = true;
    }
    Vec3* outputs[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (outputs[i])
            *outputs[i] = footprint[i];
}

void cVYRViewTransform::GetViewBounds(Vec3& min, Vec3& max) const
{
    min = view.boundsMin;
    max = view.boundsMax;
}

bool cVYRViewTransform::_IsBoxVisible(const cVYRViewPlanes& planes, const Vec3& min,
                                      const Vec3& max) const
{
    // Along an edge, (x - ox) * dz - (z - oz) * dx is negative to its right and positive to its
    // left. A visible box must reach right of edge a and left of edge b.
    const Edge2& a = planes.edges[0];
    const Edge2& b = planes.edges[1];
    {
        // Picks the box corner furthest to the right of the left edge; if even that one is not
        // inside, no part of the box is. With dx = 0, dz = -1 and ox = -10, a box ending at x =
        // -20 gives 10 and is rejected, one ending at -5 gives -5 and stays.
        const Float32 x = a.dz < 0.0f ? max.x : min.x;
        const Float32 z = a.dx > 0.0f ? max.z : min.z;
        if (!((x - a.ox) * a.dz - (z - a.oz) * a.dx < 0.0f))
            return false;
    }
    {
        // Here the opposite corner counts. It is chosen by edge a's direction, which also serves b
        // because both edges run parallel in an orthographic view.
        const Float32 x = a.dz < 0.0f ? min.x : max.x;
        const Float32 z = a.dx > 0.0f ? min.z : max.z;
        if ((x - b.ox) * b.dz - (z - b.oz) * b.dx <= 0.0f)
            return false;
    }
    const Plane& bottom = planes.planes[2];
    // The box corners lowest and highest along the view's up. The lowest must be under the top
    // plane and the highest above the bottom plane; merely touching counts as outside.
    const Vec3 low{bottom.nx > 0.0f ? min.x : max.x, bottom.ny > 0.0f ? min.y : max.y,
                   bottom.nz > 0.0f ? min.z : max.z};
    const Vec3 high{bottom.nx > 0.0f ? max.x : min.x, bottom.ny > 0.0f ? max.y : min.y,
                    bottom.nz > 0.0f ? max.z : min.z};
    if (ViewPlaneAt(planes.planes[3], low) <= 0.0f || ViewPlaneAt(bottom, high) <= 0.0f)
        return false;
    return true;
}

bool cVYRViewTransform::IsBoxVisible(const Vec3& min, const Vec3& max) const
{
    return _IsBoxVisible(viewPlanes, min, max);
}

bool cVYRViewTransform::IsBoxVisibleInRedrawRect(const Vec3& min, const Vec3& max) const
{
    return _IsBoxVisible(redrawPlanes, min, max);
}

bool cVYRViewTransform::IsPointInView(const Vec3& p) const
{
    Vec3 v = p;
    ProjectWorldPoint(v);
    // The view looks along -z, so -v.z is the distance ahead of the eye. The four sides are
    // inclusive, the near and far limits exclusive.
    return view.left <= v.x && v.x <= view.right && view.bottom <= v.y && v.y <= view.top &&
           view.nearZ < -v.z && -v.z < view.farZ;
}

void cVYRViewTransform::GetScreenRectOfBox(const Vec3& min, const Vec3& max, Sint32 (&topLeft)[2],
                                           Sint32 (&bottomRight)[2]) const
{
    // Guards the table index below, since the rotation is copied from the camera without a range
    // check.
    if (rotation < 0 || rotation > 3)
        return;
    // Per rotation, the corners that lie leftmost, topmost, rightmost and lowest on screen.
    const Vec3 corners[4][4] = {
        {{min.x, max.y, max.z},
         {min.x, max.y, min.z},
         {max.x, max.y, min.z},
         {max.x, min.y, max.z}},
        {{min.x, max.y, min.z},
         {max.x, max.y, min.z},
         {max.x, max.y, max.z},
         {min.x, min.y, max.z}},
        {{max.x, max.y, min.z},
         {max.x, max.y, max.z},
         {min.x, max.y, max.z},
         {min.x, min.y, min.z}},
        {{max.x, max.y, max.z},
         {min.x, max.y, max.z},
         {min.x, max.y, min.z},
         {max.x, min.y, min.z}},
    };
    Vec3 projected[4];
    for (int i = 0; i < 4; ++i)
    {
        projected[i] = corners[rotation][i];
        ProjectToScreen(projected[i]);
    }
    // Subtracting a half before rounding pulls the top-left outwards: 10.7 gives 10 here, while
    // the same value at the bottom right gives 11.
    topLeft[0] = VYRRoundToNearestEven(projected[0].x - 0.5f);
    topLeft[1] = VYRRoundToNearestEven(projected[1].y - 0.5f);
    bottomRight[0] = VYRRoundToNearestEven(projected[2].x);
    bottomRight[1] = VYRRoundToNearestEven(projected[3].y);
}

// Takes the upper side of the volume, from the near corners to where its two long edges meet the
// ground, drops it onto the ground plane and boxes the part inside the world. Needs the volume's
// corners and the world sizes.
void cVYRViewTransform::ComputeGroundCover(bool fullView, Vec3& min, Vec3& max) const
{
    const cVYRViewVolume& volume = fullView ? view : redraw;
    const Vec3* c = volume.corners;
    Vec3 g0;
    Vec3 g3;
    ViewIntersectGround(c[0], VYRVecSub(c[4], c[0]), g0);
    ViewIntersectGround(c[3], VYRVecSub(c[7], c[3]), g3);

    // The points go round the outline in order; swapping two would make the quad cross itself and
    // spoil the clipping.
    Float32 polygon[kViewGroundClipCapacity][2] = {
        {c[3].x, c[3].z}, {c[0].x, c[0].z}, {g0.x, g0.z}, {g3.x, g3.z}};
    Float32 scratch[kViewGroundClipCapacity][2];
    Uint32 count = 4;
    // Four passes alternate between the two buffers, so the result ends up in polygon again. Sign
    // 1 keeps coordinates from 0 upwards, sign -1 those up to the world size.
    ViewClipSide(polygon, count, 0, 0.0f, 1.0f, scratch, count);
    ViewClipSide(scratch, count, 1, 0.0f, 1.0f, polygon, count);
    ViewClipSide(polygon, count, 0, worldSizeX, -1.0f, scratch, count);
    ViewClipSide(scratch, count, 1, worldSizeZ, -1.0f, polygon, count);

    // When nothing is left after clipping, x and z stay 0, but max.y still receives the height of
    // the upper near corner.
    min = {};
    max = {};
    if (count > 0)
    {
        min.x = max.x = polygon[0][0];
        min.z = max.z = polygon[0][1];
        for (Uint32 i = 1; i < count; ++i)
        {
            min.x = std::min(min.x, polygon[i][0]);
            min.z = std::min(min.z, polygon[i][1]);
            max.x = std::max(max.x, polygon[i][0]);
            max.z = std::max(max.z, polygon[i][1]);
        }
    }
    min.y = 0.0f;
    max.y = c[3].y;
}

void cVYRViewTransform::ClampToWorld(Float32 (&xz)[2]) const
{
    // Not a plain clamp to size - 1: with a size of 1024, 1023.5 stays as it is while 1024 becomes
    // 1023.
    if (xz[0] < 0.0f)
        xz[0] = 0.0f;
    else if (xz[0] >= worldSizeX)
        xz[0] = worldSizeX - 1.0f;
    if (xz[1] < 0.0f)
        xz[1] = 0.0f;
    else if (xz[1] >= worldSizeZ)
        xz[1] = worldSizeZ - 1.0f;
}

void cVYRViewTransform::ClampToWorld(Vec3& p) const
{
    Float32 xz[2] = {p.x, p.z};
    ClampToWorld(xz);
    p.x = xz[0];
    p.z = xz[1];
}

void cVYRViewTransform::GetWorldCorner(Sint32 which, Vec3& out) const
{
    out.y = 0.0f;
    if (which < 0 || which > 3 || rotation < 0 || rotation > 3)
        return;
    const Float32 cycle[4][2] = {
        {0.0f, worldSizeZ}, {0.0f, 0.0f}, {worldSizeX, 0.0f}, {worldSizeX, worldSizeZ}};
    // Each rotation shifts the cycle by one: position 0 is (0, worldSizeZ) at rotation 0 and (0,
    // 0) at rotation 1. The modulo wraps sums up to 6.
    const Float32* corner = cycle[(which + rotation) % 4];
    out.x = corner[0];
    out.z = corner[1];
}

void cVYRViewTransform::VYRNextRotations(Sint32& next, Sint32& afterNext) const
{
    // Wraps after 3: rotation 3 yields 0 and then 1.
    next = (rotation + 1) % 4;
    afterNext = (next + 1) % 4;
}

void cVYRViewTransform::GetViewAngles(Float32& yawOut, Float32& pitchOut, Float32& slope) const
{
    const Float32 offset = kVYRZoomYawOffset[zoomIndex];
    yawOut = static_cast<Float32>(rotation) * kVYRQuarterTurn + offset;
    pitchOut = kVYRZoomPitch[zoomIndex];
    // The angle of descent measured along a ground axis instead of along the heading, which is
    // turned off that axis by the offset. The way along the axis is shorter by cos(offset), so the
    // slope is steeper: a pitch of 45 degrees gives about 47.3.
    slope = std::atan(std::tan(pitchOut) / std::cos(offset));
}
