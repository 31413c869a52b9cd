#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawContext.h"
#include "render/renderer/cVYRDirtyRegions.h"
#include "render/renderer/cVYRRenderRegistry.h"
#include "render/renderer/cVYRScreenShakes.h"
#include "render/view/cVYRViewTransform.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <memory>
#include <vector>

class cIKWBitmap;
class cIKWGraphicSystem;
class cIVYRRenderSettings;
class cVYRCameraControl;
class cVYRViewProjection;
class cITRNTerrain;

// The renderer of the 3D city view: the view objects, the draw context, the render objects and
// the render hooks of one view. It answers the renderer interface itself and the message target
// and record interfaces through sub-objects that share its reference count.
class cVYR3DRender final : public cIVYR3DRender
{
public:
    cVYR3DRender();
    ~cVYR3DRender() override;
    cVYR3DRender(const cVYR3DRender&) = delete;
    cVYR3DRender& operator=(const cVYR3DRender&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The last reference shuts the renderer down and destroys it.
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialised() const { return mbInitialised; }
    void SetPlaneScale(Sint32 scale) override;
    // The application's render properties, taken before Init.
    void SetRenderSettings(cIVYRRenderSettings* settings);
    void SetGraphicSystem(cIKWUnknown* system) override;
    void SetDriver(cIKWGDriver* driver) override;
    cVYRViewTransform* GetViewTransform() override { return &mViewTransform; }
    cIVYRLightingManager* GetSceneLighting() override { return mpSceneLighting.get(); }
    // The scene lighting object is another subsystem's; the renderer borrows it.
    void SetSceneLighting(cIVYRLightingManager* lighting) { mpSceneLighting = lighting; }
    cVYRDrawContext* GetDrawContext() override { return &mContext; }
    void GetViewSize(Uint32& width, Uint32& height) const override;
    void SetViewSize(Uint32 width, Uint32 height) override;
    void SetScreenOrigin(Sint32 x, Sint32 y) override;
    cVYRViewProjection* GetViewProjection() override;
    void SetViewProjection(cVYRViewProjection* projection) override;
    cVYRCameraControl* GetCameraControl() override;
    void SetCameraControl(cVYRCameraControl* camera) override;
    cIVYROccupantFilter* GetViewOccupantFilter() override { return nullptr; }
    void RedrawAll() override;
    bool Draw() override;
    // Pass codes of the frame.
    static constexpr Uint32 kPassOrdinary = 0;
    static constexpr Uint32 kPassScroll = 3;
    static constexpr Uint32 kPassTooMuch = 4;
    static constexpr Uint32 kPassDirty = 7;
    static constexpr Uint32 kPassObject = 8;
    static constexpr Uint32 kPassCleanup = 9;
    static constexpr Uint32 kPassRedrawAll = 10;
    void InvalidateAll(Uint32 passCode);
    void InvalidateScreenRect(Uint32 kind, const Sint32 (&rect)[4], cIVYRModelDrawable* object,
                              Uint32 urgency);
    void InvalidateWorldBox(Uint32 kind, const Float32 (&box)[6], cIVYRModelDrawable* object,
                            Uint32 urgency);
    void AddDirtyRegion(Uint32 kind, const Sint32 (&rect)[4], cIVYRModelDrawable* object,
                        Uint32 urgency);
    const cVYRDirtyRegions& GetDirtyRegions() const { return mDirty; }
    void FlushDirtyRegions();
    // Scrolls the saved image when it can; false when the whole view is redrawn instead.
    bool ScrollView(Sint32 dx, Sint32 dy);
    void DrawBackground(bool forceFull);
    bool SaveBackingStore(Sint32 x, Sint32 y, Sint32 w, Sint32 h);
    bool RestoreBackingStore();
    Uint32 GetFrameCounter() const { return mFrameCounter; }
    bool IsFullRedrawPending() const { return mbFullRedrawPending; }
    bool SaveScreenshot(const char* destination, Uint32 ignored) override;
    void UseViewProjection() override;
    void UseScreenProjection() override;
    void UseScreenMatrix() override;
    Sint32 GetProjectionMode() const { return mProjectionMode; }

    bool PrepareObjectChange(cIVYRModelDrawable* object) override;
    bool AddRenderObject(cIVYRModelDrawable* object) override;
    bool RemoveRenderObject(cIVYRModelDrawable* object) override;
    bool MoveRenderObject(cIVYRModelDrawable* object) override;
    bool ChangeRenderObject(cIVYRModelDrawable* object, Uint32 what) override;
    cVYRRenderRegistry& GetRegistry() { return mRegistry; }

    bool AddRenderHook(cIVYRRenderLayer* hook, Uint32 phase, Uint32 order) override;
    bool RemoveRenderHook(cIVYRRenderLayer* hook) override;
    bool IsRenderHook(cIVYRRenderLayer* hook) const override;
    // The hooks of a phase in drawing order; empty for an unknown phase.
    std::vector<cIVYRRenderLayer*> GetRenderHooks(Uint32 phase) const;
    bool IsBackingStoreValid() const { return mbBackingStoreValid; }

    bool SetZoom(Sint32 zoom) override;
    bool ZoomIn() override;
    bool ZoomOut() override;
    bool SetRotation(Sint32 rotation) override;
    bool RotateNext() override;
    bool RotatePrevious() override;
    bool SetZoomAndRotation(Sint32 zoom, Sint32 rotation) override;

    Uint32 AddScreenShake(const cVYRScreenShakeParams& params,
                          const Float32 (*position)[3]) override;
    Uint32 StartScreenShake(Float32 strength, Float32 duration) override;
    void StopScreenShake(Uint32 identifier) override;
    void GetScreenShakeOffset(Float32& x, Float32& y) const override;
    // Once a frame: the shakes' offsets at the view focus.
    void ComputeScreenShake();

    void SetClearColour(const Float32 (&rgba)[4]) override;
    void GetClearColour(Float32 (&rgba)[4]) const override;
    void SetSubPixelOffset(Float32 x, Float32 y) override;
    // Colour, and depth when depthToo, cleared; the stored clear colour is set again.
    void ClearScreen(Float32 r, Float32 g, Float32 b, bool depthToo);
    // An untextured quad at the far end of the screen projection.
    void FillScreenRect(const Sint32 (&rect)[4], const Float32 (&rgba)[4], bool depthWrite,
                        bool colourWrite);
    void DrawScreenQuad(const Sint32 (&rect)[4], Uint32 texture, Float32 depth, bool depthWrite,
                        bool enable);
    void SetBackgroundEnabled(bool on) { mbBackgroundEnabled = on; }
    // The renderer owns the texture from here on and deletes it when it is replaced.
    bool SetBackgroundTexture(Uint32 texture, Uint32 width, Uint32 height, bool worldAnchored);
    bool SetBackgroundImage(cIKWBitmap* image, bool worldAnchored) override;
    cIKWBitmap* GetBackground(bool& worldAnchored) const override;
    Uint32 GetBackgroundTexture() const { return mBackgroundTexture; }
    void SetDepthOnlyClear(bool on) { mbDepthOnlyClear = on; }
    bool IsBackingStoreEnabled() const override;
    void SetBackingStoreEnabled(bool on) override;
    void BeginExternalDrawing() override { mbExternalDrawing = true; }
    bool EndExternalDrawing() override;
    bool PickTerrainAtScreen(Sint32 x, Sint32 y, Float32 (&out)[3], bool groundPlaneFallback,
                             Sint32 option) override;
    bool PickTerrainAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                             Float32 (&out)[3], bool groundPlaneFallback, Sint32 option) override;
    bool PickGroundAtScreen(Sint32 x, Sint32 y, Float32 (&out)[3], Sint32 option) override;
    bool PickGroundAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                            Float32 (&out)[3], Sint32 option) override;
    bool PickObjectAlongRay(Sint32 x, Sint32 y, const Float32 (&origin)[3],
                            const Float32 (&direction)[3], cIVYROccupantFilter* filter,
                            cKWRefPtr<cIVYRModelDrawable>& out) override;
    bool PickObjectAtScreen(Sint32 x, Sint32 y, cIVYROccupantFilter* filter,
                            cKWRefPtr<cIVYRModelDrawable>& out) override;
    bool ProjectRecordBox(const cVYRRenderRecord& record, Sint32 mode) const override;
    bool ProjectObjectBox(cIVYRModelDrawable* object, Sint32 mode) const override;
    // The terrain's view object, handed over when the city starts; it answers the terrain picks
    // and counts as a hook.
    void SetTerrainViewHook(cIVYRRenderLayer* hook) { mpTerrainViewHook = hook; }
    cIVYRRenderLayer* GetTerrainViewHook() const { return mpTerrainViewHook.get(); }
    // The city's terrain, handed over with its view hook when the city starts.
    void SetTerrain(cITRNTerrain* terrain);
    cITRNTerrain* GetTerrain() const { return mpTerrain.get(); }
    // The ground point and radius the view is centred on, kept in the view transform.
    void UpdateViewFocus();
    bool IsFogEnabled() const override { return mbFogEnabled; }
    void SetFogEnabled(bool on) override;
    bool IsLightingEnabled() const override { return mbLightingEnabled; }
    void SetLightingEnabled(bool on) override;
    void FormatStatistics(cIKWString& out) const override;
    void FormatModelStatistics(cIKWString& out) const override;
    bool ArePartialCopiesAllowed() const { return mbPartialCopiesAllowed; }
    const cPXString& GetDriverName() const { return mDriverName; }
    const cPXString& GetDriverVersion() const { return mDriverVersion; }
    void GetPendingScroll(Sint32& x, Sint32& y) const
    {
        x = mPendingScroll[0];
        y = mPendingScroll[1];
    }

    bool DoMessage(cIKWMessage* message);
    // Version 2; negative sizes and an inverted rectangle refuse the record.
    bool Write(cIKWWriteStream& stream);
    bool Read(cIKWReadStream& stream);

    // Points the program-wide current-view references at this renderer, or clears them.
    void MakeCurrent();
    static void ClearCurrent();

private:
    class cMessageTarget final : public cIKWMessageTarget
    {
    public:
        explicit cMessageTarget(cVYR3DRender& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mOwner.DoMessage(message); }

    private:
        cVYR3DRender& mOwner;
    };
    class cRecord final : public cIKWSerializableObject
    {
    public:
        explicit cRecord(cVYR3DRender& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool Write(cIKWWriteStream& stream) override { return mOwner.Write(stream); }
        bool Read(cIKWReadStream& stream) override { return mOwner.Read(stream); }
        Uint32 GetClassID() const override { return kVYR3DRenderCID; }

    private:
        cVYR3DRender& mOwner;
    };
    struct sHook
    {
        cKWRefPtr<cIVYRRenderLayer> hook;
        Uint32 order = 0;
    };

    std::vector<sHook>* _HookList(Uint32 phase);
    const std::vector<sHook>* _HookList(Uint32 phase) const;
    void _ReadPartialCopies();
    void _ReloadHighlightColours();
    void _ReapplyProjection(Sint32 mode);
    void _RunHooks(Uint32 phase);
    // The city's extent, terrain and terrain view hook when the city starts.
    void _OnPostCityInit();
    // The box of the terrain's redisplay message as a dirty region.
    void _RedisplayTerrain(const cIKWMessage& message);
    // The pixel's pick ray with a unit direction; false without a view projection.
    bool _ScreenPickRay(Sint32 x, Sint32 y, Float32 (&origin)[3], Float32 (&direction)[3]) const;
    // Along the ray to the terrain, from the raised origin when only that try hits; the largest
    // float without a hit.
    Float32 _DistanceToTerrain(const Float32 (&origin)[3], const Float32 (&direction)[3]);
    bool _ViewReachesBeyondCity() const;
    void _BindBackgroundTexture();
    void _DrawScreenBackground();
    Float32 _ScreenProjectionRow(Sint32 row) const;
    void _DrawWorldBackground(bool forceFull);
    // The screen row where the line from point along the direction meets the ground.
    bool _GroundRowOnScreen(const Vec3& point, const Vec3& along, Sint32& row) const;
    void _DrawStaticView();
    void _DrawDynamicView();
    void _DrawStaticRegion(const Sint32 (&rect)[4]);
    void _RedrawRegion(const Sint32 (&rect)[4], Uint32 passCode);
    void _DrawObjectInRegion(cIVYRModelDrawable* object, const Sint32 (&rect)[4]);
    void _ScrollFrame(Sint32 dx, Sint32 dy);
    void _ViewCleanupStep();
    void _ResetViewport();
    // With update-rect clipping on: the driver's viewport and both projections' sub-viewports
    // on the rectangle.
    void _ApplyUpdateRectClipping(const Sint32 (&rect)[4]);
    void _ResetSubViewports();
    bool _StoreUsable() const;
    bool _Setting(Uint32 id) const;
    Sint32 _SettingInt(Uint32 id) const;
    void _OnZoomRotation(const Sint32* oldPair, const Sint32* newPair, bool zoomStep);
    cIVYRRenderSettings* _Settings() const;

    cMessageTarget mMessageTarget{*this};
    cRecord mRecord{*this};
    bool mbInitialised = false;
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWUnknown> mpGraphicSystem;
    cKWRefPtr<cIKWGraphicSystem> mpGraphicSystemInterface;
    cPXString mDriverName;
    cPXString mDriverVersion;
    cKWRefPtr<cIVYRRenderSettings> mpSettings;
    bool mbBackgroundEnabled = true;
    cKWRefPtr<cIKWBitmap> mpBackgroundImage;
    Uint32 mBackgroundTexture = 0;
    Uint32 mBackgroundWidth = 0;
    Uint32 mBackgroundHeight = 0;
    bool mbWorldAnchored = false;
    bool mbDepthOnlyClear = false;
    bool mbPartialCopiesSupported = false;
    bool mbPartialCopiesAllowed = false;
    bool mbBackingStoreValid = false;
    Sint32 mViewWidth = 0;
    Sint32 mViewHeight = 0;
    Sint32 mViewRect[4] = {0, 0, 0, 0};
    Sint32 mScreenOrigin[2] = {0, 0};
    cKWRefPtr<cVYRViewProjection> mpViewProjection;
    cKWRefPtr<cVYRCameraControl> mpCamera;
    Uint32 mProjectionSerials[2] = {0xffffffff, 0xffffffff};
    Float32 mScreenMatrix[16] = {};
    cKWRefPtr<cVYRViewProjection> mpScreenProjection;
    Sint32 mProjectionMode = 0;
    Sint32 mPendingScroll[2] = {0, 0};
    bool mbLightingEnabled = true;
    bool mbFogEnabled = false;
    Float32 mFogColour[4] = {1, 1, 1, 1};
    Float32 mFogStart = 10000.0f;
    Float32 mFogEnd = 15000.0f;
    bool mbFullRedrawPending = false;
    Float32 mWorldExtent[2] = {4096.0f, 4096.0f};
    cVYRViewTransform mViewTransform;
    cKWRefPtr<cIVYRLightingManager> mpSceneLighting;
    cVYRDrawContext mContext;
    cVYRRenderRegistry mRegistry;
    std::vector<sHook> mHooks[4];
    cKWRefPtr<cIVYRRenderLayer> mpTerrainViewHook;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    bool mbClearStateApplied = false;
    Float32 mClearColour[4] = {0, 0, 0, 0};
    Float32 mClearDepth = 1.0f;
    bool mbExternalDrawing = false;
    Sint32 mPlaneScale = 1;
    cVYRScreenShakes mShakes;
    cVYRDirtyRegions mDirty;
    bool mbDirtyProcessing = false;
    Uint32 mFrameCounter = 0;
    bool mbFrameInProgress = false;
    bool mbClearToGrey = false;
    bool mbCleanupEnabled = true;
    bool mbCleanupPending = false;
    Sint32 mCleanupRect[4] = {0, 0, 0, 0};
    Sint32 mCleanupStrip = 64;
    cPXTimer mCleanupTimer{cPXTimer::kMilliseconds};
    Uint32 mCleanupDelay = 10000;
    cPXTimer mShakeTimer{cPXTimer::kSeconds};
    Sint32 mShakeOffset[2] = {0, 0};
    Float32 mSubPixelOffset[2] = {0, 0};
    Uint32 mStatistics[17] = {};
    Float32 mStatisticsRate = 0.0f;
};

// The colour byte of a component: n - (n >> 8) for n = component x 256 rounded, so 0.5 gives 128
// and 1.0 255; components outside [0, 1] are taken to the nearest end.
Uint8 VYRColourComponentToByte(Float32 component);

// True when right <= left or bottom <= top.
bool KWRectIsEmpty(const Sint32 (&rect)[4]);

// The driver every renderer draws with, its backing regions and its capture interface, shared by
// all renderers of the program. Changing the driver deletes the old driver's regions and makes
// and tests new ones.
void SetGraphicsDriver(cIKWGDriver* driver);
cIKWGDriver* VYRGetGraphicsDriver();
// True when the colour backing region exists.
bool HasBackingRegions();
// Deletes the backing regions and lets go of the driver; for the application's shutdown.
void VYRRendererCleanup();
// Once a run: VYRRendererCleanup joins the application's shutdown; nothing without an
// application.
void RegisterRendererCleanup();
