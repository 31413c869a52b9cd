/*
 * Carries the settings that hold for a whole grid between its record and the control, and hands
 * the single cells, columns and rows to the record functions. Most values are set whether or not
 * the record has them, with a default in place of a missing one, so reading also resets a grid.
 * Wrapping, outline and headings can be given twice, as a value and as a style word, and the style
 * word is applied later. The writer asks the grid for its settings but takes the font and the
 * records from the window.
 */
#include "ui/layout/classes/KWWinGridAttributes.h"

#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/layout/classes/KWWinGridRecords.h"
#include "ui/window/cIKWWin.h"
#include "util/KWRect.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

// The style words fill the gap in these numbers, from 0x160c to 0x1622. Of those only 0x1616 is
// named here, because the outline's attribute is also read as a plain number.
constexpr Uint32 kGridAttrFontColor = 0x1601;
constexpr Uint32 kGridAttrTextAlign = 0x1602;
constexpr Uint32 kGridAttrTextWrapping = 0x1603;
constexpr Uint32 kGridAttrOutlineColor = 0x1604;
constexpr Uint32 kGridAttrSelectionRule = 0x1605;
constexpr Uint32 kGridAttrMaxSelection = 0x1606;
constexpr Uint32 kGridAttrColumnWidth = 0x1607;
constexpr Uint32 kGridAttrRowHeight = 0x1608;
constexpr Uint32 kGridAttrEnableHeadings = 0x1609;
constexpr Uint32 kGridAttrColumnHeadingSize = 0x160a;
constexpr Uint32 kGridAttrRowHeadingSize = 0x160b;
constexpr Uint32 kGridAttrDrawOutline = 0x1616;
constexpr Uint32 kGridAttrColumnGridColor = 0x1623;
constexpr Uint32 kGridAttrRowGridColor = 0x1624;

// The style words, each setting or clearing its mask, in the order they are read and written.
const KWWinBitAttr kGridStyleWords[] = {
    {0x160c, "fnone", 0, false, false},
    {0x160d, "fedit", 0x1, false, false},
    {0x160e, "fhscroll", 0x2, false, false},
    {0x160f, "fvscroll", kKWWinGridFlagVScroll, false, false},
    {0x1610, "fcolheading", kKWWinGridFlagColHeading, false, false},
    {0x1611, "frowheading", kKWWinGridFlagRowHeading, false, false},
    {0x1612, "fcolgrid", 0x20, false, false},
    {0x1613, "frowgrid", 0x40, false, false},
    {0x1614, "finsmode", 0x80, false, false},
    {0x1615, "fopqbkgnd", 0x100, false, false},
    {kGridAttrDrawOutline, "fdoutline", kKWWinGridFlagOutline, false, false},
    {0x1617, "fdgridoutline", 0x400, false, false},
    {0x1618, "fcellwrap", kKWWinGridFlagCellWrap, false, false},
    {0x1619, "fallownosel", 0x1000, false, false},
    {0x161a, "ffixcolcnt", 0x2000, false, false},
    {0x161b, "ffixrowcnt", 0x4000, false, false},
    {0x161c, "fdpastlastcol", 0x8000, false, false},
    {0x161d, "fdpastlastrow", 0x10000, false, false},
    {0x161e, "fcelloverlap", 0x20000, false, false},
    {0x161f, "fdrpdnmenu", 0x40000, false, false},
    {0x1620, "fhlcelldata", 0x80000, false, false},
    {0x1621, "fdefault", kKWWinGridFlagsDefault, false, false},
    {0x1622, "fall", 0xffffffff, false, false},
};

// The words are in three tables only for registering; KWWinGridStyleWords' names are added between
// this one and kGridLaterWords.
const KWWinWord kGridWords[] = {
    {"fontcolor", kGridAttrFontColor},       {"textalign", kGridAttrTextAlign},
    {"textwrapping", kGridAttrTextWrapping}, {"olinecolor", kGridAttrOutlineColor},
    {"selrule", kGridAttrSelectionRule},     {"maxselcount", kGridAttrMaxSelection},
    {"dcolwidth", kGridAttrColumnWidth},     {"drowheight", kGridAttrRowHeight},
    {"enablehdr", kGridAttrEnableHeadings},  {"colhdrsz", kGridAttrColumnHeadingSize},
    {"rowhdrsz", kGridAttrRowHeadingSize},
};
const KWWinWord kGridLaterWords[] = {
    {"colgridclr", kGridAttrColumnGridColor}, {"rowgridclr", kGridAttrRowGridColor},
    {"wingridcell", kKWWinAttrGridCell},      {"wingridrow", kKWWinAttrGridRow},
    {"wingridcol", kKWWinAttrGridColumn},
};

// The colour as the grid's window makes it; black when absent or malformed.
Uint32 _GridColor(cIKWWin* window, const KWWinAttrList& attributes, Uint32 id)
{
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    GetAttrColor(attributes, id, red, green, blue);
    return window->MapColor(red, green, blue);
}

// Counts on GetAttrSint32 leaving the value alone when it finds nothing, so that the default given
// by the caller comes back.
Sint32 _GridSint32(const KWWinAttrList& attributes, Uint32 id, Sint32 absent)
{
    Sint32 value = absent;
    GetAttrSint32(attributes, id, value);
    return value;
}

// An absent attribute reads as 0, which the callers take as off.
Uint32 _GridUint32(const KWWinAttrList& attributes, Uint32 id)
{
    Uint32 value = 0;
    GetAttrUint32(attributes, id, value);
    return value;
}

// A font id is looked up and set, and no font at all sets the default one, so that a grid read
// again does not keep its old font. For a font given by name nothing is set on the grid here.
void _ReadGridFont(cIKWWin* window, cIKWWinGrid* grid, const KWWinAttrList& attributes)
{
    Uint32 fontId = 0;
    switch (KWWinReadFontAttr(window, attributes, fontId))
    {
        case eKWWinFontAttr::kId:
            grid->SetFont(KWLayoutFontForId(fontId));
            break;
        case eKWWinFontAttr::kName:
            break;
        case eKWWinFontAttr::kNone:
            grid->SetFont(KWLayoutFontForId(kKWFontStyleDefault));
            break;
    }
}

// The style words come last, so that they override wrapping, the outline and the headings.
void _ReadGridFirstPass(cIKWWin* window, cIKWWinGrid* grid, const KWWinAttrList& attributes)
{
    Uint8 rgb[3] = {};
    // Unlike the colours read through _GridColor, a missing text colour changes nothing. Slot 0 is
    // the one the writer reads back.
    if (GetAttrColor(attributes, kGridAttrFontColor, rgb[0], rgb[1], rgb[2]))
        grid->SetColor(window->MapColor(rgb[0], rgb[1], rgb[2]), 0);
    _ReadGridFont(window, grid, attributes);
    Sint32 align = 0;
    if (GetAttrSint32(attributes, kGridAttrTextAlign, align))
        grid->SetTextAlign(Uint32(align));
    // Set every time: without the attribute wrapping is turned off, until "fcellwrap" below may
    // turn it on again.
    grid->SetTextWrapping(_GridUint32(attributes, kGridAttrTextWrapping) != 0);
    KWRect gutters;
    // Cleared again on failure, so that a rectangle read in part leaves no odd gutters: the grid
    // gets four good numbers or four zeros.
    if (!GetAttrRect(attributes, kKWWinAttrGutters, gutters))
        gutters = {};
    grid->SetGutters(gutters.left, gutters.top, gutters.right, gutters.bottom);
    // A record that names neither gets rule 2 with a maximum of 1.
    grid->SetSelectionRule(Uint32(_GridSint32(attributes, kGridAttrSelectionRule, 2)),
                           _GridSint32(attributes, kGridAttrMaxSelection, 1));
    // Only the number 1 draws the outline at this point; 2 does not. The colour is set in either
    // case, black when the record has none.
    grid->SetOutline(_GridUint32(attributes, kGridAttrDrawOutline) == 1,
                     _GridColor(window, attributes, kGridAttrOutlineColor));
    // These are set before the records at the end of this function, so that a column or row with a
    // size of its own gets it after the default.
    grid->SetDefaultColWidth(_GridSint32(attributes, kGridAttrColumnWidth, 100));
    grid->SetDefaultRowHeight(_GridSint32(attributes, kGridAttrRowHeight, 20));
    // Absent is as any value past 2: both headings off.
    Uint32 headings = 3;
    GetAttrUint32(attributes, kGridAttrEnableHeadings, headings);
    // 0 turns both headings on, 1 only the first argument's, 2 only the second's. The 3 above,
    // like any higher number, fails all four tests and turns both off.
    grid->EnableHeaders(headings == 0 || headings == 1, headings == 0 || headings == 2);
    grid->SetHeaderSizes(_GridSint32(attributes, kGridAttrColumnHeadingSize, 0),
                         _GridSint32(attributes, kGridAttrRowHeadingSize, 0));
    // The words act one after another in table order, so a wide mask near the end outweighs single
    // words before it: with "fhscroll" on and "fall" off, the scroll bit ends up cleared.
    KWWinReadBitAttrs(attributes, kGridStyleWords,
                      [&](Uint32 mask, bool on)
                      {
                          if (on)
                          {
                              grid->SetFlags(mask);
                              return;
                          }
                          grid->ClearFlags(mask);
                          // The mask is compared whole. Turning "fvscroll" off repaints the
                          // window, while clearing a wider mask that contains the same bit does
                          // not match here.
                          if (mask == kKWWinGridFlagVScroll)
                              window->Invalidate();
                      });
    ReadKWWinGridRecords(window, grid, attributes);
}

void _ReadGridSecondPass(cIKWWin* window, cIKWWinGrid* grid, const KWWinAttrList& attributes)
{
    // Both colours are set even when the record has neither, and the lines are then black.
    grid->SetGridColors(_GridColor(window, attributes, kGridAttrColumnGridColor),
                        _GridColor(window, attributes, kGridAttrRowGridColor));
}

} // namespace

void RegisterKWWinGrid(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinGrid", kKWWinGridCID, kKWWinGridIID, ReadKWWinGridAttrs,
                       kGridWords, std::size(kGridWords));
    // The style table is built for reading and writing bits, with the id first, so each row is
    // turned into a name and id pair before it is added. That pair lives for the one call only;
    // the name it points to is a literal and stays.
    for (const KWWinBitAttr& word : kGridStyleWords)
    {
        const KWWinWord style = {word.name, word.id};
        KWWinAddWords(table, &style, 1);
    }
    KWWinAddWords(table, kGridLaterWords);
}

void ReadKWWinGridAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinGrid>(window, kKWWinGridIID, attributes, firstPass,
                                    _ReadGridFirstPass, _ReadGridSecondPass);
}

void WriteKWWinGridAttrs(cIKWWinGrid* grid, cPXString& out)
{
    cIKWWin* window = grid->GetWin();
    cPXString font;
    // The grid is not asked for its font: the writer needs the form the record used, which was
    // kept on the window in slot 0.
    if (FormatKeptFont(window, font, 0))
        WriteAttrWord(out, "font", font.ToChar());
    Uint32 color = 0;
    grid->GetColor(color, 0);
    KWWinWriteColorAttr(out, "fontcolor", color);
    WriteAttrInt(out, "textalign", Sint32(grid->GetTextAlign()));
    WriteAttrInt(out, "textwrapping", grid->GetTextWrapping() ? 1 : 0);
    KWRect gutters;
    grid->GetGutters(gutters.left, gutters.top, gutters.right, gutters.bottom);
    // Written even when all four are zero, which reads back as the same gutters.
    WriteAttrRect(out, "gutters", gutters.left, gutters.top, gutters.right, gutters.bottom);
    Uint32 rule = 0;
    Sint32 maximum = 0;
    grid->GetSelectionRule(rule, maximum);
    WriteAttrInt(out, "selrule", Sint32(rule));
    WriteAttrInt(out, "maxselcount", maximum);
    KWWinWriteColorAttr(out, "olinecolor", grid->GetOutlineColor());
    // The sizes are written even when they equal the 100 and 20 the reader falls back on, so the
    // record does not depend on those defaults.
    WriteAttrInt(out, "dcolwidth", grid->GetDefaultColWidth());
    WriteAttrInt(out, "drowheight", grid->GetDefaultRowHeight());
    Sint32 columnHeading = 0;
    Sint32 rowHeading = 0;
    grid->GetHeaderSizes(columnHeading, rowHeading);
    WriteAttrInt(out, "colhdrsz", columnHeading);
    WriteAttrInt(out, "rowhdrsz", rowHeading);
    // The headings travel as their style words; "enablehdr" is never written.
    KWWinWriteBitAttrs(out, kGridStyleWords, [&](Uint32 mask) { return grid->TestFlags(mask); });
    Uint32 columnLines = 0;
    Uint32 rowLines = 0;
    grid->GetGridColors(columnLines, rowLines);
    // The grid keeps its line colours as 0xffrrggbb; the writer splits display colours.
    const auto native = [window](Uint32 argb)
    { return window->MapColor(Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb)); };
    // 0xff102030 is taken apart into red 0x10, green 0x20 and blue 0x30; the casts to Uint8 drop
    // the leading 0xff. Passing the number on unmapped would hand the writer a colour of the wrong
    // kind.
    KWWinWriteColorAttr(out, "colgridclr", native(columnLines));
    KWWinWriteColorAttr(out, "rowgridclr", native(rowLines));
    // These come from the tables the reader left on the window, so they show the cells and sizes
    // as they were read, not later changes made on the grid.
    WriteKWWinGridRecords(window, out);
}
