#include "app/VYRGameHelpers.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace
{

constexpr Uint32 kPanelExemplarGroup = 0x690f693f;
constexpr Uint32 kPanelExemplarProperty = 0x2be8fbf3;
constexpr Uint32 kPanelLayoutProperty = 0x2be8e61b;
constexpr Uint32 kPanelDrivingAidProperty = 0xec1b2361;
constexpr Uint32 kPanelDialWindowsProperty = 0x2be8e834;
constexpr Uint32 kPanelDialImagesProperty = 0x2be8e6cb;
constexpr Uint32 kPanelDialSettingsProperty = 0xabe8e6cc;
constexpr Uint32 kPanelButtonZoomIn = 0x4992046a;
constexpr Uint32 kPanelButtonZoomOut = 0xe9920494;
constexpr Uint32 kPanelButtonMinimize = 0x2c16c9cb;
constexpr Uint32 kPanelButtonMaximize = 0x4c1a5cc9;
// Automata of this occupant group show their height above the terrain itself; the others above
// the highest corner of their cell.
constexpr Uint32 kPanelTerrainHeightGroup = 0x4004;
constexpr Float32 kPanelAltitudeWrap = 100.0f;
constexpr Float32 kPanelAngleRange = 0.5235988f;

Float32 PanelGroundHeight(cIVYRAutomaton* automaton, Float32 x, Float32 z)
{
    const cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    if (!terrain)
        return 0.0f;
    if (!terrain->IsInside(x, z))
        return terrain->GetSeaLevel();
    cIVYROccupant* occupant = automaton->GetOccupant();
    if (occupant && occupant->IsInGroup(kPanelTerrainHeightGroup))
        return terrain->GetAltitude(x, z);
    Sint32 cell[2] = {};
    city->WorldToCell(x, z, cell[0], cell[1]);
    Float32 corners[4] = {};
    terrain->GetCellCornerAltitudes(static_cast<Uint32>(std::max(cell[0], 0)),
                                    static_cast<Uint32>(std::max(cell[1], 0)), corners);
    return *std::max_element(std::begin(corners), std::end(corners));
}

void RunPanelCommand(Uint32 command)
{
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->ExecuteCommand(command, nullptr, nullptr);
}

} // namespace

Uint32 cVYRPlayerDriveControl::GetPanelExemplarId(cIVYRAutomaton* automaton)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    Uint32 id = 0;
    if (occupant && GetPropertyUint32(occupant->GetPropertyHolder(), kPanelExemplarProperty, id))
        return id;
    return occupant && occupant->GetOccupantType() == kVYROccupantTypeAircraft
               ? kVYRAircraftPanelExemplar
               : kVYRVehiclePanelExemplar;
}

void cVYRPlayerDriveControl::BuildDrivingPanels(Uint32 exemplarId)
{
    if (mPanel.mbBuilt)
        return;
    cKWRefPtr<cIKWPersistResourceManager> resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kPanelExemplarGroup, exemplarId);
    if (!GetResourceManagerService(resources) ||
        !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar)
        return;
    const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
    mPanel = sVYRDrivingPanel{};
    GetPropertyUint32(properties, kPanelLayoutProperty, mPanel.mLayout);
    GetPropertyUint32(properties, kPanelDrivingAidProperty, mPanel.mDrivingAidLayout);
    std::vector<Uint32> windows, images, settings;
    // The three arrays run side by side; a dial is dressed only where all three hold it.
    if (GetPropertyUint32Array(properties, kPanelDialWindowsProperty, windows) &&
        GetPropertyUint32Array(properties, kPanelDialImagesProperty, images) &&
        GetPropertyUint32Array(properties, kPanelDialSettingsProperty, settings))
    {
        const size_t count = std::min({windows.size(), images.size(), settings.size()});
        for (size_t i = 0; i < count; ++i)
            mPanel.mDressings.push_back({windows[i], images[i], settings[i]});
    }
    // Waits for ui/: the maximised panel from its layout under the view's top window as window
    // 0x4bcb938a, its dials dressed, the mode's filter on it, control 0x0bc3b559 set with
    // (0x11, 0x10), both panels placed at the bottom centre and the minimised one (layout
    // 0x8c1a5c9f, window 0xec1a5cbf) built hidden.
    mPanel.mbBuilt = true;
    mPanel.mbMaximisedVisible = true;
    mPanel.mbMinimisedVisible = false;
    // Waits for gameui/: the view opens its driving aid from mDrivingAidLayout when it is not 0.
}

void cVYRPlayerDriveControl::DestroyDrivingPanels()
{
    // Waits for ui/: both panels leave the view's top window; the view closes its driving aid.
    mPanel = sVYRDrivingPanel{};
}

void cVYRPlayerDriveControl::MinimizeDrivingPanel()
{
    if (!mPanel.mbBuilt)
        return;
    mPanel.mbMaximisedVisible = false;
    mPanel.mbMinimisedVisible = true;
}

void cVYRPlayerDriveControl::MaximizeDrivingPanel()
{
    if (!mPanel.mbBuilt)
        return;
    mPanel.mbMaximisedVisible = true;
    mPanel.mbMinimisedVisible = false;
}

void cVYRPlayerDriveControl::ToggleDrivingPanel()
{
    if (mPanel.mbMaximisedVisible)
        MinimizeDrivingPanel();
    else
        MaximizeDrivingPanel();
}

bool cVYRPlayerDriveControl::FilterWinMsg(cIKWWin*, const KWWinMsg& msg)
{
    if (msg.type != kKWWinMsgNotify || msg.word1 != kKWWinBtnMsgClicked)
        return false;
    switch (msg.word2)
    {
        case kPanelButtonZoomIn:
            RunPanelCommand(kVYRCommandZoomIn);
            return true;
        case kPanelButtonZoomOut:
            RunPanelCommand(kVYRCommandZoomOut);
            return true;
        case kPanelButtonMinimize:
            RunPanelCommand(kVYRCommandMinimizeDrivingPanel);
            return true;
        case kPanelButtonMaximize:
            RunPanelCommand(kVYRCommandMaximizeDrivingPanel);
            return true;
        default:
            return false;
    }
}

void cVYRPlayerDriveControl::UpdateDrivingPanel()
{
    if (!mPanel.mbBuilt || !_IsUsable())
        return;
    const cVYRAutomatonControlledState* record = _DriveRecord();
    if (!record)
        return;
    mPanel.mSpeed = {0.0f, mMaxSpeed, mpDriven->GetSpeed()};
    const Float32 low = record->mThrottle[1];
    const Float32 high = record->mThrottle[2];
    Float32 throttle = record->mThrottle[0];
    if (throttle < low)
        throttle = low;
    else if (throttle > high)
        throttle = high;
    mPanel.mThrottle = {low, high, throttle};

    Float32 position[3] = {};
    mpDriven->GetPosition(position);
    const Float32 altitude =
        position[1] - PanelGroundHeight(mpDriven.get(), position[0], position[2]);
    char text[64];
    std::snprintf(text, sizeof(text), "%.0f", altitude);
    mPanel.mAltitudeText = text;
    Float32 wrapped = altitude;
    if (wrapped > kPanelAltitudeWrap)
    {
        // Subtracting one at a time would spin for ages at great heights.
        wrapped = std::fmod(wrapped, kPanelAltitudeWrap);
        if (wrapped == 0.0f)
            wrapped = kPanelAltitudeWrap;
    }
    mPanel.mAltitude = {0.0f, kPanelAltitudeWrap, std::isfinite(wrapped) ? wrapped : 0.0f};

    mPanel.mAngle = {-kPanelAngleRange, kPanelAngleRange, record->mPanelAngle};
    for (size_t i = 0; i < std::size(mPanel.mDials); ++i)
        mPanel.mDials[i] = {record->mPanelDials[i][0], record->mPanelDials[i][1],
                            record->mPanelDials[i][2]};
    mPanel.mbLatchLit = mbControl4Latch;
    const cIVYRCity* city = VYRGetCity();
    if (const auto* budget =
            city ? static_cast<const cIVYRBudgetSimulator*>(city->GetBudgetSimulator()) : nullptr)
    {
        cPXString money;
        VYRFormatMoney(budget->GetTotalFunds(), money);
        mPanel.mFundsText = money.c_str();
    }
    const Sint64 left = static_cast<Sint64>(record->mPanelCounters[0]) - record->mPanelCounters[1];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(left));
    mPanel.mCountText = text;
    mPanel.mbReady = record->mPanelReady != 0;
    // Waits for ui/: the dials, texts and buttons of the maximised panel take these values.
}
