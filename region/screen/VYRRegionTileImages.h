#pragma once

// The region screen's tile records: one per city tile of the region, in painter's order, with
// the tile's place on the isometric region picture and its pictures prepared for drawing (moved
// to their sub-pixel place, the mask folded into the colour picture's alpha, and run lists of the
// mask's channels for hit testing and highlighting).

#include "effects/cIVYREffectsManager.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/window/cIKWWin.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <memory>
#include <vector>

class cIKWImageIO;
class cIKWPixelSurface;
class cIVYRRegion;
struct sVYRRegionTile;

// Makes an empty image of the graphics system, to be sized with Create; null when none can be made.
using VYRImageMaker = std::function<std::shared_ptr<cIKWPixelSurface>()>;

// Run lists hold 16-bit columns and rows, so no tile picture may be larger than this.
constexpr Uint32 kVYRMaxTileImageSide = 65535;

// Right and bottom exclusive.
struct sVYRIntRect
{
    Sint32 left = 0;
    Sint32 top = 0;
    Sint32 right = 0;
    Sint32 bottom = 0;
};

// An airport's or seaport's icon on the region picture, centred on the point (picture pixels).
struct sVYRIconPlacement
{
    Sint32 x = 0;
    Sint32 y = 0;
    cKWRefPtr<cIKWBitmap> icon;
};

// Weights of the two-tap filter sum to this (14-bit fixed point).
constexpr Sint32 kVYRTapWeightOne = 16384;

struct sVYRTileRecord
{
    Sint32 farX = 0;
    Sint32 farZ = 0;
    Sint32 x = 0;
    Sint32 z = 0;
    float anchorX = 0.0f;
    float anchorY = 0.0f;
    Uint8 sizeCode = 0;
    std::shared_ptr<cIKWPixelSurface> colourImage;
    std::shared_ptr<cIKWPixelSurface> maskImage;
    std::shared_ptr<cIKWPixelSurface> secondColourImage;
    std::shared_ptr<cIKWPixelSurface> secondMaskImage;
    std::shared_ptr<cIKWPixelSurface> workImage;
    Uint8 prepared = 0;
    std::vector<Uint32> runListR;
    std::vector<Uint32> runList0;
    std::vector<Uint32> runList16;
    std::vector<Uint32> runList8;
    Sint32 labelX = 0;
    Sint32 labelY = 0;
    // The information balloon over the tile, a child of the region view; null when none.
    cKWRefPtr<cIKWWin> balloon;
    // The icons of the city's airports and seaports, and their effects in the region world.
    std::vector<sVYRIconPlacement> iconPlacements;
    std::vector<cKWRefPtr<cIVYREffect>> effects;
};

// The placeholder pictures of empty tiles and unreadable saves, by style and size code.
struct sVYRDefaultTileImages
{
    std::shared_ptr<cIKWPixelSurface> colour[2][3];
    std::shared_ptr<cIKWPixelSurface> mask[2][3];
};

// The image's size; false, with 0 x 0, when it is missing or cannot be locked.
bool VYRGetImageSize(cIKWPixelSurface* image, Uint32& width, Uint32& height);

// True when a is drawn before b.
bool VYRIsBeforeInPainterOrder(const sVYRRegionTile& a, const sVYRRegionTile& b);
void VYRSortIntoPainterOrder(std::vector<sVYRRegionTile>& tiles);

// The picture x of the tile's corner (x, z + side) and the picture y of its corner
// (x + side, z + side).
void VYRGetTileAnchor(Sint32 x, Sint32 z, Sint32 sizeCode, float& anchorX, float& anchorY);

// A record placed for the tile, without pictures.
sVYRTileRecord VYRMakeTileRecord(const sVYRRegionTile& tile);

// The default picture style of a region terrain type.
Uint32 VYRTileImageStyle(Uint32 terrainType);

// The placeholder pair for the record's size in the region's style; no second pair.
void VYRSetDefaultTileImages(sVYRTileRecord& record, const sVYRDefaultTileImages& defaults,
                             Uint32 terrainType);

// One prepared record per tile of the region, in painter's order: each city's own pictures from
// its save file, else the placeholders. The masks are let go once their run lists are made.
void VYRBuildTileRecords(const cIVYRRegion& region, const sVYRDefaultTileImages& defaults,
                         cIKWImageIO* imageIO, const VYRImageMaker& makeImage,
                         std::vector<sVYRTileRecord>& out);

// Judges the pictures read from a city's save: false when the tile must show its placeholder
// (no colour or mask picture, their sizes differ, or one is too large for the run lists). A
// second pair that does not match the colour picture, or has one member only, is dropped.
bool VYRAcceptCityImages(sVYRTileRecord& record);

// The two integer weights, summing to exactly kVYRTapWeightOne, for a sub-pixel offset f in
// [0, 1]: out[0] weighs the source column (or row) before the output one, out[1] the one at it.
void VYRGetTapWeights(float f, Sint32 out[2]);

// The source moved by (fx, fy) pixels into a frame one pixel larger on every side, every byte
// channel filtered alike; null when the source is missing or no image can be made.
std::shared_ptr<cIKWPixelSurface> VYRShiftImage(cIKWPixelSurface* source, float fx, float fy,
                                                const VYRImageMaker& makeImage);

// The colour picture's top byte becomes the mask's bits 0-7, over the area both cover.
void VYRComposeColourAndMask(cIKWPixelSurface& colour, cIKWPixelSurface& mask);

// Runs of the pixels whose byte at the shift is non-zero, row by row; with values, each run's end
// entry is followed by the bytes of its pixels.
void VYRBuildRunList(cIKWPixelSurface& image, Uint32 shift, bool withValues,
                     std::vector<Uint32>& out);

// The centre of the mask's silhouette (bits 0-7) weighted by its values; the image centre when
// the silhouette is empty or the mask cannot be read.
void VYRGetLabelAnchor(cIKWPixelSurface& mask, Sint32& x, Sint32& y);

// Shifts every picture to the anchor's sub-pixel place, makes the work image, folds the masks
// into the colour pictures and builds run lists 0, 8 and 16 and the label anchor.
void VYRPrepareTileImages(sVYRTileRecord& record, const VYRImageMaker& makeImage);
