/*
 * Renders reference glyphs through FreeType, measures how far a drawn glyph strays from them, and
 * builds the service framework that the text tests run in. Drawn pixels become coverage through
 * InkOf, FreeType's bitmaps become coverage in Glyph, and CompareGlyph sets the two against each
 * other on one pixel grid. SetUp publishes the framework and class lookup globally, then brings up
 * graphics, windows, builder, fonts and layout, and fills the style list from the ini file.
 * TearDown takes this apart with the global pointers cleared last.
 */
#include "tests/ui/StyledTextSupport.h"

#include "ui/controls/KWWinListBox.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/services/KWFontStyle.h"
#include "util/PXFields.h"
#include "util/cPXIniFile.h"

#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H

#include <algorithm>

sGlyphComparison CompareGlyph(const sCoverage& own, const sCoverage& reference)
{
    sGlyphComparison result;
    // The box starts inside out, so if neither glyph has ink, as for a space, right stays below
    // left and the result keeps zero pixels, which Share() reads as 0.
    Sint32 left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    const auto grow = [&](const sCoverage& coverage)
    {
        for (Sint32 y = coverage.top; y < coverage.top + coverage.height; ++y)
            for (Sint32 x = coverage.left; x < coverage.left + coverage.width; ++x)
                if (coverage.At(x, y) != 0)
                {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    // Right and bottom are exclusive, hence the + 1.
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
    };
    grow(own);
    grow(reference);
    if (right <= left)
        return result;
    const auto mark = [](Uint8 c) {
        return c > 191 ? '#' : c > 127 ? '+' : c > 63 ? '.' : c ? ',' : ' ';
    };
    for (Sint32 y = top; y < bottom; ++y)
    {
        std::string ownRow, referenceRow;
        for (Sint32 x = left; x < right; ++x)
        {
            // At() gives 0 outside a coverage's own box, so glyphs of different size or position
            // can be read over the joint box.
            const Uint8 a = own.At(x, y), b = reference.At(x, y);
            // Values of 128 and 63 count as a difference; 128 and 64 do not, nor do 127 and 0.
            result.differing +=
                (a >= kDarkFrom && b < kLightBelow) || (b >= kDarkFrom && a < kLightBelow);
            ++result.pixels;
            ownRow += mark(a);
            referenceRow += mark(b);
        }
        result.picture += "  |" + ownRow + "|   |" + referenceRow + "|\n";
    }
    return result;
}

cFreeTypeReference::cFreeTypeReference()
{
    if (FT_Init_FreeType(&mLibrary) != 0)
    {
        mLibrary = nullptr;
        return;
    }
    // The property belongs to the library's TrueType driver, so it is set here, before Glyph opens
    // a face.
    FT_UInt version = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(mLibrary, "truetype", "interpreter-version", &version);
}

cFreeTypeReference::~cFreeTypeReference()
{
    // Faces go before the library, since FT_Done_FreeType destroys the faces still open and their
    // handles would dangle. A path that failed to open leaves a null entry, which FT_Done_Face
    // merely rejects.
    for (auto& [path, face] : mFaces)
        FT_Done_Face(face);
    if (mLibrary)
        FT_Done_FreeType(mLibrary);
}

sCoverage cFreeTypeReference::Glyph(const std::string& path, Uint32 size, Uint32 character,
                                    bool embolden, Sint32 x, Sint32 baseline, Sint32* advance)
{
    sCoverage coverage;
    if (!mLibrary)
        return coverage;
    // A reference into the map, so a newly opened face is cached by its path. After a failure the
    // entry is null and the next call tries again.
    FT_Face& face = mFaces[path];
    if (!face && FT_New_Face(mLibrary, path.c_str(), 0, &face) != 0)
    {
        face = nullptr;
        return coverage;
    }
    // The cached face is shared by all sizes, so the size is set on every call. A character the
    // face lacks has index 0 and loads the face's missing-glyph shape.
    if (FT_Set_Pixel_Sizes(face, 0, size) != 0 ||
        FT_Load_Glyph(face, FT_Get_Char_Index(face, character),
                      FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) != 0)
        return coverage;
    // Must come between loading and rendering: it thickens the outline that is then rasterised,
    // and widens the advance read below.
    if (embolden)
        FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return coverage;
    const FT_Bitmap& image = face->glyph->bitmap;
    coverage.left = x + face->glyph->bitmap_left;
    // FreeType counts bitmap_top upwards from the baseline while y grows downwards here: baseline
    // 20 and bitmap_top 9 give top 11.
    coverage.top = baseline - face->glyph->bitmap_top;
    coverage.width = Sint32(image.width);
    coverage.height = Sint32(image.rows);
    // Rows in FreeType's buffer are pitch bytes apart, which may exceed the width; the copy is
    // packed, as At() indexes it.
    for (Sint32 row = 0; row < coverage.height; ++row)
        for (Sint32 column = 0; column < coverage.width; ++column)
            coverage.values.push_back(image.buffer[row * image.pitch + column]);
    // The advance is in 26.6 fixed point: 384 becomes 6 pixels. The early returns above leave the
    // caller's value untouched.
    if (advance)
        *advance = Sint32(face->glyph->advance.x >> 6);
    return coverage;
}

namespace
{

struct sStyleReading
{
    cKWWinBuilder* builder;
    std::vector<sStyledFont>* styles;
};

} // namespace

void cStyledTextWorld::SetUp()
{
    KWSetFrameWork(&frameWork);
    KWSetCOM(&com);
    // The controls the real registry has besides those of the layout tests.
    static cKWCOMDirector fields;
    // Static like the director itself, so the classes are registered once per process however many
    // tests run SetUp.
    static const bool registered = fields.RegisterClass(kKWWinTextEditCID, KWWinTextEdit::Create) &&
                                   fields.RegisterClass(kKWWinListBoxCID, KWWinListBox::Create);
    ASSERT_TRUE(registered);
    com.other = [](Uint32 classId, Uint32 iid, void** out)
    {
        return fields.GetClassObject(classId, iid, out) ||
               RealControlDirector().GetClassObject(classId, iid, out) ||
               KWGetFontDirector()->GetClassObject(classId, iid, out) ||
               KWGetCOMDirector()->GetClassObject(classId, iid, out);
    };
    KWGetCOMDirector()->AddDirector(KWGetMarkupCOMDirector());
    KWGetCOMDirector()->AddDirector(KWGetWinLayoutCOMDirector());
    system->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
    frameWork.AddSystemService(system.get());
    frameWork.AddSystemService(graphics.get());
    graphics->Init();
    ASSERT_TRUE(graphics->CreateContextBitmap(system->screen.AsOutParam(), kScreenWidth,
                                              kScreenHeight, kKWPixelFormat_X8R8G8B8));
    manager->Init();
    frameWork.AddSystemService(manager.get());
    manager->GetMainWindow()->SetArea(0, 0, kScreenWidth, kScreenHeight);
    frameWork.AddSystemService(builder.get());
    builder->Init();

    // The font service as the application sets it up.
    fonts->AddRef();
    frameWork.AddSystemService(static_cast<cIKWSystemService*>(fonts));
    ASSERT_TRUE(fonts->Init());
    fonts->SetDefaultRenderMode(3);
    cKWRefPtr<cIKWGlyphRenderer> renderer;
    ASSERT_TRUE(com.GetClassObject(kKWTextRendererCID, kKWIIDGlyphRenderer, renderer.AsPPVoid()));
    fonts->SetGlyphRenderer(renderer.get());
    ASSERT_GT(fonts->AddFontFolder(cPXString(kStyledTextFaces)), 0u);
    cPXIniFile ini(cPXString(VH_SOURCE_DIR "/data/loose/FontStyle.ini"));
    ini.ForEachEntry(
        cPXString("Font Aliases"),
        [](const cPXString& replacement, const cPXString& names, void* context)
        {
            cPXString split[32];
            // Holds the array's capacity going in and the number of fields to read coming out.
            Uint32 count = 32;
            PXSplitQuotedFields(names.ToChar(), names.Strlen(), ',', split, count);
            for (Uint32 i = 0; i < count; ++i)
                if (!split[i].IsEmpty())
                    static_cast<cKWFontManager*>(context)->AddAlias(replacement, split[i]);
        },
        fonts);
    // Styles are read after the aliases, so a style can name its face by an alias.
    sStyleReading reading{builder.get(), &styles};
    ini.ForEachEntry(
        cPXString("Font Styles"),
        [](const cPXString& name, const cPXString& value, void* context)
        {
            const sStyleReading& reading = *static_cast<sStyleReading*>(context);
            sStyledFont style;
            style.name = name.ToChar();
            style.value = value.ToChar();
            sKWFontStyle parsed;
            // Parsed here just for the bold flag; the font is made from the raw text below.
            KWParseFontStyle(value.ToChar(), value.Strlen(), parsed);
            style.bold = (parsed.styleFlags & kKWFontStyleBold) != 0;
            style.font.Attach(CreateFontFromStyle(value, &style.id));
            if (style.font)
            {
                reading.builder->SetFontStyle(style.id, style.font.get());
                cKWRefPtr<cIKWString> copy(cPXString::Create());
                copy->Copy(name);
                reading.builder->SetName(style.id, copy.get());
            }
            // A style that yields no font is kept with a null one, so a test can report it by
            // name.
            reading.styles->push_back(style);
        },
        &reading);
    ASSERT_FALSE(styles.empty()) << "no styles in the data set's FontStyle.ini";
    frameWork.AddSystemService(layout.get());
    layout->Init();
    layout->SetParentWindow(manager->GetMainWindow());
}

void cStyledTextWorld::TearDown()
{
    layout->Shutdown();
    frameWork.RemoveSystemService(layout.get());
    // Drops the list's font references while the font manager still exists.
    styles.clear();
    frameWork.RemoveSystemService(builder.get());
    builder->Shutdown();
    frameWork.RemoveSystemService(static_cast<cIKWSystemService*>(fonts));
    fonts->Shutdown();
    // Gives back the reference SetUp took; fonts is a raw pointer, unlike the other services.
    fonts->Release();
    manager->Shutdown();
    frameWork.RemoveSystemService(manager.get());
    graphics->Shutdown();
    frameWork.RemoveSystemService(graphics.get());
    frameWork.RemoveSystemService(system.get());
    // The globals point at members of this fixture and would dangle once it is destroyed.
    KWSetCOM(nullptr);
    KWSetFrameWork(nullptr);
}

// Projects the pixel's offset from the paper onto the ink's offset, summed over the three colour
// channels; the top byte is ignored. With white paper and black ink, 0x808080 gives 97155 * 255 /
// 195075 = 127. Colours beyond either end are clamped, and equal paper and ink give 0 instead of a
// division by zero.
Uint32 InkOf(Uint32 pixel, Uint32 paper, Uint32 ink)
{
    Sint64 along = 0, length = 0;
    for (Uint32 shift = 0; shift < 24; shift += 8)
    {
        const Sint64 p = Sint64(pixel >> shift & 0xff) - Sint64(paper >> shift & 0xff);
        const Sint64 i = Sint64(ink >> shift & 0xff) - Sint64(paper >> shift & 0xff);
        along += p * i;
        length += i * i;
    }
    return length == 0 ? 0 : Uint32(std::clamp<Sint64>(along * 255 / length, 0, 255));
}

// The first style of that name wins. The pointer is borrowed from the list, so it must not be used
// after TearDown unless the caller holds its own reference; it is also null for a style that gave
// no font.
cIKWFont* cStyledTextWorld::Style(const std::string& name) const
{
    for (const sStyledFont& style : styles)
        if (style.name == name)
            return style.font.get();
    return nullptr;
}
