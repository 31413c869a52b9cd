/*
 * Shows a region as overlapping city pictures with names, icons, a hover highlight and balloon
 * windows. Changes flag parts of the tile cache dirty; the renderer's hook draws the cache, which
 * calls back PaintTile for those parts. The order of the tile list is the painting order, and hit
 * tests walk it backwards. Balloons are child windows of a host, so they are placed and rebuilt
 * apart from the picture. The tile records belong to the caller and must stay valid until
 * RemoveAllTiles. Init hooks the cache into the renderer, and Shutdown has to unhook it before the
 * view goes.
 */
#include "region/screen/cVYRRegionView.h"

#include "advisors/cIVYRTutorialRegistry.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "effects/VYREffectsGlobals.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWLanguageManager.h"
#include "gameui/common/cVYRWinTruncatingText.h"
#include "gameui/minimap/cIVYRWinAuraBar.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "image/cIKWImageReader.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegionCellMap.h"
#include "region/screen/VYRRegionTileImages.h"
#include "region/screen/VYRRegionTilePainting.h"
#include "region/screen/cVYRBalloonBouncer.h"
#include "region/screen/cVYRRegionBitmapImage.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPixelArea.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWLanguage.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{
// The region world's renderer draws the cache; without one nothing is drawn.
constexpr Uint32 kRegionViewHookList = 0;
constexpr Uint32 kRegionViewHookPriority = 1000;

// Looks the renderer up at each call; without a current one the request is dropped.
void RegionViewRequestFrame()
{
    if (cIVYR3DRender* render = VYRGetCurrent3DRender())
        render->RedrawAll();
}

constexpr Uint32 kVYRRegionImageType = 0x856DDBAC;
constexpr Uint32 kRegionBalloonLayoutGroup = 0x96A006B0;
constexpr Uint32 kRegionBalloonSpecialLayout = 0xCA539343;
constexpr Uint32 kRegionBalloonSpecialWindow = 0x0A551C53;
constexpr Uint32 kRegionBalloonCityName = 0x4A552000;
constexpr Uint32 kRegionBalloonMayorName = 0x4A552001;
constexpr Uint32 kRegionBalloonDifficulty[3] = {0x6C06F4A0, 0xAC06F4C4, 0xCC06F4CF};
constexpr Uint32 kRegionBalloonPopulation = 0x4A552003;
constexpr Uint32 kRegionBalloonCommercialJobs = 0x4A552004;
constexpr Uint32 kRegionBalloonIndustrialJobs = 0x4A552005;
constexpr Uint32 kRegionBalloonDeleteCity = 0x4A560003;
// What founding a city costs, from the region tuning.
constexpr Uint32 kRegionTuningGroup = 0xE7E2C2DB;
constexpr Uint32 kRegionTuningInstance = 0xC8E8F6C5;
constexpr Uint32 kRegionFoundingCost = 0x6A9C7718;
constexpr Sint64 kRegionDefaultFoundingCost = 10000;
// The balloon's mayor rating gauge and its picture of rows from the worst to the best.
constexpr Uint32 kRegionBalloonGauge = 0x4A553000;
constexpr Uint32 kRegionGaugePictureGroup = 0x46A006B0;
constexpr Uint32 kRegionGaugePicture = 0x14416327;
// The city names over the tiles: the window builder's text styles by the tile's size code, in
// the names' light colour.
constexpr Uint32 kRegionCityNameStyle = 0xC54664C2;
constexpr Uint32 kRegionMayorNameStyle = 0x8A8CC985;
constexpr Uint8 kRegionNameRed = 222;
constexpr Uint8 kRegionNameGreen = 232;
constexpr Uint8 kRegionNameBlue = 227;

// The application's nation is preferred, and the global slot serves when there is no application
// or it has no nation. A negative index gives null.
cIVYRRegion* RegionViewRegion(Sint32 index)
{
    cIVYRApp* app = VYRGetCachedApp();
    cIVYRNation* nation = app ? app->GetNation() : nullptr;
    if (!nation)
        nation = VYRNationSlot();
    return nation && index >= 0 ? nation->GetRegion(index) : nullptr;
}

// The tile of the city of the next tutorial of the nation's current region; false when the
// region has none.
bool RegionViewTutorialTile(Sint32& x, Sint32& z)
{
    cIVYRApp* app = VYRGetCachedApp();
    const cIVYRTutorialRegistry* registry = app ? app->GetTutorialRegistry() : nullptr;
    cIVYRNation* nation = app ? app->GetNation() : nullptr;
    const cIVYRRegion* region = nation ? nation->GetCurrentRegion() : nullptr;
    if (!registry || !region)
        return false;
    const cPXString folder(region->GetFolderName());
    // A negative coordinate counts as no tutorial city. The out values may have been written even
    // when the result is false.
    return registry->GetNextTutorialCityLocation(folder.ToChar(), x, z) && x >= 0 && z >= 0;
}

void RegionViewSetChildText(cIKWWin& balloon, Uint32 id, const cIKWString& text)
{
    // A layout may lack the child; the text is then dropped.
    if (cIKWWin* child = balloon.FindWindowByID(id))
        child->SetCaption(text);
}

void RegionViewSetChildNumber(cIKWWin& balloon, Uint32 id, Sint64 value)
{
    cPXString out;
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    cIKWLanguage* language =
        languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
    // Falls back to plain digits when there is no current language or its formatting fails.
    if (!language || !language->FormatInteger(value, out))
        out.Sprintf("%lld", static_cast<long long>(value));
    RegionViewSetChildText(balloon, id, out);
}

void RegionViewSetChildMoney(cIKWWin& balloon, Uint32 id, Sint64 value)
{
    cPXString out;
    VYRFormatMoney(value, out);
    RegionViewSetChildText(balloon, id, out);
}

// No window of the balloon takes the focus, and its buttons tell the region screen.
void RegionViewPrepareBalloon(cIKWWin* window, cIKWWin* target)
{
    window->SetFlag(kKWWinFlagAcceptFocus, false);
    cKWRefPtr<cIKWUnknown> control;
    if (window->QueryInterface(kKWWinBtnIID, control.AsPPVoid()) ||
        window->QueryInterface(kKWWinOptGrpIID, control.AsPPVoid()))
        window->SetNotifyTarget(target);
    // The children are collected first and visited after the enumeration has ended, so the
    // recursion does not change windows from inside the callback.
    std::vector<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    for (cIKWWin* child : children)
        RegionViewPrepareBalloon(child, target);
}

// Signed for the view's coordinate arithmetic.
bool RegionViewImageSize(cIKWPixelSurface* image, Sint32& width, Sint32& height)
{
    Uint32 w = 0;
    Uint32 h = 0;
    const bool known = VYRGetImageSize(image, w, h);
    // The cap keeps a huge unsigned size from turning negative in the cast. An unknown size starts
    // from 0 by 0.
    width = static_cast<Sint32>(std::min<Uint32>(w, 0x7FFFFFFF));
    height = static_cast<Sint32>(std::min<Uint32>(h, 0x7FFFFFFF));
    return known;
}

// The background repeated over the tile, its pattern origin at (originX, originY); black without one.
void RegionViewFillBackground(cIKWPixelSurface& tile, cIKWPixelSurface* background, Sint64 originX,
                              Sint64 originY)
{
    cKWPixelArea to;
    if (!tile.Lock(kKWPixelLockWrite, to))
        return;
    cKWPixelArea from;
    const bool pattern = background && background->Lock(kKWPixelLockRead, from) &&
                         from.width > 0 && from.height > 0;
    for (Uint32 y = 0; y < to.height; ++y)
        for (Uint32 x = 0; x < to.width; ++x)
        {
            Uint32 value = 0;
            if (pattern)
            {
                // The remainder is negative left of or above the pattern's origin and is lifted by
                // one period: x 0 with origin 10 and a pattern 64 wide gives -10, then 54.
                Sint64 sx = (Sint64{x} - originX) % from.width;
                Sint64 sy = (Sint64{y} - originY) % from.height;
                sx += sx < 0 ? from.width : 0;
                sy += sy < 0 ? from.height : 0;
                value = VYRReadTilePixel(from, static_cast<Uint32>(sx), static_cast<Uint32>(sy));
            }
            VYRWriteTilePixel(to, x, y, value);
        }
    if (pattern)
        background->Unlock(kKWPixelLockRead);
    tile.Unlock(kKWPixelLockWrite);
}

// One line of a city's label: cut to the width with the suffix, centred on x, its top at top.
void RegionViewDrawNameLine(cIKWBitmap& target, cIKWFont& font, const cIKWString& text,
                            const cIKWString& suffix, Sint32 width, Sint64 centreX, Sint64 top)
{
    cPXString line;
    // The cut changes the string, so it works on a copy. The width is measured after the cut,
    // which keeps a shortened name centred: 60 pixels round x 100 start at 70.
    line.Copy(text);
    font.EllipsizeText(line, suffix, KWRect{0, 0, width, font.GetLineHeight()}, false);
    const Uint32 length = line.Strlen();
    if (length == 0)
        return;
    const Sint64 left = centreX - Sint64{font.GetTextWidth(line.ToChar(), length)} / 2;
    // A place outside the 32-bit range drops the line instead of wrapping to a false position.
    if (left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX)
        return;
    font.DrawText(&target, static_cast<Sint32>(left), static_cast<Sint32>(top), line.ToChar(),
                  length, target.MakeColorA(kRegionNameRed, kRegionNameGreen, kRegionNameBlue, 255),
                  kKWFontColorUnset, nullptr, nullptr);
}
} // namespace

eVYRBalloonKind VYRChooseBalloon(const sVYRBalloonChoice& choice)
{
    // Hovering ends the special balloon, so the tutorial's city shows the normal one under the
    // mouse, provided a layout is set.
    const bool special = choice.tutorialBalloon && choice.tileIsTutorialCity && !choice.hovered;
    // A normal balloon needs a layout and either the option for all tiles or the mouse on this
    // one; the special one brings its own layout and skips both conditions.
    if (!special && (choice.layoutId == 0 || !(choice.forAll || choice.hovered)))
        return eVYRBalloonKind::None;
    // The special balloon treats a city as founded even before it is established. With forAll set
    // and forEmpty not, an established city gets a balloon, while an empty tile or an
    // unestablished normal city gets none.
    const bool founded = choice.hasCity && (special || choice.established);
    if (!founded && !choice.forEmpty)
        return eVYRBalloonKind::None;
    return special ? eVYRBalloonKind::Special : eVYRBalloonKind::Normal;
}

Uint32 VYRBalloonFundsChild(Float64 funds)
{
    // Zero counts as funds. NaN fails the comparison and selects the debt child, with the value 0
    // from VYRBalloonFundsValue.
    return funds >= 0.0 ? kVYRBalloonFundsChild : kVYRBalloonDebtChild;
}

Sint64 VYRBalloonFundsValue(Float64 funds)
{
    // Funds come from save files: a value outside the 64-bit range cannot be converted.
    if (std::isnan(funds))
        return 0;
    // This is 2 to the 63rd, one above the largest Sint64, which a double cannot hold exactly. The
    // comparison therefore includes the limit itself.
    constexpr Float64 kLimit = 9.2233720368547748e18;
    if (funds >= kLimit)
        return std::numeric_limits<Sint64>::max();
    if (funds <= -kLimit)
        return std::numeric_limits<Sint64>::min();
    // The fraction is cut toward zero, so -12.7 becomes -12.
    return static_cast<Sint64>(funds);
}

Float32 VYRBalloonGaugeValue(bool founded, Uint8 auraFlag)
{
    if (!founded)
        return 0.5f;
    // The byte is read as signed: 0 gives 0.5, 100 gives 1.0 and -100 gives 0.0. Bytes beyond that
    // range pass the ends, as nothing is clamped here.
    return 0.5f + 0.005f * static_cast<Float32>(static_cast<Sint8>(auraFlag));
}

Sint32 VYRBalloonBounceOffset(Uint32 nowMs, Uint32 startMs, Sint32 parentHeight, Sint32 childHeight)
{
    // The unsigned difference stays right when the tick count wraps: start 0xFFFFFF00 and now
    // 0x100 are 512 ms apart.
    const Float64 t = static_cast<Float64>((nowMs - startMs) % 1500u) / 1500.0;
    // The absolute sine has two humps a cycle, so the child bounces twice in 1.5 s. With parent
    // height 100 and child height 20 the offset is 80 at 0 ms, 0 at 375 ms and 80 again at 750 ms.
    const Float64 f = 1.0 - std::abs(std::sin(2.0 * std::numbers::pi * t));
    return static_cast<Sint32>(static_cast<Float64>(parentHeight - childHeight) * f);
}

void VYRProjectToRegionPicture(Float32 x, Float32 y, Float32 z, Sint32& pictureX, Sint32& pictureY)
{
    // A slanted parallel projection without perspective. A step of 1024 along x moves the picture
    // point by (91, 19), the same step along z by (-37, 45), and greater height moves it up,
    // toward smaller y.
    const Float32 px = 0.0883883461f * x - 0.0366116501f * z;
    const Float32 py = 0.0183058251f * x - 0.0828533918f * y + 0.0441941731f * z;
    // The default rounding mode rounds ties to even.
    pictureX = static_cast<Sint32>(std::nearbyint(px));
    pictureY = static_cast<Sint32>(std::nearbyint(py));
}

bool cVYRRegionView::QueryInterface(Uint32, void**)
{
    // The window shell answers the window's ids; the painter goes to the cache directly.
    return false;
}

bool cVYRRegionView::Init(Sint32 width, Sint32 height, Uint32 displayBits,
                          const VYRImageMaker& makeImage)
{
    // A second call succeeds without taking the new size; SetArea is the way to resize.
    if (mbInitialized)
        return true;
    // Kept because SetArea builds the cache again with the same format and image maker.
    mDisplayBits = displayBits;
    mMakeImage = makeImage;
    // The cache's reference on its view is let go by Shutdown.
    if (!mCache.Init(width, height, kVYRRegionViewTileSize, kVYRRegionViewTileSize, this,
                     displayBits, makeImage))
        return false;
    // The renderer is remembered so that Shutdown unhooks from the one that was hooked, even if
    // another has become current. Without a renderer Init still succeeds.
    mpRender = VYRGetCurrent3DRender();
    if (mpRender)
        mpRender->AddRenderHook(&mCache, kRegionViewHookList, kRegionViewHookPriority);
    mbInitialized = true;
    return true;
}

void cVYRRegionView::Shutdown()
{
    if (!mbInitialized)
        return;
    RemoveAllTiles();
    // Unhooked before the cache is cleared, so the renderer keeps no pointer to a cache that is
    // being taken down.
    if (mpRender)
        mpRender->RemoveRenderHook(&mCache);
    mpRender = nullptr;
    mCache.Clear();
    mBackground.reset();
    for (cKWRefPtr<cIKWBitmap>& icon : mIcons)
        icon.Reset();
    mbInitialized = false;
}

bool cVYRRegionView::SetArea(Sint32 width, Sint32 height)
{
    if (!mbInitialized)
        return false;
    const bool made = mCache.Init(width, height, kVYRRegionViewTileSize, kVYRRegionViewTileSize,
                                  this, mDisplayBits, mMakeImage);
    // Init has put the cache back to position 0, so the view's scroll is applied again. After a
    // failed Init the grid is empty and this does nothing.
    mCache.SetScroll(mScrollX, mScrollY);
    return made;
}

void cVYRRegionView::AddTile(sVYRTileRecord* tile)
{
    if (!tile)
        return;
    // A tile added later paints over earlier ones and wins the hit test, so the order of the calls
    // matters.
    mTiles.push_back(tile);
    FlagTileDirty(*tile);
    _BuildBalloon(*tile);
    PlaceTileIcons(*tile);
}

void cVYRRegionView::LoadIconImages(cIKWImageIO* imageIO)
{
    // The kind is one index shared by the icon images, the effects and the city's port lists, so
    // the tables must keep the same order.
    for (Uint32 kind = 0; kind < 2; ++kind)
    {
        cKWRefPtr<cIKWBitmap> icon;
        const cKWPersistResourceKey key(kVYRRegionImageType, kVYRRegionIconGroup,
                                        kVYRRegionIconImages[kind]);
        // A failed read leaves the slot empty, and PlaceTileIcons then skips that kind together
        // with its effects.
        if (!imageIO || !imageIO->ReadFromResourceNew(key, kKWImageSelectByContent,
                                                      icon.AsOutParam(), kKWPixelFormat_A8R8G8B8))
            icon.Reset();
        mIcons[kind] = icon;
    }
}

void cVYRRegionView::SetIconImage(Uint32 kind, cKWRefPtr<cIKWBitmap> image)
{
    // Other kinds are ignored. Placements hold their own reference to the icon, so tiles show a
    // new image only after PlaceTileIcons runs for them.
    if (kind < 2)
        mIcons[kind] = std::move(image);
}

void cVYRRegionView::_ClearTileIcons(sVYRTileRecord& tile)
{
    tile.iconPlacements.clear();
    // Each effect is stopped explicitly before its reference goes, since other holders could
    // otherwise keep it running.
    for (const cKWRefPtr<cIVYREffect>& effect : tile.effects)
        if (effect)
            effect->Stop(0);
    tile.effects.clear();
}

void cVYRRegionView::PlaceTileIcons(sVYRTileRecord& tile)
{
    // The old icons go and the view is invalidated before the city is looked up, so a tile that
    // has lost its city also loses its icons.
    tile.prepared = 0;
    _ClearTileIcons(tile);
    InvalidateAll();
    cIVYRRegion* region = RegionViewRegion(mRegionIndex);
    const sVYRRegionCityHolder* holder = region ? region->GetCityAt(tile.x, tile.z) : nullptr;
    cIVYRRegionalCity* city = holder ? holder->city.get() : nullptr;
    if (!city)
        return;
    // Port points are relative to their city, and a region tile is 1024 world units wide: tile 3
    // with point 100 lies at 3172.
    const Float32 baseX = static_cast<Float32>(tile.x) * 1024.0f;
    const Float32 baseZ = static_cast<Float32>(tile.z) * 1024.0f;
    for (Uint32 kind = 0; kind < 2; ++kind)
    {
        if (!mIcons[kind])
            continue;
        std::vector<sVYRPortPoint> points;
        city->GetPortPositions(kind, points);
        for (const sVYRPortPoint& point : points)
        {
            sVYRIconPlacement placement;
            VYRProjectToRegionPicture(baseX + point.x, point.y, baseZ + point.z, placement.x,
                                      placement.y);
            placement.icon = mIcons[kind];
            // Stored before the effect is tried, so a missing effects manager or a failed creation
            // costs the effect but not the icon.
            tile.iconPlacements.push_back(placement);
            cIVYREffectsManager* effects = VYREffectsManagerGlobal();
            cKWRefPtr<cIVYREffect> effect;
            if (!effects ||
                !effects->CreateEffect(kVYRRegionIconEffects[kind], effect.AsOutParam()) || !effect)
                continue;
            cVYRModelTransform transform;
            transform.serial = 1;
            transform.kind = cVYRModelTransform::kTranslationSet;
            // The effect gets the same world point as the icon, and gets it before the start, so
            // it begins in place.
            transform.translation[0] = baseX + point.x;
            transform.translation[1] = point.y;
            transform.translation[2] = baseZ + point.z;
            effect->SetTransform(transform);
            effect->Start(0);
            tile.effects.push_back(effect);
        }
    }
}

void cVYRRegionView::RemoveAllTiles()
{
    // Cleared first, because the caller may destroy the records once they have left the list.
    mpHovered = nullptr;
    for (sVYRTileRecord* tile : mTiles)
    {
        tile->prepared = 0;
        _RemoveBalloon(*tile);
        _ClearTileIcons(*tile);
    }
    mTiles.clear();
    mCache.FlagAllDirty();
    RegionViewRequestFrame();
}

void cVYRRegionView::SetScrollOffset(Sint32 x, Sint32 y)
{
    if (x == mScrollX && y == mScrollY)
        return;
    // Stored before the balloons are placed, since their position is worked out from these
    // members.
    mScrollX = x;
    mScrollY = y;
    // Balloons are windows and do not move with the cache's picture, so each is placed again.
    for (const sVYRTileRecord* tile : mTiles)
        _PlaceBalloon(*tile);
    mCache.SetScroll(x, y);
}

void cVYRRegionView::GetTileOrigin(const sVYRTileRecord& tile, Sint32& x, Sint32& y) const
{
    Sint32 width = 0;
    Sint32 height = 0;
    RegionViewImageSize(tile.colourImage.get(), width, height);
    // The anchor is the picture's bottom-left corner, so the height is taken off to reach the top.
    // Anchor (200.7, 300.2), scroll (50, 20) and height 90 give (150, 190) in window coordinates.
    // Floor rounds negative anchors down as well, which a plain cast would not.
    x = static_cast<Sint32>(std::floor(tile.anchorX)) - mScrollX;
    y = static_cast<Sint32>(std::floor(tile.anchorY)) - mScrollY - height;
}

void cVYRRegionView::GetTileRect(const sVYRTileRecord& tile, sVYRIntRect& out) const
{
    Sint32 width = 0;
    Sint32 height = 0;
    RegionViewImageSize(tile.colourImage.get(), width, height);
    Sint32 x = 0;
    Sint32 y = 0;
    GetTileOrigin(tile, x, y);
    // Adding the scroll back turns window coordinates into picture coordinates, which the cache's
    // dirty rectangles use.
    out.left = x + mScrollX;
    out.top = y + mScrollY;
    out.right = out.left + width;
    out.bottom = out.top + height;
}

sVYRTileRecord* cVYRRegionView::HitTest(Sint32 x, Sint32 y) const
{
    // Runs from the last painted tile to the first, so where pictures overlap the visible one is
    // hit.
    for (auto it = mTiles.rbegin(); it != mTiles.rend(); ++it)
    {
        sVYRTileRecord* tile = *it;
        Sint32 width = 0;
        Sint32 height = 0;
        if (!RegionViewImageSize(tile->colourImage.get(), width, height))
            continue;
        Sint32 originX = 0;
        Sint32 originY = 0;
        GetTileOrigin(*tile, originX, originY);
        const Sint64 px = Sint64{x} - originX;
        const Sint64 py = Sint64{y} - originY;
        if (px < 0 || py < 0 || px >= width || py >= height)
            continue;
        // The run list must be sorted, with the row in the high 16 bits and the column in the low
        // ones. A run from column 2 to 4 of row 0 is stored as 2 and 5. Columns 2 to 4 give keys 3
        // to 5 and land on the second entry, an odd index; column 1 gives 2 and lands on the
        // first, a miss.
        const Uint32 key = static_cast<Uint32>((py << 16) + px + 1);
        const auto found = std::lower_bound(tile->runList0.begin(), tile->runList0.end(), key);
        // Entries alternate run start and run end: an odd index lies inside a run.
        if (found != tile->runList0.end() && (found - tile->runList0.begin()) % 2 == 1)
            return tile;
    }
    return nullptr;
}

void cVYRRegionView::FlagTileDirty(const sVYRTileRecord& tile)
{
    sVYRIntRect rect;
    GetTileRect(tile, rect);
    mCache.FlagRectDirty(rect.left, rect.top, rect.right, rect.bottom);
}

void cVYRRegionView::RedrawTile(sVYRTileRecord* tile)
{
    if (!tile)
        return;
    // The prepared work image is kept: the highlight and the name that hovering changes are drawn
    // over it, not into it.
    FlagTileDirty(*tile);
    RegionViewRequestFrame();
    _BuildBalloon(*tile);
}

void cVYRRegionView::Hover(Sint32 x, Sint32 y)
{
    sVYRTileRecord* hit = HitTest(x, y);
    if (hit == mpHovered)
        return;
    // The new tile is stored before either redraw, because building a balloon compares the tile
    // with mpHovered. The old tile thus loses its hover balloon and the new one gains it. Either
    // may be null, which RedrawTile ignores.
    sVYRTileRecord* old = mpHovered;
    mpHovered = hit;
    RedrawTile(hit);
    RedrawTile(old);
}

void cVYRRegionView::ClearHover()
{
    sVYRTileRecord* old = mpHovered;
    mpHovered = nullptr;
    RedrawTile(old);
}

void cVYRRegionView::SetBalloonLayout(Uint32 layoutId, Uint32 windowId)
{
    mBalloonLayout = layoutId;
    mBalloonWindowId = windowId;
    // Rebuilt at once, also with layout 0, which removes the normal balloons.
    for (sVYRTileRecord* tile : mTiles)
        _BuildBalloon(*tile);
}

void cVYRRegionView::SetBalloonHost(cIKWWin* window, cIKWWin* notifyTarget)
{
    // Balloons already built stay with the old host, while removal goes to the current one, so the
    // host has to be set before tiles are added.
    mpBalloonHost = window;
    mpBalloonTarget = notifyTarget;
}

void cVYRRegionView::_RemoveBalloon(sVYRTileRecord& tile)
{
    if (!tile.balloon)
        return;
    if (mpBalloonHost)
        mpBalloonHost->RemoveChild(tile.balloon.get());
    tile.balloon = nullptr;
}

void cVYRRegionView::_BuildBalloon(sVYRTileRecord& tile)
{
    // Removed before the choice is made, so a tile has one balloon at most, and none when the
    // choice is None or there is no host.
    _RemoveBalloon(tile);
    if (!mpBalloonHost)
        return;
    cIVYRRegion* region = RegionViewRegion(mRegionIndex);
    sVYRRegionCityHolder* holder = region ? region->GetCityAt(tile.x, tile.z) : nullptr;
    cIVYRRegionalCity* city = holder ? holder->city.get() : nullptr;
    sVYRBalloonChoice choice;
    choice.tutorialBalloon = mbTutorialBalloon;
    Sint32 tutorialX = 0;
    Sint32 tutorialZ = 0;
    choice.tileIsTutorialCity =
        RegionViewTutorialTile(tutorialX, tutorialZ) && tile.x == tutorialX && tile.z == tutorialZ;
    choice.hovered = &tile == mpHovered;
    choice.layoutId = mBalloonLayout;
    choice.forAll = mbBalloonsForAll;
    choice.forEmpty = mbBalloonsForEmpty;
    choice.hasCity = city != nullptr;
    choice.established = city && city->IsEstablished();
    const eVYRBalloonKind kind = VYRChooseBalloon(choice);
    if (kind == eVYRBalloonKind::None)
        return;
    const bool special = kind == eVYRBalloonKind::Special;
    cIKWWinMgr* manager = mpBalloonHost->GetWinMgr();
    // Noted before the windows are created, since that can move the focus; it is given back at the
    // end if the window still exists by then.
    cIKWWin* focus = manager ? manager->GetFocus() : nullptr;
    cKWRefPtr<cIKWWin> balloon;
    balloon.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kRegionBalloonLayoutGroup,
                              special ? kRegionBalloonSpecialLayout : mBalloonLayout),
        mpBalloonHost, special ? kRegionBalloonSpecialWindow : mBalloonWindowId));
    if (!balloon)
        return;
    // Stored before filling, because _PlaceBalloon finds the window through the tile record.
    tile.balloon = balloon;
    // A special balloon shows the city's own figures even when the city is not established yet.
    _FillBalloon(*balloon, tile, city, special || choice.established);
    RegionViewPrepareBalloon(balloon.get(), mpBalloonTarget);
    cKWRefPtr<cIKWWinGen> generic;
    // The temporary reference lasts to the end of the statement; after that the handler lives by
    // the references taken in the call.
    if (balloon->QueryInterface(kKWWinGenIID, generic.AsPPVoid()) && generic)
        generic->SetMsgHandler(cKWRefPtr<cVYRBalloonBouncer>(new cVYRBalloonBouncer()).get());
    if (manager && focus && manager->IsWindow(focus))
        manager->SetFocus(focus);
}

void cVYRRegionView::_PlaceBalloon(const sVYRTileRecord& tile)
{
    if (!tile.balloon)
        return;
    Sint32 width = 0;
    Sint32 height = 0;
    RegionViewImageSize(tile.colourImage.get(), width, height);
    Sint32 x = 0;
    Sint32 y = 0;
    GetTileOrigin(tile, x, y);
    // Centres the balloon over the picture and puts its lower edge at half the picture's height.
    // With x 100, picture width 90 and balloon width 60, left is 145 - 30 = 115.
    const Sint64 left = (2 * Sint64{x} + width) / 2 - tile.balloon->GetWidth() / 2;
    const Sint64 top = (2 * Sint64{y} + height) / 2 - tile.balloon->GetHeight();
    tile.balloon->MoveTo(static_cast<Sint32>(std::clamp<Sint64>(left, INT32_MIN, INT32_MAX)),
                         static_cast<Sint32>(std::clamp<Sint64>(top, INT32_MIN, INT32_MAX)));
}

void cVYRRegionView::_FillBalloon(cIKWWin& balloon, const sVYRTileRecord& tile,
                                  cIVYRRegionalCity* city, bool founded)
{
    _PlaceBalloon(tile);
    if (founded && city)
    {
        cPXString text;
        city->GetCityName(text);
        RegionViewSetChildText(balloon, kRegionBalloonCityName, text);
        // The string still holds the city's name, so it is emptied before the mayor's name is
        // asked for.
        text.FromChar("");
        city->GetMayorName(text);
        RegionViewSetChildText(balloon, kRegionBalloonMayorName, text);
        // Shows the one window that matches the city's difficulty and hides the others.
        for (Sint32 level = 0; level < 3; ++level)
            if (cIKWWin* child = balloon.FindWindowByID(kRegionBalloonDifficulty[level]))
                city->GetDifficulty() == level ? child->Show() : child->Hide();
        const Float64 funds = city->GetFunds();
        const Uint32 shown = VYRBalloonFundsChild(funds);
        // Funds and debt have separate windows, and exactly one of the two ids is filled and
        // shown.
        const Uint32 hidden =
            shown == kVYRBalloonFundsChild ? kVYRBalloonDebtChild : kVYRBalloonFundsChild;
        RegionViewSetChildMoney(balloon, shown, VYRBalloonFundsValue(funds));
        if (cIKWWin* child = balloon.FindWindowByID(shown))
            child->Show();
        if (cIKWWin* child = balloon.FindWindowByID(hidden))
            child->Hide();
        RegionViewSetChildNumber(balloon, kRegionBalloonPopulation, city->GetPopulation());
        RegionViewSetChildNumber(balloon, kRegionBalloonCommercialJobs, city->GetCommercialJobs());
        RegionViewSetChildNumber(balloon, kRegionBalloonIndustrialJobs, city->GetIndustrialJobs());
    }
    else
    {
        // A tile without a founded city shows the founding cost in the funds window. The default
        // of 10000 stands when the tuning property is missing or does not read as a Sint32.
        Sint64 cost = kRegionDefaultFoundingCost;
        Sint32 tuned = 0;
        if (const cKWVariant* value = VYRGetExemplarPropertyValue(
                kRegionTuningGroup, kRegionTuningInstance, kRegionFoundingCost);
            value && value->GetSint32(tuned))
            cost = tuned;
        RegionViewSetChildMoney(balloon, kVYRBalloonFundsChild, cost);
        // Disabled only where there is no city at all; one that exists but is not established
        // leaves the button as the layout has it.
        if (!city)
            if (cIKWWin* child = balloon.FindWindowByID(kRegionBalloonDeleteCity))
                child->SetFlag(kKWWinFlagEnabled, false);
    }
    // The mayor rating's gauge, half way for any tile but a founded city's.
    cKWRefPtr<cIVYRWinAuraBar> gauge;
    if (balloon.FindWindowByIDAs(kRegionBalloonGauge, kVYRWinAuraBarIID, gauge.AsPPVoid()) && gauge)
    {
        cKWRefPtr<cIKWBitmap> picture;
        picture.Attach(LoadLayoutImage(kRegionGaugePictureGroup, kRegionGaugePicture));
        gauge->SetImage(picture.get());
        gauge->SetValue(VYRBalloonGaugeValue(founded && city, city ? city->GetAuraFlag() : 0));
    }
}

void cVYRRegionView::SetBalloonOptions(bool forAll, bool forEmpty)
{
    // Only stored: balloons on screen follow when SetBalloonLayout or RedrawTile next builds them.
    mbBalloonsForAll = forAll;
    mbBalloonsForEmpty = forEmpty;
}

void cVYRRegionView::SetNameOptions(bool names, bool nameWhenHovered)
{
    mbNames = names;
    mbNameWhenHovered = nameWhenHovered;
    InvalidateAll();
}

void cVYRRegionView::SetShowBorders(bool on)
{
    mbShowBorders = on;
    // Borders are part of the prepared work images, so a repaint alone would still show the old
    // state.
    InvalidateAll();
}

void cVYRRegionView::SetIconMode(Sint32 mode)
{
    // Mode 0 draws no icons, and mode 1 also switches to a tile's second colour image where it has
    // one.
    mIconMode = mode;
    InvalidateAll();
}

void cVYRRegionView::InvalidateAll()
{
    // Both steps are needed: the cache flags bring about the repaint, and clearing prepared makes
    // it start from the colour images instead of the old work images.
    mCache.FlagAllDirty();
    for (sVYRTileRecord* tile : mTiles)
        tile->prepared = 0;
    RegionViewRequestFrame();
}

bool cVYRRegionView::_PictureMeetsTile(const sVYRTileRecord& record, Sint32 pictureX,
                                       Sint32 pictureY, Sint32 tileWidth, Sint32 tileHeight,
                                       Sint64& x, Sint64& y) const
{
    Sint32 width = 0;
    Sint32 height = 0;
    if (!RegionViewImageSize(record.colourImage.get(), width, height))
        return false;
    Sint32 originX = 0;
    Sint32 originY = 0;
    GetTileOrigin(record, originX, originY);
    // The result is the record's place inside the cache tile and may be negative. A picture at 500
    // with width 90 gives -12 for a cache tile at 512 and still meets it, because -12 + 90 is
    // above 0.
    x = Sint64{originX} + mScrollX - pictureX;
    y = Sint64{originY} + mScrollY - pictureY;
    return x < tileWidth && y < tileHeight && x + width > 0 && y + height > 0;
}

bool cVYRRegionView::PaintTile(cIKWPixelSurface& tile, Sint32 pictureX, Sint32 pictureY)
{
    RegionViewFillBackground(tile, mBackground.get(), -(Sint64{mScrollX} + pictureX),
                             -(Sint64{mScrollY} + pictureY));
    Sint32 tileWidth = 0;
    Sint32 tileHeight = 0;
    RegionViewImageSize(&tile, tileWidth, tileHeight);
    for (sVYRTileRecord* record : mTiles)
    {
        Sint64 x = 0;
        Sint64 y = 0;
        if (!record->workImage ||
            !_PictureMeetsTile(*record, pictureX, pictureY, tileWidth, tileHeight, x, y))
            continue;
        // Prepared at the first paint that needs it and then reused, so a picture spanning several
        // cache tiles is worked out once.
        if (!record->prepared)
        {
            cIKWPixelSurface* source = mIconMode == 1 && record->secondColourImage
                                           ? record->secondColourImage.get()
                                           : record->colourImage.get();
            VYRPrepareWorkImage(*record->workImage, *source,
                                mbShowBorders ? &record->runList16 : nullptr, mBorderColour);
            // The runs are read from the finished work image, so this has to follow the
            // preparation.
            VYRBuildDrawRuns(*record->workImage, record->runListR);
            record->prepared = 1;
        }
        VYRDrawWorkImage(tile, static_cast<Sint32>(x), static_cast<Sint32>(y), *record->workImage,
                         record->runListR);
        _DrawIcons(tile, *record, pictureX, pictureY);
    }
    // Names wait until all pictures are down; otherwise a neighbour painted later could cover
    // them.
    _DrawNames(tile, pictureX, pictureY);
    if (mpHovered)
    {
        // The highlight comes last and lies over pictures, icons and names.
        Sint32 originX = 0;
        Sint32 originY = 0;
        GetTileOrigin(*mpHovered, originX, originY);
        VYRDrawHighlight(tile, static_cast<Sint32>(Sint64{originX} + mScrollX - pictureX),
                         static_cast<Sint32>(Sint64{originY} + mScrollY - pictureY),
                         mpHovered->runList8, mHighlightColour);
    }
    return true;
}

void cVYRRegionView::_DrawIcons(cIKWPixelSurface& tile, const sVYRTileRecord& record,
                                Sint32 pictureX, Sint32 pictureY)
{
    if (mIconMode == 0 || record.iconPlacements.empty())
        return;
    // Icons reach a tile through the bitmap it keeps its pixels in.
    cIKWBitmap* target = VYRRegionImageBitmap(&tile);
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKW2DDrawContext> context;
    if (!target || !com ||
        !com->GetClassObject(kKW2DDrawContextCID, kKW2DDrawContextIID, context.AsPPVoid()) ||
        !context)
        return;
    // From here every exit has to pass the end of the function, where the target is taken away
    // again.
    context->SetTarget(target);
    // White unchanged under the modulation, blended by the icon's alpha.
    context->SetColor(0xFFFFFFFFu);
    context->SetBlendMode(1);
    context->SetModulate(true);
    for (const sVYRIconPlacement& placement : record.iconPlacements)
    {
        if (!placement.icon)
            continue;
        const Sint32 width = static_cast<Sint32>(placement.icon->GetWidth());
        const Sint32 height = static_cast<Sint32>(placement.icon->GetHeight());
        // The placement marks the icon's centre: 300 in the picture, a cache tile at 256 and a
        // width of 20 give left 34.
        const Sint32 left = static_cast<Sint32>(Sint64{placement.x} - pictureX - width / 2);
        const Sint32 top = static_cast<Sint32>(Sint64{placement.y} - pictureY - height / 2);
        context->DrawBitmap(placement.icon.get(), KWRect{0, 0, width, height},
                            KWRect{left, top, left + width, top + height});
    }
    // Flushed while the target is still set, so that drawing not yet carried out lands in this
    // tile.
    context->Flush();
    context->SetTarget(nullptr);
}

void cVYRRegionView::_DrawNames(cIKWPixelSurface& tile, Sint32 pictureX, Sint32 pictureY)
{
    // Text reaches a tile through the bitmap it keeps its pixels in.
    cIKWBitmap* target = VYRRegionImageBitmap(&tile);
    cIVYRRegion* region = RegionViewRegion(mRegionIndex);
    if (!target || !region)
        return;
    Sint32 tileWidth = 0;
    Sint32 tileHeight = 0;
    RegionViewImageSize(&tile, tileWidth, tileHeight);
    for (const sVYRTileRecord* record : mTiles)
    {
        Sint64 x = 0;
        Sint64 y = 0;
        if (!_PictureMeetsTile(*record, pictureX, pictureY, tileWidth, tileHeight, x, y))
            continue;
        Sint32 width = 0;
        Sint32 height = 0;
        RegionViewImageSize(record->colourImage.get(), width, height);
        const sVYRRegionCityHolder* holder = region->GetCityAt(record->x, record->z);
        cIVYRRegionalCity* city = holder ? holder->city.get() : nullptr;
        // A tutorial's city is named whether founded or not and whatever the names option.
        const bool tutorial = city && city->IsTutorialCity();
        // Hovering hides the name, a tutorial city's too, unless mbNameWhenHovered is set.
        if (!city || !(tutorial || city->IsEstablished()) ||
            (record == mpHovered && !mbNameWhenHovered) || !(tutorial || mbNames))
            continue;
        cKWRefPtr<cIKWWinBuilder> builder;
        // Fonts come from the builder, so without it no further record could be named either.
        if (!KWGetSystemService(kKWWinBuilderServiceID, kKWWinBuilderIID, builder) || !builder)
            return;
        // Both style ids fall by 2 for each step of the size code. The first product wraps in 32
        // bits: for code 0 it is 0x8A8CC984, next to the mayor's 0x8A8CC985.
        cIKWFont* fonts[2] = {builder->GetFontStyle((kRegionCityNameStyle - record->sizeCode) * 2u),
                              builder->GetFontStyle(kRegionMayorNameStyle - 2u * record->sizeCode)};
        cPXString texts[2];
        city->GetCityName(texts[0]);
        city->GetMayorName(texts[1]);
        cPXString suffix("...");
        if (const cIKWString* text = builder->GetText(kVYRTruncationSuffixText))
            suffix.Copy(*text);
        // A name may run wider than its picture by a third before it is cut: 90 pixels allow 120.
        const Sint32 fitted = static_cast<Sint32>(Sint64{width} * 4 / 3);
        const Sint64 centreX = x + record->labelX;
        const Sint64 h1 = fonts[0] ? fonts[0]->GetLineHeight() : 0;
        const Sint64 h2 = fonts[1] ? fonts[1]->GetLineHeight() : 0;
        // The city name's lower edge sits on the label point, and the mayor's line starts h2 below
        // the top of the first. With label y 100 and heights 20 and 16, the tops are 80 and 96.
        const Sint64 tops[2] = {y + record->labelY - h1, y + record->labelY - h1 + h2};
        for (Uint32 i = 0; i < 2; ++i)
        {
            // EndDraw runs only after a BeginDraw that succeeded, so the two stay paired; a
            // missing font or empty text skips just its own line.
            if (!fonts[i] || texts[i].IsEmpty() || !fonts[i]->BeginDraw(target))
                continue;
            RegionViewDrawNameLine(*target, *fonts[i], texts[i], suffix, fitted, centreX, tops[i]);
            fonts[i]->EndDraw(target);
        }
    }
}
