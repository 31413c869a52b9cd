/*
 * Carries a line input's attributes from layout script to the control and back to text.
 * Registration ties the class name to its word table and its reader. The reader works in two
 * passes: the first sets looks such as font, colours, style and gutters, the second sets what
 * depends on the text, such as caret and selection. The writer asks the control for its present
 * state, except for the font, which comes from what is kept with the window. Reader and writer
 * share the name and style tables below, so the order of entries in those tables is part of the
 * format.
 */
#include "ui/layout/classes/KWWinLineInputAttributes.h"

#include "ui/controls/cIKWWinLineInput.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cPXString.h"

#include <algorithm>
#include <iterator>

namespace
{

// These ids must stay distinct within the class. The four frame colours take 0xe03 to 0xe06 by
// offset from the first, which is why the next id is 0xe07.
constexpr Uint32 kInputAttrFilled = 0xe00;
constexpr Uint32 kInputWordOutline3D = 0xe01;
constexpr Uint32 kInputWordOutline3DEx = 0xe02;
constexpr Uint32 kInputAttrColorLT = 0xe03;
constexpr Uint32 kInputAttrFillColorHilite = 0xe07;
constexpr Uint32 kInputAttrFillAlphaHilite = 0xe08;
constexpr Uint32 kInputAttrCaretPos = 0xe09;
constexpr Uint32 kInputAttrCharLimit = 0xe0a;
constexpr Uint32 kInputAttrSelection = 0xe0b;

// 1 / 255 in single precision (0x3b808081).
constexpr float kInputAlphaPerStep = 0.003921569f;

// The words "outline3d" and "outline3dex" name no attribute of their own. They are values of
// "style", and need ids here so that the reader can compare the style's value with them.
const KWWinWord kLineInputWords[] = {
    {"filled", kInputAttrFilled},
    {"outline3d", kInputWordOutline3D},
    {"outline3dex", kInputWordOutline3DEx},
    {"colorlt", kInputAttrColorLT},
    {"colorrb", kInputAttrColorLT + 1},
    {"colorltinside", kInputAttrColorLT + 2},
    {"colorrbinside", kInputAttrColorLT + 3},
    {"fillcolorhilite", kInputAttrFillColorHilite},
    {"fillalphahilite", kInputAttrFillAlphaHilite},
    {"caretpos", kInputAttrCaretPos},
    {"charlimit", kInputAttrCharLimit},
    {"selection", kInputAttrSelection},
};

// The position in this table is the control's colour state and also the offset from
// kKWWinAttrColorFontNormal. Reordering the names would make the writer label colours with the
// wrong word.
const char* const kLineInputTextColorNames[] = {"colorfontnormal", "colorfontdisabled",
                                                "colorfonthilited"};
// Written in the letter case the writer always used; words are read without regard to case.
const char* const kLineInputFrameColorNames[] = {"colorLT", "colorRB", "colorLTinside",
                                                 "colorRBinside"};

// The frame style of each "style" word, and the word written for each style 1 to 3.
struct sInputStyleWord
{
    // The id that the "style" attribute holds as its value, not the id of an attribute.
    Uint32 word;
    Sint32 style;
    const char* name;
};
// The reader searches this table by word and the writer by style, so one entry serves both
// directions.
const sInputStyleWord kLineInputStyles[] = {
    {kKWWinWordNormal, kKWWinLineInputStyleNormal, "normal"},
    {kInputWordOutline3D, kKWWinLineInputStyleOutline3D, "outline3d"},
    {kInputWordOutline3DEx, kKWWinLineInputStyleOutline3DEx, "outline3dEx"},
};

// One comma gives the same gutters on both sides, three give each side its own; any other count,
// or numbers that do not all read, give none.
void _ReadInputGutters(cIKWWinLineInput* input, const KWWinAttrList& attributes)
{
    // Without the attribute the control keeps the gutters it has.
    cPXString text;
    if (!GetAttrString(attributes, kKWWinAttrGutters, text))
        return;
    // The commas are counted first because the count picks the format to scan with. "(2,3)" has
    // one comma and becomes SetGutters(2, 3, 2, 3), while "(1,2,3,4)" has three and is passed on
    // in that order. The casts narrow to 8 bits, so numbers outside -128 to 127 do not keep their
    // value.
    const auto commas = std::count(text.str().begin(), text.str().end(), ',');
    Sint32 g[4] = {};
    if (commas == 1 && KWScanText(text.ToChar(), "(%d,%d)", {&g[0], &g[1]}) == 2)
        input->SetGutters(Sint8(g[0]), Sint8(g[1]), Sint8(g[0]), Sint8(g[1]));
    else if (commas == 3 &&
             KWScanText(text.ToChar(), "(%d,%d,%d,%d)", {&g[0], &g[1], &g[2], &g[3]}) == 4)
        input->SetGutters(Sint8(g[0]), Sint8(g[1]), Sint8(g[2]), Sint8(g[3]));
}

void _ReadLineInputFirstPass(cIKWWin* window, cIKWWinLineInput* input,
                             const KWWinAttrList& attributes)
{
    // An id selects its font directly, and a record without a font gets the default font by name.
    // For a font given by name nothing is set on the control here.
    Uint32 fontId = 0;
    switch (KWWinReadFontAttr(window, attributes, fontId))
    {
        case eKWWinFontAttr::kId:
            input->SetFontStyle(KWLayoutFontForId(fontId));
            break;
        case eKWWinFontAttr::kNone:
            input->SetFontStyle(KWLayoutFontForId(KWLayoutFontIdForName(kKWWinDefaultFontName)));
            break;
        case eKWWinFontAttr::kName:
            break;
    }
    Uint32 color = 0;
    // The loop index serves as both attribute offset and control state, so state 2 reads the
    // attribute two after kKWWinAttrColorFontNormal. A colour that is missing leaves that state as
    // it was.
    for (Uint32 state = 0; state < std::size(kLineInputTextColorNames); ++state)
    {
        if (KWWinReadColorAttr(attributes, kKWWinAttrColorFontNormal + state, color))
            input->SetFontColor(Sint32(state), color);
    }
    // Index 0 to 3 stands for colorlt, colorrb, colorltinside and colorrbinside, matching the
    // offsets in the word table.
    for (Uint32 index = 0; index < std::size(kLineInputFrameColorNames); ++index)
    {
        if (KWWinReadColorAttr(attributes, kInputAttrColorLT + index, color))
            input->SetOutlineColor(Sint32(index), color);
    }
    if (KWWinReadColorAttr(attributes, kInputAttrFillColorHilite, color))
        input->SetHiliteFillColor(color);
    // The script gives the alpha as 0 to 255 and the control takes a float. Larger values are cut
    // to 255 first, so the result does not pass 1.0. For example, 128 becomes about 0.502.
    Uint32 value = 0;
    if (GetAttrUint32(attributes, kInputAttrFillAlphaHilite, value))
        input->SetHiliteFillAlpha(float(std::min<Uint32>(value, 255)) * kInputAlphaPerStep);
    // Any value other than zero counts as yes here.
    if (GetAttrUint32(attributes, kInputAttrFilled, value))
        input->SetFilled(value != 0);
    // The value is the id of a word. One that matches no entry leaves the style unchanged.
    if (GetAttrUint32(attributes, kKWWinAttrStyle, value))
    {
        for (const sInputStyleWord& style : kLineInputStyles)
        {
            if (style.word == value)
                input->SetStyle(style.style);
        }
    }
    _ReadInputGutters(input, attributes);
}

// The text is there only now, so the caret and the selection are clamped to it.
void _ReadLineInputSecondPass(cIKWWin*, cIKWWinLineInput* input, const KWWinAttrList& attributes)
{
    // This and the next three attributes are applied in a fixed order, whatever their order in the
    // record: caret, editable, character limit, selection.
    Uint32 value = 0;
    if (GetAttrUint32(attributes, kInputAttrCaretPos, value))
        input->SetCaretPos(value);
    if (GetAttrUint32(attributes, kKWWinAttrEditable, value))
        input->SetEditable(value != 0);
    if (GetAttrUint32(attributes, kInputAttrCharLimit, value))
        input->SetCharLimit(value);
    // The script gives the selection as start and end, but the control takes start and length.
    // "(2,5)" becomes start 2 and length 3.
    Sint32 first = 0;
    Sint32 last = 0;
    // The length wraps like the control's unsigned numbers rather than overflowing.
    if (GetAttrPoint(attributes, kInputAttrSelection, first, last))
        input->SetSelection(static_cast<Uint32>(first),
                            static_cast<Uint32>(last) - static_cast<Uint32>(first));
}

} // namespace

// The word table is passed as pointer and count, so a word added to it is registered without a
// change here.
void RegisterKWWinLineInput(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinLineInput", kKWWinLineInputCID, kKWWinLineInputIID,
                       ReadKWWinLineInputAttrs, kLineInputWords, std::size(kLineInputWords));
}

// One call does one pass, and firstPass tells which of the two functions it is for. The interface
// id has to match the template type, since the passes receive the control as that type.
void ReadKWWinLineInputAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinLineInput>(window, kKWWinLineInputIID, attributes, firstPass,
                                         _ReadLineInputFirstPass, _ReadLineInputSecondPass);
}

// Attributes are written in a fixed order, not in the order the script gave them.
void WriteKWWinLineInputAttrs(cIKWWinLineInput* input, cPXString& out)
{
    cPXString font;
    if (FormatKeptFont(input->GetWindow(), font, 0))
        WriteAttrWord(out, "font", font.ToChar());
    // Each colour is written only if the control reports one, so a state without a colour adds no
    // attribute.
    Uint32 color = 0;
    for (Uint32 state = 0; state < std::size(kLineInputTextColorNames); ++state)
    {
        if (input->GetFontColor(Sint32(state), color))
            KWWinWriteColorAttr(out, kLineInputTextColorNames[state], color);
    }
    for (Uint32 index = 0; index < std::size(kLineInputFrameColorNames); ++index)
    {
        if (input->GetOutlineColor(Sint32(index), color))
            KWWinWriteColorAttr(out, kLineInputFrameColorNames[index], color);
    }
    if (input->GetHiliteFillColor(color))
        KWWinWriteColorAttr(out, "fillcolorhilite", color);
    // All four sides are written, even when the script gave a pair: "(2,3)" comes back as 2, 3, 2,
    // 3, which sets the same gutters when read.
    Sint8 g[4] = {};
    input->GetGutters(g[0], g[1], g[2], g[3]);
    WriteAttrRect(out, "gutters", g[0], g[1], g[2], g[3]);
    WriteAttrBool(out, "filled", input->IsFilled());
    WriteAttrBool(out, "editable", input->IsEditable());
    // A style that is not in the table writes no "style" at all.
    Sint32 style = 0;
    input->GetStyle(style);
    for (const sInputStyleWord& known : kLineInputStyles)
    {
        if (known.style == style)
            WriteAttrWord(out, "style", known.name);
    }
    // The cast drops the fraction. The factor used for reading lies slightly above 1 / 255, so the
    // product does not fall just below the whole number: 128 is read as about 0.50196 and is
    // written as 128 again.
    float alpha = 0.0f;
    input->GetHiliteFillAlpha(alpha);
    WriteAttrInt(out, "fillalphahilite", static_cast<Sint32>(alpha * 255.0f));
    // This variable is reused for the caret, the limit and the start of the selection. Each use
    // follows a getter that has just succeeded.
    Uint32 first = 0;
    Sint32 length = 0;
    if (input->GetCaretPos(first))
        WriteAttrInt(out, "caretpos", static_cast<Sint32>(first));
    if (input->GetCharLimit(first))
        WriteAttrInt(out, "charlimit", static_cast<Sint32>(first));
    // The length is turned back into an end position, the reverse of the second pass. The sum is
    // unsigned, so a negative length works too: start 5 with length -3 gives end 2.
    if (input->GetSelection(first, length))
        WriteAttrPoint(out, "selection", static_cast<Sint32>(first),
                       static_cast<Sint32>(first + static_cast<Uint32>(length)));
}
