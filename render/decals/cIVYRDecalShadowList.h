#pragma once

#include "render/decals/cVYRDecalGeometry.h"
#include "util/cIKWUnknown.h"

class cIKWString;
class cKWPersistResourceKey;
class cVYRDrawContext;
struct cVYRTexture;

constexpr Uint32 kVYRDecalShadowListIID = 0x895d6544;
// No overlay: what every add returns when it fails.
constexpr Sint32 kVYRNoDecal = -1;

// An object that supplies a decal's image: its size when the decal is added and its driver
// texture each time the decal is drawn.
class cIVYRDecalSource : public cIKWUnknown
{
public:
    virtual void GetImageSize(Uint32& width, Uint32& height) = 0;
    virtual Uint32 GetCurrentTexture() = 0;
};

// Textured overlays projected onto the terrain: decals placed by position, width and rotation,
// ring decals, a height contour and shadows. Handles of 0 or more name records; handles with bit
// 31 set name placements, whose target is a record or a ring's group of eight.
class cIVYRDecalShadowList : public cIKWUnknown
{
public:
    virtual Sint32 AddDecalFromSource(cIVYRDecalSource* source, const Float32 (&position)[2],
                                      Float32 width, Float32 rotation) = 0;
    virtual Sint32 AddDecal(cVYRTexture* texture, const Float32 (&position)[2], Float32 width,
                            Float32 rotation) = 0;
    virtual Sint32 AddDecalByKey(const cKWPersistResourceKey& key, const Float32 (&position)[2],
                                 Float32 width, Float32 rotation) = 0;
    virtual Sint32 AddDecalById(Uint32 id, const Float32 (&position)[2], Float32 width,
                                Float32 rotation) = 0;
    virtual Sint32 AddRingDecal(Uint32 id, const Float32 (&position)[2], Float32 width,
                                Float32 rotation) = 0;
    // A record index.
    virtual Sint32 AddContourDecal(Uint32 id) = 0;
    virtual Sint32 AddShadowDecalByKey(const cKWPersistResourceKey& key,
                                       const Float32 (&position)[2], Float32 width,
                                       Float32 rotation, bool flipV) = 0;
    virtual Sint32 AddShadowDecalById(Uint32 instance, const Float32 (&position)[2],
                                      Float32 width, Float32 rotation, bool flipV) = 0;
    // A record index. The points are the silhouette's outline in shadow-projection coordinates;
    // the bounds minimum x, y, z then maximum x, y, z.
    virtual Sint32 AddShadow(cVYRTexture* silhouette, Uint32 pointCount, const void* modelData,
                             const Float32* points, const Float32 (&bounds)[6],
                             const void* projectionData) = 0;
    virtual void SetPosition(Sint32 handle, const Float32 (&position)[2]) = 0;
    virtual void SetPlacement(Sint32 handle, const cVYRDecalPlacement& placement) = 0;
    // The reserved value of a placement; the handle itself, out untouched, for anything else.
    virtual Sint32 GetPlacement(Sint32 handle, cVYRDecalPlacement& out) = 0;
    virtual void Remove(Sint32 handle) = 0;
    virtual void SetEnabled(Sint32 handle, bool enabled) = 0;
    virtual void SetOpacity(Sint32 handle, Float32 opacity) = 0;
    virtual void SetColour(Sint32 handle, const Float32 (&rgb)[3]) = 0;
    virtual void SetDrawState(Sint32 handle, Uint8 state) = 0;
    // Bit 0 makes the colour replace the light; nothing clears it.
    virtual void SetAmbientOverride(Sint32 handle, Uint32 mode) = 0;
    virtual void SetHeightProjection(Sint32 handle, Float32 size, Float32 base) = 0;
    virtual bool IsEnabled(Sint32 handle) = 0;
    virtual Float32 GetOpacity(Sint32 handle) = 0;
    virtual Float32* GetColour(Float32 (&rgb)[3], Sint32 handle) = 0;
    virtual Uint8 GetDrawState(Sint32 handle) = 0;
    virtual bool IsAmbientOverride(Sint32 handle) = 0;
    virtual void Describe(cIKWString& out) = 0;
};
