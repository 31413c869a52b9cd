#pragma once

#include "platform/PXPlatformWindow.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;

constexpr Uint32 kKWGDriverIID = 0xa4554849;
constexpr Uint32 kKWGDriverBufferRegionIID = 0x669565fe;
constexpr Uint32 kKWGDriverScreenCaptureIID = 0xe69bfe2a;
constexpr Uint32 kKWGDriverLightingIID = 0x87e2b87d;

constexpr Uint32 kKWGDriverOpenGLID = 0xc4554841;
constexpr Uint32 kKWGDriverDirectXID = 0xbadb6906;
constexpr Uint32 kKWGDriverSoftwareID = 0x7aca35c6;

// The driver's enumerations. Arguments are these small indices, never the values of the API
// below a driver; each driver maps them through tables of its own.

enum eKWGDriverPrimitive : Uint32
{
    kKWGDriverPrimitive_Triangles = 0,
    kKWGDriverPrimitive_TriangleStrip = 1,
    kKWGDriverPrimitive_TriangleFan = 2,
    kKWGDriverPrimitive_Points = 3,
    kKWGDriverPrimitive_Lines = 4,
    kKWGDriverPrimitive_LineStrip = 5,
    kKWGDriverPrimitive_Quads = 6,
    kKWGDriverPrimitive_QuadStrip = 7,
};

// Index types and the plain pixel types share their first eight values.
enum eKWGDriverType : Uint32
{
    kKWGDriverType_Byte = 0,
    kKWGDriverType_UnsignedByte = 1,
    kKWGDriverType_Short = 2,
    kKWGDriverType_UnsignedShort = 3,
    kKWGDriverType_Int = 4,
    kKWGDriverType_UnsignedInt = 5,
    kKWGDriverType_Float = 6,
    kKWGDriverType_Double = 7,
    kKWGDriverType_UnsignedShort4444 = 8,
    kKWGDriverType_UnsignedShort5551 = 9,
    kKWGDriverType_UnsignedShort1555Rev = 10,
    kKWGDriverType_UnsignedInt8888 = 12,
    kKWGDriverType_UnsignedShort4444Rev = 13,
    kKWGDriverType_UnsignedShort565 = 14,
};

enum eKWGDriverCompare : Uint32
{
    kKWGDriverCompare_Never = 0,
    kKWGDriverCompare_Less = 1,
    kKWGDriverCompare_Equal = 2,
    kKWGDriverCompare_LessOrEqual = 3,
    kKWGDriverCompare_Greater = 4,
    kKWGDriverCompare_NotEqual = 5,
    kKWGDriverCompare_GreaterOrEqual = 6,
    kKWGDriverCompare_Always = 7,
};

enum eKWGDriverStencilOp : Uint32
{
    kKWGDriverStencilOp_Zero = 0,
    kKWGDriverStencilOp_Keep = 1,
    kKWGDriverStencilOp_Replace = 2,
    kKWGDriverStencilOp_Increment = 3,
    kKWGDriverStencilOp_Decrement = 4,
    kKWGDriverStencilOp_Invert = 5,
};

// Also the operands of the combiner.
enum eKWGDriverBlend : Uint32
{
    kKWGDriverBlend_Zero = 0,
    kKWGDriverBlend_One = 1,
    kKWGDriverBlend_SrcColor = 2,
    kKWGDriverBlend_OneMinusSrcColor = 3,
    kKWGDriverBlend_SrcAlpha = 4,
    kKWGDriverBlend_OneMinusSrcAlpha = 5,
    kKWGDriverBlend_DstAlpha = 6,
    kKWGDriverBlend_OneMinusDstAlpha = 7,
    kKWGDriverBlend_DstColor = 8,
    kKWGDriverBlend_OneMinusDstColor = 9,
    kKWGDriverBlend_SrcAlphaSaturate = 10,
};

enum eKWGDriverShade : Uint32
{
    kKWGDriverShade_Flat = 0,
    kKWGDriverShade_Smooth = 1,
};

// The one texture target.
constexpr Uint32 kKWGDriverTexture2D = 0;

enum eKWGDriverInternalFormat : Uint32
{
    kKWGDriverInternalFormat_RGB5 = 0,
    kKWGDriverInternalFormat_RGB8 = 1,
    kKWGDriverInternalFormat_RGBA4 = 2,
    kKWGDriverInternalFormat_RGB5A1 = 3,
    kKWGDriverInternalFormat_RGBA8 = 4,
    kKWGDriverInternalFormat_DXT1 = 5,
    kKWGDriverInternalFormat_DXT3 = 6,
    kKWGDriverInternalFormat_DXT5 = 7,
};

enum eKWGDriverPixelFormat : Uint32
{
    kKWGDriverPixelFormat_RGB = 0,
    kKWGDriverPixelFormat_RGBA = 1,
    kKWGDriverPixelFormat_BGR = 2,
    kKWGDriverPixelFormat_BGRA = 3,
    kKWGDriverPixelFormat_Alpha = 4,
    kKWGDriverPixelFormat_Luminance = 5,
    kKWGDriverPixelFormat_LuminanceAlpha = 6,
    kKWGDriverPixelFormat_DXT1 = 7,
    kKWGDriverPixelFormat_DXT1Alpha = 8,
    kKWGDriverPixelFormat_DXT3 = 9,
    kKWGDriverPixelFormat_DXT5 = 10,
};

// Pixel-store and state-query parameter.
constexpr Uint32 kKWGDriverUnpackRowLength = 0;

// Texture-environment target and parameters.
constexpr Uint32 kKWGDriverTextureEnv = 0;
constexpr Uint32 kKWGDriverTextureEnvMode = 0;
constexpr Uint32 kKWGDriverTextureEnvColor = 1;

enum eKWGDriverTextureEnvMode : Uint32
{
    kKWGDriverEnvMode_Replace = 0,
    kKWGDriverEnvMode_Modulate = 1,
    kKWGDriverEnvMode_Decal = 2,
    kKWGDriverEnvMode_Blend = 3,
    kKWGDriverEnvMode_Combine = 4,
    kKWGDriverEnvMode_Combine4 = 5,
};

enum eKWGDriverTextureParam : Uint32
{
    kKWGDriverTextureParam_MagFilter = 0,
    kKWGDriverTextureParam_MinFilter = 1,
    kKWGDriverTextureParam_WrapS = 2,
    kKWGDriverTextureParam_WrapT = 3,
};

enum eKWGDriverTextureValue : Uint32
{
    kKWGDriverTextureValue_Nearest = 0,
    kKWGDriverTextureValue_Linear = 1,
    kKWGDriverTextureValue_Clamp = 2,
    kKWGDriverTextureValue_Repeat = 3,
    kKWGDriverTextureValue_NearestMipmapNearest = 4,
    kKWGDriverTextureValue_LinearMipmapNearest = 5,
    kKWGDriverTextureValue_NearestMipmapLinear = 6,
    kKWGDriverTextureValue_LinearMipmapLinear = 7,
};

enum eKWGDriverFogParam : Uint32
{
    kKWGDriverFogParam_Mode = 0,
    kKWGDriverFogParam_Color = 1,
    kKWGDriverFogParam_Density = 2,
    kKWGDriverFogParam_Start = 3,
    kKWGDriverFogParam_End = 4,
    kKWGDriverFogParam_CoordinateSource = 5,
};

enum eKWGDriverFogValue : Uint32
{
    kKWGDriverFogValue_Exp = 0,
    kKWGDriverFogValue_Exp2 = 1,
    kKWGDriverFogValue_Linear = 2,
    kKWGDriverFogValue_FogCoordinate = 3,
};

enum eKWGDriverCapability : Uint32
{
    kKWGDriverCap_AlphaTest = 0,
    kKWGDriverCap_DepthTest = 1,
    kKWGDriverCap_StencilTest = 2,
    kKWGDriverCap_CullFace = 3,
    kKWGDriverCap_Blend = 4,
    kKWGDriverCap_Texture = 5,
    kKWGDriverCap_Fog = 6,
    // Bilinear filtering in the software driver; no effect in the others.
    kKWGDriverCap_Bilinear = 7,
};

enum eKWGDriverMatrixMode : Uint32
{
    kKWGDriverMatrix_ModelView = 0,
    kKWGDriverMatrix_Projection = 1,
};

enum eKWGDriverCombineChannel : Uint32
{
    kKWGDriverCombine_Color = 0,
    kKWGDriverCombine_Alpha = 1,
};

enum eKWGDriverCombineFunction : Uint32
{
    kKWGDriverCombineFn_Replace = 0,
    kKWGDriverCombineFn_Modulate = 1,
    kKWGDriverCombineFn_Add = 2,
    kKWGDriverCombineFn_AddSigned = 3,
    kKWGDriverCombineFn_Interpolate = 4,
    kKWGDriverCombineFn_Dot3 = 5,
};

enum eKWGDriverCombineSource : Uint32
{
    kKWGDriverCombineSrc_Texture = 0,
    kKWGDriverCombineSrc_Previous = 1,
    kKWGDriverCombineSrc_Constant = 2,
    kKWGDriverCombineSrc_PrimaryColor = 3,
};

// Combiner arguments: 0 to 3 the colour arguments, 4 to 7 the alpha arguments (argument 3
// only with the four-argument combine).
constexpr Uint32 kKWGDriverCombineAlphaArg0 = 4;

enum eKWGDriverCombineScale : Uint32
{
    kKWGDriverCombineScale_1 = 0,
    kKWGDriverCombineScale_2 = 1,
    kKWGDriverCombineScale_4 = 2,
};

// Clear mask bits; others are ignored.
constexpr Uint32 kKWGDriverClearColor = 0x4000;
constexpr Uint32 kKWGDriverClearDepth = 0x1000;
constexpr Uint32 kKWGDriverClearStencil = 0x2000;

enum eKWGDriverError : Uint32
{
    kKWGDriverError_None = 0,
    kKWGDriverError_InvalidEnum = 1,
    kKWGDriverError_InvalidValue = 2,
    kKWGDriverError_InvalidOperation = 3,
    kKWGDriverError_StackOverflow = 4,
    kKWGDriverError_StackUnderflow = 5,
    kKWGDriverError_OutOfMemory = 6,
};

// Added to a texture-coordinate index: the unit generates s and t from the eye-space x and y.
constexpr Uint32 kKWGDriverTexCoordEyeLinear = 0x10;

// A display mode of a driver: 13 32-bit words, copied by value.
struct GDriverDisplayMode
{
    // Position in the mode list; -1 in a current-mode record while no mode is set.
    Uint32 index = 0xffffffff;
    Uint32 width = 0;
    Uint32 height = 0;
    // 16 or 32.
    Uint32 bitsPerPixel = 0;
    Uint32 alphaMask = 0;
    Uint32 redMask = 0;
    Uint32 greenMask = 0;
    Uint32 blueMask = 0;
    // 1: the mode changes the screen resolution; 0: a window of that size on the desktop.
    Uint8 fullScreen = 0;
    Uint8 hasStencil = 0;
    Uint8 doubleBuffered = 0;
    Uint8 unused0 = 0;
    // At least 1.
    Uint32 textureUnits = 1;
    Uint8 multitexture = 0;
    Uint8 textureCombine = 0;
    Uint8 textureCombine4 = 0;
    Uint8 fogCoordinate = 0;
    Uint8 compressedTextures = 0;
    // Caller pixels may be copied straight into the frame buffer, at the same size or
    // stretched: 0 in the hardware drivers, both 1 in the software driver.
    Uint8 directCopy = 0;
    Uint8 directStretch = 0;
    Uint8 perspectiveTextures = 0;
    // Set in the modes of the drivers that draw with graphics hardware.
    Uint8 hardwareRendering = 0;
    Uint8 unused1[3] = {};
};
static_assert(sizeof(GDriverDisplayMode) == 52);

// The whole texture combiner of one unit, for SetTextureCombiner. Arguments hold the operand
// in the high nibble and the combine source in the low one.
struct GDriverCombinerDesc
{
    Uint8 colorFunction = 0;
    Uint8 colorArgs[3] = {};
    Uint8 alphaFunction = 0;
    Uint8 alphaArgs[3] = {};
    Uint8 colorScale = 0;
    Uint8 alphaScale = 0;
};
static_assert(sizeof(GDriverCombinerDesc) == 10);

// A fixed-function graphics driver shaped after OpenGL 1.1. Operations never return their
// failures: the driver keeps one pending error code that GetError returns and clears, a later
// error replacing an earlier one. Operations a driver does not support record error 3.
class cIKWGDriver : public cIKWUnknown
{
public:
    // Slots 3 to 5: drawing from the interleaved vertex array, which is read at draw time.
    virtual void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) = 0;
    virtual void DrawElements(Uint32 primitive, Sint32 count, Uint32 indexType,
                              const void* indices) = 0;
    // A stride of 0 is the format's size.
    virtual void SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* vertices) = 0;
    // Slots 6 to 10: the vertex-format arithmetic, the same in every driver.
    virtual Uint32 TranslateVertexFormat(Sint32 code) = 0;
    virtual Uint32 BuildVertexFormat(Uint32 count, const Uint32* elementTypes) = 0;
    virtual Uint32 GetVertexFormatSize(Sint32 format) = 0;
    virtual Uint32 GetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index) = 0;
    virtual Uint32 GetVertexElementCount(Sint32 format, Uint32 elementType) = 0;
    virtual void Clear(Uint32 mask) = 0;
    virtual void ClearColor(float r, float g, float b, float a) = 0;
    virtual void ClearDepth(double depth) = 0;
    virtual void ClearStencil(Sint32 value) = 0;
    // One flag for all four channels.
    virtual void ColorMask(bool write) = 0;
    virtual void DepthFunc(Uint32 compareFunction) = 0;
    virtual void DepthMask(bool write) = 0;
    // Slots 18 to 20 do nothing when the current mode has no stencil buffer.
    virtual void StencilFunc(Uint32 compareFunction, Sint32 reference, Uint32 mask) = 0;
    virtual void StencilMask(Uint32 mask) = 0;
    virtual void StencilOp(Uint32 fail, Uint32 depthFail, Uint32 pass) = 0;
    virtual void BlendFunc(Uint32 sourceFactor, Uint32 destinationFactor) = 0;
    // Reference from 0.0 to 1.0.
    virtual void AlphaFunc(Uint32 compareFunction, float reference) = 0;
    virtual void ShadeModel(Uint32 mode) = 0;
    virtual void BindTexture(Uint32 target, Uint32 texture) = 0;
    virtual void TexImage2D(Uint32 target, Sint32 level, Uint32 internalFormat, Sint32 width,
                            Sint32 height, Sint32 border, Uint32 pixelFormat, Uint32 pixelType,
                            const void* pixels) = 0;
    virtual void PixelStorei(Uint32 parameter, Sint32 value) = 0;
    virtual void TexEnvfv(Uint32 target, Uint32 parameter, const float* values) = 0;
    virtual void TexEnvi(Uint32 target, Uint32 parameter, Uint32 value) = 0;
    // Applies to the texture bound to the current unit.
    virtual void TexParameteri(Uint32 target, Uint32 parameter, Uint32 value) = 0;
    virtual void Fogfv(Uint32 parameter, const float* values) = 0;
    virtual void Fogi(Uint32 parameter, Uint32 value) = 0;
    // The scene's ambient light for lit drawing (alpha 1.0).
    virtual void SetAmbientColor(float r, float g, float b) = 0;
    // The alpha of the diffuse material of everything drawn lit.
    virtual void SetMaterialAlpha(float alpha) = 0;
    // Both false switches the tracking of the vertex colour off.
    virtual void ColorMaterial(bool ambient, bool diffuse) = 0;
    virtual void GenTextures(Sint32 n, Uint32* textures) = 0;
    virtual void DeleteTextures(Sint32 n, const Uint32* textures) = 0;
    virtual bool IsTexture(Uint32 texture) = 0;
    virtual void PrioritizeTextures(Sint32 n, const Uint32* textures, const float* priorities) = 0;
    virtual bool AreTexturesResident(Sint32 n, const Uint32* textures, Uint8* residences) = 0;
    virtual void MatrixMode(Uint32 mode) = 0;
    // 16 floats in column order.
    virtual void LoadMatrixf(const float* m) = 0;
    virtual void LoadIdentity() = 0;
    // Ends the frame: finishes the drawing and presents the back buffer of a double-buffered
    // mode.
    virtual void SwapBuffers() = 0;
    // Enabling texturing also marks the current unit as textured for the vertex arrays.
    virtual void Enable(Uint32 capability) = 0;
    virtual void Disable(Uint32 capability) = 0;
    virtual bool IsEnabled(Uint32 capability) = 0;
    // State queries of parameter 0 only.
    virtual void GetBooleanv(Uint32 parameter, Uint8* out) = 0;
    virtual void GetIntegerv(Uint32 parameter, Sint32* out) = 0;
    virtual void GetFloatv(Uint32 parameter, float* out) = 0;
    // The pending error code, which is reset to 0.
    virtual Uint32 GetError() = 0;
    // A unit at or above the unit count records error 2 and changes nothing.
    virtual void ActiveTexture(Uint32 unit) = 0;
    virtual void SetTexCoordIndex(Uint32 index) = 0;
    // Null m loads the identity. With flags 1, 4 inputs and 2 outputs the third and fourth
    // output rows become (0, 0, 1, 0) and (0, 0, 0, 1); flag bit 0 with fewer than 4 inputs,
    // or bit 1 with fewer than 4 outputs, loads nothing.
    virtual void SetTextureMatrix(const float* m, Uint32 inputCount, Uint32 outputCount,
                                  Uint32 flags) = 0;
    // Slots 54 to 57 need the mode's textureCombine, else error 2.
    virtual void SetCombineScale(Uint32 channel, Uint32 scale) = 0;
    virtual void SetCombineOperand(Uint32 argument, Uint32 operand) = 0;
    virtual void SetCombineSource(Uint32 argument, Uint32 source) = 0;
    virtual void SetCombineMode(Uint32 channel, Uint32 function) = 0;
    // Selects the unit, which stays selected, and binds the texture to it.
    virtual void BindTextureToUnit(Uint32 texture, Uint32 unit) = 0;
    // Selects the unit and answers the texture bound to it.
    virtual Uint32 GetBoundTexture(Uint32 unit) = 0;
    // A texture name with levels (0 counts as 1) halving in size down to 1, contents
    // undefined, left bound to the current unit.
    virtual Uint32 CreateTexture(Uint32 internalFormat, Uint32 width, Uint32 height, Uint32 levels,
                                 Uint32 reserved) = 0;
    // A rectangle of one level. For DXT pixel formats the rectangle is in pixels and the data
    // are whole 4 x 4 blocks.
    virtual void UpdateTexture(Uint32 texture, Sint32 level, Sint32 x, Sint32 y, Sint32 width,
                               Sint32 height, Uint32 pixelFormat, Uint32 pixelType,
                               Sint32 rowLength, const void* pixels) = 0;
    virtual void SetTextureCombiner(const GDriverCombinerDesc* desc, Uint32 unit) = 0;
    // 0 before Init.
    virtual Uint32 GetDisplayModeCount() = 0;
    // Index -1 while no mode is set.
    virtual void GetCurrentDisplayMode(GDriverDisplayMode* out) = 0;
    // An index at or above the count records error 2 and leaves out untouched.
    virtual void GetDisplayMode(Uint32 index, GDriverDisplayMode* out) = 0;
    // -1 leaves the current mode (window gone, desktop restored); another index enters that
    // mode. The client procedure (null: the default one) receives the window's messages.
    virtual void SetDisplayMode(Sint32 index, PXWindowProcedure clientProcedure, bool show,
                                Uint32 driverFlag) = 0;
    // In units of the depth resolution.
    virtual void PolygonOffset(Uint32 units) = 0;
    // Slots 68 to 73 draw images straight into the frame buffer (the software driver).
    virtual void DrawPixels(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,
                            Uint32 pixelType, const void* pixels, bool useColorKey,
                            const void* colorKey) = 0;
    virtual void DrawPixelsScaled(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                  Sint32 sourceWidth, Sint32 sourceHeight, Uint32 pixelFormat,
                                  Uint32 pixelType, const void* pixels, bool useColorKey,
                                  const void* colorKey) = 0;
    virtual void DrawPixelsWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                     Uint32 pixelFormat, Uint32 pixelType, const void* pixels,
                                     bool useColorKey, const void* colorKey, Uint32 color) = 0;
    virtual void DrawPixelsScaledWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                           Sint32 sourceWidth, Sint32 sourceHeight,
                                           Uint32 pixelFormat, Uint32 pixelType, const void* pixels,
                                           bool useColorKey, const void* colorKey,
                                           Uint32 color) = 0;
    virtual void DrawPixelsWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                      Uint32 pixelFormat, Uint32 pixelType, const void* pixels,
                                      bool useColorKey, const void* colorKey, Uint32 color) = 0;
    virtual void DrawPixelsScaledWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                            Sint32 sourceWidth, Sint32 sourceHeight,
                                            Uint32 pixelFormat, Uint32 pixelType,
                                            const void* pixels, bool useColorKey,
                                            const void* colorKey, Uint32 color) = 0;
    // The viewport, with all drawing clipped to it.
    virtual void SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height) = 0;
    // The whole drawing area of the current mode, clipping off.
    virtual void ResetViewport() = 0;
    // Left, top, left + width, top + height.
    virtual void GetViewport(Sint32 out[4]) = 0;
    // "Kelvor 3D GDriver\n", the API line, the version line, then lines of the driver and
    // device, each ending in "\n".
    virtual const char* GetDriverInfo() = 0;
    virtual Uint32 GetDriverClassID() = 0;
    // Lists the display modes and registers the driver's window class; failures only through
    // GetError. A second call keeps the list.
    virtual void Init() = 0;
    // Leaves the current mode, forgets the list, unregisters the window class.
    virtual void Shutdown() = 0;
    virtual bool IsReady() = 0;
    // An unknown id answers 0 and does nothing.
    virtual Uint32 DriverCommand(Uint32 commandId, void* data) = 0;
};

// Saved and restored rectangles of the colour, depth or stencil buffer.
class cIKWGDriverBufferRegion : public cIKWUnknown
{
public:
    virtual bool IsBufferRegionSupported() = 0;
    // Kind 0 colour, 1 depth, 2 stencil; 0 when none can be made.
    virtual Uint32 CreateBufferRegion(Uint32 kind) = 0;
    virtual void DeleteBufferRegion(Uint32 handle) = 0;
    virtual bool SaveBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                  Sint32 destinationX, Sint32 destinationY) = 0;
    virtual bool RestoreBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                     Sint32 destinationX, Sint32 destinationY) = 0;
    virtual bool IsBufferRegionValid(Uint32 handle) = 0;
    virtual bool BufferRegionQueryA() = 0;
    virtual bool BufferRegionQueryB() = 0;
    // Shuts the driver down and deletes it at once, whatever its reference count; answers 0.
    virtual Uint32 DestroyDriver() = 0;
};

// Copies of the visible screen.
class cIKWGDriverScreenCapture : public cIKWUnknown
{
public:
    // The rectangle's pixels in a bitmap: the target, or with a null target one made by the
    // graphics system; null when no image could be had.
    virtual cIKWBitmap* CaptureScreen(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                      cIKWBitmap* target) = 0;
};

// Fixed-function lights and materials. Colours are four floats r, g, b, a; materials apply to
// front and back faces.
class cIKWGDriverLighting : public cIKWUnknown
{
public:
    virtual void EnableLighting(bool on) = 0;
    virtual void EnableLight(Uint32 light, bool on) = 0;
    virtual void SetLightModelAmbient(float r, float g, float b, float a) = 0;
    // A null colour is left as it is.
    virtual void SetLightColor(Uint32 light, const float* ambient, const float* diffuse,
                               const float* specular) = 0;
    // Which: 0 ambient, 1 diffuse, 2 specular; others do nothing.
    virtual void SetLightParam(Uint32 light, Uint32 which, const float* rgba) = 0;
    // Slots 8 and 9 do nothing.
    virtual void LightingReserved8(Uint32 a, Uint32 b) = 0;
    virtual void LightingReserved9(Uint32 a, Uint32 b) = 0;
    // Null colours and a negative shininess are left as they are.
    virtual void SetMaterial(const float* ambient, const float* diffuse, const float* specular,
                             const float* emission, float shininess) = 0;
    // Which: 0 ambient, 1 diffuse, 2 specular, 3 emission, 4 shininess.
    virtual void SetMaterialParam(Uint32 which, const float* values) = 0;
};
