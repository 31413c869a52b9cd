#pragma once

// The overrides every graphics driver declares, written once: each driver's class names the
// macros in its public part, after "gfx/driver/cIKWGDriver.h", and its source defines them.

// cIKWUnknown, cIKWGDriver, cIKWGDriverBufferRegion and cIKWGDriverScreenCapture.
#define KW_GDRIVER_OVERRIDES                                                                       \
    bool QueryInterface(Uint32 iid, void** out) override;                                          \
    Uint32 AddRef() override;                                                                      \
    Uint32 Release() override;                                                                     \
    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override;                        \
    void DrawElements(Uint32 primitive, Sint32 count, Uint32 indexType, const void* indices)       \
        override;                                                                                  \
    void SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* vertices) override;        \
    Uint32 TranslateVertexFormat(Sint32 code) override;                                            \
    Uint32 BuildVertexFormat(Uint32 count, const Uint32* elementTypes) override;                   \
    Uint32 GetVertexFormatSize(Sint32 format) override;                                            \
    Uint32 GetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index) override;       \
    Uint32 GetVertexElementCount(Sint32 format, Uint32 elementType) override;                      \
    void Clear(Uint32 mask) override;                                                              \
    void ClearColor(float r, float g, float b, float a) override;                                  \
    void ClearDepth(double depth) override;                                                        \
    void ClearStencil(Sint32 value) override;                                                      \
    void ColorMask(bool write) override;                                                           \
    void DepthFunc(Uint32 compareFunction) override;                                               \
    void DepthMask(bool write) override;                                                           \
    void StencilFunc(Uint32 compareFunction, Sint32 reference, Uint32 mask) override;              \
    void StencilMask(Uint32 mask) override;                                                        \
    void StencilOp(Uint32 fail, Uint32 depthFail, Uint32 pass) override;                           \
    void BlendFunc(Uint32 sourceFactor, Uint32 destinationFactor) override;                        \
    void AlphaFunc(Uint32 compareFunction, float reference) override;                              \
    void ShadeModel(Uint32 mode) override;                                                         \
    void BindTexture(Uint32 target, Uint32 texture) override;                                      \
    void TexImage2D(Uint32 target, Sint32 level, Uint32 internalFormat, Sint32 width,              \
                    Sint32 height, Sint32 border, Uint32 pixelFormat, Uint32 pixelType,            \
                    const void* pixels) override;                                                  \
    void PixelStorei(Uint32 parameter, Sint32 value) override;                                     \
    void TexEnvfv(Uint32 target, Uint32 parameter, const float* values) override;                  \
    void TexEnvi(Uint32 target, Uint32 parameter, Uint32 value) override;                          \
    void TexParameteri(Uint32 target, Uint32 parameter, Uint32 value) override;                    \
    void Fogfv(Uint32 parameter, const float* values) override;                                    \
    void Fogi(Uint32 parameter, Uint32 value) override;                                            \
    void SetAmbientColor(float r, float g, float b) override;                                      \
    void SetMaterialAlpha(float alpha) override;                                                   \
    void ColorMaterial(bool ambient, bool diffuse) override;                                       \
    void GenTextures(Sint32 n, Uint32* textures) override;                                         \
    void DeleteTextures(Sint32 n, const Uint32* textures) override;                                \
    bool IsTexture(Uint32 texture) override;                                                       \
    void PrioritizeTextures(Sint32 n, const Uint32* textures, const float* priorities) override;   \
    bool AreTexturesResident(Sint32 n, const Uint32* textures, Uint8* residences) override;        \
    void MatrixMode(Uint32 mode) override;                                                         \
    void LoadMatrixf(const float* m) override;                                                     \
    void LoadIdentity() override;                                                                  \
    void SwapBuffers() override;                                                                   \
    void Enable(Uint32 capability) override;                                                       \
    void Disable(Uint32 capability) override;                                                      \
    bool IsEnabled(Uint32 capability) override;                                                    \
    void GetBooleanv(Uint32 parameter, Uint8* out) override;                                       \
    void GetIntegerv(Uint32 parameter, Sint32* out) override;                                      \
    void GetFloatv(Uint32 parameter, float* out) override;                                         \
    Uint32 GetError() override;                                                                    \
    void ActiveTexture(Uint32 unit) override;                                                      \
    void SetTexCoordIndex(Uint32 index) override;                                                  \
    void SetTextureMatrix(const float* m, Uint32 inputCount, Uint32 outputCount, Uint32 flags)     \
        override;                                                                                  \
    void SetCombineScale(Uint32 channel, Uint32 scale) override;                                   \
    void SetCombineOperand(Uint32 argument, Uint32 operand) override;                              \
    void SetCombineSource(Uint32 argument, Uint32 source) override;                                \
    void SetCombineMode(Uint32 channel, Uint32 function) override;                                 \
    void BindTextureToUnit(Uint32 texture, Uint32 unit) override;                                  \
    Uint32 GetBoundTexture(Uint32 unit) override;                                                  \
    Uint32 CreateTexture(Uint32 internalFormat, Uint32 width, Uint32 height, Uint32 levels,        \
                         Uint32 reserved) override;                                                \
    void UpdateTexture(Uint32 texture, Sint32 level, Sint32 x, Sint32 y, Sint32 width,             \
                       Sint32 height, Uint32 pixelFormat, Uint32 pixelType, Sint32 rowLength,      \
                       const void* pixels) override;                                               \
    void SetTextureCombiner(const GDriverCombinerDesc* desc, Uint32 unit) override;                \
    Uint32 GetDisplayModeCount() override;                                                         \
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override;                                  \
    void GetDisplayMode(Uint32 index, GDriverDisplayMode* out) override;                           \
    void SetDisplayMode(Sint32 index, PXWindowProcedure clientProcedure, bool show,                \
                        Uint32 driverFlag) override;                                               \
    void PolygonOffset(Uint32 units) override;                                                     \
    void DrawPixels(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,           \
                    Uint32 pixelType, const void* pixels, bool useColorKey, const void* colorKey)  \
        override;                                                                                  \
    void DrawPixelsScaled(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Sint32 sourceWidth,     \
                          Sint32 sourceHeight, Uint32 pixelFormat, Uint32 pixelType,               \
                          const void* pixels, bool useColorKey, const void* colorKey) override;    \
    void DrawPixelsWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat,  \
                             Uint32 pixelType, const void* pixels, bool useColorKey,               \
                             const void* colorKey, Uint32 color) override;                         \
    void DrawPixelsScaledWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height,                \
                                   Sint32 sourceWidth, Sint32 sourceHeight, Uint32 pixelFormat,    \
                                   Uint32 pixelType, const void* pixels, bool useColorKey,         \
                                   const void* colorKey, Uint32 color) override;                   \
    void DrawPixelsWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height, Uint32 pixelFormat, \
                              Uint32 pixelType, const void* pixels, bool useColorKey,              \
                              const void* colorKey, Uint32 color) override;                        \
    void DrawPixelsScaledWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height,               \
                                    Sint32 sourceWidth, Sint32 sourceHeight, Uint32 pixelFormat,   \
                                    Uint32 pixelType, const void* pixels, bool useColorKey,        \
                                    const void* colorKey, Uint32 color) override;                  \
    void SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override;                    \
    void ResetViewport() override;                                                                 \
    void GetViewport(Sint32 out[4]) override;                                                      \
    const char* GetDriverInfo() override;                                                          \
    Uint32 GetDriverClassID() override;                                                            \
    void Init() override;                                                                          \
    void Shutdown() override;                                                                      \
    bool IsReady() override;                                                                       \
    Uint32 DriverCommand(Uint32 commandId, void* data) override;                                   \
    bool IsBufferRegionSupported() override;                                                       \
    Uint32 CreateBufferRegion(Uint32 kind) override;                                               \
    void DeleteBufferRegion(Uint32 handle) override;                                               \
    bool SaveBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width, Sint32 height,          \
                          Sint32 destinationX, Sint32 destinationY) override;                      \
    bool RestoreBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width, Sint32 height,       \
                             Sint32 destinationX, Sint32 destinationY) override;                   \
    bool IsBufferRegionValid(Uint32 handle) override;                                              \
    bool BufferRegionQueryA() override;                                                            \
    bool BufferRegionQueryB() override;                                                            \
    Uint32 DestroyDriver() override;                                                               \
    cIKWBitmap* CaptureScreen(Sint32 x, Sint32 y, Sint32 width, Sint32 height, cIKWBitmap* target) \
        override;

// cIKWGDriverLighting, of the drivers that light in hardware.
#define KW_GDRIVER_LIGHTING_OVERRIDES                                                              \
    void EnableLighting(bool on) override;                                                         \
    void EnableLight(Uint32 light, bool on) override;                                              \
    void SetLightModelAmbient(float r, float g, float b, float a) override;                        \
    void SetLightColor(Uint32 light, const float* ambient, const float* diffuse,                   \
                       const float* specular) override;                                            \
    void SetLightParam(Uint32 light, Uint32 which, const float* rgba) override;                    \
    void LightingReserved8(Uint32 a, Uint32 b) override;                                           \
    void LightingReserved9(Uint32 a, Uint32 b) override;                                           \
    void SetMaterial(const float* ambient, const float* diffuse, const float* specular,            \
                     const float* emission, float shininess) override;                             \
    void SetMaterialParam(Uint32 which, const float* values) override;
