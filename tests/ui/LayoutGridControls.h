#pragma once

// Recording stand-ins for the grid and the file browser that the layout classes reach,
// registered under the real class ids. As the other control stand-ins, each keeps what its
// writer asks back, applies the rules the readers rely on and notes every call in the layout
// log.
#include "tests/ui/GridStandIn.h"
#include "tests/ui/LayoutControls.h"
#include "tests/ui/FileBrowserDefaults.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/controls/grid/KWWinGridStyle.h"
#include "ui/controls/grid/cIKWWinGrid.h"

#include <string>
#include <vector>

// The grid as the window builder makes it (its line colours kept as 0xffrrggbb): style 0x19bff,
// gutters (5, 5, 5, 5), heading sizes (20, 80), selection rule 1 of at most 0x7fffffff cells, text
// alignment 2, columns 100 wide and rows 20 high, and no colours. Style bits change by the grid's
// rules: a mask is added only when none of its bits is set, and cleared only when one is.
class cTestGrid final : public cTestControlWindow<cTestGridDefaults, kKWWinGridIID>
{
public:
    cTestGrid() : cTestControlWindow(kKWWinGridCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestGrid()); }

    cIKWWin* GetWin() override { return this; }
    Uint32 SetFlags(Uint32 mask) override
    {
        ControlNote("SetFlags", LayoutHex(mask));
        if (!(style & mask))
            style |= mask;
        return style;
    }
    Uint32 ClearFlags(Uint32 mask) override
    {
        ControlNote("ClearFlags", LayoutHex(mask));
        if (style & mask)
            style &= ~mask;
        return style;
    }
    bool TestFlags(Uint32 mask) override { return (style & mask) != 0; }
    void SetFont(cIKWFont* value) override
    {
        ControlNote("SetFont", LayoutFontName(value));
        font = value;
    }
    bool SetColor(Uint32 color, Uint32 slot) override
    {
        ControlNote("SetColor", LayoutHex(color) + " " + std::to_string(slot));
        if (slot >= KWWinGridStyle::kColorSlots)
            return false;
        textColors[slot] = color;
        return true;
    }
    bool GetColor(Uint32& color, Uint32 slot) override
    {
        if (slot >= KWWinGridStyle::kColorSlots)
            return false;
        color = textColors[slot];
        return true;
    }
    bool SetTextWrapping(bool on) override
    {
        ControlNote("SetTextWrapping", on ? "1" : "0");
        Turn(kKWWinGridFlagCellWrap, on);
        return true;
    }
    bool GetTextWrapping() override { return TestFlags(kKWWinGridFlagCellWrap); }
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
        Turn(kKWWinGridFlagOutline, on);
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
    bool SetGridColors(Uint32 columnLines, Uint32 rowLines) override
    {
        ControlNote("SetGridColors", LayoutHex(columnLines) + " " + LayoutHex(rowLines));
        columnLineColor = UnmapColor(columnLines);
        rowLineColor = UnmapColor(rowLines);
        return true;
    }
    bool GetGridColors(Uint32& columnLines, Uint32& rowLines) override
    {
        columnLines = columnLineColor;
        rowLines = rowLineColor;
        return true;
    }
    bool SetTextAlign(Uint32 value) override
    {
        ControlNote("SetTextAlign", LayoutInts({Sint32(value)}));
        textAlign = value;
        return true;
    }
    Uint32 GetTextAlign() override { return textAlign; }
    Sint32 SetDefaultColWidth(Sint32 width) override
    {
        ControlNote("SetDefaultColWidth", LayoutInts({width}));
        return columnWidth = width;
    }
    bool SetColWidth(Sint32 first, Sint32 count, Sint32 width) override
    {
        ControlNote("SetColWidth", LayoutInts({first, count, width}));
        return true;
    }
    Sint32 SetDefaultRowHeight(Sint32 height) override
    {
        ControlNote("SetDefaultRowHeight", LayoutInts({height}));
        return rowHeight = height;
    }
    bool SetRowHeight(Sint32 first, Sint32 count, Sint32 height) override
    {
        ControlNote("SetRowHeight", LayoutInts({first, count, height}));
        return true;
    }
    Sint32 GetDefaultColWidth() override { return columnWidth; }
    Sint32 GetDefaultRowHeight() override { return rowHeight; }
    bool EnableHeaders(bool columnHeading, bool rowHeading) override
    {
        ControlNote("EnableHeaders", LayoutInts({columnHeading, rowHeading}));
        Turn(kKWWinGridFlagColHeading, columnHeading);
        Turn(kKWWinGridFlagRowHeading, rowHeading);
        return false;
    }
    bool GetHeaderSizes(Sint32& columnHeading, Sint32& rowHeading) override
    {
        columnHeading = columnHeadingSize;
        rowHeading = rowHeadingSize;
        return true;
    }
    bool SetHeaderSizes(Sint32 columnHeading, Sint32 rowHeading) override
    {
        ControlNote("SetHeaderSizes", LayoutInts({columnHeading, rowHeading}));
        columnHeadingSize = columnHeading;
        rowHeadingSize = rowHeading;
        return true;
    }
    // Notes the font, the colour slots that do not inherit, the switch bytes, the alignments
    // and the paired colour word.
    bool SetCellStyle(Sint32 column, Sint32 row, const KWWinGridStyle& cell) override
    {
        std::string colors;
        for (Uint32 slot = 0; slot < KWWinGridStyle::kColorSlots; ++slot)
            if (cell.colors[slot] != KWWinGridStyle::kInheritColor)
                colors += " " + std::to_string(slot) + ":" + LayoutHex(cell.colors[slot]);
        ControlNote("SetCellStyle",
                    LayoutInts({column, row}) + " " + LayoutFontName(cell.font) + colors + " " +
                        LayoutInts({cell.styleFlags, cell.hAlign, cell.vAlign, cell.auxByte}) +
                        " " + LayoutHex(cell.auxColor));
        return true;
    }
    bool SetCellText(Sint32 column, Sint32 row, const char* text, Sint32 length, Uint32 shiftMode,
                     bool editable) override
    {
        ControlNote("SetCellText", LayoutInts({column, row}) + " \"" + text + "\" " +
                                       LayoutInts({length, shiftMode, editable}));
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

    Uint32 style = kKWWinGridFlagsDefault;
    cKWRefPtr<cIKWFont> font;
    Uint32 textColors[KWWinGridStyle::kColorSlots] = {};
    KWRect gutters = {5, 5, 5, 5};
    Uint32 outlineColor = 0;
    Uint32 selectionRule = 1;
    Sint32 maxSelection = 0x7fffffff;
    Uint32 columnLineColor = 0;
    Uint32 rowLineColor = 0;
    Uint32 textAlign = 2;
    Sint32 columnWidth = 100;
    Sint32 rowHeight = 20;
    Sint32 columnHeadingSize = 20;
    Sint32 rowHeadingSize = 80;
};

// The file browser as a new one is: sorted by name then extension with folders on top, columns
// icon, name and extension 20, 20 and 20 wide, rows 20 high, no grids (their colour
// 0x40000000), a drive list of 8 rows and ".." for the parent folder. Its three text parts keep
// their font, colours and alignment (2) each.
class cTestFileBrowser final : public cTestControlWindow<cFileBrowserDefaults, kKWWinFileBrowserIID>
{
public:
    struct TextPart
    {
        std::string font = "null";
        Uint32 colors[6] = {};
        Sint32 alignment = 2;
    };
    struct Filter
    {
        std::string name;
        cIKWUnknown* icon;
        Uint32 number;
    };
    static constexpr Uint32 kNoGrid = 0x40000000;

    cTestFileBrowser() : cTestControlWindow(kKWWinFileBrowserCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestFileBrowser()); }

    cIKWWin* AsWin() override { return this; }
    cIKWWin* GetChildByID(Uint32 id) override { return cTestWindow::GetChildByID(id); }
    bool GetDefaultPath(cIKWString& out) override
    {
        out.FromChar(path.c_str());
        return true;
    }
    bool SetDefaultPath(const cIKWString& value) override
    {
        ControlNote("SetDefaultPath", value.ToChar());
        path = value.ToChar();
        return true;
    }
    bool GetFilter(Uint32 index, cIKWString& name, cIKWUnknown*& icon, Uint32& number,
                   Uint32 set) override
    {
        if (set != 0 || index >= filters.size())
            return false;
        name.FromChar(filters[index].name.c_str());
        icon = filters[index].icon;
        number = filters[index].number;
        return true;
    }
    bool AddFilter(const cIKWString& name, cIKWUnknown* icon, Uint32 number, Uint32 set) override
    {
        ControlNote("AddFilter", std::string("\"") + name.ToChar() + "\" " +
                                     LayoutBitmapSize(dynamic_cast<cIKWBitmap*>(icon)) + " " +
                                     LayoutInts({number, set}));
        if (set == 0)
            filters.push_back({name.ToChar(), icon, number});
        return true;
    }
    bool GetDefaultSelection(Uint32& type, cIKWString& name, cIKWString& extension) override
    {
        type = selectionType;
        name.FromChar(selectionName.c_str());
        extension.FromChar(selectionExtension.c_str());
        return true;
    }
    bool SetDefaultSelection(Uint32 type, const cIKWString& name,
                             const cIKWString& extension) override
    {
        ControlNote("SetDefaultSelection", std::to_string(type) + " \"" + name.ToChar() + "\" \"" +
                                               extension.ToChar() + "\"");
        selectionType = type;
        selectionName = name.ToChar();
        selectionExtension = extension.ToChar();
        return true;
    }
    bool GetFileSort(Uint32& primary, Uint32& secondary) override
    {
        primary = sorts[0];
        secondary = sorts[1];
        return true;
    }
    bool SetFileSort(Uint32 primary, Uint32 secondary) override
    {
        ControlNote("SetFileSort", LayoutInts({primary, secondary}));
        sorts[0] = primary;
        sorts[1] = secondary;
        return true;
    }
    bool GetFolderOrder(Uint32& order) override
    {
        order = folderOrder;
        return true;
    }
    bool SetFolderOrder(Uint32 order) override
    {
        ControlNote("SetFolderOrder", LayoutInts({order}));
        folderOrder = order;
        return true;
    }
    bool GetColumnData(Uint32& first, Uint32& second, Uint32& third) override
    {
        first = columns[0];
        second = columns[1];
        third = columns[2];
        return true;
    }
    void SetColumnData(Uint32 first, Uint32 second, Uint32 third) override
    {
        ControlNote("SetColumnData", LayoutInts({first, second, third}));
        columns[0] = first;
        columns[1] = second;
        columns[2] = third;
    }
    Uint32 GetFileNameColor(Uint32 index) override { return parts[0].colors[index % 6]; }
    Sint32 GetFileNameAlignment() override { return parts[0].alignment; }
    bool SetFileNameFont(cIKWFont* font) override { return NoteFont("SetFileNameFont", 0, font); }
    bool SetFileNameColor(Uint32 index, Uint32 color) override
    {
        return SetColor("SetFileNameColor", 0, index, color);
    }
    bool SetFileNameAlignment(Uint8 alignment) override
    {
        return SetAlignment("SetFileNameAlignment", 0, alignment);
    }
    Uint32 GetFileExtensionColor(Uint32 index) override { return parts[1].colors[index % 6]; }
    Sint32 GetFileExtensionAlignment() override { return parts[1].alignment; }
    bool SetFileExtensionFont(cIKWFont* font) override
    {
        return NoteFont("SetFileExtensionFont", 1, font);
    }
    bool SetFileExtensionColor(Uint32 index, Uint32 color) override
    {
        return SetColor("SetFileExtensionColor", 1, index, color);
    }
    bool SetFileExtensionAlignment(Uint8 alignment) override
    {
        return SetAlignment("SetFileExtensionAlignment", 1, alignment);
    }
    Uint32 GetDriveNameColor(Uint32 index) override { return parts[2].colors[index % 6]; }
    Sint32 GetDriveNameAlignment() override { return parts[2].alignment; }
    bool SetDriveNameFont(cIKWFont* font) override { return NoteFont("SetDriveNameFont", 2, font); }
    bool SetDriveNameColor(Uint32 index, Uint32 color) override
    {
        return SetColor("SetDriveNameColor", 2, index, color);
    }
    bool SetDriveNameAlignment(Uint8 alignment) override
    {
        return SetAlignment("SetDriveNameAlignment", 2, alignment);
    }
    Sint32 GetIconColumnWidth() override { return iconWidth; }
    bool SetIconColumnWidth(Sint32 width) override
    {
        return SetSize("SetIconColumnWidth", iconWidth, width);
    }
    Sint32 GetExtensionColumnWidth() override { return extensionWidth; }
    bool SetExtensionColumnWidth(Sint32 width) override
    {
        return SetSize("SetExtensionColumnWidth", extensionWidth, width);
    }
    Sint32 GetRowHeight() override { return rowHeight; }
    bool SetRowHeight(Sint32 height) override { return SetSize("SetRowHeight", rowHeight, height); }
    bool GetLineGrid(bool& on, Uint32& color) override
    {
        on = lineGrid != kNoGrid;
        color = lineGrid;
        return true;
    }
    bool SetLineGrid(bool on, Uint32 color) override
    {
        ControlNote("SetLineGrid", std::string(on ? "1 " : "0 ") + LayoutHex(color));
        lineGrid = on ? color : kNoGrid;
        return true;
    }
    bool GetColumnGrid(bool& on, Uint32& color) override
    {
        on = columnGrid != kNoGrid;
        color = columnGrid;
        return true;
    }
    bool SetColumnGrid(bool on, Uint32 color) override
    {
        ControlNote("SetColumnGrid", std::string(on ? "1 " : "0 ") + LayoutHex(color));
        columnGrid = on ? color : kNoGrid;
        return true;
    }
    bool GetHighlightColors(Uint32& foreground, Uint32& background) override
    {
        foreground = highlights[0];
        background = highlights[1];
        return true;
    }
    bool SetHighlightColors(Uint32 foreground, Uint32 background) override
    {
        ControlNote("SetHighlightColors", LayoutHex(foreground) + " " + LayoutHex(background));
        highlights[0] = foreground;
        highlights[1] = background;
        return true;
    }
    bool GetBackDirText(cIKWString& out) override
    {
        out.FromChar(backDirText.c_str());
        return true;
    }
    bool SetBackDirText(const cIKWString& text) override
    {
        ControlNote("SetBackDirText", text.ToChar());
        backDirText = text.ToChar();
        return true;
    }
    bool GetOutline() override { return outline; }
    bool SetOutline(bool on) override
    {
        ControlNote("SetOutline", on ? "1" : "0");
        outline = on;
        return true;
    }
    Uint32 GetDropListRows() override { return driveListSize; }
    bool SetDropListRows(Uint32 rows) override
    {
        ControlNote("SetDropListRows", LayoutInts({rows}));
        driveListSize = rows < 4 ? 4 : rows;
        return true;
    }
    Uint32 GetBackgroundColor() override { return background; }
    bool SetBackgroundColor(Uint32 color) override
    {
        ControlNote("SetBackgroundColor", LayoutHex(color));
        background = color;
        transparent = false;
        return true;
    }
    bool SetBackgroundImage(cIKWBitmap* image) override
    {
        ControlNote("SetBackgroundImage", LayoutBitmapSize(image));
        transparent = false;
        return true;
    }
    bool IsBackgroundTransparent() override { return transparent; }
    void SetBackgroundTransparent(bool on) override
    {
        ControlNote("SetBackgroundTransparent", on ? "1" : "0");
        transparent = on;
    }

    bool NoteFont(const char* operation, Uint32 part, cIKWFont* font)
    {
        ControlNote(operation, LayoutFontName(font));
        parts[part].font = LayoutFontName(font);
        return true;
    }
    bool SetColor(const char* operation, Uint32 part, Uint32 index, Uint32 color)
    {
        ControlNote(operation, std::to_string(index) + " " + LayoutHex(color));
        parts[part].colors[index % 6] = color;
        return true;
    }
    bool SetAlignment(const char* operation, Uint32 part, Uint8 alignment)
    {
        ControlNote(operation, LayoutInts({alignment}));
        parts[part].alignment = alignment;
        return true;
    }
    static bool SetSize(const char* operation, Sint32& size, Sint32 value)
    {
        ControlNote(operation, LayoutInts({value}));
        size = value;
        return true;
    }

    std::string path;
    std::vector<Filter> filters;
    Uint32 selectionType = 0;
    std::string selectionName;
    std::string selectionExtension;
    Uint32 sorts[2] = {0, 2};
    Uint32 folderOrder = 0;
    Uint32 columns[3] = {0, 1, 2};
    TextPart parts[3];
    Sint32 iconWidth = 20;
    Sint32 extensionWidth = 20;
    Sint32 rowHeight = 20;
    Uint32 lineGrid = kNoGrid;
    Uint32 columnGrid = kNoGrid;
    Uint32 highlights[2] = {};
    std::string backDirText = "..";
    bool outline = false;
    Uint32 driveListSize = 8;
    Uint32 background = 0;
    bool transparent = false;
};

inline cKWCOMDirector& TestGridControlDirector()
{
    static cKWCOMDirector director;
    static const bool registered =
        director.RegisterClass(kKWWinGridCID, cTestGrid::Create) &&
        director.RegisterClass(kKWWinFileBrowserCID, cTestFileBrowser::Create);
    static_cast<void>(registered);
    return director;
}
