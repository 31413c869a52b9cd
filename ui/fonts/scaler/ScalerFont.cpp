#include "ui/fonts/scaler/ScalerFont.h"

#include "ui/fonts/scaler/SfntTables.h"

namespace
{

// caretRun and caretRise are doubled together while both stay within 16 bits.
void _FontCaret(const SfntMetricsHeader& header, ScalerLineMetrics* metrics)
{
    Sint32 run = header.caretSlopeRun, rise = header.caretSlopeRise;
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

} // namespace

Uint16 GetUnitsPerEm(ScalerFont* font)
{
    if (font->unitsPerEmCache)
        return font->unitsPerEmCache;
    // Waits for ui/fonts/scaler/: a Type 1 font's em value comes first.
    font->unitsPerEmCache = font->head ? font->head->unitsPerEm : 2048;
    return font->unitsPerEmCache;
}

Sint32 GetGlyphCount(const ScalerFont* font)
{
    // Waits for ui/fonts/scaler/: a Type 1 font has as many glyphs as charstrings.
    if (!font->maxp)
        return 0;
    Sint32 count = font->maxp->numGlyphs;
    if (font->loca && font->loca->entryCount <= Uint32(count))
        count = Sint32(font->loca->entryCount) - 1;
    return count;
}

void GetFontMetrics(const ScalerFont* font, ScalerLineMetrics* horizontal,
                    ScalerLineMetrics* vertical)
{
    // Waits for ui/fonts/scaler/: a Type 1 font's metrics and caret from its italic angle.
    _FontLineMetrics(font->hhea, horizontal);
    _FontLineMetrics(font->vhea, vertical);
    horizontal->underlinePosition = font->underlinePosition;
    horizontal->underlineThickness = font->underlineThickness;
}
