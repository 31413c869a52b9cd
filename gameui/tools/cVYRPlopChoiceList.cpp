/*
 * Builds a two-column grid of ids and names inside a dialog, runs it modally over the main window
 * and turns the selected row back into an id. The caller's rows are copied into the grid as text,
 * and the answer is parsed from the id column's text afterwards, so the way ids are written and
 * read must agree. The window and the grid live only for the one call.
 */
#include "gameui/tools/cVYRPlopChoiceList.h"

#include "framework/KWServiceLookups.h"
#include "ui/controls/KWWinDialog.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXNumbers.h"

#include <cstdio>

// The list starts at 4, 38 inside the window, so 592 by 258 leaves 4 units free at the right and
// bottom of 600 by 300. The columns take 100 + 480 = 580 of the 592.
const sVYRPlopChoiceList kVYRPlopLotList = {0x4a974bf3, "Lot Plop", 600, 300, 592, 258, 480};
const sVYRPlopChoiceList kVYRPlopBuildingList = {
    0x4a974b9b, "Building Selection", 350, 300, 342, 258, 230};

namespace
{

constexpr Sint32 kChoiceLeft = 100;
constexpr Sint32 kChoiceTop = 100;
constexpr Sint32 kChoiceListLeft = 4;
constexpr Sint32 kChoiceListTop = 38;
constexpr Sint32 kChoiceIdColumnWidth = 100;
constexpr Uint32 kChoiceKeyEscape = 0x1b;
constexpr Uint32 kChoiceKeyReturn = 0x0d;

// Closed with Escape or Return; the grid's selection is the answer either way.
class cChoiceListWin final : public KWWinDialog
{
public:
    bool OnKeyDown(Uint32 key, Uint32 flags) override
    {
        if (key == kChoiceKeyEscape || key == kChoiceKeyReturn)
            return Close(0);
        return KWWinDialog::OnKeyDown(key, flags);
    }

private:
    ~cChoiceListWin() override = default;
};

} // namespace

Uint32 VYRChoosePlopListRow(const sVYRPlopChoiceList& list,
                            const std::vector<std::pair<Uint32, cPXString>>& rows, Uint32 current)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return current;
    const cKWRefPtr<cChoiceListWin> window(new cChoiceListWin());
    window->SetID(list.windowId);
    window->SetCaption(cPXString(list.caption));
    window->SetArea(kChoiceLeft, kChoiceTop, kChoiceLeft + list.width, kChoiceTop + list.height);
    window->SetFillColor(0x80, 0x80, 0xff);
    const cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
    grid->GetWin()->SetArea(kChoiceListLeft, kChoiceListTop, kChoiceListLeft + list.listWidth,
                            kChoiceListTop + list.listHeight);
    grid->SetFillColor(0xff, 0xff, 0xff);
    grid->SetColRowCount(2, static_cast<Sint32>(rows.size()));
    grid->SetColWidth(0, 1, kChoiceIdColumnWidth);
    grid->SetColWidth(1, 1, list.nameColumnWidth);
    grid->SetSelectionRule(1, 1);
    Sint32 selected = -1;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto row = static_cast<Sint32>(i);
        char id[16];
        // Two characters of prefix, eight digits and the terminator need 11 of the 16 bytes.
        const int length = std::snprintf(id, sizeof(id), "0x%08x", rows[i].first);
        grid->SetCellText(0, row, id, length, 1, false);
        grid->SetCellText(1, row, rows[i].second.ToChar(),
                          static_cast<Sint32>(rows[i].second.Strlen()), 1, false);
        // With duplicate ids the last matching row is the one selected.
        if (rows[i].first == current)
            selected = row;
    }
    if (selected >= 0)
    {
        grid->SelectOnly(0, selected);
        grid->ScrollTo(0, selected);
    }
    window->AddChild(grid->GetWin());
    main->AddChild(window);
    manager->DoModal(window);
    main->RemoveChild(window);
    Uint32 result = current;
    Sint32 col = 0, row = 0;
    cPXString text;
    // Column 0 is read whichever column the selection reports, since it holds the id.
    if (grid->GetFirstSelected(col, row) && grid->GetCellText(0, row, text) && !text.IsEmpty())
        result = PXHexToUint32(text.ToChar());
    window->RemoveChild(grid->GetWin());
    return result;
}
