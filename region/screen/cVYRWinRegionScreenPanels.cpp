/*
 * Lays out the region screen's panels, keeps their toggles, tabs and legends in step with the
 * stored modes, and carries out what the player clicks. BuildPanels creates and wires the windows
 * and reads the preferences; after that, control comes in through OnMouseDownL and OnNotification.
 * The tile acted on is the one the region view reports as hovered, and mbTileSelected tells
 * whether a click has settled on it. Placing a city and switching or deleting a region end in
 * ExitToRegion, with the view position remembered or forgotten just before it; deleting a tile's
 * city instead repairs the picture in place.
 */
#include "region/screen/cVYRWinRegionScreen.h"

#include "app/VYRShellHelpers.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "audio/radio/cVYRAudioOptionsDialog.h"
#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cKWFrameWork.h"
#include "gameui/VYRGameDialogs.h"
#include "gameui/panels/cVYRGameMenuController.h"
#include "gameui/pictures/cVYRPhotoAlbumDialog.h"
#include "gameui/pictures/cVYRWinSnapshotFrame.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegionCellMap.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "util/PXClock.h"
#include "util/cIKWLanguage.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRModalDialogs.h"
#include "web/dialogs/VYRWindowPlacement.h"
#include "web/dialogs/cVYRGraphicOptionsDialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
constexpr Uint32 kRegionWebPageButtonID = 0x4a779a09;
constexpr Uint32 kRegionSecondWebPageButtonID = 0x4a779a1a;
constexpr Uint32 kRegionPanelSideAreas[2] = {0x6a91dc16, 0x6a91dc15};
constexpr Uint32 kRegionPanelLayoutGroup = 0x96a006b0;
constexpr Uint32 kRegionPanelBottomLayout = 0xaa920991;
constexpr Uint32 kRegionPanelLegendLayout = 0xabc0ed33;
constexpr Uint32 kRegionBalloonLayoutCity = 0xca539340;
constexpr Uint32 kRegionBalloonLayoutEmpty = 0x0a8cd184;
constexpr Uint32 kRegionTileSelectedSound = 0x2a5c322b;
constexpr Uint32 kRegionBalloonWindow = 0x0a551c50;

// The panel from its layout under the screen, else a window of its id that the screen holds
// already; null when there is neither.
cKWRefPtr<cIKWWin> RegionPanelFromLayout(cIKWWin* screen, Uint32 instance, Uint32 id)
{
    cKWRefPtr<cIKWWin> panel;
    panel.Attach(CreateWindowFromLayout(cKWPersistResourceKey(0, kRegionPanelLayoutGroup, instance),
                                        screen, id));
    // A window that the screen already holds serves when the layout gives none, so BuildPanels
    // positions and wires it in the same way.
    if (!panel)
        panel = screen->FindWindowByID(id);
    return panel;
}

cKWRefPtr<cIKWWinBtn> RegionPanelToggle(cIKWWin* window)
{
    // A null window and a window that is no button both give null, so callers can pass the result
    // of a lookup straight in and test only once.
    cKWRefPtr<cIKWWinBtn> toggle;
    if (window)
        window->QueryInterface(kKWWinBtnIID, toggle.AsPPVoid());
    return toggle;
}
} // namespace

// ---- Building

void cVYRWinRegionScreen::_PrepareSubtree(cIKWWin* window)
{
    // Walks down from the window and stops at the first button or option group on each branch:
    // that control reports to this screen, and whatever lies inside it is left untouched.
    if (!window)
        return;
    // Cleared before the kind of window is tested, so controls and plain containers alike lose it.
    window->SetFlag(kKWWinFlagAcceptFocus, false);
    if (RegionPanelToggle(window))
    {
        window->SetNotifyTarget(this);
        return;
    }
    // Queried only to learn whether the window is an option group; the interface itself is not
    // used.
    cKWRefPtr<cIKWUnknown> group;
    if (window->QueryInterface(kKWWinOptGrpIID, group.AsPPVoid()))
    {
        window->SetNotifyTarget(this);
        return;
    }
    // The children are gathered first and visited afterwards, so no window is changed while the
    // enumeration is still running.
    std::vector<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    for (cIKWWin* child : children)
        _PrepareSubtree(child);
}

// The steps build on each other: toggles and texts are found by id, so the windows must exist
// first, and the closing calls read the modes taken from the preferences.
void cVYRWinRegionScreen::BuildPanels()
{
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    // Taken before any layout is loaded, so that the later comparison yields only new windows; a
    // panel the screen held beforehand is not aligned again.
    tVYRWindowSet before;
    CollectChildWindows(this, before);
    if (const cKWRefPtr<cIKWWin> panel =
            RegionPanelFromLayout(this, kRegionPanelBottomLayout, kVYRRegionBottomPanelID))
    {
        // On a screen more than three times as wide as high the panel starts a third of the way
        // in: 3200 by 1000 gives x = 1066 + 5 = 1071, while 1600 by 1200 gives 5. The + 2 puts its
        // lower edge two pixels below the screen's.
        panel->MoveTo((width > 3 * height ? width / 3 : 0) + 5, height - panel->GetHeight() + 2);
        _PrepareSubtree(panel.get());
        // The flag is on just for the call that brings the panel forward and is left off
        // afterwards, as it is for the legends.
        panel->SetFlag(kKWWinFlagSortable, true);
        panel->BringToFront();
        panel->SetFlag(kKWWinFlagSortable, false);
    }
    // The windows the layout added go where their locators say.
    tVYRWindowSet added;
    CollectChildWindowsExcept(this, before, added);
    AlignWindowsByTags(added, nullptr);
    for (Uint32 id : kRegionPanelSideAreas)
        _PrepareSubtree(GetChildByID(id));
    for (Uint32 tab = 0; tab < 3; ++tab)
    {
        // A tab is a pair of windows whose ids differ by one: header 0x09ebee45 has the body
        // 0x09ebee46. Both start hidden, which matches an open tab of -1.
        if (cIKWWin* header = GetChildByID(kVYRRegionTabHeaderIDs[tab]))
        {
            header->Hide();
            _PrepareSubtree(header);
        }
        if (cIKWWin* body = GetChildByID(kVYRRegionTabHeaderIDs[tab] + 1))
            body->Hide();
    }
    cIVYRNation* nation = _Nation();
    // The button works only while there are at least two regions, so the last one cannot be
    // deleted from here; without a nation it is disabled too.
    if (cIKWWin* button = FindWindowByID(kVYRRegionDeleteRegionID))
        button->SetFlag(kKWWinFlagEnabled, nation && nation->GetRegionCount() >= 2);
    if (const cKWRefPtr<cIKWWin> legend =
            RegionPanelFromLayout(this, kRegionPanelLegendLayout, kVYRRegionLegendAID))
    {
        legend->MoveTo(width - legend->GetWidth() - 5, height - legend->GetHeight() - 5);
        _PrepareSubtree(legend.get());
        legend->SetFlag(kKWWinFlagSortable, false);
        // Both legends start hidden; _ApplyLegends decides further down, once the icon mode is
        // known.
        legend->Hide();
        if (cIKWWin* inner = legend->FindWindowByID(kVYRRegionLegendBID))
        {
            inner->MoveTo(width - inner->GetWidth() - 10, height - inner->GetHeight() - 10);
            _PrepareSubtree(inner);
            inner->SetFlag(kKWWinFlagSortable, false);
            inner->Hide();
        }
    }
    // The sum runs over the tile records, so these must have been built before the panels for the
    // text to show more than 0.
    UpdatePopulationText();
    if (cIKWWin* name = FindWindowByID(kVYRRegionNameTextID))
        if (cIVYRRegion* region = nation ? nation->GetRegion(mCurrentRegion) : nullptr)
            name->SetCaption(region->GetName());

    cVYRPreferences* preferences = _Preferences();
    // Any stored value but 0 counts as 1. Without preferences the mode becomes 0, not the 1 the
    // member starts with.
    mInfoMode = preferences && preferences->GetRegionInfoMode() != 0 ? 1 : 0;
    const bool borders = preferences && preferences->GetRegionBorders();
    if (mpRegionView)
        mpRegionView->SetShowBorders(borders);
    _SetToggle(kVYRRegionBordersToggleID, borders);
    _SetToggle(kVYRRegionInfoModeToggleID, mInfoMode == 1);
    const Uint8 stored = preferences ? preferences->GetRegionIconMode() : 0;
    // The mode has to stay a valid index into the three icon mode buttons, so a stored 3 or more
    // falls back to 0.
    mIconMode = stored < 3 ? stored : 0;
    for (Sint32 mode = 0; mode < 3; ++mode)
        _SetToggle(kVYRRegionIconModeIDs[mode], mode == mIconMode);
    if (mpRegionView)
        mpRegionView->SetIconMode(mIconMode);
    // The overlay choice is not kept in the preferences; each build starts with the first legend's
    // setting.
    mOverlaySwitch = 0;
    _ApplyLegends();
    // Comes last because it hands the view balloon and name options that depend on mInfoMode.
    Deselect();
}

void cVYRWinRegionScreen::_ApplyLegends()
{
    // At most one legend is visible. Icon mode 0 hides both; with mode 2 and the overlay switch at
    // 1, the first is hidden and the second shown.
    cIKWWin* legendA = FindWindowByID(kVYRRegionLegendAID);
    cIKWWin* legendB = FindWindowByID(kVYRRegionLegendBID);
    const auto show = [](cIKWWin* window, bool on)
    {
        if (window)
            on ? window->Show() : window->Hide();
    };
    show(legendA, mOverlaySwitch == 0 && mIconMode != 0);
    show(legendB, mOverlaySwitch == 1 && mIconMode != 0);
}

void cVYRWinRegionScreen::_SetToggle(Uint32 id, bool checked)
{
    // An id that no window has, or whose window is no button, is passed over silently.
    if (cKWRefPtr<cIKWWinBtn> toggle = RegionPanelToggle(FindWindowByID(id)))
        toggle->SetChecked(checked);
}

bool cVYRWinRegionScreen::_GetToggle(Uint32 id)
{
    const cKWRefPtr<cIKWWinBtn> toggle = RegionPanelToggle(FindWindowByID(id));
    return toggle && toggle->IsChecked();
}

void cVYRWinRegionScreen::_SetIconMode(Sint32 mode)
{
    // Set before _ApplyLegends, which reads it. The mode must be 0 to 2; OnNotification passes the
    // index of the pressed button.
    mIconMode = mode;
    if (mpRegionView)
        mpRegionView->SetIconMode(mode);
    if (cVYRPreferences* preferences = _Preferences())
        preferences->SetRegionIconMode(static_cast<Uint8>(mode));
    // All three are set, so exactly one stays checked even when the player presses the button of
    // the mode already on.
    for (Sint32 i = 0; i < 3; ++i)
        _SetToggle(kVYRRegionIconModeIDs[i], i == mode);
    _ApplyLegends();
}

// ---- Tabs and selection

void cVYRWinRegionScreen::SelectInfoTab(Sint32 tab)
{
    // A number outside 0 to 2 finds no header and so takes the first branch, where no index
    // matches and every tab is hidden. Whether a tab is open is read from its header's visibility,
    // not from mOpenTab.
    cIKWWin* chosen = tab >= 0 && tab < 3 ? GetChildByID(kVYRRegionTabHeaderIDs[tab]) : nullptr;
    if (!chosen || !chosen->IsVisible())
    {
        cIKWWin* panel = GetChildByID(kVYRRegionBottomPanelID);
        for (Sint32 i = 0; i < 3; ++i)
        {
            cIKWWin* header = GetChildByID(kVYRRegionTabHeaderIDs[i]);
            cIKWWin* body = GetChildByID(kVYRRegionTabHeaderIDs[i] + 1);
            if (header)
                i == tab ? header->Show() : header->Hide();
            if (!body)
                continue;
            if (i == tab)
            {
                // The body is placed against the panel before it is shown, so it does not appear
                // at its former position first.
                if (panel)
                    body->MoveRelativeTo(panel, true);
                body->Show();
            }
            else
                body->Hide();
        }
        mOpenTab = tab < 0 || tab > 2 ? -1 : tab;
    }
    else
    {
        // Only this tab needs hiding, since opening it has already hidden the other two.
        chosen->Hide();
        if (cIKWWin* body = GetChildByID(kVYRRegionTabHeaderIDs[tab] + 1))
            body->Hide();
        mOpenTab = -1;
    }
    // Brings the buttons in line with the result, the one just pressed included; with -1 all three
    // end up unchecked.
    for (Sint32 i = 0; i < 3; ++i)
        _SetToggle(kVYRRegionTabToggleIDs[i], i == mOpenTab);
}

void cVYRWinRegionScreen::Deselect()
{
    // Returns the view to its unselected state. The two balloon options exclude each other: info
    // mode 1 gives true and false, mode 0 gives false and true.
    if (mpRegionView)
    {
        mpRegionView->SetSpecialBalloon(true);
        mpRegionView->SetBalloonOptions(mInfoMode == 1, mInfoMode == 0);
        mpRegionView->SetBalloonLayout(0, 0);
        mpRegionView->SetNameOptions(mInfoMode == 1, true);
        mpRegionView->ClearHover();
    }
    // Cleared even when there is no view, so the next click starts a fresh selection.
    mbTileSelected = false;
}

Uint32 cVYRWinRegionScreen::_DoubleClickTime() const
{
    // The builder's time wins over the one set by hand. With neither, the time is 0 and no click
    // counts as a double click, because an unsigned difference is never below 0.
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        return builder->GetDoubleClickTime();
    return mDoubleClickMs;
}

bool cVYRWinRegionScreen::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    if (!mpRegionView)
        return true;
    const Uint32 now = mClock ? mClock() : PXTickCount();
    // With a tile selected, the click itself moves the hover to the tile under it; with none
    // selected, the tile already hovered is taken as it stands.
    if (mbTileSelected)
    {
        const sVYRTileRecord* hit = mpRegionView->HitTest(x, y);
        // The difference is unsigned and so survives the counter's wrap: a last click at
        // 0xFFFFFF00 and one now at 0x64 are 0x164, or 356, milliseconds apart.
        if (hit && hit == mpRegionView->GetHoveredTile() && now - mLastClickMs < _DoubleClickTime())
        {
            // Opens the tile by the same path as the button. The method returns at once and uses
            // no member afterwards, since opening a city may bring this window to its end.
            OnNotification(kVYRNotifyButtonPressed, kVYRRegionOpenTileID);
            return true;
        }
        mpRegionView->Hover(x, y);
        // A click beside every tile drops the selection.
        if (!mpRegionView->GetHoveredTile())
        {
            Deselect();
            return true;
        }
    }
    // Read again here because Hover may have moved to another tile, which then becomes the
    // selected one.
    sVYRTileRecord* hovered = mpRegionView->GetHoveredTile();
    if (!hovered)
        return true;
    KWPlayUISound(kRegionTileSelectedSound);
    SelectInfoTab(-1);
    mpRegionView->SetSpecialBalloon(true);
    // Unlike in Deselect, these balloon options do not depend on the info mode: a selected tile
    // always gets the same pair.
    mpRegionView->SetBalloonOptions(false, true);
    mpRegionView->SetNameOptions(mInfoMode == 1, false);
    // Asked without creating, so that merely selecting an empty tile makes no city. A city that is
    // not established gets the same balloon as no city.
    const cIVYRRegionalCity* city = GetOrCreateRegionalCity(*hovered, false);
    mpRegionView->SetBalloonLayout(city && city->IsEstablished() ? kRegionBalloonLayoutCity
                                                                 : kRegionBalloonLayoutEmpty,
                                   kRegionBalloonWindow);
    mbTileSelected = true;
    // Starts the double click time anew: a second click on this tile within it opens the tile, a
    // later one only selects it again.
    mLastClickMs = now;
    return true;
}

// ---- Buttons and toggles

bool cVYRWinRegionScreen::OnNotification(Uint32 kind, Uint32 controlId)
{
    // Of the toggle changes only the borders one has an effect. Tabs, icon modes and the info mode
    // are handled when their button is pressed, so a toggle change from them is ignored here.
    if (kind == kVYRNotifyToggleChanged)
    {
        if (controlId == kVYRRegionBordersToggleID)
        {
            const bool on = _GetToggle(controlId);
            if (mpRegionView)
                mpRegionView->SetShowBorders(on);
            if (cVYRPreferences* preferences = _Preferences())
                preferences->SetRegionBorders(on);
        }
        return true;
    }
    if (kind != kVYRNotifyButtonPressed)
        return true;
    sVYRTileRecord* hovered = mpRegionView ? mpRegionView->GetHoveredTile() : nullptr;
    cIVYRApp* app = _App();
    for (Sint32 tab = 0; tab < 3; ++tab)
        if (controlId == kVYRRegionTabToggleIDs[tab])
        {
            SelectInfoTab(tab);
            return true;
        }
    for (Sint32 mode = 0; mode < 3; ++mode)
        if (controlId == kVYRRegionIconModeIDs[mode])
        {
            _SetIconMode(mode);
            return true;
        }
    switch (controlId)
    {
        case kVYRRegionOpenTileID:
            if (hovered)
            {
                // Opening a city can release this window while the method is still running; the
                // extra reference keeps it alive for the Deselect that follows a failure.
                cKWRefPtr<cIKWWin> keepAlive(this);
                // An empty tile gets its city here. GetOrCreateRegionalCity returns it without a
                // reference, so one is held for as long as OpenCity runs.
                cKWRefPtr<cIVYRRegionalCity> city(GetOrCreateRegionalCity(*hovered, true));
                if (!city || !OpenCity(city.get()))
                    Deselect();
            }
            break;
        case kVYRRegionDeselectID:
            Deselect();
            break;
        case kVYRRegionPlaceCityID:
            if (hovered)
                _PlaceCityOnTile(*hovered);
            break;
        case kVYRRegionDeleteCityID:
            if (hovered && VYRRunConfirmDialog(static_cast<cIKWWin*>(this)))
                DeleteTileCity(*hovered);
            break;
        case kVYRRegionNewRegionID:
            // A negative index from the dialog changes nothing, because SwitchToRegion turns it
            // away.
            SwitchToRegion(VYRRunNewRegionDialog(static_cast<cIKWWin*>(this)));
            break;
        case kVYRRegionSwitchRegionID:
            SwitchToRegion(VYRRunChooseRegionDialog(static_cast<cIKWWin*>(this)));
            break;
        case kVYRRegionDeleteRegionID:
            if (VYRRunDeleteRegionDialog(static_cast<cIKWWin*>(this)))
                DeleteCurrentRegion();
            break;
        case kVYRRegionQuitID:
            ForgetViewPosition();
            RememberViewPosition();
            if (app)
                app->QuitGame(true, true);
            // Reached when QuitGame returns, so the button does not stay checked if the game goes
            // on.
            _SetToggle(kVYRRegionQuitID, false);
            break;
        case kVYRRegionInfoModeToggleID:
            // Updated before Deselect, which derives the balloon and name options from it.
            mInfoMode = _GetToggle(controlId) ? 1 : 0;
            Deselect();
            if (cVYRPreferences* preferences = _Preferences())
                preferences->SetRegionInfoMode(static_cast<Uint8>(mInfoMode));
            break;
        case kVYRRegionOverlayOffID:
        case kVYRRegionOverlayOnID:
            mOverlaySwitch = controlId == kVYRRegionOverlayOnID ? 1 : 0;
            _ApplyLegends();
            break;
        case kVYRGameMenuSnapshotButtonID:
            // The camera frame lies over the screen's parent, as in a city.
            VYRShowSnapshotFrame(GetParent(), 0);
            break;
        case kVYRGameMenuPhotoAlbumButtonID:
        {
            cKWRefPtr<cVYRPhotoAlbumDialog> album;
            album.Attach(cVYRPhotoAlbumDialog::Open(true, true, GetParent(), nullptr));
            if (album)
                album->RunModal();
            break;
        }
        case kVYRAudioOptionsButtonID:
            VYRRunAudioOptionsDialog();
            break;
        case kVYRGraphicOptionsButtonID:
            VYRRunGraphicOptionsDialog();
            break;
        // The two buttons that open the game's web pages in the system's browser.
        case kRegionWebPageButtonID:
            VYROpenURL(cVYRLocalizedString(0x6a231eaa, 0x4a77a0b1, false));
            break;
        case kRegionSecondWebPageButtonID:
            VYROpenURL(cVYRLocalizedString(0x6a231eaa, 0x4a779d9d, false));
            break;
        // No shared panel exists to open.
        default:
            break;
    }
    return true;
}

void cVYRWinRegionScreen::_PlaceCityOnTile(const sVYRTileRecord& tile)
{
    // A city found without creating one means that something would be replaced, and only then is
    // the player asked.
    if (GetOrCreateRegionalCity(tile, false))
    {
        // The question names the tile's size.
        static const Uint32 kTileSizeTexts[3] = {0x6a7a268a, 0xaa7a26bf, 0xaa7a26ce};
        const cVYRLocalizedString message(0x6a231eaa,
                                          kTileSizeTexts[std::min<Uint8>(tile.sizeCode, 2)], false);
        const cVYRLocalizedString caption(0x0a554ae8, 0x4aa59e23, false);
        const cVYRLocalizedString yes(0x6a231eaa, 0xea8dfc1b, false);
        // A missing dialog service counts as a refusal, so no city is replaced without the
        // player's consent.
        cIVYRGameDialogs* dialogs = VYRGetGameDialogs();
        if (!dialogs || !dialogs->ShowConfirmDialog(caption, message, &yes, nullptr))
            return;
    }
    // The side in tiles is a power of two: size codes 0, 1 and 2 give 1, 2 and 4, and a larger
    // code is held to 4.
    const Uint32 side = 1u << std::min<Uint8>(tile.sizeCode, 2);
    sVYRCityPick pick;
    if (!VYRRunImportCityDialog(static_cast<cIKWWin*>(this), side, side, pick))
        return;
    // A path marks a city picked from a file; without one, the pick names a region and a tile in
    // it.
    if (!pick.path.IsEmpty())
    {
        PlaceCityFromFile(tile, pick.path);
        return;
    }
    // The picked city is found by its place in its region, which is opened for it.
    cIVYRNation* nation = _Nation();
    cIVYRRegion* source = nation ? nation->GetRegion(pick.regionIndex) : nullptr;
    if (!source)
        return;
    if (!source->IsOpen())
        source->Open();
    sVYRRegionCityHolder* holder = source->GetCityAt(pick.tileX, pick.tileY);
    // If nothing stands at the picked place any more, null goes in and PlaceCityFromRegion returns
    // false without moving anything.
    PlaceCityFromRegion(tile, pick.regionIndex, holder ? holder->city.get() : nullptr);
}

bool cVYRWinRegionScreen::SwitchToRegion(Sint32 index)
{
    cIVYRNation* nation = _Nation();
    cIVYRApp* app = _App();
    if (index < 0 || !nation || !app)
        return false;
    // Set before ExitToRegion, so that the region is already current when the screen is left for
    // it.
    nation->SetCurrentRegion(index);
    ForgetViewPosition();
    return app->ExitToRegion(false);
}

void cVYRWinRegionScreen::DeleteCurrentRegion()
{
    cIVYRNation* nation = _Nation();
    cIVYRApp* app = _App();
    // Both are tested before the deletion, so the region does not go while there is no application
    // to leave the screen through.
    if (!nation || !app)
        return;
    nation->DeleteRegion(mCurrentRegion);
    ForgetViewPosition();
    app->ExitToRegion(false);
}

bool cVYRWinRegionScreen::PlaceCityFromRegion(const sVYRTileRecord& tile, Sint32 regionIndex,
                                              cIVYRRegionalCity* city)
{
    cIVYRNation* nation = _Nation();
    cIVYRRegion* target = _GetRegion();
    cIVYRRegion* source = nation ? nation->GetRegion(regionIndex) : nullptr;
    cIVYRApp* app = _App();
    if (!target || !source || !city || !app)
        return false;
    if (!source->IsOpen())
        source->Open();
    // A refused move returns here, before the view position is stored or the screen left, and the
    // player stays where they were.
    if (!target->MoveCity(source, city, tile.x, tile.z))
        return false;
    // The same region comes back afterwards, so its view position is kept, whereas switching or
    // deleting a region forgets it.
    RememberViewPosition();
    app->ExitToRegion(false);
    return true;
}

bool cVYRWinRegionScreen::PlaceCityFromFile(const sVYRTileRecord& tile, const cIKWString& path)
{
    cIVYRRegion* target = _GetRegion();
    cIVYRApp* app = _App();
    cKWRefPtr<cIVYRRegionalCity> city;
    // The file is read only once a target region and the application are known; a reading that
    // reports success but yields no city fails as well.
    if (!target || !app || !VYRReadRegionalCityFromFile(cPXString(path), city) || !city)
        return false;
    // The move takes the file from where the record was read.
    city->SetFilePath(path);
    // The null stands for the source region: a city from a file has none.
    const bool moved = target->MoveCity(nullptr, city.get(), tile.x, tile.z);
    // The record was made only for this move, so it is shut down whether or not the move
    // succeeded.
    city->Shutdown();
    if (!moved)
        return false;
    RememberViewPosition();
    app->ExitToRegion(false);
    return true;
}

bool cVYRWinRegionScreen::DeleteTileCity(sVYRTileRecord& tile)
{
    cIVYRRegion* region = _GetRegion();
    if (!region)
        return false;
    // A tile without a city skips the deletion but still gets its default picture again, and the
    // method returns true.
    if (sVYRRegionCityHolder* holder = region->GetCityAt(tile.x, tile.z))
    {
        // A city whose file cannot go stays, file and tile, rather than coming back on the
        // region's next reading.
        cPXString path;
        if (holder->city)
            holder->city->GetFilePath(path);
        std::error_code error;
        // The overload with an error code does not throw. When the status cannot be read, the
        // result is no regular file and the first refusal below applies.
        const std::filesystem::file_status status =
            path.IsEmpty() ? std::filesystem::file_status()
                           : std::filesystem::status(path.ToChar(), error);
        const char* refusal = nullptr;
        // Both refusals require a path, so a city that has no file yet can still be deleted.
        if (!path.IsEmpty() && !std::filesystem::is_regular_file(status))
            refusal = "The city's file is gone, so the city was not deleted.";
        else if (!path.IsEmpty() &&
                 (status.permissions() &
                  (std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                   std::filesystem::perms::others_write)) == std::filesystem::perms::none)
            refusal = "The city's file is read-only, so the city was not deleted.";
        // Leaves before anything has changed, neither the region nor the tile's picture.
        if (refusal)
        {
            KWLogError("Error: cVYRWinRegionScreen::DeleteTileCity : %s (\"%s\")\n", refusal,
                       path.ToChar());
            ShowMessageDialog(cPXString("Delete city"), cPXString(refusal));
            return false;
        }
        region->DeleteCity(holder);
    }
    // From here on the tile is shown as empty: default images are set and prepared first, and only
    // then does the view redraw the tile and place its icons.
    VYRSetDefaultTileImages(tile, mDefaults, region->GetTerrainType());
    VYRPrepareTileImages(tile, mMakeImage);
    if (mpRegionView)
    {
        mpRegionView->RedrawTile(&tile);
        mpRegionView->PlaceTileIcons(tile);
    }
    // The balloon still belongs to the deleted city, so the selection goes with it.
    Deselect();
    // Must follow the deletion, as the sum asks the region for the cities it holds now.
    UpdatePopulationText();
    return true;
}

// ---- Population

Sint64 cVYRWinRegionScreen::GetPopulation() const
{
    cIVYRRegion* region = _GetRegion();
    Sint64 sum = 0;
    if (!region)
        return sum;
    // Goes by the tile records and asks the region for the city at each one's place; a tile
    // without a city adds nothing, and without a region the sum is 0.
    for (const sVYRTileRecord& tile : mTiles)
        if (sVYRRegionCityHolder* holder = region->GetCityAt(tile.x, tile.z))
            if (holder->city)
                sum += holder->city->GetPopulation();
    return sum;
}

void cVYRWinRegionScreen::UpdatePopulationText()
{
    cIKWWin* text = FindWindowByID(kVYRRegionPopulationTextID);
    if (!text)
        return;
    const Sint64 sum = GetPopulation();
    cPXString out;
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    cIKWLanguage* language =
        languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
    // Without language settings, or when they cannot format the number, plain digits are shown:
    // 1234567 appears without separators.
    if (!language || !language->FormatInteger(sum, out))
        out.Sprintf("%lld", static_cast<long long>(sum));
    text->SetCaption(out);
}
