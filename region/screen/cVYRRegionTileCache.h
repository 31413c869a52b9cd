#pragma once

// The region view's off-screen grid of picture tiles: it covers the window plus one spare row
// and column, keeps the tiles that stay visible when the view scrolls by less than the grid, and
// has a tile painted again only once it is flagged dirty.

#include "region/screen/VYRRegionTileImages.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <memory>
#include <vector>

class cIKWPixelSurface;

constexpr Uint32 kVYRRegionTileCacheIID = 0xC989F960;

// Paints one cache tile for the picture position of its top-left pixel; the region view.
class cIVYRRegionTilePainter : public cIKWUnknown
{
public:
    virtual bool PaintTile(cIKWPixelSurface& tile, Sint32 pictureX, Sint32 pictureY) = 0;
};

class cVYRRegionTileCache
{
public:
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
    // Waits for render/: switching the renderer to 2D and back around it, once per frame.
    bool DrawHook(cIKWPixelSurface& target);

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
};
