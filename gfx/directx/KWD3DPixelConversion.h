#pragma once

#include "util/PXTypes.h"

struct cKWD3DTextureFormat;

// Conversions of the driver interface's pixels into Direct3D texture formats: the caller's
// (pixel format, pixel type) pair names one of 15 source layouts, and each pair of source
// layout and destination format id has a converter or none.

// Converts height rows of width pixels; pitches in bytes.
using KWD3DPixelConverter = void (*)(void* dst, const void* src, Sint32 dstPitch, Sint32 srcPitch,
                                     Uint32 width, Uint32 height);

constexpr Uint32 kKWD3DSourceLayouts = 15;

// False, leaving index as it is, for a pair without a layout.
bool KWD3DSourceFormatIndex(Uint32 pixelFormat, Uint32 pixelType, Uint32* index);
Uint32 KWD3DSourceBitsPerPixel(Uint32 index);
// Null where no conversion exists.
KWD3DPixelConverter KWD3DGetPixelConverter(Uint32 sourceIndex, Uint32 destinationId);
void KWD3DFillConverterRow(Uint32 sourceIndex, const cKWD3DTextureFormat formats[8],
                           KWD3DPixelConverter row[8]);
