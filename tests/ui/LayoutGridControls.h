#pragma once

// Recording stand-ins for the grid and the file browser that the layout classes reach,
// registered under the real class ids. As the other control stand-ins, each keeps what its
// writer asks back, applies the rules the readers rely on and notes every call in the layout
// log.
#include "tests/ui/LayoutControls.h"
#include "ui/controls/grid/KWWinGridCellStyle.h"
#include "ui/controls/grid/cIKWWinGrid.h"

#include <string>

// The grid as the window builder makes it: style 0x19bff, gutters (5, 5, 5, 5), heading sizes
// (20, 80), selection rule 1 of at most 0x7fffffff cells, text alignment 2, columns 100 wide
// and rows 20 high, and no colours. Style bits change by the grid's rules: a mask is added only
// when none of its bits is set, and cleared only when one is.
class cTestGrid final : public cTestControlWindow<cIKWWinGrid, kKWWinGridIID>
{
public:
    cTestGrid() : cTestControlWindow(kKWWinGridCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestGrid()); }

    cIKWWin* GetWindow() override { return this; }
    Uint32 AddStyle(Uint32 mask) override
    {
        ControlNote("AddStyle", LayoutHex(mask));
        if (!(style & mask))
            style |= mask;
        return style;
    }
    Uint32 ClearStyle(Uint32 mask) override
    {
        ControlNote("ClearStyle", LayoutHex(mask));
        if (style & mask)
            style &= ~mask;
        return style;
    }
    bool HasStyle(Uint32 mask) override { return (style & mask) != 0; }
    void SetFont(cIKWFont* value) override
    {
        ControlNote("SetFont", LayoutFontName(value));
        font = value;
    }
    bool SetTextColor(Uint32 color, Uint32 slot) override
    {
        ControlNote("SetTextColor", LayoutHex(color) + " " + std::to_string(slot));
        if (slot >= KWWinGridCellStyle::kColorSlots)
            return false;
        textColors[slot] = color;
        return true;
    }
    bool GetTextColor(Uint32& color, Uint32 slot) override
    {
        if (slot >= KWWinGridCellStyle::kColorSlots)
            return false;
        color = textColors[slot];
        return true;
    }
    bool SetTextWrapping(bool on) override
    {
        ControlNote("SetTextWrapping", on ? "1" : "0");
        Turn(kKWWinGridStyleCellWrap, on);
        return true;
    }
    bool GetTextWrapping() override { return HasStyle(kKWWinGridStyleCellWrap); }
    bool GetGutters(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) override
    {
        left = gutters.left;
        top = gutters.top;
        right = gutters.right;
        bottom = gutters.bottom;
        return true;
    }
    bool SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override
    {
        ControlNote("SetGutters", LayoutInts({left, top, right, bottom}));
        gutters = {left, top, right, bottom};
        return true;
    }
    Uint32 SetOutline(bool on, Uint32 color) override
    {
        ControlNote("SetOutline", std::string(on ? "1 " : "0 ") + LayoutHex(color));
        Turn(kKWWinGridStyleOutline, on);
        outlineColor = color;
        return style;
    }
    Uint32 GetOutlineColor() override { return outlineColor; }
    bool GetSelectionRule(Uint32& rule, Sint32& maximum) override
    {
        rule = selectionRule;
        maximum = maxSelection;
        return true;
    }
    bool SetSelectionRule(Uint32 rule, Sint32 maximum) override
    {
        ControlNote("SetSelectionRule", LayoutInts({rule, maximum}));
        selectionRule = rule;
        maxSelection = maximum;
        return true;
    }
    bool SetGridLineColors(Uint32 columnLines, Uint32 rowLines) override
    {
        ControlNote("SetGridLineColors", LayoutHex(columnLines) + " " + LayoutHex(rowLines));
        columnLineColor = columnLines;
        rowLineColor = rowLines;
        return true;
    }
    bool GetGridLineColors(Uint32& columnLines, Uint32& rowLines) override
    {
        columnLines = columnLineColor;
        rowLines = rowLineColor;
        return true;
    }
    bool SetTextAlign(Sint32 value) override
    {
        ControlNote("SetTextAlign", LayoutInts({value}));
        textAlign = value;
        return true;
    }
    Sint32 GetTextAlign() override { return textAlign; }
    Sint32 SetDefaultColumnWidth(Sint32 width) override
    {
        ControlNote("SetDefaultColumnWidth", LayoutInts({width}));
        return columnWidth = width;
    }
    bool SetColumnWidths(Sint32 first, Sint32 count, Sint32 width) override
    {
        ControlNote("SetColumnWidths", LayoutInts({first, count, width}));
        return true;
    }
    Sint32 SetDefaultRowHeight(Sint32 height) override
    {
        ControlNote("SetDefaultRowHeight", LayoutInts({height}));
        return rowHeight = height;
    }
    bool SetRowHeights(Sint32 first, Sint32 count, Sint32 height) override
    {
        ControlNote("SetRowHeights", LayoutInts({first, count, height}));
        return true;
    }
    Sint32 GetDefaultColumnWidth() override { return columnWidth; }
    Sint32 GetDefaultRowHeight() override { return rowHeight; }
    bool EnableHeadings(bool columnHeading, bool rowHeading) override
    {
        ControlNote("EnableHeadings", LayoutInts({columnHeading, rowHeading}));
        Turn(kKWWinGridStyleColumnHeading, columnHeading);
        Turn(kKWWinGridStyleRowHeading, rowHeading);
        return false;
    }
    bool GetHeadingSizes(Sint32& columnHeading, Sint32& rowHeading) override
    {
        columnHeading = columnHeadingSize;
        rowHeading = rowHeadingSize;
        return true;
    }
    bool SetHeadingSizes(Sint32 columnHeading, Sint32 rowHeading) override
    {
        ControlNote("SetHeadingSizes", LayoutInts({columnHeading, rowHeading}));
        columnHeadingSize = columnHeading;
        rowHeadingSize = rowHeading;
        return true;
    }
    // Notes the font, the colour slots that do not inherit, the switch bytes, the alignments
    // and the paired colour word.
    bool SetCellStyle(Sint32 column, Sint32 row, const KWWinGridCellStyle& cell) override
    {
        std::string colors;
        for (Uint32 slot = 0; slot < KWWinGridCellStyle::kColorSlots; ++slot)
            if (cell.colors[slot] != KWWinGridCellStyle::kInheritColor)
                colors += " " + std::to_string(slot) + ":" + LayoutHex(cell.colors[slot]);
        ControlNote("SetCellStyle",
                    LayoutInts({column, row}) + " " + LayoutFontName(cell.font) + colors + " " +
                        LayoutInts({cell.styleFlags, cell.hAlign, cell.vAlign, cell.auxByte}) +
                        " " + LayoutHex(cell.auxColor));
        return true;
    }
    bool SetCellText(Sint32 column, Sint32 row, const char* text, Sint32 length, Uint32 lines,
                     bool editable) override
    {
        ControlNote("SetCellText", LayoutInts({column, row}) + " \"" + text + "\" " +
                                       LayoutInts({length, lines, editable}));
        return true;
    }
    bool SetCellImage(Sint32 column, Sint32 row, cIKWBitmap* image, Uint32 flag) override
    {
        ControlNote("SetCellImage", LayoutInts({column, row}) + " " + LayoutBitmapSize(image) +
                                        " " + std::to_string(flag));
        return true;
    }
    void Invalidate() override
    {
        ControlNote("Invalidate", "");
        cTestControlWindow::Invalidate();
    }

    void Turn(Uint32 mask, bool on) { style = on ? style | mask : style & ~mask; }

    Uint32 style = kKWWinGridStyleDefault;
    cKWRefPtr<cIKWFont> font;
    Uint32 textColors[KWWinGridCellStyle::kColorSlots] = {};
    KWRect gutters = {5, 5, 5, 5};
    Uint32 outlineColor = 0;
    Uint32 selectionRule = 1;
    Sint32 maxSelection = 0x7fffffff;
    Uint32 columnLineColor = 0;
    Uint32 rowLineColor = 0;
    Sint32 textAlign = 2;
    Sint32 columnWidth = 100;
    Sint32 rowHeight = 20;
    Sint32 columnHeadingSize = 20;
    Sint32 rowHeadingSize = 80;
};

inline cKWCOMDirector& TestGridControlDirector()
{
    static cKWCOMDirector director;
    static const bool registered = director.RegisterClass(kKWWinGridCID, cTestGrid::Create);
    static_cast<void>(registered);
    return director;
}
