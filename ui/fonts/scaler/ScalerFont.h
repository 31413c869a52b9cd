#pragma once

#include "util/PXTypes.h"

#include <cstdint>

struct CharMap;
struct MetricsTable;
struct SbitLocationTable;
struct SbitScaleTable;
struct ScalerMemory;
struct ScalerStream;
struct SfntCollection;
struct SfntDirectory;
struct SfntGasp;
struct SfntHead;
struct SfntLoca;
struct SfntMaxp;
struct SfntMetricsHeader;
struct T1HintContext;
struct TTHintContext;
struct Type1Font;

// Font formats as detection gives them.
enum : Uint16
{
    kScalerFormatType1 = 1,
    kScalerFormatTrueType = 2,
    // Opened like 2; never detected.
    kScalerFormatTrueTypeOther = 5,
    kScalerFormatSigned = 7,
    kScalerFormatUnknown = 0xFFFF
};

constexpr Uint16 kScalerAnyId = 0xFFFF;

// Called once the horizontal metrics are known with the font's hmtx record (null for Type 1),
// the memory record, units per em and the hooks' private words.
using ScalerOpenHook = void (*)(MetricsTable* hmtx, ScalerMemory* memory, Uint16 unitsPerEm,
                                uintptr_t* privateWords);

// The optional hooks argument of ScalerFontOpen.
struct ScalerHooks
{
    uintptr_t word0;
    ScalerOpenHook hook;
    uintptr_t privateWords[4];
};

// An opened font: its tables, pointers null for the tables it lacks.
struct ScalerFont
{
    SfntDirectory* directory;
    // 0 until first asked.
    Uint16 unitsPerEmCache;
    Type1Font* typeOne;
    SbitLocationTable* bitmapLocations;
    SbitScaleTable* bitmapScales;
    // The file offset of the embedded bitmap data, kept only for version 2.x.
    Uint32 bitmapDataOffset;
    TTHintContext* trueTypeHints;
    T1HintContext* typeOneHints;
    SfntCollection* collection;
    SfntHead* head;
    SfntMaxp* maxp;
    SfntLoca* loca;
    SfntGasp* gasp;
    SfntMetricsHeader* hhea;
    SfntMetricsHeader* vhea;
    MetricsTable* hmtx;
    MetricsTable* vmtx;
    CharMap* cmap;
    Uint32 cffOffset;
    Uint32 cffLength;
    Uint32 dsigOffset;
    Uint32 dsigLength;
    // The cmap and name table selection; kScalerAnyId matches any.
    Uint16 wantedPlatform;
    Uint16 wantedEncoding;
    Sint16 underlinePosition;
    Sint16 underlineThickness;
    Sint32 isFixedPitch;
    Uint16 firstChar;
    Uint16 lastChar;
    // Of the last transform; -1 after opening.
    Sint32 ppemX;
    Sint32 ppemY;
    // Freed and cleared by ScalerContextDestroy.
    void* sparePointer;
    ScalerHooks hooks;
    // The current font-unit to 26.6 scales, 16.16.
    Sint32 scaleX;
    Sint32 scaleY;
    Sint32 hintingRequested;
    Sint32 renderMode;
    ScalerStream* stream;
    Uint32 openerValue;
    ScalerMemory* memory;
    Sint32 glyphCount;
    Sint32 fontCount;
};

// The font-wide line metrics of one direction, in font units.
struct ScalerLineMetrics
{
    Sint32 valid;
    Sint16 ascender;
    Sint16 descender;
    Sint16 lineGap;
    Uint16 advanceMax;
    Sint32 caretRun;
    Sint32 caretRise;
    // Horizontal only.
    Sint16 underlinePosition;
    Sint16 underlineThickness;
};

Uint16 GetUnitsPerEm(ScalerFont* font);
Sint32 GetGlyphCount(const ScalerFont* font);
void GetFontMetrics(const ScalerFont* font, ScalerLineMetrics* horizontal,
                    ScalerLineMetrics* vertical);
