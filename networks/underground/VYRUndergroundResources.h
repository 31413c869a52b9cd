#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

struct cVYRTexture;
class cIKWUnknown;
class cIVYRModelDrawable;
class cIVYRTextureManager;
class cVYRDrawContext;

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
// A placed instance of the model, told that the owner stands behind it; null when there is no
// such model or it makes no instance.
cKWRefPtr<cIVYRModelDrawable> VYRCreateUndergroundModel(Uint32 instance, cIKWUnknown* owner);
// The instance lets go of its owner before the owner lets go of it: each holds the other.
void VYRDropUndergroundModel(cKWRefPtr<cIVYRModelDrawable>& model);
// Each part of the instance, blended by its alpha, placed by the row-major matrix whose last
// column is the translation. Seen through the ground, the parts are drawn over it.
void VYRDrawUndergroundModel(cVYRDrawContext& context, cIVYRModelDrawable& model,
                             const Float32 (&matrix)[4][4], bool throughGround);
