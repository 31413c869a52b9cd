#pragma once

#include "render/view/VYRViewTypes.h"

class cIVYR3DRender;
class cVYRCameraControl;
class cVYRViewProjection;

// The yaw offset and pitch of each zoom, 0 to 4, in radians.
extern const Float32 kVYRZoomYawOffset[5];
extern const Float32 kVYRZoomPitch[5];
// A quarter turn, π/2 as the float 1.5707964.
constexpr Float32 kVYRQuarterTurn = 1.5707964f;

// One view volume: the full view's or the redraw rectangle's.
struct cVYRViewVolume
{
    Vec3 boundsMin;
    Vec3 boundsMax;
    Vec3 groundCoverMin;
    Vec3 groundCoverMax;
    // Near plane (+w, +h), (+w, -h), (-w, -h), (-w, +h), then the far plane in that order;
    // +w is along the view's right, +h along its up.
    Vec3 corners[8];
    Float32 left = 0;
    Float32 right = 0;
    Float32 bottom = 0;
    Float32 top = 0;
    Float32 nearZ = 0;
    Float32 farZ = 0;
    // On y = 0 under the screen corners (0, 0), (w, 0), (0, h), (w, h) or the redraw
    // rectangle's.
    Vec3 groundCorners[4];
};

// The clipping set of one volume, normals inward: 0 left side, 1 right side, 2 bottom, 3 top,
// 4 near, 5 far. Lines 0 and 1 are planes 0 and 1 without y; the edges run along the left and
// right ground boundaries from the near to the far plane.
struct cVYRViewPlanes
{
    Plane planes[6];
    Line2 lines[6];
    Edge2 edges[2];
};

// What the 3D city view shows: recomputed from the camera and the renderer's projection whenever
// the camera changes, and cached so that projecting, picking and culling per object cost a few
// multiplications. The projection is orthographic and looks along view -z. A second volume
// describes the redraw rectangle while only part of the window is redrawn.
class cVYRViewTransform
{
public:
    cVYRViewTransform();

    // Invalid without a renderer or its projection; a zoom outside 0 to 4 is clamped.
    void UpdateFromCamera(const cVYRCameraControl& camera);
    // Top-left and bottom-right pixels; the whole screen ends the redraw rectangle.
    void SetRedrawRect(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1);
    bool IsValid() const { return valid; }
    void GetScreenSize(Sint32& width, Sint32& height) const;
    Float32 PixelsToWorldLength(Float32 pixels) const { return pixels * worldPerPixel; }

    // In place: world to view space, rotation only, view to screen and back.
    void ProjectWorldPoint(Vec3& p) const;
    void RotateToView(Vec3& p) const;
    void ViewToScreen(Vec3& p) const;
    // Pixels comparable with mouse positions; z keeps the view depth.
    void ProjectToScreen(Vec3& p) const;
    // z is 0 on the near plane and -1 on the far one.
    void ProjectToScreenDepth(Vec3& p) const;
    Float32 GetDepth(const Vec3& p) const;
    void ViewToWorld(Vec3& p) const;
    // (screen x, y, depth) to the world.
    void ScreenToWorld(Vec3& p) const;
    void ScreenToRotatedWorld(Vec3& p) const;

    // A unit direction; false without a renderer, its projection or an un-projection.
    bool GetPickRay(Sint32 x, Sint32 y, Vec3& origin, Vec3& direction) const;
    // Where the pixel's pick ray meets y = 0; (0, 0, 0) without a pick ray.
    bool ScreenToGround(Sint32 x, Sint32 y, Vec3& out) const;
    // (x, z) pairs under (x0, y0), (x1, y0), (x0, y1), (x1, y1).
    void GetGroundQuad(Float32 (&out)[4][2], Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1) const;
    void GetRedrawGroundQuad(Float32 (&out)[4][2]) const;
    // The box of the screen edges' midpoints on the ground, and that of the screen corners
    // widened to multiples of 64; any output may be null.
    void GetGroundFootprint(Vec3* a, Vec3* b, Vec3* c, Vec3* d);
    void GetViewBounds(Vec3& min, Vec3& max) const;
    // Conservative: two ground edges and the bottom and top planes only.
    bool IsBoxVisible(const Vec3& min, const Vec3& max) const;
    bool IsBoxVisibleInRedrawRect(const Vec3& min, const Vec3& max) const;
    bool IsPointInView(const Vec3& p) const;
    // Writes nothing unless the rotation is 0 to 3.
    void GetScreenRectOfBox(const Vec3& min, const Vec3& max, Sint32 (&topLeft)[2],
                            Sint32 (&bottomRight)[2]) const;
    void ComputeGroundCover(bool fullView, Vec3& min, Vec3& max) const;
    // Inside [0, world size): a coordinate at or past the size becomes size - 1.
    void ClampToWorld(Float32 (&xz)[2]) const;
    void ClampToWorld(Vec3& p) const;
    // The city's ground corner at a screen position 0 to 3 for the rotation; anything else
    // leaves x and z unwritten.
    void GetWorldCorner(Sint32 which, Vec3& out) const;
    void VYRNextRotations(Sint32& next, Sint32& afterNext) const;
    void GetViewAngles(Float32& yawOut, Float32& pitchOut, Float32& slope) const;

    bool valid = false;
    cIVYR3DRender* renderer = nullptr;
    Float32 zoom = 0;
    Sint32 zoomIndex = 0;
    Sint32 rotation = 0;
    Float32 yaw = 0;
    Float32 pitch = 0;
    Float32 rotationAngle = 0;
    Float32 worldSizeX = 0;
    Float32 worldSizeZ = 0;
    Sint32 screenWidth = 0;
    Sint32 screenHeight = 0;
    Float32 screenWidthF = 0;
    Float32 screenHeightF = 0;
    Float32 unitScale = 1.0f;
    Vec3 eye;
    Vec3 lookAt;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cVYRViewVolume view;
    Float32 worldPerPixel = 0;
    Float32 pixelsPerWorld = 0;
    cVYRViewPlanes viewPlanes;
    bool redrawActive = false;
    Sint32 redrawRect[4] = {0, 0, 0, 0};
    cVYRViewVolume redraw;
    cVYRViewPlanes redrawPlanes;
    // Kept for the renderer and the camera.
    Vec3 focusCentre;
    Float32 focusRadius = 0;
    Float32 focusBox[4] = {0, 0, 1.0f, 1.0f};
    Uint32 reserved[5] = {0, 0, 0, 0, 0};
    Float32 reservedFactor = 0.3f;
    Vec3 footprint[4];
    bool footprintValid = false;
    bool groundCornersValid = false;
    Float32 sinYaw = 0;
    Float32 cosYaw = 0;
    Float32 sinPitch = 0;
    Float32 cosPitch = 0;
    Float32 scaleX = 0;
    Float32 scaleY = 0;
    Float32 scaleZ = 0;
    Float32 invScaleX = 0;
    Float32 invScaleY = 0;
    Float32 invScaleZ = 0;

private:
    cVYRViewProjection* _GetProjection() const;
    // Corners, box, planes, lines and edges of a volume from an eye and its extents.
    void _BuildVolume(const Vec3& volumeEye, const Vec3& nearOffset, const Vec3& farOffset,
                      bool orthographic, cVYRViewVolume& volume, cVYRViewPlanes& planes) const;
    bool _IsBoxVisible(const cVYRViewPlanes& planes, const Vec3& min, const Vec3& max) const;
};

// To the nearest integer, ties to even, for |value| below 2^22.
Sint32 VYRRoundToNearestEven(Float32 value);
// Rounding of a truncated coordinate down or up to a multiple of a step.
Float32 VYRFloorToMultiple(Float32 value, Sint32 step);
Float32 VYRCeilToMultiple(Float32 value, Sint32 step);
