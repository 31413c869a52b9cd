#pragma once

#include "util/PXTypes.h"

// The software driver's translation of caller images into its A8R8G8B8 pixels: one routine per
// (source layout, drawing mode), stepping the source in 32.32 fixed point with nearest samples.

// Drawing modes: the routine index of a record.
constexpr Uint32 kKWSoftImageCopy = 0;
constexpr Uint32 kKWSoftImageConstantAlpha = 1;
constexpr Uint32 kKWSoftImageAlphaTest = 2;
constexpr Uint32 kKWSoftImageSourceAlpha = 3;
constexpr Uint32 kKWSoftImageModulate = 4;

// Arguments: destination row, its pitch, source (first sample of the first row), its pitch
// (bytes), width, height (destination pixels), horizontal start fraction, step integer and
// fraction, vertical start fraction, step integer (rows) and fraction, the colour key (masked),
// keyed, and the colour (0xAARRGGBB) of the blended modes.
using KWSoftImageRoutine = void (*)(Uint8* dst, Sint32 dstPitch, const Uint8* src, Sint32 srcPitch,
                                    Uint32 width, Uint32 height, Uint32 startU, Uint32 stepU,
                                    Uint32 stepUFraction, Uint32 startV, Uint32 stepV,
                                    Uint32 stepVFraction, Uint32 key, Uint32 keyed, Uint32 colour);

struct KWSoftImageFormat
{
    Uint32 format;
    Uint32 type;
    Uint32 bytesPerPixel;
    Uint32 colourMask;
    KWSoftImageRoutine routines[5];
};

// Builds the 16-bit layouts' expansion tables once: for each of 1-5-5-5, 5-5-5-1, 4-4-4-4 with
// blue on top and 4-4-4-4 with alpha on top, a table for the low byte and one for the high
// byte whose entries add up to the widened pixel.
void KWSoftBuildExpandTables();
// The expansion tables in that order, low byte first.
const Uint32 (&KWSoftGetExpandTables())[8][256];

// The record for a (format, type) pair; a missing pair gives do-nothing routines, 1 byte per
// pixel and mask 0.
void KWSoftLookupImageFormat(Uint32 format, Uint32 type, KWSoftImageRoutine routines[5],
                             Uint32* bytesPerPixel, Uint32* colourMask);

// The frame an image is drawn into.
struct KWSoftImageTarget
{
    Uint8* colour = nullptr;
    Sint32 colourPitch = 0;
    Sint32 width = 0;
    Sint32 height = 0;
};

// Which routine draws an image in a colour: alpha test, else modulation when the colour is not
// white, else source alpha when asked, else constant alpha below full opacity, else copy.
Uint32 KWSoftChooseImageMode(Uint32 colour, bool sourceAlpha, bool alphaTest);

// Draws a srcWidth x srcHeight image scaled to dstWidth x dstHeight at (x, y) of the frame,
// clipped to it. rowLength: source pixels from one row to the next; keyPixel: one source pixel
// holding the colour key, or null. Empty or off-screen draws, and colour 0, draw nothing.
void KWSoftDrawImage(const KWSoftImageTarget& target, Sint32 x, Sint32 y, Sint32 dstWidth,
                     Sint32 dstHeight, Sint32 srcWidth, Sint32 srcHeight, Uint32 format,
                     Uint32 type, const void* pixels, Uint32 rowLength, const void* keyPixel,
                     Uint32 colour, bool sourceAlpha, bool alphaTest);
