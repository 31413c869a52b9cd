#pragma once

#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/cKWRefPtr.h"

class cIKWWin;
class cVYRPreferences;
struct KWWinMsg;

// The graphic options dialog's layout and windows.
constexpr Uint32 kVYRGraphicOptionsLayout = 0x8a7e052f;
constexpr Uint32 kVYRGraphicOptionsDialogID = 0x2a57cb82;
constexpr Uint32 kVYRGraphicOptionsMainPanelID = 0x2a57cb84;
constexpr Uint32 kVYRGraphicOptionsConfirmPanelID = 0x2a57cb83;
// The button that opens the dialog on the region screen and on the city's Options panel.
constexpr Uint32 kVYRGraphicOptionsButtonID = 0x098f4f6c;

// The command buttons.
constexpr Uint32 kVYRGraphicOptionsAcceptID = 0xea57da59;
constexpr Uint32 kVYRGraphicOptionsConfirmedID = 0xea57da6f;
constexpr Uint32 kVYRGraphicOptionsRecommendedID = 0xea5e99d9;
constexpr Uint32 kVYRGraphicOptionsCloseID = 0x6a57da48;

// Each level row's buttons, for levels 1, 2 and 3.
constexpr Uint32 kVYRGraphicVisualEffectsIDs[3] = {0x6a57da49, 0x6a57da4a, 0x6a57da4b};
constexpr Uint32 kVYRGraphicCarsPellsIDs[3] = {0x6a57da4c, 0x6a57da4d, 0x6a57da4e};
constexpr Uint32 kVYRGraphicShadowsIDs[3] = {0x6a57da4f, 0x6a57da50, 0x6a57da51};
constexpr Uint32 kVYRGraphicTextureQualityIDs[3] = {0x0b85cf92, 0x2b85cf9f, 0x2b85cfaa};
constexpr Uint32 kVYRGraphicDetailIDs[3] = {0x2ab6c373, 0x2ab6c374, 0x2ab6c375};
constexpr Uint32 kVYRGraphicLoadSpeedIDs[3] = {0xab81ded5, 0xab81ded6, 0xab81ded7};
// The check boxes.
constexpr Uint32 kVYRGraphicAtmosphereID = 0x6a57da54;
constexpr Uint32 kVYRGraphicWaterID = 0x6a57da55;
constexpr Uint32 kVYRGraphicTranslucentID = 0x6a57da56;
constexpr Uint32 kVYRGraphicCursorID = 0x6a57da60;
constexpr Uint32 kVYRGraphicVariableSpeedID = 0x0a8b7e00;
// The renderer pair, hardware then software; the sizes 800 x 600 to 1600 x 1200, then the
// desktop's own size when it is none of them; the depths 16 and 32.
constexpr Uint32 kVYRGraphicHardwareID = 0x6a57da57;
constexpr Uint32 kVYRGraphicSoftwareID = 0x6a57da58;
constexpr Uint32 kVYRGraphicScreenSizeIDs[4] = {0x6a57da5a, 0x6a57da5b, 0x6a57da5c, 0x6a57da5d};
constexpr Uint32 kVYRGraphicDesktopSizeID = 0x6a57da5e;
constexpr Uint32 kVYRGraphicDepth16ID = 0x2ab6c376;
constexpr Uint32 kVYRGraphicDepth32ID = 0x2ab6c377;

// The player's graphic options: levels, switches, the renderer, the screen size and the colour
// depth, read from and written back into the preferences' graphic block. Accepting saves the
// preferences and applies the options at once; a change of screen size, colour depth, renderer,
// graphic detail, cursor or translucent interface is confirmed first on a second panel. One such
// dialog is open at a time, whichever screen opened it.
class cVYRGraphicOptionsDialog : public cKWWinGenHandlerBase
{
public:
    cVYRGraphicOptionsDialog() = default;
    cVYRGraphicOptionsDialog(const cVYRGraphicOptionsDialog&) = delete;
    cVYRGraphicOptionsDialog& operator=(const cVYRGraphicOptionsDialog&) = delete;

    // At the last reference the dialog shuts down and goes.
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    // Builds the window of the kind (0 is the only one) and fills it; false, and nothing open,
    // for another kind, a missing layout or while another graphic options dialog is open.
    virtual bool Open(Uint32 kind);
    virtual void Shutdown();
    // Writes the buttons back into the preferences' graphic block.
    virtual void ApplyControls();

    // Runs the opened dialog until it closes; at once without a window.
    void RunModal();
    // Ends the run and takes the window down.
    void Close();
    // Sets every button from the preferences' graphic block.
    void UpdateControls();
    void OnButtonClicked(Uint32 id, cIKWWin* window);

    cIKWWin* GetWindow() const;
    // Set once a choice that asks for confirmation differs from the one the dialog opened with.
    bool NeedsConfirmation() const { return mbConfirmationNeeded; }
    static bool IsOpen();

protected:
    virtual ~cVYRGraphicOptionsDialog();

private:
    // The dialog shuts down and lets go of its window.
    void _OnLastRelease() override;
    void _Accept();
    void _ShowConfirmation();
    // Shows the desktop's size button with its size, or hides it when the table has the size.
    void _OfferDesktopSize(cIKWWin* window);
    // The size of the size button of the index (the table's rows, then the desktop's); false
    // for a button that offers none.
    bool _ScreenSizeOf(Uint32 index, Uint32& width, Uint32& height) const;

    cKWRefPtr<cIKWWinGen> mpWindow;
    cVYRPreferences* mpPreferences = nullptr;
    // The choices at the first refresh, which the confirmation compares with.
    Uint16 mCursorAtOpening = 0;
    Uint16 mRendererAtOpening = 0;
    Uint16 mDepthAtOpening = 0;
    Uint16 mDetailAtOpening = 0;
    Uint16 mScreenSizeAtOpening = 0;
    // The desktop's size when the dialog offers it, else 0 by 0.
    Uint32 mDesktopWidth = 0;
    Uint32 mDesktopHeight = 0;
    bool mbConfirmationNeeded = false;
    Uint16 mTranslucentAtOpening = 0;
    bool mbFirstRefresh = true;
};

// What the region screen and the city view do: a dialog of kind 0, run until it closes.
void VYRRunGraphicOptionsDialog();
