#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;

constexpr Uint32 kKWTiledTextureIID = 0xfa59f7b9;

// The driver textures that mirror one bitmap; a bitmap keeps it as its companion. Its tiles are
// read through cIKWTextureTileList.
class cIKWTiledTexture : public cIKWUnknown
{
public:
    // Not referenced: the owner releases the texture before the bitmap goes.
    virtual bool SetSource(cIKWBitmap* bitmap) = 0;
    virtual void ReleaseSource() = 0;
    // The tiles and their driver textures for the source's size, to be filled at the next update.
    virtual bool CreateTextures() = 0;
    // Gives the driver textures back; they are made again when next needed.
    virtual void DeleteTextures() = 0;
    // Also when the source changed since the last refill.
    virtual bool IsDirty() = 0;
    // The textures are refilled before their next use.
    virtual void SetDirty() = 0;
    virtual bool HasTextures() const = 0;
    // Makes the textures when there are none and refills them when dirty; the stamp is the 2D
    // graphics service's frame.
    virtual bool Update(Uint32 stamp) = 0;
    // The frame of the last update.
    virtual Uint32 GetUpdateStamp() const = 0;
};
