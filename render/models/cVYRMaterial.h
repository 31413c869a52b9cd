#pragma once

#include "util/cPXString.h"

struct cVYRTexture;

// A material as a model file describes it, before the material service makes it.
struct cVYRMaterialDescription
{
    struct sTexture
    {
        Sint32 id = 0;
        cPXString name;
        Uint16 value1 = 0;
        Uint16 value2 = 0;
        Uint8 wrapS = 0;
        Uint8 wrapT = 0;
        Uint8 magFilter = 0;
        Uint8 minFilter = 0;
    };

    Sint32 flags = 0;
    Uint8 alphaFunction = 0;
    Uint8 depthFunction = 0;
    Uint8 blendSource = 0;
    Uint8 blendDestination = 0;
    // Its high byte is the material's alpha reference.
    Uint16 alphaReference = 0;
    Sint32 materialValue = 0;
    Uint32 textureCount = 0;
    sTexture textures[2];
};

// One texture unit of a material.
struct cVYRMaterialStage
{
    Uint32 textureId = 0;
    // Referenced; set when the model binds its textures.
    cVYRTexture* texture = nullptr;
    Uint8 wrapS = 3;
    Uint8 wrapT = 3;
    Uint8 magFilter = 1;
    Uint8 minFilter = 1;
    // kVYRMaterialStageUnused marks a stage that is not used.
    Uint8 envMode = 1;
    Uint8 reserved0 = 0;
    Uint8 reserved1 = 0;
    float scale = 1.0f;
};

constexpr Uint8 kVYRMaterialStageUnused = 0xFF;

// Material flag bits, as the draw context reads them.
constexpr Uint16 kVYRMaterialAlphaTest = 0x0001;
constexpr Uint16 kVYRMaterialDepthTest = 0x0002;
constexpr Uint16 kVYRMaterialCullFace = 0x0008;
constexpr Uint16 kVYRMaterialBlend = 0x0010;
constexpr Uint16 kVYRMaterialTexture = 0x0020;
constexpr Uint16 kVYRMaterialDepthWrite = 0x0080;
constexpr Uint16 kVYRMaterialColorWrite = 0x0100;

// The drawing state of a model part, with a 16-bit count: the last release gives back its
// textures.
struct cVYRMaterial
{
    Uint16 AddRef() { return ++refCount; }
    // At 1 the textures are released and the material freed.
    Uint16 Release();
    // Releases the texture of each stage that has one.
    void ReleaseTextures();

    Uint8 enabled = 1;
    Uint16 refCount = 1;
    Uint16 flags = 0;
    Uint8 depthFunction = 0;
    Uint8 alphaFunction = 0;
    Uint8 alphaReference = 0;
    Uint8 blendSource = 0;
    Uint8 blendDestination = 0;
    // At most 2.
    Uint8 textureCount = 0;
    cVYRMaterialStage stages[2];
};
