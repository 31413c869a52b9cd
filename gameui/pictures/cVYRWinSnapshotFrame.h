#pragma once

#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIKWFont;

constexpr Uint32 kVYRSnapshotFrameID = 0x85202c0e;
// The frame posts this to itself after hiding: {type, close after, deliveries so far, 0}.
constexpr Uint32 kVYRSnapshotCaptureMsg = 0x1a5d056d;
constexpr Uint32 kVYRSnapshotShutterSound = 0xaa8b82a9;

// The camera: a white outline that follows the mouse over the game screen in one of a list of
// sizes. Enter or a click hides it, waits a few window messages until it is off the screen,
// captures the framed part of the screen into the city's album and opens the album on it.
class cVYRWinSnapshotFrame final : public KWWin
{
public:
    struct sPreset
    {
        Uint32 width;
        Uint32 height;
    };
    // The capture waits for this many re-deliveries of its message.
    static constexpr Uint32 kCaptureDelay = 3;

    cVYRWinSnapshotFrame();
    cVYRWinSnapshotFrame(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    void _SelectSize(Uint32 index);
    void _KeepInsideParent();
    bool _Close();
    // Captures, stores and shows the picture; false when nothing could be stored.
    bool _TakeSnapshot(bool closeAfter);
    // The rectangle of the screen a capture takes, in screen coordinates.
    KWRect CaptureArea();

    // The sizes for a parent that wide and high, the whole parent last.
    static std::vector<sPreset> PresetsFor(Uint32 width, Uint32 height);
    const std::vector<sPreset>& GetPresets() const { return mPresets; }
    Uint32 GetPresetIndex() const { return mPresetIndex; }
    Uint32 GetQuality() const { return mQuality; }
    const cPXString& GetHelpText() const { return mHelpText; }

private:
    ~cVYRWinSnapshotFrame() override;

    bool _Shoot(Uint32 modifiers);

    bool mbInitialised = false;
    cKWRefPtr<cIKWFont> mpFont;
    Uint32 mPresetIndex = 0;
    Uint32 mQuality = 80;
    std::vector<sPreset> mPresets;
    cPXString mHelpText;
};

// Shows the camera over the parent, made afresh or brought back; a preset number above 0 picks
// that preset. True.
bool VYRShowSnapshotFrame(cIKWWin* parent, Uint32 presetNumber);

// Sets every pixel's alpha to full: 16-bit formats 6 and 7 and the 32-bit format 9; other
// formats have none. False when the pixels cannot be locked.
bool VYRMakeImageOpaque(cIKWBitmap* image);
