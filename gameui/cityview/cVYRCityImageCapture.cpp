#include "gameui/cityview/cVYRCityImageCapture.h"

#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/VYRSystemHelpers.h"
#include "app/cIVYRApp.h"
#include "app/cVYRSuspendScope.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRDefaultOccupantFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "platform/PXPlatformDisplay.h"
#include "region/VYRCityImages.h"
#include "region/screen/cVYRRegionBitmapImage.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/context/cVYRDrawContext.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWPixelFormat.h"
#include "terrain/cITRNTerrain.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

constexpr Uint32 kMessageMultipleViewChangeBegin = 0x4AB04CBE;
constexpr Uint32 kMessageMultipleViewChangeEnd = 0x4AB04CBF;
// The view's display states of the capture, and of its second set of pictures.
constexpr Uint32 kCaptureDisplayState = 0;
constexpr Uint32 kSecondSetDisplayState = 0xF3;
constexpr Float32 kCaptureCameraScale = 0.25f;
constexpr Uint32 kDeliveredMessages = 100;
constexpr Float32 kSampleOffsets[4][2] = {
    {1.0f / 6, 1.0f / 3}, {1.0f / 3, -1.0f / 6}, {-1.0f / 6, -1.0f / 3}, {-1.0f / 3, 1.0f / 6}};
// The mask's full-frame quad lies just in front of the cleared depth, behind all of the city.
constexpr Float32 kMaskDepth = 0.9775994f;
constexpr Sint32 kColourVertexFormat = 1;
constexpr Sint32 kRingDepthOffset = 2;

using sColourVertex = sVYRCityEdgeRings::sVertex;

void _DeliverMessages()
{
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->ProcessQueue(kDeliveredMessages);
}

void _Send(Uint32 type)
{
    VYRSendGameMessage(type, 0, 0, 0, 0, nullptr);
}

// One frame of the city as it stands, read back over the rectangle into an image of the
// rectangle's size; null when it cannot be.
std::shared_ptr<cIKWPixelSurface> _ReadFrame(cIKWGDriverScreenCapture& capture,
                                             const sVYRIntRect& rect)
{
    const cKWRefPtr<cIKWBitmap> image = KWNewImageBitmap();
    if (!image || !image->Create(static_cast<Uint32>(rect.right - rect.left),
                                 static_cast<Uint32>(rect.bottom - rect.top),
                                 cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
        return nullptr;
    // The caller's image comes back without a reference of its own.
    if (!capture.CaptureScreen(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                               image.get()))
        return nullptr;
    return std::make_shared<cVYRRegionBitmapImage>(image);
}

} // namespace

sVYRCityEdgeRings VYRBuildCityEdgeRings(const cITRNTerrain& terrain)
{
    sVYRCityEdgeRings rings;
    const Uint32 cellsX = terrain.GetCellCountX();
    const Uint32 cellsZ = terrain.GetCellCountZ();
    const Float32 cellSize = terrain.GetCellSize();
    const Float32 sea = std::trunc(terrain.GetSeaLevel());
    for (Uint32 cz = 0; cz < cellsZ; ++cz)
        for (Uint32 cx = 0; cx < cellsX; ++cx)
        {
            const Uint32 colour = VYRCityEdgeRingColour(
                VYRCityEdgeRing(static_cast<Sint32>(cx), static_cast<Sint32>(cz),
                                static_cast<Sint32>(cellsX), static_cast<Sint32>(cellsZ)));
            if (colour == 0)
                continue;
            // 16-bit indices: a batch ends well before they run out.
            if (rings.batches.empty() || rings.batches.back().vertices.size() + 4 > 0xFFFF)
                rings.batches.emplace_back();
            sVYRCityEdgeRings::sBatch& batch = rings.batches.back();
            const Uint16 base = static_cast<Uint16>(batch.vertices.size());
            for (Uint32 corner = 0; corner < 4; ++corner)
            {
                const Uint32 i = cx + (corner & 1), j = cz + (corner >> 1);
                const Float32 height = std::max(std::trunc(terrain.GetVertexAltitude(i, j)), sea);
                batch.vertices.push_back({static_cast<Float32>(i) * cellSize, height,
                                          static_cast<Float32>(j) * cellSize, colour});
            }
            const Uint16* quad = VYRCellQuadIndices(terrain.IsCellSplit(cx, cz));
            for (Uint32 k = 0; k < 6; ++k)
                batch.indices.push_back(static_cast<Uint16>(base + quad[k]));
        }
    return rings;
}

void VYRDrawCityEdgeMask(cIVYR3DRender& render, const sVYRCityEdgeRings& rings)
{
    cIKWGDriver* driver = KWGetCurrentGraphicDriver();
    cVYRDrawContext* context = render.GetDrawContext();
    if (!driver || !context)
        return;
    context->SetColourWrite(true);
    context->SetDepthWrite(false);
    context->SetDepthTest(true);
    driver->ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    driver->Clear(kKWGDriverClearColor);
    // The renderer applies its own clear colour again at its next frame.
    Float32 clear[4];
    render.GetClearColour(clear);
    render.SetClearColour(clear);

    // Everything behind the quad, which is all but the city's geometry, turns black. The
    // driver maps the identity projection's depth -1 to 1 onto 0 to 1.
    context->SetBlending(false);
    context->SetTexturing(false, 0);
    context->SetAlphaTest(false);
    context->SetFaceCulling(false);
    context->SetDepthFunc(kKWGDriverCompare_Less);
    driver->MatrixMode(kKWGDriverMatrix_Projection);
    driver->LoadIdentity();
    driver->MatrixMode(kKWGDriverMatrix_ModelView);
    driver->LoadIdentity();
    const Float32 z = 2.0f * kMaskDepth - 1.0f;
    const sColourVertex frame[4] = {
        {-1.0f, -1.0f, z, 0}, {1.0f, -1.0f, z, 0}, {-1.0f, 1.0f, z, 0}, {1.0f, 1.0f, z, 0}};
    context->DrawArrays(kKWGDriverPrimitive_TriangleStrip, kColourVertexFormat, 4, frame);

    // Back to the view's own transforms, which the renderer then holds as loaded.
    render.UseScreenMatrix();
    render.UseViewProjection();
    // The rings lie on the ground as a decal does, drawn a step nearer than the terrain under
    // them so that they are not lost in its depth; what stands in front still hides them.
    context->SetDepthFunc(kKWGDriverCompare_LessOrEqual);
    context->SetDepthOffset(kRingDepthOffset);
    for (const sVYRCityEdgeRings::sBatch& batch : rings.batches)
    {
        context->SetVertexStream(kColourVertexFormat, 0, batch.vertices.data());
        context->DrawIndexed(kKWGDriverPrimitive_Triangles,
                             static_cast<Uint32>(batch.indices.size()), batch.indices.data());
    }
    context->SetDepthOffset(0);
}

bool cVYRCityImageCapture::CaptureAndStorePictures(cIKWDBSegment* segment)
{
    cIVYR3DRender* render = mView.GetRenderer();
    cVYRCameraControl* camera = mView.GetCameraControl();
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    cIKWGDriver* driver = KWGetCurrentGraphicDriver();
    cKWRefPtr<cIKWGDriverScreenCapture> capture;
    if (driver)
        driver->QueryInterface(kKWGDriverScreenCaptureIID, capture.AsPPVoid());
    cIVYRApp* app = VYRGetCachedApp();
    cIKWImageIO* imageIO = app ? app->GetImageIO() : nullptr;
    // The pictures are read back from the screen, which a display that went away no longer has.
    if (!segment || !render || !camera || !terrain || !capture || !imageIO ||
        !mView.IsRendererReady() || PXDisplayWasLost())
        return false;

    const cVYRSuspendScope suspend(true, true, true, true);
    _DeliverMessages();

    // What the capture changes, put back below whether or not the pictures were made.
    const Uint32 zoom = mView.GetZoom();
    const Uint32 rotation = mView.GetCameraRotation();
    const Uint32 level = mView.GetViewLevelValue();
    cKWRefPtr<cIVYROccupantFilter> filter;
    mView.GetViewFilter(filter);
    const Vec3 target = camera->GetTarget();
    const Float32 scale = camera->GetZoomFactor();
    bool anchored = false;
    const cKWRefPtr<cIKWBitmap> background(render->GetBackground(anchored));
    // No part of this program holds the terrain display flag, the renderer's value object or
    // the graphics option 0x1C that the capture would set for its frames: they stay as they are.
    mView.AddViewTag(kCaptureDisplayState);

    const cKWRefPtr<cIKWBitmap> black = KWNewImageBitmap();
    bool result = black && black->Create(64, 64, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) &&
                  black->Clear(0, nullptr);
    std::shared_ptr<cIKWPixelSurface> samples[2][2][4];
    Uint32 sets = 0;
    sVYRIntRect rect;
    if (result)
    {
        render->SetBackgroundImage(black.get(), false);
        _Send(kMessageMultipleViewChangeBegin);
        mView.SetZoomAndRotation(0, 0);
        _DeliverMessages();
        mView.SetViewLevel(kVYRViewLevelSurface);
        _DeliverMessages();
        mView.SetViewFilter(cKWRefPtr<cIVYROccupantFilter>(new cVYRDefaultOccupantFilter()));
        _DeliverMessages();
        _Send(kMessageMultipleViewChangeEnd);
        camera->ApplyZoom(kCaptureCameraScale);
        Float32 extentX = 0.0f, extentZ = 0.0f;
        camera->GetViewParams(extentX, extentZ);
        camera->SetTarget({extentX * 0.5f, 0.0f, extentZ * 0.5f});
        _DeliverMessages();

        Uint32 width = 0, height = 0;
        render->GetViewSize(width, height);
        VYRGetCaptureRect(static_cast<Sint32>(width), static_cast<Sint32>(height),
                          VYRCityImageSizeIndex(static_cast<Sint32>(terrain->GetCellCountX())),
                          rect);
        const sVYRCityEdgeRings rings = VYRBuildCityEdgeRings(*terrain);
        // The frames are read once and thrown away: none is kept for the view's redraws.
        const bool backingStore = render->IsBackingStoreEnabled();
        render->SetBackingStoreEnabled(false);
        for (; result && sets < 2; ++sets)
        {
            if (sets == 1)
            {
                mView.AddViewTag(kSecondSetDisplayState);
                _DeliverMessages();
            }
            for (Uint32 k = 0; result && k < 4; ++k)
            {
                render->SetSubPixelOffset(kSampleOffsets[k][0], kSampleOffsets[k][1]);
                render->RedrawAll();
                render->Draw();
                samples[sets][0][k] = _ReadFrame(*capture, rect);
                VYRDrawCityEdgeMask(*render, rings);
                samples[sets][1][k] = _ReadFrame(*capture, rect);
                result = samples[sets][0][k] && samples[sets][1][k];
            }
            if (sets == 1)
                mView.RemoveViewTag(kSecondSetDisplayState);
        }
        render->SetSubPixelOffset(0.0f, 0.0f);
        render->SetBackingStoreEnabled(backingStore);
    }

    if (result)
    {
        const VYRImageMaker makeImage = VYRRegionBitmapImageMaker();
        std::shared_ptr<cIKWPixelSurface> images[2][2];
        for (Uint32 set = 0; set < 2; ++set)
            for (Uint32 kind = 0; kind < 2; ++kind)
            {
                cIKWPixelSurface* const four[4] = {
                    samples[set][kind][0].get(), samples[set][kind][1].get(),
                    samples[set][kind][2].get(), samples[set][kind][3].get()};
                images[set][kind] = VYRAverageImages4(four, makeImage);
            }
        result = images[0][0] && images[0][1];
        sVYRIntRect bounds;
        if (result && VYRFindOpaqueBounds(*images[0][0], bounds) && bounds.top != 0)
        {
            const sVYRIntRect below{0, bounds.top, rect.right - rect.left, rect.bottom - rect.top};
            for (auto& set : images)
                for (auto& image : set)
                    if (image)
                        image = VYRCropImage(image, below, makeImage);
        }
        result = result && StoreCityImages(segment, imageIO, images[0][0].get(), images[0][1].get(),
                                           images[1][0].get(), images[1][1].get());
    }

    render->SetBackgroundImage(background.get(), anchored);
    camera->SetTarget(target);
    camera->ApplyZoom(scale);
    mView.SetViewLevel(level);
    mView.SetViewFilter(filter);
    mView.SetZoomAndRotation(static_cast<Sint32>(zoom), static_cast<Sint32>(rotation));
    mView.RemoveViewTag(kCaptureDisplayState);
    _DeliverMessages();
    render->RedrawAll();
    render->Draw();
    return result;
}

bool cVYRCityImageCapture::StoreDefaultPictures(cIKWDBSegment* segment)
{
    cIVYRApp* app = VYRGetCachedApp();
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    return StoreDefaultCityImages(segment, app ? app->GetImageIO() : nullptr,
                                  terrain ? static_cast<Sint32>(terrain->GetCellCountX()) : 0);
}

bool cVYRCityImageCapture::IsAppForeground()
{
    return VYRIsAppForeground();
}

Uint64 cVYRCityImageCapture::GetMilliseconds()
{
    return static_cast<Uint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void cVYRCityImageCapture::SleepMilliseconds(Uint32 milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
