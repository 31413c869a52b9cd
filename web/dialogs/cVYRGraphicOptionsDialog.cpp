/*
 * Runs the modal dialog in which the player changes the graphic options. Open loads the window and
 * UpdateControls fills the buttons from the preferences, noting the values at opening; RunModal
 * then blocks while clicks arrive through HandleMsg. Accepting reads the buttons back into the
 * preferences, and a change in certain options first swaps the main panel for a confirmation
 * panel. Saving, applying and telling the rest of the game happen in _Accept, which ends in Close.
 * One flag for the whole program keeps a second dialog from opening.
 */
#include "web/dialogs/cVYRGraphicOptionsDialog.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRGraphicOptions.h"
#include "app/cVYRPreferences.h"
#include "app/cVYRSuspendScope.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "platform/PXPlatformDisplay.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinKeepInside.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRModalDialogs.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

namespace
{

using enum eVYRGraphicOption;

// Shared by all dialog objects: Open refuses while it is set, and Close both tests and clears it.
bool sGraphicOptionsOpen = false;
// Asks every part of the game to read its settings again.
constexpr Uint32 kGraphicPreferencesChanged = 0x231bbf91;

// One row ties the kind passed to Open to the layout to load and the window id to look for in it;
// a kind without a row makes Open fail.
struct sGraphicDialogKind
{
    Uint32 kind;
    Uint32 layout;
    Uint32 window;
};
constexpr sGraphicDialogKind kGraphicDialogKinds[] = {
    {0, kVYRGraphicOptionsLayout, kVYRGraphicOptionsDialogID},
};

struct sGraphicScreenSize
{
    Uint32 width;
    Uint32 height;
};
// The order must match the first four entries of the button list below, since one index serves
// both. Index 4, just past this table, means the desktop's size.
constexpr sGraphicScreenSize kGraphicScreenSizes[4] = {
    {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
// The buttons of the sizes, the table's then the desktop's.
constexpr Uint32 kGraphicScreenSizeButtons[5] = {
    kVYRGraphicScreenSizeIDs[0], kVYRGraphicScreenSizeIDs[1], kVYRGraphicScreenSizeIDs[2],
    kVYRGraphicScreenSizeIDs[3], kVYRGraphicDesktopSizeID};

// The buttons of which the dialog keeps one on.
constexpr std::span<const Uint32> kGraphicButtonGroups[] = {
    kVYRGraphicVisualEffectsIDs,  kVYRGraphicCarsPellsIDs, kVYRGraphicShadowsIDs,
    kVYRGraphicTextureQualityIDs, kVYRGraphicDetailIDs,    kVYRGraphicLoadSpeedIDs,
    kGraphicScreenSizeButtons,
};
// The renderer and depth pairs also keep one button on, but they stand apart from the group list,
// so GraphicGroupOf and GraphicDialogControls go through them separately.
constexpr Uint32 kGraphicRendererIDs[2] = {kVYRGraphicHardwareID, kVYRGraphicSoftwareID};
constexpr Uint32 kGraphicDepthIDs[2] = {kVYRGraphicDepth16ID, kVYRGraphicDepth32ID};
// These are in no group, so a click on one leaves the other buttons alone.
constexpr Uint32 kGraphicCheckBoxIDs[] = {kVYRGraphicAtmosphereID, kVYRGraphicWaterID,
                                          kVYRGraphicTranslucentID, kVYRGraphicCursorID,
                                          kVYRGraphicVariableSpeedID};
constexpr Uint32 kGraphicCommandIDs[] = {kVYRGraphicOptionsAcceptID, kVYRGraphicOptionsConfirmedID,
                                         kVYRGraphicOptionsRecommendedID,
                                         kVYRGraphicOptionsCloseID};

// Every control the dialog answers: the option buttons, then the commands.
std::vector<Uint32> GraphicDialogControls()
{
    std::vector<Uint32> ids;
    for (std::span<const Uint32> group : kGraphicButtonGroups)
        ids.insert(ids.end(), group.begin(), group.end());
    ids.insert(ids.end(), std::begin(kGraphicRendererIDs), std::end(kGraphicRendererIDs));
    ids.insert(ids.end(), std::begin(kGraphicDepthIDs), std::end(kGraphicDepthIDs));
    ids.insert(ids.end(), std::begin(kGraphicCheckBoxIDs), std::end(kGraphicCheckBoxIDs));
    ids.insert(ids.end(), std::begin(kGraphicCommandIDs), std::end(kGraphicCommandIDs));
    return ids;
}

// Built at the first call and then shared. HandleMsg takes begin and end from separate calls,
// which works because both refer to this same vector.
const std::vector<Uint32>& GraphicControls()
{
    static const std::vector<Uint32> controls = GraphicDialogControls();
    return controls;
}

// The group the button belongs to; empty for a check box, a command or another id.
std::span<const Uint32> GraphicGroupOf(Uint32 id)
{
    for (std::span<const Uint32> group : kGraphicButtonGroups)
        if (std::find(group.begin(), group.end(), id) != group.end())
            return group;
    // The list of spans is temporary, but the arrays they point to are static, so the returned
    // span stays valid.
    for (std::span<const Uint32> pair :
         {std::span<const Uint32>(kGraphicRendererIDs), std::span<const Uint32>(kGraphicDepthIDs)})
        if (std::find(pair.begin(), pair.end(), id) != pair.end())
            return pair;
    return {};
}

// The result is empty when there is no window or no button with the id, so callers must test it
// before use.
cKWRefPtr<cIKWWinBtn> GraphicButton(cIKWWin* window, Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (window)
        window->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid());
    return button;
}

void SetGraphicButton(cIKWWin* window, Uint32 id, bool on)
{
    if (const cKWRefPtr<cIKWWinBtn> button = GraphicButton(window, id))
        button->SetChecked(on);
}

// A missing button counts as off, so ApplyControls leaves the option of such a button in a row as
// it was.
bool IsGraphicButtonOn(cIKWWin* window, Uint32 id)
{
    const cKWRefPtr<cIKWWinBtn> button = GraphicButton(window, id);
    return button && button->IsChecked();
}

// A row of levels 1 to 3 that only a level in range changes.
void SetGraphicLevelRow(cIKWWin* window, std::span<const Uint32> row, Uint8 level)
{
    // A level such as 0 leaves the row as it stands. Level 2 turns the second button on and the
    // other two off.
    if (level < 1 || level > 3)
        return;
    for (Uint32 i = 0; i < 3; ++i)
        SetGraphicButton(window, row[i], i + 1 == level);
}

// A row of levels 1 to 3 that any other value turns off.
void SetGraphicLevelRowStrict(cIKWWin* window, std::span<const Uint32> row, Uint8 level)
{
    // No range check here: level 0 matches none of 1, 2 and 3, so all three buttons go off.
    for (Uint32 i = 0; i < 3; ++i)
        SetGraphicButton(window, row[i], i + 1 == level);
}

} // namespace

cVYRGraphicOptionsDialog::~cVYRGraphicOptionsDialog() = default;

bool cVYRGraphicOptionsDialog::IsOpen()
{
    return sGraphicOptionsOpen;
}

cIKWWin* cVYRGraphicOptionsDialog::GetWindow() const
{
    return mpWindow ? mpWindow->GetWindow() : nullptr;
}

// The pointer is not owned, so forgetting it is enough. Open fetches it again when it is null.
void cVYRGraphicOptionsDialog::Shutdown()
{
    mpPreferences = nullptr;
}

bool cVYRGraphicOptionsDialog::Open(Uint32 kind)
{
    if (sGraphicOptionsOpen)
        return false;
    const auto row =
        std::find_if(std::begin(kGraphicDialogKinds), std::end(kGraphicDialogKinds),
                     [kind](const sGraphicDialogKind& entry) { return entry.kind == kind; });
    if (row == std::end(kGraphicDialogKinds))
        return false;
    // A window left from an earlier run is let go before the load writes a new pointer into the
    // member.
    mpWindow.Reset();
    if (!LoadWindowFromLayout(cKWPersistResourceKey(0, kVYRDialogLayoutGroup, row->layout), nullptr,
                              row->window, kKWWinGenIID, mpWindow.AsPPVoid()) ||
        !mpWindow || !mpWindow->GetWindow())
    {
        mpWindow.Reset();
        return false;
    }
    cIKWWin* window = mpWindow->GetWindow();
    // The dialog covers its parent, and its panels stay where the layout put them.
    KWWinCoverParent(window);
    // This must come before UpdateControls, which compares the stored screen size with the desktop
    // size found here.
    _OfferDesktopSize(window);
    if (!mpPreferences)
        if (cIVYRApp* app = VYRGetCachedApp())
            mpPreferences = app->GetPreferences();
    sGraphicOptionsOpen = true;
    mpWindow->SetMsgHandler(this);
    UpdateControls();
    // The controls lie somewhere below the dialog's window, while HandleMsg accepts messages from
    // that window alone, so their notices are directed to it.
    for (Uint32 id : GraphicControls())
        if (cIKWWin* control = window->FindWindowByID(id))
            control->SetNotifyTarget(window);
    // Each opening starts on the main panel, whatever visibility the layout gave the two.
    if (cIKWWin* confirm = window->FindWindowByID(kVYRGraphicOptionsConfirmPanelID))
        confirm->SetFlag(kKWWinFlagVisible, false);
    if (cIKWWin* panel = window->FindWindowByID(kVYRGraphicOptionsMainPanelID))
        panel->SetFlag(kKWWinFlagVisible, true);
    return true;
}

void cVYRGraphicOptionsDialog::_OfferDesktopSize(cIKWWin* window)
{
    // The desktop's own size is offered beside the table's when it is none of them.
    sPXDisplaySettings desktop;
    // Zero means that no desktop size is offered; _ScreenSizeOf and the button's visibility below
    // both rely on it.
    mDesktopWidth = mDesktopHeight = 0;
    if (PXGetDesktopDisplaySettings(desktop) && desktop.width > 0 && desktop.height > 0 &&
        std::none_of(std::begin(kGraphicScreenSizes), std::end(kGraphicScreenSizes),
                     [&desktop](const sGraphicScreenSize& size)
                     { return size.width == desktop.width && size.height == desktop.height; }))
    {
        // A 1920 x 1080 desktop is in none of the rows, so it is kept and offered. A 1024 x 768
        // desktop equals the second row, so the members stay 0 and the extra button is hidden.
        mDesktopWidth = desktop.width;
        mDesktopHeight = desktop.height;
    }
    cKWRefPtr<cIKWWinBtn> button;
    // The size is already stored at this point, so a layout without this button only loses the
    // caption and the visibility change.
    if (!window->FindWindowByIDAs(kVYRGraphicDesktopSizeID, kKWWinBtnIID, button.AsPPVoid()) ||
        !button)
        return;
    if (mDesktopWidth != 0)
    {
        cPXString caption;
        caption.Sprintf("%u x %u", mDesktopWidth, mDesktopHeight);
        button->SetCaption(caption);
    }
    button->GetWindow()->SetFlag(kKWWinFlagVisible, mDesktopWidth != 0);
}

// Turns a button index into a size: 2 gives 1280 x 1024, and 4 gives the desktop's size if one is
// offered. The outputs are written even when the result is false, so callers must test the result
// before using them.
bool cVYRGraphicOptionsDialog::_ScreenSizeOf(Uint32 index, Uint32& width, Uint32& height) const
{
    if (index < std::size(kGraphicScreenSizes))
    {
        width = kGraphicScreenSizes[index].width;
        height = kGraphicScreenSizes[index].height;
        return true;
    }
    width = mDesktopWidth;
    height = mDesktopHeight;
    return index == std::size(kGraphicScreenSizes) && width != 0;
}

void cVYRGraphicOptionsDialog::RunModal()
{
    // This is also the way out after a failed Open. Returning before Close matters then, because
    // Close would clear the open flag that another dialog may have set.
    cIKWWin* window = GetWindow();
    if (!window)
        return;
    {
        // The simulation and the city view wait; the screen and its animations go on.
        const cVYRSuspendScope suspend(false, false, true, true);
        // The focus is noted before the dialog takes it, so that it can be given back after the
        // modal run.
        cIKWWinMgr* manager = KWGetCachedWinManager();
        const cKWRefPtr<cIKWWin> focus(manager ? manager->GetFocus() : nullptr);
        // The buttons can close and destroy the window inside DoModal. This reference keeps the
        // object alive for SavePosition afterwards.
        const cKWRefPtr<cIKWWin> held(window);
        cIVYRApp* app = VYRGetCachedApp();
        cVYRWindowPositionStore* positions = app ? app->GetWindowPositionStore() : nullptr;
        if (positions)
            positions->RestorePosition(window, true);
        if (manager)
        {
            manager->SetFocus(window);
            // Blocks until the modal run ends; the clicks are handled inside this call.
            manager->DoModal(window);
        }
        if (positions)
            positions->SavePosition(window);
        // The window that had the focus may have been destroyed while the dialog ran, so the
        // manager is asked whether it still knows it.
        if (manager && focus && manager->IsWindow(focus.get()))
            manager->SetFocus(focus.get());
    }
    // After a button has closed the dialog the flag is clear and this does nothing; it matters
    // when the modal run ended some other way. It stands outside the block, so the suspension is
    // over by then.
    Close();
}

void cVYRGraphicOptionsDialog::Close()
{
    if (!sGraphicOptionsOpen)
        return;
    // Taking the dialog off the window as handler may drop the last other reference, and the
    // members are still used after that.
    const cKWRefPtr<cVYRGraphicOptionsDialog> self(this);
    if (cIKWWin* window = GetWindow())
        if (cIKWWinMgr* manager = window->GetWinMgr())
        {
            if (window->GetFlag(kKWWinFlagModal))
                manager->EndModal(window, 1);
            // The window and the dialog hold each other until here.
            mpWindow->SetMsgHandler(nullptr);
            // The modal run has been ended and the handler removed by now, so messages sent during
            // the destruction no longer reach this dialog.
            manager->DestroyWindow(window);
        }
    mpWindow.Reset();
    // Cleared even when the window was already gone, since otherwise no dialog could open again.
    sGraphicOptionsOpen = false;
}

// Copies the preferences to the buttons. The first call also records the values that ApplyControls
// later compares with; later calls leave them alone, so recommended options still count as changes
// against the state at opening.
void cVYRGraphicOptionsDialog::UpdateControls()
{
    cIKWWin* window = GetWindow();
    if (!mpPreferences || !window)
    {
        mbFirstRefresh = false;
        return;
    }
    const cVYRGraphicOptions block = mpPreferences->GetGraphicOptions();
    SetGraphicLevelRow(window, kVYRGraphicVisualEffectsIDs, block.GetOption(kVisualEffects));
    SetGraphicLevelRow(window, kVYRGraphicCarsPellsIDs, block.GetOption(kCarsPells));
    const Uint8 detail = block.GetOption(kGraphicDetail);
    SetGraphicLevelRow(window, kVYRGraphicDetailIDs, detail);
    // Stored from 0 to match the button index in ApplyControls: level 3 is kept as 2.
    if (mbFirstRefresh && detail >= 1 && detail <= 3)
        mDetailAtOpening = Uint16(detail - 1);
    SetGraphicLevelRow(window, kVYRGraphicShadowsIDs, block.GetOption(kShadows));
    KWWinSetChildToggleByID(window, kVYRGraphicAtmosphereID,
                            block.GetOption(kAtmosphericEffects) == 1);
    KWWinSetChildToggleByID(window, kVYRGraphicWaterID, block.GetOption(kWaterEffects) == 1);
    const bool translucent = block.GetOption(kTranslucentUI) == 1;
    SetGraphicButton(window, kVYRGraphicTranslucentID, translucent);
    const bool cursor = block.GetOption(kCursor) == 1;
    SetGraphicButton(window, kVYRGraphicCursorID, cursor);
    if (mbFirstRefresh)
    {
        mTranslucentAtOpening = translucent ? 1 : 0;
        mCursorAtOpening = cursor ? 1 : 0;
    }
    KWWinSetChildToggleByID(window, kVYRGraphicVariableSpeedID,
                            block.GetOption(kVariableSpeedAutomata) == 1);
    const Uint8 renderer = block.GetOption(kRenderer);
    // Any other value leaves both renderer buttons and the recorded value as they are.
    if (renderer == 0 || renderer == 1)
    {
        SetGraphicButton(window, kVYRGraphicHardwareID, renderer == 1);
        SetGraphicButton(window, kVYRGraphicSoftwareID, renderer == 0);
        if (mbFirstRefresh)
            mRendererAtOpening = renderer;
    }
    SetGraphicLevelRowStrict(window, kVYRGraphicLoadSpeedIDs, block.GetOption(kBuildingLoadSpeed));
    SetGraphicLevelRowStrict(window, kVYRGraphicTextureQualityIDs,
                             block.GetOption(kTextureQuality));
    // Counts from 1 so that 0 can mean no match. A stored 1280 x 1024 matches index 2, so size
    // becomes 3, the third button goes on and 2 is recorded as the opening index.
    Uint16 size = 0;
    for (Uint16 i = 0; i < std::size(kGraphicScreenSizeButtons); ++i)
        if (Uint32 width = 0, height = 0; _ScreenSizeOf(i, width, height) &&
                                          block.GetScreenWidth() == width &&
                                          block.GetScreenHeight() == height)
            size = Uint16(i + 1);
    for (Uint32 i = 0; i < std::size(kGraphicScreenSizeButtons); ++i)
        SetGraphicButton(window, kGraphicScreenSizeButtons[i], size == i + 1);
    if (mbFirstRefresh)
        mScreenSizeAtOpening = size == 0 ? 0 : Uint16(size - 1);
    const Uint32 depth = block.GetColourDepth();
    // For a depth other than 16 or 32 the two buttons keep their state.
    if (depth == 16 || depth == 32)
    {
        SetGraphicButton(window, kVYRGraphicDepth16ID, depth == 16);
        SetGraphicButton(window, kVYRGraphicDepth32ID, depth == 32);
    }
    if (mbFirstRefresh)
        mDepthAtOpening = Uint16(depth & 0xffff);
    mbFirstRefresh = false;
}

// Reads the buttons into a copy of the options and notes whether a change needs confirming. The
// flag is only raised here, by comparison with the values at opening.
void cVYRGraphicOptionsDialog::ApplyControls()
{
    cIKWWin* window = GetWindow();
    if (!mpPreferences || !window)
        return;
    cVYRGraphicOptions block = mpPreferences->GetGraphicOptions();
    // With no button on, the option keeps its stored value; the index counts from 0 and the level
    // from 1, so the third button stores 3.
    const auto readRow = [&](std::span<const Uint32> row, eVYRGraphicOption option)
    {
        for (Uint32 i = 0; i < 3; ++i)
            if (IsGraphicButtonOn(window, row[i]))
                block.SetOption(option, Uint8(i + 1));
    };
    readRow(kVYRGraphicVisualEffectsIDs, kVisualEffects);
    readRow(kVYRGraphicCarsPellsIDs, kCarsPells);
    readRow(kVYRGraphicShadowsIDs, kShadows);
    for (Uint32 i = 0; i < 3; ++i)
        if (IsGraphicButtonOn(window, kVYRGraphicDetailIDs[i]))
        {
            block.SetOption(kGraphicDetail, Uint8(i + 1));
            // Both sides count from 0: opening at level 2 recorded 1, so only the buttons at index
            // 0 and 2 ask for confirmation.
            if (i != mDetailAtOpening)
                mbConfirmationNeeded = true;
        }
    for (Uint32 i = 0; i < 3; ++i)
        if (IsGraphicButtonOn(window, kVYRGraphicLoadSpeedIDs[i]))
        {
            block.SetOption(kBuildingLoadSpeed, Uint8(i + 1));
            break;
        }
    readRow(kVYRGraphicTextureQualityIDs, kTextureQuality);
    // Another renderer takes new recommended options at the next start.
    if (IsGraphicButtonOn(window, kVYRGraphicHardwareID))
    {
        block.SetOption(kRenderer, 1);
        // Compared with the renderer at opening rather than the stored one, since an earlier pass
        // may already have stored the new choice.
        if (mRendererAtOpening != 1)
        {
            mbConfirmationNeeded = true;
            block.SetFirstTime(true);
        }
    }
    if (IsGraphicButtonOn(window, kVYRGraphicSoftwareID))
    {
        block.SetOption(kRenderer, 0);
        if (mRendererAtOpening != 0)
        {
            mbConfirmationNeeded = true;
            block.SetFirstTime(true);
        }
    }
    block.SetOption(kAtmosphericEffects, KWWinGetChildToggleByID(window, kVYRGraphicAtmosphereID));
    // A layout without this check box leaves the stored option alone instead of turning it off.
    if (const cKWRefPtr<cIKWWinBtn> water = GraphicButton(window, kVYRGraphicWaterID))
        block.SetOption(kWaterEffects, water->IsChecked() ? 1 : 0);
    if (const cKWRefPtr<cIKWWinBtn> translucent = GraphicButton(window, kVYRGraphicTranslucentID))
    {
        const Uint8 on = translucent->IsChecked() ? 1 : 0;
        block.SetOption(kTranslucentUI, on);
        if (on != mTranslucentAtOpening)
            mbConfirmationNeeded = true;
    }
    if (const cKWRefPtr<cIKWWinBtn> cursor = GraphicButton(window, kVYRGraphicCursorID))
    {
        const Uint8 on = cursor->IsChecked() ? 1 : 0;
        block.SetOption(kCursor, on);
        if (on != mCursorAtOpening)
            mbConfirmationNeeded = true;
    }
    block.SetOption(kVariableSpeedAutomata,
                    KWWinGetChildToggleByID(window, kVYRGraphicVariableSpeedID));
    // The second condition skips the desktop button when no desktop size is offered, so a width
    // and height of 0 are not stored.
    for (Uint16 i = 0; i < std::size(kGraphicScreenSizeButtons); ++i)
        if (Uint32 width = 0, height = 0; IsGraphicButtonOn(window, kGraphicScreenSizeButtons[i]) &&
                                          _ScreenSizeOf(i, width, height))
        {
            block.SetScreenWidth(width);
            block.SetScreenHeight(height);
            if (i != mScreenSizeAtOpening)
                mbConfirmationNeeded = true;
        }
    const struct
    {
        Uint32 id;
        Uint32 depth;
    } depths[] = {{kVYRGraphicDepth16ID, 16}, {kVYRGraphicDepth32ID, 32}};
    for (const auto& entry : depths)
        if (IsGraphicButtonOn(window, entry.id))
        {
            block.SetColourDepth(entry.depth);
            // With 16 recorded at opening, the 32 button raises the flag and the 16 button does
            // not.
            if (mDepthAtOpening != entry.depth)
                mbConfirmationNeeded = true;
        }
    // All changes go back in one step. This alters the preferences object; SavePreferences and
    // ApplyGraphicOptions are left to _Accept.
    mpPreferences->SetGraphicOptions(block);
}

bool cVYRGraphicOptionsDialog::HandleMsg(cIKWWinGen* source, KWWinMsg* msg)
{
    cIKWWin* window = GetWindow();
    if (!window || !source || !msg || source->GetWindow() != window)
        return false;
    // A hidden dialog does not claim notices, and messages of other types are passed on.
    if (!window->GetFlag(kKWWinFlagVisible) || msg->type != kKWWinMsgNotify)
        return false;
    const auto id = Uint32(msg->word2);
    if (Uint32(msg->word1) == kKWWinBtnMsgClicked &&
        std::find(GraphicControls().begin(), GraphicControls().end(), id) !=
            GraphicControls().end())
        OnButtonClicked(id, window);
    // While the dialog shows, its buttons' notices are its own, also the check changes it made.
    return true;
}

void cVYRGraphicOptionsDialog::OnButtonClicked(Uint32 id, cIKWWin* window)
{
    // Groups are tried first, so the switch below sees only commands and check boxes. Clicking the
    // button that is already on leaves it on, because the clicked member is always set.
    if (const std::span<const Uint32> group = GraphicGroupOf(id); !group.empty())
    {
        for (Uint32 member : group)
            SetGraphicButton(window, member, member == id);
        return;
    }
    switch (id)
    {
        case kVYRGraphicOptionsCloseID:
            // The buttons are not read on this way out, so choices made only on them are dropped.
            Close();
            break;
        case kVYRGraphicOptionsAcceptID:
            // This must come before the test, because reading the buttons is what raises the flag.
            ApplyControls();
            if (mbConfirmationNeeded)
                _ShowConfirmation();
            else
                _Accept();
            break;
        case kVYRGraphicOptionsConfirmedID:
            // The main panel is hidden by now, but its buttons still hold the choices, so they are
            // read once more.
            ApplyControls();
            _Accept();
            break;
        case kVYRGraphicOptionsRecommendedID:
            if (cIVYRApp* app = VYRGetCachedApp(); app && mpPreferences)
            {
                // The call starts from the current options and the same block is stored
                // afterwards, so what it leaves untouched is kept. Nothing is saved or applied
                // until the player accepts.
                cVYRGraphicOptions block = mpPreferences->GetGraphicOptions();
                app->GetRecommendedGraphicOptions(block);
                mpPreferences->SetGraphicOptions(block);
                UpdateControls();
            }
            break;
        default:
            // The check boxes keep what the click made of them.
            break;
    }
}

void cVYRGraphicOptionsDialog::_ShowConfirmation()
{
    cIKWWin* window = GetWindow();
    if (!window)
        return;
    // The search starts at the parent when there is one, so the panels are found below it as well
    // as below the window itself.
    cIKWWin* root = window->GetParent() ? window->GetParent() : window;
    if (cIKWWin* confirm = root->FindWindowByID(kVYRGraphicOptionsConfirmPanelID))
        confirm->SetFlag(kKWWinFlagVisible, true);
    if (cIKWWin* panel = root->FindWindowByID(kVYRGraphicOptionsMainPanelID))
        panel->SetFlag(kKWWinFlagVisible, false);
}

void cVYRGraphicOptionsDialog::_Accept()
{
    if (cIVYRApp* app = VYRGetCachedApp())
    {
        // The preferences are saved before the options are applied, and the message goes out after
        // both, so that its receivers find the new settings in place.
        app->SavePreferences();
        if (mpPreferences)
            app->ApplyGraphicOptions(mpPreferences->GetGraphicOptions());
    }
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (const cKWRefPtr<cKWMessage> message = KWCreateMessage(kGraphicPreferencesChanged))
            server->Post(message.get(), false);
    // Last, because it destroys the window and lets go of the pointer to it.
    Close();
}

void VYRRunGraphicOptionsDialog()
{
    // Holds the dialog for the whole call, since closing removes the window's reference to it.
    const cKWRefPtr<cVYRGraphicOptionsDialog> dialog(new cVYRGraphicOptionsDialog());
    dialog->Open(0);
    // The result of Open needs no test: without a window RunModal returns at once.
    dialog->RunModal();
}

// Drops the preferences pointer and any window still held once nobody refers to the dialog.
void cVYRGraphicOptionsDialog::_OnLastRelease()
{
    Shutdown();
    mpWindow.Reset();
}
