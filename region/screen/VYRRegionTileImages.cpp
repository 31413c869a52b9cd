/*
 * Prepares the pictures of a region's tiles for drawing. VYRBuildTileRecords puts the tiles into
 * painter order, gives each the images from its city's file or the defaults, and has
 * VYRPrepareTileImages finish them. That step shifts the images by the fraction of the tile's
 * anchor, writes the mask into the colour image's top byte, and takes the run lists and the label
 * position from the mask. The mask is needed for all of this and is dropped from the record
 * afterwards. Pixels are reached through locks, which each function releases before it returns.
 */
#include "region/screen/VYRRegionTileImages.h"

#include "region/VYRCityImages.h"
#include "region/cIVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "util/cPXString.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPixelArea.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// One region tile along x and along z on the region picture.
constexpr float kRegionTileStepXAlongX = 90.51f;
constexpr float kRegionTileStepYAlongX = 18.75f;
// Negative, so z runs to the left while both axes run down: tile (0, 1) lies 37.49 pixels left of
// tile (0, 0) and 45.25 below it.
constexpr float kRegionTileStepXAlongZ = -37.49f;
constexpr float kRegionTileStepYAlongZ = 45.25f;

// A tile's rank from back to front: its position plus its side length, so a tile of size code 2 at
// (0, 0) ranks 4 and one of size code 0 at (4, 0) ranks 5. The sum is 64 bits wide, so far
// positions cannot overflow it.
Sint64 RegionTilePainterSum(const sVYRRegionTile& tile)
{
    return static_cast<Sint64>(tile.x) + tile.z + (Sint64{1} << tile.sizeCode);
}

bool RegionTileImageFits(cIKWPixelSurface* image)
{
    Uint32 width = 0;
    Uint32 height = 0;
    return VYRGetImageSize(image, width, height) && width <= kVYRMaxTileImageSide &&
           height <= kVYRMaxTileImageSide;
}

// An image that is null or cannot be locked matches nothing, not even another such image.
bool RegionTileSameSize(cIKWPixelSurface* a, cIKWPixelSurface* b)
{
    Uint32 aw = 0, ah = 0, bw = 0, bh = 0;
    return VYRGetImageSize(a, aw, ah) && VYRGetImageSize(b, bw, bh) && aw == bw &&
           ah == bh;
}

// One byte channel of two taps: (a x w0 + b x w1 + 0x2000) >> 14, clamped to a byte. Written
// out without helpers: a region screen filters every pixel of every tile at its start.
Uint32 RegionTileFilterPixel(Uint32 a, Uint32 b, Sint64 w0, Sint64 w1)
{
    Uint32 result = 0;
    for (Uint32 shift = 0; shift < 32; shift += 8)
    {
        // 0x2000 is half of 1 << 14 and rounds to the nearest value: bytes 1 and 2 at weights of
        // 8192 each come to 1.5 and give 2.
        const Sint64 sum = static_cast<Sint64>((a >> shift) & 0xFF) * w0 +
                           static_cast<Sint64>((b >> shift) & 0xFF) * w1 + 0x2000;
        const Sint64 channel = sum >> 14;
        result |= static_cast<Uint32>(channel < 0 ? 0 : channel > 255 ? 255 : channel) << shift;
    }
    return result;
}

// The area's pixel, read straight from the row when pixels are four bytes.
Uint32 RegionTileReadPixel(const cKWPixelArea& area, const Uint8* row, Uint32 x, Uint32 y)
{
    if (!row)
        return area.GetPixel(x, y);
    Uint32 value;
    // Copied byte by byte because the row pointer need not be aligned for a Uint32.
    std::memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
    return value;
}

const Uint8* RegionTileDirectRow(const cKWPixelArea& area, Uint32 y)
{
    // Null sends the reader to GetPixel, which covers the other pixel formats.
    return area.format.GetBytesPerPixel() == 4 && y < area.height ? area.GetRow(y) : nullptr;
}

// Output column i takes source columns i - 1 and i, each 0 outside the picture.
void RegionTileFilterRow(const cKWPixelArea& source, Uint32 y, const Sint32 weights[2],
                         std::vector<Uint32>& out)
{
    const Uint32 width = source.width;
    const Uint8* row = RegionTileDirectRow(source, y);
    Uint32* to = out.data();
    Uint32 before = 0;
    // The output is two columns wider than the source, and out must have room for them. With a
    // width of 3, column 0 blends nothing with source column 0, column 3 blends source column 2
    // with nothing, and column 4 stays zero.
    for (Uint32 i = 0; i < width + 2; ++i)
    {
        const Uint32 at = i < width ? RegionTileReadPixel(source, row, i, y) : 0;
        to[i] = RegionTileFilterPixel(before, at, weights[0], weights[1]);
        before = at;
    }
}
} // namespace

// The size is known only through a lock, so success also shows that the image can be read. On
// failure both sizes are zero.
bool VYRGetImageSize(cIKWPixelSurface* image, Uint32& width, Uint32& height)
{
    cKWPixelArea area;
    width = height = 0;
    if (!image || !image->Lock(kKWPixelLockRead, area))
        return false;
    width = area.width;
    height = area.height;
    image->Unlock(kKWPixelLockRead);
    return true;
}

bool VYRIsBeforeInPainterOrder(const sVYRRegionTile& a, const sVYRRegionTile& b)
{
    const Sint64 sumA = RegionTilePainterSum(a);
    const Sint64 sumB = RegionTilePainterSum(b);
    if (sumA != sumB)
        return sumA < sumB;
    // Breaks ties in the rank. Tiles that agree in both values count as equal, and std::sort may
    // leave them in either order.
    return a.x < b.x;
}

void VYRSortIntoPainterOrder(std::vector<sVYRRegionTile>& tiles)
{
    std::sort(tiles.begin(), tiles.end(), VYRIsBeforeInPainterOrder);
}

// The anchor joins the tile's leftmost x with its lowest edge on the picture: x is smallest at the
// far z side, y largest at the far corner. Tile (0, 0) of size code 0 has its anchor at (-37.49,
// 64).
void VYRGetTileAnchor(Sint32 x, Sint32 z, Sint32 sizeCode, float& anchorX, float& anchorY)
{
    const float side = static_cast<float>(1 << sizeCode);
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    anchorX = (fz + side) * kRegionTileStepXAlongZ + fx * kRegionTileStepXAlongX;
    anchorY = (fz + side) * kRegionTileStepYAlongZ + (fx + side) * kRegionTileStepYAlongX;
}

sVYRTileRecord VYRMakeTileRecord(const sVYRRegionTile& tile)
{
    sVYRTileRecord record;
    // The far cells are inclusive: a tile at x 4 with size code 2 has side 4 and farX 7. The shift
    // needs a size code that is not negative and stays below the width of an int.
    const Sint32 side = 1 << tile.sizeCode;
    record.farX = tile.x + side - 1;
    record.farZ = tile.z + side - 1;
    record.x = tile.x;
    record.z = tile.z;
    record.sizeCode = static_cast<Uint8>(tile.sizeCode);
    VYRGetTileAnchor(tile.x, tile.z, tile.sizeCode, record.anchorX, record.anchorY);
    return record;
}

Uint32 VYRTileImageStyle(Uint32 terrainType)
{
    // Type 1 alone has its own style; every other terrain type shares style 0.
    return terrainType == 1 ? 1 : 0;
}

void VYRSetDefaultTileImages(sVYRTileRecord& record, const sVYRDefaultTileImages& defaults,
                             Uint32 terrainType)
{
    const Uint32 style = VYRTileImageStyle(terrainType);
    const Uint32 size = std::min<Uint32>(record.sizeCode, 2);
    // The record shares these surfaces with the defaults. That works because VYRPrepareTileImages
    // replaces them with shifted copies before anything is written to or freed.
    record.colourImage = defaults.colour[style][size];
    record.maskImage = defaults.mask[style][size];
    record.secondColourImage.reset();
    record.secondMaskImage.reset();
}

// The result has one record per tile, in drawing order from back to front, even where the images
// could not be made.
void VYRBuildTileRecords(const cIVYRRegion& region, const sVYRDefaultTileImages& defaults,
                         cIKWImageIO* imageIO, const VYRImageMaker& makeImage,
                         std::vector<sVYRTileRecord>& out)
{
    out.clear();
    std::vector<sVYRRegionTile> tiles;
    region.GetTiles(tiles);
    VYRSortIntoPainterOrder(tiles);
    const Uint32 terrainType = region.GetTerrainType();
    out.reserve(tiles.size());
    for (const sVYRRegionTile& tile : tiles)
    {
        sVYRTileRecord record = VYRMakeTileRecord(tile);
        // Set first, so a tile with no city or no file path already has its images.
        VYRSetDefaultTileImages(record, defaults, terrainType);
        const sVYRRegionCityHolder* holder = region.GetCityAt(tile.x, tile.z);
        cPXString path;
        if (holder && holder->city)
            holder->city->GetFilePath(path);
        if (!path.IsEmpty())
        {
            // Emptied before reading, so that a file with just one of the two images cannot be
            // paired with a default one.
            record.colourImage.reset();
            record.maskImage.reset();
            const bool read = ReadCityImagesFromFile(path, imageIO, record.colourImage,
                                                     record.maskImage, &record.secondColourImage,
                                                     &record.secondMaskImage);
            // A failed read may have filled some of the images; going back to the defaults
            // replaces the first pair and drops the second.
            if (!read || !VYRAcceptCityImages(record))
                VYRSetDefaultTileImages(record, defaults, terrainType);
        }
        // What remains in use from the mask is now in the colour image, the run lists and the
        // label position. The mask freed here is the shifted copy, not a shared default.
        VYRPrepareTileImages(record, makeImage);
        if (record.maskImage)
            record.maskImage->Free();
        record.maskImage.reset();
        out.push_back(std::move(record));
    }
}

// The first pair must be complete, equal in size and within the side limit, or the record is
// refused. The second pair is optional: if it does not fit, it is removed and the record still
// passes.
bool VYRAcceptCityImages(sVYRTileRecord& record)
{
    cIKWPixelSurface* colour = record.colourImage.get();
    cIKWPixelSurface* mask = record.maskImage.get();
    if (!colour || !mask || !RegionTileSameSize(colour, mask) || !RegionTileImageFits(colour))
        return false;
    cIKWPixelSurface* second = record.secondColourImage.get();
    cIKWPixelSurface* secondMask = record.secondMaskImage.get();
    // Having the size of the first colour image, the second pair is within the side limit too.
    const bool keepSecond = second && secondMask && RegionTileSameSize(second, secondMask) &&
                            RegionTileSameSize(second, colour);
    if (!keepSecond)
    {
        // Freed while the record still owns the images; after the resets below these plain
        // pointers may no longer be valid.
        if (second)
            second->Free();
        if (secondMask)
            secondMask->Free();
        record.secondColourImage.reset();
        record.secondMaskImage.reset();
    }
    return true;
}

// Gives the weights of the previous and the current source pixel for a shift by f. At 0 the
// current pixel has all the weight, at 1 the previous one, and at 0.25 they share it as one
// quarter and three quarters.
void VYRGetTapWeights(float f, Sint32 out[2])
{
    const auto tent = [](double d) { return std::abs(d) <= 1.0 ? 1.0 - std::abs(d) : 0.0; };
    // The source before the output column lies at -f + 1 from the sample point, the one at it at
    // -f, so f = 1 moves the picture one whole pixel on.
    double weights[2] = {tent(-static_cast<double>(f) + 1.0), tent(-static_cast<double>(f))};
    const double total = weights[0] + weights[1];
    // Happens for f of 2 or more, or of -1 or less, where neither pixel is within reach; the
    // picture is then left unshifted.
    if (total <= 0.0)
    {
        out[0] = 0;
        out[1] = kVYRTapWeightOne;
        return;
    }
    Sint32 handedOut = 0;
    for (int k = 0; k < 2; ++k)
    {
        out[k] = static_cast<Sint32>(weights[k] * kVYRTapWeightOne / total);
        handedOut += out[k];
    }
    // Truncation can leave the sum short. Handing out the rest makes the weights add up to
    // kVYRTapWeightOne, so an even area keeps its brightness. A remainder of 1 goes wholly to the
    // first weight.
    Sint32 remainder = kVYRTapWeightOne - handedOut;
    for (int k = 0; k < 2; ++k)
    {
        const Sint32 left = 2 - k;
        // The share is rounded away from zero.
        const Sint32 share = remainder >= 0 ? (remainder + left - 1) / left
                                            : -((-remainder + left - 1) / left);
        out[k] += share;
        remainder -= share;
    }
}

// Returns a new picture, two pixels larger each way, moved by a fraction of a pixel; the source is
// only read. Null comes back for a missing source, one over the side limit, or a surface that
// cannot be made. The columns are filtered first and the rows afterwards.
std::shared_ptr<cIKWPixelSurface> VYRShiftImage(cIKWPixelSurface* source, float fx, float fy,
                                                const VYRImageMaker& makeImage)
{
    cKWPixelArea from;
    if (!source || !source->Lock(kKWPixelLockRead, from))
        return nullptr;
    std::shared_ptr<cIKWPixelSurface> result;
    cKWPixelArea to;
    if (from.width <= kVYRMaxTileImageSide && from.height <= kVYRMaxTileImageSide && makeImage)
        result = makeImage();
    if (!result ||
        !result->Create(from.width + 2, from.height + 2, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
        !result->Lock(kKWPixelLockWrite, to))
    {
        // The source is already locked at this point, so every failure after that lock has to
        // release it.
        source->Unlock(kKWPixelLockRead);
        return nullptr;
    }
    Sint32 horizontal[2];
    Sint32 vertical[2];
    VYRGetTapWeights(fx, horizontal);
    VYRGetTapWeights(fy, vertical);
    // The two latest filtered rows: row j - 1 and row j of the source.
    std::vector<Uint32> above(from.width + 2, 0);
    std::vector<Uint32> below(from.width + 2, 0);
    for (Uint32 j = 0; j < from.height + 2; ++j)
    {
        // The row filtered last becomes the upper one, so each source row is filtered once. For
        // row 0 the upper one still holds the zeros it was made with.
        std::swap(above, below);
        if (j < from.height)
            RegionTileFilterRow(from, j, horizontal, below);
        else
            std::fill(below.begin(), below.end(), 0);
        // The result is four bytes a pixel, as made above.
        Uint8* row = to.GetRow(j);
        const Uint32* first = above.data();
        const Uint32* second = below.data();
        for (Uint32 i = 0; i < from.width + 2; ++i)
        {
            // Row j takes source rows j - 1 and j, as the columns did.
            const Uint32 value = RegionTileFilterPixel(first[i], second[i], vertical[0], vertical[1]);
            std::memcpy(row + static_cast<size_t>(i) * 4, &value, 4);
        }
    }
    result->Unlock(kKWPixelLockWrite);
    source->Unlock(kKWPixelLockRead);
    return result;
}

// Puts the mask's lowest byte into the top byte of the colour pixel, its alpha, and keeps the
// other three. If either image cannot be locked the colour stays as it was.
void VYRComposeColourAndMask(cIKWPixelSurface& colour, cIKWPixelSurface& mask)
{
    cKWPixelArea colours;
    cKWPixelArea masks;
    if (!colour.Lock(kKWPixelLockWrite, colours))
        return;
    if (!mask.Lock(kKWPixelLockRead, masks))
    {
        colour.Unlock(kKWPixelLockWrite);
        return;
    }
    // Where the sizes differ just the common part is changed; colour pixels beyond it keep their
    // alpha.
    const Uint32 width = std::min(colours.width, masks.width);
    const Uint32 height = std::min(colours.height, masks.height);
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            colours.SetPixel(x, y, (colours.GetPixel(x, y) & 0x00FFFFFF) +
                                       ((masks.GetPixel(x, y) & 0xFF) << 24));
    mask.Unlock(kKWPixelLockRead);
    colour.Unlock(kKWPixelLockWrite);
}

// Lists the stretches in which one byte of the pixel, picked by shift, is not zero. An entry holds
// the start and the column after the end, each with the row in the upper 16 bits, and then the
// bytes themselves if withValues is set. Columns 5 to 7 of row 2 give 0x20005, 0x20008 and three
// values.
void VYRBuildRunList(cIKWPixelSurface& image, Uint32 shift, bool withValues,
                     std::vector<Uint32>& out)
{
    out.clear();
    cKWPixelArea area;
    if (!image.Lock(kKWPixelLockRead, area))
        return;
    // Row and column share one word, so large images are not listed; they leave an empty list, as
    // a failed lock does.
    if (area.width <= kVYRMaxTileImageSide && area.height <= kVYRMaxTileImageSide)
    {
        for (Uint32 y = 0; y < area.height; ++y)
        {
            const Uint8* row = RegionTileDirectRow(area, y);
            const auto selected = [&](Uint32 x, Uint32)
            { return (RegionTileReadPixel(area, row, x, y) >> shift) & 0xFF; };
            Uint32 x = 0;
            while (x < area.width)
            {
                if (selected(x, y) == 0)
                {
                    ++x;
                    continue;
                }
                const Uint32 start = x;
                while (x < area.width && selected(x, y) != 0)
                    ++x;
                out.push_back((y << 16) + start);
                out.push_back((y << 16) + x);
                if (withValues)
                    for (Uint32 i = start; i < x; ++i)
                        out.push_back(selected(i, y));
            }
        }
    }
    image.Unlock(kKWPixelLockRead);
}

// Finds the centre of gravity of the mask's lowest byte, so the label sits where the tile is most
// solid.
void VYRGetLabelAnchor(cIKWPixelSurface& mask, Sint32& x, Sint32& y)
{
    cKWPixelArea area;
    if (!mask.Lock(kKWPixelLockRead, area))
    {
        x = 0;
        y = 0;
        return;
    }
    Uint64 sumX = 0;
    Uint64 sumY = 0;
    Uint64 total = 0;
    for (Uint32 row = 0; row < area.height; ++row)
        for (Uint32 column = 0; column < area.width; ++column)
        {
            const Uint64 v = area.GetPixel(column, row) & 0xFF;
            sumX += v * column;
            sumY += v * row;
            total += v;
        }
    if (total > 0)
    {
        // Adding half the total rounds to the nearest pixel: equal weights in columns 2 and 5
        // average 3.5 and give 4.
        x = static_cast<Sint32>((sumX + total / 2) / total);
        y = static_cast<Sint32>((sumY + total / 2) / total);
    }
    else
    {
        // A mask that is zero throughout has no centre of gravity; the middle of the picture
        // stands in.
        x = static_cast<Sint32>(area.width / 2);
        y = static_cast<Sint32>(area.height / 2);
    }
    mask.Unlock(kKWPixelLockRead);
}

// The steps depend on their order: the images are shifted first, so that the work image, the
// alpha, the run lists and the label position all refer to the shifted, larger pictures.
void VYRPrepareTileImages(sVYRTileRecord& record, const VYRImageMaker& makeImage)
{
    // Above 0 and at most 1. An anchor of -37.49 has a fraction of 0.51 and shifts by 0.49; a
    // whole anchor shifts by one full pixel.
    const float fx = 1.0f - (record.anchorX - std::floor(record.anchorX));
    const float fy = 1.0f - (record.anchorY - std::floor(record.anchorY));
    // Colour and mask take the same shift, or the alpha would no longer lie over its pixels. A
    // missing image, or one that fails, becomes null, which the tests below allow for.
    record.maskImage = VYRShiftImage(record.maskImage.get(), fx, fy, makeImage);
    record.colourImage = VYRShiftImage(record.colourImage.get(), fx, fy, makeImage);
    if (record.secondColourImage && record.secondMaskImage)
    {
        record.secondColourImage = VYRShiftImage(record.secondColourImage.get(), fx, fy, makeImage);
        record.secondMaskImage = VYRShiftImage(record.secondMaskImage.get(), fx, fy, makeImage);
    }
    record.workImage.reset();
    Uint32 width = 0;
    Uint32 height = 0;
    // The work image has the size of the shifted colour image and stays null when there is none.
    if (VYRGetImageSize(record.colourImage.get(), width, height) && makeImage)
    {
        record.workImage = makeImage();
        if (record.workImage &&
            !record.workImage->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
            record.workImage.reset();
    }
    // Needed for a record without a mask, which would otherwise keep the lists of an earlier
    // preparation.
    record.runList0.clear();
    record.runList8.clear();
    record.runList16.clear();
    if (record.colourImage && record.maskImage)
        VYRComposeColourAndMask(*record.colourImage, *record.maskImage);
    if (record.maskImage)
    {
        // The mask's three lower bytes give three separate lists; the one for the lowest byte
        // leaves out the values, as they are already in the colour image's alpha.
        VYRBuildRunList(*record.maskImage, 0, false, record.runList0);
        VYRBuildRunList(*record.maskImage, 8, true, record.runList8);
        VYRBuildRunList(*record.maskImage, 16, true, record.runList16);
    }
    // Tested again because a shift above may have failed and left one of the two null.
    if (record.secondColourImage && record.secondMaskImage)
        VYRComposeColourAndMask(*record.secondColourImage, *record.secondMaskImage);
    if (record.maskImage)
        VYRGetLabelAnchor(*record.maskImage, record.labelX, record.labelY);
    else
        record.labelX = record.labelY = 0;
}
