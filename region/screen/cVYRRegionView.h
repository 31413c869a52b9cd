#pragma once

// What the region view window does, apart from being a window: it holds the screen's tile
// records in painter's order, follows the screen's scrolling, answers which city lies under a
// point, tracks the hovered tile and paints the cache tiles. The window shell comes with the
// window toolkit.

#include "gfx/2d/cIKWBitmap.h"
#include "region/screen/cVYRRegionTileCache.h"
#include "render/cIVYR3DRender.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <memory>
#include <utility>
#include <vector>

struct sVYRTileRecord;
class cIVYRRegionalCity;
class cIKWImageIO;
class cIKWPixelSurface;

constexpr Uint32 kVYRWinRegionViewCID = 0x2BA6BB97;
constexpr Sint32 kVYRRegionViewTileSize = 256;
constexpr Uint32 kVYRRegionViewBorderColour = 0x808080;
constexpr Uint32 kVYRRegionViewHighlightColour = 0xFFFF00;

// Child windows of a city's information balloon that show its funds, by their sign.
constexpr Uint32 kVYRBalloonFundsChild = 0x4A552002;
constexpr Uint32 kVYRBalloonDebtChild = 0x4A552006;

// The icons over a city's ports, by the regional city's port key: airports, then seaports.
constexpr Uint32 kVYRRegionIconGroup = 0x46A006B0;
constexpr Uint32 kVYRRegionIconImages[2] = {0xEBABB1B0, 0xEBABB1B1};
constexpr const char* kVYRRegionIconEffects[2] = {"region_airport", "region_seaport"};

enum class eVYRBalloonKind
{
    None,
    Normal,
    // The region's tutorial city, on its own layout.
    Special,
};

struct sVYRBalloonChoice
{
    bool tutorialBalloon = true;
    bool tileIsTutorialCity = false;
    bool hovered = false;
    Uint32 layoutId = 0;
    bool forAll = true;
    bool forEmpty = false;
    bool hasCity = false;
    bool established = false;
};

eVYRBalloonKind VYRChooseBalloon(const sVYRBalloonChoice& choice);
// The child that shows the funds, and the whole units it shows (saturated; not a number gives 0).
Uint32 VYRBalloonFundsChild(Float64 funds);
Sint64 VYRBalloonFundsValue(Float64 funds);
// The aura gauge: 0.5 for a tile without a founded city, else 0.0 to 1.0 over auras -100 to 100.
Float32 VYRBalloonGaugeValue(bool founded, Uint8 auraFlag);
// How far down the bouncing child sits, in a cycle of 1.5 s.
Sint32 VYRBalloonBounceOffset(Uint32 nowMs, Uint32 startMs, Sint32 parentHeight, Sint32 childHeight);
// A world position on the region picture, rounded to the nearest pixel (ties to even).
void VYRProjectToRegionPicture(Float32 x, Float32 y, Float32 z, Sint32& pictureX, Sint32& pictureY);

class cVYRRegionView final : public cKWRefCountOf<cIVYRRegionTilePainter>
{
public:
    // The renderer lets go of the cache before it goes.
    ~cVYRRegionView() override { Shutdown(); }
    bool QueryInterface(Uint32 iid, void** out) override;

    // The cache for the window's size; false when its tiles cannot be made.
    bool Init(Sint32 width, Sint32 height, Uint32 displayBits, const VYRImageMaker& makeImage);
    void Shutdown();
    bool SetArea(Sint32 width, Sint32 height);

    void SetRegionIndex(Sint32 index) { mRegionIndex = index; }
    void SetBorderColour(Uint32 colour) { mBorderColour = colour; }
    void SetHighlightColour(Uint32 colour) { mHighlightColour = colour; }
    void SetBackgroundImage(std::shared_ptr<cIKWPixelSurface> image) { mBackground = std::move(image); }
    // The airport and seaport icons from the resources; a missing one leaves its kind unmarked.
    void LoadIconImages(cIKWImageIO* imageIO);
    void SetIconImage(Uint32 kind, cKWRefPtr<cIKWBitmap> image);
    cIKWBitmap* GetIconImage(Uint32 kind) const { return kind < 2 ? mIcons[kind].get() : nullptr; }

    void AddTile(sVYRTileRecord* tile);
    // The icons and effects of the ports of the tile's city, made afresh; none without a city.
    void PlaceTileIcons(sVYRTileRecord& tile);
    void RemoveAllTiles();
    void SetScrollOffset(Sint32 x, Sint32 y);
    sVYRTileRecord* HitTest(Sint32 x, Sint32 y) const;
    // The picture's top-left corner in view coordinates, and its rectangle in picture coordinates.
    void GetTileOrigin(const sVYRTileRecord& tile, Sint32& x, Sint32& y) const;
    void GetTileRect(const sVYRTileRecord& tile, sVYRIntRect& out) const;
    void RedrawTile(sVYRTileRecord* tile);
    void Hover(Sint32 x, Sint32 y);
    void ClearHover();
    void SetBalloonLayout(Uint32 layoutId, Uint32 windowId);
    // The window the balloons are children of, and the window their controls notify (the
    // region screen); both borrowed, and without them there are no balloons.
    void SetBalloonHost(cIKWWin* window, cIKWWin* notifyTarget);
    void SetBalloonOptions(bool forAll, bool forEmpty);
    void SetSpecialBalloon(bool on) { mbTutorialBalloon = on; }
    void SetNameOptions(bool names, bool nameWhenHovered);
    void SetShowBorders(bool on);
    void SetIconMode(Sint32 mode);
    void InvalidateAll();

    bool PaintTile(cIKWPixelSurface& tile, Sint32 pictureX, Sint32 pictureY) override;

    sVYRTileRecord* GetHoveredTile() const { return mpHovered; }
    Sint32 GetScrollX() const { return mScrollX; }
    Sint32 GetScrollY() const { return mScrollY; }
    Uint32 GetBalloonLayout() const { return mBalloonLayout; }
    Uint32 GetBalloonWindowId() const { return mBalloonWindowId; }
    bool GetBalloonsForAll() const { return mbBalloonsForAll; }
    bool GetBalloonsForEmpty() const { return mbBalloonsForEmpty; }
    bool GetSpecialBalloon() const { return mbTutorialBalloon; }
    bool GetShowBorders() const { return mbShowBorders; }
    bool GetNames() const { return mbNames; }
    bool GetNameWhenHovered() const { return mbNameWhenHovered; }
    Sint32 GetIconMode() const { return mIconMode; }
    const std::vector<sVYRTileRecord*>& GetTiles() const { return mTiles; }
    cVYRRegionTileCache& GetTileCache() { return mCache; }

private:
    void FlagTileDirty(const sVYRTileRecord& tile);
    // Whether the record's picture meets the cache tile at the picture position; its corner in
    // the tile's coordinates.
    bool _PictureMeetsTile(const sVYRTileRecord& record, Sint32 pictureX, Sint32 pictureY,
                           Sint32 tileWidth, Sint32 tileHeight, Sint64& x, Sint64& y) const;
    // The names of the cities whose pictures meet the tile, as the name options choose.
    void _DrawNames(cIKWPixelSurface& tile, Sint32 pictureX, Sint32 pictureY);
    // The balloon the choice of VYRChooseBalloon gives the tile, made afresh.
    void _BuildBalloon(sVYRTileRecord& tile);
    void _RemoveBalloon(sVYRTileRecord& tile);
    void _ClearTileIcons(sVYRTileRecord& tile);
    void _DrawIcons(cIKWPixelSurface& tile, const sVYRTileRecord& record, Sint32 pictureX,
                    Sint32 pictureY);
    // Centred over the tile's picture, its bottom at the picture's middle.
    void _PlaceBalloon(const sVYRTileRecord& tile);
    void _FillBalloon(cIKWWin& balloon, const sVYRTileRecord& tile, cIVYRRegionalCity* city,
                      bool founded);

    bool mbInitialized = false;
    cIKWWin* mpBalloonHost = nullptr;
    cIKWWin* mpBalloonTarget = nullptr;
    // The renderer the cache is a draw hook of, from Init to Shutdown; it outlives the view.
    cKWRefPtr<cIVYR3DRender> mpRender;
    Sint32 mRegionIndex = -1;
    std::shared_ptr<cIKWPixelSurface> mBackground;
    cKWRefPtr<cIKWBitmap> mIcons[2];
    sVYRTileRecord* mpHovered = nullptr;
    Sint32 mScrollX = 0;
    Sint32 mScrollY = 0;
    Uint32 mBalloonLayout = 0;
    Uint32 mBalloonWindowId = 0;
    Uint32 mBorderColour = kVYRRegionViewBorderColour;
    Uint32 mHighlightColour = kVYRRegionViewHighlightColour;
    std::vector<sVYRTileRecord*> mTiles;
    cVYRRegionTileCache mCache;
    Uint32 mDisplayBits = 32;
    VYRImageMaker mMakeImage;
    bool mbBalloonsForAll = true;
    bool mbBalloonsForEmpty = false;
    bool mbShowBorders = true;
    bool mbNames = false;
    bool mbNameWhenHovered = false;
    bool mbTutorialBalloon = true;
    Sint32 mIconMode = 0;
};
