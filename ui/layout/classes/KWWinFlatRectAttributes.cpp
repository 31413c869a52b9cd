/*
 * Carries a flat rectangle's edge colours and style between its layout record and the control. The
 * reader does all its work in the first pass and hands over no function for the second. The writer
 * asks the control itself for the colours and the style, so nothing is kept on the window. Each
 * style bit travels as a "style" word of its own, and the reader adds those words up again.
 */
#include "ui/layout/classes/KWWinFlatRectAttributes.h"

#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

// The edge colours' attributes, by edge.
const char* const kFlatRectColorNames[] = {"colorleft", "colortop", "colorright", "colorbottom"};
// The edge colours take four ids in a row from here, in the order left, top, right, bottom, so
// that id plus edge number finds an attribute: edge 2 is 0x202, "colorright". The word ids must
// start after them, at 0x204.
constexpr Uint32 kFlatRectAttrColorLeft = 0x200;
constexpr Uint32 kFlatRectWordTop = 0x204;
constexpr Uint32 kFlatRectWordBottom = 0x205;
constexpr Uint32 kFlatRectWordAll = 0x206;
constexpr Uint32 kFlatRectWordLRB = 0x207;
constexpr Uint32 kFlatRectWordTRB = 0x208;

const KWWinWord kFlatRectWords[] = {
    {"colorleft", kFlatRectAttrColorLeft},
    {"colortop", kFlatRectAttrColorLeft + 1},
    {"colorright", kFlatRectAttrColorLeft + 2},
    {"colorbottom", kFlatRectAttrColorLeft + 3},
    {"top", kFlatRectWordTop},
    {"bottom", kFlatRectWordBottom},
    {"all", kFlatRectWordAll},
    {"lrb", kFlatRectWordLRB},
    {"trb", kFlatRectWordTRB},
};

// The bits of each "style" word.
struct sFlatRectStyleWord
{
    Uint32 word;
    Uint8 bits;
};
// Several words may share bits, since the reader only ever adds them: "lrb" together with "top"
// gives the same bits as "all".
const sFlatRectStyleWord kFlatRectStyleWords[] = {
    {kKWWinWordLeft, kKWWinFlatRectLeft},
    {kFlatRectWordTop, kKWWinFlatRectTop},
    {kKWWinWordRight, kKWWinFlatRectRight},
    {kFlatRectWordBottom, kKWWinFlatRectBottom},
    {kFlatRectWordAll,
     kKWWinFlatRectLeft | kKWWinFlatRectTop | kKWWinFlatRectRight | kKWWinFlatRectBottom},
    {kFlatRectWordLRB, kKWWinFlatRectLeft | kKWWinFlatRectRight | kKWWinFlatRectBottom},
    {kFlatRectWordTRB, kKWWinFlatRectTop | kKWWinFlatRectRight | kKWWinFlatRectBottom},
    {kKWWinWordRaised, kKWWinFlatRectRaised},
    {kKWWinWordSunken, kKWWinFlatRectSunken},
    {kKWWinWordNoFill, kKWWinFlatRectNoFill},
};

// The words the writer writes, one for each bit, in bit order.
const char* const kFlatRectBitWords[] = {"left",   "top",    "right", "bottom",
                                         "raised", "sunken", "nofill"};

// Every "style" of the record adds its bits.
Uint8 _FlatRectStyle(const KWWinAttrList& attributes)
{
    Uint8 style = 0;
    for (const KWWinAttr& attribute : attributes)
    {
        // A "style" with no value, or with one that is not a Uint32, is passed over, and a number
        // that is not in the table matches nothing. Neither disturbs the bits gathered from the
        // other styles.
        if (attribute.id != kKWWinAttrStyle || !attribute.value ||
            attribute.value->GetType() != cKWVariant::kTypeUint32)
            continue;
        const Uint32 word = *attribute.value->GetUint32Address();
        for (const sFlatRectStyleWord& known : kFlatRectStyleWords)
        {
            if (known.word == word)
                style |= known.bits;
        }
    }
    return style;
}

void _ReadFlatRectFirstPass(cIKWWin*, cIKWWinFlatRect* rect, const KWWinAttrList& attributes)
{
    // Set even when the record has no style at all; the bits are then 0.
    rect->SetStyle(_FlatRectStyle(attributes));
    // After the style, so that they replace the colours a bevel style gives.
    for (Uint32 edge = 0; edge < std::size(kFlatRectColorNames); ++edge)
    {
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        // An edge without a readable colour of its own is left as SetStyle made it.
        if (GetAttrColor(attributes, kFlatRectAttrColorLeft + edge, red, green, blue))
            rect->SetEdgeColor(edge, red, green, blue);
    }
}

} // namespace

void RegisterKWWinFlatRect(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinFlatRect", kKWWinFlatRectCID, kKWWinFlatRectIID,
                       ReadKWWinFlatRectAttrs, kFlatRectWords, std::size(kFlatRectWords));
}

void ReadKWWinFlatRectAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinFlatRect>(window, kKWWinFlatRectIID, attributes, firstPass,
                                        _ReadFlatRectFirstPass, nullptr);
}

void WriteKWWinFlatRectAttrs(cIKWWinFlatRect* rect, cPXString& out)
{
    for (Uint32 edge = 0; edge < std::size(kFlatRectColorNames); ++edge)
    {
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        rect->GetEdgeColor(edge, red, green, blue);
        WriteAttrColor(out, kFlatRectColorNames[edge], red, green, blue);
    }
    const Uint32 style = rect->GetStyle();
    for (Uint32 bit = 0; bit < std::size(kFlatRectBitWords); ++bit)
    {
        // The place in the name table is the bit number, so the kKWWinFlatRect bits have to run
        // from bit 0 in the table's order. Joined words never come out: a style read from "lrb" is
        // written as "left", "right" and "bottom".
        if (style & (Uint32(1) << bit))
            WriteAttrWord(out, "style", kFlatRectBitWords[bit]);
    }
}
