// The edited lot built by the game in the city's corner, so that it can be looked at in 3D.

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRFloraOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "framework/KWServiceLookups.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXNumbers.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>

namespace
{

// Cells 0 to 26 of both axes; the lot stands at cell (1, 1) inside a ring of road.
constexpr Sint32 kLotDisplayLast = 26;
constexpr Uint32 kLotDisplayVertices = 28;
// The columns shaped along x, numbered 0 to 25, which makes 25 steps between the first and the
// last. The slope's step of 0.04 below is 1 / 25 and depends on this count.
constexpr Uint32 kLotDisplayShaped = 26;
constexpr Uint32 kLotDisplayDemolishFlags = 0x2000;
constexpr Uint32 kLotDisplayZone = 15;
constexpr Float32 kLotDisplayRaise = 16.0f;
constexpr Float32 kLotDisplayRun = 400.0f;
constexpr Float32 kLotDisplayDegree = 0.017453292f;
constexpr Uint32 kLotDisplayRoadFlags = 9;
constexpr Uint8 kLotDisplayLastCondition = 6;
constexpr Uint32 kLotDisplaySteepest = 80;
// The one-line input dialog and its parts.
constexpr Uint32 kLotInputLayoutGroup = 0x96a006b0;
constexpr Uint32 kLotInputLayoutInstance = 0xe9263d4c;
constexpr Uint32 kLotInputWindowID = 0xc9264be2;
constexpr Uint32 kLotInputFieldID = 0x89264d48;
constexpr Sint32 kLotInputOK = 0x42b7c356;

cPXRectBitGrid _LotDisplayMask()
{
    return cPXRectBitGrid(KWRect{0, 0, kLotDisplayLast, kLotDisplayLast}, true);
}

// Demolition works on the mask and the lot removal on a rectangle, so both have to describe the
// same area. Each step is skipped if its subsystem is not there.
void _LotDisplayClear(const cPXRectBitGrid& mask)
{
    if (auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition))
        demolition->DemolishCells(true, &mask, 0, kLotDisplayDemolishFlags, false, nullptr, nullptr,
                                  nullptr, nullptr, 0, 0);
    if (auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager))
        lots->RemoveLotsInRect(0, 0, kLotDisplayLast, kLotDisplayLast);
}

// The developer held by the building simulator comes first, and the subsystem of its own is the
// fallback. The result can still be null, which both callers test.
cIVYRLotDeveloper* _LotDisplayDeveloper()
{
    if (auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator))
        if (cIVYRLotDeveloper* developer = buildings->GetLotDeveloper())
            return developer;
    return VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
}

} // namespace

// Steps to the id after the given one and wraps at the end: with {5, 8, 9}, 5 gives 8 and 9 gives
// 5. An id that is not in the list, such as 7, starts again at 5, and an empty list gives 0. The
// search stops at the first match, so the ids have to be distinct for the steps to reach each of
// them.
Uint32 VYRNextLotVariant(const std::vector<Uint32>& candidates, Uint32 id)
{
    if (candidates.empty())
        return 0;
    const auto at = std::find(candidates.begin(), candidates.end(), id);
    return at == candidates.end() || at + 1 == candidates.end() ? candidates.front() : *(at + 1);
}

// Levels or tilts the ground for the slope in mSlopeDegrees, which has to be set before the call.
// It places no lot: RebuildDisplayedLot does that and has to come afterwards, so that the lot is
// built on the finished ground.
void cVYRWinLotConfigurationEditor::PrepareDisplayArea()
{
    cPXRectBitGrid mask = _LotDisplayMask();
    if (auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition))
        demolition->DemolishCells(true, &mask, 0, kLotDisplayDemolishFlags, false, nullptr, nullptr,
                                  nullptr, nullptr, 0, 0);
    if (auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager))
        zones->PlaceZone(mask, kLotDisplayZone, true, true, false, true, false, nullptr, nullptr,
                         nullptr);
    auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain)
        return;
    const Float32 sea = terrain->GetSeaLevel();
    // Starting from the sea level means that the highest point found is at least that, even where
    // all the ground lies under water.
    Float32 h = sea;
    for (Uint32 x = 0; x < kLotDisplayVertices; ++x)
        for (Uint32 z = 0; z < kLotDisplayVertices; ++z)
            h = std::max(h, terrain->GetVertexAltitude(x, z));
    h += kLotDisplayRaise;
    // The height lost over the whole run of 400: at 45 degrees the tangent is 1, so the drop is
    // 400, or 16 for each of the 25 steps.
    const Float32 drop =
        mSlopeDegrees == 0
            ? 0.0f
            : std::tan(static_cast<Float32>(mSlopeDegrees) * kLotDisplayDegree) * kLotDisplayRun;
    // Keeps the low end above the water. With the sea at 250 and the highest point at 300, h is
    // 316. A drop of 400 would end at -84, so h becomes 250 + 16 + 400 = 666 and the last column
    // stands at 266.
    if (mSlopeDegrees != 0 && h - drop < sea)
        h = sea + kLotDisplayRaise + drop;
    for (Uint32 x = 0; x < kLotDisplayShaped; ++x)
    {
        for (Uint32 z = 0; z < kLotDisplayShaped; ++z)
            terrain->SetVertexAltitude(x, z, h);
        // Taken off after each column, so column 0 stands at the full height and column 25 is
        // lower by the whole drop. Within a column all z have the same height.
        h -= drop * 0.04f;
    }
    const KWRect area{0, 0, kLotDisplayLast, kLotDisplayLast};
    terrain->NotifyChanged(true, true, &area, 0);
}

void cVYRWinLotConfigurationEditor::RebuildDisplayedLot()
{
    const cPXRectBitGrid mask = _LotDisplayMask();
    // Clearing comes before the test for a configuration, so without one the corner is left empty
    // and does not go on showing the previous lot.
    _LotDisplayClear(mask);
    if (!mLotConfiguration)
        return;
    Uint32 sizeX = 0, sizeZ = 0;
    mLotConfiguration->GetSize(sizeX, sizeZ);
    // The lot starts at cell 1, so the road on the far side lies at size + 1: a lot of 3 by 2
    // fills x 1 to 3 and z 1 to 2, with roads at x = 4 and z = 3.
    const Sint32 farX = static_cast<Sint32>(sizeX) + 1;
    const Sint32 farZ = static_cast<Sint32>(sizeZ) + 1;
    // The ring of road is laid on level ground alone; a tilted display shows the lot without it.
    if (mSlopeDegrees == 0 && mRoadTool)
    {
        const Sint32 ring[4][4] = {
            {0, 0, farX, 0}, {0, 0, 0, farZ}, {0, farZ, farX, farZ}, {farX, 0, farX, farZ}};
        for (const auto& road : ring)
            mRoadTool->PlaceBetween(road[0], road[1], road[2], road[3], kLotDisplayRoadFlags,
                                    mRoadTool, true, -1);
    }
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cKWRefPtr<cIVYRLot> lot;
    // The zone developer places a bare lot; the configuration comes to it when it is developed.
    if (!lots ||
        !lots->PlaceLot(1, 1, static_cast<Sint32>(sizeX), static_cast<Sint32>(sizeZ), 2,
                        lot.AsOutParam(), true, mLotConfiguration->GetPlacementByte() != 0) ||
        !lot)
        return;
    // Without a chosen building the developer picks one of the lot's own.
    if (cIVYRLotDeveloper* developer = _LotDisplayDeveloper())
        developer->DevelopLotWithFamilies(lot, mLotConfiguration, mPreviewBuildingId, false);
    // Each rebuild places a new lot, so the chosen condition has to be given to it again.
    lot->SetCondition(mLotCondition);
}

void cVYRWinLotConfigurationEditor::CycleLotCondition()
{
    // Runs through 0 to 6 and back to 0. The new value shows through the rebuild, which applies it
    // to the new lot.
    mLotCondition = mLotCondition >= kLotDisplayLastCondition ? 0 : mLotCondition + 1;
    RebuildDisplayedLot();
}

void cVYRWinLotConfigurationEditor::SetDisplaySlope()
{
    cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
    cIKWWin* main = VYRGetLotDialogsParent();
    if (!manager || !main)
        return;
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kLotInputLayoutGroup, kLotInputLayoutInstance), main,
        kLotInputWindowID));
    if (!dialog)
        return;
    cKWRefPtr<cIKWWinTextEdit> field;
    dialog->FindWindowByIDAs(kLotInputFieldID, kKWWinTextEditIID, field.AsPPVoid());
    cPXString text;
    text.Sprintf("%d", static_cast<Sint32>(mSlopeDegrees));
    if (field)
        field->SetTextString(text, false);
    dialog->SetCaption(cPXString("Set Slope of Displayed Lot"));
    const Sint32 result = _RunDialog(dialog, false);
    if (result == kLotInputOK && mLotConfiguration)
    {
        cPXString typed;
        if (field)
            field->GetText(typed);
        const Uint32 degrees = PXStrToUint32(typed.c_str());
        const Float32 asFloat = static_cast<Float32>(degrees);
        // The lot's own limits are tested before the general one. If a lot allows 90 degrees, 85
        // passes here and is then refused by the limit of 80. Near 90 the tangent grows without
        // bound: the drop is about 2268 at 80 degrees and already about 22900 at 89.
        if (asFloat > mLotConfiguration->GetMaxSlope() ||
            asFloat < mLotConfiguration->GetMinSlope())
            MessageBox("Slope is outside min/max values for this lot", kNotice);
        else if (degrees <= kLotDisplaySteepest)
        {
            // The order matters: both calls read the new slope, and the ground has to be shaped
            // before the lot is placed on it.
            mSlopeDegrees = degrees;
            PrepareDisplayArea();
            RebuildDisplayedLot();
        }
        else
            MessageBox("Slope limited to 80 degrees", kNotice);
    }
    // Reached after OK, cancel and a refused slope alike. The local reference keeps the dialog
    // alive between its removal from the parent and Shutdown.
    if (cIKWWin* parent = dialog->GetParent())
        parent->RemoveChild(dialog);
    dialog->Shutdown();
}

void cVYRWinLotConfigurationEditor::CycleItemVariant()
{
    // Works on the lot that RebuildDisplayedLot placed at cell (1, 1) and changes it in place,
    // without a rebuild.
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = mCurrentItem && lots ? lots->GetLot(1, 1, false) : nullptr;
    cIVYRLotDeveloper* developer = _LotDisplayDeveloper();
    if (!lot || !developer || !mLotConfigurationManager)
        return;
    // Holds the lot for the rest of the method, while its building or plants are being replaced.
    const cKWRefPtr<cIVYRLot> hold(lot);
    std::vector<Uint32> candidates;
    mLotConfigurationManager->GetObjectOccupantIds(mCurrentItem, candidates);
    if (candidates.empty())
        return;
    if (mCurrentItem->type == kVYRLotObjectBuilding)
    {
        cIVYRBuildingOccupant* building = developer->GetBuildingOnLot(lot);
        if (!building)
            return;
        const Uint32 next = VYRNextLotVariant(candidates, building->GetBuildingKey());
        developer->ReplaceBuilding(lot, next);
        // Remembered so that the next rebuild develops the lot with this building. The plant
        // chosen in the other branch is not stored, so it lasts until the lot is rebuilt.
        mPreviewBuildingId = next;
    }
    else if (mCurrentItem->type == kVYRLotObjectFlora)
    {
        auto* flora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator);
        const Sint32 index = _IndexOf(mCurrentItem);
        cKWRefPtr<cIVYROccupant> occupant;
        cKWRefPtr<cIVYRFloraOccupant> plant;
        if (!flora || index < 0 ||
            !developer->GetLotObjectOccupant(lot, static_cast<Uint32>(index),
                                             occupant.AsOutParam()) ||
            !occupant || !occupant->QueryInterface(kVYRFloraOccupantIID, plant.AsPPVoid()))
            return;
        const Uint32 next = VYRNextLotVariant(candidates, plant->GetTypeID());
        // The position is read before the old plant is removed, so that the new one stands in the
        // same place. It also gets the item's object id, which ties it to the same lot object as
        // before.
        Float32 position[3];
        occupant->GetPosition(position);
        flora->RemoveFloraOccupant(occupant, 0);
        if (cIVYROccupant* placed = flora->PlaceFlora(next, position, false))
            VYRSetOccupantLotObjectId(placed, mCurrentItem->objectId);
    }
}
