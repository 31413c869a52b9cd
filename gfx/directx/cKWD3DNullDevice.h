/*
 * Declares a device that fits wherever a cPXD3DDevice is expected and has no data members of its
 * own. Because no setter stores its value, states, lights and textures set during the loss must be
 * set again on the real device afterwards. The getters fall into two groups, those that fail and
 * those that succeed without writing, and callers have to handle both.
 */
#pragma once

#include "platform/PXD3DLayer.h"

// The device the DirectX driver draws into while the display is lost: every set, draw and
// scene call succeeds and does nothing, and the reads that would need a real device fail with
// kPXD3DNotImplemented, writing nothing.
class cKWD3DNullDevice : public cPXD3DDevice
{
public:
    // Succeeds with out unchanged, so out must hold usable defaults before the call.
    PXD3DResult GetCaps(sPXD3DDeviceCaps& out) override;
    PXD3DResult EnumTextureFormats(std::vector<sPXD3DPixelFormat>& out) override;
    PXD3DResult BeginScene() override;
    PXD3DResult EndScene() override;
    PXD3DResult GetRenderTarget(cPXD3DSurface** out) override;
    PXD3DResult Clear(Uint32 flags, Uint32 color, float z, Uint32 stencil) override;
    PXD3DResult SetTransform(Uint32 state, const float* matrix) override;
    // Returns kPXD3DOk without filling matrix; a caller that saves and later restores a transform
    // would put back its own initial values.
    PXD3DResult GetTransform(Uint32 state, float* matrix) override;
    PXD3DResult SetViewport(const sPXD3DViewport& viewport) override;
    PXD3DResult GetViewport(sPXD3DViewport& out) override;
    PXD3DResult SetMaterial(const sPXD3DMaterial& material) override;
    PXD3DResult GetMaterial(sPXD3DMaterial& out) override;
    PXD3DResult SetLight(Uint32 index, const sPXD3DLight& light) override;
    PXD3DResult GetLight(Uint32 index, sPXD3DLight& out) override;
    PXD3DResult LightEnable(Uint32 index, bool on) override;
    // Succeeds without writing, while GetLight fails: the result of one says nothing about the
    // other.
    PXD3DResult GetLightEnable(Uint32 index, bool& out) override;
    PXD3DResult SetRenderState(Uint32 state, Uint32 value) override;
    PXD3DResult GetRenderState(Uint32 state, Uint32& out) override;
    PXD3DResult SetTexture(Uint32 stage, cPXD3DSurface* texture) override;
    PXD3DResult GetTexture(Uint32 stage, cPXD3DSurface** out) override;
    PXD3DResult SetTextureStageState(Uint32 stage, Uint32 state, Uint32 value) override;
    PXD3DResult GetTextureStageState(Uint32 stage, Uint32 state, Uint32& out) override;
    PXD3DResult DrawPrimitive(Uint32 type, Uint32 vertexFormat, const void* vertices,
                              Uint32 vertexCount) override;
    // Neither the vertices nor the indices are read, so their counts and contents have no effect
    // here.
    PXD3DResult DrawIndexedPrimitive(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                     Uint32 vertexCount, const Uint16* indices,
                                     Uint32 indexCount) override;
    PXD3DResult DrawPrimitiveStrided(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                     Uint32 stride, Uint32 vertexCount) override;
    PXD3DResult DrawIndexedPrimitiveStrided(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                            Uint32 stride, Uint32 vertexCount,
                                            const Uint16* indices, Uint32 indexCount) override;
    PXD3DResult DrawPrimitiveVB(Uint32 type, cPXD3DVertexBuffer* buffer, Uint32 start,
                                Uint32 vertexCount) override;
    PXD3DResult DrawIndexedPrimitiveVB(Uint32 type, cPXD3DVertexBuffer* buffer, Uint32 start,
                                       Uint32 vertexCount, const Uint16* indices,
                                       Uint32 indexCount) override;
    // Leaves passes as it was; a caller looping over the pass count needs a starting value.
    PXD3DResult ValidateDevice(Uint32& passes) override;
};
