#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

struct cVYRTexture;
class cIKWUnknown;
class cIVYRTextureManager;

// The texture groups of the buried layers: walls, caps and floors, and tubes and shafts.
constexpr Uint32 kVYRUndergroundSurfaceTextureGroup = 0x891b0e1a;
constexpr Uint32 kVYRUndergroundTubeTextureGroup = 0x1abe787d;
constexpr Uint32 kVYRUndergroundModelType = 0x5ad0e817;
constexpr Uint32 kVYRUndergroundModelGroup = 0xbadb57f1;
constexpr Uint32 kVYRUndergroundModelIID = 0x9ad0e7e3;

// The texture service, kept once found; null while there is none.
cIVYRTextureManager* VYRGetUndergroundTextures();
// Null when there is no texture service or no such texture.
cVYRTexture* VYRLoadUndergroundTexture(Uint32 group, Uint32 instance,
                                       cIVYRTextureManager* textures = VYRGetUndergroundTextures());
void VYRReleaseUndergroundTexture(cVYRTexture*& texture);
// Null when the resource manager has no such model.
cKWRefPtr<cIKWUnknown> VYRLoadUndergroundModel(Uint32 instance);
