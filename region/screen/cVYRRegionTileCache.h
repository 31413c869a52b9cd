#pragma once

// The region view's off-screen grid of picture tiles: it covers the window plus one spare row
// and column, keeps the tiles that stay visible when the view scrolls by less than the grid, and
// has a tile painted again only once it is flagged dirty.

#include "region/screen/VYRRegionTileImages.h"
#include "render/cIVYRRenderLayer.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <memory>
#include <vector>

class cIKWBitmap;
class cIKWPixelSurface;

constexpr Uint32 kVYRRegionTileCacheIID = kVYRRenderLayerIID;

// Paints one cache tile for the picture position of its top-left pixel; the region view.
class cIVYRRegionTilePainter : public cIKWUnknown
{
public:
    virtual bool PaintTile(cIKWPixelSurface& tile, Sint32 pictureX, Sint32 pictureY) = 0;
};

// A draw hook of the renderer: the object it lives in (the region view) takes it out of the
// renderer's hooks before it goes.
class cVYRRegionTileCache final : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;

    // displayBits picks the tiles' format: 32-bit above 16 bits a pixel, else 16-bit.
    bool Init(Sint32 windowWidth, Sint32 windowHeight, Sint32 tileWidth, Sint32 tileHeight,
              cIVYRRegionTilePainter* painter, Uint32 displayBits, const VYRImageMaker& makeImage);
    void Clear();
    // The picture coordinate shown at the window's top-left pixel.
    void SetScroll(Sint32 x, Sint32 y);
    // A rectangle in picture coordinates, right and bottom exclusive.
    void FlagRectDirty(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom);
    void FlagAllDirty();
    // Paints the dirty tiles and copies every tile onto the target at its window place.
    bool DrawHook(cIKWPixelSurface& target);
    // The same onto a bitmap of the 2D module, each tile in one copy of its bitmap; tiles that
    // are no bitmap images are painted but not copied.
    bool DrawHook(cIKWBitmap& target);
    // Once a frame from the renderer: the frame's 2D target (the graphics system's, unless one
    // was given) between the renderer's switch to 2D drawing and back.
    bool Draw(cVYRDrawContext& context) override;
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }
    void SetFrameTarget(cIKWBitmap* target) { mpFrameTarget = target; }

    Sint32 GetColumns() const { return mColumns; }
    Sint32 GetRows() const { return mRows; }
    Sint32 GetOriginTileX() const { return mOriginTileX; }
    Sint32 GetOriginTileY() const { return mOriginTileY; }
    Sint32 GetOffsetX() const { return mOffsetX; }
    Sint32 GetOffsetY() const { return mOffsetY; }
    bool IsDirty(Sint32 column, Sint32 row) const;
    cIKWPixelSurface* GetTileImage(Sint32 column, Sint32 row) const;

private:
    struct sTile
    {
        std::shared_ptr<cIKWPixelSurface> image;
        Uint8 dirty = 1;
    };

    std::vector<sTile> mTiles;
    Sint32 mOriginTileX = 0;
    Sint32 mOriginTileY = 0;
    Sint32 mOffsetX = 0;
    Sint32 mOffsetY = 0;
    Sint32 mTileWidth = 0;
    Sint32 mTileHeight = 0;
    Sint32 mColumns = 0;
    Sint32 mRows = 0;
    Sint32 mWindowWidth = 0;
    Sint32 mWindowHeight = 0;
    cKWRefPtr<cIVYRRegionTilePainter> mPainter;
    cIKWBitmap* mpFrameTarget = nullptr;
};
