#pragma once

#include "util/PXTypes.h"

#include <unordered_map>
#include <vector>

// Where one cached glyph image lies in its atlas and how it is placed and advanced.
struct GlyphRecord
{
    // In the atlas, right and bottom exclusive; an empty glyph has left = right.
    Sint32 left = 0;
    Sint32 top = 0;
    Sint32 right = 0;
    Sint32 bottom = 0;
    // From the pen position to the image's left edge.
    Sint16 xOffset = 0;
    // From the top of the line, without line spacing, to the image's top edge.
    Sint16 yOffset = 0;
    // Before character spacing.
    Sint16 advance = 0;
};

// The glyphs of one font in one kind of coverage: a strip atlas of coverage bytes, packed left
// to right, and the records by character. It is only ever emptied as a whole.
struct GlyphCache
{
    static constexpr Uint32 kSpareRows = 2;

    // The first atlas row; the storage keeps two spare rows above it and two below the last.
    Uint8* Rows() { return storage.empty() ? nullptr : storage.data() + kSpareRows * width; }
    bool IsEmpty() const { return records.empty(); }
    void Clear()
    {
        storage.clear();
        storage.shrink_to_fit();
        width = height = pitch = nextX = 0;
        records.clear();
    }

    std::vector<Uint8> storage;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 pitch = 0;
    Uint32 nextX = 0;
    std::unordered_map<Uint32, GlyphRecord> records;
};
