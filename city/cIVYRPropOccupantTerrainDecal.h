#pragma once

#include "util/cIKWUnknown.h"

class cKWPersistResourceKey;

constexpr Uint32 kVYRPropOccupantTerrainDecalIID = 0xe982078a;
constexpr Uint32 kVYRPropOccupantTerrainDecalCID = 0x2977aa48;

// What happens when a fade reaches its target.
constexpr Uint8 kVYRDecalFadeKeep = 0;
constexpr Uint8 kVYRDecalFadeDrop = 1;
constexpr Uint8 kVYRDecalFadeRemoveProp = 2;

// A texture laid flat on the ground whose opacity can fade.
class cIVYRPropOccupantTerrainDecal : public cIKWUnknown
{
public:
    // The box becomes size wide, 0.2 high, centred on the world origin until it is placed.
    virtual void SetTexture(const cKWPersistResourceKey& key, Float32 size) = 0;
    virtual void SetValue(Float32 alpha) = 0;
    // Runs the opacity from one value to another over the seconds, then acts by the mode.
    virtual void StartFade(Float32 seconds, Uint8 mode, Float32 from, Float32 to) = 0;
    virtual void SetSize(Float32 size) = 0;
};
