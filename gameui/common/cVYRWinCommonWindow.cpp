#include "gameui/common/cVYRWinCommonWindow.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <cstring>

namespace
{

// The balloon's colours: a pale body with a dark edge and black text.
constexpr Uint32 kBalloonFill = 0xfffff8dc;
constexpr Uint32 kBalloonEdge = 0xff404040;
constexpr Uint32 kBalloonMeterEmpty = 0xff808080;
constexpr Uint32 kBalloonMeterFull = 0xff30a030;

bool BalloonSameText(const cIKWString& a, const cIKWString& b)
{
    return a.Strlen() == b.Strlen() && std::memcmp(a.ToChar(), b.ToChar(), a.Strlen()) == 0;
}

bool BalloonSameRect(const KWRect& a, const KWRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

KWRect BalloonOffset(const KWRect& r, Sint32 dx, Sint32 dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace

cVYRWinCommonWindow::cVYRWinCommonWindow()
{
    SetFlag(kKWWinFlagIgnoreMouse, true);
}

cVYRWinCommonWindow::cVYRWinCommonWindow(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetFlag(kKWWinFlagIgnoreMouse, true);
}

cVYRWinCommonWindow::~cVYRWinCommonWindow() = default;

bool cVYRWinCommonWindow::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRWinCommonWindowIID)
    {
        *out = this;
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool cVYRWinCommonWindow::Init()
{
    if (IsInitialized())
        return true;
    SetID(kVYRWinCommonWindowID);
    // The font writes pixels itself, which only a buffer of the window's own keeps; the buffer
    // is cleared each time, so that only the body and the stem show.
    SetFlag(kKWWinFlagPixelBuffer, true);
    SetFlag(kKWWinFlagPixelBufferTransparent, true);
    SetFlag(kKWWinFlagPixelBufferErase, true);
    SetFlag(kKWWinFlagAlphaBlend, true);
    KWWin::Init();
    if (!mpTextFont)
        SetTextFont(kVYRWinCommonWindowDefaultFont);
    if (!mpTitleFont)
        SetTitleFont(kVYRWinCommonWindowDefaultFont);
    if (mBounds.right == mBounds.left)
    {
        // The main window inset by 16 pixels, in the coordinates of the parent.
        KWRect main{0, 0, 0, 0};
        if (cIKWWinMgr* manager = GetWinMgr())
            if (cIKWWin* window = manager->GetMainWindow())
                window->GetScreenArea(main);
        KWRect origin{0, 0, 0, 0};
        if (cIKWWin* parent = GetParent())
            parent->GetScreenArea(origin);
        main = BalloonOffset(main, -origin.left, -origin.top);
        mBounds = {main.left + 16, main.top + 16, main.right - 16, main.bottom - 16};
    }
    _Relayout();
    return true;
}

void cVYRWinCommonWindow::SetTitle(const cIKWString& text)
{
    if (BalloonSameText(mTitle, text))
        return;
    mTitle.Copy(text);
    _Relayout();
}

void cVYRWinCommonWindow::SetText(const cIKWString& text)
{
    if (BalloonSameText(mText, text))
        return;
    mText.Copy(text);
    _Relayout();
}

void cVYRWinCommonWindow::SetTitleFont(Uint32 styleId)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    mpTitleFont = builder ? builder->GetFontStyle(styleId) : nullptr;
    _Relayout();
}

void cVYRWinCommonWindow::SetTextFont(Uint32 styleId)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    mpTextFont = builder ? builder->GetFontStyle(styleId) : nullptr;
    _Relayout();
}

void cVYRWinCommonWindow::SetIcon(cIKWBitmap* icon)
{
    if (icon == mpIcon.get())
        return;
    mpIcon = icon;
    _Relayout();
}

void cVYRWinCommonWindow::SetMeter(cIKWBitmap* image, Uint32 count, Float32 fraction)
{
    // A fraction that is no number reads as empty.
    fraction = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    const bool relayout = image != mpMeter.get() || count != mMeterCount;
    mpMeter = image;
    mMeterCount = count;
    mMeterFraction = fraction;
    if (relayout)
        _Relayout();
    else
        Invalidate();
}

void cVYRWinCommonWindow::SetAnchor(const KWPoint& anchor)
{
    if (anchor.x == mAnchor.x && anchor.y == mAnchor.y)
        return;
    mAnchor = anchor;
    _Relayout();
}

void cVYRWinCommonWindow::SetAnchorGap(const KWRect& gap)
{
    if (BalloonSameRect(gap, mAnchorGap))
        return;
    mAnchorGap = gap;
    _Relayout();
}

void cVYRWinCommonWindow::SetBounds(const KWRect& bounds)
{
    if (BalloonSameRect(bounds, mBounds))
        return;
    mBounds = bounds;
    _Relayout();
}

bool cVYRWinCommonWindow::_MeasureBox(cIKWFont* font, const cIKWString& text, KWRect& box) const
{
    box = {0, 0, 0, 0};
    if (!font || text.Strlen() == 0)
        return false;
    const Sint32 maxHeight = std::max<Sint32>(mBounds.bottom - mBounds.top - 2 * kMarginX, 0);
    return font->ComputeTextBox(text.ToChar(), text.Strlen(), box, 0, kMaxTextWidth, maxHeight);
}

void cVYRWinCommonWindow::_Measure()
{
    const Sint32 iconW = mpIcon ? static_cast<Sint32>(mpIcon->GetWidth()) + 4 : 0;
    const Sint32 iconH = mpIcon ? static_cast<Sint32>(mpIcon->GetHeight()) : 0;
    Sint32 contentW = 0;
    Sint32 contentH = 0;
    if (_MeasureBox(mpTitleFont.get(), mTitle, mTitleBox))
    {
        contentW = mTitleBox.right - mTitleBox.left + 4;
        contentH = mTitleBox.bottom - mTitleBox.top;
    }
    if (_MeasureBox(mpTextFont.get(), mText, mTextBox))
    {
        contentW = std::max(contentW, mTextBox.right - mTextBox.left);
        if (contentH > 0)
            contentH += 4;
        contentH += mTextBox.bottom - mTextBox.top;
    }
    if (mpMeter)
    {
        contentW = std::max(contentW, static_cast<Sint32>(mpMeter->GetWidth() * mMeterCount));
        contentH += static_cast<Sint32>(mpMeter->GetHeight() / 2) + 8;
    }
    mBody = {contentW + 2 * kMarginX + iconW, std::max(contentH, iconH) + 2 * kMarginY};
}

KWPoint cVYRWinCommonWindow::GetBodySize()
{
    _Measure();
    return mBody;
}

cVYRWinCommonWindow::sPlacement cVYRWinCommonWindow::Place(const KWPoint& anchor,
                                                          const KWRect& bounds, const KWRect& gap,
                                                          const KWPoint& body, Sint32 cell)
{
    const Sint32 ax = anchor.x;
    const Sint32 ay = anchor.y;
    const Sint32 left = ax - bounds.left;
    const Sint32 right = bounds.right - ax;
    const Sint32 above = ay - bounds.top;
    const Sint32 below = bounds.bottom - ay;
    sPlacement p;
    if (left < cell && above > cell && below > cell)
        p.tail = kTailBodyRight;
    else if (right < cell && above > cell && below > cell)
        p.tail = kTailBodyLeft;
    else if (above > body.y - gap.top)
        p.tail = kTailBodyAbove;
    else if (below > body.y + gap.bottom)
        p.tail = kTailBodyBelow;
    else if (left > body.x - gap.left)
        p.tail = kTailBodyLeft;
    else
        p.tail = right > body.x + gap.right ? kTailBodyRight : kTailBodyAbove;

    // Kept inside the bounds along the side the tail does not point to.
    const auto along = [](Sint32 start, Sint32 size, Sint32 low, Sint32 high) {
        return start < low ? low : std::min(start, high - size);
    };
    Sint32 w = body.x;
    Sint32 h = body.y;
    const Sint32 tail = 3 * cell / 2;
    switch (p.tail)
    {
        case kTailBodyAbove:
        case kTailBodyBelow:
        {
            w = std::max(w, 3 * cell);
            h = std::max(h, 3 * cell / 2);
            const Sint32 x = along(ax - w / 2, w, bounds.left, bounds.right);
            const Sint32 top = p.tail == kTailBodyAbove ? ay + gap.top - h : ay + gap.bottom;
            p.body = {x, top, x + w, top + h};
            p.window = p.body;
            if (p.tail == kTailBodyAbove)
                p.window.bottom += tail;
            else
                p.window.top -= tail;
            break;
        }
        default:
        {
            h = std::max(h, 2 * cell);
            const Sint32 y = along(ay - h / 2, h, bounds.top, bounds.bottom);
            const Sint32 x = p.tail == kTailBodyLeft ? ax + gap.left - w : ax + gap.right;
            p.body = {x, y, x + w, y + h};
            p.window = p.body;
            if (p.tail == kTailBodyLeft)
                p.window.right += tail;
            else
                p.window.left -= tail;
            break;
        }
    }
    return p;
}

void cVYRWinCommonWindow::_Relayout()
{
    _Measure();
    mPlacement = Place(mAnchor, mBounds, mAnchorGap, mBody, kCell);
    SetAreaRect(mPlacement.window);
    Invalidate();
}

bool cVYRWinCommonWindow::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    cIKWBitmap* surface = GetDrawSurface();
    if (!context || !surface)
        return true;
    // The body in the window's own coordinates.
    const KWRect body = BalloonOffset(mPlacement.body, -mPlacement.window.left,
                                      -mPlacement.window.top);
    context->SetColor(kBalloonEdge);
    context->FillRect(body);
    context->SetColor(kBalloonFill);
    context->FillRect({body.left + 1, body.top + 1, body.right - 1, body.bottom - 1});
    // A stem from the body toward the anchor, within the window.
    const Sint32 w = mPlacement.window.right - mPlacement.window.left;
    const Sint32 h = mPlacement.window.bottom - mPlacement.window.top;
    const Sint32 tipX = std::clamp(mAnchor.x - mPlacement.window.left, 0, std::max(w - 1, 0));
    const Sint32 tipY = std::clamp(mAnchor.y - mPlacement.window.top, 0, std::max(h - 1, 0));
    const Sint32 rootX = std::clamp(tipX, body.left, std::max(body.right - 1, body.left));
    const Sint32 rootY = std::clamp(tipY, body.top, std::max(body.bottom - 1, body.top));
    context->SetColor(kBalloonEdge);
    context->DrawLine(rootX, rootY, tipX, tipY);

    const Sint32 iconW = mpIcon ? static_cast<Sint32>(mpIcon->GetWidth()) + 4 : 0;
    if (mpIcon)
    {
        const Sint32 ih = static_cast<Sint32>(mpIcon->GetHeight());
        const Sint32 iw = static_cast<Sint32>(mpIcon->GetWidth());
        const Sint32 top = body.top + (body.bottom - body.top - ih) / 2;
        context->DrawBitmap(mpIcon, {0, 0, iw, ih},
                            {body.left + kMarginX, top, body.left + kMarginX + iw, top + ih});
    }
    const Sint32 contentLeft = body.left + kMarginX + iconW;
    Sint32 y = body.top + kMarginY;
    const KWRect& area = GetDrawRect();
    const auto drawText = [&](cIKWFont* font, const cIKWString& text, const KWRect& box) {
        if (!font || text.Strlen() == 0)
            return;
        const Sint32 w = box.right - box.left;
        const Sint32 h = box.bottom - box.top;
        const KWRect at{area.left + contentLeft, area.top + y, area.left + contentLeft + w,
                        area.top + y + h};
        context->Flush();
        context->BeginExternal();
        font->BeginDraw(surface);
        font->DrawTextInRect(surface, &at, text.ToChar(), text.Strlen(), 0, 0xff000000, 0x8000000,
                             nullptr, nullptr);
        font->EndDraw(surface);
        context->EndExternal();
        y += h + 4;
    };
    drawText(mpTitleFont.get(), mTitle, mTitleBox);
    if (mpMeter && mMeterCount > 0)
    {
        const Sint32 iw = static_cast<Sint32>(mpMeter->GetWidth());
        const Sint32 ih = static_cast<Sint32>(mpMeter->GetHeight() / 2);
        const Sint32 width = iw * static_cast<Sint32>(mMeterCount);
        const KWRect meter{contentLeft, y, contentLeft + width, y + ih};
        context->SetColor(kBalloonMeterEmpty);
        context->DrawBitmapTiled(mpMeter, {0, ih, iw, 2 * ih}, meter, 0, 0);
        const KWRect full{meter.left, meter.top,
                          meter.left + static_cast<Sint32>(width * mMeterFraction), meter.bottom};
        context->SetColor(kBalloonMeterFull);
        context->DrawBitmapTiled(mpMeter, {0, 0, iw, ih}, full, 0, 0);
        y += ih + 4;
    }
    drawText(mpTextFont.get(), mText, mTextBox);
    return true;
}
