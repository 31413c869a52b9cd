#pragma once

#include "gfx/platform/cIKWTiledTexture.h"

// A tiled texture that takes the bitmap when it is willing and counts what it is told; it holds
// textures from its first update until they are deleted.
class cTiledTextureStandIn : public cIKWTiledTexture
{
public:
    explicit cTiledTextureStandIn(bool take = true) : mbTake(take) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWTiledTextureIID)
            return false;
        *out = static_cast<cIKWTiledTexture*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    bool SetSource(cIKWBitmap* bitmap) override
    {
        source = bitmap;
        return mbTake;
    }
    void ReleaseSource() override { source = nullptr; }
    bool CreateTextures() override { return false; }
    bool IsDirty() override { return dirtied != 0; }
    bool Update(Uint32 frame) override
    {
        stamp = frame;
        hasTextures = true;
        return true;
    }
    void DeleteTextures() override
    {
        ++deleted;
        hasTextures = false;
    }
    void SetDirty() override { ++dirtied; }
    bool HasTextures() const override { return hasTextures; }
    Uint32 GetUpdateStamp() const override { return stamp; }

    Uint32 refs = 1;
    cIKWBitmap* source = nullptr;
    Uint32 dirtied = 0;
    Uint32 deleted = 0;
    bool hasTextures = false;
    Uint32 stamp = 0;

private:
    bool mbTake;
};
