/*
 * Derives units per em, glyph count and line metrics from whichever tables an opened font has. In
 * all three public functions a Type 1 record takes precedence over the sfnt tables. Metrics stay
 * in font units, except the caret, where only the ratio of run to rise carries meaning.
 * GetUnitsPerEm also writes to the font, caching its answer.
 */
#include "ui/fonts/scaler/ScalerFont.h"

#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/SfntTables.h"
#include "ui/fonts/scaler/Type1Font.h"

namespace
{

// caretRun and caretRise are doubled together while both stay within 16 bits.
void _FontCaret(const SfntMetricsHeader& header, ScalerLineMetrics* metrics)
{
    Sint32 run = header.caretSlopeRun, rise = header.caretSlopeRise;
    // Run 200 and rise 1000 end at 25600 and 128000, the same slope; an upright 0 and 1 ends at 0
    // and 0x10000. The step limit stops 0 and 0, which would never leave the range.
    for (int step = 0;
         step < 16 && run >= -65535 && run <= 65535 && rise >= -65535 && rise <= 65535; ++step)
    {
        run *= 2;
        rise *= 2;
    }
    metrics->caretRun = run;
    metrics->caretRise = rise;
}

void _FontLineMetrics(const SfntMetricsHeader* header, ScalerLineMetrics* metrics)
{
    *metrics = {};
    if (!header)
        return;
    metrics->valid = 1;
    metrics->ascender = header->ascender;
    metrics->descender = header->descender;
    metrics->lineGap = header->lineGap;
    metrics->advanceMax = header->advanceMax;
    _FontCaret(*header, metrics);
}

// The caret leans by the italic angle: run sin a, rise cos a.
void _FontTypeOneMetrics(const Type1Font* typeOne, ScalerLineMetrics* horizontal)
{
    *horizontal = {};
    horizontal->valid = 1;
    horizontal->ascender = Sint16(typeOne->ascent);
    horizontal->descender = Sint16(typeOne->descent);
    horizontal->lineGap = Sint16(typeOne->lineGap);
    horizontal->advanceMax = Uint16(typeOne->advanceMax);
    const Sint32 angle =
        typeOne->italicAngle < 0 ? Sint32(0u - Uint32(typeOne->italicAngle)) : typeOne->italicAngle;
    // FixedSine(0) returns 2, so an upright font needs its own case to get a run of exactly 0.
    horizontal->caretRun = angle == 0 ? 0 : FixedSine(angle);
    horizontal->caretRise = angle == 0 ? 0x10000 : FixedSine(0x5A0000 - angle);
    horizontal->underlinePosition = Sint16(typeOne->underlinePosition);
    horizontal->underlineThickness = Sint16(typeOne->underlineThickness);
}

} // namespace

Uint16 GetUnitsPerEm(ScalerFont* font)
{
    // 0 means not yet asked, so a source value of 0 is returned as it is and looked up again next
    // time.
    if (font->unitsPerEmCache)
        return font->unitsPerEmCache;
    font->unitsPerEmCache = font->typeOne ? Uint16(font->typeOne->em)
                            : font->head  ? font->head->unitsPerEm
                                          : 2048;
    return font->unitsPerEmCache;
}

Sint32 GetGlyphCount(const ScalerFont* font)
{
    if (font->typeOne)
        return font->typeOne->glyphCount;
    if (!font->maxp)
        return 0;
    Sint32 count = font->maxp->numGlyphs;
    // A glyph's length is the distance to the next loca offset, so n glyphs need n + 1 entries:
    // with 80 entries the count is 79 even if maxp says 100.
    if (font->loca && font->loca->entryCount <= Uint32(count))
        count = Sint32(font->loca->entryCount) - 1;
    return count;
}

void GetFontMetrics(const ScalerFont* font, ScalerLineMetrics* horizontal,
                    ScalerLineMetrics* vertical)
{
    if (font->typeOne)
    {
        _FontTypeOneMetrics(font->typeOne, horizontal);
        *vertical = {};
        return;
    }
    _FontLineMetrics(font->hhea, horizontal);
    _FontLineMetrics(font->vhea, vertical);
    // Must follow the calls above, which clear the whole record. Without hhea the underline is
    // still filled in while valid stays 0.
    horizontal->underlinePosition = font->underlinePosition;
    horizontal->underlineThickness = font->underlineThickness;
}
