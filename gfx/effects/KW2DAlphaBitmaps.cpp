/*
 * Turns an 8-bit bottom-up bitmap, from disk or from memory, into a new A8 bitmap with the top row
 * first. The public functions differ only in the source and in whether the bytes are scaled; they
 * lead to _AlphaFromFile or _AlphaFromMemory, which check the sizes with _AlphaLayoutOf before
 * they use a row. Both then hand the rows to _AlphaFromRows, the one place that fills a bitmap.
 */
#include "gfx/effects/KW2DAlphaBitmaps.h"

#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

namespace
{

// The rows always start after the 14-byte file header, the 40-byte info header and a palette
// of 256 entries, wherever the header says they are.
constexpr size_t kAlphaRowsOffset = 1078;
// The 14-byte file header and the info header's own 4-byte size field come first, hence 18; the
// height follows 4 bytes later.
constexpr size_t kAlphaWidthOffset = 18;
constexpr size_t kAlphaHeightOffset = 22;
// Keeps the bytes as stored.
constexpr Uint32 kAlphaKeepBytes = 0;

struct sAlphaLayout
{
    Uint32 width = 0;
    Uint32 height = 0;
    // Bytes from one row to the next in the file, padding included.
    Uint32 stride = 0;
    size_t rowBytes = 0;
};

// Built byte by byte, so neither the alignment of p nor the host's byte order matters. The memcpy
// keeps the bit pattern, so a negative height comes out negative.
Sint32 _AlphaReadSint32(const Uint8* p)
{
    const Uint32 value = static_cast<Uint32>(p[0]) | static_cast<Uint32>(p[1]) << 8 |
                         static_cast<Uint32>(p[2]) << 16 | static_cast<Uint32>(p[3]) << 24;
    Sint32 out;
    std::memcpy(&out, &value, sizeof(out));
    return out;
}

// The sizes of the header, checked against the bytes that follow it; false for a size of 0 or
// below (a top-down file too) or rows that are not all there.
bool _AlphaLayoutOf(const Uint8* header, Uint64 available, sAlphaLayout& out)
{
    const Sint32 width = _AlphaReadSint32(header + kAlphaWidthOffset);
    const Sint32 height = _AlphaReadSint32(header + kAlphaHeightOffset);
    if (width <= 0 || height <= 0)
        return false;
    // Rows are padded to a multiple of 4 bytes: width 5 gives (4 | 3) + 1 = 8, and width 8 stays
    // 8. In 64 bits neither this nor the product with the height can overflow.
    const Uint64 stride = ((static_cast<Uint64>(width) - 1) | 3) + 1;
    const Uint64 rowBytes = stride * static_cast<Uint64>(height);
    if (rowBytes > std::numeric_limits<Uint32>::max() || rowBytes > available)
        return false;
    out.width = static_cast<Uint32>(width);
    out.height = static_cast<Uint32>(height);
    out.stride = static_cast<Uint32>(stride);
    out.rowBytes = static_cast<size_t>(rowBytes);
    return true;
}

// Above 256 the quotient 256 / levels in _AlphaFromRows would be 0, and every pixel would be
// divided by zero.
bool _AlphaLevelsValid(Uint32 levels)
{
    return levels == kAlphaKeepBytes || levels <= 256;
}

// Falls back to cKWBitmap::Create when there is no COM object or it yields no bitmap; the result
// can still be null.
cKWRefPtr<cIKWBitmap> _AlphaNewBitmap()
{
    cKWRefPtr<cIKWBitmap> bitmap;
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kKWBitmapCID, kKWBitmapIID, bitmap.AsPPVoid());
    if (!bitmap)
        KWQuery(cKWBitmap::Create(), kKWBitmapIID, bitmap.AsOutParam());
    return bitmap;
}

cIKWBitmap* _AlphaFromRows(const sAlphaLayout& layout, const Uint8* rows, Uint32 levels)
{
    cKWRefPtr<cIKWBitmap> bitmap = _AlphaNewBitmap();
    if (!bitmap || !bitmap->Create(layout.width, layout.height, cKWPixelFormat(kKWPixelFormat_A8)))
        return nullptr;
    // 32 levels give a divisor of 8, so a stored 255 becomes 31 and a stored 7 becomes 0.
    const Uint32 divisor = levels == kAlphaKeepBytes ? 1 : 256 / levels;
    if (bitmap->Lock(kKWBitmapLockRenderTarget))
    {
        Uint8* bits = static_cast<Uint8*>(bitmap->GetBits());
        const Uint32 pitch = bitmap->GetPitch();
        for (Uint32 y = 0; bits && y < layout.height; ++y)
        {
            // The file's first row is the image's bottom row.
            const Uint8* from = rows + static_cast<size_t>(layout.height - 1 - y) * layout.stride;
            Uint8* to = bits + static_cast<size_t>(y) * pitch;
            for (Uint32 x = 0; x < layout.width; ++x)
                to[x] = static_cast<Uint8>(from[x] / divisor);
        }
        bitmap->Unlock(kKWBitmapLockRenderTarget);
    }
    // The local pointer drops its reference on return; the one added here is the caller's to
    // release.
    cIKWBitmap* out = bitmap.get();
    out->AddRef();
    return out;
}

cIKWBitmap* _AlphaFromMemory(const Uint8* data, size_t size, Uint32 levels)
{
    // The size test has to precede the layout check, whose unsigned size - kAlphaRowsOffset would
    // wrap for a shorter buffer.
    if (!data || size < kAlphaRowsOffset || !_AlphaLevelsValid(levels))
        return nullptr;
    sAlphaLayout layout;
    if (!_AlphaLayoutOf(data, size - kAlphaRowsOffset, layout))
        return nullptr;
    return _AlphaFromRows(layout, data + kAlphaRowsOffset, levels);
}

cIKWBitmap* _AlphaFromFile(const char* path, Uint32 levels)
{
    if (!path || !_AlphaLevelsValid(levels))
        return nullptr;
    // Opened at the end so that tellg gives the file size, which later bounds the rows.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return nullptr;
    const std::streamoff size = file.tellg();
    if (size < static_cast<std::streamoff>(kAlphaRowsOffset))
        return nullptr;
    Uint8 header[kAlphaRowsOffset];
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(header), sizeof(header)))
        return nullptr;
    sAlphaLayout layout;
    if (!_AlphaLayoutOf(header, static_cast<Uint64>(size) - kAlphaRowsOffset, layout))
        return nullptr;
    // The layout check has held rowBytes to what the file contains, which bounds this allocation.
    // The stream already stands at the first row, because the header read took exactly
    // kAlphaRowsOffset bytes.
    std::vector<Uint8> rows(layout.rowBytes);
    if (!file.read(reinterpret_cast<char*>(rows.data()), static_cast<std::streamsize>(rows.size())))
        return nullptr;
    return _AlphaFromRows(layout, rows.data(), levels);
}

} // namespace

cIKWBitmap* KW2DLoadAlphaMap(const char* path, Uint32 levels)
{
    // 0 is refused here because further down it means keeping the bytes.
    return levels == kAlphaKeepBytes ? nullptr : _AlphaFromFile(path, levels);
}

cIKWBitmap* KW2DLoadAlphaBitmap(const char* path)
{
    return _AlphaFromFile(path, kAlphaKeepBytes);
}

cIKWBitmap* KW2DReadAlphaMap(const Uint8* data, size_t size, Uint32 levels)
{
    return levels == kAlphaKeepBytes ? nullptr : _AlphaFromMemory(data, size, levels);
}

cIKWBitmap* KW2DReadAlphaBitmap(const Uint8* data, size_t size)
{
    return _AlphaFromMemory(data, size, kAlphaKeepBytes);
}
