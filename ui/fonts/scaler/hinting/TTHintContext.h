#pragma once

#include "ui/fonts/scaler/ScalerContext.h"
#include "util/PXTypes.h"

struct GlyphOutline;
struct ScalerFont;
struct ScalerMemory;
struct ScalerStream;
struct SfntMaxp;
struct TTDispatch;
struct TTExecState;

// The TrueType hinting state of one opened sfnt font: the graphics state the font program and
// the control value program leave behind, the scaled control values, and the two zones the
// programs work on. Coordinates and distances are 26.6, vectors 2.14, ratios 16.16.

// The points of one zone: the twilight zone (0) or the glyph zone (1).
struct TTZone
{
    Sint32* x;
    Sint32* y;
    // Before any instruction.
    Sint32* ox;
    Sint32* oy;
    // In font units; for non-square sizes pre-multiplied by the ratio of their axis.
    Sint16* oox;
    Sint16* ooy;
    // Bit 0.
    Uint8* onCurve;
    Sint16 contourCount;
    Uint16 reserved;
    Sint16* startPoints;
    Sint16* endPoints;
    // Bit 0 touched in x, bit 1 in y.
    Uint8* touched;
    // The points every array above holds; instructions never reach past it.
    Sint32 pointCount;
};

using TTRoundFunction = Sint32 (*)(const struct TTParameters* parameters, Sint32 value);

// The graphics state a program may change and the next one inherits.
struct TTParameters
{
    Sint32 controlValueCutIn;
    Sint32 singleWidthCutIn;
    // Scaled.
    Sint32 singleWidthValue;
    // Threshold byte 0-7, flags 8-13.
    Uint16 scanControl;
    // Bit 0 dropout control, bit 1 the smart rule, bit 2 stubs.
    Uint16 scanType;
    Uint32 instructionControl;
    Sint32 minimumDistance;
    TTRoundFunction round;
    Sint32 periodMask;
    // In units of 2^-30 pixel.
    Sint32 period45;
    // 26.6; a threshold may be negative.
    Sint16 period;
    Sint16 phase;
    Sint16 threshold;
    Uint16 deltaBase;
    Uint16 deltaShift;
    Uint16 angleWeight;
    Sint16 singleWidthUnits;
    Uint8 autoFlip;
};

// Where a function's or an instruction's body lies: an offset into the program that defined it.
struct TTFunctionDef
{
    Uint32 offset;
    Uint16 length;
    // 1 fpgm, 0 prep; kTTProgramNone while undefined.
    Uint16 program;
};

struct TTInstructionDef
{
    Uint32 offset;
    Uint16 length;
    Uint8 program;
    Uint8 opcode;
};

enum : Uint16
{
    kTTProgramPrep = 0,
    kTTProgramFpgm = 1,
    kTTProgramGlyph = 2,
    kTTProgramNone = 0xFFFF
};

constexpr Sint32 kTTDirectionCount = 20;
// Instructions one program run may execute before it is stopped.
constexpr Sint32 kTTInstructionBudget = 1000000;

struct TTGraphicsState
{
    Sint32* stack;
    Sint32* storage;
    // Scaled, one per entry of the "cvt " table.
    Sint32* cvt;
    // The larger of the x and y sizes.
    Uint16 ppem;
    Uint16 ppemCopy;
    // 16.16.
    Sint32 ppemFixed;
    // Cleared at every size change; MPS reports the first.
    Sint32 pointSize[4];
    // As the last prep run left them; copied into current at the start of every program.
    TTParameters defaults;
    TTParameters current;
    TTDispatch* dispatch;
    TTFunctionDef* functionDefs;
    TTInstructionDef* instructionDefs;
    // Font units to pixels, chosen at the size change.
    ScaleRecord cvtScale;
    // Copies of "prep" and "fpgm", by program number.
    Uint8* programs[2];
    Sint32 programLengths[2];
    Uint8 square;
    // Bit 0 rotated, bit 1 stretched; nothing sets them.
    Uint8 transformFlags;
    Sint32 xRatio;
    Sint32 yRatio;
    // Into the dispatch block; 2.30 vectors and their costs.
    const Sint32 (*directions)[2];
    const Uint16* directionCosts;
    Uint8 inPreProgram;
    // 1 while fpgm runs.
    Uint8 defineProgram;
    Uint16 instructionDefCount;
    Sint32 cvtCount;
    const SfntMaxp* maxp;
    Uint16 unitsPerEm;
    Uint16 maxTwilightPoints;
    Sint16 twilightStart;
    Sint16 twilightEnd;
    // The twilight zone, then the glyph zone.
    TTZone zones[2];
    // The sizes of the arrays above.
    Sint32 stackElements;
    Sint32 storageCount;
    Sint32 functionDefCount;
    Sint32 instructionDefCapacity;
    // Per program run; kTTInstructionBudget unless a test sets another.
    Sint32 instructionBudget;
    // Called before each instruction of every run; null but in tests.
    void (*trace)(TTExecState* state);
};

struct TTHintContext
{
    ScalerMemory* memory;
    // The last sizes seen; initially ones no size equals.
    Sint32 lastXPpem;
    Sint32 lastYPpem;
    Sint16* unscaledCvt;
    Sint32 unscaledCvtCount;
    // The glyph zone's original coordinates and touch flags, for originalCapacity points.
    Sint32* originalX;
    Sint32* originalY;
    Uint8* originalTouched;
    Sint32 originalCapacity;
    TTGraphicsState gs;
};

// Called when an sfnt font is opened: reads "cvt ", "fpgm" and "prep" and runs fpgm.
TTHintContext* TTNewHintContext(ScalerMemory* memory, ScalerStream* fontStream, ScalerFont* font);
// Rescales the control values and runs prep when the size differs from the last; null is
// ignored.
void TTSetHintSize(TTHintContext* context, Sint32 xPpem, Sint32 yPpem);
// Runs the glyph's program over its scaled outline, changing the coordinates in place.
void TTHintGlyph(TTHintContext* context, GlyphOutline* outline);
void TTFreeHintContext(TTHintContext* context);
// The scan control word of the glyph that was hinted last: scan control in bits 0-15, the scan
// type code in bits 16-18.
Uint32 TTScanControlWord(const TTHintContext* context);
