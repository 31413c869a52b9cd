#pragma once

#include "util/PXTypes.h"

#include <memory>

class cIKWDBTypedRecord;

// The first block of the current entry.
struct cVYRShapeEntryInfo
{
    Uint32 code = 0;
    Sint32 width = 0;
    Sint32 height = 0;
    // The directory's four bytes, little-endian.
    Uint32 name = 0;
    Uint8 reserved = 0;
    const Uint8* pixels = nullptr;
    Sint16 centre = 0;
    Uint32 mipmapCount = 0;
};

// The palette block of the current entry.
struct cVYRShapePaletteInfo
{
    Uint32 code = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 value = 0;
    const Uint8* data = nullptr;
};

// Half-bytes per pixel of an image code; 0 for codes that are not images.
Uint32 VYRShapeNibblesPerPixel(Uint32 code);

// A "SHPI" shape container read into memory: a directory of entries, each a chain of blocks
// whose first is the image and whose later ones may hold its palette. Containers come from
// resource files: the header's sizes, the directory's offsets and the block links are checked
// against the bytes read, and an entry or a palette outside them does not exist.
class cVYRShapeFile
{
public:
    cVYRShapeFile() = default;
    ~cVYRShapeFile() = default;
    cVYRShapeFile(const cVYRShapeFile&) = delete;
    cVYRShapeFile& operator=(const cVYRShapeFile&) = delete;

    // The whole container; entry 0 is selected.
    bool Open(cIKWDBTypedRecord* stream);
    // The header, the directory and the first entry's block header only.
    bool OpenDirectory(cIKWDBTypedRecord* stream);
    bool Close();

    Uint32 GetEntryCount() const;
    // Keeps the current entry when the index is not an entry of the container.
    bool SelectEntry(Uint32 index);
    bool GetEntryInfo(cVYRShapeEntryInfo& out) const;
    bool GetPaletteInfo(cVYRShapePaletteInfo& out) const;

    // The bytes read, for callers that address pixels inside them.
    const Uint8* GetBuffer() const { return mpBuffer.get(); }
    Uint32 GetBufferSize() const { return mBufferSize; }

private:
    bool _Read(cIKWDBTypedRecord* stream, bool directoryOnly);
    const Uint8* _Block(Uint32 offset) const;

    std::unique_ptr<Uint8[]> mpBuffer;
    Uint32 mBufferSize = 0;
    Sint32 mCurrent = -1;
    const Uint8* mpEntry = nullptr;
    const Uint8* mpPalette = nullptr;
};
