/*
 * Draws a 3D city view frame by frame, keeping the static picture in saved colour and depth
 * regions so that a frame can restore it and redraw just the dirty or newly exposed rectangles.
 * Draw first consumes the scrolling gathered from camera messages, then restores or rebuilds the
 * static picture, and draws the dynamic objects after that picture has been saved. Invalidation
 * calls feed either a list of dirty regions or a pending full redraw. The driver and its regions
 * are shared by the renderers, while view transform, projection mode and draw context belong to
 * each one. Init must come before drawing and Shutdown undoes it.
 */
#include "render/renderer/cVYR3DRender.h"

#include "framework/cIKWCOM.h"
#include "image/cIKWImageIO.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRApp.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "render/VYRRenderApp.h"
#include "render/cIVYRLightingManager.h"
#include "render/cVYRRayHitQuery.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/lighting/cVYRLightingManager.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/textures/VYRImageTextures.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewProjection.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/cITRNTerrainView.h"
#include "util/KWRect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// The messages of other subsystems the renderer hears; their headers lie above render/.
constexpr Uint32 kRenderRestoreComplete = 0x6acb92a9;
constexpr Uint32 kRenderExemplarsReloaded = 0xc53d10aa;
constexpr Uint16 kRenderRecordVersion = 2;
// Depth divisor that SetDriver and SetViewProjection both hand to the view projection. They have
// to agree, or the depth scale would depend on which of the two was called last.
constexpr Float32 kRenderFarDistance = 65536.0f;
constexpr Float32 kRenderScreenDepth = 32767.0f;
// Screen quads lie on negative z, so this is a distance of 32500 within the screen projection's
// range of 0 to 32767. Being close to the far end, a fill leaves a depth that later drawing passes
// under a nearer-wins test.
constexpr Float32 kRenderFillDepth = -32500.0f;
// Vertex colour for fills with colour writing off, where it does not reach the screen.
constexpr Uint32 kRenderFillDefaultColour = 0xFF000000;
constexpr Uint32 kRenderHighlightCount = 11;
constexpr Uint32 kRenderHighlightProperty = 0xea639fb1;
constexpr cKWPersistResourceKey kRenderHighlightKey{0x6534284a, 0x690f693f, 0x4a639ef2};
// Init subscribes to this list and Shutdown unsubscribes from the same one, which keeps the two
// balanced. A new case in DoMessage needs its type added here too, or Init will not ask the server
// for it.
constexpr Uint32 kRenderMessages[] = {kVYRMessageCameraUpdated,        kVYRMessagePostCityInit,
                                      kRenderRestoreComplete,          kVYRMessagePostViewRefresh,
                                      kVYRMessageRedisplayTerrain,     kPGLMessage_RestoreTextures,
                                      kVYRMessageViewZRChange2,        kVYRMessageViewZRChange3,
                                      kVYRMessageViewTChange3,         kRenderExemplarsReloaded,
                                      kVYRMessageRenderSettingsChanged};
// Vertex format codes of the screen quads, as the drivers number them: position and colour
// (16 bytes), or position and texture coordinates (20 bytes).
constexpr Sint32 kRenderColourVertexFormat = 1;
constexpr Sint32 kRenderTexturedVertexFormat = 2;

// Five Float32 without padding make the 20 bytes of the textured format. The driver reads the
// array by that layout, so fields cannot be added or reordered without another format code.
struct sRenderTexturedVertex
{
    Float32 x, y, z, u, v;
};

// The driver state all renderers share.
struct sRenderDriverState
{
    cKWRefPtr<cIKWGDriver> driver;
    cKWRefPtr<cIKWGDriverBufferRegion> regions;
    cKWRefPtr<cIKWGDriverScreenCapture> capture;
    // Zero means no region, for both handles. RenderAllocateRegions leaves either both set or both
    // zero, which is why HasBackingRegions can look at the colour handle alone.
    Uint32 colourRegion = 0;
    Uint32 depthRegion = 0;
    bool backingStoreEnabled = true;
    bool cleanupRegistered = false;
};

// The state is built on first use. VYRRendererCleanup empties its references while the application
// shuts down, so they are not left for the static's destruction at program exit.
sRenderDriverState& RenderDriver()
{
    static sRenderDriverState state;
    return state;
}

// Has to run while s.regions is still the interface that made the handles: without it the handles
// are zeroed but nothing is given back to the driver. A second call finds zeros and does nothing.
void RenderDeleteRegions()
{
    sRenderDriverState& s = RenderDriver();
    for (Uint32* handle : {&s.colourRegion, &s.depthRegion})
    {
        if (*handle != 0 && s.regions)
            s.regions->DeleteBufferRegion(*handle);
        *handle = 0;
    }
}

// Makes both regions and tries them once over the viewport; any failure deletes both.
bool RenderAllocateRegions()
{
    sRenderDriverState& s = RenderDriver();
    if (!s.regions)
        return false;
    // Only a missing handle is created, so a repeated call keeps what exists. The argument selects
    // the contents: 0 for colour here, 1 for depth below.
    if (s.colourRegion == 0)
        s.colourRegion = s.regions->CreateBufferRegion(0);
    if (s.depthRegion == 0)
        s.depthRegion = s.regions->CreateBufferRegion(1);
    if (s.colourRegion == 0 || s.depthRegion == 0)
    {
        RenderDeleteRegions();
        return false;
    }
    // The four values are read as left, top, right and bottom, so {0, 0, 800, 600} leads to a
    // trial copy of 800 by 600. This needs s.driver, which SetGraphicsDriver stores before it
    // calls here.
    Sint32 viewport[4] = {0, 0, 0, 0};
    s.driver->GetViewport(viewport);
    const Sint32 w = viewport[2] - viewport[0];
    const Sint32 h = viewport[3] - viewport[1];
    bool ok = true;
    for (Uint32 handle : {s.colourRegion, s.depthRegion})
    {
        // Saving and restoring at the same place leaves the screen as it was. After one copy
        // fails, the remaining ones are skipped because ok is tested first.
        ok = ok && s.regions->SaveBufferRegion(handle, 0, 0, w, h, 0, 0);
        ok = ok && s.regions->RestoreBufferRegion(handle, 0, 0, w, h, 0, 0);
    }
    if (!ok)
        RenderDeleteRegions();
    // RenderDeleteRegions has zeroed the handle if the trial failed, so this one test answers for
    // both regions.
    return s.colourRegion != 0;
}

// Shutdown callback. The flag is cleared first, so a renderer initialised later can register the
// callback again, and a second run returns at once.
void RenderShutdownCleanup(void*)
{
    sRenderDriverState& s = RenderDriver();
    if (!s.cleanupRegistered)
        return;
    s.cleanupRegistered = false;
    VYRRendererCleanup();
}

// Puts red in the lowest byte and alpha in the highest: {1, 0, 0, 1} becomes 0xFF0000FF. This is
// the vertex colour order used by FillScreenRect and differs from 0xAARRGGBB.
Uint32 RenderPackColour(const Float32 (&rgba)[4])
{
    return static_cast<Uint32>(VYRColourComponentToByte(rgba[0])) |
           static_cast<Uint32>(VYRColourComponentToByte(rgba[1])) << 8 |
           static_cast<Uint32>(VYRColourComponentToByte(rgba[2])) << 16 |
           static_cast<Uint32>(VYRColourComponentToByte(rgba[3])) << 24;
}

} // namespace

// Scales by 256 and then takes one off at the top end, so the result fits a byte: 0.5 gives 128 -
// 0 = 128, and 1.0 gives 256 - 1 = 255. NaN is turned into 0 first, because std::clamp would let
// it through and std::lround has no defined result for it.
Uint8 VYRColourComponentToByte(Float32 component)
{
    const Float32 c = std::isnan(component) ? 0.0f : std::clamp(component, 0.0f, 1.0f);
    const Sint32 n = static_cast<Sint32>(std::lround(c * 256.0f));
    return static_cast<Uint8>(n - (n >> 8));
}

bool KWRectIsEmpty(const Sint32 (&rect)[4])
{
    return KWRectIsEmpty(KWRect{rect[0], rect[1], rect[2], rect[3]});
}

// Swaps the driver all renderers draw with. The old regions go first, while the interface that
// made them is still held; then the two optional interfaces are asked for and the regions are made
// for the new driver. A driver without the region interface leaves both handles at 0, and the same
// driver again changes nothing.
void SetGraphicsDriver(cIKWGDriver* driver)
{
    sRenderDriverState& s = RenderDriver();
    if (driver == s.driver)
        return;
    if (s.driver)
        RenderDeleteRegions();
    s.driver = driver;
    s.regions = nullptr;
    s.capture = nullptr;
    if (!driver)
        return;
    driver->QueryInterface(kKWGDriverBufferRegionIID, s.regions.AsPPVoid());
    driver->QueryInterface(kKWGDriverScreenCaptureIID, s.capture.AsPPVoid());
    RenderAllocateRegions();
}

cIKWGDriver* VYRGetGraphicsDriver()
{
    return RenderDriver().driver;
}

bool HasBackingRegions()
{
    return RenderDriver().colourRegion != 0;
}

// Registers the shutdown callback once, however many renderers call Init. With no application yet
// the flag stays false, so the next Init tries again.
void RegisterRendererCleanup()
{
    sRenderDriverState& s = RenderDriver();
    if (s.cleanupRegistered)
        return;
    cIVYRApp* app = VYRRenderApp();
    if (!app)
        return;
    app->AddShutdownCallback(&RenderShutdownCleanup, nullptr);
    s.cleanupRegistered = true;
}

// The regions are deleted before the interface references are dropped, since deleting them needs
// s.regions.
void VYRRendererCleanup()
{
    RenderDeleteRegions();
    sRenderDriverState& s = RenderDriver();
    s.regions = nullptr;
    s.capture = nullptr;
    s.driver = nullptr;
}

// The object.

cVYR3DRender::cVYR3DRender()
{
    // The registry keeps a pointer to this renderer's view transform, so the transform has to stay
    // at the same address for as long as the registry uses it.
    mRegistry.SetView(&mViewTransform);
    // Three callbacks tie the registry to the redraw logic: the first turns a changed object's box
    // into a dirty rectangle, the second tells whether reporting single boxes is worthwhile (not
    // while a full redraw is pending or the backing store is off), and the third gives up on boxes
    // and redraws everything. They capture this, so the registry must not outlive the renderer.
    mRegistry.SetInvalidation(
        [this](Uint32 kind, const Float32(&box)[6], cIVYRModelDrawable* object, Uint32 urgency)
        { InvalidateWorldBox(kind, box, object, urgency); },
        [this]() { return !mbFullRedrawPending && IsBackingStoreEnabled(); },
        [this]() { InvalidateAll(kPassTooMuch); });
}

cVYR3DRender::~cVYR3DRender()
{
    Shutdown();
}

// The message target and the record are members handed out as interfaces of this object, so the
// reference is counted on the renderer itself. An unknown id returns false and leaves *out
// untouched.
bool cVYR3DRender::QueryInterface(Uint32 iid, void** out)
{
    cIKWUnknown* answer = nullptr;
    if (iid == kKWUnknownIID || iid == kVYR3DRenderIID || iid == kVYR3DRenderCID)
        answer = static_cast<cIVYR3DRender*>(this);
    else if (iid == kKWMessageTargetIID)
        answer = &mMessageTarget;
    else if (iid == kKWSerializableObjectIID)
        answer = &mRecord;
    if (!answer)
        return false;
    *out = answer;
    AddRef();
    return true;
}

Uint32 cVYR3DRender::AddRef()
{
    return ++mRefCount;
}

// The last release shuts down before deleting, so hooks, lighting and subscriptions go while the
// object is still whole. The destructor calls Shutdown again, which then returns early because
// mbInitialised is false.
Uint32 cVYR3DRender::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    Shutdown();
    delete this;
    return 0;
}

cIVYRRenderSettings* cVYR3DRender::_Settings() const
{
    return mpSettings;
}

// Works out whether rectangles smaller than the view may be copied to and from the store: the
// driver must support it and the setting must not forbid it. Without settings the driver's answer
// decides. It is read again when the driver or the settings change.
void cVYR3DRender::_ReadPartialCopies()
{
    sRenderDriverState& s = RenderDriver();
    // The first of the region interface's two queries tells whether rectangles smaller than
    // the screen copy correctly.
    mbPartialCopiesSupported = s.regions && s.regions->BufferRegionQueryA();
    mbPartialCopiesAllowed =
        mbPartialCopiesSupported &&
        !(mpSettings && mpSettings->GetBool(cIVYRRenderSettings::kNoPartialBackingStoreCopies));
}

// Prepares the renderer for drawing and returns early if that is already done. View size, plane
// scale, camera and driver are read here, so they should be set beforehand. The view transform is
// filled from the camera before the context and registry copy zoom and rotation out of it; the
// other way round they would start with stale values.
bool cVYR3DRender::Init()
{
    if (mbInitialised)
        return true;
    RegisterRendererCleanup();
    // Settings given through SetRenderSettings win; the application's are taken just when there
    // are none.
    if (!mpSettings)
        if (cIVYRApp* app = VYRRenderApp())
            SetRenderSettings(app->GetRenderSettings());
    mRegistry.Create(mPlaneScale);
    mRegistry.SetSettings(mpSettings);
    _ReadPartialCopies();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kRenderMessages)
            server->AddTarget(&mMessageTarget, type);
    // Lighting that already exists is kept; otherwise the renderer makes its own. Shutdown drops
    // the reference, so a later Init arrives here again with none.
    if (!mpSceneLighting)
        mpSceneLighting = new cVYRLightingManager();


    mpScreenProjection = cVYRViewProjection::New();
    mpScreenProjection->SetScreenSize(static_cast<Float32>(mViewWidth),
                                      static_cast<Float32>(mViewHeight));
    // One unit is one pixel, with y = 0 at the bottom of the view and y = mViewHeight at the top.
    // _ScreenProjectionRow converts rows counted from the top to match.
    mpScreenProjection->SetOrthographic(0.0f, static_cast<Float32>(mViewWidth), 0.0f,
                                        static_cast<Float32>(mViewHeight), 0.0f,
                                        kRenderScreenDepth);
    // The matrix is copied transposed, because UseScreenMatrix loads it straight into the driver
    // instead of through the context. The element at index 3 (row 0, column 3), for instance, goes
    // to index 12.
    const Float32* m = mpScreenProjection->GetProjectionMatrix();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            mScreenMatrix[column * 4 + row] = m[row * 4 + column];

    mViewTransform.renderer = this;
    mViewTransform.worldSizeX = mWorldExtent[0];
    mViewTransform.worldSizeZ = mWorldExtent[1];
    if (mpCamera)
        mViewTransform.UpdateFromCamera(*mpCamera);
    mViewTransform.SetRedrawRect(mViewRect[0], mViewRect[1], mViewRect[2], mViewRect[3]);

    mContext.subPass = 0;
    mContext.SetViewTransform(&mViewTransform);
    mContext.SetDriver(RenderDriver().driver);
    mContext.SetRenderSettings(mpSettings);
    mContext.SetCameraControl(mpCamera);
    mContext.SetSceneLighting(mpSceneLighting.get());
    mContext.rendererValues[0] = mViewWidth;
    mContext.rendererValues[1] = mViewHeight;
    // The context and registry hold copies of zoom and rotation, not links to the transform.
    // _OnZoomRotation has to refresh them after each change.
    mContext.zoom = mViewTransform.zoomIndex;
    mContext.zoomValue = mViewTransform.zoom;
    mContext.rotation = mViewTransform.rotation;
    mContext.Init();
    mRegistry.SetZoom(mContext.zoom);
    mRegistry.SetRotation(mContext.rotation);
    mpSceneLighting->Init();
    _ReloadHighlightColours();
    mbInitialised = true;
    return true;
}

// Undoes Init and can be called any number of times. Registry and hooks are emptied first, so
// nothing is left to draw when lighting, textures and projections go. The shared driver stays,
// since other renderers may use it; mpSettings stays too, and a later Init hands it out again.
bool cVYR3DRender::Shutdown()
{
    if (!mbInitialised)
        return true;
    mRegistry.Clear();
    for (std::vector<sHook>& list : mHooks)
        list.clear();
    mpTerrainViewHook = nullptr;
    mpTerrain = nullptr;
    // The message target is a member of this object, so it has to leave the server's lists before
    // the object is deleted.
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kRenderMessages)
            server->RemoveTarget(&mMessageTarget, type);
    if (mpSceneLighting)
        mpSceneLighting->Shutdown();
    // The context lets go of the lighting before the renderer drops its own reference.
    mContext.SetSceneLighting(nullptr);
    mpSceneLighting.Reset();
    mpBackgroundImage = nullptr;
    // The texture belongs to the renderer, whether it came through SetBackgroundTexture or was
    // made from an image, so it is deleted here while the driver is still known.
    VYRDeleteTexture(RenderDriver().driver.get(), mBackgroundTexture);
    mBackgroundTexture = 0;
    mpViewProjection = nullptr;
    mpCamera = nullptr;
    mContext.SetCameraControl(nullptr);
    mpGraphicSystem = nullptr;
    mpGraphicSystemInterface = nullptr;
    mpScreenProjection = nullptr;
    mContext.SetRenderSettings(nullptr);
    mRegistry.SetSettings(nullptr);
    mbInitialised = false;
    return true;
}

// Renderer, registry and context each keep the settings, so they are changed together here. Null
// is accepted: _Setting then answers false and _SettingInt answers 0.
void cVYR3DRender::SetRenderSettings(cIVYRRenderSettings* settings)
{
    mpSettings = settings;
    mRegistry.SetSettings(settings);
    mContext.SetRenderSettings(settings);
}

// Used when Init creates the registry, so it has no effect on a registry that already exists.
// Values below 1 become 1.
void cVYR3DRender::SetPlaneScale(Sint32 scale)
{
    mPlaneScale = std::max(scale, 1);
}

// Driver name and version are either both read or both emptied, so a failed query cannot leave the
// texts of an earlier graphic system behind.
void cVYR3DRender::SetGraphicSystem(cIKWUnknown* system)
{
    mpGraphicSystem = system;
    mpGraphicSystemInterface = nullptr;
    if (system)
        system->QueryInterface(kKWGraphicSystemIID, mpGraphicSystemInterface.AsPPVoid());
    if (!mpGraphicSystemInterface ||
        !mpGraphicSystemInterface->GetCurrentDriverInfo(mDriverName, mDriverVersion))
    {
        mDriverName.FromChar("");
        mDriverVersion.FromChar("");
    }
}

// The shared driver is replaced first, because _ReadPartialCopies asks the region interface that
// belongs to the new one.
void cVYR3DRender::SetDriver(cIKWGDriver* driver)
{
    SetGraphicsDriver(driver);
    mContext.SetDriver(driver);
    _ReadPartialCopies();
    if (mpViewProjection && driver)
    {
        GDriverDisplayMode mode;
        driver->GetCurrentDisplayMode(&mode);
        mpViewProjection->SetDepthDivisor(kRenderFarDistance);
    }
}

void cVYR3DRender::GetViewSize(Uint32& width, Uint32& height) const
{
    width = static_cast<Uint32>(mViewWidth);
    height = static_cast<Uint32>(mViewHeight);
}

// Sizes above the signed range are cut to 0x7fffffff so that they do not turn negative. Init
// builds the screen projection and mScreenMatrix from these numbers, so the size belongs before
// Init.
void cVYR3DRender::SetViewSize(Uint32 width, Uint32 height)
{
    mViewWidth = static_cast<Sint32>(std::min<Uint32>(width, 0x7fffffff));
    mViewHeight = static_cast<Sint32>(std::min<Uint32>(height, 0x7fffffff));
    mViewRect[0] = mViewRect[1] = 0;
    mViewRect[2] = mViewWidth;
    mViewRect[3] = mViewHeight;
}

void cVYR3DRender::SetScreenOrigin(Sint32 x, Sint32 y)
{
    mScreenOrigin[0] = x;
    mScreenOrigin[1] = y;
}

cVYRViewProjection* cVYR3DRender::GetViewProjection()
{
    return mpViewProjection;
}

// Setting the projection already held returns before the serial is touched. Null is allowed and
// just drops the old one.
void cVYR3DRender::SetViewProjection(cVYRViewProjection* projection)
{
    if (projection == mpViewProjection)
        return;
    mpViewProjection = projection;
    if (!projection)
        return;
    if (cIKWGDriver* driver = RenderDriver().driver)
    {
        GDriverDisplayMode mode;
        driver->GetCurrentDisplayMode(&mode);
    }
    projection->SetDepthDivisor(kRenderFarDistance);
    // One behind the projection's own count, so the stored serial differs from it from the start.
    // A count of 0 wraps to 0xFFFFFFFF, which differs as well.
    mProjectionSerials[0] = projection->GetChangeCount() - 1;
}

cVYRCameraControl* cVYR3DRender::GetCameraControl()
{
    return mpCamera;
}

// The transform is updated from the new camera at once, so picking and invalidation do not go on
// with the old camera's view. With null the transform keeps its last state.
void cVYR3DRender::SetCameraControl(cVYRCameraControl* camera)
{
    if (camera == mpCamera)
        return;
    mpCamera = camera;
    mContext.SetCameraControl(camera);
    if (camera)
        mViewTransform.UpdateFromCamera(*camera);
}

void cVYR3DRender::RedrawAll()
{
    InvalidateAll(kPassRedrawAll);
}

// Captures the view's rectangle from the driver and writes it to the given path. It returns false
// without a capture interface, with an empty view, when no bitmap or image service is obtained, or
// when the write fails.
bool cVYR3DRender::SaveScreenshot(const char* destination, Uint32)
{
    cIKWGDriverScreenCapture* capture = RenderDriver().capture.get();
    if (!destination || !capture || mViewWidth <= 0 || mViewHeight <= 0)
        return false;
    // A capture into no target is a new bitmap of the caller's.
    cKWRefPtr<cIKWBitmap> shot;
    // Attach takes over the reference that the capture returned instead of adding one, so the
    // bitmap is freed when shot goes out of scope.
    shot.Attach(capture->CaptureScreen(0, 0, mViewWidth, mViewHeight, nullptr));
    cKWRefPtr<cIKWImageIO> io;
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kKWImageIOCID, kKWImageIOIID, io.AsPPVoid());
    return shot && io && io->WriteToPath(cPXString(destination), shot.get(), 100);
}

// mProjectionMode remembers what is loaded: 1 for the screen projection, 2 for the view
// projection, 3 for the raw screen matrix, 0 for unknown. A matching mode returns at once, so code
// that alters a projection or the driver's matrices has to set the mode to 0 or the change will
// not be loaded.
void cVYR3DRender::UseViewProjection()
{
    if (mProjectionMode == 2)
        return;
    mContext.SetViewProjection(mpViewProjection);
    mProjectionMode = 2;
    if (mpViewProjection)
        mProjectionSerials[1] = mpViewProjection->GetCameraSerial();
}

void cVYR3DRender::UseScreenProjection()
{
    if (mProjectionMode == 1)
        return;
    mContext.SetViewProjection(mpScreenProjection);
    mProjectionMode = 1;
}

// Loads the matrices into the driver directly, past the context. The context is therefore told
// that its view matrix no longer holds; otherwise it could skip loading it for the next 3D
// drawing.
void cVYR3DRender::UseScreenMatrix()
{
    if (mProjectionMode == 3)
        return;
    if (cIKWGDriver* driver = RenderDriver().driver)
    {
        driver->MatrixMode(kKWGDriverMatrix_Projection);
        driver->LoadMatrixf(mScreenMatrix);
        driver->MatrixMode(kKWGDriverMatrix_ModelView);
        driver->LoadIdentity();
    }
    mContext.InvalidateViewMatrix();
    mProjectionMode = 3;
}

// Zeroes the mode so that the chosen function does not return early. The mode is taken by value on
// purpose: EndExternalDrawing passes mProjectionMode itself, and a reference would read 0 after
// the first line.
void cVYR3DRender::_ReapplyProjection(Sint32 mode)
{
    mProjectionMode = 0;
    if (mode == 1)
        UseScreenProjection();
    else if (mode == 2)
        UseViewProjection();
    else if (mode == 3)
        UseScreenMatrix();
}

// The frame.

bool cVYR3DRender::_Setting(Uint32 id) const
{
    return mpSettings && mpSettings->GetBool(id);
}

Sint32 cVYR3DRender::_SettingInt(Uint32 id) const
{
    return mpSettings ? mpSettings->GetInt(id) : 0;
}

// Enabled is not enough: the region interface and both handles must be there as well.
// IsBackingStoreEnabled tests the flag alone.
bool cVYR3DRender::_StoreUsable() const
{
    const sRenderDriverState& s = RenderDriver();
    return s.backingStoreEnabled && s.regions && s.colourRegion != 0 && s.depthRegion != 0;
}

// Sets the redraw rectangle back to the whole view. The driver's viewport is not touched here.
void cVYR3DRender::_ResetViewport()
{
    mViewTransform.SetRedrawRect(mViewRect[0], mViewRect[1], mViewRect[2], mViewRect[3]);
}

// Marks the static picture as lost, so the next Draw rebuilds it. Queued rectangles are dropped
// because the full redraw covers them. While one is already pending, a further call changes only
// the pass code; Draw clears the pending flag.
void cVYR3DRender::InvalidateAll(Uint32 passCode)
{
    mContext.passCode = passCode;
    if (mbFullRedrawPending)
        return;
    mbFullRedrawPending = true;
    mbBackingStoreValid = false;
    _ResetViewport();
    mDirty.Clear();
}

// Ignored while a full redraw is pending. The caller's rectangle is copied before clipping, and
// one lying outside the view is dropped.
void cVYR3DRender::InvalidateScreenRect(Uint32 kind, const Sint32 (&rect)[4],
                                        cIVYRModelDrawable* object, Uint32 urgency)
{
    if (mbFullRedrawPending)
        return;
    Sint32 clipped[4] = {rect[0], rect[1], rect[2], rect[3]};
    if (VYRClipToView(clipped, mViewWidth, mViewHeight))
        AddDirtyRegion(kind, clipped, object, urgency);
}

// Turns a box of two corners, {x, y, z, x, y, z}, into the screen rectangle around it. Without a
// valid view transform there is nothing to project with, so the call is ignored.
void cVYR3DRender::InvalidateWorldBox(Uint32 kind, const Float32 (&box)[6],
                                      cIVYRModelDrawable* object, Uint32 urgency)
{
    if (mbFullRedrawPending || !mViewTransform.IsValid())
        return;
    Sint32 topLeft[2] = {0, 0};
    Sint32 bottomRight[2] = {0, 0};
    mViewTransform.GetScreenRectOfBox({box[0], box[1], box[2]}, {box[3], box[4], box[5]}, topLeft,
                                      bottomRight);
    const Sint32 rect[4] = {topLeft[0], topLeft[1], bottomRight[0], bottomRight[1]};
    InvalidateScreenRect(kind, rect, object, urgency);
}

// The frame number is stored with the region and lets Draw decide how long to gather regions
// before redrawing them. When the list refuses another region, the whole view is redrawn instead,
// so no change is lost.
void cVYR3DRender::AddDirtyRegion(Uint32 kind, const Sint32 (&rect)[4], cIVYRModelDrawable* object,
                                  Uint32 urgency)
{
    if (!mDirty.Add(kind, rect, object, urgency, mFrameCounter))
        InvalidateAll(kPassTooMuch);
}

void cVYR3DRender::_RunHooks(Uint32 phase)
{
    mContext.drawLayer = phase;
    // A hook may remove itself while it draws.
    for (cIVYRRenderLayer* hook : GetRenderHooks(phase))
    {
        cKWRefPtr<cIVYRRenderLayer> hold(hook);
        hook->Draw(mContext);
    }
}

namespace
{

// Holds a reference, so an object taken out of the registry while the list is being drawn stays
// alive until the list is done.
struct sRenderSortEntry
{
    cKWRefPtr<cIVYRModelDrawable> object;
    Uint32 key = 0;
};

// Adds the sum of the texture id's two 16-bit halves, times 65536, to the depth key. Id 0x00020003
// gives (3 + 2) * 65536 = 327680, so objects with equal sums are ordered among themselves by
// depth. An object that reports no texture keeps order 0.
Uint32 RenderOrderedKey(cIVYRModelDrawable& object, Uint32 depthKey)
{
    Uint32 order = 0;
    object.GetFirstTextureID(order);
    return depthKey + ((order & 0xffff) + (order >> 16)) * 65536u;
}

// True when the object asked for another round while it drew.
bool RenderDrawAgain(cIVYRModelDrawable& object, cVYRDrawContext& context, bool highlighted)
{
    // The result of this first call is dropped on purpose: it clears a request left from earlier
    // drawing, so that the second call answers for this object alone.
    context.TakeDrawAgainRequest();
    object.Draw(context, highlighted ? 1 : 0);
    return context.TakeDrawAgainRequest();
}

// Upper limit on drawing rounds, so an object that keeps asking to be drawn again cannot hold up
// the frame.
constexpr Uint32 kRenderMaxRounds = 12;

} // namespace

// Draws the static objects within the redraw rectangle, or within the whole view when none is
// active. All of them are drawn once; those that ask for more are drawn again in further rounds,
// with subPass telling which round it is.
void cVYR3DRender::_DrawStaticView()
{
    mContext.drawLayer = 1;
    const Sint32(&v)[4] = mViewTransform.redrawActive ? mViewTransform.redrawRect : mViewRect;
    Float32 rect[4];
    mRegistry.ScreenToPlaneRect(v[0], v[1], v[2], v[3], rect);
    // Objects are gathered first and drawn after the visit has ended, so drawing does not run
    // inside the registry's own loop.
    std::vector<sRenderSortEntry> current;
    mRegistry.VisitRecords(
        rect, false,
        [&](cVYRRenderRecord& record)
        {
            if (!(record.flags & kVYRRecordStatic))
                return;
            current.push_back(
                {record.object, RenderOrderedKey(*record.object, mRegistry.DepthKey(record.box))});
        });
    // Larger keys come first. The sort is stable, so objects with equal keys keep the order of the
    // visit.
    std::stable_sort(current.begin(), current.end(),
                     [](const sRenderSortEntry& a, const sRenderSortEntry& b)
                     { return a.key > b.key; });
    std::vector<sRenderSortEntry> again;
    mContext.subPass = 0;
    while (!current.empty() && mContext.subPass < kRenderMaxRounds)
    {
        for (sRenderSortEntry& entry : current)
            if (RenderDrawAgain(*entry.object, mContext, false))
                again.push_back(entry);
        // Clearing before the swap leaves again empty for the next round and makes the repeats the
        // current list, still in sorted order.
        current.clear();
        current.swap(again);
        ++mContext.subPass;
    }
}

// Draws what is not part of the saved static picture, in three groups: a for ordinary objects by
// texture and depth, b for those flagged kVYRRecordDynamicB, and c for those drawn last. It covers
// the whole view whatever the redraw rectangle is, because restoring the static picture has
// removed the previous frame's dynamic objects.
void cVYR3DRender::_DrawDynamicView()
{
    mContext.drawLayer = 4;
    Float32 rect[4];
    mRegistry.ScreenToPlaneRect(0, 0, mViewWidth, mViewHeight, rect);
    std::vector<sRenderSortEntry> a;
    std::vector<sRenderSortEntry> b;
    std::vector<sRenderSortEntry> c;
    std::vector<cKWRefPtr<cIVYRModelDrawable>> highlighted;
    mRegistry.VisitRecords(
        rect, true,
        [&](cVYRRenderRecord& record)
        {
            // Tested before the static check, so a highlighted static object is collected too. Its
            // normal image is already in the static picture and the highlight is drawn over it.
            if (record.flags & kVYRRecordHighlighted)
                highlighted.push_back(record.object);
            if (record.flags & kVYRRecordStatic)
                return;
            const Uint32 depth = mRegistry.DepthKey(record.box);
            // The drawn-last flag is tested first and wins when both flags are set.
            if (record.flags & kVYRRecordDrawnLast)
                c.push_back({record.object, depth});
            else if (record.flags & kVYRRecordDynamicB)
                b.push_back({record.object, depth});
            else
                a.push_back({record.object, RenderOrderedKey(*record.object, depth)});
        });
    auto nearFirst = [](const sRenderSortEntry& x, const sRenderSortEntry& y)
    { return x.key < y.key; };
    // Groups b and c start with the lowest depth key, while group a starts with the highest
    // combined key, like the static view.
    std::stable_sort(c.begin(), c.end(), nearFirst);
    std::stable_sort(b.begin(), b.end(), nearFirst);
    std::stable_sort(a.begin(), a.end(),
                     [](const sRenderSortEntry& x, const sRenderSortEntry& y)
                     { return x.key > y.key; });
    // Set once for all three groups: subPass goes on counting from one to the next. If a needs two
    // rounds, b begins at subPass 2.
    mContext.subPass = 0;
    for (std::vector<sRenderSortEntry>* list : {&a, &b, &c})
    {
        while (!list->empty() && mContext.subPass < kRenderMaxRounds)
        {
            std::vector<sRenderSortEntry> again;
            for (sRenderSortEntry& entry : *list)
                if (RenderDrawAgain(*entry.object, mContext, false))
                    again.push_back(entry);
            list->swap(again);
            ++mContext.subPass;
        }
    }
    if (highlighted.empty())
        return;
    // Highlights are a second drawing of objects that are on screen already, so they get a depth
    // offset to stand clear of their own surfaces. The offset is put back to 0 afterwards, or
    // later drawing would be shifted as well. Each object gets a single round here.
    mContext.subPass = 0;
    mContext.SetDepthOffset(4);
    for (cIVYRModelDrawable* object : highlighted)
        RenderDrawAgain(*object, mContext, true);
    mContext.SetDepthOffset(0);
}

// Tells whether the part being drawn can show anything outside the rectangle from (0, 0) to
// mWorldExtent. DrawBackground uses the answer to leave the colours alone when the view stays
// inside the city.
bool cVYR3DRender::_ViewReachesBeyondCity() const
{
    // Judged for the part of the view being drawn: a strip a scroll exposes may show what lies
    // beyond the city though the view was inside it when it was last drawn whole.
    const auto outside = [this](Float32 x, Float32 z)
    { return x < 0.0f || z < 0.0f || x > mWorldExtent[0] || z > mWorldExtent[1]; };
    bool beyond = false;
    for (const Vec3& corner : mViewTransform.redraw.groundCorners)
        beyond = beyond || outside(corner.x, corner.z);
    if (beyond || !mpTerrain)
        return beyond;
    // A corner's ray meets the ground somewhere between the lowest and the highest point of
    // the terrain, not at altitude 0: a view looking into the city across its edge sees beyond
    // it though the ray's foot at 0 stands inside. The city is convex, so the ray's crossings of
    // both altitudes inside it keep the whole stretch between them inside.
    Sint32 rect[4] = {0, 0, mViewTransform.screenWidth, mViewTransform.screenHeight};
    if (mViewTransform.redrawActive)
        std::copy(std::begin(mViewTransform.redrawRect), std::end(mViewTransform.redrawRect),
                  rect);
    const Sint32 xs[4] = {rect[0], rect[2], rect[0], rect[2]};
    const Sint32 ys[4] = {rect[1], rect[1], rect[3], rect[3]};
    for (int i = 0; i < 4 && !beyond; ++i)
    {
        Vec3 origin, direction;
        // A level ray crosses no altitude, and dividing by its y of 0 would give no usable point,
        // so such a corner is passed over.
        if (!mViewTransform.GetPickRay(xs[i], ys[i], origin, direction) || direction.y == 0.0f)
            continue;
        for (const Float32 altitude : {mpTerrain->GetMinAltitude(), mpTerrain->GetMaxAltitude()})
        {
            const Vec3 at = VYRVecAdd(origin, VYRVecScale(direction, (altitude - origin.y) /
                                                                         direction.y));
            beyond = beyond || outside(at.x, at.z);
        }
    }
    return beyond;
}

void cVYR3DRender::_BindBackgroundTexture()
{
    mContext.SetTexturing(true, 0);
    mContext.SetBlending(false);
    mContext.SetTextureEnvMode(1, 0);
    mContext.BindTexture(mBackgroundTexture, 0);
    mContext.SetTextureFiltering(1, 1, 0);
    mContext.SetTextureAddressing(3, 3, 0);
}

// Draws the picture fixed to the screen as a single quad. It resets the depth of the rectangle in
// the same step: the test accepts every pixel and the quad writes kRenderFillDepth.
void cVYR3DRender::_DrawScreenBackground()
{
    if (mBackgroundWidth == 0 || mBackgroundHeight == 0)
        return;
    // The picture repeats from the view's top left corner; a redraw of part of the view draws
    // that part of it, since what was on screen there before is stale.
    Sint32 rect[4] = {0, 0, mViewWidth, mViewHeight};
    if (mViewTransform.redrawActive)
        for (int i = 0; i < 4; ++i)
            rect[i] = mViewTransform.redrawRect[i];
    if (KWRectIsEmpty(rect))
        return;
    const auto w = static_cast<Float32>(mBackgroundWidth);
    const auto h = static_cast<Float32>(mBackgroundHeight);
    mContext.SetColourWrite(true);
    mContext.SetDepthWrite(true);
    mContext.SetDepthTest(true);
    mContext.SetDepthFunc(kKWGDriverCompare_Always);
    mContext.SetAlphaTest(false);
    _BindBackgroundTexture();
    UseScreenProjection();
    const auto left = static_cast<Float32>(rect[0]);
    const auto right = static_cast<Float32>(rect[2]);
    const Float32 top = _ScreenProjectionRow(rect[1]);
    const Float32 bottom = _ScreenProjectionRow(rect[3]);
    // Texture coordinates are counted in pictures from the view's top left corner. With a picture
    // 256 wide, a rectangle from 128 to 640 runs from 0.5 to 2.5, so a partial redraw lines up
    // with what surrounds it.
    const Float32 u0 = left / w;
    const Float32 u1 = right / w;
    const Float32 v0 = static_cast<Float32>(rect[1]) / h;
    const Float32 v1 = static_cast<Float32>(rect[3]) / h;
    const sRenderTexturedVertex quad[4] = {{left, top, kRenderFillDepth, u0, v0},
                                           {left, bottom, kRenderFillDepth, u0, v1},
                                           {right, top, kRenderFillDepth, u1, v0},
                                           {right, bottom, kRenderFillDepth, u1, v1}};
    mContext.FetchViewTransform();
    mContext.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kRenderTexturedVertexFormat, 4, quad);
}

// Follows a line from point to altitude 0 and gives the screen row where it lands. A point at y =
// 100 with along.y = -2 needs a factor of 50. It answers false when the line runs level or the
// projected row is not finite.
bool cVYR3DRender::_GroundRowOnScreen(const Vec3& point, const Vec3& along, Sint32& row) const
{
    if (along.y == 0.0f)
        return false;
    Vec3 ground = VYRVecAdd(point, VYRVecScale(along, -point.y / along.y));
    mViewTransform.ProjectToScreen(ground);
    if (!std::isfinite(ground.y))
        return false;
    // Converting a float outside the integer's range is undefined in C++, so the row is limited
    // first. Callers compare it with the view's edges, where a billion is as good as any larger
    // number.
    row = static_cast<Sint32>(std::clamp(ground.y, -1.0e9f, 1.0e9f));
    return true;
}

// Covers the ground around the city with textured tiles at altitude 0. Depth is reset first in
// either case; the tiles follow only if forced or if the view reaches outside. It can end with the
// screen projection selected, so the caller has to choose the view projection again.
void cVYR3DRender::_DrawWorldBackground(bool forceFull)
{
    static constexpr Sint32 kTileSizes[7] = {1024, 512, 256, 128, 64, 32, 16};
    // Tiles halve with each zoom step, from 1024 units at zoom 0 to 16 at zoom 6. Zooms outside
    // that range use the nearest end of the table.
    const Sint32 tile = kTileSizes[std::clamp(mContext.zoom, 0, 6)];
    mContext.SetAlphaTest(false);
    if (!mViewTransform.redrawActive)
    {
        mContext.SetDepthWrite(true);
        RenderDriver().driver->Clear(kKWGDriverClearDepth);
        mContext.SetColourWrite(true);
        mContext.SetDepthTest(false);
    }
    else
    {
        // Only the depth of the rectangle is reset; its colours stay for the tiles.
        FillScreenRect(mViewTransform.redrawRect, mClearColour, true, false);
        // FillScreenRect has just switched colour writing off and set the depth function to accept
        // everything, so both are set again. The tiles can reach outside the rectangle, where the
        // depth kept from before still decides.
        mContext.SetColourWrite(true);
        mContext.SetDepthTest(true);
        mContext.SetDepthFunc(kKWGDriverCompare_LessOrEqual);
    }
    // The fill may have selected the screen projection, but the tiles are given in world
    // coordinates.
    UseViewProjection();
    if (!forceFull && !_ViewReachesBeyondCity())
        return;
    // Tiles leave no depth behind, so what is drawn later is not tested against them.
    mContext.SetDepthWrite(false);
    _BindBackgroundTexture();

    Float32 low[2] = {std::numeric_limits<Float32>::max(), std::numeric_limits<Float32>::max()};
    Float32 high[2] = {-low[0], -low[1]};
    for (const Vec3& corner : mViewTransform.redraw.groundCorners)
    {
        low[0] = std::min(low[0], corner.x);
        low[1] = std::min(low[1], corner.z);
        high[0] = std::max(high[0], corner.x);
        high[1] = std::max(high[1], corner.z);
    }
    // A corner whose ray finds no finite point on the ground gives no bounds to tile, so the tiles
    // are left out. Otherwise the bounds are widened to whole tiles: with a tile of 64, 70 to 130
    // becomes 64 to 192.
    for (int axis = 0; axis < 2; ++axis)
    {
        if (!std::isfinite(low[axis]) || !std::isfinite(high[axis]))
            return;
        low[axis] = VYRFloorToMultiple(low[axis], tile);
        high[axis] = VYRCeilToMultiple(high[axis], tile);
    }
    const auto size = static_cast<Float32>(tile);
    const Float32 edgeX = mWorldExtent[0] - 4.0f;
    const Float32 edgeZ = mWorldExtent[1] - 4.0f;
    mContext.FetchViewTransform();
    // Bounded so that a view reaching towards the horizon cannot overflow the tile counts.
    const auto tiles = [size](Float32 from, Float32 to)
    { return static_cast<Sint64>(std::clamp((to - from) / size, 0.0f, 65536.0f)); };
    const Sint64 columns = tiles(low[0], high[0]);
    const Sint64 rows = tiles(low[1], high[1]);
    for (Sint64 i = 0; i < columns; ++i)
    {
        const Float32 x = low[0] + static_cast<Float32>(i) * size;
        for (Sint64 j = 0; j < rows; ++j)
        {
            const Float32 z = low[1] + static_cast<Float32>(j) * size;
            // Skips tiles that start inside the city. The margin of 4 absorbs rounding in x and z:
            // with a city of 4096 and a tile of 64, the tile at 4032 lies below the edge of 4092
            // and is skipped, the one at 4096 is drawn, and so is the one at -64.
            if (!forceFull && x >= -4.0f && x < edgeX && z >= -4.0f && z < edgeZ)
                continue;
            const sRenderTexturedVertex quad[4] = {{x, 0, z, 0, 0},
                                                   {x, 0, z + size, 0, 1},
                                                   {x + size, 0, z, 1, 0},
                                                   {x + size, 0, z + size, 1, 1}};
            mContext.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kRenderTexturedVertexFormat,
                                4, quad);
        }
    }

    // The screen above and below the ground plane's edge rows keeps the clear colour.
    const Vec3* corners = mViewTransform.view.corners;
    // The view's vertical edge direction, used to carry corners 3 and 7 down to the ground plane.
    // The rows found bound the ground on screen: in a view 600 high, a near row of 580 has rows
    // 580 to 600 filled with the clear colour. The fills leave depth alone.
    const Vec3 down = VYRVecSub(corners[2], corners[3]);
    Sint32 nearRow = 0;
    if (_GroundRowOnScreen(corners[3], down, nearRow) && nearRow < mViewHeight)
    {
        const Sint32 rect[4] = {0, nearRow, mViewWidth, mViewHeight};
        FillScreenRect(rect, mClearColour, false, true);
    }
    Sint32 farRow = 0;
    if (_GroundRowOnScreen(corners[7], down, farRow) && farRow > 0)
    {
        const Sint32 rect[4] = {0, 0, mViewWidth, farRow};
        FillScreenRect(rect, mClearColour, false, true);
    }
}

// Prepares the background of the whole view or of the active redraw rectangle: a picture if one is
// set, otherwise a clear. It may leave the screen projection selected, so callers use
// UseViewProjection afterwards. forceFull treats the view as reaching outside the city without
// testing it.
void cVYR3DRender::DrawBackground(bool forceFull)
{
    cIKWGDriver* driver = RenderDriver().driver;
    if (!driver)
        return;
    if (mbBackgroundEnabled && mBackgroundTexture != 0 && mViewTransform.IsValid())
    {
        // For a snapshot the picture is drawn unlit, and the earlier lighting state is put back
        // afterwards.
        const bool snapshot = _Setting(cIVYRRenderSettings::kRenderSnapshot);
        const bool lit = mContext.IsLightingOn();
        if (snapshot)
            mContext.SetLighting(false);
        mContext.SetDepthOffset(0);
        if (mbWorldAnchored)
            _DrawWorldBackground(forceFull);
        else
            _DrawScreenBackground();
        if (snapshot)
            mContext.SetLighting(lit);
        return;
    }
    const bool wholeView = !mViewTransform.redrawActive;
    // An invalid transform counts as reaching outside. It is tested before _ViewReachesBeyondCity,
    // which would otherwise work from corners that mean nothing.
    const bool beyondCity = forceFull || !mViewTransform.IsValid() || _ViewReachesBeyondCity();
    if (wholeView)
    {
        // Inside the city the colours are left for the static drawing to cover and just the depth
        // is cleared. mbDepthOnlyClear asks for the same wherever the view lies.
        if (beyondCity && !mbDepthOnlyClear)
        {
            mContext.SetColourWrite(true);
            mContext.SetDepthWrite(true);
            driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
        }
        else
        {
            mContext.SetDepthWrite(true);
            driver->Clear(kKWGDriverClearDepth);
        }
        return;
    }
    const Sint32 rect[4] = {mViewTransform.redrawRect[0], mViewTransform.redrawRect[1],
                            mViewTransform.redrawRect[2], mViewTransform.redrawRect[3]};
    // A driver clear would affect more than this part, so the rectangle is cleared with a quad.
    // Depth is written in any case, colour just where the view may show something outside the
    // city.
    FillScreenRect(rect, mClearColour, true, beyondCity);
}

// Copies a rectangle of the screen into the colour and depth regions. x, y, w and h describe the
// place in the store; the source is that place moved by the shake offset and cut to the view.
// Callers keep the result as mbBackingStoreValid, so false means the static picture has to be
// built again.
bool cVYR3DRender::SaveBackingStore(Sint32 x, Sint32 y, Sint32 w, Sint32 h)
{
    Sint32 source[2] = {x - mShakeOffset[0], y - mShakeOffset[1]};
    Sint32 destination[2] = {x, y};
    Sint32 size[2] = {w, h};
    const Sint32 view[2] = {mViewWidth, mViewHeight};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (mShakeOffset[axis] == 0)
            continue;
        if (source[axis] < 0)
        {
            // What is cut from the source is cut from the destination too, so the pixels stay
            // paired. With an offset of 3, x = 0 and w = 100 give a source of -3; cutting 3 leaves
            // source 0, destination 3 and size 97.
            const Sint32 cut = -source[axis];
            source[axis] = 0;
            destination[axis] += cut;
            size[axis] -= cut;
        }
        else if (source[axis] + size[axis] > view[axis])
        {
            size[axis] = view[axis] - source[axis];
        }
        // The shake has moved the rectangle off the view, so there is nothing to copy. That counts
        // as success and the store stays valid.
        if (size[axis] <= 0)
            return true;
    }
    if (size[0] <= 0 || size[1] <= 0 || !_StoreUsable())
        return false;
    // Where partial copies are not allowed, a rectangle passes only at the full size of the view.
    if (!mbPartialCopiesAllowed && (size[0] != mViewWidth || size[1] != mViewHeight))
        return false;
    sRenderDriverState& s = RenderDriver();
    s.regions->SaveBufferRegion(s.colourRegion, source[0], source[1], size[0], size[1],
                                destination[0], destination[1]);
    s.regions->SaveBufferRegion(s.depthRegion, source[0], source[1], size[0], size[1],
                                destination[0], destination[1]);
    return true;
}

// Copies the saved static picture back, moved by the shake offset. False means the store cannot be
// used and the caller has to draw the static view itself.
bool cVYR3DRender::RestoreBackingStore()
{
    if (!_StoreUsable())
        return false;
    sRenderDriverState& s = RenderDriver();
    const Sint32 sx = mShakeOffset[0];
    const Sint32 sy = mShakeOffset[1];
    // In a view 800 wide, an offset of 5 copies 795 columns from 0 to 5, and an offset of -5
    // copies 795 columns from 5 to 0. The strip left free on one side is not written here.
    const Sint32 from[2] = {std::max(-sx, 0), std::max(-sy, 0)};
    const Sint32 size[2] = {mViewWidth - std::abs(sx), mViewHeight - std::abs(sy)};
    const Sint32 to[2] = {std::max(sx, 0), std::max(sy, 0)};
    for (Uint32 handle : {s.colourRegion, s.depthRegion})
        s.regions->RestoreBufferRegion(handle, from[0], from[1], size[0], size[1], to[0], to[1]);
    return true;
}

// Draws background, hooks and static objects for one rectangle; an empty one does nothing. The
// redraw rectangle must be set before DrawBackground and _DrawStaticView, since both read it. The
// caller then resets the driver's viewport and the sub-viewports, which the clipping may have
// narrowed.
void cVYR3DRender::_DrawStaticRegion(const Sint32 (&rect)[4])
{
    if (KWRectIsEmpty(rect))
        return;
    mViewTransform.SetRedrawRect(rect[0], rect[1], rect[2], rect[3]);
    _ApplyUpdateRectClipping(rect);
    DrawBackground(false);
    UseViewProjection();
    if (_Setting(cIVYRRenderSettings::kRenderStaticView))
    {
        _RunHooks(kVYRRenderHookBeforeStatic);
        _DrawStaticView();
        _RunHooks(kVYRRenderHookAfterStatic);
    }
}

void cVYR3DRender::_ApplyUpdateRectClipping(const Sint32 (&rect)[4])
{
    if (!_Setting(cIVYRRenderSettings::kUseUpdateRectClipping))
        return;
    // The driver draws into the rectangle only; both projections map their own part of the view
    // onto it, so what lands there is what a full frame would draw there.
    const Sint32 x = rect[0];
    // Rectangles count rows from the top and the driver's viewport from the bottom. In a view 600
    // high, rows 100 to 150 start at y = 600 - 150 = 450 with a height of 50.
    const Sint32 y = mViewHeight - rect[3];
    const Sint32 w = rect[2] - rect[0];
    const Sint32 h = rect[3] - rect[1];
    if (cIKWGDriver* driver = RenderDriver().driver)
        driver->SetViewport(x, y, w, h);
    for (cVYRViewProjection* projection : {mpViewProjection.get(), mpScreenProjection.get()})
        if (projection)
            projection->SetViewport(static_cast<Float32>(x), static_cast<Float32>(y),
                                    static_cast<Float32>(w), static_cast<Float32>(h));
    // Both projections have just changed, so the remembered mode is dropped. Without this the next
    // UseViewProjection could return early and keep the old matrix.
    mProjectionMode = 0;
}

void cVYR3DRender::_ResetSubViewports()
{
    for (cVYRViewProjection* projection : {mpViewProjection.get(), mpScreenProjection.get()})
        if (projection)
            projection->ResetViewport();
}

// Redraws the static picture in one rectangle and copies the result into the store. It does
// nothing when the store is off, because the static view is then drawn anew in each frame.
void cVYR3DRender::_RedrawRegion(const Sint32 (&rect)[4], Uint32 passCode)
{
    if (!IsBackingStoreEnabled() || KWRectIsEmpty(rect))
        return;
    mContext.passCode = passCode;
    _DrawStaticRegion(rect);
    if (RenderDriver().driver)
        RenderDriver().driver->ResetViewport();
    _ResetSubViewports();
    mProjectionMode = 0;
    // An invalid store stays invalid: patching one rectangle would not make the rest of it right.
    // A valid one loses its validity if this copy cannot be made.
    if (mbBackingStoreValid)
        mbBackingStoreValid =
            SaveBackingStore(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
    mContext.passCode = kPassOrdinary;
}

// Draws one object over the existing static picture, without background or neighbours, and saves
// its rectangle. That suits an object that has just been added; one that vanished or moved needs
// _RedrawRegion to uncover what lies behind it.
void cVYR3DRender::_DrawObjectInRegion(cIVYRModelDrawable* object, const Sint32 (&rect)[4])
{
    if (KWRectIsEmpty(rect))
        return;
    mContext.passCode = kPassObject;
    UseViewProjection();
    for (mContext.subPass = 0; mContext.subPass < kRenderMaxRounds; ++mContext.subPass)
        if (!RenderDrawAgain(*object, mContext, false))
            break;
    if (mbBackingStoreValid)
        mbBackingStoreValid =
            SaveBackingStore(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
    mContext.passCode = kPassOrdinary;
}

// Brings the static picture up to date for each queued region. It must run before the dynamic
// objects are drawn, as the saves here copy whatever is on the screen. A nested call returns at
// once and leaves the work to the outer one.
void cVYR3DRender::FlushDirtyRegions()
{
    if (mbDirtyProcessing)
        return;
    mbDirtyProcessing = true;
    for (cVYRDirtyRegions::sRegion& region : mDirty.Take())
    {
        Sint32 rect[4] = {region.rect[0], region.rect[1], region.rect[2], region.rect[3]};
        // Clipped again here, because scrolling may have shifted a queued rectangle past the edge
        // of the view since it was added.
        const bool visible = VYRClipToView(rect, mViewWidth, mViewHeight);
        // Kind 0 with an object draws just that object. Anything else redraws the whole rectangle,
        // and kind 1 differs from the rest only in the pass code.
        if (region.kind == 0 && region.object)
        {
            if (visible)
                _DrawObjectInRegion(region.object, rect);
        }
        else if (visible && !KWRectIsEmpty(rect))
        {
            _RedrawRegion(rect, region.kind == 1 ? kPassObject : kPassDirty);
        }
    }
    // A partial save that was refused leaves the store invalid though the picture on screen is
    // complete. Saving the whole view now avoids a full static redraw in the next frame.
    if (!mbBackingStoreValid)
        mbBackingStoreValid = SaveBackingStore(0, 0, mViewWidth, mViewHeight);
    mbDirtyProcessing = false;
}

// Moves the view by copying the saved picture where possible and returns true when the scrolled
// frame has been drawn. Otherwise it marks everything for redraw and returns false, and Draw
// carries on with a full frame.
bool cVYR3DRender::ScrollView(Sint32 dx, Sint32 dy)
{
    // A picture fixed to the screen would move with a copied image: the view is drawn afresh.
    const bool screenPicture = mbBackgroundEnabled && mBackgroundTexture != 0 && !mbWorldAnchored;
    // The move must stay below 14/16 of the view in both directions, or too little of the picture
    // would be reused. At 800 by 600 the limits are 700 and 525 pixels.
    if (std::abs(dx) < mViewWidth * 14 / 16 && std::abs(dy) < mViewHeight * 14 / 16 &&
        mbPartialCopiesAllowed && IsBackingStoreEnabled() && mbBackingStoreValid &&
        HasBackingRegions() && !screenPicture)
    {
        // Queued rectangles travel with the picture: for dx = 10 the content moves 10 pixels left,
        // so each rectangle does as well. This comes before the frame is drawn, which keeps them
        // in step with the store.
        mDirty.Shift(-dx, dy);
        _ScrollFrame(dx, dy);
        return true;
    }
    mContext.passCode = kPassScroll;
    mbFullRedrawPending = true;
    mbBackingStoreValid = false;
    _ResetViewport();
    mDirty.Clear();
    return false;
}

// Draws a complete frame from the shifted store: copy what remains, draw the exposed strips, save
// the result, then draw the dynamic objects. It takes the place of the normal frame, so it sets up
// and ends fog, lighting and projection itself.
void cVYR3DRender::_ScrollFrame(Sint32 dx, Sint32 dy)
{
    if (mbFrameInProgress)
        return;
    mbFrameInProgress = true;
    mContext.passCode = kPassScroll;
    // The copies below are reckoned without shake, and SaveBackingStore subtracts the offset, so
    // it has to be 0 before either happens.
    mShakeOffset[0] = mShakeOffset[1] = 0;
    if (mpCamera)
        mpCamera->SetScreenOffset(static_cast<Float32>(mScreenOrigin[0]),
                                  static_cast<Float32>(mScreenOrigin[1]));
    mContext.ResetAllTextureUnits();
    UseViewProjection();
    if (mbFogEnabled)
        mContext.SetFog(true, &mFogColour, mFogStart, mFogEnd);
    mContext.SetLighting(mbLightingEnabled);
    const Sint32 w = mViewWidth;
    const Sint32 h = mViewHeight;
    // The retained part of the saved image, and the strips the move exposes.
    const Sint32 source[2] = {std::max(dx, 0), std::max(-dy, 0)};
    // In a view of 800 by 600, dx = 10 copies 790 columns from 10 to 0. dy = -20 copies 580 rows
    // from 20 to 0; a positive dy moves the picture down instead.
    const Sint32 size[2] = {w - std::abs(dx), h - std::abs(dy)};
    const Sint32 destination[2] = {std::max(-dx, 0), std::max(dy, 0)};
    const Sint32 keptRect[4] = {destination[0], destination[1], destination[0] + size[0],
                                destination[1] + size[1]};
    // The side strip has the full height: dx = 10 exposes columns 790 to 800. With dx = 0 it
    // shrinks to an empty rectangle, which _DrawStaticRegion ignores.
    const Sint32 sideStrip[4] = {dx < 0 ? 0 : w - dx, 0, dx < 0 ? -dx : w, dx == 0 ? 0 : h};
    // The row strip covers just the columns of the kept part, so the corner shared with the side
    // strip is not drawn twice. dy = -20 in a view 600 high gives rows 580 to 600, and dy = 0
    // gives an empty rectangle.
    const Sint32 rowStrip[4] = {keptRect[0], dy > 0 ? 0 : h + dy, keptRect[2],
                                dy > 0 ? dy : (dy < 0 ? h : 0)};
    sRenderDriverState& s = RenderDriver();
    for (Uint32 handle : {s.colourRegion, s.depthRegion})
        s.regions->RestoreBufferRegion(handle, source[0], source[1], size[0], size[1],
                                       destination[0], destination[1]);
    _DrawStaticRegion(sideStrip);
    _DrawStaticRegion(rowStrip);
    if (s.driver)
        s.driver->ResetViewport();
    _ResetSubViewports();
    // The kept part was copied, not drawn, so it is noted for _ViewCleanupStep to redraw once the
    // view has come to rest. A further scroll replaces the rectangle and resets the timer.
    std::copy(std::begin(keptRect), std::end(keptRect), mCleanupRect);
    mProjectionMode = 0;
    mbCleanupPending = true;
    mCleanupTimer.Reset();
    // Saved before the dynamic objects are drawn; otherwise they would become part of the static
    // picture and stay there after moving.
    mbBackingStoreValid = SaveBackingStore(0, 0, w, h);
    if (!_Setting(cIVYRRenderSettings::kShowUpdateRegions))
        _ResetViewport();
    UseViewProjection();
    if (_Setting(cIVYRRenderSettings::kRenderDynamicView))
    {
        _RunHooks(kVYRRenderHookBeforeDynamic);
        _DrawDynamicView();
        _RunHooks(kVYRRenderHookAfterDynamic);
    }
    mContext.SetLighting(false);
    mContext.SetFog(false, nullptr, kVYRUnknownFogValue, kVYRUnknownFogValue);
    UseScreenMatrix();
    mContext.passCode = kPassOrdinary;
    mbFrameInProgress = false;
}

// Redraws the part that scrolling copied, one strip per call from left to right, so the cost is
// spread over several frames. With a strip of 100, a part from 0 to 250 takes three calls: 0 to
// 100, 100 to 200 and 200 to 250.
void cVYR3DRender::_ViewCleanupStep()
{
    if (!mbCleanupEnabled || !mbCleanupPending)
        return;
    // The first call after a scroll only starts the timer. Strips follow once the delay has
    // passed, and as the timer then runs on, the later ones come without a further wait.
    if (!mCleanupTimer.IsRunning())
    {
        mCleanupTimer.Start();
        return;
    }
    if (mCleanupTimer.GetElapsedTime() <= mCleanupDelay)
        return;
    const Sint32 strip[4] = {mCleanupRect[0], mCleanupRect[1],
                             std::min(mCleanupRect[0] + mCleanupStrip, mCleanupRect[2]),
                             mCleanupRect[3]};
    _RedrawRegion(strip, kPassCleanup);
    // Moving the left edge is the only record of progress. When it reaches the right edge the
    // cleanup is finished.
    mCleanupRect[0] = strip[2];
    if (mCleanupRect[0] >= mCleanupRect[2])
    {
        mbCleanupPending = false;
        mCleanupTimer.Stop();
    }
}

// Draws one frame and returns false only if another is still in progress. There are three ways to
// the static picture: restored from the store, drawn and then saved, or drawn directly when the
// store is off or cannot be restored. Dynamic objects follow in each case.
bool cVYR3DRender::Draw()
{
    // Scrolling gathered by DoMessage is used up here in one move and cleared whether or not the
    // copy worked. A successful ScrollView has drawn the frame already, so nothing is left to do.
    if (mPendingScroll[0] != 0 || mPendingScroll[1] != 0)
    {
        const bool scrolled = ScrollView(mPendingScroll[0], mPendingScroll[1]);
        mPendingScroll[0] = mPendingScroll[1] = 0;
        if (scrolled)
            return true;
    }
    if (mbFrameInProgress)
        return false;
    mbFrameInProgress = true;
    cIKWGDriver* driver = RenderDriver().driver;
    if (mpCamera)
        mpCamera->SetScreenOffset(
            static_cast<Float32>(mScreenOrigin[0] - mShakeOffset[0]) + mSubPixelOffset[0],
            static_cast<Float32>(mShakeOffset[1] + mScreenOrigin[1]) + mSubPixelOffset[1]);
    ++mFrameCounter;
    // Pending changes are worked through before anything is drawn, so the objects visited below
    // and the dirty regions match the registry's present state.
    if (mRegistry.GetChangeCount() != 0)
        mRegistry.ProcessRenderChanges();
    mContext.ResetAllTextureUnits();
    mContext.SetLighting(false);

    bool staticImage = false;
    // Restoring is tried only for a valid store and can still fail. The redraw rectangle is set to
    // the whole view just when the store is not tried.
    if (IsBackingStoreEnabled() && mbBackingStoreValid)
        staticImage = RestoreBackingStore();
    else
        _ResetViewport();
    if (!staticImage)
    {
        // Clear colour and depth are driver state, so they are sent once and again after
        // SetClearColour. With no driver the flag stays false.
        if (!mbClearStateApplied && driver)
        {
            driver->ClearColor(mClearColour[0], mClearColour[1], mClearColour[2], mClearColour[3]);
            driver->ClearDepth(mClearDepth);
            mbClearStateApplied = true;
        }
        // A background fixed to the screen is drawn here, before fog and lighting are switched on.
        // One anchored to the world waits until both are set, so that it is drawn under the same
        // state as the scene.
        if (!mbWorldAnchored)
            DrawBackground(IsBackingStoreEnabled() && !mbBackingStoreValid);
    }
    UseViewProjection();
    if (mbFogEnabled)
        mContext.SetFog(true, &mFogColour, mFogStart, mFogEnd);
    mContext.SetLighting(mbLightingEnabled);
    if (!staticImage && mbWorldAnchored)
    {
        if (mbClearToGrey && driver)
        {
            driver->ClearColor(0.6f, 0.6f, 0.7f, 1.0f);
            driver->Clear(kKWGDriverClearColor);
        }
        DrawBackground(IsBackingStoreEnabled() && !mbBackingStoreValid);
        UseViewProjection();
    }
    // The store is in use but holds no valid picture: the static view is drawn and then saved for
    // the following frames.
    if (IsBackingStoreEnabled() && !mbBackingStoreValid)
    {
        if (_Setting(cIVYRRenderSettings::kRenderStaticView))
        {
            _RunHooks(kVYRRenderHookBeforeStatic);
            _DrawStaticView();
            _RunHooks(kVYRRenderHookAfterStatic);
        }
        // The save stands between the static and the dynamic drawing, so that the store holds
        // static content alone. If it fails, the next frame draws the static view again.
        mbBackingStoreValid = SaveBackingStore(0, 0, mViewWidth, mViewHeight);
        // The whole static view was just drawn: queued regions are covered.
        mDirty.Clear();
        // From here staticImage means that the static picture is on the screen, even if saving it
        // failed. This keeps the block further down from drawing it a second time.
        staticImage = true;
    }
    else if (!staticImage)
    {
        mDirty.Clear();
    }
    if (staticImage)
    {
        if (mbCleanupPending && _Setting(cIVYRRenderSettings::kUseViewCleanup))
            _ViewCleanupStep();
        const Sint64 frame = mFrameCounter;
        // Regions are gathered for some frames so that neighbours can be handled together. With a
        // setting of 3 and an oldest region from frame 100, the flush comes at frame 104. A
        // current frame below the oldest also flushes, so a counter that has started over does not
        // hold regions back.
        if (!mDirty.IsEmpty() &&
            (frame > mDirty.GetOldestFrame() +
                         _SettingInt(cIVYRRenderSettings::kDirtyRectMergeFrames) ||
             frame < mDirty.GetOldestFrame()))
            FlushDirtyRegions();
    }
    mbFullRedrawPending = false;
    UseViewProjection();
    // Reached without a static picture when the store is off or could not be restored. The static
    // view is then drawn straight to the screen and not saved.
    if (!staticImage && _Setting(cIVYRRenderSettings::kRenderStaticView))
    {
        _RunHooks(kVYRRenderHookBeforeStatic);
        _DrawStaticView();
        _RunHooks(kVYRRenderHookAfterStatic);
    }
    if (_Setting(cIVYRRenderSettings::kRenderDynamicView))
    {
        _RunHooks(kVYRRenderHookBeforeDynamic);
        _DrawDynamicView();
        _RunHooks(kVYRRenderHookAfterDynamic);
    }
    mContext.SetLighting(false);
    mContext.SetFog(false, nullptr, kVYRUnknownFogValue, kVYRUnknownFogValue);
    UseScreenMatrix();
    // The offset for the next frame is worked out after this one is drawn, so restore, save and
    // camera used the same value throughout. The camera is updated below to match the new offset.
    if (_Setting(cIVYRRenderSettings::kUseScreenShake))
    {
        ComputeScreenShake();
        mShakeOffset[0] += _SettingInt(cIVYRRenderSettings::kViewOffsetX);
        mShakeOffset[1] += _SettingInt(cIVYRRenderSettings::kViewOffsetY);
    }
    else
    {
        mShakeOffset[0] = mShakeOffset[1] = 0;
    }
    if (mpCamera)
        mpCamera->SetScreenOffset(
            static_cast<Float32>(mScreenOrigin[0] - mShakeOffset[0]) + mSubPixelOffset[0],
            static_cast<Float32>(mShakeOffset[1] + mScreenOrigin[1]) + mSubPixelOffset[1]);
    mContext.passCode = kPassOrdinary;
    mbFrameInProgress = false;
    return true;
}

// Render objects.

bool cVYR3DRender::PrepareObjectChange(cIVYRModelDrawable* object)
{
    return mRegistry.PrepareObjectChange(object);
}

bool cVYR3DRender::AddRenderObject(cIVYRModelDrawable* object)
{
    return mRegistry.AddRenderObject(object);
}

bool cVYR3DRender::RemoveRenderObject(cIVYRModelDrawable* object)
{
    return mRegistry.RemoveRenderObject(object);
}

bool cVYR3DRender::MoveRenderObject(cIVYRModelDrawable* object)
{
    return mRegistry.MoveRenderObject(object);
}

bool cVYR3DRender::ChangeRenderObject(cIVYRModelDrawable* object, Uint32 what)
{
    return mRegistry.ChangeRenderObject(object, what);
}

// Hooks.

std::vector<cVYR3DRender::sHook>* cVYR3DRender::_HookList(Uint32 phase)
{
    // Maps a phase to its slot in mHooks. An unknown phase gives null, which AddRenderHook and
    // GetRenderHooks test for.
    switch (phase)
    {
        case kVYRRenderHookBeforeStatic:
            return &mHooks[0];
        case kVYRRenderHookAfterStatic:
            return &mHooks[1];
        case kVYRRenderHookBeforeDynamic:
            return &mHooks[2];
        case kVYRRenderHookAfterDynamic:
            return &mHooks[3];
        default:
            return nullptr;
    }
}

const std::vector<cVYR3DRender::sHook>* cVYR3DRender::_HookList(Uint32 phase) const
{
    return const_cast<cVYR3DRender*>(this)->_HookList(phase);
}

// Keeps each list in ascending order. A hook may be added to several phases, and the list holds a
// reference to it until it is removed.
bool cVYR3DRender::AddRenderHook(cIVYRRenderLayer* hook, Uint32 phase, Uint32 order)
{
    std::vector<sHook>* list = _HookList(phase);
    if (!list || !hook)
        return false;
    // Inserts before the first entry with a larger order, so equal orders keep the sequence in
    // which they were added: with 1, 5, 9 in the list, another 5 goes between 5 and 9.
    const auto at = std::find_if(list->begin(), list->end(),
                                 [order](const sHook& entry) { return entry.order > order; });
    list->insert(at, sHook{cKWRefPtr<cIVYRRenderLayer>(hook), order});
    // What a static hook draws is part of the saved picture, so the store has to be rebuilt to
    // include it. Dynamic hooks run in every frame and need no such step.
    if (phase == kVYRRenderHookBeforeStatic || phase == kVYRRenderHookAfterStatic)
        mbBackingStoreValid = false;
    return true;
}

// Takes the hook out of each phase it is in, one entry per phase, and lets go of it as the terrain
// view if it is that. Returns false when it was found nowhere.
bool cVYR3DRender::RemoveRenderHook(cIVYRRenderLayer* hook)
{
    bool removed = false;
    if (hook && hook == mpTerrainViewHook.get())
    {
        mpTerrainViewHook = nullptr;
        removed = true;
    }
    for (Uint32 phase : {kVYRRenderHookBeforeStatic, kVYRRenderHookAfterStatic,
                         kVYRRenderHookBeforeDynamic, kVYRRenderHookAfterDynamic})
    {
        std::vector<sHook>& list = *_HookList(phase);
        const auto at = std::find_if(list.begin(), list.end(),
                                     [hook](const sHook& entry) { return entry.hook == hook; });
        if (at == list.end())
            continue;
        list.erase(at);
        removed = true;
        if (phase == kVYRRenderHookBeforeStatic || phase == kVYRRenderHookAfterStatic)
            mbBackingStoreValid = false;
    }
    return removed;
}

bool cVYR3DRender::IsRenderHook(cIVYRRenderLayer* hook) const
{
    if (hook && hook == mpTerrainViewHook.get())
        return true;
    return std::any_of(std::begin(mHooks), std::end(mHooks),
                       [hook](const std::vector<sHook>& list)
                       {
                           return std::any_of(list.begin(), list.end(),
                                              [hook](const sHook& entry)
                                              { return entry.hook == hook; });
                       });
}

std::vector<cIVYRRenderLayer*> cVYR3DRender::GetRenderHooks(Uint32 phase) const
{
    // A separate list, so the caller can walk it while hooks are added or removed. The pointers
    // carry no reference of their own; _RunHooks takes one around each call.
    std::vector<cIVYRRenderLayer*> out;
    if (const std::vector<sHook>* list = _HookList(phase))
        for (const sHook& entry : *list)
            out.push_back(entry.hook);
    return out;
}

// Picking.

namespace
{

// Where a ray meets y = 0 ahead of its origin.
bool RenderRayToGround(const Float32 (&origin)[3], const Float32 (&direction)[3], Float32 (&out)[3])
{
    if (direction[1] == 0.0f)
        return false;
    // The ray's parameter at y = 0: from a height of 50 with a direction y of -0.5 it is 100.
    const Float32 t = -origin[1] / direction[1];
    // Written as a negated comparison so that NaN is refused too, along with points behind the
    // origin.
    if (!(t >= 0.0f) || !std::isfinite(t))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = origin[i] + direction[i] * t;
    out[1] = 0.0f;
    return true;
}

struct sRenderPickPoint
{
    Float32 p[3];
};

// Cuts the polyline where it crosses p[axis] = bound and moves what lies outside onto it.
void RenderClipPolyline(std::vector<sRenderPickPoint>& line, int axis, Float32 bound,
                        bool keepAbove)
{
    const auto inside = [&](const sRenderPickPoint& q)
    { return keepAbove ? q.p[axis] >= bound : q.p[axis] <= bound; };
    std::vector<sRenderPickPoint> out;
    for (size_t i = 0; i < line.size(); ++i)
    {
        // A point outside keeps its other two coordinates and is pushed onto the bound, so the
        // line runs along the border instead of ending there. For a bound of 0.01, the line from x
        // = -5 to 5 becomes the three points 0.01, 0.01 and 5, the middle one being the crossing.
        sRenderPickPoint q = line[i];
        if (!inside(q))
            q.p[axis] = bound;
        out.push_back(q);
        if (i + 1 < line.size() && inside(line[i]) != inside(line[i + 1]))
        {
            const sRenderPickPoint& a = line[i];
            const sRenderPickPoint& b = line[i + 1];
            // The two ends lie on different sides of the bound, so they differ on this axis and
            // the division has a non-zero divisor.
            const Float32 t = (bound - a.p[axis]) / (b.p[axis] - a.p[axis]);
            sRenderPickPoint crossing;
            for (int k = 0; k < 3; ++k)
                crossing.p[k] = a.p[k] + (b.p[k] - a.p[k]) * t;
            crossing.p[axis] = bound;
            out.push_back(crossing);
        }
    }
    line.swap(out);
}

} // namespace

// Gives the ray through a pixel with its direction scaled to length 1, so that lengths along it
// are world distances. It fails without a view projection, and for a direction that has no usable
// length.
bool cVYR3DRender::_ScreenPickRay(Sint32 x, Sint32 y, Float32 (&origin)[3],
                                  Float32 (&direction)[3]) const
{
    if (!mpViewProjection)
        return false;
    Vec3 o;
    Vec3 d;
    if (!mViewTransform.GetPickRay(x, y, o, d))
        return false;
    const Float32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    origin[0] = o.x;
    origin[1] = o.y;
    origin[2] = o.z;
    direction[0] = d.x / length;
    direction[1] = d.y / length;
    direction[2] = d.z / length;
    return true;
}

bool cVYR3DRender::PickTerrainAtScreen(Sint32 x, Sint32 y, Float32 (&out)[3],
                                       bool groundPlaneFallback, Sint32 option)
{
    Float32 o[3];
    Float32 d[3];
    if (!mpTerrainViewHook || !_ScreenPickRay(x, y, o, d))
        return false;
    return PickTerrainAlongRay(o, d, out, groundPlaneFallback, option);
}

// Tries the terrain view first with the ray as given, then with its origin raised, and last, if
// allowed, the plane at altitude 0. The direction need not have length 1; PickGroundAlongRay
// passes whole line pieces.
bool cVYR3DRender::PickTerrainAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                                       Float32 (&out)[3], bool groundPlaneFallback, Sint32 option)
{
    if (!mpTerrainViewHook)
        return false;
    // The terrain view's own ray test takes the option; other hooks answer with their own.
    cKWRefPtr<cITRNTerrainView> terrainView;
    mpTerrainViewHook->QueryInterface(kTRNTerrainViewIID, terrainView.AsPPVoid());
    const auto pick = [&](const Float32(&from)[3])
    {
        return terrainView ? terrainView->Pick(from, direction, 0, out, option != 0)
                           : mpTerrainViewHook->Pick(from, direction, 0, out);
    };
    if (pick(origin))
        return true;
    // An origin slightly under the surface can miss it from below. Starting 4 units higher with
    // the same direction gives such a ray a second chance.
    const Float32 raised[3] = {origin[0], origin[1] + 4.0f, origin[2]};
    if (pick(raised))
        return true;
    return groundPlaneFallback && RenderRayToGround(origin, direction, out);
}

bool cVYR3DRender::PickGroundAtScreen(Sint32 x, Sint32 y, Float32 (&out)[3], Sint32 option)
{
    Float32 o[3];
    Float32 d[3];
    if (!mpTerrainViewHook || !_ScreenPickRay(x, y, o, d))
        return false;
    return PickGroundAlongRay(o, d, out, option);
}

// Finds a ground point even when the ray misses the terrain by passing over the city's border. The
// ray down to altitude 0 is bent along the border planes and each piece is tested in turn, so a
// pixel outside the city yields a point at its edge.
bool cVYR3DRender::PickGroundAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                                      Float32 (&out)[3], Sint32 option)
{
    if (!mpTerrain)
        return false;
    const Float32 sizeX = 16.0f * static_cast<Float32>(mpTerrain->GetCellCountX());
    const Float32 sizeZ = 16.0f * static_cast<Float32>(mpTerrain->GetCellCountZ());
    // The bounds are drawn in by 0.01 on each side, so a city must be wider than 0.02 for the
    // lower bound to stay below the upper one.
    if (!(sizeX > 0.02f) || !(sizeZ > 0.02f))
        return false;
    if (PickTerrainAlongRay(origin, direction, out, false, option))
        return true;
    // A ray that runs level or upwards does not come down to altitude 0, and the divisions by
    // direction[1] rely on it being clearly negative.
    if (direction[1] > -0.00001f)
        return false;
    const Float32 t = -origin[1] / direction[1];
    std::vector<sRenderPickPoint> line(2);
    for (int i = 0; i < 3; ++i)
    {
        line[0].p[i] = origin[i];
        line[1].p[i] = origin[i] + direction[i] * t;
    }
    // Each cut works on the result of the one before, so the line may grow by a point at each
    // crossing. For 64 cells the bounds on an axis are 0.01 and 1023.99.
    RenderClipPolyline(line, 0, 0.01f, true);
    RenderClipPolyline(line, 2, 0.01f, true);
    RenderClipPolyline(line, 0, sizeX - 0.01f, false);
    RenderClipPolyline(line, 2, sizeZ - 0.01f, false);
    bool found = false;
    for (size_t i = 0; i + 1 < line.size() && !found; ++i)
    {
        const sRenderPickPoint& start = line[i];
        const sRenderPickPoint& end = line[i + 1];
        const Float32 piece[3] = {end.p[0] - start.p[0], end.p[1] - start.p[1],
                                  end.p[2] - start.p[2]};
        // The last piece ends at altitude 0, so it alone may fall back to the ground plane.
        // Earlier pieces must hit the terrain itself.
        if (i + 2 == line.size())
        {
            found = PickTerrainAlongRay(start.p, piece, out, true, option);
            break;
        }
        if (PickTerrainAlongRay(start.p, piece, out, false, option))
        {
            // The terrain test follows a ray past the end of the piece, so a hit is kept only if
            // it does not lie beyond that end. For a piece from x = 0 to 10, a hit at 12 gives (12
            // - 10) * 10 = 20 and is refused.
            const Float32 beyond = (out[0] - end.p[0]) * piece[0] + (out[1] - end.p[1]) * piece[1] +
                                   (out[2] - end.p[2]) * piece[2];
            found = beyond <= 0.0f;
        }
    }
    if (found)
    {
        // Back onto the first ray, so the point stays under the pixel.
        const Float32 along = (out[1] - origin[1]) / direction[1];
        out[0] = origin[0] + direction[0] * along;
        out[2] = origin[2] + direction[2] * along;
    }
    return found;
}

// Distance at which the terrain blocks the ray, used as the limit when picking objects. A miss
// gives the largest float, which leaves objects at any distance in play. The second try from 4
// units higher measures from the raised origin.
Float32 cVYR3DRender::_DistanceToTerrain(const Float32 (&origin)[3], const Float32 (&direction)[3])
{
    if (!mpTerrainViewHook)
        return std::numeric_limits<Float32>::max();
    const auto distance = [](const Float32(&from)[3], const Float32(&to)[3])
    {
        const Float32 d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    };
    Float32 hit[3];
    if (mpTerrainViewHook->Pick(origin, direction, 0, hit))
        return distance(origin, hit);
    const Float32 raised[3] = {origin[0], origin[1] + 4.0f, origin[2]};
    if (mpTerrainViewHook->Pick(raised, direction, 0, hit))
        return distance(raised, hit);
    return std::numeric_limits<Float32>::max();
}

// Tests the objects near a pixel against the ray and returns one in out with a reference. out is
// emptied first, so it is null whenever the answer is false.
bool cVYR3DRender::PickObjectAlongRay(Sint32 x, Sint32 y, const Float32 (&origin)[3],
                                      const Float32 (&direction)[3], cIVYROccupantFilter* filter,
                                      cKWRefPtr<cIVYRModelDrawable>& out)
{
    out = nullptr;
    Float32 rect[4];
    mRegistry.GetPointPlaneRect(x, y, rect);
    // References are taken during the visit and the hit tests run afterwards, so a test that
    // changes the registry does not disturb the walk or lose a candidate.
    std::vector<cKWRefPtr<cIVYRModelDrawable>> candidates;
    mRegistry.VisitRecords(rect, false,
                           [&candidates](cVYRRenderRecord& record)
                           {
                               if (record.object)
                                   candidates.emplace_back(record.object);
                           });
    cVYRRayHitQuery query;
    std::copy(std::begin(origin), std::end(origin), query.origin);
    std::copy(std::begin(direction), std::end(direction), query.direction);
    query.pixelX = x;
    query.pixelY = y;
    query.view = &mViewTransform;
    query.filter = filter;
    // Starts with the distance to the terrain, so the query carries the limit behind which the
    // ground hides an object.
    query.maxDistance = _DistanceToTerrain(origin, direction);
    for (const cKWRefPtr<cIVYRModelDrawable>& candidate : candidates)
    {
        // With a filter, an object counts only if it belongs to an occupant that the filter
        // includes. Objects without an owner, or with an owner of another kind, are passed over.
        if (filter)
        {
            cKWRefPtr<cIVYROccupant> occupant;
            cIKWUnknown* owner = candidate->GetAssociatedObject();
            if (!owner || !owner->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) ||
                !filter->IsOccupantIncluded(occupant))
                continue;
        }
        // All candidates share one query and a later hit replaces an earlier one, so the last
        // object to answer true is the one returned.
        if (candidate->HitTest(query))
            out = candidate;
    }
    return out != nullptr;
}

bool cVYR3DRender::PickObjectAtScreen(Sint32 x, Sint32 y, cIVYROccupantFilter* filter,
                                      cKWRefPtr<cIVYRModelDrawable>& out)
{
    out = nullptr;
    Float32 o[3];
    Float32 d[3];
    if (!_ScreenPickRay(x, y, o, d))
        return false;
    return PickObjectAlongRay(x, y, o, d, filter, out);
}

bool cVYR3DRender::ProjectRecordBox(const cVYRRenderRecord& record, Sint32 mode) const
{
    const Vec3 min{record.box[0], record.box[1], record.box[2]};
    const Vec3 max{record.box[3], record.box[4], record.box[5]};
    // Mode 2 tests against the whole view; any other mode tests against the redraw rectangle.
    return mode == 2 ? mViewTransform.IsBoxVisible(min, max)
                     : mViewTransform.IsBoxVisibleInRedrawRect(min, max);
}

bool cVYR3DRender::ProjectObjectBox(cIVYRModelDrawable* object, Sint32 mode) const
{
    if (!object)
        return false;
    cVYRRenderRecord record;
    object->GetWorldBounds(record.box);
    return ProjectRecordBox(record, mode);
}

void cVYR3DRender::SetTerrain(cITRNTerrain* terrain)
{
    mpTerrain = terrain;
}

// Takes over the size of the loaded city, then its terrain and the terrain's view. The order
// matters: UpdateViewFocus at the end picks on the terrain view and limits its box to the new
// world size. Without a city nothing changes.
void cVYR3DRender::_OnPostCityInit()
{
    cIVYRApp* app = VYRRenderApp();
    cIVYRCity* city = app ? app->GetCity() : nullptr;
    if (!city)
        return;
    mWorldExtent[0] = city->GetCityWidth();
    mWorldExtent[1] = city->GetCityDepth();
    mViewTransform.worldSizeX = mWorldExtent[0];
    mViewTransform.worldSizeZ = mWorldExtent[1];
    // A terrain set beforehand through SetTerrain is kept, and OnPostCityInit is called just for
    // one fetched here.
    if (!mpTerrain)
    {
        cKWRefPtr<cITRNTerrain> terrain;
        if (cIVYRCitySubsystem* subsystem = city->GetTerrain())
            subsystem->QueryInterface(kTRNTerrainIID, terrain.AsPPVoid());
        if (terrain)
        {
            SetTerrain(terrain);
            terrain->OnPostCityInit();
        }
    }
    if (!mpTerrainViewHook && mpTerrain)
        if (cIKWUnknown* view = mpTerrain->GetViewInterface())
            view->QueryInterface(kVYRRenderLayerIID, mpTerrainViewHook.AsPPVoid());
    if (auto* lighting = dynamic_cast<cVYRLightingManager*>(mpSceneLighting.get()))
        lighting->SetTerrain(mpTerrain.get());
    UpdateViewFocus();
}

// Redraws the part of the terrain named in the message. Each data word packs two 16-bit values,
// the first corner in the high half: 0x00030007 with a cell size of 16 gives 48 and 112. Heights
// are used unscaled. The caller has checked mpTerrain.
void cVYR3DRender::_RedisplayTerrain(const cIKWMessage& message)
{
    const auto high = [](Uint32 word) { return static_cast<Float32>(word >> 16); };
    const auto low = [](Uint32 word) { return static_cast<Float32>(word & 0xffff); };
    const Uint32 xs = message.GetData(1);
    const Uint32 zs = message.GetData(2);
    const Uint32 heights = message.GetData(3);
    const Uint32 kind = message.GetData(4);
    const Float32 s = mpTerrain->GetCellSize();
    const Float32 box[6] = {high(xs) * s, high(heights), high(zs) * s,
                            low(xs) * s,  low(heights),  low(zs) * s};
    InvalidateWorldBox(3, box, nullptr, kind >= 1 && kind <= 3 ? 8 : 0);
}

// Finds the ground point the view looks at and a box around it, for lighting, shake and other
// users of the transform. Five pixels around the centre are picked and the hits averaged, so a
// single hill or gap has less weight.
void cVYR3DRender::UpdateViewFocus()
{
    const Sint32 cx = mViewWidth / 2;
    const Sint32 cy = mViewHeight / 2;
    const Sint32 probes[5][2] = {
        {cx, cy}, {cx + 100, cy}, {cx, cy + 100}, {cx - 100, cy}, {cx, cy - 100}};
    Float32 sum[3] = {0.0f, 0.0f, 0.0f};
    int hits = 0;
    for (const auto& probe : probes)
    {
        Float32 point[3];
        if (!PickTerrainAtScreen(probe[0], probe[1], point, true, 0))
            continue;
        for (int i = 0; i < 3; ++i)
            sum[i] += point[i];
        ++hits;
    }
    Vec3& focus = mViewTransform.focusCentre;
    Float32 radius = 1.0f;
    if (hits > 0)
    {
        focus = {sum[0] / hits, sum[1] / hits, sum[2] / hits};
        // The radius reaches to the ground under the bottom right corner, taking the larger of the
        // distances in x and z. If that corner has no ground it stays 0 and the box is widened
        // below.
        radius = 0.0f;
        Float32 corner[3];
        if (PickTerrainAtScreen(mViewWidth, mViewHeight, corner, true, 0))
            radius = std::max(std::fabs(corner[2] - focus.z), std::fabs(corner[0] - focus.x));
    }
    else if (mpTerrain)
    {
        // The view shows no terrain point: the height sample nearest the centre pixel.
        const Uint32 cellsX = mpTerrain->GetCellCountX();
        const Uint32 cellsZ = mpTerrain->GetCellCountZ();
        Float32 nearest = std::numeric_limits<Float32>::max();
        bool found = false;
        // Vertices outnumber cells by one on each axis, hence the inclusive end. Looking at each
        // fourth one is enough for a rough centre and costs a sixteenth of the full grid.
        for (Uint32 iz = 0; iz <= cellsZ; iz += 4)
        {
            for (Uint32 ix = 0; ix <= cellsX; ix += 4)
            {
                const Vec3 sample{16.0f * static_cast<Float32>(ix),
                                  mpTerrain->GetVertexAltitude(ix, iz),
                                  16.0f * static_cast<Float32>(iz)};
                Vec3 p = sample;
                mViewTransform.ProjectToScreen(p);
                if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<Float32>(mViewWidth) &&
                      p.y < static_cast<Float32>(mViewHeight)))
                    continue;
                const Float32 dx = p.x - static_cast<Float32>(cx);
                const Float32 dy = p.y - static_cast<Float32>(cy);
                if (dx * dx + dy * dy < nearest)
                {
                    nearest = dx * dx + dy * dy;
                    focus = sample;
                    found = true;
                }
            }
        }
        // Half of a span that doubles with each zoom step: at zoom 3 it is (16 << 3) / 2 = 64. If
        // no sample lies on screen, the old centre and the radius of 1 remain.
        if (found)
            radius = static_cast<Float32>(16 << std::clamp(mContext.zoom, 0, 5)) / 2.0f;
    }
    // Stored as low x, low z, high x, high z. A side without extent is widened to 1 unit first,
    // then everything is limited to the world. The inner std::max keeps the upper limit from
    // falling below 0, which std::clamp does not permit.
    Float32 box[4] = {focus.x - radius, focus.z - radius, focus.x + radius, focus.z + radius};
    for (int axis = 0; axis < 2; ++axis)
        if (!(box[axis + 2] > box[axis]))
            box[axis + 2] = box[axis] + 1.0f;
    const Float32 extent[2] = {mViewTransform.worldSizeX, mViewTransform.worldSizeZ};
    for (int i = 0; i < 4; ++i)
        box[i] = std::clamp(box[i], 0.0f, std::max(extent[i % 2], 0.0f));
    mViewTransform.focusRadius = radius;
    std::copy(std::begin(box), std::end(box), mViewTransform.focusBox);
}

// Camera forwards.

bool cVYR3DRender::SetZoom(Sint32 zoom)
{
    return mpCamera && mpCamera->SetZoom(static_cast<Float32>(zoom));
}

bool cVYR3DRender::ZoomIn()
{
    return mpCamera && mpCamera->ZoomIn();
}

bool cVYR3DRender::ZoomOut()
{
    return mpCamera && mpCamera->ZoomOut();
}

bool cVYR3DRender::SetRotation(Sint32 rotation)
{
    return mpCamera && mpCamera->SetRotation(rotation);
}

bool cVYR3DRender::RotateNext()
{
    return mpCamera && mpCamera->RotateNext();
}

bool cVYR3DRender::RotatePrevious()
{
    return mpCamera && mpCamera->RotatePrevious();
}

bool cVYR3DRender::SetZoomAndRotation(Sint32 zoom, Sint32 rotation)
{
    return mpCamera && mpCamera->SetZoomAndRotation(zoom, rotation);
}

// Screen shake.

Uint32 cVYR3DRender::AddScreenShake(const cVYRScreenShakeParams& params,
                                    const Float32 (*position)[3])
{
    // Shake times are measured on one timer that starts with the first shake. While others are
    // running it must not be started again, or their recorded times would no longer fit.
    if (mShakes.IsEmpty())
        mShakeTimer.Start();
    Float32 ground[2] = {0, 0};
    // Only x and z are passed on, as the shake's source is a place on the ground. Without a
    // position the shake gets null instead of the point (0, 0).
    if (position)
    {
        ground[0] = (*position)[0];
        ground[1] = (*position)[2];
    }
    return mShakes.Add(params, position ? &ground : nullptr, mShakeTimer.GetElapsedTimeFloat());
}

Uint32 cVYR3DRender::StartScreenShake(Float32 strength, Float32 duration)
{
    if (mShakes.IsEmpty())
        mShakeTimer.Start();
    return mShakes.Start(strength, duration, mShakeTimer.GetElapsedTimeFloat());
}

void cVYR3DRender::StopScreenShake(Uint32 identifier)
{
    mShakes.Stop(identifier, mShakeTimer.GetElapsedTimeFloat());
}

void cVYR3DRender::GetScreenShakeOffset(Float32& x, Float32& y) const
{
    x = static_cast<Float32>(mShakeOffset[0]);
    y = static_cast<Float32>(mShakeOffset[1]);
}

// Works out the offset in pixels from the running shakes. The view's focus centre stands for the
// viewer's place, so UpdateViewFocus has to keep it current; without a camera one pixel counts as
// one world unit.
void cVYR3DRender::ComputeScreenShake()
{
    const Float32 worldPerPixel = mpCamera ? mpCamera->worldPerPixel : 1.0f;
    mShakes.Compute(mShakeTimer.GetElapsedTimeFloat(), mViewTransform.focusCentre.x,
                    mViewTransform.focusCentre.z, worldPerPixel, mContext.zoom, mShakeOffset[0],
                    mShakeOffset[1]);
}

// Screen drawing.

void cVYR3DRender::SetClearColour(const Float32 (&rgba)[4])
{
    std::copy(std::begin(rgba), std::end(rgba), mClearColour);
    // Makes the next frame that clears send the new colour to the driver. The picture already
    // saved is not invalidated here.
    mbClearStateApplied = false;
}

void cVYR3DRender::GetClearColour(Float32 (&rgba)[4]) const
{
    std::copy(std::begin(mClearColour), std::end(mClearColour), rgba);
}

void cVYR3DRender::SetSubPixelOffset(Float32 x, Float32 y)
{
    mSubPixelOffset[0] = x;
    mSubPixelOffset[1] = y;
}

// Clears with a colour of the caller's choosing, with or without depth. The write masks are
// switched on first, since a clear obeys them.
void cVYR3DRender::ClearScreen(Float32 r, Float32 g, Float32 b, bool depthToo)
{
    cIKWGDriver* driver = RenderDriver().driver;
    if (!driver)
        return;
    driver->ClearColor(r, g, b, 0.0f);
    mContext.SetColourWrite(true);
    if (depthToo)
    {
        mContext.SetDepthWrite(true);
        driver->ClearDepth(mClearDepth);
        driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    }
    else
    {
        driver->Clear(kKWGDriverClearColor);
    }
    // Puts the view's own clear colour back, because mbClearStateApplied still says that the
    // driver has it.
    driver->ClearColor(mClearColour[0], mClearColour[1], mClearColour[2], mClearColour[3]);
}

Float32 cVYR3DRender::_ScreenProjectionRow(Sint32 row) const
{
    // Rectangles count rows from the top; the screen projection's y runs up from the bottom.
    return static_cast<Float32>(mViewHeight - row);
}

// Overwrites a rectangle with a flat colour, with depth, or with both, chosen by the two write
// flags. It leaves the screen projection selected and its own depth and write states set, so the
// caller has to set what it needs afterwards.
void cVYR3DRender::FillScreenRect(const Sint32 (&rect)[4], const Float32 (&rgba)[4],
                                  bool depthWrite, bool colourWrite)
{
    if (!RenderDriver().driver)
        return;
    struct sVertex
    {
        Float32 x, y, z;
        Uint32 colour;
    };
    const Uint32 colour = colourWrite ? RenderPackColour(rgba) : kRenderFillDefaultColour;
    const Float32 l = static_cast<Float32>(rect[0]);
    const Float32 t = _ScreenProjectionRow(rect[1]);
    const Float32 r = static_cast<Float32>(rect[2]);
    const Float32 b = _ScreenProjectionRow(rect[3]);
    const sVertex quad[4] = {{l, t, kRenderFillDepth, colour},
                             {l, b, kRenderFillDepth, colour},
                             {r, t, kRenderFillDepth, colour},
                             {r, b, kRenderFillDepth, colour}};
    UseScreenProjection();
    mContext.SetTexturing(false, 0);
    // A fill replaces what lies there. An alpha test or a blend left on by what was drawn before
    // (a strip's models) would drop or fade the clear colour's transparent pixels and keep the
    // old ones, which the saved image then carries along.
    mContext.SetAlphaTest(false);
    mContext.SetBlending(false);
    mContext.SetDepthTest(true);
    mContext.SetDepthFunc(kKWGDriverCompare_Always);
    mContext.SetDepthWrite(depthWrite);
    mContext.SetColourWrite(colourWrite);
    mContext.FetchViewTransform();
    mContext.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kRenderColourVertexFormat, 4, quad);
}

// Draws a texture over a screen rectangle at the given depth, where nothing nearer is already
// drawn. With enable off it writes no colour, so together with depthWrite it marks depth alone.
// Alpha test and blending stay as the caller left them.
void cVYR3DRender::DrawScreenQuad(const Sint32 (&rect)[4], Uint32 texture, Float32 depth,
                                  bool depthWrite, bool enable)
{
    if (!RenderDriver().driver)
        return;
    struct sVertex
    {
        Float32 x, y, z, u, v;
    };
    const Float32 l = static_cast<Float32>(rect[0]);
    const Float32 t = _ScreenProjectionRow(rect[1]);
    const Float32 r = static_cast<Float32>(rect[2]);
    const Float32 b = _ScreenProjectionRow(rect[3]);
    const sVertex quad[4] = {
        {l, t, -depth, 0, 0}, {l, b, -depth, 0, 1}, {r, t, -depth, 1, 0}, {r, b, -depth, 1, 1}};
    UseScreenProjection();
    mContext.SetTexturing(enable, 0);
    mContext.SetColourWrite(enable);
    mContext.SetDepthTest(true);
    mContext.SetDepthFunc(kKWGDriverCompare_LessOrEqual);
    mContext.SetDepthWrite(depthWrite);
    mContext.BindTexture(texture, 0);
    mContext.FetchViewTransform();
    mContext.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kRenderTexturedVertexFormat, 4, quad);
}

// Takes over the texture: it is deleted when another background replaces it or at Shutdown.
// Passing the texture already in use changes just the anchoring, since deleting it first would
// destroy the one being set.
bool cVYR3DRender::SetBackgroundTexture(Uint32 texture, Uint32 width, Uint32 height,
                                        bool worldAnchored)
{
    mbWorldAnchored = worldAnchored;
    if (texture == mBackgroundTexture)
        return true;
    mpBackgroundImage = nullptr;
    VYRDeleteTexture(RenderDriver().driver.get(), mBackgroundTexture);
    mBackgroundTexture = texture;
    mBackgroundWidth = width;
    mBackgroundHeight = height;
    return true;
}

// Makes a texture from the image and keeps the image as well, so the texture can be made again
// after the driver loses it. Null removes the background. The image already shown keeps its
// texture and only its anchoring is updated.
bool cVYR3DRender::SetBackgroundImage(cIKWBitmap* image, bool worldAnchored)
{
    mbWorldAnchored = worldAnchored;
    if (image && image == mpBackgroundImage.get() && mBackgroundTexture != 0)
        return true;
    mpBackgroundImage = nullptr;
    VYRDeleteTexture(RenderDriver().driver.get(), mBackgroundTexture);
    mBackgroundTexture = 0;
    mBackgroundWidth = 0;
    mBackgroundHeight = 0;
    if (!image)
        return true;
    Uint32 texture = 0;
    // The old background is gone by this point, so a failure leaves the view with none and it
    // falls back to the clear colour.
    if (!VYRCreateTextureFromBitmap(image, RenderDriver().driver.get(), texture, false))
        return false;
    mpBackgroundImage = image;
    mBackgroundTexture = texture;
    mBackgroundWidth = image->GetWidth();
    mBackgroundHeight = image->GetHeight();
    return true;
}

// The pointer is borrowed: no reference is added for the caller. It is null when the background
// was set as a bare texture.
cIKWBitmap* cVYR3DRender::GetBackground(bool& worldAnchored) const
{
    worldAnchored = mbWorldAnchored;
    return mpBackgroundImage.get();
}

bool cVYR3DRender::IsBackingStoreEnabled() const
{
    return RenderDriver().backingStoreEnabled;
}

// The flag is shared by all renderers on this driver. A request to enable is turned down when
// there are no regions to save into.
void cVYR3DRender::SetBackingStoreEnabled(bool on)
{
    RenderDriver().backingStoreEnabled = on && HasBackingRegions();
}

// Other code may have changed the driver's matrices and textures, so the projection is loaded
// again even though the mode has not changed, and the texture units are reset.
bool cVYR3DRender::EndExternalDrawing()
{
    mbExternalDrawing = false;
    if (mpCamera)
        mpCamera->UpdateView(5);
    _ReapplyProjection(mProjectionMode);
    mContext.ResetAllTextureUnits();
    return true;
}

// Fog is part of the saved static picture, so a change needs a full redraw. An unchanged value
// returns first and spares that cost.
void cVYR3DRender::SetFogEnabled(bool on)
{
    if (on == mbFogEnabled)
        return;
    mbFogEnabled = on;
    RedrawAll();
}

void cVYR3DRender::SetLightingEnabled(bool on)
{
    if (on == mbLightingEnabled)
        return;
    mbLightingEnabled = on;
    RedrawAll();
}

void cVYR3DRender::FormatStatistics(cIKWString& out) const
{
    cPXString text;
    // Takes slots 0 to 6 of mStatistics, and FormatModelStatistics takes 7 to 16. The labels are
    // tied to the slots by position alone, so both must be changed together.
    text.Sprintf("SPS:%.1f BST:%u BRT:%u VCT:%u PrVDT:%u TeDT:%u PoVDT:%u ToDT:%u",
                 static_cast<double>(mStatisticsRate), mStatistics[0], mStatistics[1],
                 mStatistics[2], mStatistics[3], mStatistics[4], mStatistics[5], mStatistics[6]);
    out.Assign(text);
}

void cVYR3DRender::FormatModelStatistics(cIKWString& out) const
{
    cPXString text;
    text.Sprintf("QGT:%u MST:%u MTC:%u, MC1:%u MDC:%u AIT:%u AMT:%u ART:%u TPT%u MPT:%u",
                 mStatistics[7], mStatistics[8], mStatistics[9], mStatistics[10], mStatistics[11],
                 mStatistics[12], mStatistics[13], mStatistics[14], mStatistics[15],
                 mStatistics[16]);
    out.Assign(text);
}

// Messages.

void cVYR3DRender::_ReloadHighlightColours()
{
    cKWRefPtr<cIKWPersistResourceManager> resources;
    if (!GetResourceManagerService(resources) || !resources)
        return;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources->GetResource(kRenderHighlightKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    std::vector<Float32> values;
    // The colours sit in consecutive properties, from the base id to base + 10. A missing
    // property, or one without exactly four floats, is skipped and leaves that palette entry as it
    // was.
    for (Uint32 i = 0; i < kRenderHighlightCount; ++i)
    {
        values.clear();
        if (!GetPropertyFloat32Array(exemplar->GetPropertySet(), kRenderHighlightProperty + i,
                                     values) ||
            values.size() != 4)
            continue;
        mContext.SetPaletteColour(i, {values[0], values[1], values[2], values[3]});
    }
}

// Takes up a change of zoom and rotation, each pair being {zoom, rotation}. It is called for two
// messages: with zoomStep off it handles the rotation, with zoomStep on the zoom. Missing pairs
// are ignored.
void cVYR3DRender::_OnZoomRotation(const Sint32* oldPair, const Sint32* newPair, bool zoomStep)
{
    if (!oldPair || !newPair)
        return;
    mContext.zoom = mViewTransform.zoomIndex;
    mContext.zoomValue = mViewTransform.zoom;
    mContext.rotation = mViewTransform.rotation;
    if (!zoomStep)
    {
        if (oldPair[1] != newPair[1])
        {
            // Both pairs use the old zoom, because the zoom is dealt with separately in the other
            // step.
            mRegistry.Rebuild(oldPair[0], oldPair[1], oldPair[0], newPair[1]);
            RedrawAll();
        }
        return;
    }
    // Scrolling gathered so far was measured in pixels of the old view and would move the new one
    // by the wrong amount.
    mPendingScroll[0] = mPendingScroll[1] = 0;
    if (oldPair[0] != newPair[0])
    {
        mRegistry.SetZoom(newPair[0]);
        // Old and new side both carry the new rotation here, so this rebuild accounts for the zoom
        // alone. Which objects count as static may depend on the zoom, so that is judged again
        // afterwards.
        mRegistry.Rebuild(oldPair[0], newPair[1], newPair[0], newPair[1]);
        mRegistry.ReevaluateStatic();
        // The store is used below a zoom limit: with a setting of 5, zooms 0 to 4 ask for it.
        // Without settings it is switched off.
        SetBackingStoreEnabled(
            mpSettings &&
            newPair[0] < mpSettings->GetInt(cIVYRRenderSettings::kBackingStoreMaxZoomAll));
        RedrawAll();
    }
    if (oldPair[1] != newPair[1] && mRegistry.GetChangeCount() != 0)
        mRegistry.ProcessRenderChanges();
}

bool cVYR3DRender::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kRenderRestoreComplete:
        case kVYRMessagePostViewRefresh:
            RedrawAll();
            break;
        case kVYRMessageViewZRChange2:
            _OnZoomRotation(message->GetDataAs<const Sint32>(1),
                            message->GetDataAs<const Sint32>(2), false);
            break;
        case kVYRMessageViewZRChange3:
            _OnZoomRotation(message->GetDataAs<const Sint32>(1),
                            message->GetDataAs<const Sint32>(2), true);
            break;
        case kVYRMessageViewTChange3:
            if (mpCamera)
            {
                Float32 now[2];
                mpCamera->GetPixelPosition(now);
                Float32 before[2];
                mpCamera->GetPreviousPixelPosition(before);
                for (int i = 0; i < 2; ++i)
                {
                    // Positions are rounded to whole pixels because the saved picture can be moved
                    // only by whole pixels: from 90.2 to 100.6 gives 10. Steps add up until the
                    // next Draw, so several moves cause one scroll. Values that are not finite or
                    // too large for the conversion are left out.
                    const Float32 step = std::round(now[i] - before[i]);
                    if (std::isfinite(step) && std::fabs(step) < 1.0e9f)
                        mPendingScroll[i] += static_cast<Sint32>(step);
                }
            }
            break;
        case kVYRMessageCameraUpdated:
            if (mpTerrain)
                UpdateViewFocus();
            break;
        case kVYRMessageRedisplayTerrain:
            if (mpTerrain && mpTerrain->IsInitialized())
                _RedisplayTerrain(*message);
            break;
        case kRenderExemplarsReloaded:
            _ReloadHighlightColours();
            break;
        case kVYRMessageRenderSettingsChanged:
            _ReadPartialCopies();
            // Settings can change the zoom limit as well as the permission for partial copies, so
            // both are worked out again.
            SetBackingStoreEnabled(
                mpSettings &&
                mContext.zoom < mpSettings->GetInt(cIVYRRenderSettings::kBackingStoreMaxZoomAll));
            break;
        case kVYRMessagePostCityInit:
            _OnPostCityInit();
            break;
        case kPGLMessage_RestoreTextures:
            // The driver lost its textures: the picture's is made afresh.
            if (mpBackgroundImage && mBackgroundTexture != 0)
            {
                // A reference is held here because clearing the background drops the member's. It
                // is cleared first since SetBackgroundImage keeps the existing texture when given
                // the same image again.
                const cKWRefPtr<cIKWBitmap> image = mpBackgroundImage;
                const bool anchored = mbWorldAnchored;
                SetBackgroundImage(nullptr, false);
                SetBackgroundImage(image.get(), anchored);
            }
            break;
        default:
            break;
    }
    return true;
}

// The record.

bool cVYR3DRender::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in exactly this order and accepts this version alone, so any change to
    // the layout needs a new version number.
    stream.WriteUint16(kRenderRecordVersion);
    stream.WriteSint32(mViewWidth);
    stream.WriteSint32(mViewHeight);
    for (Sint32 value : mViewRect)
        stream.WriteSint32(value);
    VYRWriteObjectRef(stream,
                      mpCamera ? static_cast<cIKWSerializableObject*>(mpCamera.get()) : nullptr);
    stream.WriteUint32(mProjectionSerials[0]);
    stream.WriteUint32(mProjectionSerials[1]);
    stream.WriteSint32(mProjectionMode);
    return stream.IsOK();
}

// Everything is read into local variables and checked before a member is touched, so a short
// stream, another version or an impossible size leaves the renderer as it was.
bool cVYR3DRender::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kRenderRecordVersion)
        return false;
    Sint32 size[2] = {0, 0};
    Sint32 rect[4] = {0, 0, 0, 0};
    stream.ReadSint32(&size[0]);
    stream.ReadSint32(&size[1]);
    for (Sint32& value : rect)
        stream.ReadSint32(&value);
    cKWRefPtr<cIKWSerializableObject> camera;
    // The cast further down relies on this class id: the object is asked for as a camera control
    // and comes back as its serializable interface. No camera in the record gives null, which
    // SetCameraControl accepts.
    VYRReadObjectRef(stream, kVYRCameraControlCID, camera.AsPPVoid(), false);
    Uint32 serials[2] = {0, 0};
    Sint32 mode = 0;
    stream.ReadUint32(&serials[0]);
    stream.ReadUint32(&serials[1]);
    stream.ReadSint32(&mode);
    if (!stream.IsOK())
        return false;
    // Sizes and the rectangle size the screen projection and the backing regions.
    if (size[0] < 0 || size[1] < 0 || rect[2] < rect[0] || rect[3] < rect[1])
        return false;
    mViewWidth = size[0];
    mViewHeight = size[1];
    std::copy(std::begin(rect), std::end(rect), mViewRect);
    SetCameraControl(static_cast<cVYRCameraControl*>(camera.get()));
    mProjectionSerials[0] = serials[0];
    mProjectionSerials[1] = serials[1];
    // Only the modes 0 to 3 are known; any other number becomes 0, so the next choice of
    // projection loads it.
    mProjectionMode = mode >= 0 && mode <= 3 ? mode : 0;
    return true;
}

// The current view.

void cVYR3DRender::MakeCurrent()
{
    // Publishes this renderer's objects for code that asks for the current view. The projection
    // and lighting are those held at this moment, so call it again after either has been replaced.
    VYRSetCurrent3DRender(this);
    VYRSetCurrentViewTransform(&mViewTransform);
    VYRSetCurrentViewProjection(mpViewProjection);
    VYRSetCurrentLighting(mpSceneLighting.get());
}

void cVYR3DRender::ClearCurrent()
{
    VYRSetCurrent3DRender(nullptr);
    VYRSetCurrentViewTransform(nullptr);
    VYRSetCurrentViewProjection(nullptr);
    VYRSetCurrentLighting(nullptr);
}
