#pragma once

// How the region screen's pan window turns drags, scroll commands and screen-edge contact into
// scroll steps with a short glide after the input stops, and the drift layer's sprite arithmetic.

#include "region/screen/VYRRegionTileImages.h"
#include "util/PXTypes.h"

// Messages to the region screen: scrolling begins, a step (1/256 pixel in words 1 and 2), ends.
constexpr Uint32 kVYRPanScrollBegin = 0x8a4bac53;
constexpr Uint32 kVYRPanScrollStep = 0xaaa1cdf2;
constexpr Uint32 kVYRPanScrollEnd = 0x8a4bac5b;
constexpr Uint32 kVYRPanCentreCursor = 0xc2a676ac;
// A sprite's frame time never exceeds this, so a stall does not fling the sprites.
constexpr Uint32 kVYRDriftMaxFrameMs = 200;

struct sVYRPanTuning
{
    Uint32 deadZone = 10;
    Uint32 outerRadius = 32;
    Float32 dragScale = 3.0f;
    Float32 glideDamping = 5.0f;
    Float32 scrollSpeed = 300.0f;
};

// The drag velocity for a drag of (dx, dy) from the anchor, and the cursor to show.
Uint32 VYRGetPanDragVelocity(Sint32 dx, Sint32 dy, const sVYRPanTuning& tuning, Float32& vx,
                             Float32& vy);

// What one frame of the pan window sends.
struct sVYRPanStep
{
    bool begin = false;
    bool step = false;
    bool end = false;
    Sint32 stepX = 0; // 1/256 pixel
    Sint32 stepY = 0;
};

class cVYRPanMotion
{
public:
    explicit cVYRPanMotion(const sVYRPanTuning& tuning = sVYRPanTuning()) : mTuning(tuning) {}

    // The velocity (pixels a second) that the input asks for this frame: commands, the drag and
    // the screen edges together.
    sVYRPanStep Advance(Float32 vx, Float32 vy, Uint32 elapsedMs);
    bool IsScrolling() const { return mbScrolling; }

private:
    sVYRPanTuning mTuning;
    Float32 mGlide[2] = {0.0f, 0.0f};
    Float32 mDeceleration[2] = {0.0f, 0.0f};
    bool mbScrolling = false;
};

class cVYRDriftDirection
{
public:
    // A unit vector; (0, 0) names no direction and keeps the previous one.
    void Set(Float32 x, Float32 y);
    Float32 GetX() const { return mX; }
    Float32 GetY() const { return mY; }

private:
    Float32 mX = 1.0f;
    Float32 mY = 0.0f;
};

// The range the view centre keeps to, from the region's tile bounds (left, top, right, bottom),
// the window's size and the scroll margins: a picture narrower than the window has no range.
void VYRGetRegionScrollBounds(const Sint32 (&tileBounds)[4], Sint32 windowWidth,
                              Sint32 windowHeight, Sint32 marginX, Sint32 marginY,
                              sVYRIntRect& out);
void VYRClampViewCentre(const sVYRIntRect& bounds, Float32& x, Float32& y);
// A pan step message's words: signed 1/256 pixels.
void VYRApplyScrollStep(Uint32 word1, Uint32 word2, Float32& x, Float32& y);

// About one sprite per 16384 square pixels of the area.
Uint32 VYRDriftSpriteCount(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom);
Float32 VYRDriftFrameSeconds(Uint32 elapsedMs);
