#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;

constexpr Uint32 kKWTiledTextureIID = 0xfa59f7b9;

// The driver textures that mirror one bitmap; a bitmap keeps it as its companion. Declared with
// the operations called so far; the tiled texture itself comes with the graphics drivers.
class cIKWTiledTexture : public cIKWUnknown
{
public:
    virtual bool SetSource(cIKWBitmap* bitmap) = 0;
    // Gives the driver textures back; they are made again when next needed.
    virtual void DeleteTextures() = 0;
    // The textures are refilled before their next use.
    virtual void SetDirty() = 0;
    virtual bool HasTextures() const = 0;
    // The frame of the last update.
    virtual Uint32 GetUpdateStamp() const = 0;
};
