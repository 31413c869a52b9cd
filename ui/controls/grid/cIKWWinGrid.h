#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWWin;
struct KWWinGridCellStyle;

constexpr Uint32 kKWWinGridCID = 0xdaa6b9bf;
constexpr Uint32 kKWWinGridIID = 0xdaa6b9be;

// Style bits that callers test or change by name; the window builder makes every grid with
// kKWWinGridStyleDefault.
constexpr Uint32 kKWWinGridStyleVScroll = 0x4;
constexpr Uint32 kKWWinGridStyleColumnHeading = 0x8;
constexpr Uint32 kKWWinGridStyleRowHeading = 0x10;
constexpr Uint32 kKWWinGridStyleOutline = 0x200;
constexpr Uint32 kKWWinGridStyleCellWrap = 0x800;
constexpr Uint32 kKWWinGridStyleDefault = 0x19bff;

// The grid's interface as far as its callers use it, in its slot order. Colours are display
// colour values; cells are addressed by column and row.
class cIKWWinGrid : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // Sets the mask's bits only when none of them is set yet.
    virtual Uint32 AddStyle(Uint32 mask) = 0;
    // Clears the mask's bits only when one of them is set.
    virtual Uint32 ClearStyle(Uint32 mask) = 0;
    // True when any bit of the mask is set; false for 0.
    virtual bool HasStyle(Uint32 mask) = 0;
    // The default cell style's font; the grid keeps a reference.
    virtual void SetFont(cIKWFont* font) = 0;
    // A colour slot of the default cell style, 0 the text colour; false from slot 6 on.
    virtual bool SetTextColor(Uint32 color, Uint32 slot) = 0;
    virtual bool GetTextColor(Uint32& color, Uint32 slot) = 0;
    // Text wrapping is the style bit kKWWinGridStyleCellWrap.
    virtual bool SetTextWrapping(bool on) = 0;
    virtual bool GetTextWrapping() = 0;
    virtual bool GetGutters(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) = 0;
    virtual bool SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    // Sets or clears kKWWinGridStyleOutline itself, past AddStyle and ClearStyle.
    virtual Uint32 SetOutline(bool on, Uint32 color) = 0;
    virtual Uint32 GetOutlineColor() = 0;
    virtual bool GetSelectionRule(Uint32& rule, Sint32& maximum) = 0;
    virtual bool SetSelectionRule(Uint32 rule, Sint32 maximum) = 0;
    virtual bool SetGridLineColors(Uint32 columnLines, Uint32 rowLines) = 0;
    virtual bool GetGridLineColors(Uint32& columnLines, Uint32& rowLines) = 0;
    virtual bool SetTextAlign(Sint32 value) = 0;
    virtual Sint32 GetTextAlign() = 0;
    virtual Sint32 SetDefaultColumnWidth(Sint32 width) = 0;
    // Negative sizes become 0; sizes are kept in 16 bits.
    virtual bool SetColumnWidths(Sint32 first, Sint32 count, Sint32 width) = 0;
    virtual Sint32 SetDefaultRowHeight(Sint32 height) = 0;
    // As SetColumnWidths; a count of 0 or less changes nothing.
    virtual bool SetRowHeights(Sint32 first, Sint32 count, Sint32 height) = 0;
    virtual Sint32 GetDefaultColumnWidth() = 0;
    virtual Sint32 GetDefaultRowHeight() = 0;
    // The style bits of the column and the row heading.
    virtual bool EnableHeadings(bool columnHeading, bool rowHeading) = 0;
    virtual bool GetHeadingSizes(Sint32& columnHeading, Sint32& rowHeading) = 0;
    virtual bool SetHeadingSizes(Sint32 columnHeading, Sint32 rowHeading) = 0;
    // Column -1 with row -1 replaces the default style, column -1 a row's, row -1 a column's.
    virtual bool SetCellStyle(Sint32 column, Sint32 row, const KWWinGridCellStyle& style) = 0;
    // A line count of 0 counts as 1; an editable text goes into an embedded text edit.
    virtual bool SetCellText(Sint32 column, Sint32 row, const char* text, Sint32 length,
                             Uint32 lines, bool editable) = 0;
    virtual bool SetCellImage(Sint32 column, Sint32 row, cIKWBitmap* image, Uint32 flag) = 0;
};
