#pragma once

#include "util/PXTypes.h"

#include <bitset>
#include <memory>
#include <vector>

// The software driver's textures: 32-bit ARGB texels in pages 256 texels wide, each mipmap
// level a band of whole columns of one page as high as the level. DXT uploads are kept
// compressed and decoded into a page only while a level is drawn.

constexpr Uint32 kSWTextureLevels = 9;
constexpr Uint32 kSWTexturePageWidth = 256;

struct SWTextureLevel
{
    // Texel (0, 0) inside its page; null while the level is not placed.
    Uint32* texels = nullptr;
    Uint32 page = 0;
    Uint32 column = 0;
    // Columns of the band, freed exactly as placed.
    Uint32 columns = 0;
    // The kept DXT blocks, empty when none.
    std::vector<Uint8> packed;
    bool packedIsDXT3 = false;
    bool needsPlacing = false;
};

struct SWTextureRecord
{
    SWTextureLevel levels[kSWTextureLevels];
    Sint32 width = 0;
    Sint32 height = 0;
    bool inUse = false;
    Uint32 levelsUsed = 0;
    bool hasAlpha = false;
    bool mipmapped = false;
    bool magLinear = false;
    bool minLinear = false;
    bool clamp = false;
};

struct SWTexturePage
{
    // (rows + 1) rows of 256 texels; the last row repeats the top row of bands that reach
    // their bottom, for filtering. Null when the page is empty.
    std::unique_ptr<Uint32[]> memory;
    Uint32 rows = 0;
    Uint32 freeColumns = 0;
    Uint32 totalColumns = 0;
    std::bitset<kSWTexturePageWidth> columnMap;
};

// Translates a width x height rectangle of caller pixels into 32-bit ARGB texels; dstPitch in
// bytes, srcRowLength in source pixels (texels for the block formats).
void SWConvertTextureImage(Uint32* dst, Sint32 dstPitch, const void* src, Sint32 srcRowLength,
                           Sint32 width, Sint32 height, Uint32 format, Uint32 type);

class SWTextureStore
{
public:
    SWTextureStore();

    void GenTextures(Sint32 n, Uint32* names);
    // Releases a name in use; false for any other.
    bool DeleteTexture(Uint32 name);
    bool IsTexture(Uint32 name) const;
    // The record of a name in use, else null.
    SWTextureRecord* Find(Uint32 name);
    bool SetTextureSize(Uint32 name, Sint32 width, Sint32 height);
    bool UpdateLevel(Uint32 name, Sint32 level, Sint32 x, Sint32 y, Sint32 w, Sint32 h,
                     Uint32 format, Uint32 type, const void* pixels, Sint32 rowLength);
    // Marks the level used this frame and places kept blocks again; null when it holds nothing.
    const Uint32* GetLevelTexels(Uint32 name, Sint32 level);
    // After each present: placed DXT levels not drawn since the last pass leave their pages.
    void TrimTextures();

    const std::vector<SWTexturePage>& GetPages() const { return pages; }

    Uint32 evictions = 0;
    Uint32 uploads = 0;
    Uint32 reloads = 0;

private:
    bool _PlaceLevel(SWTextureRecord& record, Sint32 level, Sint32 x, Sint32 y, Sint32 w, Sint32 h,
                     Uint32 format, Uint32 type, const void* pixels, Sint32 rowLength);
    bool _Allocate(Uint32 pageIndex, Uint32 width, SWTextureLevel& level);
    Uint32 _AddPage(Uint32 rows);
    void _FreeBand(SWTextureLevel& level);
    void _ReleaseLevel(SWTextureRecord& record, Uint32 level);
    void _ReleaseAll(SWTextureRecord& record);

    std::vector<SWTextureRecord> records;
    std::vector<SWTexturePage> pages;
    Uint32 freeRecords = 0;
};
