// The font scaler against FreeType: the 95 printable ASCII glyphs of DejaVu Sans rendered gray,
// unhinted, at 12, 16 and 32 pixels, each side from its opened face (outline to coverage). Both
// sides are timed in the same run; the ratio is ours over FreeType's.
#include "bench/support/PairedTimes.h"
#include "bench/support/ThreadClock.h"
#include "tests/ui/FontSamples.h"
#include "ui/fonts/scaler/Scaler.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace
{

using cClock = cThreadClock;

// DejaVu Sans opened by both sides, with the glyphs of the printable ASCII codes.
class cFontPair
{
public:
    cFontPair()
    {
        mBytes = FontSamples::ReadFile(FontSamples::kDejaVuSans);
        int error = 0;
        mMemory = ScalerMemoryCreate(&error);
        mStream = StreamOpenMemory(mMemory, mBytes.data(), Uint32(mBytes.size()), &error);
        mFont = ScalerFontOpen(mMemory, kScalerFormatTrueType, 0, mStream, 0, nullptr, &error);
        context = error ? nullptr : ScalerContextCreate(mMemory, mFont, &error);
        if (error || FT_Init_FreeType(&mLibrary) ||
            FT_New_Memory_Face(mLibrary, mBytes.data(), FT_Long(mBytes.size()), 0, &face))
        {
            context = nullptr;
            return;
        }
        mFont->wantedPlatform = 3;
        mFont->wantedEncoding = 1;
        context->expandTo255 = 1;
        for (Uint32 code = 32; code < 127; ++code)
        {
            ownGlyphs.push_back(ScalerCharToGlyph(context, code, &error));
            referenceGlyphs.push_back(FT_Get_Char_Index(face, code));
        }
    }
    ~cFontPair()
    {
        int error = 0;
        if (context)
        {
            ScalerContextDestroy(context, &error);
            ScalerFontClose(mFont, &error);
            StreamClose(mStream, &error);
            ScalerMemoryDestroy(mMemory);
        }
        if (face)
            FT_Done_Face(face);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }
    cFontPair(const cFontPair&) = delete;
    cFontPair& operator=(const cFontPair&) = delete;

    ScalerContext* context = nullptr;
    FT_Face face = nullptr;
    std::vector<Uint16> ownGlyphs;
    std::vector<FT_UInt> referenceGlyphs;

private:
    FontSamples::cBytes mBytes;
    ScalerMemory* mMemory = nullptr;
    ScalerStream* mStream = nullptr;
    ScalerFont* mFont = nullptr;
    FT_Library mLibrary = nullptr;
};

void BM_RenderAsciiGray(benchmark::State& state)
{
    cFontPair pair;
    if (!pair.context)
    {
        state.SkipWithError("DejaVu Sans cannot be opened (is fonts-dejavu-core installed?)");
        return;
    }
    const Sint32 size = Sint32(state.range(0));
    Sint32 matrix[4] = {size << 16, 0, 0, size << 16};
    int error = 0;
    ScalerSetTransform(pair.context, 0, 72, 72, matrix, 0, &error);
    if (error || FT_Set_Pixel_Sizes(pair.face, 0, FT_UInt(size)))
    {
        state.SkipWithError("the size cannot be set");
        return;
    }
    sPairedTimes times;
    Sint64 ownInk = 0, referenceInk = 0;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (const Uint16 glyph : pair.ownGlyphs)
        {
            ScalerRenderGlyph(pair.context, glyph, 0, 0, 2,
                              kScalerRenderGlyphIndex | kScalerRenderBitmap, &error);
            ownInk += pair.context->bitmapWidth * pair.context->bitmapHeight;
        }
        const cClock::time_point middle = cClock::now();
        for (const FT_UInt glyph : pair.referenceGlyphs)
        {
            error |= FT_Load_Glyph(pair.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
            referenceInk += pair.face->glyph->bitmap.width * pair.face->glyph->bitmap.rows;
        }
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
        benchmark::DoNotOptimize(ownInk);
        benchmark::DoNotOptimize(referenceInk);
    }
    if (error)
        state.SkipWithError("a glyph failed to render");
    times.Report(state);
}
BENCHMARK(BM_RenderAsciiGray)->Arg(12)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// Every code of the plane mapped through a Type 1 face, most of them to no glyph: text of any
// script asks a face for codes it lacks.
void BM_Type1EveryCodeToGlyph(benchmark::State& state)
{
    FontSamples::cBytes bytes = FontSamples::ReadFile(FontSamples::kNimbusSansType1);
    int error = 0;
    ScalerMemory* memory = ScalerMemoryCreate(&error);
    ScalerStream* stream =
        error ? nullptr : StreamOpenMemory(memory, bytes.data(), Uint32(bytes.size()), &error);
    const Uint16 format = error ? 0 : ScalerDetectFormat(stream, &error);
    ScalerFont* font =
        error ? nullptr : ScalerFontOpen(memory, format, 0, stream, 0, nullptr, &error);
    ScalerContext* context = error ? nullptr : ScalerContextCreate(memory, font, &error);
    if (bytes.empty() || error)
    {
        state.SkipWithError("Nimbus Sans cannot be opened (is fonts-urw-base35 installed?)");
        return;
    }
    Uint32 found = 0;
    for (auto _ : state)
    {
        for (Uint32 code = 0; code <= 0xFFFF; ++code)
            found += ScalerCharToGlyph(context, code, &error) != 0;
        benchmark::DoNotOptimize(found);
    }
    ScalerContextDestroy(context, &error);
    ScalerFontClose(font, &error);
    StreamClose(stream, &error);
    ScalerMemoryDestroy(memory);
}
BENCHMARK(BM_Type1EveryCodeToGlyph)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
