#pragma once

#include "util/PXTypes.h"

struct cKWPixelFormat;

// Lookup tables of the 16-bit 2D effects, one set for the whole process. Channels are 5-bit
// values, weights the first operand's share in 32nds and light-map levels 0 to 31, 15 and 16
// being neutral. They hold zeros until built.

// [a][b][w]: b + (a - b) * w / 32, rounded down.
extern Uint8 KW2DBlendTable[32][32][32];
// [level][s]: the level pulled from the neutral 15 by the strength s in 31sts.
extern Uint8 KW2DStrengthTable[32][32];
// [c][level]: the channel times the level's gain, at most 31.
extern Uint8 KW2DGainTable[32][32];
// By pixel: every channel halved, or doubled and saturated, in the display's 16-bit layout.
extern Uint16 KW2DHalfTable[65536];
extern Uint16 KW2DDoubleTable[65536];

// Builds the tables once per process; the first call's pixel-format code decides the 16-bit
// layout for the rest of the run (4, 6 and 7: 555; 5: 565). A first call with another code
// answers false and leaves the layout tables zero; every later call answers true and changes
// nothing.
bool KW2DBuildBlendTables(const cKWPixelFormat* format);

// Blends of pixel a over pixel b with the weight w (0 to 31) of a, channel by channel.
Uint16 KW2DLerp555(Uint32 a, Uint32 b, Uint32 w);
Uint16 KW2DLerp565(Uint32 a, Uint32 b, Uint32 w);
// The result is opaque whatever the operands' alpha.
Uint16 KW2DLerp4444(Uint32 a, Uint32 b, Uint32 w);
// All four bytes, alpha included, with the weight w (0 to 255) of a.
Uint32 KW2DLerp8888(Uint32 a, Uint32 b, Uint32 w);
// Every channel of a 565 pixel through the gain of the light-map level (0 to 31); green keeps
// its top five bits only.
Uint16 KW2DScale565(Uint32 p, Uint32 level);
