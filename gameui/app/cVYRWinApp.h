#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

class cIKWGraphicSystem;
class cIPXWinKeyAccelerator;
class cIVYRApp;
class cIVYRView3DWin;

constexpr Uint32 kVYRWinAppID = 0x6104489a;
constexpr Uint32 kVYRWinAppCheatCodeID = 0xea5edb88;
constexpr Uint32 kCommandID_OpenCheatCodeDialog = 0x2a9496c9;
// The screens made through the class registry, each answering the window interface.
constexpr Uint32 kVYRWinIntroVideoScreenCID = 0x2a3832aa;
constexpr Uint32 kVYRWinSplashScreenCID = 0xaa38326e;
constexpr Uint32 kVYRView3DWinCID = 0x9a47b417;
// The hidden panel: the clock window.
constexpr Uint32 kVYRHiddenPanelID = 0xca5e6261;

// Makes the cheat-code dialog window, with a reference; the game windows install it.
using tVYRCheatCodeDialogMaker = cIKWWin* (*)();
void VYRSetCheatCodeDialogMaker(tVYRCheatCodeDialogMaker maker);

// The top window of the game's interface: it covers the root window and holds one screen at a
// time (the intro, the splash screen, the region screen or the city view). Keys no other window
// took become commands here, the program's focus changes go out to the game, and the frame rate
// of the drawing is measured.
class cVYRWinApp : public KWWin
{
public:
    // The application hears the focus changes.
    explicit cVYRWinApp(cIVYRApp* app);
    cVYRWinApp(cIVYRApp* app, cIKWWinMgr* manager, cKWKeyboardState* context);

    // The message target, 1, the window and the window-message target.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    // Once per drawn frame.
    bool Draw() override;

    // Each false while a screen is shown, or when the screen cannot be made.
    bool ShowIntro();
    bool ShowSplashScreen();
    bool ShowRegionScreen();
    bool ShowCityView();
    // False when no screen is shown; the window manager destroys it later.
    bool HideScreen();
    // Hides the current screen for the city view; when the view cannot be made, the current
    // screen stays and the answer is false.
    bool ReplaceScreenWithCityView();

    cIKWWin* GetScreen() const { return mpScreen.get(); }
    // Null while the city view is not the screen.
    cIKWUnknown* GetCityView() const { return mpCityView; }
    Float32 GetFrameRate() const { return mFrameRate; }
    Uint32 GetFrameCount() const { return mFrameCount; }

    // Always false; runs the cheat-code dialog modally for its command.
    bool OpenCheatCodeDialog(Uint32 commandId);
    // Shows the hidden panel, building it from its layout with its controller the first time;
    // the settings record notes it open until the player closes it.
    bool OpenHiddenPanel();

protected:
    ~cVYRWinApp() override;
    // The frame time in microseconds since the last frame; a test sets its own.
    virtual Uint64 _FrameMicroseconds();
    // The screen of the class: the region screen made here, the others through the class
    // registry. Null, logged once per class, when the class is not registered.
    virtual cKWRefPtr<cIKWWin> _MakeScreen(Uint32 classId);

private:
    class cMessageTarget final : public cIKWMessageTarget
    {
    public:
        explicit cMessageTarget(cVYRWinApp& window) : mWindow(window) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mWindow.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mWindow.AddRef(); }
        Uint32 Release() override { return mWindow.Release(); }
        bool DoMessage(cIKWMessage* message) override;

    private:
        cVYRWinApp& mWindow;
    };

    bool _ShowScreen(cIKWWin* screen, cIKWUnknown* cityView);
    void _LoadKeyAccelerator();
    bool _HandleKey(const KWWinMsg& msg);
    void _OnFocusChange(const KWWinMsg& msg);

    cMessageTarget mMessageTarget{*this};
    cIVYRApp* mpApp = nullptr;
    cKWRefPtr<cIKWWin> mpScreen;
    cIKWUnknown* mpCityView = nullptr;
    cKWRefPtr<cIKWGraphicSystem> mpGraphicSystem;
    cKWRefPtr<cIPXWinKeyAccelerator> mpKeyAccelerator;
    cPXTimer mFrameTimer{cPXTimer::kMicroseconds};
    Float32 mFrameRate = 1.0f;
    Uint32 mFrameCount = 0;
    bool mbInitialized = false;
};

// The application window, without a reference; null while there is none.
cVYRWinApp* VYRGetCachedWinApp();
