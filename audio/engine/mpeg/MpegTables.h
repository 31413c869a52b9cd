#pragma once

#include "util/PXTypes.h"

// One Huffman table: its code tree (nodes of two children; a negative child is a leaf holding
// ~symbol) and the number of extra bits after a value of 15. Tables without codes have no tree.
struct sMpegHuffTable
{
    const Sint16* tree;
    Uint8 linbits;
};

// Tables 0 to 31 decode pairs (symbol x * 16 + y), 32 and 33 quadruples (symbol vwxy).
extern const sMpegHuffTable kMpegHuffTables[34];

// Scale-factor band boundaries by table row: 22050, 24000, 16000, 44100, 48000, 32000 Hz.
extern const Uint16 kMpegBandLong[6][23];
extern const Uint16 kMpegBandShort[6][14];

extern const Sint32 kMpegWindowHalf[257];

// The synthesis window coefficient D[i] in units of 1/65536, i = 0..511.
inline Sint32 MpegWindowD(int i)
{
    if (i <= 256)
        return kMpegWindowHalf[i];
    return i % 64 == 0 ? kMpegWindowHalf[512 - i] : -kMpegWindowHalf[512 - i];
}
