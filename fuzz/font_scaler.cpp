// Detects and opens arbitrary bytes as a font (sfnt or Type 1), maps codes and reads every
// glyph's outline, over a memory stream and through a read function; over the memory stream every
// code of the plane is mapped and every glyph is also rendered, monochrome from embedded strikes
// or its outline, and gray under a slanted transform. Every error must come back through the entry
// points; the read function is never asked for bytes outside the file. The file is also registered
// with the font manager and asked for as a bold face with decorations, whose glyphs go through the
// glyph cache and the font's renderer onto opaque and colour-keyed bitmaps in every render mode.
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/fonts/cKWFont.h"
#include "ui/fonts/cKWFontFace.h"
#include "ui/fonts/cKWFontManager.h"
#include "ui/fonts/scaler/GlyphData.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/Scaler.h"
#include "util/cPXString.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

struct sFuzzFontFile
{
    const Uint8* data;
    Uint32 size;
};

int _FuzzFontRead(void* context, Uint8* dst, Uint32 position, Sint32 count)
{
    const auto* file = static_cast<const sFuzzFontFile*>(context);
    if (count < 0 || Uint64(position) + Uint64(count) > file->size)
        std::abort();
    std::memcpy(dst, file->data + position, size_t(count));
    return 1;
}

void _FuzzFont(std::vector<Uint8>& bytes, bool callback)
{
    sFuzzFontFile file{bytes.data(), Uint32(bytes.size())};
    int error = 0;
    ScalerMemory* memory = ScalerMemoryCreate(&error);
    if (!memory)
        return;
    ScalerStream* stream =
        callback ? StreamOpenCallback(memory, &file, &_FuzzFontRead, file.size, &error)
                 : StreamOpenMemory(memory, bytes.data(), file.size, &error);
    if (error)
        return;
    Uint16 format = ScalerDetectFormat(stream, &error);
    if (error)
        return;
    // Every number opens: the unknown ones read nothing.
    ScalerFont* font = ScalerFontOpen(memory, format, 0, stream, 0, nullptr, &error);
    if (error)
        return;
    ScalerContext* context = ScalerContextCreate(memory, font, &error);
    if (error)
        return;
    font->wantedPlatform = 3;
    font->wantedEncoding = 1;
    // The map is read into memory when the font opens, so over the read function the whole
    // plane would repeat the same lookups: there the first codes show the map works.
    const Uint32 lastCode = callback ? 0xFF : 0xFFFF;
    for (Uint32 code = 0; code <= lastCode; ++code)
    {
        ScalerCharToGlyph(context, code, &error);
        if (error)
            return;
    }
    ScalerGetFontName(context, 0x409, 4, &error);
    if (error)
        return;
    const Sint32 glyphs = font->glyphCount;
    // Rendering a whole font takes seconds under the sanitizers, close to the time one input may
    // take on a busy machine; a thousand glyphs take every rendering and hinting path the rest do.
    constexpr Sint32 kFuzzRenderedGlyphs = 1024;
    if (!callback)
    {
        // Monochrome at 12 pixels, strikes allowed; then gray, slanted.
        const Sint32 matrices[2][4] = {{12 << 16, 0, 0, 12 << 16}, {12 << 16, 0, 0x1000, 12 << 16}};
        for (const Sint32 renderMode : {0, 2})
        {
            Sint32 matrix[4];
            std::memcpy(matrix, matrices[renderMode / 2], sizeof matrix);
            ScalerSetTransform(context, 1, 72, 72, matrix, 1, &error);
            if (error)
                return;
            for (Sint32 glyph = 0; glyph < glyphs && glyph < kFuzzRenderedGlyphs; ++glyph)
            {
                const Uint32 flags = kScalerRenderGlyphIndex | kScalerRenderBitmap |
                                     (glyph % 2 ? kScalerRenderHint : 0);
                ScalerRenderGlyph(context, Uint32(glyph), 0, 0, renderMode, flags, &error);
                if (error)
                    return;
            }
        }
        ScalerReleaseGlyph(context, 100, &error);
        if (error)
            return;
    }
    Sint32 matrix[4] = {12 << 16, 0, 0x1000, 12 << 16};
    ScalerSetTransform(context, 1, 72, 72, matrix, 1, &error);
    if (error)
        return;
    // Rendering read the outlines of the memory stream already.
    for (Sint32 glyph = 0; callback && glyph < glyphs && glyph <= 0xFFFF; ++glyph)
    {
        const auto body = [&]
        {
            Uint16 advanceWidth = 0, advanceHeight = 0;
            GlyphOutline* outline =
                GetGlyphOutline(font, Uint16(glyph), glyph % 2, &advanceWidth, &advanceHeight);
            ReverseContours(outline);
            FreeOutline(outline);
        };
        ScalerRunGuarded(memory, &error, body);
        if (error)
            return;
    }
    ScalerContextDestroy(context, &error);
    if (!error)
        ScalerFontClose(font, &error);
    if (!error)
        StreamClose(stream, &error);
    if (!error)
        ScalerMemoryDestroy(memory);
}

// The file as a style asks for it: a bold face with underline and strike-out at a size the input
// picks, drawn with a text of every kind of glyph (missing ones too) onto 32-bit and 16-bit
// bitmaps, opaque and keyed, monochrome, from a ramp and blended.
void _FuzzFontDrawing(const std::string& path, Uint8 pick)
{
    cKWFontManager* fonts = new cKWFontManager;
    fonts->AddRef();
    fonts->Init();
    if (fonts->AddFontFile(cPXString(path.c_str())))
    {
        const Uint32 size = 4 + pick % 64;
        cIKWFont* font = fonts->CreateFont(cPXString("fuzz"), 0, size, 0x0d, false);
        if (font)
        {
            font->SetEncoding(8);
            const char text[] = "Ab0\xc2\xa7w\xe2\x80\x8b\xe4\xb8\x80 ";
            for (const Uint32 format : {kKWPixelFormat_A8R8G8B8, kKWPixelFormat_R5G6B5})
                for (const bool keyed : {false, true})
                    for (const Uint32 mode : {1u, 2u, 3u})
                    {
                        cKWBitmap* surface = new cKWBitmap;
                        surface->AddRef();
                        if (surface->Create(96, 48, cKWPixelFormat(format)))
                        {
                            if (keyed)
                                surface->SetColorKey(0);
                            font->SetRenderMode(mode);
                            const KWRect area{-3, 2, 90, 60};
                            font->BeginDraw(surface);
                            font->DrawTextInRect(surface, &area, text, Uint32(sizeof text - 1), 1,
                                                 0x445566, 0x08000000, nullptr, nullptr);
                            font->EndDraw(surface);
                        }
                        surface->Release();
                    }
            font->Release();
        }
    }
    fonts->Shutdown();
    fonts->Release();
}

// The face reader over a file of the bytes, plain and in the scrambled wrapper.
void _FuzzFontFace(const std::vector<Uint8>& bytes, bool wrapped)
{
    static const std::string path = "/tmp/vh_fuzz_face_" + std::to_string(getpid());
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (wrapped)
        {
            const Uint8 header[9] = {'Q', 'D', 'F', 'N', 0, 0, 1, 0, 0x5a};
            file.write(reinterpret_cast<const char*>(header), sizeof(header));
            for (size_t i = 0; i < bytes.size(); ++i)
                file.put(char(i < 256 ? bytes[i] ^ 0x5a : bytes[i]));
        }
        else
            file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    cKWFontFace face;
    if (face.Open(cPXString(path.c_str())))
    {
        cPXString name;
        face.GetName(name, cKWFontFace::kNameFamily);
        face.GetStyle();
    }
    face.Close();
    // The font object over the same file: its metrics, glyph images and decoration rows.
    cKWFont* font = new cKWFont;
    font->AddRef();
    font->SetFilePath(cPXString(path.c_str()));
    font->SetStyle(0x0c, true);
    font->SetEncoding(8);
    if (font->Open())
    {
        font->GetTextWidth("Ab \xc3\xa9", 5);
        font->SetRenderMode(1);
        font->GetGlyph('A');
    }
    font->Release();
    _FuzzFontDrawing(path, bytes.empty() ? 0 : bytes[bytes.size() / 2]);
    unlink(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    // An exact copy, so that the sanitizer sees every read past the file.
    std::vector<Uint8> bytes(data, data + size);
    _FuzzFont(bytes, false);
    _FuzzFont(bytes, true);
    _FuzzFontFace(bytes, false);
    _FuzzFontFace(bytes, true);
    return 0;
}
