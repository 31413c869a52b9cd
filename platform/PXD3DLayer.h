#pragma once

#include "util/PXTypes.h"

#include <string>
#include <vector>

struct sPXWindow;
struct sPXRect;

// The display-device layer under the DirectX driver: a display system with its modes and
// cooperative level, surfaces that are locked and blitted, a 3D device with render and texture
// stage states, vertex buffers, and presentation by flip or blit. Results are status words: 0
// success, negative a failure. Surfaces are kept in main memory; a test profile lets the layer
// refuse or lose what a real display refuses or loses. Main thread only.

using PXD3DResult = Sint32;

constexpr PXD3DResult kPXD3DOk = 0;
constexpr PXD3DResult kPXD3DNotImplemented = static_cast<PXD3DResult>(0x80004001);
constexpr PXD3DResult kPXD3DNoInterface = static_cast<PXD3DResult>(0x80004002);
constexpr PXD3DResult kPXD3DFail = static_cast<PXD3DResult>(0x80004005);
constexpr PXD3DResult kPXD3DOutOfMemory = static_cast<PXD3DResult>(0x8007000e);
// The desktop has too few colours for a 3D device.
constexpr PXD3DResult kPXD3DDisplayTooShallow = static_cast<PXD3DResult>(0x88760078);
constexpr PXD3DResult kPXD3DOutOfVideoMemory = static_cast<PXD3DResult>(0x8876017c);
constexpr PXD3DResult kPXD3DSurfaceLost = static_cast<PXD3DResult>(0x887601c2);
constexpr PXD3DResult kPXD3DWasStillDrawing = static_cast<PXD3DResult>(0x8876021c);
constexpr PXD3DResult kPXD3DSceneOpen = static_cast<PXD3DResult>(0x88760b86);
constexpr PXD3DResult kPXD3DSceneNotOpen = static_cast<PXD3DResult>(0x88760b90);

inline bool PXD3DFailed(PXD3DResult result)
{
    return result < 0;
}

// Pixel-format flags.
constexpr Uint32 kPXD3DPixelAlphaPixels = 0x1;
constexpr Uint32 kPXD3DPixelAlphaOnly = 0x2;
constexpr Uint32 kPXD3DPixelFourCC = 0x4;
constexpr Uint32 kPXD3DPixelPalette4 = 0x8;
constexpr Uint32 kPXD3DPixelPaletteTo8 = 0x10;
constexpr Uint32 kPXD3DPixelPalette8 = 0x20;
constexpr Uint32 kPXD3DPixelRGB = 0x40;
constexpr Uint32 kPXD3DPixelYUV = 0x200;
constexpr Uint32 kPXD3DPixelZBuffer = 0x400;
constexpr Uint32 kPXD3DPixelPalette1 = 0x800;
constexpr Uint32 kPXD3DPixelPalette2 = 0x1000;
constexpr Uint32 kPXD3DPixelZPixels = 0x2000;
constexpr Uint32 kPXD3DPixelAlphaPremultiplied = 0x8000;
constexpr Uint32 kPXD3DPixelLuminance = 0x20000;
constexpr Uint32 kPXD3DPixelBumpLuminance = 0x40000;
constexpr Uint32 kPXD3DPixelBumpDuDv = 0x80000;

constexpr Uint32 PXD3DFourCC(char a, char b, char c, char d)
{
    return static_cast<Uint32>(static_cast<Uint8>(a)) |
           static_cast<Uint32>(static_cast<Uint8>(b)) << 8 |
           static_cast<Uint32>(static_cast<Uint8>(c)) << 16 |
           static_cast<Uint32>(static_cast<Uint8>(d)) << 24;
}

struct sPXD3DPixelFormat
{
    Uint32 flags = 0;
    Uint32 fourCC = 0;
    Uint32 bitCount = 0;
    Uint32 redMask = 0;
    Uint32 greenMask = 0;
    Uint32 blueMask = 0;
    Uint32 alphaMask = 0;
};

// Surface capabilities.
constexpr Uint32 kPXD3DSurfacePrimary = 0x1;
constexpr Uint32 kPXD3DSurfaceFlip = 0x2;
constexpr Uint32 kPXD3DSurfaceComplex = 0x4;
constexpr Uint32 kPXD3DSurface3DDevice = 0x8;
constexpr Uint32 kPXD3DSurfaceOffscreen = 0x10;
constexpr Uint32 kPXD3DSurfaceZBuffer = 0x20;
constexpr Uint32 kPXD3DSurfaceTexture = 0x40;
constexpr Uint32 kPXD3DSurfaceMipmap = 0x80;
constexpr Uint32 kPXD3DSurfaceSystemMemory = 0x100;
constexpr Uint32 kPXD3DSurfaceVideoMemory = 0x200;
// Second capabilities of textures.
constexpr Uint32 kPXD3DSurfaceManaged = 0x1000;
constexpr Uint32 kPXD3DSurfaceHintDynamic = 0x2000;
constexpr Uint32 kPXD3DSurfaceOpaque = 0x4000;

struct sPXD3DSurfaceDesc
{
    Uint32 caps = 0;
    // 0 for the primary surface: the display's size.
    Uint32 width = 0;
    Uint32 height = 0;
    // bitCount 0: the display's format.
    sPXD3DPixelFormat format;
    Uint32 backBufferCount = 0;
    // Levels of a mipmapped texture, at least 1.
    Uint32 mipmapCount = 1;
};

// Lock flags.
constexpr Uint32 kPXD3DLockWait = 0x1;
constexpr Uint32 kPXD3DLockWriteOnly = 0x2;
constexpr Uint32 kPXD3DLockNoSysLock = 0x4;
constexpr Uint32 kPXD3DLockDiscard = 0x8;
constexpr Uint32 kPXD3DLockNoOverwrite = 0x10;

struct sPXD3DLockedRect
{
    void* bits = nullptr;
    Sint32 pitch = 0;
    // Bytes of a compressed level; 0 for the others.
    Uint32 linearSize = 0;
};

// Blit flags.
constexpr Uint32 kPXD3DBltWait = 0x1;
constexpr Uint32 kPXD3DBltAsync = 0x2;

class cPXD3DObject
{
public:
    cPXD3DObject() = default;
    cPXD3DObject(const cPXD3DObject&) = delete;
    cPXD3DObject& operator=(const cPXD3DObject&) = delete;
    Uint32 AddRef() { return ++mRefCount; }
    // The last reference deletes the object.
    Uint32 Release();

protected:
    virtual ~cPXD3DObject() = default;

private:
    Uint32 mRefCount = 1;
};

// A rectangle of pixels: the primary display, a back buffer, a depth buffer or one level of a
// texture. Created with one reference.
class cPXD3DSurface : public cPXD3DObject
{
public:
    virtual Uint32 GetWidth() const = 0;
    virtual Uint32 GetHeight() const = 0;
    virtual Uint32 GetCaps() const = 0;
    virtual const sPXD3DPixelFormat& GetPixelFormat() const = 0;
    virtual PXD3DResult Lock(sPXD3DLockedRect& out, Uint32 flags) = 0;
    // Lock, with only the area's pixels brought up to date with a frame being drawn into the
    // surface: the bits still start at the surface's first pixel, and the pixels outside the
    // area are those of an earlier frame until the whole surface is locked or copied.
    virtual PXD3DResult LockArea(sPXD3DLockedRect& out, Uint32 flags, const sPXRect& area) = 0;
    virtual PXD3DResult Unlock() = 0;
    // Copies a rectangle of source (null rectangles: the whole surface) scaled to the
    // destination rectangle; both surfaces of one pixel format.
    virtual PXD3DResult Blt(const sPXRect* destination, cPXD3DSurface* source,
                            const sPXRect* sourceRect, Uint32 flags) = 0;
    // Every pixel (or depth value) of the rectangle to the value, in the surface's format.
    virtual PXD3DResult Fill(const sPXRect* destination, Uint32 value) = 0;
    // Shows the next buffer of a flip chain.
    virtual PXD3DResult Flip() = 0;
    virtual bool IsLost() const = 0;
    virtual PXD3DResult Restore() = 0;
    // The first back buffer of a flip chain, or the next level of a mipmap chain, with a
    // reference.
    virtual PXD3DResult GetAttachedSurface(Uint32 caps, cPXD3DSurface** out) = 0;
    virtual PXD3DResult AttachDepth(cPXD3DSurface* depth) = 0;
    // Blits to the primary surface are clipped to the window.
    virtual PXD3DResult SetClipWindow(sPXWindow* window) = 0;
};

// Vertex-format bits of vertex buffers and direct draws.
constexpr Uint32 kPXD3DVertexXYZ = 0x2;
constexpr Uint32 kPXD3DVertexNormal = 0x10;
constexpr Uint32 kPXD3DVertexDiffuse = 0x40;
constexpr Uint32 kPXD3DVertexTex1 = 0x100;
constexpr Uint32 kPXD3DVertexTex2 = 0x200;

// Vertex-buffer capabilities.
constexpr Uint32 kPXD3DBufferWriteOnly = 0x10000;
constexpr Uint32 kPXD3DBufferSystemMemory = 0x800;

struct sPXD3DVertexBufferDesc
{
    Uint32 caps = 0;
    Uint32 vertexFormat = 0;
    Uint32 vertexCount = 0;
};

class cPXD3DVertexBuffer : public cPXD3DObject
{
public:
    virtual const sPXD3DVertexBufferDesc& GetDesc() const = 0;
    virtual Uint32 GetStride() const = 0;
    virtual PXD3DResult Lock(Uint32 flags, void** out) = 0;
    virtual PXD3DResult Unlock() = 0;
};

// Primitive types.
enum ePXD3DPrimitive : Uint32
{
    kPXD3DPointList = 1,
    kPXD3DLineList = 2,
    kPXD3DLineStrip = 3,
    kPXD3DTriangleList = 4,
    kPXD3DTriangleStrip = 5,
    kPXD3DTriangleFan = 6,
};

// Device capabilities.
constexpr Uint32 kPXD3DDeviceHWTransformAndLight = 0x10000;
constexpr Uint32 kPXD3DDeviceHWRasterization = 0x80000;
// Triangle raster capability.
constexpr Uint32 kPXD3DRasterFogVertex = 0x80;
// Triangle texture capability.
constexpr Uint32 kPXD3DTexturePerspective = 0x1;
// Vertex-processing capability.
constexpr Uint32 kPXD3DVertexProcessingFog = 0x4;

struct sPXD3DDeviceCaps
{
    Uint32 deviceCaps = 0;
    Uint32 triangleRasterCaps = 0;
    Uint32 triangleTextureCaps = 0;
    Uint32 stencilCaps = 0;
    Uint32 vertexProcessingCaps = 0;
    Uint32 maxTextureBlendStages = 0;
    Uint32 maxSimultaneousTextures = 0;
    Uint32 maxActiveLights = 0;
};

// Which device EnumDevices reports and CreateDevice makes.
enum ePXD3DDeviceKind : Uint32
{
    kPXD3DDeviceNone = 0,
    kPXD3DDeviceHardware = 1,
    kPXD3DDeviceHardwareTnL = 2,
    kPXD3DDeviceMMX = 3,
    kPXD3DDeviceRGB = 4,
    kPXD3DDeviceReference = 5,
};

struct sPXD3DDeviceDesc
{
    ePXD3DDeviceKind kind = kPXD3DDeviceNone;
    sPXD3DDeviceCaps caps;
};

struct sPXD3DViewport
{
    Uint32 x = 0;
    Uint32 y = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct sPXD3DColorValue
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct sPXD3DMaterial
{
    sPXD3DColorValue diffuse;
    sPXD3DColorValue ambient;
    sPXD3DColorValue specular;
    sPXD3DColorValue emissive;
    float power = 0.0f;
};

enum ePXD3DLightType : Uint32
{
    kPXD3DLightPoint = 1,
    kPXD3DLightSpot = 2,
    kPXD3DLightDirectional = 3,
};

struct sPXD3DLight
{
    ePXD3DLightType type = kPXD3DLightPoint;
    sPXD3DColorValue diffuse;
    sPXD3DColorValue specular;
    sPXD3DColorValue ambient;
    float position[3] = {};
    float direction[3] = {};
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

// Clear flags.
constexpr Uint32 kPXD3DClearTarget = 0x1;
constexpr Uint32 kPXD3DClearZBuffer = 0x2;
constexpr Uint32 kPXD3DClearStencil = 0x4;

enum ePXD3DTransform : Uint32
{
    kPXD3DTransformWorld = 1,
    kPXD3DTransformView = 2,
    kPXD3DTransformProjection = 3,
    // Plus the stage.
    kPXD3DTransformTexture0 = 16,
};

// Render states.
enum ePXD3DRenderState : Uint32
{
    kPXD3DRS_ZEnable = 7,
    kPXD3DRS_FillMode = 8,
    kPXD3DRS_ShadeMode = 9,
    kPXD3DRS_ZWriteEnable = 14,
    kPXD3DRS_AlphaTestEnable = 15,
    kPXD3DRS_TexturePerspective = 4,
    kPXD3DRS_SrcBlend = 19,
    kPXD3DRS_DestBlend = 20,
    kPXD3DRS_CullMode = 22,
    kPXD3DRS_ZFunc = 23,
    kPXD3DRS_AlphaRef = 24,
    kPXD3DRS_AlphaFunc = 25,
    kPXD3DRS_DitherEnable = 26,
    kPXD3DRS_AlphaBlendEnable = 27,
    kPXD3DRS_FogEnable = 28,
    kPXD3DRS_SpecularEnable = 29,
    kPXD3DRS_FogColor = 34,
    kPXD3DRS_FogStart = 36,
    kPXD3DRS_FogEnd = 37,
    kPXD3DRS_FogDensity = 38,
    kPXD3DRS_ColorKeyEnable = 41,
    kPXD3DRS_ZBias = 47,
    kPXD3DRS_StencilEnable = 52,
    kPXD3DRS_StencilFail = 53,
    kPXD3DRS_StencilZFail = 54,
    kPXD3DRS_StencilPass = 55,
    kPXD3DRS_StencilFunc = 56,
    kPXD3DRS_StencilRef = 57,
    kPXD3DRS_StencilMask = 58,
    kPXD3DRS_StencilWriteMask = 59,
    kPXD3DRS_TextureFactor = 60,
    kPXD3DRS_Lighting = 137,
    kPXD3DRS_Ambient = 139,
    kPXD3DRS_FogVertexMode = 140,
    kPXD3DRS_ColorVertex = 141,
    kPXD3DRS_DiffuseMaterialSource = 145,
    kPXD3DRS_SpecularMaterialSource = 146,
    kPXD3DRS_AmbientMaterialSource = 147,
};

// Texture-stage states.
enum ePXD3DStageState : Uint32
{
    kPXD3DTSS_ColorOp = 1,
    kPXD3DTSS_ColorArg1 = 2,
    kPXD3DTSS_ColorArg2 = 3,
    kPXD3DTSS_AlphaOp = 4,
    kPXD3DTSS_AlphaArg1 = 5,
    kPXD3DTSS_AlphaArg2 = 6,
    kPXD3DTSS_TexCoordIndex = 11,
    kPXD3DTSS_Address = 12,
    kPXD3DTSS_AddressU = 13,
    kPXD3DTSS_AddressV = 14,
    kPXD3DTSS_MagFilter = 16,
    kPXD3DTSS_MinFilter = 17,
    kPXD3DTSS_MipFilter = 18,
    kPXD3DTSS_TextureTransformFlags = 24,
};

// Values of the render and stage states.
constexpr Uint32 kPXD3DCullNone = 1;
constexpr Uint32 kPXD3DCullCW = 2;
// Comparisons run from never (1) to always (8).
constexpr Uint32 kPXD3DCmpNever = 1;
constexpr Uint32 kPXD3DCmpLessEqual = 4;
constexpr Uint32 kPXD3DCmpAlways = 8;
constexpr Uint32 kPXD3DStencilKeep = 1;
constexpr Uint32 kPXD3DStencilZero = 2;
constexpr Uint32 kPXD3DStencilReplace = 3;
constexpr Uint32 kPXD3DStencilIncrSat = 4;
constexpr Uint32 kPXD3DStencilDecrSat = 5;
constexpr Uint32 kPXD3DStencilInvert = 6;
// Blend factors run from zero (1) to source alpha saturate (11).
constexpr Uint32 kPXD3DBlendZero = 1;
constexpr Uint32 kPXD3DShadeFlat = 1;
constexpr Uint32 kPXD3DShadeGouraud = 2;
constexpr Uint32 kPXD3DFogExp = 1;
constexpr Uint32 kPXD3DFogExp2 = 2;
constexpr Uint32 kPXD3DFogLinear = 3;
constexpr Uint32 kPXD3DFillSolid = 3;
constexpr Uint32 kPXD3DMaterialSource = 0;
constexpr Uint32 kPXD3DColor1Source = 1;

// Texture-stage operations, arguments, filters and addressing.
constexpr Uint32 kPXD3DOpDisable = 1;
constexpr Uint32 kPXD3DOpSelectArg1 = 2;
constexpr Uint32 kPXD3DOpSelectArg2 = 3;
constexpr Uint32 kPXD3DOpModulate = 4;
constexpr Uint32 kPXD3DOpModulate2x = 5;
constexpr Uint32 kPXD3DOpModulate4x = 6;
constexpr Uint32 kPXD3DOpAdd = 7;
constexpr Uint32 kPXD3DOpAddSigned = 8;
constexpr Uint32 kPXD3DOpAddSigned2x = 9;
constexpr Uint32 kPXD3DOpBlendDiffuseAlpha = 12;
constexpr Uint32 kPXD3DOpBlendTextureAlpha = 13;
constexpr Uint32 kPXD3DOpBlendFactorAlpha = 14;
constexpr Uint32 kPXD3DOpBlendCurrentAlpha = 16;
constexpr Uint32 kPXD3DOpDotProduct3 = 24;
constexpr Uint32 kPXD3DArgDiffuse = 0;
constexpr Uint32 kPXD3DArgCurrent = 1;
constexpr Uint32 kPXD3DArgTexture = 2;
constexpr Uint32 kPXD3DArgFactor = 3;
constexpr Uint32 kPXD3DArgComplement = 0x10;
constexpr Uint32 kPXD3DArgAlphaReplicate = 0x20;
constexpr Uint32 kPXD3DFilterNone = 1;
constexpr Uint32 kPXD3DFilterPoint = 2;
constexpr Uint32 kPXD3DFilterLinear = 3;
constexpr Uint32 kPXD3DAddressWrap = 1;
constexpr Uint32 kPXD3DAddressClamp = 3;
constexpr Uint32 kPXD3DTexCoordCameraPosition = 0x10000;
constexpr Uint32 kPXD3DTexCoordCameraNormal = 0x20000;
constexpr Uint32 kPXD3DTexCoordCameraReflection = 0x30000;
constexpr Uint32 kPXD3DTextureTransformProjected = 0x100;

// The 3D device's operations. The driver's null device implements them too.
class cPXD3DDevice : public cPXD3DObject
{
public:
    virtual PXD3DResult GetCaps(sPXD3DDeviceCaps& out) = 0;
    // The texture formats in the device's order.
    virtual PXD3DResult EnumTextureFormats(std::vector<sPXD3DPixelFormat>& out) = 0;
    virtual PXD3DResult BeginScene() = 0;
    virtual PXD3DResult EndScene() = 0;
    // With a reference.
    virtual PXD3DResult GetRenderTarget(cPXD3DSurface** out) = 0;
    virtual PXD3DResult Clear(Uint32 flags, Uint32 color, float z, Uint32 stencil) = 0;
    virtual PXD3DResult SetTransform(Uint32 state, const float* matrix) = 0;
    virtual PXD3DResult GetTransform(Uint32 state, float* matrix) = 0;
    virtual PXD3DResult SetViewport(const sPXD3DViewport& viewport) = 0;
    virtual PXD3DResult GetViewport(sPXD3DViewport& out) = 0;
    virtual PXD3DResult SetMaterial(const sPXD3DMaterial& material) = 0;
    virtual PXD3DResult GetMaterial(sPXD3DMaterial& out) = 0;
    virtual PXD3DResult SetLight(Uint32 index, const sPXD3DLight& light) = 0;
    virtual PXD3DResult GetLight(Uint32 index, sPXD3DLight& out) = 0;
    virtual PXD3DResult LightEnable(Uint32 index, bool on) = 0;
    virtual PXD3DResult GetLightEnable(Uint32 index, bool& out) = 0;
    virtual PXD3DResult SetRenderState(Uint32 state, Uint32 value) = 0;
    virtual PXD3DResult GetRenderState(Uint32 state, Uint32& out) = 0;
    virtual PXD3DResult SetTexture(Uint32 stage, cPXD3DSurface* texture) = 0;
    virtual PXD3DResult GetTexture(Uint32 stage, cPXD3DSurface** out) = 0;
    virtual PXD3DResult SetTextureStageState(Uint32 stage, Uint32 state, Uint32 value) = 0;
    virtual PXD3DResult GetTextureStageState(Uint32 stage, Uint32 state, Uint32& out) = 0;
    virtual PXD3DResult DrawPrimitive(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                      Uint32 vertexCount) = 0;
    virtual PXD3DResult DrawIndexedPrimitive(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                             Uint32 vertexCount, const Uint16* indices,
                                             Uint32 indexCount) = 0;
    // Every component read at the same stride.
    virtual PXD3DResult DrawPrimitiveStrided(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                             Uint32 stride, Uint32 vertexCount) = 0;
    virtual PXD3DResult DrawIndexedPrimitiveStrided(Uint32 type, Uint32 vertexFormat,
                                                    const void* vertices, Uint32 stride,
                                                    Uint32 vertexCount, const Uint16* indices,
                                                    Uint32 indexCount) = 0;
    virtual PXD3DResult DrawPrimitiveVB(Uint32 type, cPXD3DVertexBuffer* buffer, Uint32 start,
                                        Uint32 vertexCount) = 0;
    virtual PXD3DResult DrawIndexedPrimitiveVB(Uint32 type, cPXD3DVertexBuffer* buffer,
                                               Uint32 start, Uint32 vertexCount,
                                               const Uint16* indices, Uint32 indexCount) = 0;
    virtual PXD3DResult ValidateDevice(Uint32& passes) = 0;
};

// What the display system says of its display driver.
struct sPXD3DIdentifier
{
    std::string driver;
    std::string description;
    Uint32 versionHigh = 0;
    Uint32 versionLow = 0;
    Uint32 vendorId = 0;
    Uint32 deviceId = 0;
    Uint32 subSystemId = 0;
    Uint32 revision = 0;
    Uint32 guid1 = 0;
    Uint16 guid2 = 0;
    Uint16 guid3 = 0;
    Uint8 guid4[8] = {};
};

struct sPXD3DDisplayMode
{
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 bitsPerPixel = 0;
};

// The display system with its 3D part. Created with one reference.
class cPXD3DSystem : public cPXD3DObject
{
public:
    // Whether the display driver has 3D acceleration.
    virtual bool Has3D() const = 0;
    virtual PXD3DResult GetDeviceIdentifier(sPXD3DIdentifier& out) = 0;
    virtual PXD3DResult EnumDisplayModes(std::vector<sPXD3DDisplayMode>& out) = 0;
    // Exclusive full screen or a window on the desktop.
    virtual PXD3DResult SetCooperativeLevel(sPXWindow* window, bool fullScreen) = 0;
    virtual PXD3DResult SetDisplayMode(Uint32 width, Uint32 height, Uint32 bitsPerPixel) = 0;
    virtual PXD3DResult GetDisplayMode(sPXD3DDisplayMode& out) = 0;
    // Fails with kPXD3DSurfaceLost while the display belongs to someone else.
    virtual PXD3DResult TestCooperativeLevel() = 0;
    virtual PXD3DResult CreateSurface(const sPXD3DSurfaceDesc& desc, cPXD3DSurface** out) = 0;
    virtual PXD3DResult EnumDevices(std::vector<sPXD3DDeviceDesc>& out) = 0;
    virtual PXD3DResult EnumZBufferFormats(ePXD3DDeviceKind kind,
                                           std::vector<sPXD3DPixelFormat>& out) = 0;
    virtual PXD3DResult CreateDevice(ePXD3DDeviceKind kind, cPXD3DSurface* target,
                                     cPXD3DDevice** out) = 0;
    virtual PXD3DResult CreateVertexBuffer(const sPXD3DVertexBufferDesc& desc,
                                           cPXD3DVertexBuffer** out) = 0;
    virtual PXD3DResult EvictManagedTextures() = 0;
};

// The display system, or the reason there is none.
PXD3DResult PXD3DCreateSystem(cPXD3DSystem** out);

// One draw as the layer's devices received it.
struct sPXD3DDrawRecord
{
    Uint32 type = 0;
    Uint32 start = 0;
    Uint32 vertexCount = 0;
    Uint32 indexCount = 0;
    // Copies of what was drawn, in the batch layout where the draw came from a buffer.
    std::vector<Uint16> indices;
    bool fromBuffer = false;
    bool strided = false;
};

// What a test wants of the display. The defaults are what the layer draws itself: one
// texture, no fog, no compressed textures, no stencil, on a 32-bit desktop.
struct sPXD3DTestProfile
{
    bool noSystem = false;
    bool no3D = false;
    // Flip chains of more back buffers fail to be made.
    Uint32 maxBackBuffers = 3;
    Uint32 desktopBits = 32;
    bool hardwareRasterization = true;
    bool hardwareTnL = true;
    bool dxtFormats = false;
    bool stencil = false;
    bool vertexFog = false;
    Uint32 textureStages = 8;
    Uint32 simultaneousTextures = 1;
    Uint32 maxLights = 8;
    bool identifierFails = false;
    sPXD3DIdentifier identifier;
    // Surface creation fails with kPXD3DOutOfVideoMemory this many times.
    Uint32 videoMemoryFailures = 0;
};

// Null goes back to the platform's display. The profile is copied.
void PXD3DSetTestProfile(const sPXD3DTestProfile* profile);
// Every surface and vertex buffer is lost, and the cooperative level fails, until given back.
void PXD3DSetDisplayLost(bool lost);
// Draws are recorded only from a call with true on; a call with false drops those kept.
void PXD3DKeepDrawRecords(bool keep);
// The draws recorded since the last call, oldest first.
std::vector<sPXD3DDrawRecord> PXD3DTakeDrawRecords();
// The number of Flip and primary Blt presentations so far.
Uint32 PXD3DGetPresentCount();
// The pixels of colour and depth moved between what OpenGL draws and surfaces' memory so far.
Uint64 PXD3DGetMovedPixels();
// The flags of the last clear a device carried out.
Uint32 PXD3DGetLastClearFlags();
