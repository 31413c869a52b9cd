#include "ui/layout/classes/KWWinSpinnerAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstddef>
#include <iterator>

namespace
{

constexpr Uint32 kSpinAttrDigits = 0x1000;
constexpr Uint32 kSpinAttrAutoNumber = 0x1001;
constexpr Uint32 kSpinAttrAutoNumberComma = 0x1002;
constexpr Uint32 kSpinAttrAutoNumberCurrency = 0x1003;
constexpr Uint32 kSpinAttrMinMax = 0x1004;
constexpr Uint32 kSpinAttrStepSize = 0x1005;
constexpr Uint32 kSpinAttrColorOutline = 0x1006;
// Left, top, right and bottom follow in order.
constexpr Uint32 kSpinAttrColorOutlineLeft = 0x1007;

const KWWinWord kSpinnerWords[] = {
    {"digits", kSpinAttrDigits},
    {"autonumber", kSpinAttrAutoNumber},
    {"autonumbercomma", kSpinAttrAutoNumberComma},
    {"autonumbercurrency", kSpinAttrAutoNumberCurrency},
    {"minmax", kSpinAttrMinMax},
    {"stepsize", kSpinAttrStepSize},
    {"coloroutline", kSpinAttrColorOutline},
    {"coloroutlinel", kSpinAttrColorOutlineLeft},
    {"coloroutlinet", kSpinAttrColorOutlineLeft + 1},
    {"coloroutliner", kSpinAttrColorOutlineLeft + 2},
    {"coloroutlineb", kSpinAttrColorOutlineLeft + 3},
};

// The style flags in the order they are read and written; the currency form comes after the
// grouping, so it stays when both are asked for.
struct sSpinStyleAttr
{
    Uint32 id;
    const char* name;
    Uint32 mask;
};
const sSpinStyleAttr kSpinnerStyles[] = {
    {kKWWinAttrOutline, "outline", kKWWinSpinnerStyleOutline},
    {kKWWinAttrFill, "fill", kKWWinSpinnerStyleFill},
    {kSpinAttrAutoNumber, "autonumber", kKWWinSpinnerStyleAutoNumber},
    {kSpinAttrAutoNumberComma, "autonumbercomma", kKWWinSpinnerStyleComma},
    {kSpinAttrAutoNumberCurrency, "autonumbercurrency", kKWWinSpinnerStyleCurrency},
};

// The text colours in the order they are read and written; hilited is index 1 and disabled 2.
struct sSpinColorAttr
{
    Uint32 id;
    const char* name;
    Uint32 index;
};
const sSpinColorAttr kSpinnerTextColors[] = {
    {kKWWinAttrColorFontNormal, "colorfontnormal", 0},
    {kKWWinAttrColorFontNormal + 1, "colorfontdisabled", 2},
    {kKWWinAttrColorFontNormal + 2, "colorfonthilited", 1},
};

const char* const kSpinnerOutlineNames[] = {"coloroutlinel", "coloroutlinet", "coloroutliner",
                                            "coloroutlineb"};

// Digits placements and alignments by their words, the number being the position in the table.
const Uint32 kSpinnerDigitWords[] = {0, kKWWinWordLeft, kKWWinWordRight};
const char* const kSpinnerDigitNames[] = {"no", "left", "right"};
const Uint32 kSpinnerAlignWords[] = {kKWWinWordLeft, kKWWinWordCenter, kKWWinWordRight};
const char* const kSpinnerAlignNames[] = {"left", "center", "right"};

template <std::size_t N>
bool _SpinWordNumber(const KWWinAttrList& attributes, Uint32 id, const Uint32 (&words)[N],
                     Uint32& number)
{
    Uint32 word = 0;
    if (!GetAttrUint32(attributes, id, word))
        return false;
    for (Uint32 index = 0; index < N; ++index)
    {
        if (words[index] == word)
        {
            number = index;
            return true;
        }
    }
    return false;
}

void _ReadSpinnerImage(cIKWWin* window, cIKWWinSpinner* spinner, const KWWinAttrList& attributes)
{
    Uint32 group = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    if (!KWWinReadImageAttr(attributes, group, instance, image))
        return;
    if (image)
        spinner->SetImage(image.get(), nullptr);
    KeepKeyProperty(window, kKWWinPropertySpinnerImageKey,
                    cKWPersistResourceKey(kKWWinImageResourceType, group, instance));
    KeepPairProperty(window, 0, group, instance);
}

// Sides that no attribute names get the display colour 0.
void _ReadSpinnerOutline(cIKWWinSpinner* spinner, const KWWinAttrList& attributes)
{
    Uint32 sides[4] = {};
    Uint32 color = 0;
    bool any = false;
    if (KWWinReadColorAttr(attributes, kSpinAttrColorOutline, color))
    {
        sides[0] = sides[1] = sides[2] = sides[3] = color;
        any = true;
    }
    for (Uint32 side = 0; side < 4; ++side)
    {
        if (KWWinReadColorAttr(attributes, kSpinAttrColorOutlineLeft + side, sides[side]))
            any = true;
    }
    if (any)
        spinner->SetOutlineColors(sides[0], sides[1], sides[2], sides[3]);
}

void _ReadSpinnerFirstPass(cIKWWin* window, cIKWWinSpinner* spinner,
                           const KWWinAttrList& attributes)
{
    Uint32 number = 0;
    if (_SpinWordNumber(attributes, kSpinAttrDigits, kSpinnerDigitWords, number))
        spinner->SetDigits(Sint32(number));
    for (const sSpinStyleAttr& style : kSpinnerStyles)
    {
        Uint32 value = 0;
        if (GetAttrUint32(attributes, style.id, value))
            spinner->SetStyleFlag(style.mask, value != 0);
    }
    Uint32 fontId = 0;
    switch (KWWinReadFontAttr(window, attributes, fontId))
    {
        case eKWWinFontAttr::kId:
            spinner->SetFontStyle(KWLayoutFontForId(fontId));
            break;
        case eKWWinFontAttr::kNone:
            spinner->SetFontStyle(KWLayoutFontForId(KWLayoutFontIdForName(kKWWinDefaultFontName)));
            break;
        case eKWWinFontAttr::kName:
            break;
    }
    for (const sSpinColorAttr& text : kSpinnerTextColors)
    {
        Uint32 color = 0;
        if (KWWinReadColorAttr(attributes, text.id, color))
            spinner->SetFontColor(text.index, color);
    }
    _ReadSpinnerImage(window, spinner, attributes);
    if (_SpinWordNumber(attributes, kKWWinAttrAlign, kSpinnerAlignWords, number))
        spinner->SetAlign(Sint32(number));
    Sint32 x = 0;
    Sint32 y = 0;
    if (GetAttrPoint(attributes, kKWWinAttrGutters, x, y))
        spinner->SetGutters(x, y);
    _ReadSpinnerOutline(spinner, attributes);
}

// The range comes before the value, so the value is clamped to the record's range whatever the
// order of the two in the record.
void _ReadSpinnerSecondPass(cIKWWin*, cIKWWinSpinner* spinner, const KWWinAttrList& attributes)
{
    Sint32 lowest = 0;
    Sint32 highest = 0;
    if (GetAttrPoint(attributes, kSpinAttrMinMax, lowest, highest))
        spinner->SetRange(lowest, highest);
    Sint32 value = 0;
    if (GetAttrSint32(attributes, kSpinAttrStepSize, value))
        spinner->SetStepSize(value);
    if (GetAttrSint32(attributes, kKWWinAttrInitValue, value))
        spinner->SetValue(value);
}

} // namespace

void RegisterKWWinSpinner(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinSpinner", kKWWinSpinnerCID, kKWWinSpinnerIID,
                       ReadKWWinSpinnerAttrs, kSpinnerWords, std::size(kSpinnerWords));
}

void ReadKWWinSpinnerAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinSpinner>(window, kKWWinSpinnerIID, attributes, firstPass,
                                       _ReadSpinnerFirstPass, _ReadSpinnerSecondPass);
}

void WriteKWWinSpinnerAttrs(cIKWWinSpinner* spinner, cPXString& out)
{
    cIKWWin* window = spinner->GetWindow();
    cKWPersistResourceKey image;
    if (GetKeptKey(window, kKWWinPropertySpinnerImageKey, image))
        WriteAttrKey(out, "image", image.group, image.instance);
    cPXString font;
    if (FormatKeptFont(window, font, 0))
        WriteAttrWord(out, "font", font.ToChar());
    for (const sSpinStyleAttr& style : kSpinnerStyles)
        WriteAttrBool(out, style.name, spinner->GetStyleFlag(style.mask));
    WriteAttrInt(out, "initvalue", spinner->GetValue());
    Sint32 lowest = 0;
    Sint32 highest = 0;
    spinner->GetRange(lowest, highest);
    WriteAttrPoint(out, "minmax", lowest, highest);
    Sint32 step = 0;
    spinner->GetStepSize(step);
    WriteAttrInt(out, "stepsize", step);
    Uint32 sides[4] = {};
    spinner->GetOutlineColors(sides[0], sides[1], sides[2], sides[3]);
    for (Uint32 side = 0; side < 4; ++side)
        KWWinWriteColorAttr(out, kSpinnerOutlineNames[side], sides[side]);
    Sint32 number = 0;
    if (spinner->GetDigits(number) && number >= 0 &&
        std::size_t(number) < std::size(kSpinnerDigitNames))
        WriteAttrWord(out, "digits", kSpinnerDigitNames[number]);
    if (spinner->GetAlign(number) && number >= 0 &&
        std::size_t(number) < std::size(kSpinnerAlignNames))
        WriteAttrWord(out, "align", kSpinnerAlignNames[number]);
    for (const sSpinColorAttr& text : kSpinnerTextColors)
    {
        Uint32 color = 0;
        if (spinner->GetFontColor(text.index, color))
            KWWinWriteColorAttr(out, text.name, color);
    }
    Uint8 x = 0;
    Uint8 y = 0;
    spinner->GetGutters(x, y);
    WriteAttrPoint(out, "gutters", x, y);
}
