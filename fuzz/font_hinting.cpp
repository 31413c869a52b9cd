// Runs arbitrary bytes as the font program, the size program and a glyph program over DejaVu
// Sans's outlines: the input is the font program's length and the size program's length (16 bits
// each, big-endian), the two programs, then the glyph program. Each glyph is hinted twice, by its
// own program (which calls the functions of the input's font program) and by the input's. A
// program may stop anywhere; nothing may read or write outside the interpreter's arrays.
#include "ui/fonts/scaler/GlyphData.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/GlyphProduction.h"
#include "ui/fonts/scaler/Scaler.h"
#include "ui/fonts/scaler/hinting/TTExecution.h"
#include "ui/fonts/scaler/hinting/TTHintContext.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{

const std::vector<Uint8>& _FuzzHintingFont()
{
    static const std::vector<Uint8> bytes = []
    {
        // Read whole: byte by byte, under the sanitizers, it took a quarter of a second.
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           std::ios::binary | std::ios::ate);
        std::vector<Uint8> bytes(file ? size_t(file.tellg()) : 0);
        file.seekg(0);
        file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file)
            bytes.clear();
        return bytes;
    }();
    return bytes;
}

// The program's copy in the font's memory, in place of the one the font brought.
void _FuzzHintingReplace(TTGraphicsState* gs, ScalerMemory* memory, Uint16 program,
                         const Uint8* data, Uint32 length)
{
    ScalerFree(memory, gs->programs[program]);
    gs->programs[program] = nullptr;
    gs->programLengths[program] = 0;
    if (length == 0)
        return;
    gs->programs[program] = ScalerNewArray<Uint8>(memory, length);
    std::memcpy(gs->programs[program], data, length);
    gs->programLengths[program] = Sint32(length);
}

void _FuzzHinting(const Uint8* data, size_t size)
{
    static std::vector<Uint8> font = _FuzzHintingFont();
    if (font.empty() || size < 4)
        return;
    const Uint32 fpgmLength = Uint32(data[0] << 8 | data[1]);
    const Uint32 prepLength = Uint32(data[2] << 8 | data[3]);
    if (4 + size_t(fpgmLength) + prepLength > size)
        return;
    const Uint8* fpgm = data + 4;
    const Uint8* prep = fpgm + fpgmLength;
    // An exact copy, so that the sanitizer sees every read past the glyph program.
    std::vector<Uint8> glyphProgram(prep + prepLength, data + size);

    int error = 0;
    ScalerMemory* memory = ScalerMemoryCreate(&error);
    if (!memory)
        return;
    ScalerStream* stream = StreamOpenMemory(memory, font.data(), Uint32(font.size()), &error);
    if (error)
        return;
    ScalerFont* scalerFont =
        ScalerFontOpen(memory, kScalerFormatTrueType, 0, stream, 0, nullptr, &error);
    if (error)
        return;
    ScalerContext* context = ScalerContextCreate(memory, scalerFont, &error);
    if (error)
        return;
    TTHintContext* hints = scalerFont->trueTypeHints;
    ScalerRunGuarded(memory, &error,
                     [&]
                     {
                         TTGraphicsState& gs = hints->gs;
                         _FuzzHintingReplace(&gs, memory, kTTProgramFpgm, fpgm, fpgmLength);
                         _FuzzHintingReplace(&gs, memory, kTTProgramPrep, prep, prepLength);
                         // The font's own functions lie in the program just replaced.
                         for (Sint32 i = 0; i < gs.functionDefCount; ++i)
                             gs.functionDefs[i].program = kTTProgramNone;
                         gs.instructionBudget = 20000;
                         if (gs.programs[kTTProgramFpgm])
                         {
                             gs.inPreProgram = gs.defineProgram = 1;
                             const Uint8* code = gs.programs[kTTProgramFpgm];
                             TTExecute(gs.zones, code, code + gs.programLengths[kTTProgramFpgm],
                                       &gs, nullptr);
                             gs.defineProgram = 0;
                         }
                     });
    if (error)
        return;
    // 'o', 'g', 'A' with its accent, 'W' at two sizes, the second non-square.
    const Uint32 codes[] = {'o', 'g', 0xC5, 'W'};
    const Sint32 sizes[2][2] = {{12, 12}, {17, 9}};
    for (const auto& size : sizes)
    {
        Sint32 matrix[4] = {size[0] << 16, 0, 0, size[1] << 16};
        ScalerSetTransform(context, 1, 72, 72, matrix, 0, &error);
        if (error)
            return;
        for (const Uint32 code : codes)
        {
            ScalerRenderGlyph(context, code, 0, 0, 0, kScalerRenderBitmap | kScalerRenderHint,
                              &error);
            if (error)
                return;
            ScalerRunGuarded(
                memory, &error,
                [&]
                {
                    Uint16 advanceWidth = 0, advanceHeight = 0;
                    const Uint16 glyph = ScalerCharToGlyph(context, code, nullptr);
                    GlyphOutline* outline =
                        GetGlyphOutline(scalerFont, glyph, 1, &advanceWidth, &advanceHeight);
                    const Sint32 points = outline->pointCount + kGlyphPhantomPoints;
                    ScaleCoordinates(&context->scaleRecordX, outline->xUnits, outline->x, points);
                    ScaleCoordinates(&context->scaleRecordY, outline->yUnits, outline->y, points);
                    Uint8* own = outline->instructions;
                    const Sint32 ownLength = outline->instructionLength;
                    outline->instructions = glyphProgram.data();
                    outline->instructionLength = Sint32(glyphProgram.size());
                    if (outline->contourCount >= 0)
                        TTHintGlyph(hints, outline);
                    outline->instructions = own;
                    outline->instructionLength = ownLength;
                    FreeOutline(outline);
                });
            if (error)
                return;
        }
    }
    ScalerContextDestroy(context, &error);
    if (!error)
        ScalerFontClose(scalerFont, &error);
    if (!error)
        StreamClose(stream, &error);
    if (!error)
        ScalerMemoryDestroy(memory);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    _FuzzHinting(data, size);
    return 0;
}
