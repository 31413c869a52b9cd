/*
 * Keeps textures as 32-bit texels in shared pages, where each placed level owns a band of columns
 * in a page with as many rows as the level needs. Uncompressed updates are converted and placed at
 * once, while DXT updates are kept as packed blocks and decoded when GetLevelTexels asks for the
 * level. TrimTextures gives back the bands of DXT levels not fetched since its previous call, and
 * the kept blocks let them be decoded again. A name comes from GenTextures and needs
 * SetTextureSize before UpdateLevel, which checks its rectangle against the stored size.
 */
#include "gfx/software/SWTextureStore.h"

#include "gfx/driver/KWPixelHelpers.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/KWSoftImage.h"

#include <algorithm>
#include <cstring>

namespace
{

bool SWTexIsDXT(Uint32 format)
{
    return format == kKWGDriverPixelFormat_DXT1 || format == kKWGDriverPixelFormat_DXT1Alpha ||
           format == kKWGDriverPixelFormat_DXT3;
}

} // namespace

// dstPitch is in bytes but srcRowLength is in pixels. For DXT the destination needs room for at
// least 4 by 4 texels, which _PlaceLevel ensures by raising small levels to 4.
void SWConvertTextureImage(Uint32* dst, Sint32 dstPitch, const void* src, Sint32 srcRowLength,
                           Sint32 width, Sint32 height, Uint32 format, Uint32 type)
{
    if (width <= 0 || height <= 0)
        return;
    if (SWTexIsDXT(format))
    {
        // Levels smaller than a block still decode one whole block.
        width = std::max(width, 4);
        height = std::max(height, 4);
        srcRowLength = std::max(srcRowLength, 4);
        const Uint32 blocksPerRow = static_cast<Uint32>(srcRowLength / 4);
        if (format == kKWGDriverPixelFormat_DXT3)
            DecodeDXT3To32(dst, dstPitch, src, blocksPerRow, Uint32(width / 4), Uint32(height / 4));
        else
            DecodeDXT1To32(dst, dstPitch, src, blocksPerRow, Uint32(width / 4), Uint32(height / 4));
        return;
    }
    KWSoftBuildExpandTables();
    KWSoftImageRoutine routines[5];
    Uint32 bytes = 0, mask = 0;
    KWSoftLookupImageFormat(format, type, routines, &bytes, &mask);
    routines[kKWSoftImageCopy](reinterpret_cast<Uint8*>(dst), dstPitch,
                               static_cast<const Uint8*>(src),
                               static_cast<Sint32>(Sint64(srcRowLength) * bytes), Uint32(width),
                               Uint32(height), 0, 1, 0, 0, 1, 0, 0, 0, 0);
}

SWTextureStore::SWTextureStore() : records(1)
{
    // Name 0 is a permanent record: GenTextures starts its search at 1 and DeleteTexture refuses
    // it.
    records[0].inUse = true;
}

void SWTextureStore::GenTextures(Sint32 n, Uint32* names)
{
    if (n <= 0 || !names)
        return;
    const Uint32 count = static_cast<Uint32>(n);
    if (count > freeRecords)
    {
        // Freed records are reused before new ones are added: 5 records with 1 free and 3 wanted
        // give 5 - 1 + 3 = 7, so two are new. Resizing may move the records, so a pointer from
        // Find must not be held across this.
        records.resize(records.size() - freeRecords + count);
        freeRecords = count;
    }
    Uint32 taken = 0;
    for (Uint32 i = 1; i < records.size() && taken < count; ++i)
    {
        SWTextureRecord& record = records[i];
        if (record.inUse)
            continue;
        record.inUse = true;
        record.levelsUsed = 0;
        record.mipmapped = record.magLinear = record.minLinear = record.clamp = false;
        record.width = record.height = 0;
        names[taken++] = i;
        --freeRecords;
    }
}

bool SWTextureStore::DeleteTexture(Uint32 name)
{
    // Only a name in use is counted free again, or the free count would run past the records.
    SWTextureRecord* record = name != 0 ? Find(name) : nullptr;
    if (!record)
        return false;
    _ReleaseAll(*record);
    ++freeRecords;
    record->inUse = false;
    record->levelsUsed = 0;
    return true;
}

bool SWTextureStore::IsTexture(Uint32 name) const
{
    return name < records.size() && records[name].inUse;
}

SWTextureRecord* SWTextureStore::Find(Uint32 name)
{
    return IsTexture(name) ? &records[name] : nullptr;
}

// Each side may be 0 to 256. Setting the same size again keeps placed texels but still clears
// hasAlpha.
bool SWTextureStore::SetTextureSize(Uint32 name, Sint32 width, Sint32 height)
{
    SWTextureRecord* record = Find(name);
    if (!record || std::max(width, height) > 256 || width < 0 || height < 0)
        return false;
    if (record->levels[0].texels && (record->width != width || record->height != height))
        _ReleaseAll(*record);
    record->width = width;
    record->height = height;
    record->hasAlpha = false;
    return true;
}

bool SWTextureStore::UpdateLevel(Uint32 name, Sint32 level, Sint32 x, Sint32 y, Sint32 w,
                                 Sint32 h, Uint32 format, Uint32 type, const void* pixels,
                                 Sint32 rowLength)
{
    SWTextureRecord* record = Find(name);
    if (!record || level < 0 || level >= Sint32(kSWTextureLevels))
        return false;
    SWTextureLevel& target = record->levels[level];
    if (!SWTexIsDXT(format))
    {
        target.packed.clear();
        target.packed.shrink_to_fit();
        return _PlaceLevel(*record, level, x, y, w, h, format, type, pixels, rowLength);
    }
    if ((record->width >> level) == 0 && (record->height >> level) == 0)
        return false;
    // A level smaller than 4 texels still takes a whole block, so a 2 by 2 level must be sent as 4
    // by 4. The OR below tests four values at once: 4 | 8 | 6 | 4 is 14, and 14 % 4 is 2, so the 6
    // is refused.
    const Sint64 wl = std::max(record->width >> level, 4);
    const Sint64 hl = std::max(record->height >> level, 4);
    // Sums in 64 bits, and whole blocks only, so the copy stays inside the kept blocks.
    if (x < 0 || y < 0 || w < 0 || h < 0 || Sint64(x) + w > wl || Sint64(y) + h > hl ||
        (x | y | w | h) % 4 != 0)
        return false;
    const Uint32 blockBytes = format == kKWGDriverPixelFormat_DXT3 ? 16 : 8;
    const bool dxt3 = format == kKWGDriverPixelFormat_DXT3;
    const std::size_t levelBytes = std::size_t(wl / 4) * std::size_t(hl / 4) * blockBytes;
    // A partial update keeps the blocks already stored. Changing between DXT1 and DXT3 starts over
    // with zeroed blocks, because the block size differs.
    if (target.packed.empty() || target.packedIsDXT3 != dxt3)
    {
        target.packed.assign(levelBytes, 0);
        target.packedIsDXT3 = dxt3;
    }
    if (w == 0 || h == 0 || !pixels)
        return true;
    const std::size_t dstStride = std::size_t(wl / 4) * blockBytes;
    const std::size_t srcStride = std::size_t(std::max(rowLength / 4, 1)) * blockBytes;
    const std::size_t rowBytes = std::size_t(std::max(w / 4, 1)) * blockBytes;
    const auto* source = static_cast<const Uint8*>(pixels);
    for (Sint32 row = 0; row < std::max(h / 4, 1); ++row)
        std::memcpy(target.packed.data() + (std::size_t(y / 4) + row) * dstStride +
                        std::size_t(x / 4) * blockBytes,
                    source + std::size_t(row) * srcStride, rowBytes);
    target.needsPlacing = true;
    return true;
}

bool SWTextureStore::_PlaceLevel(SWTextureRecord& record, Sint32 level, Sint32 x, Sint32 y,
                                 Sint32 w, Sint32 h, Uint32 format, Uint32 type,
                                 const void* pixels, Sint32 rowLength)
{
    if (level < 0 || level >= Sint32(kSWTextureLevels))
        return false;
    Sint32 wl = record.width >> level;
    Sint32 hl = record.height >> level;
    if (wl == 0 && hl == 0)
        return false;
    const Sint32 minimum = SWTexIsDXT(format) ? 4 : 1;
    wl = std::max(wl, minimum);
    hl = std::max(hl, minimum);
    if (x < 0 || y < 0 || w < 0 || h < 0 || Sint64(x) + w > wl || Sint64(y) + h > hl)
        return false;
    if (w == 0 || h == 0)
        return true;
    SWTextureLevel& target = record.levels[level];
    if (!target.texels)
    {
        // freeColumns may be enough in total yet split into gaps, so _Allocate can refuse a page
        // and the search goes on. A page is added once no existing one has a fitting gap.
        bool placed = false;
        for (Uint32 p = 0; p < pages.size() && !placed; ++p)
            if (pages[p].memory && pages[p].rows == Uint32(hl) &&
                pages[p].freeColumns >= Uint32(wl))
                placed = _Allocate(p, Uint32(wl), target);
        if (!placed && !_Allocate(_AddPage(Uint32(hl)), Uint32(wl), target))
            return false;
    }
    if (pixels)
    {
        SWConvertTextureImage(target.texels + std::size_t(y) * kSWTexturePageWidth + x,
                              kSWTexturePageWidth * 4, pixels, rowLength, w, h, format, type);
        const SWTexturePage& page = pages[target.page];
        // Row 0 is repeated below the last row, so a read one row past the bottom finds the top.
        // With height 64 it goes to row 64, which exists because _AddPage allocates rows + 1.
        if (y + h == record.height && Uint32(record.height) <= page.rows)
            std::memcpy(target.texels + std::size_t(record.height) * kSWTexturePageWidth + x,
                        target.texels + x, std::size_t(w) * 4);
    }
    // Any other format counts as having alpha, DXT included. A later BGR upload does not clear the
    // flag; SetTextureSize does.
    if (!(format == kKWGDriverPixelFormat_BGR && type == kKWGDriverType_UnsignedByte))
        record.hasAlpha = true;
    ++uploads;
    return true;
}

// Bands start at multiples of their own width: a width of 64 tries columns 0, 64, 128 and so on,
// so a free gap between those starts is passed over.
bool SWTextureStore::_Allocate(Uint32 pageIndex, Uint32 width, SWTextureLevel& level)
{
    SWTexturePage& page = pages[pageIndex];
    for (Uint32 start = 0; start + width <= kSWTexturePageWidth; start += width)
    {
        bool free = true;
        for (Uint32 c = start; c < start + width && free; ++c)
            free = !page.columnMap[c];
        if (!free)
            continue;
        for (Uint32 c = start; c < start + width; ++c)
            page.columnMap[c] = true;
        page.freeColumns -= width;
        level.texels = page.memory.get() + start;
        level.page = pageIndex;
        level.column = start;
        level.columns = width;
        return true;
    }
    return false;
}

// Emptied slots are refilled and not removed, so the index in level.page stays right. Each page's
// texels are a separate heap block, so adding a slot leaves existing texel pointers valid.
Uint32 SWTextureStore::_AddPage(Uint32 rows)
{
    Uint32 index = 0;
    while (index < pages.size() && pages[index].memory)
        ++index;
    if (index == pages.size())
        pages.emplace_back();
    SWTexturePage& page = pages[index];
    page.memory.reset(new Uint32[std::size_t(rows + 1) * kSWTexturePageWidth]());
    page.rows = rows;
    page.freeColumns = page.totalColumns = kSWTexturePageWidth;
    page.columnMap.reset();
    return index;
}

// Leaves the packed blocks alone, which is what lets TrimTextures free a band and have it decoded
// later. The page's memory goes once its last band is freed.
void SWTextureStore::_FreeBand(SWTextureLevel& level)
{
    if (!level.texels)
        return;
    SWTexturePage& page = pages[level.page];
    for (Uint32 c = level.column; c < level.column + level.columns; ++c)
        page.columnMap[c] = false;
    page.freeColumns += level.columns;
    level.texels = nullptr;
    if (page.freeColumns >= page.totalColumns)
    {
        page.memory.reset();
        page.freeColumns = 0;
    }
}

void SWTextureStore::_ReleaseLevel(SWTextureRecord& record, Uint32 level)
{
    SWTextureLevel& target = record.levels[level];
    _FreeBand(target);
    target.packed.clear();
    target.packed.shrink_to_fit();
    target.needsPlacing = false;
}

void SWTextureStore::_ReleaseAll(SWTextureRecord& record)
{
    for (Uint32 level = 0; level < kSWTextureLevels; ++level)
        _ReleaseLevel(record, level);
}

// Marks the level as used, so the next TrimTextures keeps it. Rows of the result are
// kSWTexturePageWidth texels apart, and the pointer holds until the level's band is freed. A level
// that has not been placed gives null.
const Uint32* SWTextureStore::GetLevelTexels(Uint32 name, Sint32 level)
{
    SWTextureRecord* record = Find(name);
    if (!record || level < 0 || level >= Sint32(kSWTextureLevels))
        return nullptr;
    record->levelsUsed |= 1u << level;
    SWTextureLevel& target = record->levels[level];
    if (!target.packed.empty() && target.needsPlacing)
    {
        // Rounding up keeps a positive side from reaching 0: width 4 at level 3 gives (3 >> 3) + 1
        // = 1, while 4 >> 3 is 0. With a zero width _PlaceLevel would return before decoding.
        const Sint32 wl = ((record->width - 1) >> level) + 1;
        const Sint32 hl = ((record->height - 1) >> level) + 1;
        const Uint32 format =
            target.packedIsDXT3 ? kKWGDriverPixelFormat_DXT3 : kKWGDriverPixelFormat_DXT1Alpha;
        _PlaceLevel(*record, level, 0, 0, wl, hl, format, kKWGDriverType_UnsignedByte,
                    target.packed.data(), wl);
        target.needsPlacing = false;
        ++reloads;
    }
    return target.texels;
}

void SWTextureStore::TrimTextures()
{
    records[0].levelsUsed = 0;
    for (std::size_t i = 1; i < records.size(); ++i)
    {
        SWTextureRecord& record = records[i];
        for (Uint32 level = 0; level < kSWTextureLevels; ++level)
        {
            SWTextureLevel& target = record.levels[level];
            // Levels without packed blocks stay, since their texels are the only copy. A
            // levelsUsed of 5 has bits 0 and 2 set, so levels 0 and 2 stay and level 1 may go.
            if (target.packed.empty() || !target.texels || (record.levelsUsed & (1u << level)))
                continue;
            _FreeBand(target);
            target.needsPlacing = true;
            ++evictions;
        }
        record.levelsUsed = 0;
    }
}
