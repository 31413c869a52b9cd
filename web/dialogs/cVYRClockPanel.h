#pragma once

#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

class cIKWLanguageManager;
class cIKWWin;
class cIKWWinText;
struct KWWinMsg;

// The clock window's layout and windows.
constexpr Uint32 kVYRClockLayout = 0xaa5e60d1;
constexpr Uint32 kVYRClockWindowID = 0xca5e6261;
constexpr Uint32 kVYRClockTextID = 0x4a5e623e;
constexpr Uint32 kVYRClockCloseID = 0x42b7c356;

// A small window over the game that shows the local time of day, hours and minutes in the
// language's format, and keeps in front of its siblings. Closing it forgets that the player
// wanted it and remembers where it stood.
class cVYRClockPanel final : public cKWWinGenHandlerBase
{
public:
    // The seconds the time of day is taken from; the platform's clock unless a test sets one.
    using tClockSource = Uint32 (*)();
    static tClockSource& ClockSource();

    cVYRClockPanel(const cVYRClockPanel&) = delete;
    cVYRClockPanel& operator=(const cVYRClockPanel&) = delete;

    // Opens the window under the main window; false without a main window or layout, and when
    // the window is open already, which then comes to the front.
    static bool Show();

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    // Sets the open flag again when it is clear; always true.
    bool Open();
    // Ends the window's modal run with 1, or has the window manager destroy it; then Close.
    void EndWindow();
    // Once while open: the place kept, the preference cleared, the window let go.
    void Close();
    bool IsOpen() const { return mbOpen; }

private:
    cVYRClockPanel();
    ~cVYRClockPanel();

    void _Update();

    bool mbOpen = true;
    cKWRefPtr<cIKWWinGen> mpWindow;
    cKWRefPtr<cIKWWinText> mpText;
    cKWRefPtr<cIKWLanguageManager> mpLanguages;
    cPXTimer mStopwatch{cPXTimer::kSeconds};
    Uint32 mLastWritten = 0;
};
