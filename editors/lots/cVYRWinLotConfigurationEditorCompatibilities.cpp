// The lot's compatibilities dialog: the zones, wealths and purposes it fits, the edges that need
// a road, and its slope limits and other numbers.

#include "city/cIVYRLotConfiguration.h"
#include "editors/lots/VYRLotCompatibilities.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "util/cPXString.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace
{

constexpr Uint32 kCompatInstance = 0xe9263d4d;
constexpr Uint32 kCompatWindow = 0xe9264b49;
constexpr Sint32 kCompatOK = 0x42b7c356;
constexpr Uint32 kCompatFlagBox = 0x294053db;
constexpr Uint32 kCompatValueSpinner = 0x294053da;
constexpr Uint32 kCompatMaxSlopeSpinner = 0xe9b98665;
constexpr Uint32 kCompatMinSlopeSpinner = 0xe9b98666;
constexpr Uint32 kCompatCountSpinner = 0xc9b981c9;
constexpr Uint32 kCompatFirstEdgeBox = 0xca4a929a;
constexpr Uint32 kCompatEdges = 4;

const char* const kCompatZones[] = {"Low Density Residential",
                                    "Medium Density Residential",
                                    "High Density Residential",
                                    "Low Density Commercial",
                                    "Medium Density Commercial",
                                    "High Density Commercial",
                                    "Resource Industrial",
                                    "Light Industrial",
                                    "Heavy Industrial",
                                    "Military",
                                    "Airport",
                                    "Seaport",
                                    "Spaceport",
                                    " Landfill",
                                    "Plopped Building"};
const char* const kCompatWealths[] = {"Low Wealth", "Medium Wealth", "High Wealth"};
const char* const kCompatPurposes[] = {"Residence",   "Services",   "Office",        "Tourism",
                                       "Agriculture", "Processing", "Manufacturing", "High Tech"};

// One of the three lists: its grid, its names for the values 1, 2, ..., and its set's size.
struct sCompatList
{
    Uint32 grid;
    const char* const* names;
    Uint32 rows;
    // One more than rows in each entry of the table below, because the values start at 1 and
    // position 0 has no row: the 15 zone names go with positions 0 to 15. After OK, position 0 is
    // cleared along with the rest.
    Uint32 positions;
    bool (cIVYRLotConfiguration::*has)(Uint32) const;
    void (cIVYRLotConfiguration::*set)(Uint32, bool);
};

// The member pointers let one loop fill the three grids and another read them back. The order of
// each name array matters, since the name at index i stands for the value i + 1: "High Density
// Residential", at index 2, is zone value 3.
const sCompatList kCompatLists[] = {
    {kVYRCompatZoneGrid, kCompatZones, std::size(kCompatZones), 16,
     &cIVYRLotConfiguration::HasZoneKind, &cIVYRLotConfiguration::SetZoneKind},
    {kVYRCompatWealthGrid, kCompatWealths, std::size(kCompatWealths), 4,
     &cIVYRLotConfiguration::HasWealthKind, &cIVYRLotConfiguration::SetWealthKind},
    {0x49405343, kCompatPurposes, std::size(kCompatPurposes), 9,
     &cIVYRLotConfiguration::HasPurposeKind, &cIVYRLotConfiguration::SetPurposeKind},
};

// The lookup's result is not tested. The reference starts empty, so a control that the lookup does
// not fill in comes back as null, and the callers test for that. The iid has to belong to
// tControl, because AsPPVoid drops the type and the compiler cannot catch a mismatch.
template <typename tControl>
cKWRefPtr<tControl> _CompatFind(cIKWWin* dialog, Uint32 id, Uint32 iid)
{
    cKWRefPtr<tControl> control;
    dialog->FindWindowByIDAs(id, iid, control.AsPPVoid());
    return control;
}

void _CompatShow(cIKWWin* dialog, Uint32 id, Sint32 value)
{
    if (auto spinner = _CompatFind<cIKWWinSpinner>(dialog, id, kKWWinSpinnerIID))
    {
        spinner->SetValue(value);
        spinner->SetStyleFlag(kKWWinSpinnerStyleCurrency, false);
    }
}

} // namespace

// Cuts the fraction towards zero, so 12.7 gives 12 and -12.7 gives -12. The special cases come
// before the cast because C++ leaves the conversion of a float outside the integer's range
// undefined.
Sint32 VYRTruncateToWhole(Float32 value)
{
    // The data can hold any float: one past an int's range, or not a number, has no whole value.
    if (std::isnan(value))
        return 0;
    // The largest Sint32, 2147483647, has no exact Float32 and rounds up to 2147483648. The test
    // therefore needs >= and not >, or 2147483648.0f itself would reach the cast, one past the
    // range.
    if (value >= static_cast<Float32>(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    if (value <= static_cast<Float32>(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(value);
}

// Row i stands for the value firstValue + i, and names must hold at least rows entries. The old
// selection is dropped first, so that afterwards the selected rows are those for which the
// callback returned true.
void VYRFillCompatibilityGrid(cIKWWinGrid* grid, const char* const* names, Uint32 rows,
                              Uint32 firstValue, const std::function<bool(Uint32)>& selected)
{
    grid->ConfigureAsList(2, kVYRCompatMostRows, true);
    grid->ClearSelection();
    for (Uint32 i = 0; i < rows; ++i)
    {
        const Sint32 row = static_cast<Sint32>(i);
        cPXString number;
        number.Sprintf("%d", static_cast<Sint32>(firstValue + i));
        grid->SetCellText(0, row, number.c_str(), -1, 0, false);
        grid->SetCellText(1, row, names[i], -1, 0, false);
        if (selected(firstValue + i))
            grid->SetCellSelected(0, row, true);
    }
}

std::vector<Sint32> VYRSelectedCompatibilityRows(cIKWWinGrid* grid)
{
    KWPoint cells[kVYRCompatMostRows];
    // Goes in as the room in the array and is read afterwards as the number of cells found. The
    // loop tests both limits, so a larger count cannot make it read past the array. If
    // GetSelection fails, the list is empty, just as when no row is selected.
    Uint32 count = kVYRCompatMostRows;
    std::vector<Sint32> rows;
    if (!grid->GetSelection(cells, count))
        return rows;
    for (Uint32 i = 0; i < count && i < static_cast<Uint32>(kVYRCompatMostRows); ++i)
        rows.push_back(cells[i].y);
    return rows;
}

bool cVYRWinLotConfigurationEditor::EditLotCompatibilities()
{
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kCompatInstance, kCompatWindow));
    if (!dialog)
        return false;
    cIVYRLotConfiguration* lot = mLotConfiguration.get();
    if (!lot)
    {
        _EndDialog(dialog);
        return false;
    }
    // Found once and kept for the write after OK, while the other controls are looked up again
    // then. If the box is missing, the lot's flag is neither shown nor changed.
    const auto flag = _CompatFind<cIKWWinBtn>(dialog, kCompatFlagBox, kKWWinBtnIID);
    if (flag)
        flag->SetChecked(lot->GetOptionFlagA());
    _CompatShow(dialog, kCompatValueSpinner, VYRTruncateToWhole(lot->GetAngleLimit()));
    _CompatShow(dialog, kCompatMaxSlopeSpinner, VYRTruncateToWhole(lot->GetMaxSlope()));
    _CompatShow(dialog, kCompatMinSlopeSpinner, VYRTruncateToWhole(lot->GetMinSlope()));
    _CompatShow(dialog, kCompatCountSpinner, lot->GetOptionByte());
    for (const sCompatList& list : kCompatLists)
        if (auto grid = _CompatFind<cIKWWinGrid>(dialog, list.grid, kKWWinGridIID))
            VYRFillCompatibilityGrid(grid, list.names, list.rows, 1,
                                     [lot, &list](Uint32 value)
                                     { return (lot->*list.has)(value); });
    std::vector<bool> edges;
    lot->GetRoadEdges(edges);
    // The lot may return fewer than four edges, and those beyond the end show as unchecked.
    for (Uint32 i = 0; i < kCompatEdges; ++i)
        if (auto box = _CompatFind<cIKWWinBtn>(dialog, kCompatFirstEdgeBox + i, kKWWinBtnIID))
            box->SetChecked(i < edges.size() && edges[i]);

    // Nothing has been written to the lot up to here, so any result other than OK leaves it as it
    // was.
    if (_RunDialog(dialog, false) != kCompatOK)
    {
        _EndDialog(dialog);
        return false;
    }
    for (const sCompatList& list : kCompatLists)
    {
        auto grid = _CompatFind<cIKWWinGrid>(dialog, list.grid, kKWWinGridIID);
        if (!grid)
            continue;
        const std::vector<Sint32> rows = VYRSelectedCompatibilityRows(grid);
        // The set is emptied before the chosen values go in, so that a deselected row loses its
        // value. Row 0 then sets value 1, undoing the fill's offset. A list whose grid was not
        // found has been skipped above and keeps its old set.
        for (Uint32 position = 0; position < list.positions; ++position)
            (lot->*list.set)(position, false);
        for (const Sint32 row : rows)
            if (row >= 0)
                (lot->*list.set)(static_cast<Uint32>(row) + 1, true);
    }
    if (auto spinner = _CompatFind<cIKWWinSpinner>(dialog, kCompatValueSpinner, kKWWinSpinnerIID))
        lot->SetAngleLimit(static_cast<Float32>(spinner->GetValue()));
    if (auto spinner =
            _CompatFind<cIKWWinSpinner>(dialog, kCompatMaxSlopeSpinner, kKWWinSpinnerIID))
        lot->SetMaxSlope(static_cast<Float32>(spinner->GetValue()));
    if (auto spinner =
            _CompatFind<cIKWWinSpinner>(dialog, kCompatMinSlopeSpinner, kKWWinSpinnerIID))
        lot->SetMinSlope(static_cast<Float32>(spinner->GetValue()));
    if (auto spinner = _CompatFind<cIKWWinSpinner>(dialog, kCompatCountSpinner, kKWWinSpinnerIID))
    {
        // The lot keeps this number in one byte and 0 is not accepted: a spinner value of 0 is
        // stored as 1, and 300 is cut to its low byte, 44.
        const Uint8 count = static_cast<Uint8>(spinner->GetValue() & 0xff);
        lot->SetOptionByte(count == 0 ? 1 : count);
    }
    // The box shows the flag, so what it shows on OK is what the lot keeps.
    if (flag)
        lot->SetOptionFlagA(flag->IsChecked());
    // Edge i becomes bit i, so boxes 0 and 2 give 1 | 4 = 5. The mask replaces all the edges at
    // once, and a box that is not found counts as unchecked.
    Uint8 bits = 0;
    for (Uint32 i = 0; i < kCompatEdges; ++i)
        if (auto box = _CompatFind<cIKWWinBtn>(dialog, kCompatFirstEdgeBox + i, kKWWinBtnIID))
            if (box->IsChecked())
                bits = static_cast<Uint8>(bits | (1u << i));
    lot->SetRoadEdges(bits);
    // The dialog is ended after the last control has been read.
    _EndDialog(dialog);
    SetModified(true);
    return true;
}
