/*
 * Loads the dashboard of a drive from an exemplar, keeps its dials and texts in step with the
 * driven automaton and takes it down again. BuildDrivingPanels makes a maximised and a minimised
 * window under the view's top window and sets the mode as message filter on both. Clicks on their
 * buttons come back through FilterWinMsg and leave as commands on the command server.
 * UpdateDrivingPanel first writes the values into mPanel and then copies them to the maximised
 * window. The maximised window stands for the whole dashboard: without it, refreshing, minimising,
 * maximising and the zoom buttons do nothing.
 */
#include "app/VYRGameHelpers.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/minimap/cIVYRWinMiniMap.h"
#include "gameui/panels/cVYRWinImageGauge.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace
{

constexpr Uint32 kPanelExemplarGroup = 0x690f693f;
// Read from the occupant's own properties and names the panel exemplar; the properties after it
// are read from that exemplar.
constexpr Uint32 kPanelExemplarProperty = 0x2be8fbf3;
constexpr Uint32 kPanelLayoutProperty = 0x2be8e61b;
constexpr Uint32 kPanelDrivingAidProperty = 0xec1b2361;
constexpr Uint32 kPanelDialWindowsProperty = 0x2be8e834;
constexpr Uint32 kPanelDialImagesProperty = 0x2be8e6cb;
constexpr Uint32 kPanelDialSettingsProperty = 0xabe8e6cc;
// The ids of these four buttons arrive in word2 of a click notification, where FilterWinMsg tells
// them apart.
constexpr Uint32 kPanelButtonZoomIn = 0x4992046a;
constexpr Uint32 kPanelButtonZoomOut = 0xe9920494;
constexpr Uint32 kPanelButtonMinimize = 0x2c16c9cb;
constexpr Uint32 kPanelButtonMaximize = 0x4c1a5cc9;
// The buttons that look pressed while control codes 2 and 3 are held.
constexpr Uint32 kPanelCodeButtons[2] = {0x8bcb93fc, 0x6bcb93f5};
constexpr Uint32 kPanelLayoutGroup = 0x96a006b0;
constexpr Uint32 kPanelImageGroup = 0x46a006b0;
constexpr Uint32 kPanelSpeedDial = 0xebcb9403;
constexpr Uint32 kPanelThrottleDial = 0x2bcb940b;
constexpr Uint32 kPanelAltitudeDial = 0x2bcbce68;
constexpr Uint32 kPanelAltitudeText = 0xec0ea996;
constexpr Uint32 kPanelAngleDial = 0x6bcbce73;
// Entry i shows mPanelDials[i] of the drive record, so the order here must follow the record's.
constexpr Uint32 kPanelRecordDials[4] = {0x6c0ae7b1, 0x2bf98d69, 0xebf98d37, 0x2c0c1c8c};
constexpr Uint32 kPanelLatchButton = 0x0c16c9b9;
constexpr Uint32 kPanelFundsText = 0xac0ea9db;
constexpr Uint32 kPanelCountText = 0x8c3923ae;
constexpr Uint32 kPanelReadyButton = 0x6c3a0a6f;
// The panel's map shows the situation layer without the zones.
constexpr Uint32 kPanelMap = 0x0bc3b559;
constexpr Uint32 kPanelMapMask = 0x11;
constexpr Uint32 kPanelMapFlags = 0x10;
// Automata of this occupant group show their height above the terrain itself; the others above
// the highest corner of their cell.
constexpr Uint32 kPanelTerrainHeightGroup = 0x4004;
// The altitude dial covers this height once and then starts over; the altitude text shows the full
// height.
constexpr Float32 kPanelAltitudeWrap = 100.0f;
// Pi / 6; the angle dial runs from minus this value to plus this value.
constexpr Float32 kPanelAngleRange = 0.5235988f;

// The height that counts as ground below the point (x, z). UpdateDrivingPanel subtracts it from
// the automaton's own height. With no city or terrain it is 0, and outside the terrain it is sea
// level.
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
    // The cell indices are signed but the terrain takes unsigned ones: a -1 cast as it stands
    // would become 4294967295, so negative indices are first raised to 0.
    terrain->GetCellCornerAltitudes(static_cast<Uint32>(std::max(cell[0], 0)),
                                    static_cast<Uint32>(std::max(cell[1], 0)), corners);
    // Corners at 10, 12, 11 and 15 give a ground of 15, so an automaton at height 40 reads 25
    // anywhere over that cell.
    return *std::max_element(std::begin(corners), std::end(corners));
}

// Sends the command without arguments; with no command server the click has no effect.
void RunPanelCommand(Uint32 command)
{
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->ExecuteCommand(command, nullptr, nullptr);
}

// The result is null unless the loader fills it in, so callers test it before use.
cKWRefPtr<cIKWWin> LoadPanel(Uint32 layout, cIKWWin* top, Uint32 windowId)
{
    cKWRefPtr<cIKWWin> panel;
    LoadWindowFromLayout(cKWPersistResourceKey(0, kPanelLayoutGroup, layout), top, windowId,
                         kKWWinIID, panel.AsPPVoid());
    return panel;
}

// Bottom centre of the top window; the panel keeps its size.
void PlacePanel(cIKWWin* panel, cIKWWin* top)
{
    panel->MoveTo((top->GetWidth() - panel->GetWidth()) / 2, top->GetHeight() - panel->GetHeight());
}

// Takes the pointer by reference and clears it, so a second call does nothing. The filter goes
// first, so the mode is no longer called for a window being torn down. The reference held here
// keeps the window alive after its parent lets go of it, which Shutdown needs; it is dropped last.
void TakeDownPanel(cKWRefPtr<cIKWWin>& panel, cIKWWinMsgFilter* filter)
{
    if (!panel)
        return;
    panel->RemoveMsgFilter(filter);
    if (cIKWWin* parent = panel->GetParent())
        parent->RemoveChild(panel.get());
    panel->Shutdown();
    panel = nullptr;
}

// A dial among the panel's direct children.
cKWRefPtr<cIVYRWinImageGauge> PanelDial(cIKWWin* panel, Uint32 id)
{
    cKWRefPtr<cIVYRWinImageGauge> dial;
    panel->GetChildByIDAs(id, kVYRWinImageGaugeIID, dial.AsPPVoid());
    return dial;
}

// A panel without a dial of this id is skipped, so a layout may leave out dials it has no use for.
void SetPanelDial(cIKWWin* panel, Uint32 id, const sVYRDrivingPanelDial& value)
{
    if (const cKWRefPtr<cIVYRWinImageGauge> dial = PanelDial(panel, id))
    {
        dial->SetMinimum(value.mMinimum);
        dial->SetMaximum(value.mMaximum);
        dial->SetValue(value.mValue);
    }
}

// Accepts null, so the result of a window lookup can be passed straight in.
void SetPanelText(cIKWWin* window, const std::string& text)
{
    if (window)
        window->SetCaption(cPXString(text.c_str()));
}

// Null for a null window and for one that doesn't answer to the button interface; callers test the
// result rather than the lookup.
cKWRefPtr<cIKWWinBtn> PanelButton(cIKWWin* window)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (window)
        window->QueryInterface(kKWWinBtnIID, button.AsPPVoid());
    return button;
}

} // namespace

Uint32 cVYRPlayerDriveControl::GetPanelExemplarId(cIVYRAutomaton* automaton)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    Uint32 id = 0;
    if (occupant && GetPropertyUint32(occupant->GetPropertyHolder(), kPanelExemplarProperty, id))
        return id;
    // Every other kind gets the vehicle panel, as do a null automaton and one without an occupant.
    return occupant && occupant->GetOccupantType() == kVYROccupantTypeAircraft
               ? kVYRAircraftPanelExemplar
               : kVYRVehiclePanelExemplar;
}

void cVYRPlayerDriveControl::BuildDrivingPanels(Uint32 exemplarId)
{
    // A maximised window that failed to load doesn't count as built, so a later call tries again
    // from the start.
    if (mPanel.IsBuilt())
        return;
    cKWRefPtr<cIKWPersistResourceManager> resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kPanelExemplarGroup, exemplarId);
    if (!GetResourceManagerService(resources) ||
        !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar)
        return;
    const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
    // Cleared only once the exemplar is in hand. Dressings left from an attempt that made no
    // window would otherwise be appended to a second time.
    mPanel = sVYRDrivingPanel{};
    GetPropertyUint32(properties, kPanelLayoutProperty, mPanel.mLayout);
    GetPropertyUint32(properties, kPanelDrivingAidProperty, mPanel.mDrivingAidLayout);
    std::vector<Uint32> windows, images, settings;
    // The three arrays run side by side; a dial is dressed only where all three hold it.
    if (GetPropertyUint32Array(properties, kPanelDialWindowsProperty, windows) &&
        GetPropertyUint32Array(properties, kPanelDialImagesProperty, images) &&
        GetPropertyUint32Array(properties, kPanelDialSettingsProperty, settings))
    {
        // Arrays of 4, 4 and 3 entries dress three dials; the surplus entries are ignored.
        const size_t count = std::min({windows.size(), images.size(), settings.size()});
        for (size_t i = 0; i < count; ++i)
            mPanel.mDressings.push_back({windows[i], images[i], settings[i]});
    }
    cIVYRView3DWin* view = GetView();
    cIKWWin* top = view ? view->GetWindow() : nullptr;
    if (top)
        mPanel.mpMaximised = LoadPanel(mPanel.mLayout, top, kVYRDrivingPanelMaximisedID);
    if (cIKWWin* panel = mPanel.mpMaximised.get())
    {
        // Dressings whose window is not a dial of this panel are passed over.
        for (const sVYRDrivingPanel::sDressing& dressing : mPanel.mDressings)
            if (const cKWRefPtr<cIVYRWinImageGauge> dial = PanelDial(panel, dressing.mWindowId))
            {
                cKWRefPtr<cIKWBitmap> image;
                image.Attach(LoadLayoutImage(kPanelImageGroup, dressing.mImage));
                dial->SetImage(image.get());
                dial->SetFrameCount(dressing.mSetting);
            }
        panel->AddMsgFilter(this);
        cKWRefPtr<cIVYRWinMiniMap> map;
        if (panel->GetChildByIDAs(kPanelMap, kVYRWinMiniMapIID, map.AsPPVoid()) && map)
            map->SetFlags(kPanelMapMask, kPanelMapFlags);
        PlacePanel(panel, top);
        // Loaded only once the maximised window exists, so IsBuilt can answer for both. It may
        // still be null, and each use tests it.
        mPanel.mpMinimised =
            LoadPanel(kVYRDrivingPanelMinimisedLayout, top, kVYRDrivingPanelMinimisedID);
        if (cIKWWin* minimised = mPanel.mpMinimised.get())
        {
            // The drive starts with the maximised panel, and the two are shown in turn.
            minimised->Hide();
            PlacePanel(minimised, top);
            minimised->AddMsgFilter(this);
        }
    }
    if (view && mPanel.mDrivingAidLayout != 0)
    {
        // The aid's windows take the focus as they are made; the keys that drive go on coming
        // to the window that had it, Escape among them, which a hidden window of the aid would
        // otherwise take as its own.
        cIKWWinMgr* windows = KWGetCachedWinManager();
        // Holds a reference across OpenDrivingAid, so the pointer stays valid for the checks that
        // follow even if the window is closed meanwhile.
        const cKWRefPtr<cIKWWin> focus(windows ? windows->GetFocus() : nullptr);
        view->OpenDrivingAid(mPanel.mDrivingAidLayout);
        // The focus goes back only to a window the manager still knows, and only if it has moved.
        if (windows && focus && windows->IsWindow(focus.get()) &&
            windows->GetFocus() != focus.get())
            windows->SetFocus(focus.get());
    }
}

void cVYRPlayerDriveControl::DestroyDrivingPanels()
{
    // Both windows come down before mPanel is reset; resetting first would drop the pointers while
    // the windows still had this mode as their filter.
    TakeDownPanel(mPanel.mpMaximised, this);
    TakeDownPanel(mPanel.mpMinimised, this);
    mPanel = sVYRDrivingPanel{};
    if (cIVYRView3DWin* view = GetView())
        view->CloseDrivingAid();
}

void cVYRPlayerDriveControl::MinimizeDrivingPanel()
{
    if (!mPanel.IsBuilt())
        return;
    // With no minimised window the dashboard just disappears; the toggle still brings it back,
    // since it goes by the maximised window's visibility.
    mPanel.mpMaximised->Hide();
    if (mPanel.mpMinimised)
        mPanel.mpMinimised->Show();
}

void cVYRPlayerDriveControl::MaximizeDrivingPanel()
{
    if (!mPanel.IsBuilt())
        return;
    mPanel.mpMaximised->Show();
    if (mPanel.mpMinimised)
        mPanel.mpMinimised->Hide();
}

void cVYRPlayerDriveControl::ToggleDrivingPanel()
{
    // An unbuilt panel counts as not visible and ends in MaximizeDrivingPanel, which returns at
    // once.
    if (mPanel.IsMaximisedVisible())
        MinimizeDrivingPanel();
    else
        MaximizeDrivingPanel();
}

void cVYRPlayerDriveControl::UpdateZoomButtons()
{
    const cIVYRView3DWin* view = GetView();
    if (!mPanel.IsBuilt() || !view)
        return;
    // Only the maximised panel's buttons are updated.
    KWWinEnableChildByID(mPanel.mpMaximised.get(), kPanelButtonZoomIn, view->CanZoomIn());
    KWWinEnableChildByID(mPanel.mpMaximised.get(), kPanelButtonZoomOut, view->CanZoomOut());
}

void cVYRPlayerDriveControl::_ShowPanelButtonPressed(size_t index, bool pressed)
{
    // The state is kept even when there is no panel or button to show it. The index must be 0 or
    // 1, as it is not checked here.
    mbPanelPressed[index] = pressed;
    if (cIKWWin* panel = mPanel.mpMaximised.get())
        if (const cKWRefPtr<cIKWWinBtn> button =
                PanelButton(panel->GetChildByID(kPanelCodeButtons[index])))
            button->SetBtnFlag(kKWWinBtnFlagPressed, pressed);
}

bool cVYRPlayerDriveControl::FilterWinMsg(cIKWWin*, const KWWinMsg& msg)
{
    // Only button clicks are taken; every other message gets false, as does a click on a button
    // not listed below.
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
            // Goes through the command server like the zoom buttons instead of calling
            // MinimizeDrivingPanel directly.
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
    // Once the automaton is gone or wrecked the panel keeps its last readings.
    if (!mPanel.IsBuilt() || !_IsUsable())
        return;
    const cVYRAutomatonControlledState* record = _DriveRecord();
    if (!record)
        return;
    mPanel.mSpeed = {0.0f, mMaxSpeed, mpDriven->GetSpeed()};
    const Float32 low = record->mThrottle[1];
    const Float32 high = record->mThrottle[2];
    Float32 throttle = record->mThrottle[0];
    // Only the displayed value is clamped; the drive record stays as it is. With limits of 0 and
    // 1, a throttle of 1.2 shows as 1.
    if (throttle < low)
        throttle = low;
    else if (throttle > high)
        throttle = high;
    mPanel.mThrottle = {low, high, throttle};

    Float32 position[3] = {};
    mpDriven->GetPosition(position);
    const Float32 altitude =
        position[1] - PanelGroundHeight(mpDriven.get(), position[0], position[2]);
    // Large enough for any finite Float32 printed without decimals: at most 39 digits, a sign and
    // the terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "%.0f", altitude);
    mPanel.mAltitudeText = text;
    Float32 wrapped = altitude;
    // 250 reads 50 on the dial and "250" in the text. Exactly 100 is left alone, and heights below
    // the ground pass through as negative values.
    if (wrapped > kPanelAltitudeWrap)
    {
        // Subtracting one at a time would spin for ages at great heights.
        wrapped = std::fmod(wrapped, kPanelAltitudeWrap);
        // Whole multiples show a full dial rather than an empty one: 200 leaves a remainder of 0
        // and reads 100.
        if (wrapped == 0.0f)
            wrapped = kPanelAltitudeWrap;
    }
    // An infinite height turns into NaN in fmod, and a NaN height skips the wrap; both end up as 0
    // on the dial.
    mPanel.mAltitude = {0.0f, kPanelAltitudeWrap, std::isfinite(wrapped) ? wrapped : 0.0f};

    mPanel.mAngle = {-kPanelAngleRange, kPanelAngleRange, record->mPanelAngle};
    for (size_t i = 0; i < std::size(mPanel.mDials); ++i)
        mPanel.mDials[i] = {record->mPanelDials[i][0], record->mPanelDials[i][1],
                            record->mPanelDials[i][2]};
    mPanel.mbLatchLit = mbControl4Latch;
    const cIVYRCity* city = VYRGetCity();
    // Without a budget simulator the funds text keeps what the last refresh put there.
    if (const auto* budget =
            city ? static_cast<const cIVYRBudgetSimulator*>(city->GetBudgetSimulator()) : nullptr)
    {
        cPXString money;
        VYRFormatMoney(budget->GetTotalFunds(), money);
        mPanel.mFundsText = money.c_str();
    }
    // Widened to 64 bits before subtracting, so a second counter above the first gives a negative
    // count instead of wrapping: 3 and 5 show "-2".
    const Sint64 left = static_cast<Sint64>(record->mPanelCounters[0]) - record->mPanelCounters[1];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(left));
    mPanel.mCountText = text;
    mPanel.mbReady = record->mPanelReady != 0;

    // Not null here, because IsBuilt was checked at the top. From this point the stored values go
    // to the windows, and those the layout lacks are skipped.
    cIKWWin* panel = mPanel.mpMaximised.get();
    SetPanelDial(panel, kPanelSpeedDial, mPanel.mSpeed);
    SetPanelDial(panel, kPanelThrottleDial, mPanel.mThrottle);
    SetPanelDial(panel, kPanelAltitudeDial, mPanel.mAltitude);
    SetPanelText(panel->GetChildByID(kPanelAltitudeText), mPanel.mAltitudeText);
    SetPanelDial(panel, kPanelAngleDial, mPanel.mAngle);
    for (size_t i = 0; i < std::size(kPanelRecordDials); ++i)
        SetPanelDial(panel, kPanelRecordDials[i], mPanel.mDials[i]);
    if (const cKWRefPtr<cIKWWinBtn> latch = PanelButton(panel->GetChildByID(kPanelLatchButton)))
        latch->SetChecked(mPanel.mbLatchLit);
    SetPanelText(panel->GetChildByID(kPanelFundsText), mPanel.mFundsText);
    SetPanelText(panel->FindWindowByID(kPanelCountText), mPanel.mCountText);
    if (const cKWRefPtr<cIKWWinBtn> ready = PanelButton(panel->FindWindowByID(kPanelReadyButton)))
        ready->SetBtnFlag(kKWWinBtnFlagPressed, mPanel.mbReady);
}
