/*
 * Turns a value in a range into a frame number and draws that slice of an image strip. The setters
 * for count, range and value store their input and pass through _UpdateFrame, which asks for a
 * redraw only when the frame number changes; OnDraw then cuts the slice out of the image. Init
 * looks up the text style, and Shutdown lets go of the image and the style before the base window
 * shuts down.
 */
#include "gameui/panels/cVYRWinImageGauge.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr Uint32 kImageGaugeWinIID = 0xe98b2f57;

// Null when there is no window builder as well as when the builder finds no such style, so callers
// need only one test.
cIKWFont* ImageGaugeStyle(Uint32 id)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return builder ? builder->GetFontStyle(id) : nullptr;
}
} // namespace

cVYRWinImageGauge::cVYRWinImageGauge()
{
    SetFlag(kKWWinFlagIgnoreMouse, true);
}

cVYRWinImageGauge::cVYRWinImageGauge(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetFlag(kKWWinFlagIgnoreMouse, true);
}

cVYRWinImageGauge::~cVYRWinImageGauge()
{
    if (GetFlag(kKWWinFlagInitialized))
        cVYRWinImageGauge::Shutdown();
}

cIKWUnknown* cVYRWinImageGauge::Create()
{
    return static_cast<cIVYRWinImageGauge*>(new cVYRWinImageGauge());
}

// The gauge has two base classes, so each id needs its own cast to hand out the right base
// pointer. A successful answer carries a reference that the caller must release.
bool cVYRWinImageGauge::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRWinImageGaugeIID)
    {
        *out = static_cast<cIVYRWinImageGauge*>(this);
        AddRef();
        return true;
    }
    if (iid == kImageGaugeWinIID)
    {
        *out = static_cast<cIKWWin*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool cVYRWinImageGauge::Init()
{
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    SetFlag(kKWWinFlagPixelBuffer, false);
    SetFlag(kKWWinFlagAlphaBlend, true);
    KWWin::Init();
    // An unknown style falls back to the default one, but mStyleId keeps the id that was asked
    // for. If the default is missing too, mStyle stays null.
    cIKWFont* style = ImageGaugeStyle(mStyleId);
    if (!style)
        style = ImageGaugeStyle(kDefaultStyleID);
    mStyle = style;
    return true;
}

bool cVYRWinImageGauge::Shutdown()
{
    if (!GetFlag(kKWWinFlagInitialized))
        return true;
    mImage.Reset();
    mStyle.Reset();
    KWWin::Shutdown();
    return true;
}

void cVYRWinImageGauge::_UpdateFrame()
{
    Uint32 frame = 0;
    if (mImage && mFrameCount > 0 && IsEnabled() && mMaximum > mMinimum)
    {
        const Float32 level =
            (mValue - mMinimum) / (mMaximum - mMinimum) * static_cast<Float32>(mFrameCount - 1);
        // With 5 frames and a range of 0 to 1, a value of 0.5 gives level 2 and frame 3. The
        // maximum gives level 4 and raw 5, which the clamp brings back to 4, the last frame.
        const Sint64 raw = static_cast<Sint64>(std::trunc(level)) + 1;
        frame = static_cast<Uint32>(
            std::clamp<Sint64>(raw, 1, std::max<Sint64>(1, Sint64(mFrameCount) - 1)));
    }
    if (frame != mCurrentFrame)
    {
        mCurrentFrame = frame;
        Invalidate();
    }
}

void cVYRWinImageGauge::SetImage(cIKWBitmap* image)
{
    if (image == mImage.get())
        return;
    mImage = image;
    if (mImage)
        mImage->SetColorKey(mImage->MakeColor(255, 0, 255));
    Invalidate();
}

void cVYRWinImageGauge::SetFrameCount(Uint32 count)
{
    if (count == mFrameCount)
        return;
    mFrameCount = count;
    _UpdateFrame();
}

void cVYRWinImageGauge::SetMinimum(Float32 minimum)
{
    if (minimum == mMinimum)
        return;
    mMinimum = minimum;
    if (mValue < mMinimum)
        mValue = mMinimum;
    else if (mValue > mMaximum)
        mValue = mMaximum;
    _UpdateFrame();
}

void cVYRWinImageGauge::SetMaximum(Float32 maximum)
{
    if (maximum == mMaximum)
        return;
    mMaximum = maximum;
    if (mValue < mMinimum)
        mValue = mMinimum;
    else if (mValue > mMaximum)
        mValue = mMaximum;
    _UpdateFrame();
}

void cVYRWinImageGauge::SetValue(Float32 value)
{
    // Within the range; a range turned round keeps the minimum.
    value = std::max(mMinimum, std::min(value, mMaximum));
    if (value == mValue)
        return;
    mValue = value;
    _UpdateFrame();
}

void cVYRWinImageGauge::SetStyleID(Uint32 id)
{
    // The style is looked up before anything is stored, so an unknown id leaves the old id and
    // style in place.
    cIKWFont* style = ImageGaugeStyle(id);
    if (!style)
        return;
    mStyleId = id;
    mStyle = style;
    Invalidate();
}

void cVYRWinImageGauge::SetOptionFlag(Uint32 mask, bool on)
{
    mOptionFlags = on ? (mOptionFlags | mask) : (mOptionFlags & ~mask);
}

bool cVYRWinImageGauge::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context || !mImage || mFrameCount == 0)
        return true;
    // The division drops any remainder: a strip 103 pixels wide with 5 frames gives slices of 20,
    // and frame 3 covers columns 60 to 79.
    const Sint32 width = static_cast<Sint32>(static_cast<Uint32>(mImage->GetWidth()) / mFrameCount);
    const Sint32 height = static_cast<Sint32>(mImage->GetHeight());
    // The enabled state is tested again here, so a disabled window draws frame 0 even while
    // mCurrentFrame holds a level.
    const Sint32 frame = static_cast<Sint32>(IsEnabled() ? mCurrentFrame : 0);
    context->DrawBitmap(mImage.get(), {frame * width, 0, frame * width + width, height},
                        {0, 0, width, height});
    return true;
}
