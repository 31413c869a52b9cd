// The dialogs of the port and landfill zones and of the neighbour connections, and the fillers
// of their fields, which read a cell rather than a building.

#include "gameui/query/VYRQueryCellDialogs.h"

#include "gameui/query/VYRQueryFields.h"
#include "gameui/query/VYRQueryWindow.h"
#include "gameui/query/cVYRQueryTool.h"
#include "gameui/query/cVYRQueryWindowController.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cIVYRZurGrid.h"
#include "city/cVYRLinearCurve.h"
#include "framework/KWSystemServices.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "region/cIVYRRegionalCity.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace
{

constexpr Uint32 kTextYes = 0xca5d4f33;
constexpr Uint32 kTextNo = 0x6a5d4f37;
constexpr Uint32 kTextSellsFirst = 0x0a5d4f4f;
constexpr Uint32 kTextSellsFirstGarbage = 0x8a5d4f4b;
constexpr Uint32 kTextSellsSecond = 0x6a5d4f54;
constexpr Uint32 kTextSellsSecondGarbage = 0xaa5d4f47;
constexpr Uint32 kNoNeighbourGroup = 0x6a231eaa;
constexpr Uint32 kNoNeighbourText = 0x0a8e15f9;

void LoadQueryText(Uint32 instance, cIKWString& out)
{
    cVYRLocalizedString::Load(out, kVYRQueryTextGroup, instance, nullptr);
}

// Null both when there is no lot manager and when it has no lot there, so callers need a single
// test.
cIVYRLot* LotAtCell(Sint32 x, Sint32 z)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    return lots ? lots->GetLot(x, z, false) : nullptr;
}

// The port figures of the lot at the cell; false without a lot or an answer.
bool PortFigures(eVYRCitySubsystem subsystem, Sint32 x, Sint32 z, Uint32& used, Uint32& capacity)
{
    cIVYRLot* lot = LotAtCell(x, z);
    auto* ports = VYRGetCachedCitySubsystemAs<cIVYRPortDeveloper>(subsystem);
    return lot && ports && ports->GetPortUsageAndCapacity(lot, used, capacity);
}

// The fillers share one convention: toWindow false is the walk that applies a dialog, and a
// read-only field answers true without doing anything. False means there was no figure, and the
// field keeps what the layout gave it. The flag kCapacity picks which of the two port figures is
// shown.
template <eVYRCitySubsystem kSubsystem, bool kCapacity>
bool FillPortFigure(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z)
{
    if (!toWindow)
        return true;
    Uint32 used = 0, capacity = 0;
    if (!PortFigures(kSubsystem, x, z, used, capacity))
        return false;
    return SetFieldInteger(parent, id, VYRQueryTruncate(kCapacity ? capacity : used));
}

template <eVYRCitySubsystem kSubsystem>
bool FillPortCost(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z)
{
    if (!toWindow)
        return true;
    cIVYRLot* lot = LotAtCell(x, z);
    auto* ports = VYRGetCachedCitySubsystemAs<cIVYRPortDeveloper>(kSubsystem);
    // Without a lot or a port developer the field is left alone instead of showing a cost of 0.
    return lot && ports && SetFieldCurrency(parent, id, ports->GetPortFunding(lot));
}

// The first element of exemplar list 0x27812851 of every occupant on the lot at the cell,
// summed within int32; a sum below zero shows as 0.
bool FillLotPropertySum(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z)
{
    if (!toWindow)
        return true;
    cIVYRLot* lot = LotAtCell(x, z);
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    Sint64 sum = 0;
    cVYROccupantRefList list;
    // Without a lot or an occupant manager the list stays empty and the field shows 0, so this
    // filler does not report a missing lot as a failure.
    if (lot && occupants)
    {
        // GetCellRect fills two corner pairs, and the search takes them as two pointers into the
        // same array, the second starting at element 2.
        Sint32 rect[4] = {};
        lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
        occupants->GetOccupantsInCellRect(list, rect, rect + 2, nullptr, 0xffffffffu);
    }
    for (const auto& occupant : list)
    {
        std::vector<Sint32> values;
        // The sum is clamped after every addition, not once at the end: 2147483000 plus 1000
        // becomes 2147483647, and a later negative value counts down from there. Occupants without
        // the list, or with an empty one, are passed over.
        if (occupant && GetPropertySint32Array(occupant->GetPropertyHolder(), 0x27812851, values) &&
            !values.empty())
            sum = std::clamp<Sint64>(sum + values[0], std::numeric_limits<Sint32>::min(),
                                     std::numeric_limits<Sint32>::max());
    }
    return SetFieldInteger(parent, id, static_cast<Sint32>(std::max<Sint64>(sum, 0)));
}

// The city-wide aura through the curve of the fixed exemplar.
bool FillCityAuraCurveValue(cIKWWin* parent, Uint32 id, bool toWindow, Sint32, Sint32)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(cKWPersistResourceKey(0x6534284a, 0x67cd5fa1, 0xca270e9d),
                                kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return false;
    // The toWindow test is made in the called function, after the exemplar has been fetched, so a
    // missing exemplar gives false in either direction.
    return FillAuraCurveValue(parent, id, toWindow, exemplar->GetPropertySet(),
                              kVYRAuraCurveProperty);
}

bool FillLandfillBar(cIKWWin* parent, Uint32 id, bool toWindow, Sint32, Sint32)
{
    if (!toWindow)
        return true;
    auto* landfill =
        VYRGetCachedCitySubsystemAs<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper);
    // These stay 0 without a landfill developer, and the bar is then set from the headroom of 0
    // and 0.
    Uint32 filled = 0, capacity = 0;
    if (landfill)
        landfill->GetFill(filled, capacity);
    return SetFieldBar(parent, id, CapacityHeadroom(filled, capacity));
}

bool FillLandfillCost(cIKWWin* parent, Uint32 id, bool toWindow, Sint32, Sint32)
{
    if (!toWindow)
        return true;
    auto* landfill =
        VYRGetCachedCitySubsystemAs<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper);
    return landfill && SetFieldCurrency(parent, id, landfill->GetMonthlyCost());
}

// The neighbour city behind an outside cell that has a connection of the type; null when the
// cell is inside the city, has no such connection or no city lies behind it.
cIVYRRegionalCity* ConnectionNeighbour(Sint32 x, Sint32 z, Uint32 type)
{
    const cIVYRCity* city = VYRGetCity();
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    // HasConnection is asked with the outside cell, not the city's edge cell, so callers must pass
    // the coordinates just beyond the border.
    if (!city || !neighbours || city->IsCellInCity(x, z) || !neighbours->HasConnection(type, x, z))
        return nullptr;
    return neighbours->GetNeighborCityAt(x, z);
}

bool FillConnectionCityName(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z,
                            Uint32 type)
{
    if (!toWindow)
        return true;
    cPXString name;
    // A connection with no city behind it still gets a text here, the localized no-neighbour one.
    // FillNeighbourName leaves its field untouched in the same case.
    if (const cIVYRRegionalCity* neighbour = ConnectionNeighbour(x, z, type))
        neighbour->GetCityName(name);
    else
        cVYRLocalizedString::Load(name, kNoNeighbourGroup, kNoNeighbourText, nullptr);
    return SetFieldText(parent, id, name);
}

bool FillNeighbourName(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z, Uint32 type)
{
    if (!toWindow)
        return true;
    const cIVYRRegionalCity* neighbour = ConnectionNeighbour(x, z, type);
    if (!neighbour)
        return false;
    cPXString name;
    neighbour->GetCityName(name);
    return SetFieldText(parent, id, name);
}

bool FillCellTrafficPercent(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z, Uint32)
{
    if (!toWindow)
        return true;
    const cIVYRCity* city = VYRGetCity();
    const auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    // The value is read from the byte grid, where 255 stands for 100 percent.
    const cIVYRZurGridUint8* grid = traffic ? traffic->GetTrafficVolumeByteGrid() : nullptr;
    if (!city || !grid)
        return false;
    // The connection's cell lies outside: the figure is the edge cell's.
    const Sint32 cx = std::clamp(x, 0, std::max(0, city->GetCellCountX() - 1));
    // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow.
    // For a city of 64 cells, -1 becomes 0 and 64 becomes 63.
    const Sint32 cz = std::clamp(z, 0, std::max(0, city->GetCellCountZ() - 1));
    // The byte is widened to int before the multiplication, so nothing overflows: 128 * 100 / 255
    // gives 50.
    return SetFieldPercent(parent, id, grid->GetValue(cx, cz) * 100 / 255);
}

// The two deal types of the resource a connection of the type carries; none for a type that
// carries no resource.
std::array<Uint32, 2> DealKindsOf(Uint32 type, Uint32& resource)
{
    // The types grouped here must agree with those in VYRConnectionDialogLayout, where the five
    // garbage types share a pair of layouts and 4 and 5 have their own.
    switch (type)
    {
        case 2:
        case 3:
        case 8:
        case 10:
        case 12:
            resource = 3;
            return {kNeighborDealExportGarbage, kNeighborDealImportGarbage};
        case 4:
            resource = 1;
            return {kNeighborDealBuyPower, kNeighborDealSellPower};
        case 5:
            resource = 2;
            return {kNeighborDealBuyWater, kNeighborDealSellWater};
        default:
            // Resource 0 tells FindDeals that there is nothing to look up; the two zero kinds are
            // not used.
            resource = 0;
            return {0, 0};
    }
}

// What FindDeals learned about one connection. Resource is 1 for power, 2 for water, 3 for garbage
// and 0 for none. Found can be true while active is null, when deals exist but none of them is in
// force. The counted reference keeps the active deal alive after the list it came from is gone.
struct sFoundDeals
{
    Uint32 resource = 0;
    bool firstKind = false;
    bool found = false;
    cKWRefPtr<cIVYRNeighborDeal> active;
};

// The deals with the neighbour behind the connection: of the resource's first kind, or of the
// second when there are none of the first; the first active one among them.
sFoundDeals FindDeals(Sint32 x, Sint32 z, Uint32 type)
{
    sFoundDeals result;
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    cIVYRRegionalCity* neighbour = ConnectionNeighbour(x, z, type);
    const std::array<Uint32, 2> kinds = DealKindsOf(type, result.resource);
    // This also covers a missing neighbours simulator, because ConnectionNeighbour returns null in
    // that case, so the calls below need no test of their own.
    if (!neighbour || result.resource == 0)
        return result;
    cVYRNeighborDealList deals;
    neighbours->GetDealsOfTypeWithCity(kinds[0], neighbour, deals);
    // Must be noted before the second query, which refills the same list and would hide which kind
    // was found.
    result.firstKind = !deals.empty();
    if (deals.empty())
        neighbours->GetDealsOfTypeWithCity(kinds[1], neighbour, deals);
    result.found = !deals.empty();
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : deals)
        if (deal && deal->HasAnyFlag(kVYRDealActive))
        {
            result.active = deal;
            break;
        }
    return result;
}

bool FillDealActive(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z, Uint32 type)
{
    if (!toWindow)
        return true;
    // Without a city behind the connection the field keeps its layout text. With one, the answer
    // is no whenever no active deal was found, including for types that carry no resource.
    if (!ConnectionNeighbour(x, z, type))
        return false;
    cPXString text;
    LoadQueryText(FindDeals(x, z, type).active ? kTextYes : kTextNo, text);
    return SetFieldText(parent, id, text);
}

// The active deal's amount times the factor; an empty text without one.
bool FillDealAmount(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z, Uint32 type,
                    Float32 factor)
{
    if (!toWindow)
        return true;
    const sFoundDeals deals = FindDeals(x, z, type);
    if (!deals.active)
        return SetFieldText(parent, id, cPXString());
    // The product is cut to a whole number for display, so a factor below 1 can turn a small
    // amount into 0.
    return SetFieldInteger(parent, id, VYRQueryTruncate(deals.active->GetQuantity() * factor));
}

bool FillDealQuantity(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z, Uint32 type)
{
    return FillDealAmount(parent, id, toWindow, x, z, type, 1.0f);
}

bool FillDealCost(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z, Uint32 type)
{
    if (!toWindow)
        return true;
    const sFoundDeals deals = FindDeals(x, z, type);
    // No active deal shows as an amount of 0 here, while the quantity and direction fields are
    // emptied.
    return SetFieldCurrency(parent, id, deals.active ? deals.active->GetMonthlyAmount() : 0);
}

bool FillDealDirection(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z, Uint32 type)
{
    if (!toWindow)
        return true;
    const sFoundDeals deals = FindDeals(x, z, type);
    cPXString text;
    if (deals.active)
    {
        const bool garbage = deals.resource == 3;
        // The flag firstKind means export for garbage but buying for power and water, so the two
        // halves of the choice are not the same direction for every resource.
        if (deals.firstKind)
            LoadQueryText(garbage ? kTextSellsFirstGarbage : kTextSellsFirst, text);
        else
            LoadQueryText(garbage ? kTextSellsSecondGarbage : kTextSellsSecond, text);
    }
    return SetFieldText(parent, id, text);
}

using tCellFiller = bool (*)(cIKWWin*, Uint32, bool, Sint32, Sint32);
using tConnectionFiller = bool (*)(cIKWWin*, Uint32, bool, Sint32, Sint32, Uint32);

// One row per field ID. Exactly one of the two function pointers is set: cell for fillers that
// need a position alone, connection for those that also need the connection type.
// DispatchCellField calls connection without a test when cell is null, so a row with both null
// would crash.
struct sCellEntry
{
    Uint32 id;
    tCellFiller cell;
    tConnectionFiller connection;
};

// The fields that a simulator gives no figure for yet (the city's waste total, the
// pollution-weighted deal amount) stay as the layout made them.
constexpr sCellEntry kCellEntries[] = {
    {0x1011, &FillAirportBar, nullptr},
    {0x1012, &FillLotPropertySum, nullptr},
    {0x1013, &FillPortCost<kVYRSubsystemAirportDeveloper>, nullptr},
    {0x1014, &FillCityAuraCurveValue, nullptr},
    {0x1015, &FillSeaportBar, nullptr},
    {0x1026, &FillLandfillBar, nullptr},
    {0x1028, &FillLandfillCost, nullptr},
    {0x1078, &FillPortCost<kVYRSubsystemSeaportDeveloper>, nullptr},
    {0x107b, &FillPortFigure<kVYRSubsystemAirportDeveloper, false>, nullptr},
    {0x107c, &FillPortFigure<kVYRSubsystemAirportDeveloper, true>, nullptr},
    {0x107d, &FillPortFigure<kVYRSubsystemSeaportDeveloper, false>, nullptr},
    {0x107e, &FillPortFigure<kVYRSubsystemSeaportDeveloper, true>, nullptr},
    {0x104b, nullptr, &FillConnectionCityName},
    {0x104c, nullptr, &FillNeighbourName},
    {0x104d, nullptr, &FillCellTrafficPercent},
    {0x104e, nullptr, &FillDealActive},
    {0x1066, nullptr, &FillDealQuantity},
    {0x1067, nullptr, &FillDealQuantity},
    {0x1068, nullptr, &FillDealCost},
    {0x1069, nullptr, &FillDealDirection},
};

// Shared body of the fill and the apply walk. It handles the current child and then descends into
// its window. The again argument is the public walk function of the same direction, so the whole
// tree is visited with one value of toWindow. Null data skips the fillers but not the descent, and
// the result is true in every case.
bool CellWalk(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data, bool toWindow,
              tVYRQueryFieldWalk again)
{
    // A second connection's field is a sibling of the field the walk is at, so the fillers
    // look it up from the parent.
    if (child && data)
    {
        cIKWWin* parent = child->GetParent();
        DispatchCellField(parent ? parent : child, id, toWindow,
                          *static_cast<const sVYRCellFieldRecord*>(data));
    }
    VYRWalkQueryFields(childWindow, again, data);
    return true;
}

// The dialog of the layout, built and made ready to run: in front, with the controller and
// the bar filter on every window.
struct sCellDialog
{
    cKWRefPtr<cIKWWin> window;
    cIKWWinMgr* manager = nullptr;
    cKWRefPtr<cVYRQueryWindowController> controller;
    cKWRefPtr<cIKWWinGen> generic;
    cKWRefPtr<cVYRQueryBarFilter> bars;
};

bool BuildCellDialog(Uint32 layout, sCellDialog& dialog)
{
    dialog.window.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kVYRQueryWindowLayoutGroup, layout), nullptr, kVYRQueryWindowID));
    // One test of the manager covers both a layout that could not be built and a window without a
    // manager. RunCellDialog and DestroyCellDialog use the manager without testing it, so they may
    // be called only after this function returned true.
    dialog.manager = dialog.window ? dialog.window->GetWinMgr() : nullptr;
    if (!dialog.manager)
        return false;
    dialog.window->BringToFront();
    // A window that is not a generic one gets no controller, and generic then stays null, which
    // DestroyCellDialog checks.
    if (dialog.window->QueryInterface(kKWWinGenIID, dialog.generic.AsPPVoid()) && dialog.generic)
    {
        dialog.controller = new cVYRQueryWindowController(dialog.window.get());
        dialog.generic->SetMsgHandler(dialog.controller.get());
    }
    dialog.bars = new cVYRQueryBarFilter();
    AttachFieldFilter(dialog.window.get(), dialog.bars.get());
    return true;
}

// Runs the registered dialog modally and clears the registry; the result code of the run.
Sint32 RunCellDialog(const sCellDialog& dialog)
{
    cIVYRApp* app = VYRGetCachedApp();
    // The app is told before and after the modal loop, and the same pointer is used for both calls
    // so that they stay paired.
    if (app)
        app->BeginModalWindow(dialog.window.get(), true);
    const Sint32 result = dialog.manager->DoModal(dialog.window.get());
    if (app)
        app->EndModalWindow(dialog.window.get());
    // The registry holds plain pointers to the window and to records on the caller's stack, so it
    // is emptied before either of them goes away.
    VYRQueryDialogRegistry() = {};
    return result;
}

void DestroyCellDialog(const sCellDialog& dialog)
{
    // The filter and the message handler are detached while the window still exists; after
    // DestroyWindow there would be nothing to detach them from.
    ClearFieldState(dialog.window.get(), dialog.bars.get());
    if (dialog.generic)
        dialog.generic->SetMsgHandler(nullptr);
    dialog.manager->DestroyWindow(dialog.window.get());
    // The keyboard focus goes back to the 3D view, since the window that had it is gone.
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
        if (cIKWWin* viewWindow = view->GetWindow())
            dialog.manager->SetFocus(viewWindow);
}

// The kind by network type, the later of the pairs winning when a piece carries several.
struct sKindOfType
{
    Uint32 type;
    Uint32 kind;
};
// The order is the priority, lowest first. A piece carrying types 0 and 1 is first given kind 2
// and then kind 1, so 1 is the result; type 4, the last row, overrides all the others. Moving a
// row changes which dialog a mixed piece opens.
constexpr sKindOfType kKindsOfTypes[] = {
    {11, 10}, {0, 2}, {6, 8}, {12, 12}, {2, 3}, {7, 6}, {8, 7}, {9, 11}, {1, 1}, {4, 5},
};

} // namespace

bool FillAuraCurveValue(cIKWWin* parent, Uint32 id, bool toWindow,
                        const cIKWPropertyHolder* properties, Uint32 propertyId)
{
    if (!toWindow)
        return true;
    auto* aura = VYRGetCachedCitySubsystemAs<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator);
    // Without the aura simulator the curve is evaluated at 0.
    const Float32 average = aura ? static_cast<Float32>(aura->GetCityAura()) : 0.0f;
    cVYRPiecewiseLinearCurve curve;
    const cIKWProperty* property = properties ? properties->GetProperty(propertyId) : nullptr;
    if (property)
        curve.SetFromProperty(property);
    else
        curve.SetPoints({{0.0f, 0.0f}, {256.0f, 256.0f}});
    // The exemplar's pairs may make no number, which shows as 0.
    return SetFieldInteger(parent, id, VYRQueryTruncate(curve.Evaluate(average)));
}

// Looks the ID up in kCellEntries and runs its filler. The result is false whether or not a row
// matched, and the filler's own result is dropped, so neither tells the caller anything about
// success.
bool DispatchCellField(cIKWWin* parent, Uint32 id, bool toWindow, const sVYRCellFieldRecord& record)
{
    for (const sCellEntry& entry : kCellEntries)
    {
        if (entry.id != id)
            continue;
        if (entry.cell)
            entry.cell(parent, id, toWindow, record.x, record.z);
        else
            entry.connection(parent, id + record.idOffset, toWindow, record.x, record.z,
                             record.connectionType);
        break;
    }
    return false;
}

bool FillCellDialogWalk(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data)
{
    return CellWalk(child, id, childWindow, data, true, &FillCellDialogWalk);
}

bool ApplyCellDialogWalk(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data)
{
    return CellWalk(child, id, childWindow, data, false, &ApplyCellDialogWalk);
}

Uint32 VYRConnectionKindOf(cIVYROccupant* occupant)
{
    if (!occupant)
        return 0;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    // An occupant that is a network piece is settled here, even if it carries none of the listed
    // types and gives 0. The power pole test below is for occupants that are not network pieces.
    if (occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) && piece)
    {
        Uint32 kind = 0;
        for (const sKindOfType& pair : kKindsOfTypes)
            if (piece->CarriesNetworkType(pair.type))
                kind = pair.kind;
        return kind;
    }
    cKWRefPtr<cIKWUnknown> pole;
    // The interface itself is not used; that the occupant answers to it is enough.
    if (occupant->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()) && pole)
        return kVYRConnectionPowerLine;
    return 0;
}

// Kinds that share a layout show the same set of fields. Each group has one layout for a single
// connection and one for two. The result 0 means there is no dialog, for an unknown kind as well
// as for any count other than 1 or 2.
Uint32 VYRConnectionDialogLayout(Uint32 kind, Uint32 count)
{
    if (count < 1 || count > 2)
        return 0;
    const bool two = count == 2;
    switch (kind)
    {
        case 1:
        case 6:
        case 7:
        case 11:
            return two ? 0x4a5e7ed3 : 0xea566a49;
        case 2:
        case 3:
        case 8:
        case 10:
        case 12:
            return two ? 0xaa5e14cc : 0xca566f94;
        case 4:
            return two ? 0x8a5e7bd2 : 0x4a566c14;
        case 5:
            return two ? 0x2a5e7490 : 0x4a566d6e;
        default:
            return 0;
    }
}

bool ShowZoneDialog(Uint32 value, Sint32 x, Sint32 z)
{
    // A value that is none of the three zones is taken as the layout's instance ID itself.
    Uint32 layout = value;
    switch (value)
    {
        case kVYRZoneAirport:
            layout = 0x6a561b3a;
            break;
        case kVYRZoneSeaport:
            layout = 0x4a562da5;
            break;
        case kVYRZoneLandfill:
            layout = 0xaa561f93;
            KWPlayUISound(kVYRLandfillDialogSoundID);
            break;
        default:
            break;
    }
    sCellDialog dialog;
    if (!BuildCellDialog(layout, dialog))
        return false;
    // Zone layouts are served by the cell fillers, which get the position but neither the offset
    // nor the connection type.
    sVYRCellFieldRecord record{x, z, 0x200, 0};
    // The registry is set before the first fill and points at the local record, which has to
    // outlive the modal run; RunCellDialog clears it again.
    VYRQueryDialogRegistry() = {dialog.window.get(), &FillCellDialogWalk, &record, nullptr};
    VYRWalkQueryFields(dialog.window.get(), &FillCellDialogWalk, &record);
    const Sint32 result = RunCellDialog(dialog);
    // Result 0 is the accepted outcome. The apply walk must run before DestroyCellDialog, as it
    // goes through the window's children.
    if (result == 0)
        VYRWalkQueryFields(dialog.window.get(), &ApplyCellDialogWalk, &record);
    DestroyCellDialog(dialog);
    return result == 0;
}

bool ShowConnectionDialog(cIVYROccupant* occupant)
{
    const cIVYRCity* city = VYRGetCity();
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    if (!occupant || !city || !neighbours)
        return false;
    Float32 position[3] = {};
    occupant->GetPosition(position);
    Sint32 x = 0, z = 0;
    city->WorldToCell(position[0], position[2], x, z);
    // Only a cell on the border can have an outside neighbour. In a city of 64 by 64 cells, x or z
    // must be 0 or 63.
    if (x != 0 && x != city->GetCellCountX() - 1 && z != 0 && z != city->GetCellCountZ() - 1)
        return false;
    const Uint32 kind = VYRConnectionKindOf(occupant);
    if (kind == 0)
        return false;
    std::vector<sVYRCellFieldRecord> records;
    // The order of the sides decides which connection becomes the first record. An edge cell has
    // one outside neighbour and a corner cell two: (0, 0) looks out at (-1, 0) and then at (0,
    // -1).
    const Sint32 sides[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (const auto& side : sides)
    {
        const Sint32 nx = x + side[0], nz = z + side[1];
        // The first record gets offset 0 and the second 0x200, matching the two sets of field IDs
        // in a layout for two connections. The outside cell is stored, as the connection fillers
        // expect.
        if (!city->IsCellInCity(nx, nz) && neighbours->HasConnection(kind, nx, nz))
            records.push_back({nx, nz, static_cast<Uint32>(records.size()) * 0x200, kind});
    }
    // No records gives layout 0 and so no dialog: a piece on the border that does not cross it
    // ends here.
    const Uint32 layout = VYRConnectionDialogLayout(kind, static_cast<Uint32>(records.size()));
    sCellDialog dialog;
    if (layout == 0 || !BuildCellDialog(layout, dialog))
        return false;
    sVYRQueryDialogRegistry& registry = VYRQueryDialogRegistry();
    // Registered without data at first; the loop adds each record after its walk. The addresses
    // point into the vector, so it must not grow from here until the dialog has run.
    registry = {dialog.window.get(), &FillCellDialogWalk, nullptr, nullptr};
    for (size_t i = 0; i < records.size(); ++i)
    {
        VYRWalkQueryFields(dialog.window.get(), &FillCellDialogWalk, &records[i]);
        (i == 0 ? registry.firstData : registry.secondData) = &records[i];
    }
    // There is no apply walk here, unlike in ShowZoneDialog: the result only tells the caller how
    // the dialog was closed.
    const Sint32 result = RunCellDialog(dialog);
    DestroyCellDialog(dialog);
    return result == 0;
}
