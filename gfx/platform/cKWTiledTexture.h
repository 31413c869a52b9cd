#pragma once

#include "gfx/platform/cIKWTextureTileList.h"
#include "gfx/platform/cIKWTiledTexture.h"
#include "gfx/platform/cKWTextureTileSet.h"

#include <vector>

class cIKWGDriver;

// The driver textures that mirror one bitmap: the bitmap cut into power-of-two tiles of 16 to
// 256 pixels a side, one driver texture each, refilled when the bitmap's change count moves.
class cKWTiledTexture : public cIKWTiledTexture, public cIKWTextureTileList
{
public:
    cKWTiledTexture() = default;
    cKWTiledTexture(const cKWTiledTexture&) = delete;
    cKWTiledTexture& operator=(const cKWTiledTexture&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool SetSource(cIKWBitmap* bitmap) override;
    void ReleaseSource() override;
    bool CreateTextures() override;
    void DeleteTextures() override;
    bool IsDirty() override;
    void SetDirty() override { mbDirty = true; }
    bool HasTextures() const override { return !mTextures.empty(); }
    bool Update(Uint32 stamp) override;
    Uint32 GetUpdateStamp() const override { return mStamp; }

    Uint32 GetTileCount() const override { return mTiles.GetTileCount(); }
    Uint32 GetMaxRecordsPerTile() const override { return mTiles.GetMaxRecordsPerTile(); }
    bool GetTile(Uint32 index, Uint32* texture, Uint32 size[2], const KWTileCopyRecord** records,
                 Uint32* recordCount) const override;

protected:
    virtual ~cKWTiledTexture();

private:
    void _UploadKeyed(cIKWGDriver* driver, Uint32 format, Uint32 type, Uint32 key);
    void _UploadDirect(cIKWGDriver* driver, Uint32 format, Uint32 type);

    Uint32 mRefCount = 0;
    cIKWBitmap* mpSource = nullptr;
    std::vector<Uint32> mTextures;
    cKWTextureTileSet mTiles;
    bool mbDirty = false;
    Uint32 mSeenChangeCount = 0;
    Uint32 mStamp = 0;
    // Chosen from the source's pixel format when the first textures are made.
    Uint32 mTextureFormat = 0;
};
