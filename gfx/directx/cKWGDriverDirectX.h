#pragma once

#include "gfx/directx/cKWD3DTextureFormat.h"
#include "gfx/directx/cKWD3DVertexBatcher.h"
#include "gfx/driver/KWGDriverOverrides.h"
#include "gfx/driver/cIKWGDriver.h"
#include "platform/PXD3DLayer.h"
#include "platform/PXPlatformWindow.h"
#include "util/cKWRefCount.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class cKWD3DDevice;
class cKWD3DTextureTable;

// The graphics driver over the display-device layer: one window of its own with a 3D device,
// a scene kept open between two presentations, texture stages applied just before drawing,
// and the draws gathered by its vertex batcher. While the display is lost it draws into a
// null device and rebuilds everything once the display is back, telling the game by messages.
class cKWGDriverDirectX : public cIKWGDriverBufferRegion,
                          public cIKWGDriverScreenCapture,
                          public cIKWGDriverLighting,
                          public cIKWGDriver,
                          public cIKWD3DStageApplier,
                          public cPXRefCounted
{
public:
    // The cIKWGDriver part of a new driver with count 0; null when it cannot be made.
    static cIKWUnknown* Create();

    // The player's boxes go to the hook instead of the screen while one is set. For tests.
    using MessageBoxHook = void (*)(const char* text, const char* caption);
    static void SetMessageBoxHook(MessageBoxHook hook);

    cKWGDriverDirectX();
    ~cKWGDriverDirectX() override;

    KW_GDRIVER_OVERRIDES
    KW_GDRIVER_LIGHTING_OVERRIDES

    // cIKWD3DStageApplier
    void ApplyChangedStages() override;

    // Releases every region's surface and keeps one empty record, so the next handle is 2.
    void DeleteAllBufferRegions();

    // What the driver's window procedure does with a message of its window.
    std::intptr_t WindowMessage(const sPXWindowMessage& message);
    // The same for a window that may not be the driver's yet.
    std::intptr_t _WindowMessage(sPXWindow* window, const sPXWindowMessage& message);

    bool IsWindowActive() const { return mbWindowActive; }
    sPXWindow* GetWindow() const { return mWindow; }
    // The device drawn into now: the real one, the null one while lost, or none.
    cPXD3DDevice* GetDevice() const { return mDevice; }

private:
    struct sStage
    {
        bool changed = false;
        bool enabled = false;
        bool hasAlpha = true;
        Uint32 texture = 0;
        Uint32 magFilter = 0;
        Uint32 minFilter = 0;
        Uint32 wrapS = 3;
        Uint32 wrapT = 3;
        Uint32 envMode = 0;
        Sint32 appliedEnvMode = -1;
        Uint32 colorFunction = 0;
        Uint32 alphaFunction = 0;
        Uint32 colorSources[3] = {3, 3, 3};
        Uint32 alphaSources[3] = {3, 3, 3};
        Uint32 colorOperands[3] = {2, 2, 2};
        Uint32 alphaOperands[3] = {4, 4, 4};
        Uint32 colorScale = 0;
        Uint32 alphaScale = 0;
    };

    struct sRegion
    {
        Sint32 number = -1;
        Uint32 kind = 0;
        cPXD3DSurface* surface = nullptr;
        Uint32 width = 0;
        Uint32 height = 0;
    };

    static std::intptr_t _WindowProcedure(sPXWindow* window, const sPXWindowMessage& message);

    void _Record(PXD3DResult result);
    void _Flush();
    bool _SetState(Uint32 state, Uint32 value);
    void _Unsupported();
    void _LeaveMode();
    bool _CreateDevice();
    void _DestroyDeviceObjects();
    void _ApplyStartingState();
    void _BeginScene();
    void _EndScene();
    void _MarkStage(sStage& stage);
    void _HoldDeviceSurfaces();
    // Sets the capability on or off; the device's answer, or none where no render state changed.
    std::optional<PXD3DResult> _SwitchCapability(Uint32 capability, bool on);
    void _SetCombineChannel(Uint32 sStage::*color, Uint32 sStage::*alpha, Uint32 channel,
                            Uint32 value);
    void _SetCombineArgument(sStage& stage, Uint32 (&color)[3], Uint32 (&alpha)[3], Uint32 argument,
                             Uint32 value);
    // The current stage when the mode combines textures; null, with the error set, otherwise.
    sStage* _CombineStage();
    bool _ApplyBinding(Uint32 index, sStage& stage);
    void _ApplyEnvironment(Uint32 index, const sStage& stage);
    void _ApplyCombiner(Uint32 index, const sStage& stage, bool alpha);
    void _SwitchLightingOn();
    void _LoadProjection();
    void _Draw(Uint32 primitive, Uint32 first, Uint32 count, const Uint16* indices,
               Uint32 indexType, const void* rawIndices);
    void _Post(Uint32 type);
    void _ReleaseInterfaces();
    sPXD3DLight* _Light(Uint32 light);
    cPXD3DSurface* _RegionSource(Uint32 kind) const;
    sRegion* _Region(Uint32 handle);
    cPXD3DSurface* _RegionTransfer(Uint32 handle, Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                   bool withinRegion, sRegion*& region);

    cKWD3DTextureTable* mTextures = nullptr;
    cKWD3DVertexBatcher* mBatcher = nullptr;
    sPXD3DDeviceCaps mCaps;

    std::vector<GDriverDisplayMode> mModes;
    GDriverDisplayMode mCurrentMode;
    sPXWindow* mWindow = nullptr;
    PXWindowProcedure mClientProcedure = nullptr;

    Uint32 mError = 0;

    Uint32 mCurrentStage = 0;
    Uint32 mStageCount = 0;
    std::vector<sStage> mStages;
    bool mbStagesChanged = false;
    bool mbBoundThroughBindTexture = false;
    Uint32 mUnpackRowLength = 0;

    Sint32 mVertexFormat = 0;
    Uint32 mStride = 0;
    Uint32 mVertexSize = 0;
    const void* mVertices = nullptr;

    Uint32 mClearColor = 0;
    float mClearDepth = 1.0f;
    Uint32 mClearStencil = 0;

    Uint32 mMatrixMode = 0;
    float mProjection[16] = {};

    cKWD3DDevice* mDeviceObject = nullptr;
    cPXD3DSystem* mSystem = nullptr;
    cPXD3DDevice* mDevice = nullptr;
    cPXD3DSurface* mRenderTarget = nullptr;
    cPXD3DSurface* mFurtherSurface = nullptr;
    cPXD3DSurface* mDepthSurface = nullptr;
    cPXD3DSurface* mStencilSurface = nullptr;
    sPXD3DViewport mSavedViewport;
    sPXRect mViewportRect;
    sPXRect mClientRect;

    bool mbWindowed = false;
    Uint32 mCreationFlag = 1;
    bool mbInScene = false;
    bool mbDeviceLost = false;
    bool mbInitialised = false;
    // Only a driver that registered the window class unregisters it: another driver may use it.
    bool mbOwnsWindowClass = false;
    bool mbTextureDeletionReady = false;
    bool mbWindowActive = false;
    bool mbDeviceReady = false;

    bool mbLightingOn = false;
    bool mbColorMaterialAmbient = true;
    bool mbColorMaterialDiffuse = true;
    sPXD3DMaterial mMaterial;
    std::vector<sPXD3DLight> mLights;

    std::vector<sRegion> mRegions;
    bool mbCaptureTested = false;
    bool mbTargetLockable = false;
    const std::vector<Uint32>& _CaptureTable16(const sPXD3DPixelFormat& format);
    std::vector<Uint32> mCaptureTable;
    std::array<Uint32, 4> mCaptureTableMasks{};

    std::vector<cKWD3DTextureFormat> mFormats;
};
