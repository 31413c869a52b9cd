#pragma once

#include "gfx/directx/cKWD3DTextureFormat.h"
#include "gfx/directx/cKWD3DVertexBatcher.h"
#include "gfx/driver/cIKWGDriver.h"
#include "platform/PXD3DLayer.h"
#include "platform/PXPlatformWindow.h"
#include "util/cKWRefCount.h"

#include <array>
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

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cIKWGDriver
    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override;
    void DrawElements(Uint32 primitive, Sint32 count, Uint32 indexType,
                      const void* indices) override;
    void SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* vertices) override;
    Uint32 TranslateVertexFormat(Sint32 code) override;
    Uint32 BuildVertexFormat(Uint32 count, const Uint32* elementTypes) override;
    Uint32 GetVertexFormatSize(Sint32 format) override;
    Uint32 GetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index) override;
    Uint32 GetVertexElementCount(Sint32 format, Uint32 elementType) override;
    void Clear(Uint32 mask) override;
    void ClearColor(float r, float g, float b, float a) override;
    void ClearDepth(double depth) override;
    void ClearStencil(Sint32 value) override;
    void ColorMask(bool write) override;
    void DepthFunc(Uint32 compareFunction) override;
    void DepthMask(bool write) override;
    void StencilFunc(Uint32 compareFunction, Sint32 reference, Uint32 mask) override;
    void StencilMask(Uint32 mask) override;
    void StencilOp(Uint32 fail, Uint32 depthFail, Uint32 pass) override;
    void BlendFunc(Uint32 sourceFactor, Uint32 destinationFactor) override;
    void AlphaFunc(Uint32 compareFunction, float reference) override;
    void ShadeModel(Uint32 mode) override;
    void BindTexture(Uint32 target, Uint32 texture) override;
    void TexImage2D(Uint32 target, Sint32 level, Uint32 internalFormat, Sint32 width, Sint32 height,
                    Sint32 border, Uint32 pixelFormat, Uint32 pixelType,
                    const void* pixels) override;
    void PixelStorei(Uint32 parameter, Sint32 value) override;
    void TexEnvfv(Uint32 target, Uint32 parameter, const float* values) override;
    void TexEnvi(Uint32 target, Uint32 parameter, Uint32 value) override;
    void TexParameteri(Uint32 target, Uint32 parameter, Uint32 value) override;
    void Fogfv(Uint32 parameter, const float* values) override;
    void Fogi(Uint32 parameter, Uint32 value) override;
    void SetAmbientColor(float r, float g, float b) override;
    void SetMaterialAlpha(float alpha) override;
    void ColorMaterial(bool ambient, bool diffuse) override;
    void GenTextures(Sint32 n, Uint32* textures) override;
    void DeleteTextures(Sint32 n, const Uint32* textures) override;
    bool IsTexture(Uint32 texture) override;
    void PrioritizeTextures(Sint32 n, const Uint32* textures, const float* priorities) override;
    bool AreTexturesResident(Sint32 n, const Uint32* textures, Uint8* residences) override;
    void MatrixMode(Uint32 mode) override;
    void LoadMatrixf(const float* m) override;
    void LoadIdentity() override;
    void SwapBuffers() override;
    void Enable(Uint32 capability) override;
    void Disable(Uint32 capability) override;
    bool IsEnabled(Uint32 capability) override;
    void GetBooleanv(Uint32 parameter, Uint8* out) override;
    void GetIntegerv(Uint32 parameter, Sint32* out) override;
    void GetFloatv(Uint32 parameter, float* out) override;
    Uint32 GetError() override;
    void ActiveTexture(Uint32 unit) override;
    void SetTexCoordIndex(Uint32 index) override;
    void SetTextureMatrix(const float* m, Uint32 inputCount, Uint32 outputCount,
                          Uint32 flags) override;
    void SetCombineScale(Uint32 channel, Uint32 scale) override;
    void SetCombineOperand(Uint32 argument, Uint32 operand) override;
    void SetCombineSource(Uint32 argument, Uint32 source) override;
    void SetCombineMode(Uint32 channel, Uint32 function) override;
    void BindTextureToUnit(Uint32 texture, Uint32 unit) override;
    Uint32 GetBoundTexture(Uint32 unit) override;
    Uint32 CreateTexture(Uint32 internalFormat, Uint32 width, Uint32 height, Uint32 levels,
                         Uint32 reserved) override;
    void UpdateTexture(Uint32 texture, Sint32 level, Sint32 x, Sint32 y, Sint32 width,
                       Sint32 height, Uint32 pixelFormat, Uint32 pixelType, Sint32 rowLength,
                       const void* pixels) override;
    void SetTextureCombiner(const GDriverCombinerDesc* desc, Uint32 unit) override;
    Uint32 GetDisplayModeCount() override;
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override;
    void GetDisplayMode(Uint32 index, GDriverDisplayMode* out) override;
    void SetDisplayMode(Sint32 index, PXWindowProcedure clientProcedure, bool show,
                        Uint32 driverFlag) override;
    void PolygonOffset(Uint32 units) override;
    void DrawPixels(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,
                    Uint32 pixelType, const void* pixels, bool useColorKey,
                    const void* colorKey) override;
    void DrawPixelsScaled(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Sint32 sourceWidth,
                          Sint32 sourceHeight, Uint32 pixelFormat, Uint32 pixelType,
                          const void* pixels, bool useColorKey, const void* colorKey) override;
    void DrawPixelsWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,
                             Uint32 pixelType, const void* pixels, bool useColorKey,
                             const void* colorKey, Uint32 color) override;
    void DrawPixelsScaledWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                   Sint32 sourceWidth, Sint32 sourceHeight, Uint32 pixelFormat,
                                   Uint32 pixelType, const void* pixels, bool useColorKey,
                                   const void* colorKey, Uint32 color) override;
    void DrawPixelsWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,
                              Uint32 pixelType, const void* pixels, bool useColorKey,
                              const void* colorKey, Uint32 color) override;
    void DrawPixelsScaledWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                    Sint32 sourceWidth, Sint32 sourceHeight, Uint32 pixelFormat,
                                    Uint32 pixelType, const void* pixels, bool useColorKey,
                                    const void* colorKey, Uint32 color) override;
    void SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override;
    void ResetViewport() override;
    void GetViewport(Sint32 out[4]) override;
    const char* GetDriverInfo() override;
    Uint32 GetDriverClassID() override;
    void Init() override;
    void Shutdown() override;
    bool IsReady() override;
    Uint32 DriverCommand(Uint32 commandId, void* data) override;

    // cIKWGDriverBufferRegion
    bool IsBufferRegionSupported() override;
    Uint32 CreateBufferRegion(Uint32 kind) override;
    void DeleteBufferRegion(Uint32 handle) override;
    bool SaveBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                          Sint32 destinationX, Sint32 destinationY) override;
    bool RestoreBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                             Sint32 destinationX, Sint32 destinationY) override;
    bool IsBufferRegionValid(Uint32 handle) override;
    bool BufferRegionQueryA() override;
    bool BufferRegionQueryB() override;
    Uint32 DestroyDriver() override;

    // cIKWGDriverScreenCapture
    cIKWBitmap* CaptureScreen(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                              cIKWBitmap* target) override;

    // cIKWGDriverLighting
    void EnableLighting(bool on) override;
    void EnableLight(Uint32 light, bool on) override;
    void SetLightModelAmbient(float r, float g, float b, float a) override;
    void SetLightColor(Uint32 light, const float* ambient, const float* diffuse,
                       const float* specular) override;
    void SetLightParam(Uint32 light, Uint32 which, const float* rgba) override;
    void LightingReserved8(Uint32 a, Uint32 b) override;
    void LightingReserved9(Uint32 a, Uint32 b) override;
    void SetMaterial(const float* ambient, const float* diffuse, const float* specular,
                     const float* emission, float shininess) override;
    void SetMaterialParam(Uint32 which, const float* values) override;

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
