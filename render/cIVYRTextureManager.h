#pragma once

#include "util/cIKWUnknown.h"

class cKWPersistResourceKey;

constexpr Uint32 kVYRTextureManagerServiceID = 0x1ac0e11a;
constexpr Uint32 kVYRTextureManagerIID = 0xfac0e219;
constexpr Uint32 kVYRTextureResourceType = 0x7ab50e44;

// A texture handle that the texture manager hands out.
struct cVYRTexture;

// The texture service, as far as its callers use it so far.
class cIVYRTextureManager : public cIKWUnknown
{
public:
    // The cached texture of that key, or one loaded from the resource; the caller receives one
    // reference.
    virtual bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) = 0;
};
