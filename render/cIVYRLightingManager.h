#pragma once

#include "util/cIKWUnknown.h"

class cIKWPropertyHolder;
struct cVYRModelTransform;

constexpr Uint32 kVYRLightingManagerIID = 0x681bd52a;
// The manager's message-target face.
constexpr Uint32 kVYRLightingMessageTargetIID = 0x452294aa;

// Posted when the sun's red falls below or rises above the night threshold.
constexpr Uint32 kVYRMessageDayBegins = 0xc9da96e8;
constexpr Uint32 kVYRMessageNightBegins = 0xc9da96e9;
// Sent at once: data word 1 the day level, word 2 the night level, each an f32 in its 32 bits.
constexpr Uint32 kVYRMessageLightLevelChanged = 0xc9da96ea;

// The scene's light: the hour and month give the sun and haze colours; normals are shaded with
// the lighting tables or two fixed lights, and a shadow field kept from the terrain darkens what
// lies in the terrain's own shadow. Colours are red, green, blue in 0 to 1 unless noted. The
// order of the operations is the interface's own: callers reach them by position.
class cIVYRLightingManager : public cIKWUnknown
{
public:
    // False when already initialised.
    virtual bool Init() = 0;
    // False when not initialised.
    virtual bool Shutdown() = 0;
    virtual Float32 GetHour() const = 0;
    // True when the light colour changed by more than the threshold.
    virtual bool SetHour(Float32 hour) = 0;
    virtual void SetLightOverride(const Float32 (&rgb)[3], Float32 amount) = 0;
    virtual void ClearLightOverride() = 0;
    virtual bool IsNight() const = 0;
    virtual void GetLightColour(Float32 (&rgb)[3]) const = 0;
    // The light of an occupant's draw object; false, leaving rgb alone, for an object that is
    // none.
    virtual bool GetOccupantLightColour(cIKWUnknown* drawObject, Float32 (&rgb)[3]) = 0;
    virtual void GetTerrainPointColour(const Float32 (&position)[3], Uint8 (&rgb)[3]) const = 0;
    virtual void GetSunDirection(Float32 (&direction)[3]) const = 0;
    virtual void GetProjectedTextureScale(Float32& a, Float32& b, Float32 (&c)[3]) const = 0;
    // 0 in deep shadow; 1 - darkening * night level in the open.
    virtual Float32 GetShadowFactor(const Float32 (&xz)[2]) const = 0;
    // The projected-texture tunables; a property set given overrides them with its own values.
    virtual void GetProjectedTextureParams(const cIKWPropertyHolder* set, Uint32& instance,
                                           Float32& a, Float32& b, Float32& c, Float32 (&d)[2],
                                           Float32 (&e)[3]) const = 0;
    // A planar projection, seen along the sun, fitted to the points' texture coordinates; false
    // when the points do not span it.
    virtual bool FitShadowProjection(Uint32 count, const Float32* points, const Float32* uvs,
                                     const cVYRModelTransform& transform,
                                     Float32 (&matrix)[16]) const = 0;
    // The cell rectangle x0, z0, x1, z1 that the box's shadow covers.
    virtual bool GetShadowExtent(const Float32 (&box)[6], Sint32 (&rect)[4]) const = 0;
    virtual void GetShadedColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                                      const Float32 (&position)[3]) const = 0;
    virtual void GetColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3]) const = 0;
    virtual void GetFlatColourBytes(Uint8 (&rgb)[3]) const = 0;
    virtual void GetShadedColour(Float32 (&rgb)[3], const Float32 (&normal)[3],
                                 const Float32 (&position)[3]) const = 0;
    virtual void ShadeNormal(Float32 (&rgb)[3], const Float32 (&normal)[3]) const = 0;
    virtual void GetFlatColour(Float32 (&rgb)[3]) const = 0;
    virtual void GetHazedColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                                     const Float32 (&position)[3]) const = 0;
    // The haze and ambient share of the colour, for a second pass.
    virtual void GetSecondaryColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                                         const Float32 (&position)[3]) const = 0;
    // Strides in bytes; each colour is written blue, green, red, 255. The row-major 3 x 3
    // matrix turns the normals first.
    virtual void ShadeModelVertices(Uint32 count, const Float32* normals, Uint32 normalStride,
                                    Uint8* colours, Uint32 colourStride,
                                    const Float32 (&matrix)[9]) const = 0;
    // Count vertices of terrain line iz from ix0; six bytes each: the lit colour, then the
    // haze and ambient colour. Strides in bytes.
    virtual void ShadeTerrainVertices(Sint32 iz, Sint32 ix0, Uint32 count, const Float32* normals,
                                      Uint32 normalStride, Uint8* out, Uint32 outStride) const = 0;
    virtual ~cIVYRLightingManager() = default;
};

// The lighting of the current 3D view; null without one.
cIVYRLightingManager* VYRGetSceneLighting();
