#pragma once

#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/cKWRefPtr.h"

class cIKWHTMLWindow;
class cIKWWin;
class cIKWWinGen;
class cVYRPreferences;

// The play options dialog's layout and windows.
constexpr Uint32 kVYROptionsDialogLayout = 0x0a7df315;
constexpr Uint32 kVYROptionsDialogID = 0x2a57db82;
constexpr Uint32 kVYROptionsPaneAID = 0x2a57dc83;
constexpr Uint32 kVYROptionsPaneBID = 0x2a57db84;
// The check boxes of options 1 to 5; the fifth is the expanded tool tips.
constexpr Uint32 kVYROptionsCheckIDs[5] = {0x4a7f19f2, 0x4a7f19f3, 0x4a7f19f4, 0x4a7f19f5,
                                           0x4a7f19f6};
constexpr Uint32 kVYROptionsOKID = 0xea57da59;
constexpr Uint32 kVYROptionsCancelID = 0x6a57da48;
constexpr Uint32 kVYROptionsInfoID = 0x0a57da65;
constexpr Uint32 kVYROptionsPaneAButtonID = 0xea5e99d9;
// These two are looked for in the dialog's parent.
constexpr Uint32 kVYROptionsPaneBButtonID = 0xea57db7e;
constexpr Uint32 kVYROptionsRescanID = 0xea57db7f;
// What the dialog announces after OK.
constexpr Uint32 kVYRMessagePreferencesChanged = 0x231bbf91;
constexpr Uint32 kVYRMessageRescanRegions = 0xac3b3fa6;

// The information page over the play options.
constexpr Uint32 kVYROptionsTextLayout = 0xca551016;
constexpr Uint32 kVYROptionsTextDialogID = 0x0a592004;
constexpr Uint32 kVYROptionsTextPlaceholderID = 0x0a5d0e13;
constexpr Uint32 kVYROptionsTextCloseID = 0xea59207d;

// The play options: five switches of the application's settings copied to and from check
// boxes, two panes, a rescan of the regions and an information page. One dialog is open at a
// time, program-wide.
class cVYROptionsDialog final : public cKWWinGenHandlerBase
{
public:
    cVYROptionsDialog() = default;
    cVYROptionsDialog(const cVYROptionsDialog&) = delete;
    cVYROptionsDialog& operator=(const cVYROptionsDialog&) = delete;

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    bool OnWinMessage(cIKWWin* source, const KWWinMsg& msg);
    // Key 0 is the only dialog; nothing happens while one is open.
    void Open(Uint32 key);
    // Runs the open dialog until one of its buttons closes it; always true.
    bool RunModal();
    void Close();
    void ForgetSettings() { mpSettings = nullptr; }

    cIKWWin* GetWindow() const;
    static bool IsOpen();

private:
    // The dialog forgets the settings and lets go of its window.
    void _OnLastRelease() override;
    ~cVYROptionsDialog() override = default;
    bool _OnButton(Uint32 id);
    void _ShowPaneA(bool on);

    cKWRefPtr<cIKWWinGen> mpDialog;
    cVYRPreferences* mpSettings = nullptr;
};

// The information text of the play options as HTML, in a modal page of its own.
class cVYROptionsTextDialog final : public cKWWinGenHandlerBase
{
public:
    cVYROptionsTextDialog() = default;
    cVYROptionsTextDialog(const cVYROptionsTextDialog&) = delete;
    cVYROptionsTextDialog& operator=(const cVYROptionsTextDialog&) = delete;

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    bool OnWinMessage(cIKWWin* source, const KWWinMsg& msg);
    // False for another key or without the page's window.
    bool Open(Uint32 key);
    bool RunModal();
    void Close();

    cIKWWin* GetWindow() const;
    cIKWHTMLWindow* GetTextWindow() const { return mpText.get(); }

private:
    // The page lets go of its text and its window.
    void _OnLastRelease() override;
    ~cVYROptionsTextDialog() override = default;
    void _FillText();

    cKWRefPtr<cIKWWinGen> mpDialog;
    cKWRefPtr<cIKWHTMLWindow> mpText;
};

// Opens the play options over the screen, runs them and lets them go.
void VYRRunPlayOptionsDialog();
