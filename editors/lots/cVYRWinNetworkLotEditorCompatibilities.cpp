// The network lot's compatibilities dialog: the cells of the pattern it stands on, its turns,
// mirroring, zones, wealths and slopes.

#include "editors/lots/VYRLotCompatibilities.h"
#include "editors/lots/cVYRWinNetworkLotEditor.h"
#include "networks/lots/cVYRNetworkLotConfiguration.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

// Serves as both the layout instance and the id of the dialog window.
constexpr Uint32 kNetworkCompatLayout = 0x49d55c68;
constexpr Sint32 kNetworkCompatOK = 0x42b7c356;
constexpr Uint32 kNetworkCompatFirstCellBox = 0x49d56570;
constexpr Uint32 kNetworkCompatFirstFlagBox = 0x8c3bd6d9;
constexpr Uint32 kNetworkCompatOptions = 0x2c3e4529;
constexpr Uint32 kNetworkCompatPeriodField = 0xaa81ba76;
constexpr Uint32 kNetworkCompatMinSlopeField = 0xaa11986e;
constexpr Uint32 kNetworkCompatMaxSlopeField = 0xaa11986f;
// Cells along each side of the pattern. It is also the number of bits used in each cellPattern row
// and the id step from one row of boxes to the next.
constexpr Uint32 kNetworkCompatSide = 4;
constexpr Uint32 kNetworkCompatFlags = 4;

// The index is both the grid row and the bit in allowedZones, so the order is part of the data:
// row 7, "Resource Industrial", is bit 7. Sorting or inserting names would change what stored lots
// mean.
const char* const kNetworkCompatZones[] = {"Unzoned",
                                           "Low Density Residential",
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
                                           "Landfill",
                                           "Plopped Building"};
// The index is the bit in allowedWealths, as with the zones.
const char* const kNetworkCompatWealths[] = {"No Wealth", "Low Wealth", "Medium Wealth",
                                             "High Wealth"};

// The pointer is empty when the dialog has no such control, so each use tests it and passes over
// that part.
template <typename tControl>
cKWRefPtr<tControl> _NetworkCompatFind(cIKWWin* dialog, Uint32 id, Uint32 iid)
{
    cKWRefPtr<tControl> control;
    dialog->FindWindowByIDAs(id, iid, control.AsPPVoid());
    return control;
}

// Ids run along each row in turn: column 2 of row 1 is 0x49d56570 + 4 + 2 = 0x49d56576.
Uint32 _NetworkCompatCellBox(Uint32 c, Uint32 r)
{
    return kNetworkCompatFirstCellBox + kNetworkCompatSide * r + c;
}

void _NetworkCompatShow(cIKWWin* dialog, Uint32 id, Sint32 value)
{
    if (auto field = _NetworkCompatFind<cIKWWinSpinner>(dialog, id, kKWWinSpinnerIID))
    {
        field->SetValue(value);
        // These are periods and slopes, so the currency style is switched off.
        field->SetStyleFlag(kKWWinSpinnerStyleCurrency, false);
    }
}

// Replaces the set with the grid's selected rows, row number for bit number. If the grid is
// missing the set keeps its old bits, and with no row selected it ends up empty.
template <size_t tBits>
void _NetworkCompatReadList(cIKWWin* dialog, Uint32 id, std::bitset<tBits>& set)
{
    auto grid = _NetworkCompatFind<cIKWWinGrid>(dialog, id, kKWWinGridIID);
    if (!grid)
        return;
    set.reset();
    // The range test is needed because bitset::set throws for a position outside the set.
    for (const Sint32 row : VYRSelectedCompatibilityRows(grid))
        if (row >= 0 && static_cast<size_t>(row) < tBits)
            set.set(static_cast<size_t>(row));
}

} // namespace

// Fills the dialog from the network lot, runs it and, on OK, reads the controls back in much the
// same order. The lot is not touched before OK, so any other way out changes nothing.
void cVYRWinNetworkLotEditor::EditNetworkLotCompatibilities()
{
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kNetworkCompatLayout, kNetworkCompatLayout));
    if (!dialog)
        return;
    cVYRNetworkLotConfiguration* lot = mNetworkLot.get();
    if (!lot)
    {
        // The dialog already exists here, so it has to be ended on this path too.
        _EndDialog(dialog);
        return;
    }
    // Box (0, 0) sets the grid the other cell boxes are laid out on.
    cIKWWin* corner = dialog->FindWindowByID(_NetworkCompatCellBox(0, 0));
    // Places, labels and checks the boxes in one pass. A box the dialog lacks is passed over.
    for (Uint32 r = 0; r < kNetworkCompatSide; ++r)
        for (Uint32 c = 0; c < kNetworkCompatSide; ++c)
        {
            cIKWWin* window = dialog->FindWindowByID(_NetworkCompatCellBox(c, r));
            if (!window)
                continue;
            // Positions come from the corner's own place and size: box 2:1 goes two widths to the
            // right and one height down. The corner itself stays where the layout put it.
            if (corner && window != corner)
                window->MoveTo(corner->GetLeft() + static_cast<Sint32>(c) * corner->GetWidth(),
                               corner->GetTop() + static_cast<Sint32>(r) * corner->GetHeight());
            cPXString caption;
            caption.Sprintf("%d:%d", static_cast<Sint32>(c), static_cast<Sint32>(r));
            window->SetCaption(caption);
            // Row r is a byte in which bit c stands for column c: a cellPattern[1] of 0x05 checks
            // boxes 0:1 and 2:1.
            if (auto box = _NetworkCompatFind<cIKWWinBtn>(dialog, _NetworkCompatCellBox(c, r),
                                                          kKWWinBtnIID))
                box->SetChecked((lot->cellPattern[r] >> c) & 1);
        }
    // The low four bits stand for one box each: 0x05 checks the first and the third.
    for (Uint32 i = 0; i < kNetworkCompatFlags; ++i)
        if (auto box = _NetworkCompatFind<cIKWWinBtn>(dialog, kNetworkCompatFirstFlagBox + i,
                                                      kKWWinBtnIID))
            box->SetChecked((lot->allowedRotations >> i) & 1);
    auto options =
        _NetworkCompatFind<cIKWWinOptGrp>(dialog, kNetworkCompatOptions, kKWWinOptGrpIID);
    // The rule counts from 0 and the options from 1, so rule 0 selects option 1. Reading back
    // takes the 1 off again.
    if (options)
        options->SetSelection(static_cast<Uint32>(lot->mirrorRule) + 1);
    _NetworkCompatShow(dialog, kNetworkCompatPeriodField, lot->patternPeriod);
    if (auto grid = _NetworkCompatFind<cIKWWinGrid>(dialog, kVYRCompatZoneGrid, kKWWinGridIID))
        VYRFillCompatibilityGrid(grid, kNetworkCompatZones, std::size(kNetworkCompatZones), 0,
                                 [lot](Uint32 zone) { return lot->allowedZones.test(zone); });
    if (auto grid = _NetworkCompatFind<cIKWWinGrid>(dialog, kVYRCompatWealthGrid, kKWWinGridIID))
        VYRFillCompatibilityGrid(grid, kNetworkCompatWealths, std::size(kNetworkCompatWealths), 0,
                                 [lot](Uint32 wealth) { return lot->allowedWealths.test(wealth); });
    // The spinner holds whole numbers, so a slope of 12.7 is shown as 12 and is stored as 12.0 on
    // OK.
    _NetworkCompatShow(dialog, kNetworkCompatMinSlopeField, VYRTruncateToWhole(lot->minSlope));
    _NetworkCompatShow(dialog, kNetworkCompatMaxSlopeField, VYRTruncateToWhole(lot->maxSlope));

    if (_RunDialog(dialog, false) == kNetworkCompatOK)
    {
        for (Uint32 r = 0; r < kNetworkCompatSide; ++r)
        {
            // Built from zero, so a box that is unchecked or missing clears its bit. Boxes 0 and 3
            // checked give 0x09.
            Uint8 row = 0;
            for (Uint32 c = 0; c < kNetworkCompatSide; ++c)
                if (auto box = _NetworkCompatFind<cIKWWinBtn>(dialog, _NetworkCompatCellBox(c, r),
                                                              kKWWinBtnIID))
                    if (box->IsChecked())
                        row = static_cast<Uint8>(row | (1u << c));
            lot->cellPattern[r] = row;
        }
        // A missing spinner leaves the old period. The mask keeps the low byte, so 300 would be
        // stored as 44.
        if (auto field = _NetworkCompatFind<cIKWWinSpinner>(dialog, kNetworkCompatPeriodField,
                                                            kKWWinSpinnerIID))
            lot->patternPeriod = static_cast<Uint8>(field->GetValue() & 0xff);
        _NetworkCompatReadList(dialog, kVYRCompatZoneGrid, lot->allowedZones);
        _NetworkCompatReadList(dialog, kVYRCompatWealthGrid, lot->allowedWealths);
        if (auto field = _NetworkCompatFind<cIKWWinSpinner>(dialog, kNetworkCompatMinSlopeField,
                                                            kKWWinSpinnerIID))
            lot->minSlope = static_cast<Float32>(field->GetValue());
        if (auto field = _NetworkCompatFind<cIKWWinSpinner>(dialog, kNetworkCompatMaxSlopeField,
                                                            kKWWinSpinnerIID))
            lot->maxSlope = static_cast<Float32>(field->GetValue());
        // Collected apart and stored once, in the same bit order the boxes were filled from.
        Uint8 flags = 0;
        for (Uint32 i = 0; i < kNetworkCompatFlags; ++i)
            if (auto box = _NetworkCompatFind<cIKWWinBtn>(dialog, kNetworkCompatFirstFlagBox + i,
                                                          kKWWinBtnIID))
                if (box->IsChecked())
                    flags = static_cast<Uint8>(flags | (1u << i));
        lot->allowedRotations = flags;
        // Options count from 1: none chosen, or one past a byte, names no rule and would wrap.
        if (options)
        {
            const Uint32 chosen = options->GetSelection();
            // Option 3 stores rule 2, and option 0x100 stores 0xff, the highest a byte holds.
            // Outside this range the old rule stays.
            if (chosen >= 1 && chosen <= 0x100)
                lot->mirrorRule = static_cast<Uint8>(chosen - 1);
        }
        // Every OK marks the lot as modified, even with no value changed.
        SetModified(true);
    }
    _EndDialog(dialog);
}
