/*
 * Spreads set cells through a mask on square bit grids, edits and tests rectangles of such grids,
 * and turns bitmaps and image resources into driver textures. A grid has one bit per cell, 32
 * cells to a word with the lowest x in bit 0, and its rows follow each other without gaps.
 * GrowRegion drives the spreading: it fills along rows, grows across columns and narrows both
 * searches to rows that changed. The rectangle functions share one clipping word visitor. The
 * texture functions stand apart from the grids and hold an image locked while they copy from it.
 */
#include "networks/VYRBitGrid.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/KWPixelHelpers.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "render/cIVYRTextureManager.h"
#include "render/models/cIVYRTextureImage.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

#include <algorithm>

namespace
{

// Row addresses are computed as width / 32 words, so a width that is not a multiple of 32 would
// make rows overlap.
constexpr Uint32 kBitGridWordBits = 32;
// Each Lock must be paired with an Unlock that passes the same one of these two values.
constexpr Uint32 kBitGridImageLockRead = 0x8040;
constexpr Uint32 kBitGridImageLockWrite = 0x8010;
// The driver's own name for texture memory it may move.
constexpr Uint32 kBitGridTextureReserved = 2;

// The range is half open: starting from the empty (width, 0), changed rows 5 and 7 give first 5
// and last 8.
void _BitGridTakeChangedRow(Sint32 row, Sint32& first, Sint32& last)
{
    first = std::min(first, row);
    last = std::max(last, row + 1);
}

// Adds the grown bits to a word; true when that set any it lacked.
bool _BitGridTakeGrowth(Uint32& word, Uint32 grown)
{
    // Growth that adds nothing must report no change, or GrowRegion would keep stepping until its
    // limit.
    if ((grown & ~word) == 0)
        return false;
    word |= grown;
    return true;
}

// Runs growRow(r, row) over rows first .. last - 1; the range comes back as the rows it changed
// ((width, 0) when none did). True when any did.
template <typename tGrowRow>
bool _BitGridGrowEachRow(Uint32* grid, Uint32 width, Sint32& first, Sint32& last, tGrowRow growRow)
{
    // The bounds are copied first because the same two references carry the result out and are
    // reset before the loop.
    const Sint32 from = first;
    const Sint32 to = last;
    first = static_cast<Sint32>(width);
    last = 0;
    const size_t words = width / kBitGridWordBits;
    bool changed = false;
    // Rows are changed in place and in ascending order, so growRow sees the rows before its own
    // already grown.
    for (Sint32 r = from; r < to; ++r)
        if (growRow(r, grid + static_cast<size_t>(r) * words))
        {
            changed = true;
            _BitGridTakeChangedRow(r, first, last);
        }
    return changed;
}

// The cells of the mask reached from gen's by moving toward bit 0 through mask cells.
Uint32 _BitGridFillDown(Uint32 gen, Uint32 mask)
{
    // The reach doubles with each step, 1 + 2 + 4 + 8 + 16 = 31 cells, enough to cross a word.
    // Each narrowing of the mask keeps only cells whose next cells up are mask cells too, so no
    // jump crosses a gap. With mask 11110 and gen 10000 the first step gives 11000 and the second
    // 11110.
    gen |= mask & (gen >> 1);
    mask &= mask >> 1;
    gen |= mask & (gen >> 2);
    mask &= mask >> 2;
    gen |= mask & (gen >> 4);
    mask &= mask >> 4;
    gen |= mask & (gen >> 8);
    mask &= mask >> 8;
    return gen | (mask & (gen >> 16));
}

// Repeats GrowRows on one row until it stops changing, in two sweeps: every mask run that holds a
// set cell or touches one fills whole. The cells one step reaches seed the runs, so that a set
// cell outside the mask still grows into the runs beside it. Answers whether the row changed.
bool _BitGridFillRow(Uint32* row, const Uint32* bounds, Uint32 words)
{
    // Upward: adding a run's lowest seed carries through the run and clears it, so the bits that
    // the sum flips inside the mask are the run from that seed up, across words by the carry.
    Uint64 carry = 0;
    // The previous word as it was before this sweep; its new cells reach this word through the
    // carry instead.
    Uint32 before = 0;
    bool changed = false;
    for (Uint32 i = 0; i < words; ++i)
    {
        const Uint32 w = row[i];
        Uint32 grown = w << 1 | w >> 1 | w | before >> 31;
        if (i + 1 < words)
            grown |= row[i + 1] << 31;
        // Seeds are limited to the mask, so cells outside it stay set but gain no set neighbours
        // outside it.
        const Uint32 seeds = grown & bounds[i];
        // The sum needs 64 bits, since two full words and a carry exceed 32; what passes the top
        // bit is 0 or 1 and continues the run in the next word.
        const Uint64 sum = Uint64{bounds[i]} + seeds + carry;
        carry = sum >> kBitGridWordBits;
        before = w;
        // With bounds 01110 and seed 00100 the sum is 10010, and the bits flipped inside the mask
        // are 01100, the run from the seed up. The seeds are added separately because a second
        // seed in a run flips its own bit back: seeds 00110 give the sum 10100 and flips of only
        // 01010.
        row[i] = w | seeds | ((static_cast<Uint32>(sum) ^ bounds[i]) & bounds[i]);
        changed |= row[i] != w;
    }
    // Downward from everything the upward sweep reached, through the words from the top.
    Uint32 above = 0;
    // The test comes before the decrement, so the unsigned index visits word 0 and then stops.
    for (Uint32 i = words; i-- > 0;)
    {
        const Uint32 w = row[i];
        // Bit 0 of the word above borders on bit 31 of this one, so a fill that reached it enters
        // here if the mask allows.
        const Uint32 filled = _BitGridFillDown((w | above << 31) & bounds[i], bounds[i]);
        above = filled & 1;
        row[i] = w | filled;
        changed |= row[i] != w;
    }
    return changed;
}

// GrowRows to a standstill on every row of the range; the range comes back as in GrowRows.
bool _BitGridFillRows(Uint32* grid, const Uint32* mask, Uint32 width, Sint32& first, Sint32& last)
{
    const Uint32 words = width / kBitGridWordBits;
    return _BitGridGrowEachRow(
        grid, width, first, last,
        [mask, words](Sint32 r, Uint32* row)
        { return _BitGridFillRow(row, mask + static_cast<size_t>(r) * words, words); });
}

// The rectangle clipped to the grid; false when nothing of it is left or the width is refused.
bool _BitGridClip(Uint32 width, const Sint32 (&rect)[4], Sint32 (&clipped)[4])
{
    // Refused here so that no caller computes a row address from a width that does not divide into
    // words.
    if (width == 0 || width % kBitGridWordBits != 0)
        return false;
    const Sint32 edge = static_cast<Sint32>(width) - 1;
    // The rectangle is x0, z0, x1, z1 with both ends included. At width 64, {-5, 3, 70, 3} becomes
    // {0, 3, 63, 3}; one wholly outside or with its ends swapped comes out empty.
    clipped[0] = std::max(rect[0], 0);
    clipped[1] = std::max(rect[1], 0);
    clipped[2] = std::min(rect[2], edge);
    clipped[3] = std::min(rect[3], edge);
    return clipped[0] <= clipped[2] && clipped[1] <= clipped[3];
}

// Calls visit(word, bits) for the words of each row the rectangle covers; stops at a true.
template <typename tVisit>
bool _BitGridVisitRect(Uint32 width, const Sint32 (&rect)[4], tVisit visit)
{
    Sint32 clipped[4];
    // False also means that the visit ran to its end without a stop, so callers that must report a
    // refused width check it themselves.
    if (!_BitGridClip(width, rect, clipped))
        return false;
    const Uint32 words = width / kBitGridWordBits;
    const Uint32 firstWord = static_cast<Uint32>(clipped[0]) / kBitGridWordBits;
    const Uint32 lastWord = static_cast<Uint32>(clipped[2]) / kBitGridWordBits;
    // For x 30 to 33 at width 64, word 0 gets the mask 0xC0000000 and word 1 gets 0x00000003.
    // Clipping keeps both shift counts within 0 to 31, where the shift is defined.
    const Uint32 lowMask = ~0u << (static_cast<Uint32>(clipped[0]) % kBitGridWordBits);
    const Uint32 highMask = ~0u >> (31 - static_cast<Uint32>(clipped[2]) % kBitGridWordBits);
    for (Sint32 z = clipped[1]; z <= clipped[3]; ++z)
    {
        const Uint32 row = static_cast<Uint32>(z) * words;
        for (Uint32 word = firstWord; word <= lastWord; ++word)
        {
            Uint32 bits = ~0u;
            // A rectangle within a single word takes both masks: x 4 to 7 leaves 0xF0.
            if (word == firstWord)
                bits &= lowMask;
            if (word == lastWord)
                bits &= highMask;
            if (visit(row + word, bits))
                return true;
        }
    }
    return false;
}

} // namespace

// Grows each row by a single pass over its words, unlike _BitGridFillRow, which runs to a
// standstill. The mask limits only the cells that are added; those already set stay.
bool GrowRows(Uint32* grid, const Uint32* mask, Uint32 width, Sint32& first, Sint32& last)
{
    return _BitGridGrowEachRow(grid, width, first, last,
                               [mask, words = width / kBitGridWordBits](Sint32 r, Uint32* row)
                               {
                                   const Uint32* bounds = mask + static_cast<size_t>(r) * words;
                                   bool rowChanged = false;
                                   for (Uint32 i = 0; i < words; ++i)
                                   {
                                       const Uint32 w = row[i];
                                       Uint32 grown = w << 1 | w >> 1 | w;
                                       // The lower word has already been grown, so a cell at its
                                       // bit 30 can reach bit 0 of this word within one call.
                                       if (i > 0)
                                           grown |= row[i - 1] >> 31;
                                       if (i + 1 < words)
                                           grown |= row[i + 1] << 31;
                                       rowChanged |= _BitGridTakeGrowth(row[i], grown & bounds[i]);
                                   }
                                   return rowChanged;
                               });
}

// Rows are grown in place from first to last, so a cell can pass through many rows toward higher r
// in one call but only one row toward lower r.
bool GrowColumns(Uint32* grid, const Uint32* mask, Uint32 width, Sint32& first, Sint32& last)
{
    const Sint32 from = first;
    const Sint32 to = last;
    const size_t words = width / kBitGridWordBits;
    return _BitGridGrowEachRow(grid, width, first, last,
                               [mask, words, from, to](Sint32 r, Uint32* row)
                               {
                                   const Uint32* bounds = mask + static_cast<size_t>(r) * words;
                                   bool rowChanged = false;
                                   for (size_t i = 0; i < words; ++i)
                                   {
                                       Uint32 grown = row[i];
                                       // Neighbours are read only inside the given range. This
                                       // keeps the access within the grid, and it is why
                                       // GrowRegion widens the range by a row on both sides.
                                       if (r > from)
                                           grown |= (row - words)[i];
                                       if (r + 1 < to)
                                           grown |= (row + words)[i];
                                       rowChanged |= _BitGridTakeGrowth(row[i], grown & bounds[i]);
                                   }
                                   return rowChanged;
                               });
}

Uint32 GrowRegion(Uint32* grid, const Uint32* mask, Uint32 width, Sint32 maxSteps, Sint32& first,
                  Sint32& last)
{
    // With no step allowed, the grid and the range stay as they were.
    if (maxSteps < 1)
        return 0;
    const Sint32 edge = static_cast<Sint32>(width);
    Sint32 rowsFirst = first;
    Sint32 rowsLast = last;
    // Column growth can enter the rows just beyond the set ones, hence one more row on both sides,
    // held within the grid.
    Sint32 columnsFirst = std::max(first - 1, 0);
    Sint32 columnsLast = std::min(last + 1, edge);
    Uint32 steps = 0;
    for (;;)
    {
        // The searched rows are merged before the two calls below, which overwrite their ranges
        // with just the rows they changed.
        first = std::min(first, rowsFirst);
        last = std::max(last, rowsLast);
        const bool grewRows = _BitGridFillRows(grid, mask, width, rowsFirst, rowsLast);
        // Both passes must run in every step, so their results are kept apart instead of joined by
        // a short-circuiting test.
        const bool grewColumns = GrowColumns(grid, mask, width, columnsFirst, columnsLast);
        // Only rows changed in this step can feed the next one. If rows 5 and 6 changed, the next
        // step fills rows 5 and 6 and grows columns over rows 4 to 7.
        rowsFirst = std::min(rowsFirst, columnsFirst);
        rowsLast = std::max(rowsLast, columnsLast);
        columnsFirst = std::max(rowsFirst - 1, 0);
        columnsLast = std::min(rowsLast + 1, edge);
        // The step that finds nothing more to grow is counted too, so a region that cannot grow
        // returns 1.
        ++steps;
        if ((!grewRows && !grewColumns) || steps >= static_cast<Uint32>(maxSteps))
            break;
    }
    // The last step's rows count as changed too.
    first = std::min(first, rowsFirst);
    last = std::max(last, rowsLast);
    return steps;
}

// The answer tells only whether the width was accepted; a rectangle wholly outside the grid
// changes nothing and still gives true.
bool ClearRect(Uint32* grid, Uint32 width, const Sint32 (&rect)[4])
{
    if (width == 0 || width % kBitGridWordBits != 0)
        return false;
    _BitGridVisitRect(width, rect,
                      [grid](Uint32 word, Uint32 bits)
                      {
                          grid[word] &= ~bits;
                          // Answering false keeps the visitor going through all the covered words.
                          return false;
                      });
    return true;
}

bool SetBitsInRect(Uint32* grid, Uint32 width, const Sint32 (&rect)[4])
{
    if (width == 0 || width % kBitGridWordBits != 0)
        return false;
    _BitGridVisitRect(width, rect,
                      [grid](Uint32 word, Uint32 bits)
                      {
                          grid[word] |= bits;
                          return false;
                      });
    return true;
}

bool OrBitsInRect(Uint32* grid, const Uint32* source, Uint32 width, const Sint32 (&rect)[4])
{
    if (width == 0 || width % kBitGridWordBits != 0)
        return false;
    _BitGridVisitRect(width, rect,
                      [grid, source](Uint32 word, Uint32 bits)
                      {
                          // The same word index serves both grids, so source must have the same
                          // width as grid.
                          grid[word] |= source[word] & bits;
                          return false;
                      });
    return true;
}

bool AnyBitInRect(const Uint32* grid, Uint32 width, const Sint32 (&rect)[4])
{
    // Stops at the first word with a hit; an empty rectangle or a refused width answers false.
    return _BitGridVisitRect(width, rect,
                             [grid](Uint32 word, Uint32 bits) { return (grid[word] & bits) != 0; });
}

Uint32 NextPowerOfTwo(Uint32 n)
{
    // 0 gives 1, 5 gives 8 and 8 stays 8. The upper limit matters for n above 0x80000000: one more
    // shift would make power 0 and the loop endless.
    Uint32 power = 1;
    while (power < n && power < 0x80000000u)
        power <<= 1;
    return power;
}

Uint32 VYRBoxOutcode(const Float32 (&box)[6], Float32 x, Float32 y, Float32 z)
{
    // The box holds the lowest x, y, z and then the highest. Points inside or on a face give 0,
    // and two points whose codes share a bit lie beyond the same face. In a box from 0 to 10 on
    // each axis, (-1, 5, 12) gives 1 | 8 = 9.
    Uint32 code = 0;
    if (x < box[0])
        code |= 1;
    if (z < box[2])
        code |= 2;
    if (x > box[3])
        code |= 4;
    if (z > box[5])
        code |= 8;
    if (y < box[1])
        code |= 0x10;
    if (y > box[4])
        code |= 0x20;
    return code;
}

void VYRDeleteDriverTexture(cIKWGDriver* driver, Uint32 texture)
{
    // The address is that of the local copy, so the caller's own variable keeps the deleted name.
    if (driver)
        driver->DeleteTextures(1, &texture);
}

bool VYRUploadImageTexture(cIKWBitmap* image, cIKWGDriver* driver, Uint32& texture, bool alpha,
                           const Sint32 (*area)[4], Uint32* width, Uint32* height)
{
    if (!image || !driver)
        return false;
    // An image that cannot be read makes no texture, and says so.
    if (!image->Lock(kBitGridImageLockRead))
        return false;
    const Uint32 imageWidth = image->GetWidth();
    const Sint32 x0 = area ? (*area)[0] : 0;
    const Sint32 z0 = area ? (*area)[1] : 0;
    // The area's right and bottom ends are excluded, unlike those of the grid rectangles, and
    // swapped ends count as size 0.
    const Uint32 coveredWidth =
        area ? static_cast<Uint32>(std::max((*area)[2] - x0, 0)) : imageWidth;
    const Uint32 coveredHeight =
        area ? static_cast<Uint32>(std::max((*area)[3] - z0, 0)) : image->GetHeight();
    // Textures made here are square with a power of two as side: an area of 100 by 60 gets 128, so
    // it fills only part of the texture.
    const Uint32 side = std::max(NextPowerOfTwo(coveredWidth), NextPowerOfTwo(coveredHeight));
    bool answer = false;
    // Pixels go to the driver directly only when they already have that size and 32 bits each;
    // anything else goes through the square copy below.
    if (coveredWidth == side && coveredHeight == side && image->GetBitsPerPixel() == 32)
    {
        if (width)
            *width = side;
        if (height)
            *height = side;
        const Uint32 name = driver->CreateTexture(alpha ? kKWGDriverInternalFormat_RGBA8
                                                        : kKWGDriverInternalFormat_RGB8,
                                                  side, side, 1, kBitGridTextureReserved);
        if (name != 0)
        {
            // Skips z0 rows by the pitch and x0 pixels of 4 bytes each, so the area must lie
            // within the image.
            const auto* pixels = static_cast<const Uint8*>(image->GetBits()) +
                                 static_cast<size_t>(z0) * image->GetPitch() +
                                 static_cast<size_t>(x0) * 4;
            // The full image width goes along because the rows of an area lie that far apart in
            // memory.
            driver->UpdateTexture(name, 0, 0, 0, static_cast<Sint32>(coveredWidth),
                                  static_cast<Sint32>(coveredHeight), kKWGDriverPixelFormat_BGRA,
                                  kKWGDriverType_UnsignedByte, static_cast<Sint32>(imageWidth),
                                  pixels);
            // Set only once a texture exists, so a failure leaves the caller's value alone.
            texture = name;
            answer = true;
        }
        image->Unlock(kBitGridImageLockRead);
        return answer;
    }
    cKWRefPtr<cIKWBitmap> square;
    cIKWGraphicSystem* graphics = KWGetCachedGraphicSystem();
    if (graphics && graphics->CreateBitmap(square.AsOutParam()) && square &&
        square->Create(side, side, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
    {
        if (square->Lock(kBitGridImageLockWrite))
        {
            // The copy covers only the upper left part when the area is smaller, so the remainder
            // is zeroed first.
            square->Clear(0, nullptr);
            const KWRect from{x0, z0, x0 + static_cast<Sint32>(coveredWidth),
                              z0 + static_cast<Sint32>(coveredHeight)};
            const KWRect to{0, 0, static_cast<Sint32>(coveredWidth),
                            static_cast<Sint32>(coveredHeight)};
            square->Blit(image, &from, &to, nullptr);
            square->Unlock(kBitGridImageLockWrite);
        }
        // This goes only one level deep, since the copy has the right size and 32 bits per pixel.
        // Its write lock is released before the inner call locks it for reading.
        answer = VYRUploadImageTexture(square, driver, texture, alpha, nullptr, width, height);
    }
    image->Unlock(kBitGridImageLockRead);
    return answer;
}

bool LoadImageFromResource(const cKWPersistResourceKey* key, cKWRefPtr<cIKWBitmap>& image)
{
    // Cleared first and assigned only at the end, so every failure leaves the caller with an empty
    // pointer.
    image.Reset();
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIVYRTextureImage> resource;
    if (!key || !resources ||
        !resources->GetResource(*key, kVYRTextureImageIID, resource.AsPPVoid(), 0, 0) || !resource)
        return false;
    const cVYRTextureDesc* desc = resource->GetImageInfo();
    const void* data = desc && desc->pixels ? desc->pixels[0] : nullptr;
    if (!data || desc->width == 0 || desc->height == 0)
        return false;
    const Uint32 format = desc->pixelFormat;
    const bool colour = format == kKWGDriverPixelFormat_BGR || format == kKWGDriverPixelFormat_BGRA;
    const bool blocks = format == kKWGDriverPixelFormat_DXT1 ||
                        format == kKWGDriverPixelFormat_DXT1Alpha ||
                        format == kKWGDriverPixelFormat_DXT3;
    if (!colour && !blocks)
        return false;
    cKWRefPtr<cIKWBitmap> made = KWNewBitmap();
    // Only BGRA gets a bitmap format with alpha; BGR and the DXT formats use X8R8G8B8.
    const Uint32 code =
        format == kKWGDriverPixelFormat_BGRA ? kKWPixelFormat_A8R8G8B8 : kKWPixelFormat_X8R8G8B8;
    if (!made || !made->Create(desc->width, desc->height, cKWPixelFormat(code)))
        return false;
    if (colour)
    {
        const bool withAlpha = format == kKWGDriverPixelFormat_BGRA;
        const auto* bytes = static_cast<const Uint8*>(data);
        // The source is read as one unbroken run of 3 or 4 bytes per pixel, with no padding
        // between rows.
        for (Uint32 y = 0; y < desc->height; ++y)
            for (Uint32 x = 0; x < desc->width; ++x)
            {
                const Uint8 alpha = withAlpha ? bytes[3] : 0xff;
                // The bytes come in the order blue, green, red, so red is the third.
                made->SetPixel(x, y,
                               withAlpha ? made->MakeColorA(bytes[2], bytes[1], bytes[0], alpha)
                                         : made->MakeColor(bytes[2], bytes[1], bytes[0]));
                bytes += withAlpha ? 4 : 3;
            }
    }
    else
    {
        // The decoders write straight into the bitmap's memory, so it must be locked before its
        // address and pitch are taken.
        if (!made->Lock(kBitGridImageLockWrite))
            return false;
        const Sint32 pitch = static_cast<Sint32>(made->GetPitch());
        if (format == kKWGDriverPixelFormat_DXT3)
            DecodeDXT3Image(made->GetBits(), data, pitch, 0, desc->width, desc->height);
        else
            DecodeDXT1Image(made->GetBits(), data, pitch, 0, desc->width, desc->height);
        made->Unlock(kBitGridImageLockWrite);
    }
    image = made;
    return true;
}
