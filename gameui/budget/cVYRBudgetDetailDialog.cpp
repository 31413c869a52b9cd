/*
 * Runs the modal detail dialogs of the city budget: the table of a department group, the buildings
 * of one department, the ordinances or the neighbour deals. A subject other than 0 selects the
 * buildings of that department; otherwise the kind selects the panel. RunDialog creates the
 * window, whose init message builds the panel, waits for the modal run and lets _Finish undo the
 * pause and the hold on deals. The panels own a fixed set of row slots, and the refresh functions
 * rewrite these from the scroll offset instead of making new controls. Sliders change the city at
 * once, so Cancel writes back the values saved at opening, while ordinance ticks wait for OK.
 */
#include "gameui/budget/cVYRBudgetDetailDialog.h"

#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRWindowPositionStore.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYROccupant.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "gameui/budget/VYRBudgetDetailBuilders.h"
#include "gfx/2d/cIKWBitmap.h"
#include "region/cIVYRRegionalCity.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/view/VYRViewTypes.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>

namespace
{
constexpr Uint32 kDetailTotalCaption = 0x8a5796d1;
constexpr Uint32 kDetailNothingText = 0x4a5cb4b6;
constexpr Uint32 kDetailGroupLayout = 0x140155d2;
constexpr Uint32 kDetailOrdinanceLayout = 0x140155f2;
constexpr Uint32 kDetailOrdinanceTitle = 0x8a579f31;
constexpr Uint32 kDetailNoOrdinanceText = 0x0a5cb1a1;
constexpr Uint32 kDetailCheckBoxImage = 0x144161ea;
constexpr Uint32 kDetailOrdinanceOk = 0xcd;
// Check box 300 + n and info button 500 + n belong to the same slot n. _OnCommand tells them apart
// by range alone, 300 to 499 and 500 to 699, so neither row of ids may grow into the next.
constexpr Uint32 kDetailFirstCheckBox = 300;
constexpr Uint32 kDetailFirstInfoButton = 500;
constexpr Uint32 kDetailInfoButtonImage = 0x140155b7;
constexpr Uint32 kDetailBuildingLayout = 0x2bfeb0cc;
constexpr Uint32 kDetailButtonImage = 0x144161eb;
constexpr Uint32 kDetailRowButtonImage = 0x140155b7;
constexpr Uint32 kDetailTickImage = 0x140155c8;
constexpr Uint32 kDetailUpImage = 0x140155cb;
constexpr Uint32 kDetailDownImage = 0x140155cc;
constexpr Uint32 kDetailNoticeBackground = 0x144161e4;
constexpr Uint32 kDetailNoticeButtonImage = 0x14416242;
constexpr Uint32 kDetailNoticeCloseImage = 0x140155b4;

constexpr Uint32 kDetailTitleStyle = 0x4a809916;
constexpr Uint32 kDetailCaptionStyle = 0xea85d304;
constexpr Uint32 kDetailItemStyle = 0xea85d305;
constexpr Uint32 kDetailDepartmentStyle = 0xea85d306;
constexpr Uint32 kDetailNoticeTitleStyle = 0xea85d307;
constexpr Uint32 kDetailNoticeTextStyle = 0xea85d308;

constexpr Uint32 kDetailKeyEnter = 0x0d;
constexpr Uint32 kDetailKeyEscape = 0x1b;
constexpr Uint32 kDetailKeyF4 = 0x73;

// The three groups whose departments without money of a section leave no row in it.
constexpr Uint32 kDetailQuietGroups[] = {0x6a357b96, 0xea597195, 0x0a5a72d1};

// When the data set lacks the layout image or a background slice, the table still gets room.
constexpr Sint32 kDetailFallbackWidth = 520;
constexpr Sint32 kDetailFallbackRowHeight = 18;

// One slider change at a time in the whole program: the refresh a change starts moves sliders.
bool gDetailSliderBusy = false;

struct sDetailRGB
{
    Uint8 r, g, b;
};
// Captions and names use the first colour; amounts are green in the income section and red in the
// expense section.
constexpr sDetailRGB kDetailText{0x44, 0x55, 0x66};
constexpr sDetailRGB kDetailGreen{0, 0x66, 0};
constexpr sDetailRGB kDetailRed{0x77, 0, 0};

// The city's subsystem may be absent, so the callers of this and of the two getters below test for
// null and then show an empty panel or do nothing.
cIVYRBudgetSimulator* DetailBudget()
{
    return VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
}

cIVYROrdinanceSimulator* DetailOrdinances()
{
    return VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
}

cIVYRNeighborsSimulator* DealNeighbors()
{
    return VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
}

cPXString DetailText(Uint32 group, Uint32 instance)
{
    cPXString text;
    VYRLoadLocalizedText(text, group, instance);
    return text;
}

cPXString DetailMoney(Sint64 amount)
{
    cPXString money;
    VYRFormatMoney(amount, money);
    if (money.Strlen() == 0)
        money.Sprintf("\u00a7%lld", static_cast<long long>(amount));
    return money;
}

cKWRefPtr<cIKWWinGen> DetailMakeGen()
{
    cKWRefPtr<cIKWWinGen> gen;
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (com && com->GetClassObject(kKWWinGenCID, kKWWinGenIID, &raw) && raw)
        gen.Attach(static_cast<cIKWWinGen*>(raw));
    // A frame object without a window counts as a failure, so callers that got a frame may use
    // GetWindow without testing it again.
    if (gen && !gen->GetWindow())
        gen.Reset();
    return gen;
}

void DetailSetGenFlags(cIKWWinGen* gen, bool moveable, bool noFill, bool noOutline)
{
    gen->SetGenFlag(kKWWinGenFlagMoveable, moveable);
    gen->SetGenFlag(kKWWinGenFlagSizeable | kKWWinGenFlagSideBar | kKWWinGenFlagGoBackVisible |
                        kKWWinGenFlagMinMaxVisible,
                    false);
    gen->SetGenFlag(kKWWinGenFlagNoTitleBar, true);
    gen->SetGenFlag(kKWWinGenFlagNoFill, noFill);
    gen->SetGenFlag(kKWWinGenFlagNoOutline, noOutline);
}

// Multiplies and stops at the ends of the range instead of wrapping. The sign comes from the
// operands: 3e18 x 12 would pass the largest Sint64 and gives the maximum, 3e18 x -12 gives the
// minimum. A zero operand cannot overflow, so the sign test always has two nonzero numbers.
Sint64 DetailTimes(Sint64 amount, Sint64 multiplier)
{
    Sint64 out = 0;
    if (__builtin_mul_overflow(amount, multiplier, &out))
        return (amount < 0) != (multiplier < 0) ? std::numeric_limits<Sint64>::min()
                                                : std::numeric_limits<Sint64>::max();
    return out;
}

// A sum can overflow only when both operands have the same sign, so the sign of b alone tells
// which end was passed.
Sint64 DetailAdd(Sint64 a, Sint64 b)
{
    Sint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<Sint64>::min() : std::numeric_limits<Sint64>::max();
    return out;
}

// Works in the parent's coordinates and so needs a window that is already a child and has its
// final size: 520 wide in a parent of 1024 goes to x = 252. Without a parent the window stays
// where it is.
void DetailCentre(cIKWWin* window)
{
    if (cIKWWin* parent = window->GetParent())
        window->MoveTo((parent->GetWidth() - window->GetWidth()) / 2,
                       (parent->GetHeight() - window->GetHeight()) / 2);
}

bool DetailQuietGroup(Uint32 group)
{
    return std::find(std::begin(kDetailQuietGroups), std::end(kDetailQuietGroups), group) !=
           std::end(kDetailQuietGroups);
}

// An income line brings money in and costs nothing. (Funding mode 1 only keeps an item's cost
// out of the department's rescaling: the trips' items are costs.)
bool DetailIsIncomeItem(const cVYRLineItem* item)
{
    return item->GetIncome() > 0 && item->GetIdealCost() == 0;
}

// A listed item gets a row while its id is one of a service's own small numbers; an item named
// after a building type (an id above 100) only while it has an amount to show.
bool DetailIsItemCounted(const cVYRLineItem* item, bool income)
{
    // Bit 1 of the flags is required in either section. For an expense the ideal cost decides and
    // not the actual one, so an item whose actual cost has dropped to 0 keeps its row while its
    // ideal cost is not 0.
    if (!(item->GetFlags() & 1))
        return false;
    return item->GetID() <= 100 || (income ? item->GetIncome() : item->GetIdealCost()) != 0;
}

// A row of a department table: a department's own row (no item) or one of its line items.
struct sDetailRow
{
    // Both pointers are borrowed from the vectors of sDetailTable, so a row must not be used after
    // its table is gone.
    cVYRDepartmentBudget* department;
    cVYRLineItem* item;
};

// Both sections' rows of a group and their totals over every department.
struct sDetailTable
{
    // The first two vectors hold the references that keep the row pointers valid. In rows and
    // totals index 0 is income and index 1 is expense, the same numbering the panels use for their
    // sections.
    std::vector<cKWRefPtr<cVYRDepartmentBudget>> departments;
    std::vector<cKWRefPtr<cVYRLineItem>> items;
    std::array<std::vector<sDetailRow>, 2> rows;
    std::array<Sint64, 2> totals{};
};

// Builds the rows afresh from the budget simulator on each call, so that a refresh after a slider
// change sees the new costs. An absent simulator leaves the table empty. The multiplier, 1 or 12,
// goes into the totals only; the rows are multiplied when they are written.
void DetailCollect(Uint32 group, Sint64 multiplier, sDetailTable& table)
{
    cIVYRBudgetSimulator* budget = DetailBudget();
    if (!budget)
        return;
    std::vector<cVYRDepartmentBudget*> raw;
    budget->GetDepartmentsOfGroup(group, raw);
    // The list comes with one reference per department, which Attach takes over; they are released
    // with the table.
    for (cVYRDepartmentBudget* department : raw)
    {
        cKWRefPtr<cVYRDepartmentBudget> held;
        held.Attach(department);
        table.departments.push_back(held);
    }
    const bool quiet = DetailQuietGroup(group);
    for (const cKWRefPtr<cVYRDepartmentBudget>& department : table.departments)
    {
        std::vector<cVYRLineItem*> items;
        department->GetLineItems(items);
        std::array<bool, 2> listed{};
        // In one of the quiet groups a department leaves a section altogether when it has no
        // income, or no ideal cost, there. In other groups a department with items shows its row
        // even with an amount of 0.
        std::array<bool, 2> hidden{quiet && department->GetMonthlyIncome() == 0,
                                   quiet && department->GetIdealMonthlyCost() == 0};
        for (cVYRLineItem* item : items)
        {
            cKWRefPtr<cVYRLineItem> held;
            held.Attach(item);
            // The item is held before the tests below may skip it, so its reference is released
            // with the table even when it gets no row.
            table.items.push_back(held);
            const Uint32 section = DetailIsIncomeItem(item) ? 0 : 1;
            if (hidden[section])
                continue;
            // The department's own row is made when its first item of the section turns up, so it
            // stands ahead of its items and a department without items there leaves none. The
            // total takes the department's amount once, not the sum of its items: an income of 100
            // with two income items gives up to three rows and adds 100, or 1200 over a year.
            if (!listed[section])
            {
                listed[section] = true;
                table.rows[section].push_back({department.get(), nullptr});
                const Sint64 amount =
                    section == 0 ? department->GetMonthlyIncome() : department->GetMonthlyExpense();
                table.totals[section] =
                    DetailAdd(table.totals[section], DetailTimes(amount, multiplier));
            }
            // An item refused here has still brought in the department's row above, so a
            // department can stand in the table without item rows.
            if (DetailIsItemCounted(item, section == 0))
                table.rows[section].push_back({department.get(), item});
        }
    }
}

// full x fraction to the nearest unit (a float fraction such as 0.4 lies just below), for any
// fraction a save may hold.
Sint64 DetailScaled(Sint64 full, Float64 fraction)
{
    // Rounds instead of cutting off: 100 at a float fraction of 0.7 comes to 69.999999 and must
    // show as 70, not 69. The range tests that follow are needed because converting a NaN or a
    // number out of range to an integer is undefined.
    const Float64 cost = std::round(static_cast<Float64>(full) * fraction);
    if (std::isnan(cost))
        return 0;
    // As a Float64 the largest Sint64 becomes 2 to the power of 63, one more than fits. The
    // comparison therefore has to include equality, or that very value would reach the cast.
    constexpr auto kLargest = static_cast<Float64>(std::numeric_limits<Sint64>::max());
    if (cost >= kLargest)
        return std::numeric_limits<Sint64>::max();
    if (cost <= -kLargest)
        return std::numeric_limits<Sint64>::min();
    return static_cast<Sint64>(cost);
}

// A missing fraction and one that is not finite both count as 0, so what goes into a slider is a
// plain number.
Float64 DetailFraction(const Float32* fraction)
{
    return fraction && std::isfinite(*fraction) ? *fraction : 0.0;
}

// Answers the slider's window and fills in the slider itself; an empty answer means that there is
// no such slider, so callers use the result as their test.
cKWRefPtr<cIKWWin> DetailSliderOf(cIKWWin* window, Uint32 id, cKWRefPtr<cIKWWinSlider>& slider)
{
    if (!window || !window->FindWindowByIDAs(id, kKWWinSliderIID, slider.AsPPVoid()) || !slider)
        return {};
    return slider->GetWindow();
}

// The building kinds the detail lists, by the simulator that serves them.
constexpr Uint32 kDetailPowerKind = 0xca58e540;
// These values also stand as plain numbers in BuildingKindOf and in the table of
// _BuildDepartmentDetailPanel. A kind added there needs its case in DetailServedBuildings and
// DetailLoadText too, or its rows show no load.
constexpr Uint32 kDetailHealthKind = 0xca565486;
constexpr Uint32 kDetailSchoolKind = 0xea5654b6;
constexpr Uint32 kDetailPoliceKind = 0x0a567baa;
constexpr Uint32 kDetailFireKind = 0xea567bc3;

// The buildings the simulator that serves the kind keeps, each with a reference.
void DetailServedBuildings(Uint32 kind, cVYROccupantRefList& out)
{
    switch (kind)
    {
        case kDetailPowerKind:
            if (auto* power =
                    VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator))
                power->GetPowerPlants(out);
            break;
        case kDetailHealthKind:
        case kDetailSchoolKind:
            if (auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
                    kVYRSubsystemResidentialSimulator))
            {
                if (kind == kDetailHealthKind)
                    residential->GetHealthBuildings(&out, nullptr);
                else
                    residential->GetSchoolBuildings(&out, nullptr);
            }
            break;
        case kDetailPoliceKind:
            if (auto* police =
                    VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator))
                police->GetPoliceStations(out);
            break;
        case kDetailFireKind:
            if (auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
                    kVYRSubsystemFireProtectionSimulator))
                fire->GetFireStations(out);
            break;
        default:
            break;
    }
}

// The department knows its buildings by their property sets; the simulator's own building,
// without a reference, or null when it keeps none with that set.
cIVYROccupant* DetailServedBuilding(const cVYROccupantRefList& served,
                                    const cIKWPropertyHolder* building)
{
    // Compares the addresses of the property sets, so the building must be the very object the
    // department listed and not an equal copy. The answer is good while the served list is kept.
    for (const cKWRefPtr<cIVYROccupant>& occupant : served)
        if (occupant && occupant->GetPropertyHolder() == building)
            return occupant.get();
    return nullptr;
}

// The figures are unsigned 64-bit but are printed with %d: 3000000000 is shown as 2147483647
// instead of turning negative.
int DetailFigure(Uint64 figure)
{
    return static_cast<int>(std::min<Uint64>(figure, std::numeric_limits<int>::max()));
}

// How loaded or effective the serving simulator reports the building; empty when it reports
// nothing for it.
cPXString DetailLoadText(Uint32 kind, cIVYROccupant* building)
{
    // Power plants, health buildings and schools give a pair of figures such as 200/150, police
    // and fire stations a percentage. A null building, an unknown kind or an absent simulator
    // gives the empty text, which leaves the column blank.
    cPXString text;
    if (!building)
        return text;
    Float32 effectiveness = 0.0f;
    // Tells a reported effectiveness of 0, which is shown as a percentage, from no report at all,
    // which shows nothing.
    bool effective = false;
    switch (kind)
    {
        case kDetailPowerKind:
        {
            auto* power =
                VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
            Sint32 capacity = 0;
            Sint32 output = 0;
            if (power && power->GetCapacityAndOutput(building, capacity, output))
                text.Sprintf("%d/%d", capacity, output);
            break;
        }
        case kDetailHealthKind:
        case kDetailSchoolKind:
        {
            auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
                kVYRSubsystemResidentialSimulator);
            sVYRServiceBuildingInfo info;
            // Health buildings show their capacity against the capacity their funding keeps,
            // schools their staff places against the staff that capacity asks for.
            if (residential && kind == kDetailHealthKind &&
                residential->GetHealthBuildingInfo(building, &info))
                text.Sprintf("%d/%d", DetailFigure(info.capacity),
                             DetailFigure(info.currentCapacity));
            else if (residential && kind == kDetailSchoolKind &&
                     residential->GetSchoolBuildingInfo(building, &info))
                text.Sprintf("%d/%d", DetailFigure(info.capacityStaff), DetailFigure(info.staff));
            break;
        }
        case kDetailPoliceKind:
            // A null answer means that the simulator has no strength for this building, and the
            // text stays empty. The fire case below gets no such answer and so prints its figure
            // whenever the simulator exists.
            if (auto* police =
                    VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator))
                effective = police->GetStationStrength(&effectiveness, building) != nullptr;
            break;
        case kDetailFireKind:
            if (auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
                    kVYRSubsystemFireProtectionSimulator))
            {
                fire->GetStationEffectiveness(&effectiveness, building);
                effective = true;
            }
            break;
        default:
            break;
    }
    // An effectiveness of 0.85 is written as 85%; a single digit gets a leading blank from the
    // width of 2.
    if (effective)
        text.Sprintf("%2.0f%%", static_cast<Float64>(effectiveness) * 100.0);
    return text;
}

// A name a click on which is reported: a caption-only button in the text's look.
void DetailAddNameButton(cIKWWin* parent, cIKWWin* target, Uint32 id, Sint32 x, Sint32 y,
                         Sint32 width, Sint32 height)
{
    // The parent that holds the button and the target of its clicks are separate: the button lies
    // in the see-through pane, but its notification has to reach the dialog's window, where
    // HandleMsg reads it. When the control cannot be made the row simply has no name.
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!parent || !com || !com->GetClassObject(kKWWinBtnCID, kKWWinIID, &raw) || !raw)
        return;
    cKWRefPtr<cIKWWin> window;
    window.Attach(static_cast<cIKWWin*>(raw));
    cKWRefPtr<cIKWWinBtn> button;
    if (!window->QueryInterface(kKWWinBtnIID, button.AsPPVoid()) || !button)
        return;
    window->SetID(id);
    button->SetStyleKeepImage(kKWWinBtnStyleLabel);
    button->SetBtnFlag(kKWWinBtnFlagShowCaption | kKWWinBtnFlagNoFill, true);
    // A label-style button sizes itself to its caption when it starts, which is still empty
    // then: it kept no width and drew none of the name written later.
    button->SetBtnFlag(kKWWinBtnFlagAutoSize, false);
    button->SetFontID(kDetailItemStyle);
    button->SetColorRGB(0, 0x445566);
    // Left, under the column's caption.
    button->SetAlign(1);
    window->SetArea(x, y, x + width, y + height);
    window->SetFlag(kKWWinFlagSortable | kKWWinFlagAcceptFocus, false);
    window->SetNotifyTarget(target);
    parent->AddChild(window.get());
}
} // namespace

// The caption of the totals is the same for months and years, so it is loaded here; the other four
// depend on mAnnual and wait for the init message.
cVYRBudgetDetailDialog::cVYRBudgetDetailDialog()
{
    VYRLoadLocalizedText(mCaptions[4], kBudgetDetailTextGroup, kDetailTotalCaption);
}

cVYRBudgetDetailDialog::~cVYRBudgetDetailDialog() = default;

// Makes the frame and leaves the panel to the init message. On success the caller gets a reference
// of its own beside the one kept in mpWindow; on failure the answer is false and the out pointer
// is null.
bool cVYRBudgetDetailDialog::Create(cIKWWin** window, Uint32 kind, Uint32 annual, Uint32 subject)
{
    if (window)
        *window = nullptr;
    cKWRefPtr<cIKWWinGen> gen = DetailMakeGen();
    if (!gen)
        return false;
    mpWindow = gen->GetWindow();
    if (window)
    {
        mpWindow->AddRef();
        *window = mpWindow.get();
    }
    DetailSetGenFlags(gen.get(), true, false, false);
    gen->SetMsgHandler(this);
    mpWindow->SetFlag(kKWWinFlagMoveable, true);
    // Over the city view only a window with its own buffer is seen.
    mpWindow->SetFlag(kKWWinFlagPixelBuffer, true);
    mpWindow->SetFlag(kKWWinFlagAlphaBlend, true);
    mpWindow->SetFlag(kKWWinFlagSortable, false);
    mpWindow->SetID(kBudgetDetailDialogID);
    // These three decide which panel is built and which captions it has. They must be set before
    // the caller adds the window to a parent, because that starts the window and the init handler
    // reads them.
    mKind = kind;
    mAnnual = annual;
    mSubject = subject;
    return true;
}

// Returns only after the player has closed the dialog. The local pointers keep the dialog and its
// window alive through the modal run, whatever the window manager lets go of meanwhile.
void cVYRBudgetDetailDialog::RunDialog(cIKWWin* parent, Uint32 kind, Uint32 annual, Uint32 subject)
{
    cKWRefPtr<cVYRBudgetDetailDialog> dialog(new cVYRBudgetDetailDialog());
    cKWRefPtr<cIKWWin> window;
    if (dialog->Create(window.AsOutParam(), kind, annual, subject) && parent &&
        parent->AddChild(window.get()))
    {
        window->Show();
        window->SetFlag(kKWWinFlagSortable, true);
        window->BringToFront();
        window->SetFlag(kKWWinFlagSortable, false);
        window->SetFlag(kKWWinFlagMoveable, true);
        dialog->_DropFrameFill(window.get());
        // The dialog comes back where the player left it, and is remembered there again.
        cIVYRApp* app = VYRGetCachedApp();
        cVYRWindowPositionStore* positions = app ? app->GetWindowPositionStore() : nullptr;
        // Comes after AddChild on purpose: building the panel sizes and centres the window, which
        // would overwrite a position restored earlier.
        if (positions)
            positions->RestorePosition(window.get(), true);
        cIKWWinMgr* manager = window->GetWinMgr();
        if (app)
            app->BeginModalWindow(window.get(), true);
        if (manager)
            manager->DoModal(window.get());
        if (app)
            app->EndModalWindow(window.get());
        // The window is still held here although its modal run has ended, so its last position can
        // be read before _Finish has it destroyed.
        if (positions)
            positions->SavePosition(window.get());
    }
    // Runs also when the window could not be created or added, so that a pause taken by the init
    // handler is given back on that path too.
    dialog->_Finish();
}

// Has to run after the panel is built, because mbBackground is known only once the slices have
// been stacked. A single missing slice is enough to keep the frame's own fill and outline.
void cVYRBudgetDetailDialog::_DropFrameFill(cIKWWin* window) const
{
    cKWRefPtr<cIKWWinGen> gen;
    if (!window->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) || !gen)
        return;
    gen->SetGenFlag(kKWWinGenFlagNoTitleBar, true);
    // The background slices are the dialog's face; without them its own fill and frame stay,
    // in the budget window's paper colour.
    if (mbBackground)
        gen->SetGenFlag(kKWWinGenFlagNoFill | kKWWinGenFlagNoOutline, true);
    else
        window->SetFillColor(250, 246, 220);
}

// Gives back what the dialog holds on the city, then has the window destroyed. The order matters:
// the shutdown handler empties mListedDeals, and after it the deals still on offer could no longer
// be found and withdrawn.
bool cVYRBudgetDetailDialog::_Finish()
{
    if (mKind == kBudgetDetailNeighborDeals && mSubject == 0)
    {
        // Deals only offered while the dialog was open are withdrawn.
        for (const sListedDeal& listed : mListedDeals)
            if (listed.deal && listed.deal->HasAnyFlag(kVYRDealProposed))
                listed.deal->Cancel();
        if (cIVYRNeighborsSimulator* neighbors = DealNeighbors())
        {
            // Lifts the hold that _BuildNeighborDealPanel put on the simulator, then marks the
            // deals dirty.
            neighbors->SetDealsSuspended(false);
            neighbors->MarkDealsDirty();
        }
    }
    if (mbPauseHeld)
    {
        // The flag matches one unpause to the one pause of the init handler. It is cleared first,
        // so a second call does not unpause again.
        mbPauseHeld = false;
        if (auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
            simulator->HiddenUnpause();
    }
    // The Close that ended the modal run left the window standing; once it is no longer flagged
    // modal, this call posts its destruction to the parent. After a shutdown mpWindow is already
    // empty and nothing is left to do.
    if (mpWindow)
        VYRCloseWindow(mpWindow.get(), kDialogResultClose);
    return true;
}

// Notifications

bool cVYRBudgetDetailDialog::HandleMsg(cIKWWinGen* gen, KWWinMsg* msg)
{
    // Entry point of the messages of the frame. Init and shutdown build and clear the panel,
    // notifications carry their code in word1 and the control's id in word2, and keys go to
    // _OnKey. A message it does not handle is answered with false.
    if (!msg || !gen)
        return false;
    cIKWWin* window = gen->GetWindow();
    // Closing the dialog from one of the handlers may drop the last outside reference; this one
    // keeps the object alive until the handler has returned.
    const cKWRefPtr<cVYRBudgetDetailDialog> self(this);
    switch (msg->type)
    {
        case kKWWinGenMsgInit:
            return _OnWindowInit(window);
        case kKWWinGenMsgShutdown:
            return _OnWindowShutdown(window);
        case kKWWinMsgNotify:
        {
            const auto id = static_cast<Uint32>(msg->word2);
            if (msg->word1 == kKWWinBtnMsgClicked)
                return _OnCommand(window, id);
            // The slider counts when it is let go, not while it is dragged, so the funding is set
            // and the table collected once per change. Combo boxes matter only in the deals panel.
            if (msg->word1 == kKWSliderReleased)
                _OnSliderChanged(window, id);
            else if (msg->word1 == kKWWinComboSelectionNotification &&
                     mKind == kBudgetDetailNeighborDeals && mSubject == 0)
                _OnDealChoice(window, id);
            return false;
        }
        case kKWWinMsgKeyDown:
            return _OnKey(window, static_cast<Uint32>(msg->word1), static_cast<Uint32>(msg->word2));
        default:
            return false;
    }
}

// Escape closes by itself, Enter and F4 only with Alt. This way out does not go through
// _RestoreValues, so slider changes already made stay in force, as they do with OK.
bool cVYRBudgetDetailDialog::_OnKey(cIKWWin*, Uint32 key, Uint32 modifiers)
{
    const bool alt = (modifiers & kKWWinModAlt) != 0;
    if (key == kDetailKeyEscape || ((key == kDetailKeyEnter || key == kDetailKeyF4) && alt))
        return _Close();
    return false;
}

// May be called with no notice open. Both pointers are dropped together, since the pane is a child
// of the notice and goes with it.
void cVYRBudgetDetailDialog::_RemoveNotice()
{
    if (!mpNotice)
        return;
    // Destroyed, not only taken out: a window left without its shutdown stays registered.
    if (mpWindow && mpWindow->IsChild(mpNotice.get()))
        mpWindow->DestroyChild(mpNotice.get());
    mpNotice.Reset();
    mpNoticePane.Reset();
}

bool cVYRBudgetDetailDialog::_Close()
{
    _RemoveNotice();
    return VYRCloseWindow(mpWindow.get(), kDialogResultClose);
}

// Turns a button's id into an action: the fixed ids first, then the id ranges of the rows. The
// ranges mean something only in their own panel, so they are tested together with mKind or
// mSubject.
bool cVYRBudgetDetailDialog::_OnCommand(cIKWWin* window, Uint32 id)
{
    switch (id)
    {
        case kBudgetDetailOkID:
        case kDialogResultClose:
        // These two ids belong to the notice that fills the whole dialog when there is nothing to
        // list, so a click there ends the dialog. The ids 0x68 and 900 below belong to an
        // ordinance's description and take away only that box.
        case kBudgetDetailNoticeCloseID:
        case kBudgetDetailNoticeButtonID:
            _Close();
            return true;
        case kBudgetDetailCancelID:
            // Has to come before _Close: the saved values live in lists that the shutdown handler
            // clears.
            _RestoreValues(window);
            _Close();
            return true;
        case kDetailOrdinanceOk:
            _ApplyOrdinances();
            _Close();
            return false;
        case 0xce:
            _Close();
            return false;
        case kBudgetDetailDealCommitID:
            _CommitNeighborDeals();
            _Close();
            return false;
        case 0x68:
        case 900:
            _RemoveNotice();
            return false;
        case kBudgetDetailFirstUpID:
        case kBudgetDetailFirstDownID:
            _Scroll(window, 0, id == kBudgetDetailFirstDownID);
            return false;
        case kBudgetDetailSecondUpID:
        case kBudgetDetailSecondDownID:
            _Scroll(window, 1, id == kBudgetDetailSecondDownID);
            return false;
        default:
            break;
    }
    if (mKind == kBudgetDetailOrdinances && id >= kDetailFirstCheckBox && id < 500)
    {
        const Uint32 row = GetOrdinanceRow(id - kDetailFirstCheckBox);
        cKWRefPtr<cIKWWinBtn> box;
        // A slot without an ordinance gives a row outside the list and is ignored. Only the second
        // value of the pair follows the box; the first stays as the city had it, and
        // _ApplyOrdinances compares the two.
        if (row < mOrdinanceStates.size() && window &&
            window->FindWindowByIDAs(id, kKWWinBtnIID, box.AsPPVoid()) && box)
            mOrdinanceStates[row][1] = box->IsChecked() ? 1 : 0;
        _RefreshOrdinancePanel(window);
    }
    else if (mKind == kBudgetDetailOrdinances && id >= kDetailFirstInfoButton && id < 700)
        _ShowOrdinanceInfo(window, id);
    else if (id >= kBudgetDetailButtonID && id < kBudgetDetailButtonID + 0x100)
    {
        cKWRefPtr<cVYRDepartmentBudget> department;
        // The row's department comes from the button's tag and not from its number, because after
        // scrolling the same button stands for another row. The local reference keeps the
        // department alive while its id is read and the nested dialog runs.
        cIKWUnknown* tag = VYRGetChildTag(window, id);
        if (tag && tag->QueryInterface(kVYRDepartmentBudgetIID, department.AsPPVoid()) &&
            department)
            _OpenDepartmentDetail(department->GetID());
    }
    else if (mSubject != 0 && id >= kBudgetDetailTitleID && id < kBudgetDetailSliderID)
        _JumpToBuilding(window, id);
    return false;
}

// Turns the camera to the building whose name was clicked. A row whose tag does not answer the
// occupant interface, or a missing renderer or camera, leaves the view as it is.
void cVYRBudgetDetailDialog::_JumpToBuilding(cIKWWin* window, Uint32 id)
{
    cIKWUnknown* tag = VYRGetChildTag(window, id);
    cKWRefPtr<cIVYROccupant> occupant;
    if (!tag || !tag->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
        return;
    Float32 position[3] = {0, 0, 0};
    occupant->GetPosition(position);
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    if (cVYRCameraControl* camera = renderer ? renderer->GetCameraControl() : nullptr)
        camera->SetTarget(Vec3{position[0], position[1], position[2]});
}

// Moves the view of one section by two rows and then rewrites the slots. With V visible rows and V
// + 3 rows in all, the offset goes 0, 2, 4 and stops there, as 4 + V is past the end; the last
// view then has one blank slot, which the refresh functions clear.
void cVYRBudgetDetailDialog::_Scroll(cIKWWin* window, Uint32 section, bool down)
{
    Uint32& first = mSectionOffset[section];
    const Uint32 count = mSectionCount[section];
    const Uint32 up = section == 0 ? kBudgetDetailFirstUpID : kBudgetDetailSecondUpID;
    const Uint32 downId = section == 0 ? kBudgetDetailFirstDownID : kBudgetDetailSecondDownID;
    if (down)
    {
        if (first + kBudgetDetailVisibleRows < count)
            first += 2;
        // Tested again after the step, so the down button goes away in the same click that reaches
        // the end. The up button can be shown without a test, since it was the down button that
        // was clicked.
        if (first + kBudgetDetailVisibleRows >= count)
            _Show(window, downId, false);
        _Show(window, up, true);
    }
    else
    {
        // The offset is unsigned, so it is lowered by at most what is left: from 1 it goes to 0
        // and does not wrap round.
        if (first > 0)
            first -= first >= 2 ? 2 : first;
        if (first == 0)
            _Show(window, up, false);
        if (first + kBudgetDetailVisibleRows < count)
            _Show(window, downId, true);
    }
    // The same choice of panel as in _OnWindowInit; a new panel needs its branch in both places.
    if (mKind == kBudgetDetailOrdinances && mSubject == 0)
        _RefreshOrdinancePanel(window);
    else if (mKind == kBudgetDetailNeighborDeals && mSubject == 0)
        _RefreshNeighborDealPanel(window);
    else if (mSubject != 0)
        _RefreshDepartmentDetailPanel(window, false);
    else
        _RefreshDepartmentPanel(window);
}

void cVYRBudgetDetailDialog::_OnSliderChanged(cIKWWin* window, Uint32 id)
{
    cKWRefPtr<cIKWWinSlider> slider;
    // The busy flag covers both the change and the refresh: the refresh sets slider values, and a
    // notification caused by that must not count as the player's. The flag is cleared at the end,
    // so no early return may be put between.
    if (!DetailSliderOf(window, id, slider) || gDetailSliderBusy)
        return;
    gDetailSliderBusy = true;
    const auto value = static_cast<Float32>(slider->GetValue());
    if (mSubject != 0)
    {
        if (cIKWUnknown* building = VYRGetChildTag(window, id))
        {
            // Slider ids from kBudgetDetailSecondSliderID on belong to the second column, which
            // funds the department's second building kind. The value is passed as a percentage.
            _ApplyBuildingFunding(building, id >= kBudgetDetailSecondSliderID, value);
            _RefreshDepartmentDetailPanel(window, false);
        }
    }
    else
    {
        // The slider counts whole percents and the department takes a fraction: 75 becomes 0.75.
        const Float32 fraction = value * 0.01f;
        for (const sSliderTarget& target : mSliderTargets)
            if (target.sliderId == id && target.department)
                target.department->SetFundingFraction(&fraction, 0);
        // Comes after the loop because it clears and refills mSliderTargets, the list the loop
        // walks through.
        _RefreshDepartmentPanel(window);
    }
    gDetailSliderBusy = false;
}

// Opening and closing

bool cVYRBudgetDetailDialog::_OnWindowInit(cIKWWin* window)
{
    // Builds the panel that mSubject and mKind ask for. The order of the tests is part of the
    // rule: a subject other than 0 means the buildings of a department, whatever the kind. A
    // second init message finds mbBuilt set and changes nothing.
    if (!window)
        return false;
    if (mbBuilt)
        return true;
    if (!mbPauseHeld)
        if (auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
        {
            // The city is held still while the dialog is open. mbPauseHeld remembers that the
            // pause was really taken, so _Finish does not release one that an absent simulator
            // never gave.
            simulator->HiddenPause();
            mbPauseHeld = true;
        }
    // Two captions per section, the heading of the names and that of the amounts; the builders
    // read them as mCaptions[2 * s] and mCaptions[2 * s + 1].
    static constexpr Uint32 kMonthly[] = {0xaa5690b0, 0xca569b75, 0xca569897, 0xca569b75};
    static constexpr Uint32 kAnnual[] = {0xaa569dcd, 0x0a569c81, 0xea569c2f, 0x0a569c81};
    for (Uint32 i = 0; i < 4; ++i)
        VYRLoadLocalizedText(mCaptions[i], kBudgetDetailTextGroup,
                             mAnnual ? kAnnual[i] : kMonthly[i]);
    // The simulators' amounts are for a month; a yearly view multiplies the rows and the totals by
    // 12.
    mMultiplier = mAnnual ? 12 : 1;

    mpContentPane.Reset();
    if (cKWRefPtr<cIKWWinGen> pane = DetailMakeGen())
    {
        DetailSetGenFlags(pane.get(), false, true, true);
        cIKWWin* paneWindow = pane->GetWindow();
        // A see-through container over the dialog's face.
        paneWindow->SetFlag(kKWWinFlagMoveable | kKWWinFlagPixelBuffer |
                                kKWWinFlagPixelBufferTransparent | kKWWinFlagPixelBufferErase |
                                kKWWinFlagAlphaBlend,
                            true);
        paneWindow->SetFlag(kKWWinFlagIgnoreMouse | kKWWinFlagSortable | kKWWinFlagAcceptFocus,
                            false);
        paneWindow->SetID(kBudgetDetailContentPaneID);
        // The pane is kept only when the window took it. Otherwise _Pane answers the dialog's
        // window itself and the texts are placed there.
        if (window->AddChild(paneWindow))
            mpContentPane = paneWindow;
    }

    if (mSubject == 0 && mKind == kBudgetDetailOrdinances)
    {
        cKWRefPtr<cIKWBitmap> layout;
        layout.Attach(LoadLayoutImage(kVYRBudgetImageGroup, kDetailOrdinanceLayout));
        // The layout image serves as a ruler: its width is the width of the panel and its height
        // is two rows, so an image 36 pixels high gives rows of 18.
        mPanelWidth = layout ? static_cast<Sint32>(layout->GetWidth()) : kDetailFallbackWidth;
        mRowHeight =
            layout ? static_cast<Sint32>(layout->GetHeight()) / 2 : kDetailFallbackRowHeight;
        _BuildOrdinancePanel(window);
        mbBuilt = true;
        return true;
    }
    if (mSubject == 0 && mKind == kBudgetDetailNeighborDeals)
    {
        cKWRefPtr<cIKWBitmap> layout;
        layout.Attach(LoadLayoutImage(kVYRBudgetImageGroup, kDetailGroupLayout));
        mPanelWidth = layout ? static_cast<Sint32>(layout->GetWidth()) : kDetailFallbackWidth;
        mRowHeight =
            layout ? static_cast<Sint32>(layout->GetHeight()) / 2 : kDetailFallbackRowHeight;
        _BuildNeighborDealPanel(window);
        mbBuilt = true;
        return true;
    }
    if (mSubject != 0)
        return _BuildDepartmentDetailPanel(window);
    // The two department builders set mbBuilt themselves, also when all they show is a notice.
    _BuildDepartmentPanel(window);
    return true;
}

// Drops everything that belongs to the built panel, so a later init message starts from an empty
// state. Without a built panel it returns at once, and mpWindow then stays set for _Finish.
bool cVYRBudgetDetailDialog::_OnWindowShutdown(cIKWWin*)
{
    if (!mbBuilt)
        return true;
    mbBuilt = false;
    mSliderTargets.clear();
    mDepartments.clear();
    mBuildingValues.clear();
    mOrdinanceIds.clear();
    mOrdinanceStates.clear();
    mOrdinanceIncome.clear();
    mRowIndices.clear();
    mListedDeals.clear();
    mDealRows.clear();
    mActiveDeals.clear();
    mDealBuffer.clear();
    mSectionOffset = {};
    mSectionCount = {};
    mSlots = {};
    // Releasing the windows below may release the dialog as well; this reference puts that off
    // until the function has returned.
    const cKWRefPtr<cVYRBudgetDetailDialog> self(this);
    mpNotice.Reset();
    mpNoticePane.Reset();
    mpContentPane.Reset();
    mpWindow.Reset();
    return true;
}

// Writes back the funding that was saved while the panel was built. In the ordinance and deal
// panels both lists are empty, so nothing is written.
void cVYRBudgetDetailDialog::_RestoreValues(cIKWWin*)
{
    if (mSubject != 0)
    {
        for (const sBuildingValue& value : mBuildingValues)
        {
            // Saved values are fractions and _ApplyBuildingFunding takes percents, so 0.8 is
            // passed as 80. A building without the second kind was saved with 0 for it; that 0
            // never reaches the city, because the department is asked for the building and kind
            // first.
            _ApplyBuildingFunding(value.building.get(), false, value.first * 100.0f);
            if (mSecondBuildingKind != 0)
                _ApplyBuildingFunding(value.building.get(), true, value.second * 100.0f);
        }
        return;
    }
    for (const sDepartmentFunding& entry : mDepartments)
        if (entry.department)
            entry.department->SetFundingFraction(&entry.funding, 0);
}

// Used when a panel has no rows: the dialog shrinks to a box of 300 x 100 that the notice fills.
// The size changes only when the notice could be opened.
void cVYRBudgetDetailDialog::_ShowNotice(cIKWWin* dialog, const cIKWString& title,
                                         const cIKWString& message)
{
    constexpr Sint32 kWidth = 300;
    constexpr Sint32 kHeight = 100;
    if (!_OpenNotice(dialog, {0, 0, kWidth, kHeight}, title, message, kBudgetDetailNoticeButtonID,
                     kBudgetDetailNoticeCloseID))
        return;
    dialog->SetSize(kWidth, kHeight);
    DetailCentre(dialog);
}

// Lays a box over the dialog in three layers: a picture button as large as the box, the texts over
// it, and a small close button. The two ids passed in decide what a click does, since _OnCommand
// either closes the dialog or removes just the box. False means that no box was opened.
bool cVYRBudgetDetailDialog::_OpenNotice(cIKWWin* dialog, const KWRect& area,
                                         const cIKWString& title, const cIKWString& message,
                                         Uint32 wholeId, Uint32 closeId)
{
    if (!dialog)
        return false;
    cKWRefPtr<cIKWWinGen> frame = DetailMakeGen();
    if (!frame)
        return false;
    // The old notice goes only after the new frame exists, so a failure above leaves the open one
    // in place.
    _RemoveNotice();
    DetailSetGenFlags(frame.get(), false, true, true);
    mpNotice = frame->GetWindow();
    mpNotice->SetFlag(kKWWinFlagPixelBuffer | kKWWinFlagIgnoreMouse, false);
    mpNotice->SetFlag(kKWWinFlagSortable, true);
    mpNotice->BringToFront();
    mpNotice->SetFlag(kKWWinFlagSortable, false);
    mpNotice->SetID(kBudgetDetailNoticeID);
    dialog->AddChild(mpNotice.get());

    const Sint32 width = area.right - area.left;
    const Sint32 height = area.bottom - area.top;
    if (cKWRefPtr<cIKWWinGen> pane = DetailMakeGen())
    {
        DetailSetGenFlags(pane.get(), false, false, true);
        mpNoticePane = pane->GetWindow();
        mpNoticePane->SetFlag(kKWWinFlagMoveable | kKWWinFlagPixelBuffer |
                                  kKWWinFlagPixelBufferTransparent | kKWWinFlagIgnoreMouse |
                                  kKWWinFlagAlphaBlend,
                              true);
        mpNoticePane->SetFlag(kKWWinFlagSortable, false);
        mpNoticePane->SetID(kBudgetDetailNoticePaneID);
        mpNotice->AddChild(mpNoticePane.get());
    }
    cKWRefPtr<cIKWBitmap> background;
    background.Attach(LoadLayoutImage(kVYRBudgetImageGroup, kDetailNoticeBackground));
    if (background)
        frame->SetImage(background.get());
    mpNotice->SetArea(area.left, area.top, area.right, area.bottom);
    // Without a pane the box still opens and can be clicked away, but it has no texts.
    if (mpNoticePane)
    {
        mpNoticePane->SetArea(0, 0, width, height);
        VYRAddTextLabel(mpNoticePane.get(), 0xabce000, 10, 5, title, kVYRLabelLeft,
                        kDetailNoticeTitleStyle, kDetailText.r, kDetailText.g, kDetailText.b);
        VYRAddTextLabel(mpNoticePane.get(), 0xabce001, 15, 25, message, kVYRLabelSpan,
                        kDetailNoticeTextStyle, kDetailText.r, kDetailText.g, kDetailText.b);
    }
    if (cIKWWin* whole =
            VYRAddFramedImageButton(mpNotice.get(), wholeId, 0, 0, kDetailNoticeButtonImage, false))
    {
        // The button and its holder were made in the size of one picture frame. Both must be
        // stretched to the box, so that a click anywhere in it counts.
        whole->SetSize(width, height);
        if (cIKWWin* holder = mpNotice->FindWindowByID(wholeId + 0x100))
            holder->SetSize(width, height);
        whole->SetNotifyTarget(dialog);
    }
    // The texts over the whole-box button's face, which draws opaque without its picture; the
    // pane lets the clicks through to the button.
    if (mpNoticePane)
    {
        mpNoticePane->SetFlag(kKWWinFlagSortable, true);
        mpNoticePane->BringToFront();
        mpNoticePane->SetFlag(kKWWinFlagSortable, false);
    }
    // Sits at the right end of the box, 31 pixels in from the edge: x = 269 in a box 300 wide.
    if (cIKWWin* close = VYRAddFramedImageButton(mpNotice.get(), closeId, width - 31, 11,
                                                 kDetailNoticeCloseImage, false))
    {
        close->SetNotifyTarget(dialog);
        // In front of the whole-box button, so that it gets its own clicks.
        if (cIKWWin* holder = close->GetParent())
            holder->BringToFront();
    }
    return true;
}

void cVYRBudgetDetailDialog::_ShowOrdinanceInfo(cIKWWin* window, Uint32 id)
{
    const Uint32 row = GetOrdinanceRow(id - kDetailFirstInfoButton);
    // Done before the tests, so a click that leads to no ordinance still takes away the
    // description that was open.
    _RemoveNotice();
    // The holder is asked for because the info button itself lies at (0, 0) inside it; the row's
    // height in the dialog is the holder's top.
    cIKWWin* holder = window ? window->FindWindowByID(id + 0x100) : nullptr;
    cIVYROrdinanceSimulator* simulator = DetailOrdinances();
    if (row >= mOrdinanceIds.size() || !holder || !simulator)
        return;
    const cIVYROrdinance* ordinance = simulator->GetOrdinance(mOrdinanceIds[row]);
    const cIKWString* name = ordinance ? ordinance->GetName() : nullptr;
    const cIKWString* description = ordinance ? ordinance->GetDescription() : nullptr;
    constexpr Sint32 kHeight = 125;
    // A row near the bottom would push the box out of the panel, so it is moved up: in a panel 300
    // high the box starts at 175 at the lowest.
    const Sint32 y = std::min(holder->GetTop(), mPanelHeight - kHeight);
    const cPXString none;
    _OpenNotice(window, {30, y, mPanelWidth - 30, y + kHeight},
                name ? *name : static_cast<const cIKWString&>(none),
                description ? *description : static_cast<const cIKWString&>(none), 900, 0x68);
}

// Layout pieces

cIKWWin* cVYRBudgetDetailDialog::_Pane() const
{
    // The texts have to be looked up in the window they were added to. Builders and refreshes both
    // go through here, so they agree whether or not the pane could be made.
    return mpContentPane ? mpContentPane.get() : mpWindow.get();
}

// Stacks the background slices from top to bottom and derives the geometry from them: the first
// row of each section, the height of the panel and the size of the window. The builders place
// their controls by mSectionRow and mPanelHeight, so this must run before them. A section with 0
// rows takes no room.
void cVYRBudgetDetailDialog::_SetPanelRows(cIKWWin* window, Uint32 firstRows, Uint32 secondRows)
{
    // Frame A for the ordinances, B for a group's table, C (one section) for a department's
    // buildings.
    const bool buildings = mSubject != 0;
    const bool ordinances = !buildings && mKind == kBudgetDetailOrdinances;
    const Uint32 base = ordinances ? 0x140155f0 : 0x140155d0;
    const Uint32 top = buildings ? 0x2bfeb0cf : base;
    const std::array<std::array<Uint32, 3>, 2> sections = {
        {{base + 1, base + 2, base + 3},
         buildings ? std::array<Uint32, 3>{0x2bfeb0cb, 0x2bfeb0cc, 0x2bfeb0cd}
                   : std::array<Uint32, 3>{base + 4, base + 5, base + 6}}};
    const Uint32 bottom = buildings ? 0x2bfeb0ce : base + 7;
    cIKWWin* pane = _Pane();
    Sint32 y = 0;
    // A missing slice still takes its room: a heading, two rows, or the buttons' strip.
    mbBackground = true;
    // Puts one slice below the last and moves y on by its real height, or by the fallback when it
    // is missing. mbBackground stays true only while no slice has failed.
    auto stack = [&](Uint32 image, Sint32 fallback)
    {
        cIKWWin* piece = VYRAddPicture(image, 0, y, pane, 0);
        y += piece ? piece->GetHeight() : fallback;
        mbBackground = mbBackground && piece;
    };
    stack(top, 3 * mRowHeight);
    const std::array<Uint32, 2> rows = {firstRows, secondRows};
    for (Uint32 s = 0; s < 2; ++s)
    {
        if (rows[s] == 0)
            continue;
        stack(sections[s][0], mRowHeight);
        // Set after the heading slice, so it is the top of the first row and captions go one row
        // above it. Without any images, rows of 18 and one section of four rows put it at 54 + 18
        // = 72.
        mSectionRow[s] = y;
        // Pieces of two rows; an odd last row shares the end piece with the total.
        for (Uint32 i = 0; i < rows[s] / 2; ++i)
            stack(sections[s][1], 2 * mRowHeight);
        // The end piece has two lines. With 7 rows there are three middle pieces, and the end
        // piece carries row 7 and the total; with 8 rows there are four, and its first line stays
        // blank. The builders make up for the blank line by adding a row height when the number of
        // rows is even.
        stack(sections[s][2], 2 * mRowHeight);
    }
    stack(bottom, 60);
    mPanelHeight = y;
    window->SetSize(mPanelWidth, mPanelHeight);
    if (mpContentPane)
        mpContentPane->SetArea(0, 0, mPanelWidth, mPanelHeight);
    // Last, because centring needs the final size.
    DetailCentre(window);
}

// Needs mPanelHeight and mPanelWidth, so it runs after _SetPanelRows. Both buttons are 180 x 30;
// in a panel 520 wide they cover 14 to 194 and 325 to 505.
void cVYRBudgetDetailDialog::_AddBottomButtons(cIKWWin* window, Uint32 okId, Uint32 rightId)
{
    const struct
    {
        Uint32 id;
        Sint32 x;
        Uint32 group;
        Uint32 text;
    } buttons[] = {{okId, 14, 0x0a554ae8, 0x2a6cd8fd},
                   {rightId, mPanelWidth - 195, 0x6a231eaa, 0x6a56b0bb}};
    for (const auto& b : buttons)
    {
        cIKWWin* button =
            VYRAddFramedImageButton(window, b.id, b.x, mPanelHeight - 40, kDetailButtonImage, true);
        if (!button)
            continue;
        button->SetSize(180, 30);
        // The holder was made in the size of the picture frame and has to grow with the button.
        if (cIKWWin* holder = window->FindWindowByID(b.id + 0x100))
            holder->SetSize(180, 30);
        cPXString caption = DetailText(b.group, b.text);
        button->SetCaption(caption);
        button->SetNotifyTarget(window);
    }
}

// Adds the up and down buttons of the wanted sections at the right edge, the down button eight
// rows below the up button. A view opens at offset 0, so up starts hidden, and down is shown only
// when there are more rows than fit. Both the row positions and the counts must be known by now.
void cVYRBudgetDetailDialog::_AddScrollButtons(cIKWWin* window, bool first, bool second)
{
    const Sint32 x = mPanelWidth - 33;
    for (Uint32 s = 0; s < 2; ++s)
    {
        if (!(s == 0 ? first : second))
            continue;
        const Uint32 up = s == 0 ? kBudgetDetailFirstUpID : kBudgetDetailSecondUpID;
        const Uint32 down = s == 0 ? kBudgetDetailFirstDownID : kBudgetDetailSecondDownID;
        const Sint32 y = mSectionRow[s] + 4;
        if (cIKWWin* b = VYRAddFramedImageButton(window, up, x, y, kDetailUpImage, false))
            b->SetNotifyTarget(window);
        if (cIKWWin* b = VYRAddFramedImageButton(window, down, x, y + 8 * mRowHeight,
                                                 kDetailDownImage, false))
            b->SetNotifyTarget(window);
        _Show(window, up, false);
        _Show(window, down, mSectionCount[s] > kBudgetDetailVisibleRows);
    }
}

void cVYRBudgetDetailDialog::_Show(cIKWWin* window, Uint32 id, bool shown)
{
    cIKWWin* control = window ? window->FindWindowByID(id) : nullptr;
    if (!control)
        return;
    // A framed button goes with its holder.
    cIKWWin* holder = window->FindWindowByID(id + 0x100);
    // The window at id + 0x100 counts as the holder only when it really is the control's parent.
    // Other controls use that distance too: a building's second slider has the id of the first
    // plus 0x100, and without the test hiding the first would hide both.
    for (cIKWWin* w : {control, holder != control->GetParent() ? nullptr : holder})
        if (w)
            shown ? w->Show() : w->Hide();
}

// Writes a caption into a text label, or into any other control that has the id. A font style of 0
// keeps the label's present font; a style matters for slots that show a department at one offset
// and an item at the next.
void cVYRBudgetDetailDialog::_SetText(cIKWWin* window, Uint32 id, const cIKWString& text,
                                      Uint32 fontStyle)
{
    cKWRefPtr<cIKWWinText> label;
    if (!window || !window->FindWindowByIDAs(id, kKWWinTextIID, label.AsPPVoid()) || !label)
    {
        // The building names are buttons.
        if (cIKWWin* other = window ? window->FindWindowByID(id) : nullptr)
            other->SetCaption(text);
        return;
    }
    if (fontStyle)
        label->SetFont(fontStyle);
    label->SetCaption(text);
}

void cVYRBudgetDetailDialog::_SetMoney(cIKWWin* window, Uint32 id, Sint64 amount)
{
    _SetText(window, id, DetailMoney(amount), 0);
}

// Gives the building kind a department's detail dialog lists. 0 means that there is no such
// dialog, and the table then hides the row's button.
Uint32 cVYRBudgetDetailDialog::BuildingKindOf(Uint32 departmentId)
{
    switch (departmentId)
    {
        case 0x4a538cc6:
        case 0x09188f4c:
            return 0xea5654b6;
        case 0x09188f42:
        case 0xaa538cb3:
            return 0xca565486;
        case 0x28f55a9f:
            return 0xea567bc3;
        case 0x8910bc8a:
            return 0xca58e540;
        case 0xa2963983:
        case 0xa2963984:
            return 0x0a567baa;
        default:
            return 0;
    }
}

// Finds where 100 percent lies on a funding slider that runs from 0 to the maximum. The track
// starts at 260 and is 110 wide, so 100 percent is 110 / maximum from its left end, and the tick
// is drawn 12 pixels before that point. A maximum of 1.2 gives 91.67 + 260 - 12, cut to 339.
bool cVYRBudgetDetailDialog::TickX(Float32 maximum, Sint32& x)
{
    // The tick divides by the maximum: none for a maximum from a save that gives no place.
    if (!std::isfinite(maximum) || maximum <= 0.0f)
        return false;
    const Float64 place =
        std::trunc(11000.0 / (static_cast<Float64>(maximum) * 100.0) + 260.0 - 12.0);
    // A tiny maximum puts the mark far outside the window, and the number might not fit the cast
    // below; such a row gets no tick.
    if (!std::isfinite(place) || place > 1e6)
        return false;
    x = static_cast<Sint32>(place);
    return true;
}

Sint32 cVYRBudgetDetailDialog::SliderPercent(Float64 fraction, Sint32 highest)
{
    if (!std::isfinite(fraction * 100.0))
        return fraction > 0 ? highest : 0;
    const Float64 percent = std::trunc(fraction * 100.0);
    return static_cast<Sint32>(std::clamp(percent, 0.0, static_cast<Float64>(highest)));
}

// The ordinances

void cVYRBudgetDetailDialog::_BuildOrdinancePanel(cIKWWin* window)
{
    // Collects the available ordinances once and builds slots for as many as fit; the texts and
    // ticks are left to _RefreshOrdinancePanel. Ids, states and income flags are parallel lists,
    // so entry i describes the same ordinance in all three.
    cIVYROrdinanceSimulator* simulator = DetailOrdinances();
    Uint32 count = simulator ? simulator->GetAvailableOrdinanceCount() : 0;
    mOrdinanceIds.assign(count, 0);
    if (count > 0)
        simulator->GetAvailableOrdinances(mOrdinanceIds.data(), &count);
    // Only the ids the simulator wrote count for the rest of the dialog's life.
    mOrdinanceIds.resize(std::min<size_t>(count, mOrdinanceIds.size()));
    mOrdinanceStates.clear();
    mOrdinanceIncome.clear();
    mSectionCount = {};
    mSectionOffset = {};
    for (Uint32 id : mOrdinanceIds)
    {
        const Uint8 on = simulator->IsOrdinanceOn(id) ? 1 : 0;
        // The pair holds the state the city has and the state the box shows. They start equal, and
        // only a difference is applied on OK.
        mOrdinanceStates.push_back({on, on});
        // The exemplar says which ordinances bring money in: the month's amount of one that is
        // off is 0 and tells nothing.
        const cIVYROrdinance* ordinance = simulator->GetOrdinance(id);
        // An id without an ordinance object is put in the income section, so each id has a section
        // and the counts add up to the length of the list.
        const bool income = !ordinance || ordinance->GetGroupFlag();
        mOrdinanceIncome.push_back(income);
        ++mSectionCount[income ? 0 : 1];
    }
    const cPXString title = DetailText(kBudgetDetailTextGroup, kDetailOrdinanceTitle);
    if (mSectionCount[0] == 0 && mSectionCount[1] == 0)
    {
        _ShowNotice(window, title, DetailText(kBudgetDetailTextGroup, kDetailNoOrdinanceText));
        return;
    }
    const std::array<Uint32, 2> visible = {std::min(mSectionCount[0], kBudgetDetailVisibleRows),
                                           std::min(mSectionCount[1], kBudgetDetailVisibleRows)};
    _SetPanelRows(window, visible[0], visible[1]);
    // From here on the number of slots is fixed; scrolling changes what they show and not how many
    // there are.
    mSlots = visible;
    cIKWWin* pane = _Pane();
    VYRAddTextLabel(pane, kBudgetDetailTitleID, 20, 8, title, kVYRLabelLeft, kDetailTitleStyle,
                    kDetailText.r, kDetailText.g, kDetailText.b);
    mNextText = kBudgetDetailTitleID + 1;
    // Counts on through both sections: with 3 income slots the expense boxes start at 303. The
    // refresh relies on this when it adds mSlots[0] to find an expense box.
    Uint32 box = kDetailFirstCheckBox;
    const cPXString empty;
    for (Uint32 s = 0; s < 2; ++s)
    {
        if (mSectionCount[s] == 0)
            continue;
        const sDetailRGB money = s == 0 ? kDetailGreen : kDetailRed;
        Sint32 y = mSectionRow[s];
        VYRAddTextLabel(pane, mNextText++, 18, y - mRowHeight - 2, mCaptions[2 * s], kVYRLabelLeft,
                        kDetailCaptionStyle, kDetailText.r, kDetailText.g, kDetailText.b);
        VYRAddTextLabel(pane, mNextText++, mPanelWidth - 38, y - mRowHeight - 2,
                        mCaptions[2 * s + 1], kVYRLabelRight, kDetailCaptionStyle, kDetailText.r,
                        kDetailText.g, kDetailText.b);
        for (Uint32 k = 0; k < visible[s]; ++k, y += mRowHeight)
        {
            if (cIKWWin* check = VYRAddImageButton(window, box, 18, y, kDetailCheckBoxImage, false))
                check->SetNotifyTarget(window);
            const Uint32 info = kDetailFirstInfoButton + (box - kDetailFirstCheckBox);
            if (cIKWWin* button =
                    VYRAddFramedImageButton(window, info, 34, y, kDetailInfoButtonImage, true))
            {
                button->SetNotifyTarget(window);
                button->SetCaption(DetailText(0x6a231eaa, 0xaa8713ea));
            }
            ++box;
            // A slot remembers the id of its name label, and its amount label is always the next
            // id. Adding a label between the two would make the refresh write into the wrong one.
            mSlotText[s][k] = mNextText;
            VYRAddTextLabel(pane, mNextText++, 68, y, empty, kVYRLabelLeft, kDetailItemStyle,
                            kDetailText.r, kDetailText.g, kDetailText.b);
            VYRAddTextLabel(pane, mNextText++, mPanelWidth - 38, y, empty, kVYRLabelRight,
                            kDetailItemStyle, money.r, money.g, money.b);
        }
        // With an even number of rows the first line of the end piece is blank and the total goes
        // on the second.
        if (visible[s] % 2 == 0)
            y += mRowHeight;
        VYRAddTextLabel(pane, mNextText++, 150, y, mCaptions[4], kVYRLabelLeft, kDetailCaptionStyle,
                        kDetailText.r, kDetailText.g, kDetailText.b);
        mTotalText[s] = mNextText;
        VYRAddTextLabel(pane, mNextText++, mPanelWidth - 38, y, empty, kVYRLabelRight,
                        kDetailCaptionStyle, money.r, money.g, money.b);
    }
    _AddBottomButtons(window, kDetailOrdinanceOk);
    _AddScrollButtons(window, mSectionCount[0] > 0, mSectionCount[1] > 0);
    _RefreshOrdinancePanel(window);
}

// Writes the ordinances from the scroll offset on into the slots, and records in mRowIndices which
// ordinance each box now stands for. It also runs after each tick, since a tick changes the row's
// amount and the section's total.
void cVYRBudgetDetailDialog::_RefreshOrdinancePanel(cIKWWin* window)
{
    cIVYROrdinanceSimulator* simulator = DetailOrdinances();
    cIKWWin* pane = _Pane();
    if (!window || mOrdinanceIds.empty())
        return;
    // One entry per check box, so that box 300 + n always names its own row's ordinance.
    mRowIndices.assign(size_t(mSlots[0]) + mSlots[1], kNoOrdinanceRow);
    for (Uint32 s = 0; s < 2; ++s)
    {
        if (mSlots[s] == 0)
            continue;
        const Uint32 firstBox = s == 0 ? 0 : mSlots[0];
        // The total covers all ticked ordinances of the section, also those scrolled out of view.
        // Costs come as negative amounts and are turned round: -50 a month in a yearly view times
        // -12 gives 600.
        Sint64 total = 0;
        Uint32 e = 0;
        for (size_t i = 0; i < mOrdinanceIds.size(); ++i)
        {
            if (mOrdinanceIncome[i] != (s == 0))
                continue;
            cIVYROrdinance* ordinance =
                simulator ? simulator->GetOrdinance(mOrdinanceIds[i]) : nullptr;
            const bool on = mOrdinanceStates[i][1] != 0;
            // What it comes to a month as the city stands, also for a box just ticked; a cost is
            // negative and its section shows and sums it as a positive figure.
            const Sint64 amount = DetailTimes(ordinance ? ordinance->ComputeMonthlyAmount() : 0,
                                              s == 0 ? mMultiplier : -mMultiplier);
            if (on)
                total = DetailAdd(total, amount);
            // Counts the rows of this section only. With an offset of 2 the third ordinance has
            // index 2 and lands in slot 0; the first two are passed over, but their amounts are
            // already in the total.
            const Uint32 index = e++;
            if (index < mSectionOffset[s] || index - mSectionOffset[s] >= mSlots[s])
                continue;
            const Uint32 k = index - mSectionOffset[s];
            mRowIndices[firstBox + k] = static_cast<Uint32>(i);
            const cIKWString* name = ordinance ? ordinance->GetName() : nullptr;
            const cPXString none;
            _SetText(pane, mSlotText[s][k], name ? *name : static_cast<const cIKWString&>(none), 0);
            // Only a ticked ordinance shows its amount, so the visible figures agree with the
            // total below them.
            if (on)
                _SetMoney(pane, mSlotText[s][k] + 1, amount);
            else
                _SetText(pane, mSlotText[s][k] + 1, cPXString(), 0);
            cKWRefPtr<cIKWWinBtn> check;
            if (window->FindWindowByIDAs(kDetailFirstCheckBox + firstBox + k, kKWWinBtnIID,
                                         check.AsPPVoid()) &&
                check)
                check->SetChecked(on);
            _Show(window, kDetailFirstCheckBox + firstBox + k, true);
            _Show(window, kDetailFirstInfoButton + firstBox + k, true);
        }
        // A view that ends on a blank slot: no name, no amount, no box.
        for (Uint32 k = 0; k < mSlots[s]; ++k)
            if (mRowIndices[firstBox + k] == kNoOrdinanceRow)
            {
                _SetText(pane, mSlotText[s][k], cPXString(), 0);
                _SetText(pane, mSlotText[s][k] + 1, cPXString(), 0);
                _Show(window, kDetailFirstCheckBox + firstBox + k, false);
                _Show(window, kDetailFirstInfoButton + firstBox + k, false);
            }
        _SetMoney(pane, mTotalText[s], total);
    }
}

void cVYRBudgetDetailDialog::_ApplyOrdinances()
{
    cIVYROrdinanceSimulator* simulator = DetailOrdinances();
    if (!simulator)
        return;
    // Only ordinances whose box differs from the state found at opening are set. A box ticked and
    // unticked again leads to no call.
    for (size_t i = 0; i < mOrdinanceIds.size(); ++i)
        if (mOrdinanceStates[i][0] != mOrdinanceStates[i][1])
            simulator->SetOrdinanceOn(mOrdinanceIds[i], mOrdinanceStates[i][1] != 0);
}

// The department-group table

void cVYRBudgetDetailDialog::_BuildDepartmentPanel(cIKWWin* window)
{
    // Builds the table of a department group, with empty labels and controls for as many rows as
    // fit, and has _WalkDepartmentTable fill them. The departments' funding is saved along the way
    // for Cancel.
    cPXString title;
    if (cIVYRBudgetSimulator* budget = DetailBudget())
    {
        std::vector<sVYRBudgetGroupInfo> groups;
        budget->GetBudgetGroups(groups);
        // The first group stands in for an unknown kind; an empty list gives no title.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const sVYRBudgetGroupInfo& g) { return g.groupId == mKind; });
        if (group == groups.end() && !groups.empty())
            group = groups.begin();
        if (group != groups.end())
            title = group->name;
    }
    sDetailTable table;
    DetailCollect(mKind, mMultiplier, table);
    mDepartments.clear();
    for (const cKWRefPtr<cVYRDepartmentBudget>& department : table.departments)
    {
        // The funding is copied before any slider can change it, because this copy is what Cancel
        // writes back. A department that gives no fraction is remembered with 1.
        const Float32* funding = department->GetFundingFraction();
        mDepartments.push_back({funding ? *funding : 1.0f, department});
    }
    mSectionCount = {static_cast<Uint32>(table.rows[0].size()),
                     static_cast<Uint32>(table.rows[1].size())};
    mSectionOffset = {};

    cKWRefPtr<cIKWBitmap> layout;
    layout.Attach(LoadLayoutImage(kVYRBudgetImageGroup, kDetailGroupLayout));
    mPanelWidth = layout ? static_cast<Sint32>(layout->GetWidth()) : kDetailFallbackWidth;
    mRowHeight = layout ? static_cast<Sint32>(layout->GetHeight()) / 2 : kDetailFallbackRowHeight;

    if (mSectionCount[0] == 0 && mSectionCount[1] == 0)
    {
        _ShowNotice(window, title, DetailText(kBudgetDetailTextGroup, kDetailNothingText));
        mbBuilt = true;
        return;
    }
    const std::array<Uint32, 2> visible = {std::min(mSectionCount[0], kBudgetDetailVisibleRows),
                                           std::min(mSectionCount[1], kBudgetDetailVisibleRows)};
    _SetPanelRows(window, visible[0], visible[1]);
    mSlots = visible;
    mSliderTargets.clear();
    cIKWWin* pane = _Pane();
    VYRAddTextLabel(pane, kBudgetDetailTitleID, 20, 8, title, kVYRLabelLeft, kDetailTitleStyle,
                    kDetailText.r, kDetailText.g, kDetailText.b);
    mNextText = kBudgetDetailTitleID + 1;
    const cPXString empty;
    // Numbers the controls of the expense rows. It runs in step with k in that section, and
    // _WalkDepartmentTable depends on it when it finds button, slider and tick by the slot number
    // alone.
    Uint32 expenseRow = 0;
    for (Uint32 s = 0; s < 2; ++s)
    {
        if (mSectionCount[s] == 0)
            continue;
        const sDetailRGB money = s == 0 ? kDetailGreen : kDetailRed;
        Sint32 y = mSectionRow[s];
        VYRAddTextLabel(pane, mNextText++, 18, y - mRowHeight, mCaptions[2 * s], kVYRLabelLeft,
                        kDetailCaptionStyle, kDetailText.r, kDetailText.g, kDetailText.b);
        VYRAddTextLabel(pane, mNextText++, mPanelWidth - 38, y - mRowHeight, mCaptions[2 * s + 1],
                        kVYRLabelRight, kDetailCaptionStyle, kDetailText.r, kDetailText.g,
                        kDetailText.b);
        for (Uint32 k = 0; k < visible[s]; ++k, y += mRowHeight)
        {
            // Three labels per slot with consecutive ids: name, amount and count. The filling code
            // adds 1 and 2 to this id.
            mSlotText[s][k] = mNextText;
            VYRAddTextLabel(pane, mNextText++, 48, y, empty, kVYRLabelLeft, kDetailItemStyle,
                            kDetailText.r, kDetailText.g, kDetailText.b);
            VYRAddTextLabel(pane, mNextText++, mPanelWidth - 38, y, empty, kVYRLabelRight,
                            kDetailItemStyle, money.r, money.g, money.b);
            VYRAddTextLabel(pane, mNextText++, 258, y, empty, kVYRLabelLeft, kDetailItemStyle,
                            kDetailText.r, kDetailText.g, kDetailText.b);
            if (s == 0)
                continue;
            if (cIKWWin* b = VYRAddFramedImageButton(window, kBudgetDetailButtonID + expenseRow, 18,
                                                     y, kDetailRowButtonImage, false))
                b->SetNotifyTarget(window);
            // The range is still 0 to 0 here; it depends on the department the slot shows and is
            // set when the slot is filled.
            if (cIKWWin* slider =
                    VYRAddSlider(window, kBudgetDetailSliderID + expenseRow, 260, y, 110, 0, 0, 0))
                slider->SetNotifyTarget(window);
            // Over the slider, which draws its track opaque, and letting its clicks through.
            if (cIKWWin* tick = VYRAddPicture(kDetailTickImage, 260, y, window,
                                              kBudgetDetailTickID + expenseRow))
                tick->SetFlag(kKWWinFlagIgnoreMouse, true);
            ++expenseRow;
        }
        if (visible[s] % 2 == 0)
            y += mRowHeight;
        VYRAddTextLabel(pane, mNextText++, 250, y, mCaptions[4], kVYRLabelLeft, kDetailCaptionStyle,
                        kDetailText.r, kDetailText.g, kDetailText.b);
        mTotalText[s] = mNextText;
        VYRAddTextLabel(pane, mNextText++, mPanelWidth - 38, y, empty, kVYRLabelRight,
                        kDetailCaptionStyle, money.r, money.g, money.b);
    }
    // Called directly because _RefreshDepartmentPanel refuses to work until mbBuilt is set at the
    // end.
    _WalkDepartmentTable(window);
    _AddBottomButtons(window, kBudgetDetailOkID);
    _AddScrollButtons(window, mSectionCount[0] > 0, mSectionCount[1] > 0);
    mbBuilt = true;
}

// Refills the table after a slider change or a scroll. The flag keeps a refresh caused by setting
// a slider from running inside the first one. The answer is false in any case and says nothing
// about success.
bool cVYRBudgetDetailDialog::_RefreshDepartmentPanel(cIKWWin* window)
{
    if (mbRefreshing || !mbBuilt)
        return false;
    mbRefreshing = true;
    _WalkDepartmentTable(window);
    mbRefreshing = false;
    return false;
}

// Collects the group again and writes its rows from the scroll offset on into the slots. A slot
// may change from a department to an item and back, so visibility, font and range are set anew for
// each row. The number of slots stays what it was at opening, even if the number of rows has
// changed.
void cVYRBudgetDetailDialog::_WalkDepartmentTable(cIKWWin* window)
{
    sDetailTable table;
    DetailCollect(mKind, mMultiplier, table);
    // Holds only the sliders in view, so it is rebuilt together with the slots; a slider id means
    // another department after a scroll.
    mSliderTargets.clear();
    cIKWWin* pane = _Pane();
    for (Uint32 s = 0; s < 2; ++s)
    {
        const Uint32 slots = mSlots[s];
        const std::vector<sDetailRow>& rows = table.rows[s];
        for (Uint32 k = 0; k < slots; ++k)
        {
            const Uint32 base = mSlotText[s][k];
            const size_t index = size_t(mSectionOffset[s]) + k;
            const bool used = index < rows.size();
            const Uint32 control = k;
            const Uint32 button = kBudgetDetailButtonID + control;
            const Uint32 slider = kBudgetDetailSliderID + control;
            const Uint32 tick = kBudgetDetailTickID + control;
            for (Uint32 id = base; id < base + 3; ++id)
                _Show(pane, id, used);
            // Button, slider and tick are hidden first and shown again only for a department's own
            // row. Item rows and blank slots thus never keep the controls of the row that was
            // there before.
            if (s == 1)
                for (Uint32 id : {button, slider, tick})
                    _Show(window, id, false);
            if (!used)
                continue;
            const sDetailRow& row = rows[index];
            cPXString name;
            if (row.item)
            {
                row.item->GetName(name);
                _SetText(pane, base, name, kDetailItemStyle);
                const Sint64 amount = s == 0 ? row.item->GetIncome() : row.item->GetActualCost();
                _SetMoney(pane, base + 1, DetailTimes(amount, mMultiplier));
                cPXString count;
                count.Sprintf("%d", static_cast<int>(row.item->GetOccupantCount()));
                _SetText(pane, base + 2, count, kDetailItemStyle);
                // The count of buildings shows only for items that carry bit 2 of the flags.
                _Show(pane, base + 2, (row.item->GetFlags() & 2) != 0);
                if (s == 1)
                    VYRSetChildTag(window, button, row.department);
                continue;
            }
            cVYRDepartmentBudget* department = row.department;
            department->GetName(name);
            _SetText(pane, base, name, kDetailDepartmentStyle);
            const Sint64 amount =
                s == 0 ? department->GetMonthlyIncome() : department->GetMonthlyExpense();
            _SetMoney(pane, base + 1, DetailTimes(amount, mMultiplier));
            _Show(pane, base + 2, false);
            if (s == 0)
                continue;
            VYRSetChildTag(window, button, department);
            const Uint32 kind = BuildingKindOf(department->GetID());
            // The button opens the list of buildings, so it is shown only when the department has
            // a kind to list and owns at least one building of it.
            _Show(window, button, kind != 0 && department->HasOccupantWithPurpose(kind));
            const Float32* maximum = department->GetMaximumFundingFraction();
            Sint32 x = 0;
            // Without a usable maximum there is no tick, and the range becomes 0 to 0. A maximum
            // of 1.2 gives a slider from 0 to 120.
            const bool placed = maximum && TickX(*maximum, x);
            const Sint32 highest = placed ? SliderPercent(*maximum, 1000000) : 0;
            cKWRefPtr<cIKWWinSlider> control_;
            if (cKWRefPtr<cIKWWin> w = DetailSliderOf(window, slider, control_))
            {
                // The range is set before the value, because the slot may still have the range of
                // another department.
                control_->SetMinValue(0);
                control_->SetMaxValue(highest);
                control_->SetValue(
                    SliderPercent(DetailFraction(department->GetFundingFraction()), highest));
            }
            if (cIKWWin* picture = window->FindWindowByID(tick))
                picture->MoveTo(x, picture->GetTop());
            // A department with locked funding shows neither slider nor tick; a tick also needs a
            // valid place.
            const bool adjustable = !department->IsFundingLocked();
            _Show(window, slider, adjustable);
            _Show(window, tick, adjustable && placed);
            mSliderTargets.push_back({slider, department});
        }
        // The total comes from the collected table and so includes rows scrolled out of view.
        if (mSectionCount[s] > 0)
            _SetMoney(pane, mTotalText[s], table.totals[s]);
    }
}

// The department's buildings

void cVYRBudgetDetailDialog::_OpenDepartmentDetail(Uint32 departmentId)
{
    // Runs a second dialog over this one, for the buildings of a department. mpNested lets only
    // one be open at a time, and it is emptied last so that another can follow. The kind is passed
    // as 0, since the department id as subject decides the panel.
    if (mpNested || !mpWindow)
        return;
    mpNested = new cVYRBudgetDetailDialog();
    cKWRefPtr<cVYRBudgetDetailDialog> nested = mpNested;
    // The nested window becomes a child of this dialog's parent, a sibling and not a child, so it
    // is not confined to the area of this dialog.
    cIKWWin* parent = mpWindow->GetParent();
    cKWRefPtr<cIKWWin> window;
    if (nested->Create(window.AsOutParam(), 0, mAnnual, departmentId) && parent &&
        parent->AddChild(window.get()))
    {
        window->SetFlag(kKWWinFlagSortable, true);
        window->BringToFront();
        window->SetFlag(kKWWinFlagSortable, false);
        window->SetFlag(kKWWinFlagMoveable, true);
        nested->_DropFrameFill(window.get());
        window->Show();
        if (cIKWWinMgr* manager = window->GetWinMgr())
            manager->DoModal(window.get());
    }
    window.Reset();
    // Releases the nested dialog's own pause and has its window destroyed; this dialog keeps its
    // own.
    nested->_Finish();
    mpNested.Reset();
}

// Builds the list of one department's buildings, which uses the second section only.
// _RefreshDepartmentDetailPanel makes the rows on its first call with build set. The answer is
// true also when a notice is shown in place of the list.
bool cVYRBudgetDetailDialog::_BuildDepartmentDetailPanel(cIKWWin* window)
{
    struct sKindCaption
    {
        Uint32 department;
        Uint32 kind;
        Uint32 second;
        Uint32 caption;
        Uint32 extra;
    };
    // One line per department: its building kind, a second kind with funding of its own or 0, and
    // the headings of the two slider columns. The first two columns repeat BuildingKindOf and must
    // be changed together with it.
    static constexpr sKindCaption kKinds[] = {
        {0x28f55a9f, 0xea567bc3, 0, 0x4c04a33a, 0},
        {0x4a538cc6, 0xea5654b6, 0x4a5654ba, 0x6c04a35e, 0x0c04a37a},
        {0x09188f4c, 0xea5654b6, 0x4a5654ba, 0x6c04a35e, 0x0c04a37a},
        {0x8910bc8a, 0xca58e540, 0, 0x2c04a366, 0},
        {0xa2963983, 0x0a567baa, 0, 0x8c04a34b, 0},
        {0xa2963984, 0x0a567baa, 0, 0x8c04a34b, 0},
        {0x09188f42, 0xca565486, 0xea56549e, 0x4c04a355, 0x6c04a36e},
        {0xaa538cb3, 0xca565486, 0xea56549e, 0x4c04a355, 0x6c04a36e}};
    cIVYRBudgetSimulator* budget = DetailBudget();
    cVYRDepartmentBudget* department = budget ? budget->GetDepartmentBudget(mSubject) : nullptr;
    const sKindCaption* kind = nullptr;
    for (const sKindCaption& k : kKinds)
        if (k.department == mSubject)
            kind = &k;
    mBuildingKind = kind ? kind->kind : 0;
    mSecondBuildingKind = kind ? kind->second : 0;
    cPXString title;
    if (department)
        department->GetName(title);
    std::list<cIKWPropertyHolder*> buildings;
    if (department && mBuildingKind)
        department->GetOccupantsWithPurpose(mBuildingKind, buildings);
    mSectionCount = {0, static_cast<Uint32>(buildings.size())};
    // Only the number is needed here, but the list came with a reference for each building, so
    // these are given back at once.
    for (cIKWPropertyHolder* building : buildings)
        building->Release();

    cKWRefPtr<cIKWBitmap> layout;
    layout.Attach(LoadLayoutImage(kVYRBudgetImageGroup, kDetailBuildingLayout));
    mPanelWidth = layout ? static_cast<Sint32>(layout->GetWidth()) : kDetailFallbackWidth;
    mRowHeight = layout ? static_cast<Sint32>(layout->GetHeight()) / 2 : kDetailFallbackRowHeight;
    if (mSectionCount[1] == 0)
    {
        _ShowNotice(window, title, DetailText(kBudgetDetailTextGroup, kDetailNothingText));
        mbBuilt = true;
        return true;
    }
    const Uint32 visible = std::min(mSectionCount[1], kBudgetDetailVisibleRows);
    // No rows for the first section, so the panel has one heading and one table.
    _SetPanelRows(window, 0, visible);
    cIKWWin* pane = _Pane();
    VYRAddTextLabel(pane, kBudgetDetailTitleID, 20, 8, title, kVYRLabelLeft, kDetailTitleStyle,
                    kDetailText.r, kDetailText.g, kDetailText.b);
    const struct
    {
        Sint32 x;
        Uint32 text;
    } columns[] = {{21, 0xac04a30f},
                   {150, 0x4c04a321},
                   {255, 0xcc04a330},
                   {350, kind ? kind->caption : 0},
                   {470, kind ? kind->extra : 0}};
    Uint32 id = kBudgetDetailTitleID + 1;
    for (const auto& column : columns)
    {
        const cPXString caption =
            column.text ? DetailText(kBudgetDetailTextGroup, column.text) : cPXString();
        VYRAddTextLabel(pane, id++, column.x, mSectionRow[1] - mRowHeight, caption, kVYRLabelLeft,
                        kDetailCaptionStyle, kDetailText.r, kDetailText.g, kDetailText.b);
    }
    _RefreshDepartmentDetailPanel(window, true);
    _AddBottomButtons(window, kBudgetDetailOkID);
    _AddScrollButtons(window, false, true);
    mbBuilt = true;
    return true;
}

// Fills the building slots from the scroll offset on. With build set it also fixes the number of
// slots, makes the controls and saves the funding for Cancel; later calls only rewrite. Returning
// early without a department leaves the panel as it was.
void cVYRBudgetDetailDialog::_RefreshDepartmentDetailPanel(cIKWWin* window, bool build)
{
    cIVYRBudgetSimulator* budget = DetailBudget();
    cVYRDepartmentBudget* department = budget ? budget->GetDepartmentBudget(mSubject) : nullptr;
    if (!department || !mBuildingKind || !window)
        return;
    std::list<cIKWPropertyHolder*> raw;
    department->GetOccupantsWithPurpose(mBuildingKind, raw);
    std::vector<cKWRefPtr<cIKWPropertyHolder>> buildings;
    // The references that came with the list move into the vector, so the buildings stay valid
    // until the end of the function.
    for (cIKWPropertyHolder* building : raw)
    {
        cKWRefPtr<cIKWPropertyHolder> held;
        held.Attach(building);
        buildings.push_back(held);
    }
    mSectionCount[1] = static_cast<Uint32>(buildings.size());
    if (build)
    {
        // Done once at opening: the saved values must be those from before the first slider
        // change, and the controls exist only for the slots counted here.
        mSlots[1] = std::min(mSectionCount[1], kBudgetDetailVisibleRows);
        mBuildingValues.clear();
    }
    const Uint32 slots = mSlots[1];
    cIKWWin* pane = _Pane();
    Sint64 total = 0;
    cVYROccupantRefList served;
    // Fetched once for all rows. The list keeps its references until the end, so the occupants
    // found in it below remain valid.
    DetailServedBuildings(mBuildingKind, served);
    for (size_t i = 0; i < buildings.size(); ++i)
    {
        cIKWPropertyHolder* building = buildings[i].get();
        const Float32 first = department->GetOccupantFundingFraction(building, mBuildingKind);
        const bool second =
            mSecondBuildingKind != 0 && department->HasOccupant(building, mSecondBuildingKind);
        const Float32 secondValue =
            second ? department->GetOccupantFundingFraction(building, mSecondBuildingKind) : 0.0f;
        if (build)
            mBuildingValues.push_back({buildings[i], first, secondValue});
        // What the building costs a month at its funding.
        const Sint64 cost = DetailTimes(
            DetailScaled(department->GetOccupantCost(building, mBuildingKind), first), mMultiplier);
        // Counted before the test for visibility, so the total covers buildings outside the view.
        // A building costing 500 at a funding of 0.8 adds 400 a month, or 4800 in a yearly view.
        total = DetailAdd(total, cost);
        if (i < mSectionOffset[1] || i >= size_t(mSectionOffset[1]) + slots)
            continue;
        const auto k = static_cast<Uint32>(i - mSectionOffset[1]);
        const Sint32 y = mSectionRow[1] + static_cast<Sint32>(k) * mRowHeight;
        // Three consecutive ids per slot for name, load and cost: slot 2 has the base plus 6, 7
        // and 8. The sliders have one id per slot, the second one 0x100 further on.
        const Uint32 nameId = kBudgetDetailBuildingNameID + 3 * k;
        const Uint32 sliderId = kBudgetDetailBuildingSliderID + k;
        const Uint32 secondId = sliderId + 0x100;
        if (build)
        {
            mSlotText[1][k] = nameId;
            DetailAddNameButton(pane, window, nameId, 21, y, 125, mRowHeight);
            const cPXString empty;
            VYRAddTextLabel(pane, nameId + 1, 150, y, empty, kVYRLabelLeft, kDetailItemStyle,
                            kDetailText.r, kDetailText.g, kDetailText.b);
            VYRAddTextLabel(pane, nameId + 2, 345, y, empty, kVYRLabelRight, kDetailItemStyle,
                            kDetailRed.r, kDetailRed.g, kDetailRed.b);
            if (cIKWWin* s = VYRAddSlider(window, sliderId, 350, y, 110, 0, 100, 0))
                s->SetNotifyTarget(window);
            if (mSecondBuildingKind)
                if (cIKWWin* s = VYRAddSlider(window, secondId, 470, y, 110, 0, 100, 0))
                    s->SetNotifyTarget(window);
        }
        // The row stands for the simulator's building when there is one: its name, its place
        // for the camera and, through it, its property set for the funding.
        cIVYROccupant* occupant = DetailServedBuilding(served, building);
        // Without a building of the simulator the property set itself is the tag. Either one can
        // be asked for its property set, which is how a slider change finds the funding again.
        cIKWUnknown* tag = occupant ? static_cast<cIKWUnknown*>(occupant) : building;
        cPXString name;
        cKWRefPtr<cIVYRBuildingOccupant> named;
        if (!tag->QueryInterface(kVYRBuildingOccupantIID, named.AsPPVoid()) || !named ||
            !named->GetName(name) || name.Strlen() == 0)
            name = cPXString("Error: No name");
        _SetText(pane, nameId, name, 0);
        _SetText(pane, nameId + 1, DetailLoadText(mBuildingKind, occupant), 0);
        _SetMoney(pane, nameId + 2, cost);
        cKWRefPtr<cIKWWinSlider> slider;
        // The percent is capped at the slider's own maximum, so funding above it shows as a full
        // slider.
        if (DetailSliderOf(window, sliderId, slider))
            slider->SetValue(SliderPercent(first, slider->GetMaxValue()));
        cKWRefPtr<cIKWWinSlider> secondSlider;
        if (DetailSliderOf(window, secondId, secondSlider))
            secondSlider->SetValue(SliderPercent(secondValue, secondSlider->GetMaxValue()));
        for (Uint32 id : {nameId, nameId + 1, nameId + 2, sliderId, secondId})
        {
            // Texts live in the pane and sliders in the dialog's window, so the id decides where
            // to look. The second slider is shown only for a building that the department also
            // lists under the second kind.
            VYRSetChildTag(id >= kBudgetDetailBuildingSliderID ? window : pane, id, tag);
            _Show(id >= kBudgetDetailBuildingSliderID ? window : pane, id,
                  id != secondId || second);
        }
    }
    // Rows past the last building.
    const size_t shown = buildings.size() - std::min<size_t>(buildings.size(), mSectionOffset[1]);
    // Starts at the first slot without a building: 10 buildings at offset 4 leave 6 to show, so of
    // 8 slots the last two are hidden.
    for (auto k = static_cast<Uint32>(std::min<size_t>(shown, slots)); k < slots; ++k)
    {
        const Uint32 nameId = kBudgetDetailBuildingNameID + 3 * k;
        for (Uint32 id : {nameId, nameId + 1, nameId + 2})
            _Show(pane, id, false);
        _Show(window, kBudgetDetailBuildingSliderID + k, false);
        _Show(window, kBudgetDetailBuildingSliderID + k + 0x100, false);
    }
    Sint32 y = mSectionRow[1] + static_cast<Sint32>(slots) * mRowHeight;
    if (slots % 2 == 0)
        y += mRowHeight;
    // Lies behind the ids of the largest possible number of slots, so the total's ids do not
    // depend on how many rows there are.
    const Uint32 totalId = kBudgetDetailBuildingNameID + 3 * kBudgetDetailVisibleRows;
    if (build)
    {
        VYRAddTextLabel(pane, totalId, 250, y, mCaptions[4], kVYRLabelLeft, kDetailCaptionStyle,
                        kDetailText.r, kDetailText.g, kDetailText.b);
        mTotalText[1] = totalId + 1;
        const cPXString empty;
        VYRAddTextLabel(pane, totalId + 1, mPanelWidth - 38, y, empty, kVYRLabelRight,
                        kDetailCaptionStyle, kDetailRed.r, kDetailRed.g, kDetailRed.b);
    }
    _SetMoney(pane, mTotalText[1], total);
}

// Sets the funding of one building for the department's first or second kind. The percentage
// becomes a fraction, 80 to 0.8; a negative one or one that is not finite counts as 0. False means
// that nothing was changed, for instance because the department does not list the building under
// that kind.
bool cVYRBudgetDetailDialog::_ApplyBuildingFunding(cIKWUnknown* building, bool second,
                                                   Float32 percent)
{
    // The department lists its buildings by their property sets, which carry the funding.
    cKWRefPtr<cIKWPropertyHolder> holder;
    if (!building || !building->QueryInterface(kKWPropertyHolderIID, holder.AsPPVoid()) || !holder)
        return false;
    const Uint32 kind = second ? mSecondBuildingKind : mBuildingKind;
    cIVYRBudgetSimulator* budget = DetailBudget();
    cVYRDepartmentBudget* department = budget ? budget->GetDepartmentBudget(mSubject) : nullptr;
    if (!kind || !department || !department->HasOccupant(holder.get(), kind))
        return false;
    const Float32 fraction = std::isfinite(percent) ? std::max(percent, 0.0f) * 0.01f : 0.0f;
    return department->SetOccupantFunding(holder.get(), &fraction, kind);
}

// The neighbour deals

namespace
{
constexpr Uint32 kDealTitleText = 0x2a579ad2;
constexpr Uint32 kDealNothingText = 0xca5cb52d;
constexpr Uint32 kDealQuantityTitle = 0xca579b63;
constexpr Uint32 kDealInactiveItem = 0xca5793c0;
constexpr Uint32 kDealActiveItem = 0x2a5794a0;
constexpr Uint32 kDealBlockedItem = 0xca5793c1;
constexpr Uint32 kDealPowerFormat = 0xaa579b3a;
constexpr Uint32 kDealWaterFormat = 0x6a579c00;
constexpr Uint32 kDealIncomeImage = 0x140155b9;
constexpr Uint32 kDealExpenseImage = 0x140155b8;
constexpr Uint32 kDealTuningType = 0x6534284a;
constexpr Uint32 kDealStepGroup = 0x7a4a8458;
constexpr Uint32 kDealStepInstance = 0x6a469021;
constexpr Uint32 kDealStepProperties[] = {0xea46932c, 0x6a469337, 0x8a46933d};
constexpr Uint32 kDealScaleGroup = 0xe7e2c2db;
constexpr Uint32 kDealScaleInstance = 0xc911e35b;
constexpr Uint32 kDealScaleProperty = 0x09135482;
// A list no player scrolls through; also what keeps a tiny step from an endless fill.
constexpr Sint64 kDealMostItems = 1000;

// Section by section, the types in the order the panel lists them.
constexpr Uint32 kDealSectionTypes[2][3] = {
    {kNeighborDealSellPower, kNeighborDealSellWater, kNeighborDealImportGarbage},
    {kNeighborDealBuyPower, kNeighborDealBuyWater, kNeighborDealExportGarbage}};

// 0 power, 1 water, 2 garbage.
Uint32 DealCommodity(Uint32 type)
{
    // The resource kinds count from 1, while the commodities are used as an index into the step
    // properties and so start at 0.
    return VYRDealResourceKind(type) - 1;
}

cPXString DealGroupTitle(Uint32 type)
{
    switch (DealCommodity(type))
    {
        case 0:
            return DetailText(kBudgetDetailTextGroup, 0x4a579570);
        case 1:
            return DetailText(0x0a554ae8, 0x0a6cd8f9);
        default:
            return DetailText(kBudgetDetailTextGroup, 0x4a579c5b);
    }
}

// The answer is a property set inside the exemplar, and hold is what keeps that exemplar alive.
// The caller must keep hold for as long as it reads from the set.
const cIKWPropertyHolder* DealTuning(Uint32 group, Uint32 instance, cKWRefPtr<cIKWExemplar>& hold)
{
    cKWPersistResourceManagerPtr resources;
    if (!resources ||
        !resources->GetResource({kDealTuningType, group, instance}, kKWExemplarIID, hold.AsPPVoid(),
                                0, 0) ||
        !hold)
        return nullptr;
    return hold->GetPropertySet();
}

} // namespace

// The text comes from the localized data and is used as a printf format with a single int, so it
// must ask for exactly that. \"%d units\" and \"100%% of %d\" pass; a text without a placeholder,
// \"%d/%d\", \"%s\", \"%ld\" and \"%5000d\" do not.
bool cVYRBudgetDetailDialog::IsQuantityFormat(const char* text)
{
    int placeholders = 0;
    for (const char* c = text; *c; ++c)
    {
        if (*c != '%')
            continue;
        // A doubled percent sign prints one sign and takes no argument; both characters are passed
        // over so that the second is not read as a new placeholder.
        if (c[1] == '%')
        {
            ++c;
            continue;
        }
        ++c;
        while (*c == '-' || *c == '+' || *c == ' ' || *c == '0' || *c == '#')
            ++c;
        // A short width at most: a long one writes a text of any size.
        for (int digits = 0; *c >= '0' && *c <= '9'; ++c)
            if (++digits > 2)
                return false;
        // Also ends the check for a text whose last character is a percent sign: the terminating
        // zero is neither d nor i, so the loop never steps past it.
        if (*c != 'd' && *c != 'i')
            return false;
        ++placeholders;
    }
    return placeholders == 1;
}

namespace
{

// Garbage quantities are shown as a bare number multiplied by the tuning scale: 50 at a scale of
// 2.5 gives 125. If the product does not fit an int, the unscaled quantity is shown. Power and
// water use their localized format.
cPXString DealQuantityText(Uint32 commodity, Sint64 quantity, Float32 scale)
{
    cPXString out;
    const auto q = static_cast<int>(std::clamp<Sint64>(quantity, INT32_MIN, INT32_MAX));
    if (commodity == 2)
    {
        const Float64 scaled = std::trunc(static_cast<Float64>(q) * scale);
        const bool fits = std::isfinite(scaled) && scaled >= INT32_MIN && scaled <= INT32_MAX;
        out.Sprintf("%d", fits ? static_cast<int>(scaled) : q);
        return out;
    }
    const cPXString format =
        DetailText(kBudgetDetailTextGroup, commodity == 0 ? kDealPowerFormat : kDealWaterFormat);
    if (cVYRBudgetDetailDialog::IsQuantityFormat(format.ToChar()))
    {
        out.Sprintf(format.ToChar(), q);
        return out;
    }
    out.Sprintf("%d", q);
    // A format that cannot take the number serves as plain text in front of it, so the quantity is
    // shown in any case.
    cPXString joined(format);
    joined.Append(out);
    return joined;
}

void DealAppend(cIKWWinCombo* combo, Uint32 text)
{
    combo->InsertItem(DetailText(kBudgetDetailTextGroup, text), -2);
}

// Replaces the status item and leaves the others at their positions. That matters because
// _OnDealChoice works the quantity out from the item's index.
void DealRetitleFirst(cIKWWinCombo* combo, Uint32 text)
{
    combo->RemoveItem(0);
    combo->InsertItem(DetailText(kBudgetDetailTextGroup, text), 0);
}

Sint32 DealClampQuantity(Sint64 quantity)
{
    return static_cast<Sint32>(std::clamp<Sint64>(quantity, 0, INT32_MAX));
}
} // namespace

// Header rows are recorded as well, with the first deal of their type, so the id of a header's
// hidden combo box also finds a deal.
cIVYRNeighborDeal* cVYRBudgetDetailDialog::GetDealOfRow(Uint32 comboId) const
{
    for (const sDealRow& row : mDealRows)
        if (row.comboId == comboId)
            return row.deal.get();
    return nullptr;
}

// Answers 0 for a deal not in force, 1 for one in force and 2 for a blocked one. A deal is blocked
// when the opposite type is active with the same city, for example buying power where power is
// already sold, and this overrides the other two. mActiveDeals must be up to date before the call.
Uint32 cVYRBudgetDetailDialog::_DealStatus(Uint32 type, cIVYRNeighborDeal* deal) const
{
    Uint32 status =
        deal->HasAnyFlag(kVYRDealActive) && !deal->HasAnyFlag(kVYRDealCancelled) ? 1 : 0;
    const cIVYRRegionalCity* city = deal->GetPartnerCity();
    const Uint32 cityId = city ? city->GetCityID() : 0;
    const Uint32 opposite = VYRReversedDealType(type);
    for (const sActiveDeal& active : mActiveDeals)
        if (active.type == opposite && active.cityId == cityId)
            status = 2;
    return status;
}

// Asks the simulator for proposals, lists the deals type by type and builds the rows. The
// simulator's deals are suspended from here until _Finish.
void cVYRBudgetDetailDialog::_BuildNeighborDealPanel(cIKWWin* window)
{
    mSectionCount = {};
    mSectionOffset = {};
    cIVYRNeighborsSimulator* neighbors = DealNeighbors();
    if (neighbors)
        neighbors->SetDealsSuspended(true);
    mDealRows.clear();
    mActiveDeals.clear();
    mListedDeals.clear();
    mGroupTotals = {};
    mDealBuffer.clear();
    if (neighbors)
        neighbors->ProposeDeals(mDealBuffer, true);
    // What ProposeDeals wrote is dropped: the list is read again by type below, which gives the
    // order of the panel and includes the deals already running.
    mDealBuffer.clear();
    for (Uint32 s = 0; s < 2; ++s)
        for (Uint32 type : kDealSectionTypes[s])
        {
            if (neighbors)
                neighbors->GetDealsOfType(type, mDealBuffer);
            bool first = true;
            for (const cKWRefPtr<cIVYRNeighborDeal>& deal : mDealBuffer)
            {
                // Empty entries are left out here, so the later loops over mListedDeals use the
                // deal without a test.
                if (!deal)
                    continue;
                // The first deal of a type brings the type's header row with it: three deals of
                // one type make four rows, and a type without deals makes none.
                mSectionCount[s] += first ? 2 : 1;
                first = false;
                mListedDeals.push_back({type, deal});
                if (!deal->HasAnyFlag(kVYRDealActive))
                    continue;
                Sint64& total = mGroupTotals[type - kVYRNeighborDealFirstType];
                total = DetailAdd(total, deal->GetMonthlyAmount());
                // The pending values start as the current ones, so a commit without any choice
                // writes back what the deal already has and does not cancel it.
                deal->SetPendingQuantity(deal->GetQuantity());
                deal->SetPendingStep(deal->GetQuantityStep());
                const cIVYRRegionalCity* city = deal->GetPartnerCity();
                mActiveDeals.push_back({city ? city->GetCityID() : 0, type});
            }
            mDealBuffer.clear();
        }
    const cPXString title = DetailText(kBudgetDetailTextGroup, kDealTitleText);
    if (mSectionCount[0] == 0 && mSectionCount[1] == 0)
    {
        _ShowNotice(window, title, DetailText(kBudgetDetailTextGroup, kDealNothingText));
        return;
    }
    const std::array<Uint32, 2> visible = {std::min(mSectionCount[0], kBudgetDetailVisibleRows),
                                           std::min(mSectionCount[1], kBudgetDetailVisibleRows)};
    _SetPanelRows(window, visible[0], visible[1]);
    mSlots = visible;
    VYRAddTextLabel(_Pane(), kBudgetDetailTitleID, 20, 8, title, kVYRLabelLeft, kDetailTitleStyle,
                    kDetailText.r, kDetailText.g, kDetailText.b);
    _WalkDeals(window, true);
    _AddBottomButtons(window, kBudgetDetailOkID, kBudgetDetailDealCommitID);
    _AddScrollButtons(window, true, true);
}

// A choice may have started or ended a deal, so the active deals and the group totals are worked
// out again before the rows are written. The list of deals itself stays as it was at opening.
void cVYRBudgetDetailDialog::_RefreshNeighborDealPanel(cIKWWin* window)
{
    mDealRows.clear();
    mActiveDeals.clear();
    mDealBuffer.clear();
    mGroupTotals = {};
    for (const sListedDeal& listed : mListedDeals)
    {
        cIVYRNeighborDeal* deal = listed.deal.get();
        if (!deal->HasAnyFlag(kVYRDealActive))
            continue;
        Sint64& total = mGroupTotals[listed.type - kVYRNeighborDealFirstType];
        total = DetailAdd(total, deal->GetMonthlyAmount());
        const cIVYRRegionalCity* city = deal->GetPartnerCity();
        mActiveDeals.push_back({city ? city->GetCityID() : 0, listed.type});
    }
    _WalkDeals(window, false);
}

// Creates the rows of both sections, or rewrites them. The controls are found again only by
// counting, so both runs must move label, combo and bitmap on by the same amounts. Any new label
// needs its step in both.
void cVYRBudgetDetailDialog::_WalkDeals(cIKWWin* window, bool build)
{
    cIKWWin* pane = _Pane();
    cIVYRNeighborsSimulator* neighbors = DealNeighbors();
    const cPXString empty;
    const cPXString quantityTitle = DetailText(kBudgetDetailTextGroup, kDealQuantityTitle);
    const Sint32 right = mPanelWidth - 38;
    Uint32 combo = kBudgetDetailDealComboID;
    Uint32 bitmap = kBudgetDetailDealBitmapID;
    Uint32 label = kBudgetDetailTitleID + 1;
    auto addText = [&](Uint32 id, Sint32 x, Sint32 y, const cIKWString& text, Uint32 placement,
                       Uint32 style, sDetailRGB colour)
    { VYRAddTextLabel(pane, id, x, y, text, placement, style, colour.r, colour.g, colour.b); };
    for (Uint32 s = 0; s < 2; ++s)
    {
        if (mSectionCount[s] == 0)
            continue;
        const Uint32 image = s == 0 ? kDealIncomeImage : kDealExpenseImage;
        Sint32 y = mSectionRow[s];
        if (build)
        {
            const Sint32 headY = y - mRowHeight - 2;
            addText(label, 18, headY, mCaptions[2 * s], kVYRLabelLeft, kDetailCaptionStyle,
                    kDetailText);
            addText(label + 1, right, headY, mCaptions[2 * s + 1], kVYRLabelRight,
                    kDetailCaptionStyle, kDetailText);
        }
        label += 2;
        // Opening always starts at the top; a rewrite starts at the section's scroll offset.
        const Uint32 offset = build ? 0 : mSectionOffset[s];
        Uint32 r = 0;
        Uint32 e = 0;
        // One row: the header of a type (deal is the type's first) or a deal's own.
        auto row = [&](Uint32 type, cIVYRNeighborDeal* deal, bool header)
        {
            // e counts all rows of the section and r those already shown, so rows before the
            // offset are skipped and those after the last slot are left out.
            const bool shown = r < kBudgetDetailVisibleRows && e >= offset;
            ++e;
            if (!shown)
                return;
            const bool active = deal->HasAnyFlag(kVYRDealActive);
            cPXString first = header ? DealGroupTitle(type) : cPXString();
            if (!header)
                if (const cIVYRRegionalCity* city = deal->GetPartnerCity())
                    city->GetCityName(first);
            // A header shows the sum of the active deals of its type; a deal that is not active
            // shows 0.
            const Sint64 amount = header ? mGroupTotals[type - kVYRNeighborDealFirstType]
                                         : (active ? deal->GetMonthlyAmount() : 0);
            const cPXString money = DetailMoney(amount);
            const Uint32 style = header ? kDetailDepartmentStyle : kDetailItemStyle;
            if (build)
            {
                addText(label, 18, y, first, kVYRLabelLeft, style, kDetailText);
                addText(label + 1, 218, y, quantityTitle, kVYRLabelLeft, style, kDetailText);
                addText(label + 2, right, y, money, kVYRLabelRight, style, kDetailText);
                VYRAddPicture(image, 206, y, window, bitmap);
                if (cIKWWin* box = VYRAddComboBox(window, combo, 218, y + 1))
                    box->SetNotifyTarget(window);
            }
            else
            {
                _SetText(window, label, first, style);
                _SetText(window, label + 2, money, style);
                _SetText(window, label + 1, quantityTitle, style);
            }
            // The slot has the controls for both sorts of row, and the sort decides which are
            // seen: a header shows the quantity title, a deal shows its picture and its combo box.
            // After a scroll the same slot can change from one to the other.
            _Show(window, label + 1, header);
            _Show(window, bitmap, !header);
            _Show(window, combo, !header);
            if (!header)
                _FillDealQuantityCombo(window, combo, type, deal, DealCommodity(type),
                                       _DealStatus(type, deal));
            mDealRows.push_back({combo, deal});
            label += 3;
            ++combo;
            ++bitmap;
            ++r;
            y += mRowHeight;
        };
        for (Uint32 type : kDealSectionTypes[s])
        {
            bool first = true;
            for (const sListedDeal& listed : mListedDeals)
            {
                if (listed.type != type)
                    continue;
                // The first deal of a type is used twice: once to stand for the header and once
                // for its own row.
                if (first)
                    row(type, listed.deal.get(), true);
                first = false;
                row(type, listed.deal.get(), false);
            }
        }
        // Scrolling goes by two rows, so the view can run one row past the end, and that slot
        // still shows its former row.
        if (!build && mSectionCount[s] > kBudgetDetailVisibleRows - 1 &&
            r < kBudgetDetailVisibleRows)
        {
            // The view ends below the last row: the slot under it shows nothing.
            for (Uint32 t = 0; t < 3; ++t)
                _SetText(window, label + t, empty, 0);
            _Show(window, bitmap, false);
            _Show(window, combo, false);
        }
        // Slots the view did not fill still took their ids at opening.
        const Uint32 unused = mSlots[s] - std::min(r, mSlots[s]);
        // Keeps the next section's ids where they were at opening: one slot not filled is skipped
        // with three labels, one combo box and one picture.
        label += 3 * unused;
        combo += unused;
        bitmap += unused;
        if (build && mSlots[s] % 2 == 0)
            y += mRowHeight;
        // The totals are the simulator's own monthly figures and are not added up from the rows,
        // so they do not depend on the scroll offset.
        const Sint64 total = neighbors ? (s == 0 ? neighbors->GetMonthlyDealIncome()
                                                 : neighbors->GetMonthlyDealExpense())
                                       : 0;
        mRunningTotal = total;
        const sDetailRGB colour = s == 0 ? kDetailGreen : kDetailRed;
        if (build)
        {
            const cPXString money = DetailMoney(total);
            addText(label, 250, y, mCaptions[4], kVYRLabelLeft, kDetailCaptionStyle, kDetailText);
            addText(label + 1, right, y, money, kVYRLabelRight, kDetailCaptionStyle, colour);
            mTotalText[s] = label + 1;
        }
        else
            _SetMoney(window, mTotalText[s], total);
        label += 2;
    }
}

// Writes the pending choices into the deals. An active deal with a pending quantity takes it over,
// and one without is cancelled. A cancelled deal with a pending quantity is accepted again, which
// cannot hit the one just cancelled, since its pending quantity has been set to 0.
void cVYRBudgetDetailDialog::_CommitNeighborDeals()
{
    for (const sListedDeal& listed : mListedDeals)
    {
        cIVYRNeighborDeal* deal = listed.deal.get();
        if (deal->HasAnyFlag(kVYRDealActive))
        {
            if (deal->GetPendingQuantity() != 0)
            {
                deal->SetQuantity(deal->GetPendingQuantity());
                deal->SetQuantityStep(deal->GetPendingStep());
            }
            else
            {
                deal->Cancel();
                deal->SetPendingQuantity(0);
                deal->SetPendingStep(0);
            }
        }
        if (deal->HasAnyFlag(kVYRDealCancelled) && deal->GetPendingQuantity() != 0)
        {
            deal->Accept();
            deal->SetQuantity(deal->GetPendingQuantity());
            deal->SetQuantityStep(deal->GetPendingStep());
        }
    }
}

// Applies the item picked in a deal's combo box to the deal at once and rewrites the panel,
// because the choice can change totals and block the opposite deal with the same city. The pending
// values get the same numbers, so that a later commit agrees.
void cVYRBudgetDetailDialog::_OnDealChoice(cIKWWin* window, Uint32 id)
{
    // The rows are rewritten by the refresh below: work on a copy.
    const std::vector<sDealRow> rows = mDealRows;
    for (const sDealRow& row : rows)
    {
        cKWRefPtr<cIKWWinCombo> combo;
        if (row.comboId != id || !row.deal || !window ||
            !window->FindWindowByIDAs(id, kKWWinComboIID, combo.AsPPVoid()) || !combo)
            continue;
        cIVYRNeighborDeal* deal = row.deal.get();
        const Sint64 n = combo->GetSelectionIndex();
        // No item is selected, so there is nothing to apply.
        if (n < 0)
            continue;
        // Item 0 is the status line and means no deal. The deal is cancelled if active and marked
        // as proposed; _Finish cancels deals that carry this mark when the dialog closes.
        if (n == 0)
        {
            if (deal->HasAnyFlag(kVYRDealActive))
                deal->Cancel();
            deal->SetPendingQuantity(0);
            deal->SetPendingStep(0);
            DealRetitleFirst(combo.get(), kDealInactiveItem);
            combo->SetSelection(0, false);
            deal->SetFlags(kVYRDealProposed, true);
            continue;
        }
        // A deal in its grace period keeps its quantity; from the list it can only be cancelled,
        // which the branch above has handled.
        if (deal->HasAnyFlag(kVYRDealGrace))
            continue;
        if (!deal->HasAnyFlag(kVYRDealActive))
            deal->Accept();
        const Sint64 a = deal->GetQuantity();
        const Sint64 step = deal->GetQuantityStep();
        const Sint64 large = deal->GetLargeStep();
        // The fine part of the list goes up in equal steps from item 1: with a step of 10, item 3
        // stands for 30.
        Sint64 quantity = step * n;
        Sint64 newStep = step;
        // The list's coarse part: items past the quantity stand for multiples of the large step.
        if (large > 0 && step > 0 && static_cast<Uint64>(step * n) > static_cast<Uint64>(a))
        {
            // Undoes the numbering of _FillDealQuantityCombo. With a quantity of 100, a step of 10
            // and a large step of 40, items 1 to 10 are 10 to 100 and item 11 is 120. The formula
            // gives 40 x (2 - 10 + 11) = 120, and item 12 gives 160.
            quantity = large * (a / large - a / step + n);
            newStep = large;
        }
        const Sint32 chosen = DealClampQuantity(quantity);
        deal->SetQuantity(chosen);
        deal->SetQuantityStep(DealClampQuantity(newStep));
        deal->SetPendingQuantity(chosen);
        deal->SetPendingStep(DealClampQuantity(newStep));
        DealRetitleFirst(combo.get(), kDealActiveItem);
    }
    _RefreshNeighborDealPanel(window);
}

// Fills a deal's combo box: item 0 tells the status, and the items after it are quantities. The
// step and large step used for the list are stored in the deal, because _OnDealChoice turns an
// item's index back into a quantity with them. Changing the order of the items means changing the
// formula there.
void cVYRBudgetDetailDialog::_FillDealQuantityCombo(cIKWWin* window, Uint32 id, Uint32 type,
                                                    cIVYRNeighborDeal* deal, Uint32 commodity,
                                                    Uint32 status)
{
    Float32 scale = 1.0f;
    cKWRefPtr<cIKWExemplar> scaleTuning;
    if (const cIKWPropertyHolder* set =
            DealTuning(kDealScaleGroup, kDealScaleInstance, scaleTuning))
        GetPropertyFloat32(set, kDealScaleProperty, scale);
    cKWRefPtr<cIKWWinCombo> combo;
    if (!window || !deal || !window->FindWindowByIDAs(id, kKWWinComboIID, combo.AsPPVoid()) ||
        !combo)
        return;
    cIKWWin* box = combo->GetWindow();
    cIVYRNeighborsSimulator* neighbors = DealNeighbors();
    const Float64 capacity =
        neighbors ? neighbors->GetAvailableDealQuantity(type, deal->GetPartnerCity()) : 0.0;
    const Sint64 quantity = std::max<Sint64>(deal->GetQuantity(), 0);
    Sint64 limit = std::isfinite(capacity)
                       ? static_cast<Sint64>(std::clamp(std::trunc(capacity), 0.0, 2147483647.0))
                       : 0;
    // With no capacity reported the present quantity is the limit, so a running deal still finds
    // its own amount in the list.
    if (limit <= 0)
        limit = quantity;
    const Sint64 tenth = limit / 10;
    Sint32 minimum = 0;
    cKWRefPtr<cIKWExemplar> stepTuning;
    if (const cIKWPropertyHolder* set = DealTuning(kDealStepGroup, kDealStepInstance, stepTuning))
        if (commodity < 3)
            GetPropertySint32(set, kDealStepProperties[commodity], minimum);
    // A tenth of the limit, but no less than the tuned minimum: with a minimum of 25, a limit of
    // 400 gives 40 and a limit of 100 gives 25.
    Sint64 step = std::max<Sint64>(tenth, minimum);
    if (box)
        box->SetFlag(kKWWinFlagEnabled, true);
    combo->RemoveAllItems();
    // Cleared first, since 0 tells _OnDealChoice that the list has no coarse part.
    deal->SetLargeStep(0);
    Sint64 index = 0;
    // Leaves a single item that names the block and disables the box, so no choice can come from
    // it.
    auto block = [&]
    {
        DealAppend(combo.get(), kDealBlockedItem);
        combo->SetSelection(0, false);
        if (box)
            box->SetFlag(kKWWinFlagEnabled, false);
    };
    if (status == 2)
    {
        block();
        return;
    }
    if (status == 0)
    {
        DealAppend(combo.get(), kDealInactiveItem);
        deal->SetQuantityStep(DealClampQuantity(step));
    }
    else if (deal->HasAnyFlag(kVYRDealGrace | kVYRDealProbation))
    {
        DealAppend(combo.get(), kDealActiveItem);
        // In grace or probation the list has just the present quantity. Step and limit are both
        // set to it, so the loop below adds one item, and index 1 selects it.
        step = limit = quantity;
        deal->SetQuantityStep(DealClampQuantity(quantity));
        deal->SetLargeStep(DealClampQuantity(quantity));
        index = 1;
    }
    else
    {
        DealAppend(combo.get(), kDealActiveItem);
        Sint64 s = std::max<Sint64>(deal->GetQuantityStep(), 0);
        // No step, or a step as large as the whole quantity, as the branch above leaves behind,
        // would make too coarse a list, so a tenth of the limit takes its place.
        if (s == 0 || (s == quantity && s > minimum))
        {
            s = tenth;
            deal->SetQuantityStep(DealClampQuantity(s));
        }
        if (s == 0)
        {
            // No step to count in: the deal cannot be changed here.
            block();
            return;
        }
        step = s;
        // The item that stands for the present quantity: 60 in steps of 20 is item 3.
        index = quantity / s;
    }
    const Sint64 dealStep = std::max<Sint64>(deal->GetQuantityStep(), 0);
    if (step > 0 && dealStep > 0)
    {
        // The limit is raised to the present quantity and to at least one step, so the selected
        // item is in the list even when the capacity has fallen below the deal.
        limit = std::max({limit, step * index, step});
        Sint64 items = 0;
        // Up to 15 steps are listed evenly, and so is the list of a deal without a quantity.
        // Longer lists get small steps up to the present quantity and large ones beyond it.
        if (quantity == 0 || limit / dealStep <= 15)
            for (Sint64 q = step; q <= limit && items < kDealMostItems; q += step, ++items)
                combo->InsertItem(DealQuantityText(commodity, q, scale), -2);
        else
        {
            // With a limit of 400, a step of 10 and a quantity of 100 the large step is 40. The
            // list then has 10 to 100 in tens and goes on with 120, 160 and so up to 400: 18 items
            // instead of 40.
            const Sint64 large = limit / 10;
            deal->SetLargeStep(DealClampQuantity(large));
            for (Sint64 q = step; q <= quantity && items < kDealMostItems; q += step, ++items)
                combo->InsertItem(DealQuantityText(commodity, q, scale), -2);
            // The test for a large step above 0 keeps the loop from running without end when the
            // limit is below 10. Multiples up to the present quantity are skipped, as the fine
            // part has covered that range.
            for (Sint64 q = large; large > 0 && q <= limit && items < kDealMostItems; q += large)
                if (q > quantity)
                {
                    combo->InsertItem(DealQuantityText(commodity, q, scale), -2);
                    ++items;
                }
        }
    }
    // The list stops at 1000 quantities, so the selection is capped at the same number.
    combo->SetSelection(static_cast<Sint32>(std::min<Sint64>(index, kDealMostItems)), false);
}
