#pragma once

// The region screen's full-screen pan window: it has no picture of its own and turns
// right-button drags and the scroll commands into scroll steps sent to the screen, gliding
// briefly once the input stops.

#include "region/screen/VYRRegionPanning.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <utility>

class cIKWBitmap;

class cVYRWinRegionPan final : public KWWin
{
public:
    cVYRWinRegionPan(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool Init() override;
    bool Shutdown() override;
    // Once a drawn frame: one step of scrolling to the notify target.
    bool OnDraw() override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // The scroll commands' velocity, in pixels a second.
    void SetCommandedX(Float32 speed) { mCommanded[0] = speed; }
    void SetCommandedY(Float32 speed) { mCommanded[1] = speed; }
    Float32 GetCommandedX() const { return mCommanded[0]; }
    Float32 GetCommandedY() const { return mCommanded[1]; }
    // The glide keeps the velocity it had; a new tuning restarts it.
    void SetTuning(const sVYRPanTuning& tuning);
    const sVYRPanTuning& GetTuning() const { return mTuning; }
    Uint32 GetCursorId() const { return mCursorId; }
    bool IsDragging() const { return mbDragging; }
    // Milliseconds of the frame timer's clock.
    void SetClock(std::function<Uint32()> clock) { mClock = std::move(clock); }
    // Whether the game's window is active, which edge scrolling needs; the platform's answer
    // unless set.
    void SetActiveTest(std::function<bool()> test) { mActiveTest = std::move(test); }

private:
    sVYRPanTuning mTuning;
    cVYRPanMotion mMotion;
    Float32 mCommanded[2] = {0.0f, 0.0f};
    Float32 mDrag[2] = {0.0f, 0.0f};
    Sint32 mAnchor[2] = {0, 0};
    bool mbDragging = false;
    Uint32 mCursorId = 0;
    bool mbTimerRunning = false;
    Uint32 mLastFrameMs = 0;
    std::function<Uint32()> mClock;
    std::function<bool()> mActiveTest;
    // The picture at the drag anchor, loaded on the first drag.
    cKWRefPtr<cIKWBitmap> mpAnchorImage;

    void _ShowAnchorIcon();
    void _RemoveAnchorIcon();

    // The edge-scrolling velocity of this frame: the scroll speed towards each edge the pointer
    // touches, while the player's preferences allow it and the window is active.
    void _EdgeVelocity(Float32& x, Float32& y);
};
