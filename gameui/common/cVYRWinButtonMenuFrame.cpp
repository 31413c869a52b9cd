/*
 * Lays out, draws and runs the frame around a button menu: a column with an arrow at each end and
 * a pointer part on its left. LayoutAround places the window and works out the content rectangle
 * and the pointer's position. A press takes over the arrow found by OnMouseMove and sends scroll
 * steps to the notify target, repeated by a timer until the release. The menu answers through
 * SetArrowsEnabled, and OnDraw picks the arrow cells from that state.
 */
#include "gameui/common/cVYRWinButtonMenuFrame.h"

#include "gameui/common/IVYRWinButtonMenu.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>

cVYRWinButtonMenuFrame::~cVYRWinButtonMenuFrame()
{
    // Shutdown skips a window that is not initialized, so the timer, whose callback points at this
    // frame, is stopped separately.
    Shutdown();
    mRepeatTimer.Stop();
}

bool cVYRWinButtonMenuFrame::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRWinButtonMenuFrameIID)
    {
        *out = static_cast<IVYRWinButtonMenuFrame*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool cVYRWinButtonMenuFrame::Init()
{
    if (IsInitialized())
        return true;
    SetFlag(kKWWinFlagAlphaBlend, true);
    SetFlag(kKWWinFlagPixelBuffer, false);
    return KWWin::Init();
}

bool cVYRWinButtonMenuFrame::Shutdown()
{
    if (!IsInitialized())
        return true;
    mpImage.Reset();
    mRepeatTimer.Stop();
    return KWWin::Shutdown();
}

void cVYRWinButtonMenuFrame::SetFrameSkin(cIKWBitmap* image, Sint32 a, Sint32 b, Sint32 d, Sint32 e,
                                          Sint32 f, Sint32 g, Sint32 hy)
{
    // The middle strip mC is what two ends of height b leave of the picture: a height of 100 with
    // b 20 gives 60.
    mpImage = image;
    mA = a;
    mB = b;
    mD = d;
    mE = e;
    mF = f;
    mG = g;
    mHy = hy;
    // Without a picture the measures stay and nothing is drawn.
    mC = image ? static_cast<Sint32>(image->GetHeight()) - 2 * b : 0;
    Invalidate();
}

void cVYRWinButtonMenuFrame::LayoutAround(Sint32 menuWidth, Sint32 menuHeight, Sint32 x, Sint32 y,
                                          Sint32 minY, Sint32 maxY)
{
    const Sint32 width = mD - mF + mA;
    const Sint32 height = std::max(mE, menuHeight) + 2 * mB;
    const Sint32 left = x - mG;
    const Sint32 yRef = y - mHy;
    // Centres the frame on the pointer part. With mE 40, mB 20, a menu 128 high and yRef 200,
    // height is 168 and top is 220 - 84 = 136; a maxY of 280 then pulls top up to 112, and
    // mPointerTop becomes 88.
    Sint32 top = yRef + mE / 2 - height / 2;
    if (top < minY)
        top = minY;
    // Tested after minY, so a frame taller than the range keeps its bottom edge inside. The
    // pointer limits below come last and win over both.
    if (top > maxY - height)
        top = maxY - height;
    // The pointer stays between the arrows.
    if (top > yRef - mB)
        top = yRef - mB;
    if (top < yRef + mE - height + mB)
        top = yRef + mE - height + mB;
    SetArea(left, top, left + width, top + height);
    // Centres the menu in the arrow column, one pixel to the left: width 80, mA 60 and a menu 40
    // wide give 80 - 50 - 1 = 29.
    mContentRect.left = width - (mA + menuWidth) / 2 - 1;
    mContentRect.top = (height - menuHeight) / 2;
    mContentRect.right = mContentRect.left + menuWidth;
    mContentRect.bottom = mContentRect.top + menuHeight;
    mPointerTop = yRef - top;
    Invalidate();
}

void cVYRWinButtonMenuFrame::SetArrowsEnabled(bool up, bool down)
{
    // The menu reports on each ScrollTo, so an unchanged state must not cause a repaint.
    if (up == mUpEnabled && down == mDownEnabled)
        return;
    mUpEnabled = up;
    mDownEnabled = down;
    Invalidate();
}

bool cVYRWinButtonMenuFrame::ContainsPoint(Sint32 x, Sint32 y)
{
    return x >= GetWidth() - mA && x < GetWidth() && y >= 0 && y < GetHeight();
}

bool cVYRWinButtonMenuFrame::ContainsScreenPoint(Sint32 x, Sint32 y)
{
    ScreenToWindow(x, y);
    return ContainsPoint(x, y);
}

void cVYRWinButtonMenuFrame::_SetHover(Sint32 hover)
{
    if (hover == mHover)
        return;
    mHover = hover;
    Invalidate();
}

bool cVYRWinButtonMenuFrame::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (x < GetWidth() - mA)
        _SetHover(0);
    else if (y < mContentRect.top)
        _SetHover(1);
    else if (y > mContentRect.bottom)
        _SetHover(2);
    else
        _SetHover(0);
    return true;
}

bool cVYRWinButtonMenuFrame::OnMouseLeave(cIKWWin*)
{
    _SetHover(0);
    return true;
}

void cVYRWinButtonMenuFrame::_SendStep()
{
    // The up arrow's -1 is cast to the unsigned message word, and the menu casts it back.
    if (cIKWWin* target = GetNotifyTarget())
        SendWinMsg(target, {kVYRWinMsgScrollStep,
                            static_cast<std::uintptr_t>(mPressed == 1 ? -1 : 1), 0, 0});
}

void cVYRWinButtonMenuFrame::_OnRepeat(void* context)
{
    static_cast<cVYRWinButtonMenuFrame*>(context)->Repeat();
}

void cVYRWinButtonMenuFrame::Repeat()
{
    // A tick that comes after the release does nothing.
    if (mPressed == 0)
        return;
    _SendStep();
    // The first wait is longer, so that a short click gives one step; after the first repeat the
    // period is shortened once.
    if (mRepeatTimer.GetPeriod() != kRepeatMs)
        mRepeatTimer.SetPeriod(kRepeatMs);
}

bool cVYRWinButtonMenuFrame::OnMouseDownL(Sint32, Sint32, Uint32)
{
    // The enabled flags are not asked: the menu's ScrollTo clamps a step past the end.
    if (mHover == 0)
        return true;
    // Set before _SendStep, which takes its direction from it.
    mPressed = mHover;
    Invalidate();
    _SendStep();
    mRepeatTimer.Stop();
    mRepeatTimer.SetCallback(&cVYRWinButtonMenuFrame::_OnRepeat, this);
    mRepeatTimer.Start(kFirstRepeatMs, static_cast<IVYRWinButtonMenuFrame*>(this));
    // With the mouse captured, a release outside the frame still arrives here and ends the repeat.
    CaptureMouse();
    return true;
}

bool cVYRWinButtonMenuFrame::OnMouseUpL(Sint32, Sint32, Uint32)
{
    ReleaseMouseCapture();
    if (mPressed != 0)
    {
        mPressed = 0;
        Invalidate();
    }
    mRepeatTimer.Stop();
    return true;
}

Sint32 cVYRWinButtonMenuFrame::_ArrowCell(bool enabled, Sint32 arrow) const
{
    if (!enabled)
        return 0;
    // A held arrow looks pressed only while the pointer is on it.
    if (mHover == arrow)
        return mPressed == arrow ? 2 : 3;
    return 1;
}

bool cVYRWinButtonMenuFrame::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context || !mpImage)
        return true;
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    // The arrow cells start right of the pointer part, mA apart: with mD 20 and mA 60, cell 3
    // begins at 200.
    const Sint32 up = mD + _ArrowCell(mUpEnabled, 1) * mA;
    const Sint32 down = mD + _ArrowCell(mDownEnabled, 2) * mA;
    context->DrawBitmap(mpImage.get(), {up, 0, up + mA, mB}, {width - mA, 0, width, mB});
    // The strip is repeated between the two ends, and left out when the ends already fill the
    // height.
    if (mC > 0 && height > 2 * mB)
        context->DrawBitmapTiled(mpImage.get(), {mD, mB, mD + mA, mB + mC},
                                 {width - mA, mB, width, height - mB}, 0, 0);
    context->DrawBitmap(mpImage.get(), {down, mB + mC, down + mA, 2 * mB + mC},
                        {width - mA, height - mB, width, height});
    context->DrawBitmap(mpImage.get(), {0, 0, mD, mE}, {0, mPointerTop, mD, mPointerTop + mE});
    return true;
}
