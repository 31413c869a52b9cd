#pragma once

#include "gameui/cVYRViewInputControl.h"

class cIKWBitmap;

constexpr Uint32 kVYRViewScrollDragControlID = 0x48e2a1f8;
constexpr Uint32 kVYRScrollDragIndicatorID = 0x48e945b4;

// Scrolls the city while the right button is held after a press no tool took: towards the
// mouse from the press point, faster the farther it is, with an arrow cursor and a picture at
// the press point. The moves still reach the tool beneath.
class cVYRViewScrollDragControl : public cVYRViewInputControl
{
public:
    // Cursor ids: the dead zone, then the eight directions.
    static constexpr Uint32 kCursorNeutral = 0xc2a676ac;
    static constexpr Uint32 kCursorDownRight = 0x22a676a0;
    static constexpr Uint32 kCursorDownLeft = 0xa2a67698;
    static constexpr Uint32 kCursorDown = 0x62a6769b;
    static constexpr Uint32 kCursorUpRight = 0x82a676a8;
    static constexpr Uint32 kCursorUpLeft = 0x02a67691;
    static constexpr Uint32 kCursorUp = 0x62a67606;
    static constexpr Uint32 kCursorRight = 0xc2a676a4;
    static constexpr Uint32 kCursorLeft = 0x62a67694;
    static constexpr Uint32 kDefaultDeadZone = 12;
    static constexpr Uint32 kDefaultFullSpeed = 80;

    // What a mouse position makes of the drag, in half-pixels from the press point.
    struct sScroll
    {
        Uint32 cursorId = kCursorNeutral;
        bool on = false;
        Float32 angle = 0.0f;
        Float32 speed = 0.0f;
    };
    static sScroll Evaluate(Sint32 pressX, Sint32 pressY, Sint32 x, Sint32 y, Uint32 deadZone,
                            Uint32 fullSpeed);

    // The radii of the tuning exemplar, each kept at its default unless the full-speed radius
    // lies above the dead zone.
    static void TakeRadii(Uint32 deadZone, Uint32 fullSpeed, Uint32& outDeadZone,
                          Uint32& outFullSpeed);

    bool Init() override;
    bool Shutdown() override;
    bool SuppressesEdgeScroll() const override { return true; }
    bool OnRightMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    // Stops the scroll and takes the indicator away, then the view pops the control.
    void Deactivate() override;

    // Called by the view right after it pushed the control; a second call only moves the point.
    void BeginDrag(Sint32 x, Sint32 y);

    Uint32 GetDeadZoneRadius() const { return mDeadZone; }
    Uint32 GetFullSpeedRadius() const { return mFullSpeed; }

protected:
    ~cVYRViewScrollDragControl() override;
    // Whether the button that acts as the right button is down now.
    virtual bool _IsDragButtonDown() const;

private:
    void _ReadTuning();
    // Finds and destroys the indicator, and slows the scroll to a stop.
    void _EndScroll();

    Sint32 mPressX = 0;
    Sint32 mPressY = 0;
    Uint32 mDeadZone = kDefaultDeadZone;
    Uint32 mFullSpeed = kDefaultFullSpeed;
    bool mbCapturedAtStart = false;
    cKWRefPtr<cIKWBitmap> mpIndicatorImage;
};
