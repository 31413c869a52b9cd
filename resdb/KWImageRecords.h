#pragma once

#include "util/PXTypes.h"

class cIKWDBTypedRecord;
class cIKWPixelSurface;
struct cKWPixelFormat;

// The compact pixel record forms of the image and bitmap resources. The block forms hold the
// form word (1 raw, 2 compressed), the data size, width, height and the signed pixel-format
// code, then the rows from the top without padding (form 2: compressed as one block of the
// record compression, which starts with its own size). The ARGB form holds its magic word,
// width and height and then one 32-bit value per pixel, rows from the top.
constexpr Uint32 kKWImageFormRaw = 1;
constexpr Uint32 kKWImageFormCompressed = 2;
constexpr Uint32 kKWImageFormARGB = 0x856ddbac;
constexpr Uint32 kKWBitmapFormARGB = 0x62b9da24;

// Writes the surface in the block form, compressed when asked and possible, else raw.
bool KWWriteImage(cIKWPixelSurface& surface, cIKWDBTypedRecord& record, bool compress);

// Reads a block form or the image ARGB form (into pixel format 3) from the record's position.
bool KWReadImage(cIKWPixelSurface& surface, cIKWDBTypedRecord& record);

// The block form after its form word and data size: the data must hold exactly the pixels of
// the stated size and format before anything is read. The surface is made in the stored
// format, which is handed out.
bool KWReadPixelBlock(cIKWDBTypedRecord& record, Uint32 form, Uint32 dataSize,
                      cIKWPixelSurface& surface, cKWPixelFormat& stored);

// The block form of a locked surface's pixels. Without compress the raw form is written; with
// it the compressed form, or the raw one when compression fails and rawFallback allows it.
bool KWWritePixelBlock(cIKWPixelSurface& surface, cIKWDBTypedRecord& record, bool compress,
                       bool rawFallback);

// width x height 32-bit values set as pixels of a surface made in the given format.
bool KWReadPixelValues(cIKWDBTypedRecord& record, Uint32 width, Uint32 height,
                       const cKWPixelFormat& format, cIKWPixelSurface& surface);

// Remakes the surface in the given format and converts its pixels; true at once when it has
// that format. When the new format cannot be made the surface keeps its pixels.
bool KWConvertSurface(cIKWPixelSurface& surface, const cKWPixelFormat& format);
