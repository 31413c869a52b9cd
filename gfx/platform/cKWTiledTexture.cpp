/*
 * Presents a bitmap as a set of driver textures and keeps them in step with its change count.
 * SetSource registers the object with the 2D service; Update makes the textures when there are
 * none and uploads the pixels, with or without a colour key, when they are out of date. GetTile
 * hands out each texture with its copy records. DeleteTextures drops the textures but keeps the
 * source and the tile layout, so a later Update can make them again.
 */
#include "gfx/platform/cKWTiledTexture.h"

#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/KWPixelHelpers.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "resdb/cKWPixelFormat.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr Uint32 kTileMinimumSide = 16;
constexpr Uint32 kTileMaximumSide = 256;

Uint32 _TileTextureFormat(Uint32 code)
{
    // The 16-bit sources get 16-bit textures to match. Code 9 and any code not listed get RGBA8,
    // whether or not the upload below accepts their pixels.
    switch (code)
    {
        case 4:
        case 6:
            return kKWGDriverInternalFormat_RGB5A1;
        case 7:
            return kKWGDriverInternalFormat_RGBA4;
        case 8:
            return kKWGDriverInternalFormat_RGB8;
        default:
            return kKWGDriverInternalFormat_RGBA8;
    }
}

// The upload format and type of the source's pixels; false for a format that has none (5-6-5,
// which the driver's bitmap drawing refuses).
bool _TileUploadFormat(Uint32 code, Uint32& format, Uint32& type)
{
    format = kKWGDriverPixelFormat_BGRA;
    switch (code)
    {
        case 4:
        case 6:
            type = kKWGDriverType_UnsignedShort1555Rev;
            return true;
        case 7:
            type = kKWGDriverType_UnsignedShort4444Rev;
            return true;
        case 8:
        case 9:
            type = kKWGDriverType_UnsignedByte;
            return true;
        default:
            return false;
    }
}

} // namespace

cKWTiledTexture::~cKWTiledTexture()
{
    // The 2D service was given this object's address in SetSource and must lose it before the
    // object goes.
    ReleaseSource();
}

bool cKWTiledTexture::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The unknown interface is answered through the same base each time, so two queries for it
    // give equal pointers.
    if (iid == kKWUnknownIID || iid == kKWTiledTextureIID)
        *out = static_cast<cIKWTiledTexture*>(this);
    else if (iid == kKWTextureTileListIID)
        *out = static_cast<cIKWTextureTileList*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWTiledTexture::Release()
{
    // The last reference deletes the object without lowering the count; no member may be read
    // after that, hence the constant 0.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWTiledTexture::SetSource(cIKWBitmap* bitmap)
{
    mpSource = bitmap;
    if (cIKW2DGraphicsService* service = KWGet2DGraphicsServiceForDrivers())
        service->RegisterImage(this);
    return true;
}

void cKWTiledTexture::ReleaseSource()
{
    if (cIKW2DGraphicsService* service = KWGet2DGraphicsServiceForDrivers())
        service->UnregisterImage(this);
    DeleteTextures();
    mpSource = nullptr;
}

void cKWTiledTexture::DeleteTextures()
{
    if (mTextures.empty())
        return;
    // The member is emptied first, so the names are forgotten even when there is no driver to
    // delete them, and a second call finds nothing to do.
    const std::vector<Uint32> textures = std::exchange(mTextures, {});
    if (cIKWGDriver* driver = KWGetCurrentGraphicDriver())
        driver->DeleteTextures(static_cast<Sint32>(textures.size()), textures.data());
}

bool cKWTiledTexture::CreateTextures()
{
    DeleteTextures();
    if (!mpSource)
        return false;
    const KWRect* bounds = mpSource->GetBoundsRef();
    // Inverted bounds count as 0, and an empty size gives no tiles. The call then still succeeds
    // with no textures, so Update comes back here each time.
    mTiles.Build(bounds ? static_cast<Uint32>(std::max(bounds->right - bounds->left, 0)) : 0,
                 bounds ? static_cast<Uint32>(std::max(bounds->bottom - bounds->top, 0)) : 0,
                 kTileMinimumSide, kTileMaximumSide, 1);
    cIKWGDriver* driver = KWGetCurrentGraphicDriver();
    if (!driver)
        return false;
    // 0 means not chosen yet; once taken from the source, the format is kept when the textures are
    // made again.
    if (mTextureFormat == 0)
    {
        cKWPixelFormat format;
        mpSource->GetPixelFormat(&format);
        mTextureFormat = _TileTextureFormat(format.code);
    }
    mTextures.assign(mTiles.GetTileCount(), 0);
    for (Uint32 i = 0; i < mTiles.GetTileCount(); ++i)
    {
        const cKWTextureTileSet::sTile& tile = mTiles.GetTile(i);
        mTextures[i] = driver->CreateTexture(mTextureFormat, tile.width, tile.height, 1, 1);
    }
    // New textures have no pixels yet, so an upload is due even if the source's change count has
    // not moved.
    mbDirty = true;
    return true;
}

bool cKWTiledTexture::IsDirty()
{
    // Once set, the flag holds until Update clears it, even if the counts should match again.
    if (!mbDirty && mpSource && mpSource->GetChangeCount() != mSeenChangeCount)
        mbDirty = true;
    return mbDirty;
}

bool cKWTiledTexture::Update(Uint32 stamp)
{
    mStamp = stamp;
    if (mTextures.empty())
        CreateTextures();
    // Textures made just above have set the flag, so they are filled in this same call.
    if (!IsDirty())
        return true;
    cIKWGDriver* driver = KWGetCurrentGraphicDriver();
    cKWPixelFormat pixelFormat;
    if (mpSource)
        mpSource->GetPixelFormat(&pixelFormat);
    Uint32 format = 0;
    Uint32 type = 0;
    if (driver && mpSource && !mTextures.empty() &&
        _TileUploadFormat(pixelFormat.code, format, type))
    {
        Uint32 key = 0;
        if (mpSource->HasColorKey() && mpSource->GetColorKey(key))
            _UploadKeyed(driver, format, type, key);
        else
            _UploadDirect(driver, format, type);
    }
    // Marked as done even when nothing could be uploaded, so a refused pixel format is not tried
    // again on every call.
    mbDirty = false;
    mSeenChangeCount = mpSource ? mpSource->GetChangeCount() : 0;
    return true;
}

void cKWTiledTexture::_UploadDirect(cIKWGDriver* driver, Uint32 format, Uint32 type)
{
    const Uint8* bits = static_cast<const Uint8*>(mpSource->GetBits());
    const Uint32 pitch = mpSource->GetPitch();
    const Uint32 bytes = mpSource->GetBytesPerPixel();
    // The pixel size divides the pitch below, so it must not be 0.
    if (!bits || bytes == 0)
        return;
    // The driver takes the row length in pixels: a pitch of 1200 bytes at 4 bytes each is 300. A
    // record whose source starts at 256, 0 then reads from byte 1024.
    for (Uint32 i = 0; i < mTiles.GetTileCount(); ++i)
        for (const KWTileCopyRecord& record : mTiles.GetTile(i).records)
            driver->UpdateTexture(mTextures[i], 0, record.destinationX, record.destinationY,
                                  record.width, record.height, format, type,
                                  static_cast<Sint32>(pitch / bytes),
                                  bits + static_cast<size_t>(record.sourceY) * pitch +
                                      static_cast<size_t>(record.sourceX) * bytes);
}

void cKWTiledTexture::_UploadKeyed(cIKWGDriver* driver, Uint32 format, Uint32 type, Uint32 key)
{
    const Uint8* bits = static_cast<const Uint8*>(mpSource->GetBits());
    const Uint32 pitch = mpSource->GetPitch();
    const Uint32 bytes = mpSource->GetBytesPerPixel();
    if (!bits || (bytes != 2 && bytes != 4))
        return;
    cKWPixelFormat pixelFormat;
    mpSource->GetPixelFormat(&pixelFormat);
    // The largest area is enough, whatever the shape, because each tile is laid out with a pitch
    // of its own. A 256 by 256 tile at 4 bytes takes 262144 bytes.
    size_t largest = 0;
    for (Uint32 i = 0; i < mTiles.GetTileCount(); ++i)
        largest = std::max(largest, static_cast<size_t>(mTiles.GetTile(i).width) *
                                        mTiles.GetTile(i).height);
    // One staging tile serves all: each tile is laid out in it and uploaded whole.
    std::vector<Uint8> staging(largest * bytes);
    for (Uint32 i = 0; i < mTiles.GetTileCount(); ++i)
    {
        const cKWTextureTileSet::sTile& tile = mTiles.GetTile(i);
        const Sint32 stagingPitch = static_cast<Sint32>(tile.width * bytes);
        for (const KWTileCopyRecord& record : tile.records)
        {
            Uint8* destination = staging.data() +
                                 static_cast<size_t>(record.destinationY) * stagingPitch +
                                 static_cast<size_t>(record.destinationX) * bytes;
            const Uint8* source = bits + static_cast<size_t>(record.sourceY) * pitch +
                                  static_cast<size_t>(record.sourceX) * bytes;
            const Uint32 w = static_cast<Uint32>(record.width);
            const Uint32 h = static_cast<Uint32>(record.height);
            const Sint32 sourcePitch = static_cast<Sint32>(pitch);
            // Two-byte pixels come in two layouts, so their size alone cannot pick the routine;
            // four-byte pixels share one whatever their code.
            if (pixelFormat.code == 4 || pixelFormat.code == 6)
                ApplyColorKey1555(destination, stagingPitch, source, sourcePitch, w, h, key);
            else if (pixelFormat.code == 7)
                ApplyColorKey4444(destination, stagingPitch, source, sourcePitch, w, h, key);
            else if (bytes == 4)
                ApplyColorKey32(destination, stagingPitch, source, sourcePitch, w, h, key);
        }
        driver->UpdateTexture(mTextures[i], 0, 0, 0, static_cast<Sint32>(tile.width),
                              static_cast<Sint32>(tile.height), format, type,
                              static_cast<Sint32>(tile.width), staging.data());
    }
}

bool cKWTiledTexture::GetTile(Uint32 index, Uint32* texture, Uint32 size[2],
                              const KWTileCopyRecord** records, Uint32* recordCount) const
{
    if (index >= mTiles.GetTileCount())
        return false;
    const cKWTextureTileSet::sTile& tile = mTiles.GetTile(index);
    // Each output may be null. The texture is 0 when the layout is known but its textures have
    // been deleted.
    if (texture)
        *texture = index < mTextures.size() ? mTextures[index] : 0;
    if (size)
    {
        size[0] = tile.width;
        size[1] = tile.height;
    }
    // Points into the tile set itself, so the records are good only until the next CreateTextures
    // lays the tiles out anew.
    if (records)
        *records = tile.records.data();
    if (recordCount)
        *recordCount = static_cast<Uint32>(tile.records.size());
    return true;
}
