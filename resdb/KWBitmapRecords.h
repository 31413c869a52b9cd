#pragma once

#include "util/PXTypes.h"

class cIKWDBTypedRecord;
class cIKWPixelSurface;
struct cKWPixelFormat;

// Write format of the bitmap resources: a 24-bit Windows bitmap file.
constexpr Uint32 kKWBitmapWriteFormatBMP = 0x55d4fb53;

// Reads a bitmap resource's record into the surface in the given pixel format: an uncompressed
// Windows bitmap of 4, 8 or 24 bits (the pixels follow the palette), the raw or compressed
// block form, or the ARGB form. The first 8 bytes are little-endian; the rest is in the
// record's byte order.
bool KWLoadBitmapRecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface,
                        const cKWPixelFormat& format);

// Writes the surface in write format 2 (the compressed block form) or as a 24-bit Windows
// bitmap, which only 16-bit surfaces can give. False for any other format.
bool KWWriteBitmapRecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface, Uint32 format);
