#pragma once

#include "gfx/directx/KWD3DPixelConversion.h"
#include "gfx/directx/cKWD3DTextureFormat.h"
#include "util/cKWRefCount.h"

#include <vector>

class cPXD3DDevice;
class cPXD3DSurface;
class cPXD3DSystem;

struct cKWD3DTextureRecord
{
    bool inUse = false;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 levels = 0;
    float priority = 0.5f;
    Uint32 internalFormat = 4;
    // Bit 0 dynamic hint, bit 1 opaque hint.
    Uint32 flags = 0;
    Uint32 magFilter = 0;
    Uint32 minFilter = 0;
    Uint32 wrapS = 3;
    Uint32 wrapT = 3;
    cPXD3DSurface* surface = nullptr;
};

// The DirectX driver's textures by name: what the game asked for, the sampler parameters and
// the mipmapped surface holding the pixels. Chooses once per device which texture format
// serves each internal format and keeps the converters into them. Names outlive a lost
// device; only their surfaces go.
class cKWD3DTextureTable : public cPXRefCounted
{
public:
    static constexpr Uint32 kInternalFormats = 8;

    // The format chosen for each internal format from the device's list.
    static void ChooseFormats(const std::vector<cKWD3DTextureFormat>& formats,
                              cKWD3DTextureFormat chosen[kInternalFormats]);

    ~cKWD3DTextureTable() override;

    void SetDevice(cPXD3DSystem* system, cPXD3DDevice* device,
                   const std::vector<cKWD3DTextureFormat>& formats);
    Uint32 AllocateName();
    void DeleteTexture(Uint32 name);
    bool IsTexture(Uint32 name) const;
    bool HasSurface(Uint32 name) const;
    bool HasAlpha(Uint32 name) const;
    cKWD3DTextureRecord* GetRecord(Uint32 name);
    void SetPriority(Uint32 name, float priority);
    bool SetParameter(Uint32 name, Uint32 parameter, Uint32 value);
    bool GetParameters(Uint32 name, Uint32 out[4]) const;
    bool CreateTexture(Uint32 name, Uint32 flags, Uint32 internalFormat, Uint32 width,
                       Uint32 height, Uint32 levels);
    bool UpdateTexture(Uint32 name, Sint32 level, Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                       Uint32 pixelFormat, Uint32 pixelType, Sint32 rowLength, const void* pixels);
    void ReleaseSurfaces();
    void RestoreSurfaces(cPXD3DDevice* device);
    void Reset();

    const cKWD3DTextureFormat& GetChosenFormat(Uint32 internalFormat) const
    {
        return mChosen[internalFormat % kInternalFormats];
    }

private:
    bool _CreateSurface(cKWD3DTextureRecord& record);
    void _CreateDefaultTexture();

    cPXD3DSystem* mSystem = nullptr;
    cPXD3DDevice* mDevice = nullptr;
    cKWD3DTextureFormat mChosen[kInternalFormats];
    KWD3DPixelConverter mConverters[kKWD3DSourceLayouts][kInternalFormats] = {};
    std::vector<cKWD3DTextureRecord> mTextures;
    std::vector<Uint32> mFreeNames;
};
