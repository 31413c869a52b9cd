#pragma once

#include "util/PXTypes.h"

// Plain functions over pixel rectangles and S3TC blocks. Pixel layouts keep alpha in the high
// bits: 32-bit 0xAARRGGBB, 24-bit bytes B, G, R, 16-bit 1-5-5-5 and 4-4-4-4. Colour arguments
// are 0xAARRGGBB. Pitches are in bytes; rectangles are height rows of width pixels (or blocks).
// Source and destination may be one buffer where their pixel sizes agree. Nothing allocates.

// Channel sizes of a driver (pixel format, pixel type) pair; false for pairs without them,
// leaving the outputs as they are.
bool GetFormatChannelBits(Uint32 pixelFormat, Uint32 pixelType, Uint32* red, Uint32* blue,
                          Uint32* green, Uint32* alpha);

// Pixels equal to the key in all but their alpha bits become 0; the others are copied.
void ApplyColorKey1555(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                       Uint32 height, Uint32 key);
void ApplyColorKey4444(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                       Uint32 height, Uint32 key);
void ApplyColorKey32(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                     Uint32 height, Uint32 key);

// Each channel multiplied by the colour's, rounded.
void ModulatePixels32(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                      Uint32 height, Uint32 color);
void ModulatePixels24(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                      Uint32 height, Uint32 color);
void ModulatePixels4444(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                        Uint32 height, Uint32 color);
// The alpha bit stays only when the colour's top alpha bit is set.
void ModulatePixels1555(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                        Uint32 height, Uint32 color);

// The colour endpoints of each block modulated, the indices rewritten so that every pixel keeps
// its choice of endpoint. Sizes are in pixels: width / 4 blocks a row, height / 4 block rows;
// the pitches are those of block rows.
void ModulateDXT1Blocks(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch,
                        Uint32 widthInPixels, Uint32 heightInPixels, Uint32 color);
// The explicit alphas are copied as they are.
void ModulateDXT3Blocks(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch,
                        Uint32 widthInPixels, Uint32 heightInPixels, Uint32 color);

// 4 x 4 pixels a block; the source's block rows hold srcBlocksPerRow blocks.
void DecodeDXT1To32(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                    Uint32 blocksWide, Uint32 blocksHigh);
void DecodeDXT1To1555(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                      Uint32 blocksWide, Uint32 blocksHigh);
void DecodeDXT1To4444(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                      Uint32 blocksWide, Uint32 blocksHigh);
void DecodeDXT3To32(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                    Uint32 blocksWide, Uint32 blocksHigh);
void DecodeDXT3To1555(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                      Uint32 blocksWide, Uint32 blocksHigh);
void DecodeDXT3To4444(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                      Uint32 blocksWide, Uint32 blocksHigh);

// Whole images of width x height pixels into 32-bit pixels.
void DecodeDXT1Image(void* dst, const void* src, Sint32 dstPitch, Uint32 reserved, Uint32 width,
                     Uint32 height);
void DecodeDXT3Image(void* dst, const void* src, Sint32 dstPitch, Uint32 reserved, Uint32 width,
                     Uint32 height);
