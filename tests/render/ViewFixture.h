#pragma once

#include "render/camera/cVYRCameraControl.h"
#include "render/view/cVYRViewProjection.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/render/RenderTestSupport.h"

#include <algorithm>
#include <cmath>

// The world direction that the view at this yaw and pitch looks along.
inline Vec3 LookDirection(Float32 yaw, Float32 pitch)
{
    return {std::cos(pitch) * std::sin(yaw), -std::sin(pitch), -std::cos(pitch) * std::cos(yaw)};
}

// A renderer with an 800 x 600 view of 2 world units per pixel looking at a target on the
// ground, set up the way the renderer sets up its view.
class cViewFixture
{
public:
    explicit cViewFixture(Sint32 zoom = 0, Sint32 rotation = 0, Vec3 target = {2048, 0, 2048})
    {
        scene.projection = &projection;
        camera.zoom = zoom;
        camera.rotation = rotation;
        camera.worldPerPixel = 2.0f;
        camera.pixelsPerWorld = 0.5f;
        camera.SetViewSize(800, 600);
        const Sint32 index = std::clamp(zoom, 0, 4);
        const Float32 yaw =
            static_cast<Float32>(rotation) * kVYRQuarterTurn + kVYRZoomYawOffset[index];
        const Vec3 direction = LookDirection(yaw, kVYRZoomPitch[index]);
        const Float32 distance = 3000.0f;
        projection.SetScreenSize(800.0f, 600.0f);
        projection.SetOrthographic(-800.0f, 800.0f, -600.0f, 600.0f, 1.0f, 6001.0f);
        projection.SetEyePosition({target.x - direction.x * distance,
                                   target.y - direction.y * distance,
                                   target.z - direction.z * distance});
        projection.LookAt({target.x, target.y, target.z}, {0.0f, 1.0f, 0.0f});
        transform.renderer = &scene;
        transform.worldSizeX = 4096.0f;
        transform.worldSizeZ = 4096.0f;
        transform.UpdateFromCamera(camera);
        transform.SetRedrawRect(0, 0, 800, 600);
    }

    cTestRenderScene scene;
    cVYRViewProjection projection;
    cVYRCameraControl camera;
    cVYRViewTransform transform;
};
