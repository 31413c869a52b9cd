/*
 * Does the arithmetic behind scrolling the region view. A drag becomes a velocity, cVYRPanMotion
 * turns a frame's velocity into a step in 1/256 pixel with a glide after the input ends, and
 * VYRApplyScrollStep adds such a step to the view centre. VYRClampViewCentre then holds the centre
 * within the range that VYRGetRegionScrollBounds computes. The last functions set the direction,
 * number and frame time of the drift sprites.
 */
#include "region/screen/VYRRegionPanning.h"

#include <algorithm>
#include <cmath>

namespace
{
// Three rows of three, indexed by column + 3 * row, from up-left to down-right; the middle entry
// equals kVYRPanCentreCursor.
constexpr Uint32 kPanCursors[9] = {0x02a67691, 0x62a67606, 0x82a676a8, 0x62a67694, 0xc2a676ac,
                                   0xc2a676a4, 0xa2a67698, 0x62a6769b, 0x22a676a0};

int PanSign(Float32 value)
{
    return (value > 0.0f) - (value < 0.0f);
}
} // namespace

Uint32 VYRGetPanDragVelocity(Sint32 dx, Sint32 dy, const sVYRPanTuning& tuning, Float32& vx,
                             Float32& vy)
{
    const Sint64 r = tuning.deadZone;
    const Uint64 lengthSquared = static_cast<Uint64>(Sint64{dx} * dx + Sint64{dy} * dy);
    if (lengthSquared < static_cast<Uint64>(r * r))
    {
        vx = vy = 0.0f;
        return kVYRPanCentreCursor;
    }
    const Float32 length = std::sqrt(static_cast<Float32>(lengthSquared));
    // The speed grows with the drag up to outerRadius and never falls below 1. With the default
    // tuning a drag of 40 pixels gives (32 - 10) / 3, about 7.3, and one of 12 gives 1.
    const Float32 k = std::max(1.0f, (std::min(length, static_cast<Float32>(tuning.outerRadius)) -
                                      static_cast<Float32>(r)) /
                                         tuning.dragScale);
    // The length can be zero here when the dead zone is zero.
    vx = length > 0.0f ? k / length * static_cast<Float32>(dx) : 0.0f;
    vy = length > 0.0f ? k / length * static_cast<Float32>(dy) : 0.0f;
    // Each sum is 0, 1 or 2. With a dead zone of 10, a drag of (20, 0) gives column 2 and row 1,
    // thus entry 5.
    const int column = (dx >= -r) + (dx >= r);
    const int row = (dy >= -r) + (dy >= r);
    return kPanCursors[column + 3 * row];
}

// With input the velocity is used as it is and remembered for the glide. Without input the
// remembered velocity is used and then reduced, so the first frame after release still moves at
// full speed.
sVYRPanStep cVYRPanMotion::Advance(Float32 vx, Float32 vy, Uint32 elapsedMs)
{
    Float32 step[2] = {vx, vy};
    if (vx == 0.0f && vy == 0.0f)
    {
        step[0] = mGlide[0];
        step[1] = mGlide[1];
        bool signChanged = false;
        for (int k = 0; k < 2; ++k)
        {
            const int before = PanSign(mGlide[k]);
            mGlide[k] -= mDeceleration[k] * static_cast<Float32>(elapsedMs) / 1000.0f;
            signChanged = signChanged || PanSign(mGlide[k]) != before;
        }
        // Both axes slow in proportion and reach zero together, so one change of sign ends the
        // glide before it can run backwards. With a damping of 5, a velocity of 300 loses 1500 a
        // second: frames of 100 ms step at 300, then 150, then stop.
        if (signChanged)
            mGlide[0] = mGlide[1] = mDeceleration[0] = mDeceleration[1] = 0.0f;
    }
    else
    {
        mGlide[0] = vx;
        mGlide[1] = vy;
        mDeceleration[0] = mTuning.glideDamping * vx;
        mDeceleration[1] = mTuning.glideDamping * vy;
    }
    sVYRPanStep out;
    if (step[0] == 0.0f && step[1] == 0.0f)
    {
        // The end is reported once, in the first still frame after scrolling; later still frames
        // report nothing.
        out.end = mbScrolling;
        mbScrolling = false;
        return out;
    }
    out.begin = !mbScrolling;
    mbScrolling = true;
    out.step = true;
    const auto fixed = [elapsedMs](Float32 velocity)
    {
        // 300 pixels a second over 20 ms is 6 pixels, sent as 1536. The clamp is needed because
        // converting an out-of-range double to an integer is undefined.
        const double pixels = static_cast<double>(velocity) * elapsedMs / 1000.0 * 256.0;
        return static_cast<Sint32>(std::clamp(pixels, -2147483648.0, 2147483647.0));
    };
    out.stepX = fixed(step[0]);
    out.stepY = fixed(step[1]);
    return out;
}

void VYRGetRegionScrollBounds(const Sint32 (&tileBounds)[4], Sint32 windowWidth,
                              Sint32 windowHeight, Sint32 marginX, Sint32 marginY,
                              sVYRIntRect& out)
{
    // The tile bounds include their last tile, hence the 1.
    const double tilesX = static_cast<double>(tileBounds[2]) - tileBounds[0] + 1;
    const double tilesZ = static_cast<double>(tileBounds[3]) - tileBounds[1] + 1;
    const auto whole = [](double value)
    { return static_cast<Sint32>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0)); };
    // The factors are the tile steps that VYRGetTileAnchor uses and must change along with them.
    const Sint32 pictureWidth = whole(37.49 * tilesZ + 90.51 * tilesX + 2.0 * marginX);
    const Sint32 pictureHeight = whole(45.25 * tilesZ + 18.75 * tilesX + 2.0 * marginY);
    const Sint32 left0 = whole(-37.49 * tilesZ - (windowWidth / 2 + marginX));
    const Sint32 top0 = whole(-static_cast<double>(marginY) - windowHeight / 2 - 45.25);
    const bool wide = pictureWidth > windowWidth;
    const bool tall = pictureHeight > windowHeight;
    // A picture of 1000 pixels in a window of 800 leaves the centre 200 pixels of travel; one of
    // 600 pins it to the picture's middle, as right then equals left.
    out.left = wide ? left0 + windowWidth / 2 : left0 + pictureWidth / 2;
    out.top = tall ? top0 + windowHeight / 2 : top0 + pictureHeight / 2;
    out.right = out.left + (wide ? pictureWidth - windowWidth : 0);
    out.bottom = out.top + (tall ? pictureHeight - windowHeight : 0);
}

void VYRClampViewCentre(const sVYRIntRect& bounds, Float32& x, Float32& y)
{
    x = std::min(std::max(x, static_cast<Float32>(bounds.left)), static_cast<Float32>(bounds.right));
    y = std::min(std::max(y, static_cast<Float32>(bounds.top)), static_cast<Float32>(bounds.bottom));
}

void VYRApplyScrollStep(Uint32 word1, Uint32 word2, Float32& x, Float32& y)
{
    // The word is read as signed: 0xFFFFFF00 is -256, one pixel back.
    x += static_cast<Float32>(static_cast<Sint32>(word1)) / 256.0f;
    y += static_cast<Float32>(static_cast<Sint32>(word2)) / 256.0f;
}

void cVYRDriftDirection::Set(Float32 x, Float32 y)
{
    const Float32 length = std::sqrt(x * x + y * y);
    // Dividing by a zero length would leave no direction at all.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    // A NaN fails the comparison above, so it too leaves the previous direction in place.
    mX = x / length;
    mY = y / length;
}

Uint32 VYRDriftSpriteCount(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // An area of 1024 by 768 gives 48 sprites; doubles keep the differences and their product from
    // overflowing.
    const double area = (static_cast<double>(bottom) - top) * (static_cast<double>(right) - left);
    return area > 0.0 ? static_cast<Uint32>(std::min(area / 16384.0, 4294967295.0)) : 0;
}

Float32 VYRDriftFrameSeconds(Uint32 elapsedMs)
{
    return static_cast<Float32>(std::min(elapsedMs, kVYRDriftMaxFrameMs)) / 1000.0f;
}
