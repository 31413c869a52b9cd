/*
 * Reads a SHPI container from a record stream into one buffer and hands out pointers into it. Open
 * and OpenDirectory both go through _Read, which checks the header's sizes, loads the whole or
 * just the front part, and selects entry 0. SelectEntry finds an entry's block and, for two of the
 * codes, its palette, which the two info getters then decode. The pointers they give out end with
 * Close or with the object.
 */
#include "render/textures/cVYRShapeFile.h"

#include "resdb/cIKWDBTypedRecord.h"

#include <cstring>
#include <new>

namespace
{

constexpr Uint32 kShapeHeaderBytes = 16;
constexpr Uint32 kShapeBlockBytes = 16;

Uint32 _ShapeU32(const Uint8* p)
{
    // Widening before the shift keeps a top byte of 0x80 or more out of an int's sign bit; reading
    // single bytes needs no alignment.
    return Uint32{p[0]} | Uint32{p[1]} << 8 | Uint32{p[2]} << 16 | Uint32{p[3]} << 24;
}

Uint16 _ShapeU16(const Uint8* p)
{
    return static_cast<Uint16>(p[0] | p[1] << 8);
}

bool _ShapeIsPalette(Uint32 code)
{
    return code == 0x2A || code == 0x24 || code == 0x2D || code == 0x29;
}

} // namespace

Uint32 VYRShapeNibblesPerPixel(Uint32 code)
{
    // Half-bytes keep the 4-bit codes in whole numbers: 64 x 64 pixels of 0x7A take 64 * 64 * 1 /
    // 2 = 2048 bytes.
    switch (code)
    {
        case 0x60:
        case 0x7A:
            return 1;
        case 0x61:
        case 0x62:
        case 0x64:
        case 0x7B:
            return 2;
        case 0x65:
        case 0x6D:
        case 0x78:
        case 0x7E:
            return 4;
        case 0x7D:
            return 8;
        case 0x7F:
            return 6;
        default:
            return 0;
    }
}

bool cVYRShapeFile::Open(cIKWDBTypedRecord* stream)
{
    return _Read(stream, false);
}

bool cVYRShapeFile::OpenDirectory(cIKWDBTypedRecord* stream)
{
    return _Read(stream, true);
}

bool cVYRShapeFile::_Read(cIKWDBTypedRecord* stream, bool directoryOnly)
{
    // An object holds one container at a time, so Close must come before another read.
    if (!stream || mpBuffer)
        return false;
    Uint8 header[kShapeHeaderBytes];
    if (!stream->ReadBytes(header, kShapeHeaderBytes) || std::memcmp(header, "SHPI", 4) != 0)
        return false;
    const Uint32 totalSize = _ShapeU32(header + 4);
    const Uint32 entryCount = _ShapeU32(header + 8);
    const Uint32 position = stream->GetPosition();
    const Uint32 left = stream->GetSize() >= position ? stream->GetSize() - position : 0;
    // The header's sizes are outside input: refuse what the stream cannot hold before allocating.
    if (totalSize < kShapeHeaderBytes || totalSize - kShapeHeaderBytes > left)
        return false;
    // Done in 64 bits, since entryCount * 8 could wrap in 32 and pass the check below.
    const Uint64 directoryBytes = Uint64{entryCount} * 8;
    if (directoryBytes > totalSize - kShapeHeaderBytes)
        return false;
    Uint32 size = totalSize;
    // The directory rounded up to 16, plus the header and one block: 3 entries give 24, then 32,
    // then 64 bytes.
    if (directoryOnly)
        size = static_cast<Uint32>((directoryBytes + 15) / 16 * 16 + 32);
    mpBuffer.reset(new (std::nothrow) Uint8[size]);
    if (!mpBuffer)
        return false;
    std::memcpy(mpBuffer.get(), header, kShapeHeaderBytes);
    if (!stream->ReadBytes(mpBuffer.get() + kShapeHeaderBytes, size - kShapeHeaderBytes))
    {
        mpBuffer.reset();
        return false;
    }
    mBufferSize = size;
    // Byte 20 starts the first entry's offset; its block header must lie in the part just read.
    if (directoryOnly && entryCount > 0 && _ShapeU32(mpBuffer.get() + 20) > size - kShapeBlockBytes)
    {
        Close();
        return false;
    }
    // The buffer stays loaded even when entry 0 cannot be selected, so Close is still needed
    // before another read.
    return SelectEntry(0);
}

bool cVYRShapeFile::Close()
{
    mpBuffer.reset();
    mBufferSize = 0;
    mCurrent = -1;
    mpEntry = nullptr;
    mpPalette = nullptr;
    return true;
}

Uint32 cVYRShapeFile::GetEntryCount() const
{
    return mpBuffer ? _ShapeU32(mpBuffer.get() + 8) : 0;
}

const Uint8* cVYRShapeFile::_Block(Uint32 offset) const
{
    // Testing offset first keeps the subtraction from wrapping. Only the 16 header bytes are
    // covered, not the data behind them.
    if (offset > mBufferSize || mBufferSize - offset < kShapeBlockBytes)
        return nullptr;
    return mpBuffer.get() + offset;
}

bool cVYRShapeFile::SelectEntry(Uint32 index)
{
    if (!mpBuffer)
        return false;
    if (mCurrent >= 0 && static_cast<Uint32>(mCurrent) == index)
        return true;
    if (index >= GetEntryCount())
        return false;
    const Uint8* entry = _Block(_ShapeU32(mpBuffer.get() + kShapeHeaderBytes + index * 8 + 4));
    if (!entry)
        return false;
    mCurrent = static_cast<Sint32>(index);
    mpEntry = entry;
    mpPalette = nullptr;
    const Uint32 code = entry[0];
    if (code != 0x7A && code != 0x7B)
        return true;
    Uint32 offset = static_cast<Uint32>(entry - mpBuffer.get());
    for (;;)
    {
        // The low byte is the block's code, the upper 24 bits the distance to the next block:
        // 0x0004107B gives 0x410, that is 16 header bytes and 1024 of pixels, so a block at 0x40
        // leads to 0x450.
        const Uint32 link = _ShapeU32(mpBuffer.get() + offset) >> 8;
        if (link == 0)
            break;
        // Links only run forward, so the walk ends at the buffer's end at the latest.
        const Uint8* next = _Block(offset + link);
        // A broken chain leaves the entry selected, just without a palette.
        if (!next || offset + link < offset)
            break;
        offset += link;
        if (_ShapeIsPalette(next[0]))
        {
            mpPalette = next;
            break;
        }
    }
    return true;
}

bool cVYRShapeFile::GetEntryInfo(cVYRShapeEntryInfo& out) const
{
    if (!mpEntry)
        return false;
    const Uint8* directory = mpBuffer.get() + kShapeHeaderBytes + static_cast<Uint32>(mCurrent) * 8;
    out.code = mpEntry[0];
    out.width = static_cast<Sint16>(_ShapeU16(mpEntry + 4));
    out.height = static_cast<Sint16>(_ShapeU16(mpEntry + 6));
    out.name = _ShapeU32(directory);
    out.reserved = 0;
    out.pixels = mpEntry + kShapeBlockBytes;
    const Uint32 word = _ShapeU32(mpEntry + 12);
    // The low 12 bits hold a signed value.
    const Uint32 centre = word & 0xfff;
    // For example, 0xFFE becomes 4094 - 4096 = -2.
    out.centre = static_cast<Sint16>(centre >= 0x800 ? static_cast<Sint32>(centre) - 0x1000
                                                     : static_cast<Sint32>(centre));
    out.mipmapCount = word >> 28;
    return true;
}

bool cVYRShapeFile::GetPaletteInfo(cVYRShapePaletteInfo& out) const
{
    if (!mpEntry || !mpPalette)
        return false;
    out.code = mpPalette[0];
    out.width = static_cast<Uint32>(static_cast<Sint16>(_ShapeU16(mpPalette + 4)));
    out.height = static_cast<Uint32>(static_cast<Sint16>(_ShapeU16(mpPalette + 6)));
    out.value = _ShapeU16(mpPalette + 10);
    out.data = mpPalette + kShapeBlockBytes;
    return true;
}
