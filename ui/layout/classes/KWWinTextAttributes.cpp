#include "ui/layout/classes/KWWinTextAttributes.h"

#include "ui/controls/cIKWWinText.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

constexpr Uint32 kTextAttrWrapped = 0x300;
constexpr Uint32 kTextAttrOpaque = 0x301;
constexpr Uint32 kTextAttrAutoFit = 0x304;
constexpr Uint32 kTextAttrTextOffsets = 0x305;
// The alignment the base window's word "center" stands for.
constexpr Uint32 kTextAlignCenter = 4;

// The alignments' words, by value.
const char* const kTextAlignWords[] = {"lefttop",   "leftcenter",  "leftbottom",
                                       "centertop", "center",      "centerbottom",
                                       "righttop",  "rightcenter", "rightbottom"};

const KWWinWord kTextWords[] = {
    {"wrapped", kTextAttrWrapped},
    {"opaque", kTextAttrOpaque},
    // Registered, but read and written by no one.
    {"defcolor", 0x302},
    {"dbgdrawarea", 0x303},
    {"autofit", kTextAttrAutoFit},
    {"lefttop", 0},
    {"leftcenter", 1},
    {"leftbottom", 2},
    {"centertop", 3},
    // The base window's "center" comes first, so the word reads as its number.
    {"center", kTextAlignCenter},
    {"centerbottom", 5},
    {"righttop", 6},
    {"rightcenter", 7},
    {"rightbottom", 8},
    {"textoffsets", kTextAttrTextOffsets},
};

void _TextFlagAttr(cIKWWinText* text, const KWWinAttrList& attributes, Uint32 id, Uint32 mask)
{
    Uint32 value = 0;
    if (GetAttrUint32(attributes, id, value))
        text->SetFlag(mask, value != 0);
}

// At the end of both passes: "autofit" counts by its presence, whatever its value.
void _TextAutoFit(cIKWWin* window, cIKWWinText* text, const KWWinAttrList& attributes)
{
    const bool autoFit = HasAttr(attributes, kTextAttrAutoFit);
    KWWinKeepAutoFit(window, autoFit);
    if (autoFit)
        text->AutoFit(false, false);
}

void _ReadTextFirstPass(cIKWWin* window, cIKWWinText* text, const KWWinAttrList& attributes)
{
    _TextFlagAttr(text, attributes, kKWWinAttrNotify, kKWWinTextFlagNotify);
    _TextFlagAttr(text, attributes, kTextAttrWrapped, kKWWinTextFlagWrapped);
    Uint32 opaque = 0;
    if (GetAttrUint32(attributes, kTextAttrOpaque, opaque))
    {
        text->SetFlag(kKWWinTextFlagOpaque, opaque != 0);
        if (opaque == 0)
            window->SetFlag(kKWWinFlagPixelBufferTransparent, true);
    }
    Uint32 fontId = 0;
    if (KWWinReadFontAttr(window, attributes, fontId) == eKWWinFontAttr::kId)
        text->SetFont(fontId);
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    if (GetAttrColor(attributes, kKWWinAttrForeColor, red, green, blue))
        text->SetColorNative(0, KWLayoutColorFromRGB(red, green, blue));
    if (GetAttrColor(attributes, kKWWinAttrBkgColor, red, green, blue))
        text->SetColorNative(1, KWLayoutColorFromRGB(red, green, blue));
    // Without gutters of its own a scripted text has none, unlike a new control.
    Sint32 x = 0;
    Sint32 y = 0;
    if (GetAttrPoint(attributes, kKWWinAttrGutters, x, y))
        text->SetGutters(static_cast<Sint8>(x), static_cast<Sint8>(y));
    else
        text->SetGutters(0, 0);
    if (GetAttrPoint(attributes, kTextAttrTextOffsets, x, y))
        text->SetTextOffsets(static_cast<Sint8>(x), static_cast<Sint8>(y));
    _TextAutoFit(window, text, attributes);
}

void _ReadTextSecondPass(cIKWWin* window, cIKWWinText* text, const KWWinAttrList& attributes)
{
    Uint32 align = 0;
    if (GetAttrUint32(attributes, kKWWinAttrAlign, align))
        text->SetAlignment(align == kKWWinWordCenter ? kTextAlignCenter : align);
    _TextAutoFit(window, text, attributes);
}

void _WriteTextColor(cIKWWinText* text, cPXString& out, const char* name, Uint32 index)
{
    Uint32 native = 0;
    if (text->GetColorNative(index, native))
        KWWinWriteColorAttr(out, name, native);
}

} // namespace

void RegisterKWWinText(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinText", kKWWinTextCID, kKWWinTextIID, ReadKWWinTextAttrs,
                       kTextWords, std::size(kTextWords));
}

void ReadKWWinTextAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinText>(window, kKWWinTextIID, attributes, firstPass,
                                    _ReadTextFirstPass, _ReadTextSecondPass);
}

void WriteKWWinTextAttrs(cIKWWinText* text, cPXString& out)
{
    Uint32 fontId = 0;
    cPXString fontText;
    if (text->GetFont(fontId) && FormatFontId(fontText, fontId))
        WriteAttrWord(out, "font", fontText.ToChar());
    Uint32 align = 0;
    if (text->GetAlignment(align))
    {
        if (align < std::size(kTextAlignWords))
            WriteAttrWord(out, "align", kTextAlignWords[align]);
        else
            WriteAttrHex(out, "align", align);
    }
    WriteAttrBool(out, "notify", text->GetFlag(kKWWinTextFlagNotify));
    WriteAttrBool(out, "wrapped", text->GetFlag(kKWWinTextFlagWrapped));
    WriteAttrBool(out, "opaque", text->GetFlag(kKWWinTextFlagOpaque));
    _WriteTextColor(text, out, "forecolor", 0);
    _WriteTextColor(text, out, "bkgcolor", 1);
    Sint8 x = 0;
    Sint8 y = 0;
    text->GetGutters(x, y);
    WriteAttrPoint(out, "gutters", x, y);
    text->GetTextOffsets(x, y);
    WriteAttrPoint(out, "textoffsets", x, y);
    KWWinWriteAutoFit(text->GetWindow(), out);
}
