#include "platform/PXD3DLayer.h"

#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformWindow.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>

namespace
{

class cD3DLayerSurface;
class cD3DLayerBuffer;

sPXD3DTestProfile gD3DProfile;
bool gD3DHasProfile = false;
bool gD3DDisplayLost = false;
std::set<cD3DLayerSurface*> gD3DSurfaces;
std::set<cD3DLayerBuffer*> gD3DBuffers;
std::vector<sPXD3DDrawRecord> gD3DDraws;
Uint32 gD3DPresents = 0;
Uint32 gD3DLastClear = 0;

constexpr Uint32 kD3DFourCCDXT1 = PXD3DFourCC('D', 'X', 'T', '1');

sPXD3DPixelFormat _D3DRGBFormat(Uint32 bits, Uint32 a, Uint32 r, Uint32 g, Uint32 b)
{
    sPXD3DPixelFormat f;
    f.flags = kPXD3DPixelRGB | (a ? kPXD3DPixelAlphaPixels : 0);
    f.bitCount = bits;
    f.alphaMask = a;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    return f;
}

sPXD3DPixelFormat _D3DDisplayFormat(Uint32 bits)
{
    if (bits <= 8)
    {
        sPXD3DPixelFormat f;
        f.flags = kPXD3DPixelRGB | kPXD3DPixelPalette8;
        f.bitCount = 8;
        return f;
    }
    if (bits == 16)
        return _D3DRGBFormat(16, 0, 0xf800, 0x7e0, 0x1f);
    if (bits == 24)
        return _D3DRGBFormat(24, 0, 0xff0000, 0xff00, 0xff);
    return _D3DRGBFormat(32, 0, 0xff0000, 0xff00, 0xff);
}

Uint32 _D3DDesktopBits()
{
    if (gD3DHasProfile)
        return gD3DProfile.desktopBits;
    sPXDisplaySettings desktop;
    return PXGetDesktopDisplaySettings(desktop) && desktop.bitsPerPixel ? desktop.bitsPerPixel : 32;
}

// Places a 0xAARRGGBB colour into a pixel of the format, channel by channel through its masks.
Uint32 _D3DPackColor(const sPXD3DPixelFormat& f, Uint32 argb)
{
    auto place = [](Uint32 mask, Uint32 byte) -> Uint32
    {
        if (!mask)
            return 0;
        Uint32 shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        Uint32 width = 0;
        while (width + shift < 32 && ((mask >> (shift + width)) & 1))
            ++width;
        const Uint32 value = width >= 8 ? byte << (width - 8) : byte >> (8 - width);
        return (value << shift) & mask;
    };
    return place(f.alphaMask, argb >> 24) | place(f.redMask, (argb >> 16) & 0xff) |
           place(f.greenMask, (argb >> 8) & 0xff) | place(f.blueMask, argb & 0xff);
}

class cD3DLayerSurface : public cPXD3DSurface
{
public:
    cD3DLayerSurface(Uint32 caps, Uint32 width, Uint32 height, const sPXD3DPixelFormat& format)
        : mCaps(caps), mWidth(width), mHeight(height), mFormat(format)
    {
        if (format.flags & kPXD3DPixelFourCC)
        {
            const Uint32 blockBytes = format.fourCC == kD3DFourCCDXT1 ? 8 : 16;
            mPitch = std::max<Uint32>(1, width / 4) * blockBytes;
            mLinearSize = mPitch * std::max<Uint32>(1, height / 4);
            mPixels.assign(mLinearSize, 0);
        }
        else
        {
            mPitch = width * std::max<Uint32>(1, format.bitCount / 8);
            mPixels.assign(static_cast<size_t>(mPitch) * height, 0);
        }
        gD3DSurfaces.insert(this);
    }

    Uint32 GetWidth() const override { return mWidth; }
    Uint32 GetHeight() const override { return mHeight; }
    Uint32 GetCaps() const override { return mCaps; }
    const sPXD3DPixelFormat& GetPixelFormat() const override { return mFormat; }

    PXD3DResult Lock(sPXD3DLockedRect& out, Uint32) override
    {
        if (mbLost)
            return kPXD3DSurfaceLost;
        if (mbLocked)
            return kPXD3DFail;
        mbLocked = true;
        out.bits = mPixels.data();
        out.pitch = static_cast<Sint32>(mPitch);
        out.linearSize = mLinearSize;
        return kPXD3DOk;
    }

    PXD3DResult Unlock() override
    {
        if (!mbLocked)
            return kPXD3DFail;
        mbLocked = false;
        return kPXD3DOk;
    }

    PXD3DResult Blt(const sPXRect* destination, cPXD3DSurface* source, const sPXRect* sourceRect,
                    Uint32) override
    {
        auto* from = static_cast<cD3DLayerSurface*>(source);
        if (mbLost || !from || from->mbLost)
            return kPXD3DSurfaceLost;
        if (from->mFormat.bitCount != mFormat.bitCount || mLinearSize || from->mLinearSize)
            return kPXD3DFail;
        const sPXRect d = destination ? *destination : _Whole();
        const sPXRect s = sourceRect ? *sourceRect : from->_Whole();
        if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top ||
            s.left < 0 || s.top < 0 || s.right > static_cast<Sint32>(from->mWidth) ||
            s.bottom > static_cast<Sint32>(from->mHeight))
            return kPXD3DFail;
        const Uint32 bytes = std::max<Uint32>(1, mFormat.bitCount / 8);
        const Sint64 dw = d.right - d.left, dh = d.bottom - d.top;
        const Sint64 sw = s.right - s.left, sh = s.bottom - s.top;
        for (Sint64 y = std::max<Sint64>(0, d.top); y < std::min<Sint64>(d.bottom, mHeight); ++y)
        {
            const Sint64 sy = s.top + (y - d.top) * sh / dh;
            for (Sint64 x = std::max<Sint64>(0, d.left); x < std::min<Sint64>(d.right, mWidth);
                 ++x)
            {
                const Sint64 sx = s.left + (x - d.left) * sw / dw;
                std::memcpy(&mPixels[y * mPitch + x * bytes],
                            &from->mPixels[sy * from->mPitch + sx * bytes], bytes);
            }
        }
        if (mCaps & kPXD3DSurfacePrimary)
            ++gD3DPresents;
        return kPXD3DOk;
    }

    PXD3DResult Fill(const sPXRect* destination, Uint32 value) override
    {
        if (mbLost)
            return kPXD3DSurfaceLost;
        if (mLinearSize)
            return kPXD3DFail;
        const sPXRect d = destination ? *destination : _Whole();
        const Uint32 bytes = std::max<Uint32>(1, mFormat.bitCount / 8);
        for (Sint64 y = std::max<Sint64>(0, d.top); y < std::min<Sint64>(d.bottom, mHeight); ++y)
            for (Sint64 x = std::max<Sint64>(0, d.left); x < std::min<Sint64>(d.right, mWidth);
                 ++x)
                std::memcpy(&mPixels[y * mPitch + x * bytes], &value, bytes);
        return kPXD3DOk;
    }

    PXD3DResult Flip() override
    {
        if (mbLost)
            return kPXD3DSurfaceLost;
        if (!mAttached)
            return kPXD3DFail;
        mPixels.swap(mAttached->mPixels);
        ++gD3DPresents;
        return kPXD3DOk;
    }

    bool IsLost() const override { return mbLost; }

    PXD3DResult Restore() override
    {
        if (gD3DDisplayLost)
            return kPXD3DSurfaceLost;
        mbLost = false;
        return kPXD3DOk;
    }

    PXD3DResult GetAttachedSurface(Uint32, cPXD3DSurface** out) override
    {
        if (!mAttached)
            return kPXD3DFail;
        mAttached->AddRef();
        *out = mAttached;
        return kPXD3DOk;
    }

    PXD3DResult AttachDepth(cPXD3DSurface* depth) override
    {
        if (!depth || !(depth->GetCaps() & kPXD3DSurfaceZBuffer))
            return kPXD3DFail;
        depth->AddRef();
        if (mDepth)
            mDepth->Release();
        mDepth = depth;
        return kPXD3DOk;
    }

    PXD3DResult SetClipWindow(sPXWindow* window) override
    {
        mClipWindow = window;
        return kPXD3DOk;
    }

    void MarkLost() { mbLost = true; }

    // The chain below this surface: back buffers of a flip chain, the next mipmap level.
    void SetAttached(cD3DLayerSurface* next) { mAttached = next; }

protected:
    ~cD3DLayerSurface() override
    {
        gD3DSurfaces.erase(this);
        if (mAttached)
            mAttached->Release();
        if (mDepth)
            mDepth->Release();
    }

private:
    sPXRect _Whole() const
    {
        sPXRect r;
        r.right = static_cast<Sint32>(mWidth);
        r.bottom = static_cast<Sint32>(mHeight);
        return r;
    }

    Uint32 mCaps;
    Uint32 mWidth;
    Uint32 mHeight;
    sPXD3DPixelFormat mFormat;
    Uint32 mPitch = 0;
    Uint32 mLinearSize = 0;
    std::vector<Uint8> mPixels;
    bool mbLocked = false;
    bool mbLost = false;
    cD3DLayerSurface* mAttached = nullptr;
    cPXD3DSurface* mDepth = nullptr;
    sPXWindow* mClipWindow = nullptr;
};

Uint32 _D3DVertexStride(Uint32 vertexFormat)
{
    Uint32 stride = 0;
    if (vertexFormat & kPXD3DVertexXYZ)
        stride += 12;
    if (vertexFormat & kPXD3DVertexNormal)
        stride += 12;
    if (vertexFormat & kPXD3DVertexDiffuse)
        stride += 4;
    if (vertexFormat & kPXD3DVertexTex2)
        stride += 16;
    else if (vertexFormat & kPXD3DVertexTex1)
        stride += 8;
    return stride;
}

class cD3DLayerBuffer : public cPXD3DVertexBuffer
{
public:
    explicit cD3DLayerBuffer(const sPXD3DVertexBufferDesc& desc)
        : mDesc(desc), mStride(_D3DVertexStride(desc.vertexFormat)),
          mMemory(static_cast<size_t>(mStride) * desc.vertexCount)
    {
        gD3DBuffers.insert(this);
    }

    const sPXD3DVertexBufferDesc& GetDesc() const override { return mDesc; }
    Uint32 GetStride() const override { return mStride; }

    PXD3DResult Lock(Uint32, void** out) override
    {
        if (mbLost)
            return kPXD3DSurfaceLost;
        if (mbLocked)
            return kPXD3DFail;
        mbLocked = true;
        *out = mMemory.data();
        return kPXD3DOk;
    }

    PXD3DResult Unlock() override
    {
        if (!mbLocked)
            return kPXD3DFail;
        mbLocked = false;
        return mbLost ? kPXD3DSurfaceLost : kPXD3DOk;
    }

    void MarkLost() { mbLost = true; }

protected:
    ~cD3DLayerBuffer() override { gD3DBuffers.erase(this); }

private:
    sPXD3DVertexBufferDesc mDesc;
    Uint32 mStride;
    std::vector<Uint8> mMemory;
    bool mbLocked = false;
    bool mbLost = false;
};

sPXD3DDeviceCaps _D3DKindCaps(ePXD3DDeviceKind kind)
{
    sPXD3DDeviceCaps caps;
    const sPXD3DTestProfile& p = gD3DProfile;
    if (kind == kPXD3DDeviceHardware || kind == kPXD3DDeviceHardwareTnL)
    {
        if (p.hardwareRasterization)
            caps.deviceCaps |= kPXD3DDeviceHWRasterization;
        if (kind == kPXD3DDeviceHardwareTnL)
            caps.deviceCaps |= kPXD3DDeviceHWTransformAndLight;
    }
    if (kind == kPXD3DDeviceReference)
        return caps;
    caps.triangleRasterCaps = p.vertexFog ? kPXD3DRasterFogVertex : 0;
    caps.triangleTextureCaps = kPXD3DTexturePerspective;
    caps.stencilCaps = p.stencil ? 0xff : 0;
    caps.vertexProcessingCaps = p.vertexFog ? kPXD3DVertexProcessingFog : 0;
    caps.maxTextureBlendStages = p.textureStages;
    caps.maxSimultaneousTextures = p.simultaneousTextures;
    caps.maxActiveLights = p.maxLights;
    return caps;
}

class cD3DLayerDevice : public cPXD3DDevice
{
public:
    cD3DLayerDevice(ePXD3DDeviceKind kind, cPXD3DSurface* target)
        : mCaps(_D3DKindCaps(kind)), mTarget(target)
    {
        mTarget->AddRef();
        mViewport.width = target->GetWidth();
        mViewport.height = target->GetHeight();
    }

    PXD3DResult GetCaps(sPXD3DDeviceCaps& out) override
    {
        out = mCaps;
        return kPXD3DOk;
    }

    PXD3DResult EnumTextureFormats(std::vector<sPXD3DPixelFormat>& out) override
    {
        if (mTarget->IsLost())
            return kPXD3DSurfaceLost;
        out.clear();
        sPXD3DPixelFormat palette;
        palette.flags = kPXD3DPixelRGB | kPXD3DPixelPalette8;
        palette.bitCount = 8;
        out.push_back(palette);
        out.push_back(_D3DRGBFormat(16, 0, 0xf800, 0x7e0, 0x1f));
        out.push_back(_D3DRGBFormat(16, 0, 0x7c00, 0x3e0, 0x1f));
        out.push_back(_D3DRGBFormat(16, 0x8000, 0x7c00, 0x3e0, 0x1f));
        out.push_back(_D3DRGBFormat(16, 0xf000, 0xf00, 0xf0, 0xf));
        out.push_back(_D3DRGBFormat(24, 0, 0xff0000, 0xff00, 0xff));
        out.push_back(_D3DRGBFormat(32, 0, 0xff0000, 0xff00, 0xff));
        out.push_back(_D3DRGBFormat(32, 0xff000000, 0xff0000, 0xff00, 0xff));
        if (gD3DProfile.dxtFormats)
            for (char digit = '1'; digit <= '5'; ++digit)
            {
                sPXD3DPixelFormat f;
                f.flags = kPXD3DPixelFourCC;
                f.fourCC = PXD3DFourCC('D', 'X', 'T', digit);
                out.push_back(f);
            }
        return kPXD3DOk;
    }

    PXD3DResult BeginScene() override
    {
        if (mTarget->IsLost())
            return kPXD3DSurfaceLost;
        if (mbInScene)
            return kPXD3DSceneOpen;
        mbInScene = true;
        return kPXD3DOk;
    }

    PXD3DResult EndScene() override
    {
        if (!mbInScene)
            return kPXD3DSceneNotOpen;
        mbInScene = false;
        return mTarget->IsLost() ? kPXD3DSurfaceLost : kPXD3DOk;
    }

    PXD3DResult GetRenderTarget(cPXD3DSurface** out) override
    {
        mTarget->AddRef();
        *out = mTarget;
        return kPXD3DOk;
    }

    PXD3DResult Clear(Uint32 flags, Uint32 color, float, Uint32) override
    {
        if (mTarget->IsLost())
            return kPXD3DSurfaceLost;
        gD3DLastClear = flags;
        if (flags & kPXD3DClearTarget)
        {
            sPXRect r;
            r.left = static_cast<Sint32>(mViewport.x);
            r.top = static_cast<Sint32>(mViewport.y);
            r.right = static_cast<Sint32>(mViewport.x + mViewport.width);
            r.bottom = static_cast<Sint32>(mViewport.y + mViewport.height);
            return mTarget->Fill(&r, _D3DPackColor(mTarget->GetPixelFormat(), color));
        }
        return kPXD3DOk;
    }

    PXD3DResult SetTransform(Uint32 state, const float* matrix) override
    {
        std::copy(matrix, matrix + 16, mTransforms[state].begin());
        return kPXD3DOk;
    }

    PXD3DResult GetTransform(Uint32 state, float* matrix) override
    {
        const auto it = mTransforms.find(state);
        if (it == mTransforms.end())
            return kPXD3DFail;
        std::copy(it->second.begin(), it->second.end(), matrix);
        return kPXD3DOk;
    }

    PXD3DResult SetViewport(const sPXD3DViewport& viewport) override
    {
        if (viewport.x + viewport.width > mTarget->GetWidth() ||
            viewport.y + viewport.height > mTarget->GetHeight())
            return kPXD3DFail;
        mViewport = viewport;
        return kPXD3DOk;
    }

    PXD3DResult GetViewport(sPXD3DViewport& out) override
    {
        out = mViewport;
        return kPXD3DOk;
    }

    PXD3DResult SetMaterial(const sPXD3DMaterial& material) override
    {
        mMaterial = material;
        return kPXD3DOk;
    }

    PXD3DResult GetMaterial(sPXD3DMaterial& out) override
    {
        out = mMaterial;
        return kPXD3DOk;
    }

    PXD3DResult SetLight(Uint32 index, const sPXD3DLight& light) override
    {
        mLights[index] = light;
        return kPXD3DOk;
    }

    PXD3DResult GetLight(Uint32 index, sPXD3DLight& out) override
    {
        const auto it = mLights.find(index);
        if (it == mLights.end())
            return kPXD3DFail;
        out = it->second;
        return kPXD3DOk;
    }

    PXD3DResult LightEnable(Uint32 index, bool on) override
    {
        mLightsOn[index] = on;
        return kPXD3DOk;
    }

    PXD3DResult GetLightEnable(Uint32 index, bool& out) override
    {
        out = mLightsOn[index];
        return kPXD3DOk;
    }

    PXD3DResult SetRenderState(Uint32 state, Uint32 value) override
    {
        mStates[state] = value;
        return kPXD3DOk;
    }

    PXD3DResult GetRenderState(Uint32 state, Uint32& out) override
    {
        out = mStates[state];
        return kPXD3DOk;
    }

    PXD3DResult SetTexture(Uint32 stage, cPXD3DSurface* texture) override
    {
        if (texture)
            texture->AddRef();
        cPXD3DSurface*& slot = mTextures[stage];
        if (slot)
            slot->Release();
        slot = texture;
        return kPXD3DOk;
    }

    PXD3DResult GetTexture(Uint32 stage, cPXD3DSurface** out) override
    {
        cPXD3DSurface* texture = mTextures[stage];
        if (texture)
            texture->AddRef();
        *out = texture;
        return kPXD3DOk;
    }

    PXD3DResult SetTextureStageState(Uint32 stage, Uint32 state, Uint32 value) override
    {
        mStageStates[stage << 16 | state] = value;
        return kPXD3DOk;
    }

    PXD3DResult GetTextureStageState(Uint32 stage, Uint32 state, Uint32& out) override
    {
        out = mStageStates[stage << 16 | state];
        return kPXD3DOk;
    }

    PXD3DResult DrawPrimitive(Uint32 type, Uint32, const void*, Uint32 vertexCount) override
    {
        return _Record(type, 0, vertexCount, nullptr, 0, false, false);
    }

    PXD3DResult DrawIndexedPrimitive(Uint32 type, Uint32, const void*, Uint32 vertexCount,
                                     const Uint16* indices, Uint32 indexCount) override
    {
        return _Record(type, 0, vertexCount, indices, indexCount, false, false);
    }

    PXD3DResult DrawPrimitiveStrided(Uint32 type, Uint32, const void*, Uint32,
                                     Uint32 vertexCount) override
    {
        return _Record(type, 0, vertexCount, nullptr, 0, false, true);
    }

    PXD3DResult DrawIndexedPrimitiveStrided(Uint32 type, Uint32, const void*, Uint32,
                                            Uint32 vertexCount, const Uint16* indices,
                                            Uint32 indexCount) override
    {
        return _Record(type, 0, vertexCount, indices, indexCount, false, true);
    }

    PXD3DResult DrawPrimitiveVB(Uint32 type, cPXD3DVertexBuffer* buffer, Uint32 start,
                                Uint32 vertexCount) override
    {
        if (!buffer || start + vertexCount > buffer->GetDesc().vertexCount)
            return kPXD3DFail;
        return _Record(type, start, vertexCount, nullptr, 0, true, false);
    }

    PXD3DResult DrawIndexedPrimitiveVB(Uint32 type, cPXD3DVertexBuffer* buffer, Uint32 start,
                                       Uint32 vertexCount, const Uint16* indices,
                                       Uint32 indexCount) override
    {
        if (!buffer || start + vertexCount > buffer->GetDesc().vertexCount)
            return kPXD3DFail;
        return _Record(type, start, vertexCount, indices, indexCount, true, false);
    }

    PXD3DResult ValidateDevice(Uint32& passes) override
    {
        passes = 1;
        return kPXD3DOk;
    }

protected:
    ~cD3DLayerDevice() override
    {
        for (auto& [stage, texture] : mTextures)
            if (texture)
                texture->Release();
        mTarget->Release();
    }

private:
    PXD3DResult _Record(Uint32 type, Uint32 start, Uint32 vertexCount, const Uint16* indices,
                        Uint32 indexCount, bool fromBuffer, bool strided)
    {
        if (mTarget->IsLost())
            return kPXD3DSurfaceLost;
        if (type < kPXD3DPointList || type > kPXD3DTriangleFan)
            return kPXD3DFail;
        sPXD3DDrawRecord record;
        record.type = type;
        record.start = start;
        record.vertexCount = vertexCount;
        record.indexCount = indexCount;
        if (indices)
            record.indices.assign(indices, indices + indexCount);
        record.fromBuffer = fromBuffer;
        record.strided = strided;
        gD3DDraws.push_back(std::move(record));
        return kPXD3DOk;
    }

    sPXD3DDeviceCaps mCaps;
    cPXD3DSurface* mTarget;
    sPXD3DViewport mViewport;
    sPXD3DMaterial mMaterial;
    std::map<Uint32, std::array<float, 16>> mTransforms;
    std::map<Uint32, sPXD3DLight> mLights;
    std::map<Uint32, bool> mLightsOn;
    std::map<Uint32, Uint32> mStates;
    std::map<Uint32, Uint32> mStageStates;
    std::map<Uint32, cPXD3DSurface*> mTextures;
    bool mbInScene = false;
};

// Ids of the first display adapter where the kernel lists them, else 0.
Uint32 _D3DReadAdapterId(const char* name)
{
    char path[96];
    std::snprintf(path, sizeof(path), "/sys/class/drm/card0/device/%s", name);
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    unsigned value = 0;
    if (std::fscanf(file, "%x", &value) != 1)
        value = 0;
    std::fclose(file);
    return value & 0xffff;
}

class cD3DLayerSystem : public cPXD3DSystem
{
public:
    bool Has3D() const override { return !gD3DProfile.no3D; }

    PXD3DResult GetDeviceIdentifier(sPXD3DIdentifier& out) override
    {
        if (gD3DProfile.identifierFails)
            return kPXD3DFail;
        if (gD3DHasProfile)
        {
            out = gD3DProfile.identifier;
            return kPXD3DOk;
        }
        out = sPXD3DIdentifier();
        out.driver = "libGL.so.1";
        out.description = "OpenGL display";
        out.vendorId = _D3DReadAdapterId("vendor");
        out.deviceId = _D3DReadAdapterId("device");
        out.subSystemId = _D3DReadAdapterId("subsystem_device");
        out.revision = _D3DReadAdapterId("revision");
        return kPXD3DOk;
    }

    PXD3DResult EnumDisplayModes(std::vector<sPXD3DDisplayMode>& out) override
    {
        out.clear();
        sPXDisplaySettings settings;
        for (Uint32 i = 0; PXGetDisplaySettings(i, settings); ++i)
            out.push_back({settings.width, settings.height, settings.bitsPerPixel});
        return kPXD3DOk;
    }

    PXD3DResult SetCooperativeLevel(sPXWindow*, bool fullScreen) override
    {
        if (!fullScreen && mbModeSet)
        {
            PXRestoreScreenResolution();
            mbModeSet = false;
        }
        return kPXD3DOk;
    }

    PXD3DResult SetDisplayMode(Uint32 width, Uint32 height, Uint32 bitsPerPixel) override
    {
        if (!PXChangeScreenResolution(width, height))
            return kPXD3DFail;
        mbModeSet = true;
        mMode = {width, height, bitsPerPixel};
        return kPXD3DOk;
    }

    PXD3DResult GetDisplayMode(sPXD3DDisplayMode& out) override
    {
        if (mbModeSet)
        {
            out = mMode;
            return kPXD3DOk;
        }
        sPXDisplaySettings desktop;
        PXGetDesktopDisplaySettings(desktop);
        out = {desktop.width, desktop.height, _D3DDesktopBits()};
        return kPXD3DOk;
    }

    PXD3DResult TestCooperativeLevel() override
    {
        return gD3DDisplayLost ? kPXD3DSurfaceLost : kPXD3DOk;
    }

    PXD3DResult CreateSurface(const sPXD3DSurfaceDesc& desc, cPXD3DSurface** out) override
    {
        *out = nullptr;
        if (gD3DDisplayLost)
            return kPXD3DSurfaceLost;
        if (gD3DProfile.videoMemoryFailures)
        {
            --gD3DProfile.videoMemoryFailures;
            return kPXD3DOutOfVideoMemory;
        }
        sPXD3DPixelFormat format = desc.format;
        Uint32 width = desc.width, height = desc.height;
        if (desc.caps & kPXD3DSurfacePrimary)
        {
            sPXD3DDisplayMode mode;
            GetDisplayMode(mode);
            format = _D3DDisplayFormat(mode.bitsPerPixel);
            if (!width || !height)
            {
                width = mode.width;
                height = mode.height;
            }
            if (desc.backBufferCount > gD3DProfile.maxBackBuffers)
                return kPXD3DOutOfVideoMemory;
        }
        else if (desc.caps & kPXD3DSurfaceZBuffer)
        {
            if (!format.bitCount)
            {
                format.flags = kPXD3DPixelZBuffer;
                format.bitCount = 16;
            }
        }
        else if (!format.bitCount && !(format.flags & kPXD3DPixelFourCC))
        {
            sPXD3DDisplayMode mode;
            GetDisplayMode(mode);
            format = _D3DDisplayFormat(mode.bitsPerPixel);
        }
        if (!width || !height || width > 8192 || height > 8192)
            return kPXD3DFail;
        auto* surface = new (std::nothrow) cD3DLayerSurface(desc.caps, width, height, format);
        if (!surface)
            return kPXD3DOutOfMemory;
        // Flip chains and mipmap chains hang each further surface below the one before.
        cD3DLayerSurface* last = surface;
        const bool mipmaps = (desc.caps & kPXD3DSurfaceMipmap) != 0;
        const Uint32 further = mipmaps ? std::max<Uint32>(1, desc.mipmapCount) - 1
                                       : ((desc.caps & kPXD3DSurfaceFlip) ? desc.backBufferCount : 0);
        for (Uint32 i = 0; i < further; ++i)
        {
            if (mipmaps)
            {
                width = std::max<Uint32>(1, width / 2);
                height = std::max<Uint32>(1, height / 2);
            }
            auto* next = new cD3DLayerSurface(desc.caps & ~kPXD3DSurfacePrimary, width, height,
                                              format);
            last->SetAttached(next);
            last = next;
        }
        *out = surface;
        return kPXD3DOk;
    }

    PXD3DResult EnumDevices(std::vector<sPXD3DDeviceDesc>& out) override
    {
        out.clear();
        out.push_back({kPXD3DDeviceRGB, _D3DKindCaps(kPXD3DDeviceRGB)});
        out.push_back({kPXD3DDeviceHardware, _D3DKindCaps(kPXD3DDeviceHardware)});
        if (gD3DProfile.hardwareTnL)
            out.push_back({kPXD3DDeviceHardwareTnL, _D3DKindCaps(kPXD3DDeviceHardwareTnL)});
        return kPXD3DOk;
    }

    PXD3DResult EnumZBufferFormats(ePXD3DDeviceKind, std::vector<sPXD3DPixelFormat>& out) override
    {
        sPXD3DPixelFormat depth;
        depth.flags = kPXD3DPixelZBuffer;
        depth.bitCount = 16;
        out.assign(1, depth);
        return kPXD3DOk;
    }

    PXD3DResult CreateDevice(ePXD3DDeviceKind kind, cPXD3DSurface* target,
                             cPXD3DDevice** out) override
    {
        *out = nullptr;
        if (!target || !(target->GetCaps() & kPXD3DSurface3DDevice))
            return kPXD3DFail;
        if (target->IsLost())
            return kPXD3DSurfaceLost;
        *out = new (std::nothrow) cD3DLayerDevice(kind, target);
        return *out ? kPXD3DOk : kPXD3DOutOfMemory;
    }

    PXD3DResult CreateVertexBuffer(const sPXD3DVertexBufferDesc& desc,
                                   cPXD3DVertexBuffer** out) override
    {
        *out = nullptr;
        if (gD3DDisplayLost)
            return kPXD3DSurfaceLost;
        if (!desc.vertexCount || !_D3DVertexStride(desc.vertexFormat))
            return kPXD3DFail;
        *out = new (std::nothrow) cD3DLayerBuffer(desc);
        return *out ? kPXD3DOk : kPXD3DOutOfMemory;
    }

    PXD3DResult EvictManagedTextures() override { return kPXD3DOk; }

protected:
    ~cD3DLayerSystem() override
    {
        if (mbModeSet)
            PXRestoreScreenResolution();
    }

private:
    bool mbModeSet = false;
    sPXD3DDisplayMode mMode;
};

} // namespace

Uint32 cPXD3DObject::Release()
{
    if (--mRefCount)
        return mRefCount;
    delete this;
    return 0;
}

PXD3DResult PXD3DCreateSystem(cPXD3DSystem** out)
{
    *out = nullptr;
    if (gD3DProfile.noSystem)
        return kPXD3DFail;
    *out = new (std::nothrow) cD3DLayerSystem();
    return *out ? kPXD3DOk : kPXD3DOutOfMemory;
}

void PXD3DSetTestProfile(const sPXD3DTestProfile* profile)
{
    gD3DHasProfile = profile != nullptr;
    gD3DProfile = profile ? *profile : sPXD3DTestProfile();
    gD3DDisplayLost = false;
}

void PXD3DSetDisplayLost(bool lost)
{
    gD3DDisplayLost = lost;
    if (!lost)
        return;
    for (cD3DLayerSurface* surface : gD3DSurfaces)
        surface->MarkLost();
    for (cD3DLayerBuffer* buffer : gD3DBuffers)
        buffer->MarkLost();
}

std::vector<sPXD3DDrawRecord> PXD3DTakeDrawRecords()
{
    std::vector<sPXD3DDrawRecord> draws;
    draws.swap(gD3DDraws);
    return draws;
}

Uint32 PXD3DGetPresentCount()
{
    return gD3DPresents;
}

Uint32 PXD3DGetLastClearFlags()
{
    return gD3DLastClear;
}
