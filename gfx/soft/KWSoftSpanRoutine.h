#pragma once

#include "util/PXTypes.h"

// The software driver's triangle spans: the span key, the edge records and the set-up block a
// compiled span routine reads, and the compiler that writes a routine for a key.

// Fields of the span key's first word (key1) and second word (key2).
constexpr Uint32 kKWSoftKey1SrcBlendShift = 0;
constexpr Uint32 kKWSoftKey1DstBlendShift = 3;
constexpr Uint32 kKWSoftKey1AlphaFuncShift = 6;
constexpr Uint32 kKWSoftKey1DepthFuncShift = 9;
constexpr Uint32 kKWSoftKey1DepthWrite = 1u << 12;
constexpr Uint32 kKWSoftKey1ColourWrite = 1u << 13;
constexpr Uint32 kKWSoftKey1Texturing = 1u << 14;
constexpr Uint32 kKWSoftKey1PrimaryColour = 1u << 15;
constexpr Uint32 kKWSoftKey1Gouraud = 1u << 16;
constexpr Uint32 kKWSoftKey1TexFunctionShift = 17;
constexpr Uint32 kKWSoftKey1ClampCoords = 1u << 20;
constexpr Uint32 kKWSoftKey1CombColourOpShift = 21;
constexpr Uint32 kKWSoftKey1CombAlphaOpShift = 24;
constexpr Uint32 kKWSoftKey1CombColourArg0Shift = 27;
constexpr Uint32 kKWSoftKey1CombColourArg1Shift = 29;
constexpr Uint32 kKWSoftKey2CombColourArg2Shift = 0;
constexpr Uint32 kKWSoftKey2CombAlphaArg0Shift = 2;
constexpr Uint32 kKWSoftKey2CombAlphaArg1Shift = 4;
constexpr Uint32 kKWSoftKey2CombAlphaArg2Shift = 6;
constexpr Uint32 kKWSoftKey2CombColourScaleShift = 8;
constexpr Uint32 kKWSoftKey2CombAlphaScaleShift = 10;
constexpr Uint32 kKWSoftKey2Bilinear = 1u << 12;
constexpr Uint32 kKWSoftKey2SSE = 1u << 13;

// The compiler's attribute flags: which gradients the triangle set-up must compute.
constexpr Uint32 kKWSoftSpanUsesColour = 1;
constexpr Uint32 kKWSoftSpanUsesTexture = 2;
constexpr Uint32 kKWSoftSpanUsesDepth = 4;
constexpr Uint32 kKWSoftSpanClampCoords = 8;

// The slot size of the driver's routine cache: room for the longest routine the compiler
// writes for any key (the routine cache's tests measure it over the keys).
constexpr Uint32 kKWSoftSpanSlotSize = 1024;
constexpr Uint32 kKWSoftSpanSlotCount = 128;
// The buffer a routine is compiled into.
constexpr Uint32 kKWSoftSpanScratchSize = 4096;

struct KWSoftSpanKey
{
    Uint32 key1 = 0;
    Uint32 key2 = 0;
};

// One triangle edge; x in 17.15 with pixel centres at integers, u and v in 8.24 (12.20 when
// clamping), colour channels (blue, green, red, alpha) in 8.19, z in 16.16.
struct KWSoftEdge
{
    Sint32 x;
    Sint32 xStep;
    Sint32 u;
    Sint32 v;
    Sint32 uStep;
    Sint32 vStep;
    Sint32 colour[4];
    Sint32 colourStep[4];
    Sint32 z;
    Sint32 zStep;
    Sint32 setup[2];
};
static_assert(sizeof(KWSoftEdge) == 18 * 4);

// Values the triangle set-up writes before it calls a routine, at one fixed address that the
// routines embed, followed by the routines' own constants and scratch.
struct alignas(8) KWSoftSpanSetup
{
    Uint8* depthRow = nullptr;
    // dz/dx in 16.16 with its halves swapped, and divided by 256 for the prestep.
    Uint32 depthStep = 0;
    Sint32 depthPrestepSlope = 0;
    Sint32 colourSteps[4] = {};
    // (du/dx >> 17) & 0xFFFF and the same for dv/dx.
    Uint32 texturePrestepSlopes[2] = {};
    Sint32 colourPitch = 0;
    Sint32 depthPitch = 0;
    const Uint32* textureImage = nullptr;
    // (height - 1) * 256 + (width - 1).
    Uint32 textureIndexMask = 0;
    // 0x7FFF7FFF - (mask << 20) for u (width - 1) and v (height - 1).
    Uint32 clampConstants[2] = {};
    // The constant colour K (blue, green, red, alpha), K15 = (K * 257) >> 1, and the blend
    // constant KB: K with alpha 0.
    Sint16 constantColour[4] = {};
    Sint16 constantColour15[4] = {};
    Sint16 blendConstant[4] = {};
    Sint32 alphaReference = 0;

    Sint16 white[4] = {255, 255, 255, 255};
    Sint16 bias128[4] = {128, 128, 128, 128};
    Sint16 alphaMask[4] = {0, 0, 0, -1};
    Sint16 blendMask[4] = {0x7FFF, 0x7FFF, 0x7FFF, 0};
    Sint16 times257[4] = {257, 257, 257, 257};
    Uint32 fraction15[2] = {0x7FFF, 0x7FFF};
    Sint16 scratchTexel[4] = {};
    Sint16 scratchPrimary[4] = {};
    Sint16 scratchWeightU[4] = {};
    Sint16 scratchWeightV[4] = {};
};

// Source-alpha factors in 2.14 indexed by alpha >> 2: (q, q, q, 0) and
// (0x4000 - q, 0x4000 - q, 0x4000 - q, 0x4000), q = (a6 * 65536) / 252.
struct alignas(8) KWSoftBlendFactorTables
{
    Sint16 alpha[64][4];
    Sint16 inverse[64][4];
};

// The one set-up block and table set of the program: routines hold their addresses.
KWSoftSpanSetup& KWSoftGetSpanSetup();
const KWSoftBlendFactorTables& KWSoftGetBlendFactorTables();
void KWSoftBuildBlendFactorTables();

// A compiled routine: draws lines scan lines of a triangle half between the two edges,
// starting at the colour row address, steps both edges once per line and the set-up block's
// depth row likewise, and returns the colour row address of the line after the last. Rows
// advance by subtracting the pitches. duDx, dvDx: the per-pixel texture steps.
using KWSoftSpanRoutine = Uint8* (*)(KWSoftEdge* left, KWSoftEdge* right, Sint32 lines,
                                     Uint8* colourRow, Sint32 duDx, Sint32 dvDx);

// Writes the routine for the key into buffer (kKWSoftSpanScratchSize bytes), stores its length
// and returns its attribute flags. A key whose alpha or depth function is "never" gives a
// routine that returns at once with the colour row it was given, and flags 0.
Uint32 KWSoftCompileSpanRoutine(Uint8* buffer, Uint32 key1, Uint32 key2, Uint32* length);

// Whether the processor runs the SSE integer instructions the routines may use.
bool KWSoftProbeSSE();
