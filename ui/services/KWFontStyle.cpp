#include "ui/services/KWFontStyle.h"

#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/cIKWFontManager.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/layout/KWLayoutServices.h"
#include "util/PXFields.h"
#include "util/PXNumbers.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace
{

constexpr Uint32 kFontStyleFields = 4;
constexpr Uint32 kFontStyleItems = 12;

// A setting's float, unless the text is empty or names or gives no finite number. The value
// is lower case already.
void _StyleFloat(const cPXString& value, float& out)
{
    if (value.IsEmpty())
        return;
    cPXString number(value);
    number.Trim();
    const char* text = number.ToChar();
    if (*text == '+' || *text == '-')
        ++text;
    if (std::strncmp(text, "nan", 3) == 0 || std::strncmp(text, "inf", 3) == 0)
        return;
    const double read = PXAtof(value.ToChar());
    if (std::isfinite(read) && std::isfinite(static_cast<float>(read)))
        out = static_cast<float>(read);
}

void _StyleInteger(const cPXString& value, Sint32& out)
{
    if (!value.IsEmpty())
        out = static_cast<Sint32>(PXStrToInt64(value.ToChar()));
}

// "r,g,b" with missing or empty components 0; each held to a byte.
Uint32 _StyleColor(const cPXString& value)
{
    cPXString parts[3];
    Uint32 count = 3;
    PXSplitQuotedFields(value.ToChar(), value.Strlen(), ',', parts, count);
    Uint8 rgb[3] = {};
    for (Uint32 i = 0; i < count; ++i)
        rgb[i] = static_cast<Uint8>(std::clamp<Sint64>(PXStrToInt64(parts[i].ToChar()), 0, 255));
    return KWLayoutColorFromRGB(rgb[0], rgb[1], rgb[2]);
}

void _ApplyStyleItem(const cPXString& item, sKWFontStyle& style)
{
    cPXString name(item);
    cPXString value;
    const Sint32 equals = item.Find('=');
    if (equals > 0)
    {
        name = item.Left(static_cast<Uint32>(equals));
        value = item.Mid(static_cast<Uint32>(equals) + 1);
    }
    name.MakeLower();
    value.MakeLower();
    const auto is = [&name](const char* word) { return name.IsEqual(word); };
    if (is("bold"))
        style.styleFlags |= kKWFontStyleBold;
    else if (is("italic"))
        style.styleFlags |= kKWFontStyleItalic;
    else if (is("under") || is("underline"))
        style.styleFlags |= kKWFontStyleUnderline;
    else if (is("strike") || is("strikethrough"))
        style.styleFlags |= kKWFontStyleStrikeOut;
    else if (is("shadow"))
        style.styleFlags |= kKWFontStyleShadow;
    else if (is("aa"))
    {
        if (value.IsEqual("none"))
            style.antialiasMode = 1;
        else if (value.IsEqual("color"))
            style.antialiasMode = 2;
        else if (value.IsEqual("bg") || value.IsEqual("background"))
            style.antialiasMode = 3;
    }
    else if (is("color") || is("bgcolor"))
    {
        (is("color") ? style.textColor : style.backColor) = _StyleColor(value);
        style.colorsGiven = true;
    }
    else if (is("gamma"))
        _StyleFloat(value, style.gamma);
    else if (is("sharpness"))
        _StyleFloat(value, style.sharpness);
    else if (is("xscale"))
        _StyleFloat(value, style.xScale);
    else if (is("yscale"))
        _StyleFloat(value, style.yScale);
    else if (is("xadvancescale"))
        _StyleFloat(value, style.xAdvanceScale);
    else if (is("linespacing"))
        _StyleInteger(value, style.lineSpacing);
    else if (is("charspacing"))
        _StyleInteger(value, style.charSpacing);
}

} // namespace

void KWParseFontStyle(const char* text, Uint32 length, sKWFontStyle& out)
{
    out = sKWFontStyle();
    cPXString fields[kFontStyleFields];
    Uint32 count = kFontStyleFields;
    // Fields and items beyond the room are ignored.
    PXSplitQuotedFields(text, length, ',', fields, count);
    out.face = fields[0];
    out.size = fields[1].IsEmpty() ? 0 : PXStrToUint32(fields[1].ToChar());
    cPXString items[kFontStyleItems];
    Uint32 itemCount = kFontStyleItems;
    if (!fields[2].IsEmpty())
        PXSplitQuotedFields(fields[2].ToChar(), fields[2].Strlen(), '|', items, itemCount);
    else
        itemCount = 0;
    for (Uint32 i = 0; i < itemCount; ++i)
        _ApplyStyleItem(items[i], out);
    out.fontId = fields[3].IsEmpty() ? 0 : PXHexToUint32(fields[3].ToChar());
}

namespace
{

// Step of the colours: a style without any gives black text and the background of no colour.
void _ApplyStyleColors(const sKWFontStyle& style, cIKWFont& font)
{
    if (style.colorsGiven)
        font.SetColor(style.textColor, style.backColor);
    else
        font.SetColor(KWLayoutColorFromRGB(0, 0, 0), kKWFontStyleNoBackground);
}

// A style that sets anything of its own on the font: a shared font would carry that to every
// other style and caller of the same face, size and flags, and the last style to set it wins.
bool _HasOwnSettings(const sKWFontStyle& style)
{
    return style.antialiasMode != 0 || style.colorsGiven || style.gamma != 0.0f ||
           style.sharpness != 0.0f || style.xScale != 1.0f || style.yScale != 1.0f ||
           style.charSpacing != 0 || style.lineSpacing != 0 || style.xAdvanceScale != 1.0f;
}

// The sizes a style is drawn at: below them text cannot be read, above them every glyph is a
// bitmap of megabytes and no window holds a line.
constexpr Uint32 kFontStyleSmallestSize = 6;
constexpr Uint32 kFontStyleLargestSize = 72;
// A style without a size takes the default style's, or this one before there is a default.
constexpr Uint32 kFontStyleDefaultSize = 12;
// The font manager's default proportional face, for a style whose faces are missing while
// there is no default style yet; the data set's aliases name the family it ships for it.
constexpr const char* kFontStyleDefaultFace = "arial";
constexpr Uint32 kFontStyleMaxNames = 32;

// Whether the style text has been warned about for the reason: each is warned about once.
bool _WarnedBefore(const cPXString& text, const char* reason)
{
    static std::set<std::string> warned;
    return !warned.insert(std::string(reason) + ":" + text.ToChar()).second;
}

// Whether the font is of a family that the face list names, or that stands for one of its
// names: the manager gives some face for any request, named or not.
bool _FontOfTheList(cIKWFontManager& fonts, cIKWFont& font, const cPXString& faceList)
{
    cPXString names[kFontStyleMaxNames];
    Uint32 count = kFontStyleMaxNames;
    PXSplitQuotedFields(faceList.ToChar(), faceList.Strlen(), ',', names, count);
    cPXString family;
    font.GetFamilyName(family);
    cPXString aliases[kFontStyleMaxNames];
    cIKWString* out[kFontStyleMaxNames];
    for (Uint32 i = 0; i < kFontStyleMaxNames; ++i)
        out[i] = &aliases[i];
    const Uint32 aliasCount = fonts.GetAliases(family, out, kFontStyleMaxNames);
    for (Uint32 i = 0; i < count; ++i)
    {
        if (names[i].IsEmpty())
            continue;
        if (names[i].IsEqual(family, false))
            return true;
        for (Uint32 a = 0; a < aliasCount; ++a)
            if (names[i].IsEqual(aliases[a], false))
                return true;
    }
    return false;
}

// The default style's font, once the builder has it.
cIKWFont* _DefaultStyleFont()
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return builder ? builder->GetFontStyle(kKWFontStyleDefault) : nullptr;
}

// The style's size held to the sizes text is drawn at.
Uint32 _StyleSize(const cPXString& text, Uint32 size)
{
    Uint32 bounded = std::clamp(size, kFontStyleSmallestSize, kFontStyleLargestSize);
    if (size == 0)
    {
        cIKWFont* fallback = _DefaultStyleFont();
        bounded = fallback ? fallback->GetSize() : kFontStyleDefaultSize;
    }
    if (bounded != size && !_WarnedBefore(text, "size"))
        KWLogWarning("Warning: CreateFontFromStyle : The font style \"%s\" asks for size %u; it "
                     "is drawn at %u\n",
                     text.ToChar(), size, bounded);
    return bounded;
}

} // namespace

cIKWFont* CreateFontFromStyle(const cIKWString& style, Uint32* fontId)
{
    cKWRefPtr<cIKWFontManager> fonts;
    if (!KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
        return nullptr;
    const cPXString text(style);
    sKWFontStyle parsed;
    KWParseFontStyle(text.ToChar(), text.Strlen(), parsed);
    if (fontId)
        *fontId = parsed.fontId;
    const Uint32 size = _StyleSize(text, parsed.size);
    const bool share = !_HasOwnSettings(parsed);
    cIKWFont* font = fonts->CreateFont(parsed.face, 0, size, parsed.styleFlags, share);
    if (font && !_FontOfTheList(*fonts, *font, parsed.face))
    {
        // Another face than the default style's would be whichever comes first.
        cPXString fallback(kFontStyleDefaultFace);
        if (cIKWFont* standard = _DefaultStyleFont())
            standard->GetFamilyName(fallback);
        if (!_WarnedBefore(text, "face"))
            KWLogWarning("Warning: CreateFontFromStyle : The font style \"%s\" names no face "
                         "there is; it is drawn in %s\n",
                         text.ToChar(), fallback.ToChar());
        font->Release();
        font = fonts->CreateFont(fallback, 0, size, parsed.styleFlags, share);
    }
    if (!font || !KWGetCachedWindowBuilder())
        return font;
    if (parsed.antialiasMode != 0)
        font->SetRenderMode(parsed.antialiasMode);
    _ApplyStyleColors(parsed, *font);
    if (parsed.gamma != 0.0f)
        font->SetGamma(parsed.gamma);
    if (parsed.sharpness != 0.0f)
        font->SetContrast(parsed.sharpness);
    if (parsed.xScale != 1.0f || parsed.yScale != 1.0f)
        font->SetScale(parsed.xScale, parsed.yScale);
    if (parsed.charSpacing != 0 || parsed.lineSpacing != 0)
        font->SetSpacing(parsed.charSpacing, parsed.lineSpacing);
    if (parsed.xAdvanceScale != 1.0f)
        font->SetAdvanceScale(parsed.xAdvanceScale);
    return font;
}

Uint32 ApplyFontStyleColors(const cIKWString& style)
{
    const cPXString text(style);
    sKWFontStyle parsed;
    KWParseFontStyle(text.ToChar(), text.Strlen(), parsed);
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWFont* font = builder ? builder->GetFontStyle(parsed.fontId) : nullptr;
    if (!font || !KWGetCachedGraphicSystem())
        return 0;
    _ApplyStyleColors(parsed, *font);
    return parsed.fontId;
}
