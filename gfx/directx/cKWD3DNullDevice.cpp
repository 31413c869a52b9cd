/*
 * Answers the device calls with fixed result codes and touches no argument, so drawing code can
 * run its usual sequence of state, scene and draw calls with no real device behind it. Nothing is
 * remembered between calls: a state set here cannot be read back, and BeginScene and EndScene need
 * no pairing. Some reads return kPXD3DOk and still leave their output as it was, so a success code
 * does not prove that data arrived.
 */
#include "gfx/directx/cKWD3DNullDevice.h"

PXD3DResult cKWD3DNullDevice::GetCaps(sPXD3DDeviceCaps&)
{
    return kPXD3DOk;
}

// The list is neither cleared nor extended; an empty one stays empty although the call succeeds.
PXD3DResult cKWD3DNullDevice::EnumTextureFormats(std::vector<sPXD3DPixelFormat>&)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::BeginScene()
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::EndScene()
{
    return kPXD3DOk;
}

// Writes no pointer and adds no reference, so the caller must start its pointer at null before it
// tests or releases it.
PXD3DResult cKWD3DNullDevice::GetRenderTarget(cPXD3DSurface**)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::Clear(Uint32, Uint32, float, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::SetTransform(Uint32, const float*)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::GetTransform(Uint32, float*)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::SetViewport(const sPXD3DViewport&)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::GetViewport(sPXD3DViewport&)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::SetMaterial(const sPXD3DMaterial&)
{
    return kPXD3DOk;
}

// Fails, unlike GetTransform and GetViewport, which tells a caller saving the material that it has
// nothing to put back later.
PXD3DResult cKWD3DNullDevice::GetMaterial(sPXD3DMaterial&)
{
    return kPXD3DNotImplemented;
}

PXD3DResult cKWD3DNullDevice::SetLight(Uint32, const sPXD3DLight&)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::GetLight(Uint32, sPXD3DLight&)
{
    return kPXD3DNotImplemented;
}

PXD3DResult cKWD3DNullDevice::LightEnable(Uint32, bool)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::GetLightEnable(Uint32, bool&)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::SetRenderState(Uint32, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::GetRenderState(Uint32, Uint32&)
{
    return kPXD3DNotImplemented;
}

// Takes no reference on the texture, so a call here does not prolong its life.
PXD3DResult cKWD3DNullDevice::SetTexture(Uint32, cPXD3DSurface*)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::GetTexture(Uint32, cPXD3DSurface**)
{
    return kPXD3DNotImplemented;
}

PXD3DResult cKWD3DNullDevice::SetTextureStageState(Uint32, Uint32, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::GetTextureStageState(Uint32, Uint32, Uint32&)
{
    return kPXD3DNotImplemented;
}

PXD3DResult cKWD3DNullDevice::DrawPrimitive(Uint32, Uint32, const void*, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::DrawIndexedPrimitive(Uint32, Uint32, const void*, Uint32,
                                                   const Uint16*, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::DrawPrimitiveStrided(Uint32, Uint32, const void*, Uint32, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::DrawIndexedPrimitiveStrided(Uint32, Uint32, const void*, Uint32,
                                                          Uint32, const Uint16*, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::DrawPrimitiveVB(Uint32, cPXD3DVertexBuffer*, Uint32, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::DrawIndexedPrimitiveVB(Uint32, cPXD3DVertexBuffer*, Uint32, Uint32,
                                                     const Uint16*, Uint32)
{
    return kPXD3DOk;
}

PXD3DResult cKWD3DNullDevice::ValidateDevice(Uint32&)
{
    return kPXD3DOk;
}
