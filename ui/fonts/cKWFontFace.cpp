/*
 * Opens a font file through the scaler and answers for its names, style, glyph numbers and glyph
 * images. Open builds a chain in which each link needs the ones before it: memory record, stream,
 * font, context; Close takes it down in reverse. Queries work only while the context is not null.
 * A scaler error in a query ends in Forget, so a caller that makes several calls must check IsOpen
 * between them, and the face has to be opened again before further use.
 */
#include "ui/fonts/cKWFontFace.h"

#include "framework/KWLog.h"
#include "ui/fonts/KWGlyphNames.h"
#include "ui/fonts/scaler/SfntTables.h"
#include "util/PXText.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace
{

constexpr Uint16 kFontFaceEnglishUS = 0x409;

// Formats not listed give 0, which Open takes as a refusal of the file.
Uint32 FontFaceTypeOfFormat(Uint16 format)
{
    switch (format)
    {
    case 2:
        return 1;
    case 1:
        return 2;
    case 22:
        return 3;
    case 7:
        return 4;
    default:
        return 0;
    }
}

// The earlier of the style words' positions, or -1.
Sint32 FontFaceStyleWord(const cPXString& text)
{
    const Sint32 bold = text.Find("bold", 0, false);
    const Sint32 italic = text.Find("italic", 0, false);
    // A missing word is handled before std::min, which would pick -1 over a real position: in "Foo
    // Italic" bold is -1 and italic 4, and the answer is 4.
    if (bold < 0)
        return italic;
    return italic < 0 ? bold : std::min(bold, italic);
}

} // namespace

cKWFontFace::~cKWFontFace()
{
    Close();
    mNameGlyphs.clear();
}

// Only drops the pointers; freeing through them after an error would free twice. The file object,
// the face bytes and the face type stay until the next Close.
void cKWFontFace::Forget()
{
    mpContext = nullptr;
    mpFont = nullptr;
    mpStream = nullptr;
    mpMemory = nullptr;
}

bool cKWFontFace::Close()
{
    // One error variable runs through the whole teardown: once a step fails, the scaler calls
    // after it are skipped, as what they would free is gone.
    int error = 0;
    if (mpContext)
        ScalerContextDestroy(mpContext, &error);
    if (mpFont && !error)
        ScalerFontClose(mpFont, &error);
    if (mpStream && !error)
        StreamClose(mpStream, &error);
    // The callback stream holds a raw pointer to this file object, so the object may go only after
    // the stream is closed.
    mpFile.reset();
    if (mpMemory && !error)
        ScalerMemoryDestroy(mpMemory);
    Forget();
    mFaceData.clear();
    mRenderFlags = 0x0a;
    mFaceType = 0;
    return true;
}

bool cKWFontFace::Open(const cIKWString& given)
{
    Close();
    const cPXString path(given);
    int error = 0;
    mpMemory = ScalerMemoryCreate(&error);
    if (error)
    {
        Forget();
        return false;
    }
    // The scaler's streams count in 32 bits.
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path.c_str(), sizeError);
    // This return leaves the memory record in place but no context, so IsOpen is false and the
    // next Close frees the record.
    if (sizeError || size > 0xffffffffu)
        return false;
    mpFile = std::make_unique<cKWFontFileStream>(path);
    if (!mpFile->IsOpen())
        return false;
    mpStream = StreamOpenCallback(mpMemory, mpFile.get(), &cKWFontFileStream::ReadCallback,
                                  mpFile->PayloadLength(), &error);
    if (error)
    {
        Forget();
        return false;
    }
    const Uint16 format = ScalerDetectFormat(mpStream, &error);
    if (error)
    {
        Forget();
        return false;
    }
    mFaceType = FontFaceTypeOfFormat(format);
    if (mFaceType == 0)
        return false;
    // A face read whole is drawn from the bytes in memory, its outlines loaded straight from
    // them; Type 1 text that is not in segments stays on the callback stream.
    if (mpFile->ReadAll(mFaceData, 0xffffffffu))
    {
        Uint32 length = static_cast<Uint32>(mFaceData.size());
        int converting = 0;
        // The conversion works in place and reports its length, so the vector is cut to that
        // length before the stream takes its address. While the memory stream is open the vector
        // must not be resized or cleared, which is why Close clears it last.
        if (mFaceType != kFaceType1 ||
            (ScalerPfbToPfa(mFaceData.data(), &length, &converting) && !converting))
        {
            mFaceData.resize(length);
            ScalerStream* memoryStream =
                StreamOpenMemory(mpMemory, mFaceData.data(), length, &error);
            if (error)
            {
                Forget();
                return false;
            }
            // The callback stream has served to detect the format; from here on the font reads the
            // memory stream, and Close has just that one to close.
            StreamClose(mpStream, &error);
            mpStream = memoryStream;
            if (error)
            {
                Forget();
                return false;
            }
        }
        else
            mFaceData.clear();
    }
    mpFont = ScalerFontOpen(mpMemory, format, 0, mpStream, 0, nullptr, &error);
    if (error)
    {
        // The file looked like a font the scaler reads: a player who put it there learns why
        // text does not use it.
        KWLogError("Error: cKWFontFace::Open : The face \"%s\" cannot be drawn by the scaler "
                   "and is not used (%08x)\n",
                   path.ToChar(), Uint32(error));
        Forget();
        return false;
    }
    mpContext = ScalerContextCreate(mpMemory, mpFont, &error);
    if (error)
    {
        Forget();
        return false;
    }
    // In the OpenType tables platform 3 with encoding 1 is Unicode on Windows. FetchName relies on
    // 1 being the resting value.
    mpFont->wantedPlatform = 3;
    mpFont->wantedEncoding = 1;
    mpContext->expandTo255 = 1;
    // Close has reset the flags to 0x0a, so formats 2 and 7 end with 0x8a, and formats 1 and 22
    // with 0x0b.
    mRenderFlags |= (format == 2 || format == 7) ? 0x80 : 0x01;
    return true;
}

bool cKWFontFace::FetchName(Uint16 languageId, Uint16 nameId, bool anyEncoding)
{
    int error = 0;
    if (anyEncoding)
        mpFont->wantedEncoding = 0;
    ScalerGetFontName(mpContext, languageId, nameId, &error);
    if (error)
    {
        // The scaler has dropped the whole face.
        Forget();
        return false;
    }
    // Put back at once, whether or not a name was found, so that the next request starts from the
    // encoding Open chose.
    if (anyEncoding)
        mpFont->wantedEncoding = 1;
    return mpContext->name8 || mpContext->name16;
}

bool cKWFontFace::GetName(cIKWString& out, Uint32 nameId)
{
    out.FromChar("", 0);
    if (!IsOpen())
        return false;
    const Uint16 id = static_cast<Uint16>(nameId);
    // The wanted name is tried in US English and then with language 0, before the full name stands
    // in for it. A face with no subfamily but the full name "Foo Bold" thus still yields "Bold"
    // after the cut below.
    const std::pair<Uint16, Uint16> asks[] = {
        {kFontFaceEnglishUS, id}, {0, id}, {kFontFaceEnglishUS, kNameFull}, {0, kNameFull}};
    bool found = false;
    for (const auto& [language, name] : asks)
    {
        // Each request goes out with encoding 1 first, then 0. The first try can drop the face,
        // and FetchName uses mpFont unchecked, so IsOpen is tested before the second try and
        // before the next round.
        found = FetchName(language, name, false) || (IsOpen() && FetchName(language, name, true));
        if (found || !IsOpen())
            break;
    }
    if (!found)
        return false;
    cPXString text;
    if (mpContext->name16)
    {
        Uint32 units = 0;
        while (mpContext->name16[units])
            ++units;
        PXTextToUTF8(mpContext->name16, units, kPXEncodingUTF16, text);
    }
    else
        PXTextToUTF8(mpContext->name8, static_cast<Uint32>(std::strlen(mpContext->name8)), 1252,
                     text);

    if (nameId == kNameFamily || nameId == kNameSubfamily)
    {
        // With "Foo Sans Bold" the word is at 9: the family is cut to "Foo Sans " and trimmed to
        // "Foo Sans", the subfamily becomes "Bold". A family that is nothing but a style word ends
        // up empty, and the result is then false.
        const Sint32 word = FontFaceStyleWord(text);
        if (word >= 0 && nameId == kNameFamily)
            text.Truncate(static_cast<Uint32>(word));
        else if (word >= 0)
            text.Erase(0, word);
        std::string trimmed = text.str();
        const auto first = trimmed.find_first_not_of(" \t");
        const auto last = trimmed.find_last_not_of(" \t");
        text = first == std::string::npos ? std::string()
                                          : trimmed.substr(first, last - first + 1);
    }
    out.FromChar(text.c_str(), text.size());
    return !text.IsEmpty();
}

Uint32 cKWFontFace::GetStyle()
{
    if (!IsOpen())
        return 0;
    Uint32 style = 0;
    // A face without a head table is judged by its name alone. Bits are only added below, so the
    // name can't take back what macStyle says.
    if (mpFont->head)
    {
        if (mpFont->head->macStyle & 1)
            style |= 1;
        if (mpFont->head->macStyle & 2)
            style |= 2;
    }
    cPXString subfamily;
    GetName(subfamily, kNameSubfamily);
    subfamily.MakeLower();
    if (subfamily.Find("italic", 0, true) >= 0)
        style |= 2;
    if (subfamily.Find("bold", 0, true) >= 0)
        style |= 1;
    return style;
}

bool cKWFontFace::SetTransform(Sint32 matrix[4])
{
    if (!IsOpen())
        return false;
    int error = 0;
    ScalerSetTransform(mpContext, 1, 72, 72, matrix, 1, &error);
    if (error)
        Forget();
    return !error;
}

Uint16 cKWFontFace::CharToGlyph(Uint32 character)
{
    if (!IsOpen())
        return 0;
    int error = 0;
    const Uint16 glyph = ScalerCharToGlyph(mpContext, character, &error);
    if (error)
    {
        Forget();
        return 0;
    }
    return glyph;
}

bool cKWFontFace::HasGlyph(Uint32 character)
{
    if (!IsOpen())
        return false;
    int error = 0;
    const int has = ScalerHasGlyph(mpContext, character, 0, &error);
    if (error)
    {
        Forget();
        return false;
    }
    return has != 0;
}

Uint16 cKWFontFace::_GlyphOfName(const char* name)
{
    int error = 0;
    const Uint32 code = ScalerGlyphNameToCode(mpContext, name, &error);
    if (error)
    {
        Forget();
        return 0;
    }
    return code ? CharToGlyph(code) : 0;
}

Uint16 cKWFontFace::GlyphByName(Uint16 character)
{
    const auto known = mNameGlyphs.find(character);
    if (known != mNameGlyphs.end())
        return known->second;
    if (!IsOpen())
        return 0;
    Uint16 glyph = 0;
    // A character without a listed name goes straight to the "uniXXXX" form. The first lookup may
    // also have dropped the face, hence the IsOpen test before the second.
    if (const char* name = KWGlyphNameOf(character))
        glyph = _GlyphOfName(name);
    if (glyph == 0 && IsOpen())
    {
        // Seven characters and the terminator: 0x20AC gives "uni20AC". A 16-bit character never
        // needs more than four digits.
        char name[8];
        std::snprintf(name, sizeof(name), "uni%04X", character);
        glyph = _GlyphOfName(name);
    }
    // Only hits are remembered; a character without a glyph is looked up anew on each call.
    if (glyph != 0)
        mNameGlyphs[character] = glyph;
    return glyph;
}

bool cKWFontFace::RenderGlyph(Uint16 glyph, Sint32 mode)
{
    if (!IsOpen())
        return false;
    int error = 0;
    ScalerRenderGlyph(mpContext, glyph, 0, 0, mode, mRenderFlags, &error);
    if (error)
        Forget();
    return !error;
}

void cKWFontFace::ReleaseGlyph()
{
    if (!IsOpen())
        return;
    int error = 0;
    ScalerReleaseGlyph(mpContext, 1, &error);
    if (error)
        Forget();
}
