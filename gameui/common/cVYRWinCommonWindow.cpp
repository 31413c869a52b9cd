/*
 * Shows a balloon with title, meter, text and icon beside an anchor point on the screen. The
 * setters store their value and, if it matters to the layout, hand dirty flags to _Update, which
 * measures the content, lets Place choose the side and the rectangles, and moves the window there.
 * OnDraw then paints from those stored results without measuring again. Anchor, bounds and
 * placement are screen coordinates; they are shifted to the parent's for the window's area and to
 * the window's own for drawing. Before Init the flags are only collected.
 */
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

// Without a skin the body is a plain pale box with a dark edge and a stem to the anchor, so
// that a balloon whose skin the data set lacks still reads.
constexpr Uint32 kBalloonFill = 0xfffff8dc;
constexpr Uint32 kBalloonEdge = 0xff404040;

bool BalloonSameText(const cIKWString& a, const cIKWString& b)
{
    // An exact comparison of bytes, so a change of case counts as new text. The length test comes
    // first and keeps memcmp within both strings.
    return a.Strlen() == b.Strlen() && std::memcmp(a.ToChar(), b.ToChar(), a.Strlen()) == 0;
}

bool BalloonSameRect(const KWRect& a, const KWRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

KWRect BalloonOffset(const KWRect& r, Sint32 dx, Sint32 dy)
{
    return VYROffsetRect(r, {dx, dy});
}

// Every picture the balloon shows keys out magenta.
void BalloonKeyMagenta(cIKWBitmap* image)
{
    // Null is allowed, since the setters pass it on when a picture is taken away. The key is set
    // on the bitmap itself and so holds for other users of the same bitmap too.
    if (image)
        image->SetColorKey(image->MakeColor(255, 0, 255));
}

// Cell (column, row) of a skin, columns spanning columns and rows spanning rows.
KWRect BalloonCell(Sint32 cw, Sint32 ch, Sint32 column, Sint32 row, Sint32 columns = 1,
                   Sint32 rows = 1)
{
    return {column * cw, row * ch, (column + columns) * cw, (row + rows) * ch};
}

// Unlike std::clamp, this is defined when the limits cross, as they can for a low body with tall
// cells. With limits 10 and 8, a value of 5 gives 10 and a value of 12 gives 8.
Sint32 BalloonClamp(Sint32 v, Sint32 lo, Sint32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

cVYRWinCommonWindow::cVYRWinCommonWindow()
{
    // The balloon is only for show, so the mouse is to pass it by.
    SetFlag(kKWWinFlagIgnoreMouse, true);
}

cVYRWinCommonWindow::cVYRWinCommonWindow(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetFlag(kKWWinFlagIgnoreMouse, true);
}

// The base's destructor shuts the window down; the members let go of the rest.
cVYRWinCommonWindow::~cVYRWinCommonWindow() = default;

bool cVYRWinCommonWindow::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The reference added here belongs to the caller, who has to release it.
    if (iid == kVYRWinCommonWindowIID)
    {
        *out = static_cast<IVYRWinCommonWindow*>(this);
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
    // Fonts chosen before Init are kept; the defaults only fill the gaps.
    if (!mpTextFont)
        SetTextFont(kVYRWinCommonWindowDefaultFont);
    if (!mpTitleFont)
        SetTitleFont(kVYRWinCommonWindowDefaultFont);
    // Bounds without width count as not set. A main window of 800 by 600 at the screen's corner
    // gives 16, 16, 784, 584.
    if (mBounds.right == mBounds.left)
    {
        // The main window inset by 16 pixels; bounds and anchor are screen points.
        KWRect main{0, 0, 0, 0};
        if (cIKWWinMgr* manager = GetWinMgr())
            if (cIKWWin* window = manager->GetMainWindow())
                window->GetScreenArea(main);
        mBounds = {main.left + 16, main.top + 16, main.right - 16, main.bottom - 16};
    }
    // Measuring is asked for again because the bounds, which may have been set just above, limit
    // the height of the text.
    _Update(kDirtyMeasure | kDirtyPlace);
    return true;
}

bool cVYRWinCommonWindow::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The meter picture stays until the balloon goes.
    mpSkin.Reset();
    mpIcon.Reset();
    mpTextFont.Reset();
    mpTitleFont.Reset();
    return KWWin::Shutdown();
}

void cVYRWinCommonWindow::SetSkin(cIKWBitmap* skin, Sint32 marginX, Sint32 marginY)
{
    Uint32 dirty = 0;
    if (skin != mpSkin.get())
    {
        mpSkin = skin;
        BalloonKeyMagenta(skin);
        dirty = kDirtyMeasure | kDirtyPlace;
    }
    // A negative margin stands for the default one. This is settled before the comparison, so that
    // asking for the default twice causes no new layout.
    marginX = marginX < 0 ? kMarginX : marginX;
    marginY = marginY < 0 ? kMarginY : marginY;
    // New margins change the body's size as much as a new skin does.
    if (marginX != mMarginX || marginY != mMarginY)
        dirty = kDirtyMeasure | kDirtyPlace;
    mMarginX = marginX;
    mMarginY = marginY;
    if (dirty)
        _Update(dirty);
}

void cVYRWinCommonWindow::SetTitle(const cIKWString& text)
{
    // The same text again costs no layout and no repaint, so callers may set it as often as they
    // like.
    if (BalloonSameText(mTitle, text))
        return;
    mTitle.Copy(text);
    _Update(kDirtyMeasure);
}

void cVYRWinCommonWindow::SetText(const cIKWString& text)
{
    if (BalloonSameText(mText, text))
        return;
    mText.Copy(text);
    _Update(kDirtyMeasure);
}

void cVYRWinCommonWindow::SetTitleFont(Uint32 styleId)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // Without a builder or a known style the font becomes null. _MeasureBox then reports nothing
    // to show, and the title takes no room and is not drawn. SetTextFont does the same for the
    // text.
    mpTitleFont = builder ? builder->GetFontStyle(styleId) : nullptr;
    _Update(kDirtyMeasure);
}

void cVYRWinCommonWindow::SetTextFont(Uint32 styleId)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    mpTextFont = builder ? builder->GetFontStyle(styleId) : nullptr;
    _Update(kDirtyMeasure);
}

void cVYRWinCommonWindow::SetIcon(cIKWBitmap* icon)
{
    // Only the pointer is compared, so new pixels in the same bitmap cause no repaint here.
    if (icon == mpIcon.get())
        return;
    mpIcon = icon;
    BalloonKeyMagenta(icon);
    _Update(kDirtyMeasure);
}

void cVYRWinCommonWindow::SetMeter(cIKWBitmap* image, Uint32 count, Float32 fraction)
{
    // A fraction that is no number reads as empty.
    fraction = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    Uint32 dirty = 0;
    if (image != mpMeter.get())
    {
        mpMeter = image;
        BalloonKeyMagenta(image);
        dirty = kDirtyMeasure;
    }
    if (count != mMeterCount)
    {
        mMeterCount = count;
        dirty = kDirtyMeasure;
    }
    // The fraction changes how much of the meter is filled but not its size, so a new fraction
    // alone needs a repaint and no layout.
    const bool repaint = fraction != mMeterFraction;
    mMeterFraction = fraction;
    if (dirty)
        _Update(dirty);
    else if (repaint)
        Invalidate();
}

void cVYRWinCommonWindow::SetAnchor(const KWPoint& anchor)
{
    if (VYRComparePoints(anchor, mAnchor))
        return;
    mAnchor = anchor;
    _Update(kDirtyPlace);
}

void cVYRWinCommonWindow::SetAnchorGap(const KWRect& gap)
{
    if (BalloonSameRect(gap, mAnchorGap))
        return;
    // The gap holds signed distances from the anchor to the body: negative for top and left,
    // positive for bottom and right, to keep the body clear of the anchor.
    mAnchorGap = gap;
    _Update(kDirtyPlace);
}

void cVYRWinCommonWindow::SetBounds(const KWRect& bounds)
{
    if (BalloonSameRect(bounds, mBounds))
        return;
    mBounds = bounds;
    _Update(kDirtyPlace);
}

KWPoint cVYRWinCommonWindow::GetCellSize() const
{
    if (!mpSkin)
        return {kCell, kCell};
    // A skin is a grid of five by five equal cells, so one of 80 by 80 has cells of 16 by 16.
    // Pixels left over by the division are not used, and a skin under five pixels gives a cell of
    // zero, which the drawing code tests for.
    return {static_cast<Sint32>(mpSkin->GetWidth() / 5), static_cast<Sint32>(mpSkin->GetHeight() / 5)};
}

// False means there is nothing to draw, and the box is then all zero. The drawing code relies on
// this result: it uses the font without a test of its own once the measuring has succeeded.
bool cVYRWinCommonWindow::_MeasureBox(cIKWFont* font, const cIKWString& text, KWRect& box) const
{
    box = {0, 0, 0, 0};
    if (!font || text.Strlen() == 0)
        return false;
    const Sint32 maxHeight = mBounds.bottom - mBounds.top - 2 * mMarginX;
    if (!font->ComputeTextBox(text.ToChar(), text.Strlen(), box, 0, kMaxTextWidth, maxHeight))
    {
        box = {0, 0, 0, 0};
        return false;
    }
    return true;
}

// Stacks title, meter and text and puts the icon beside them. A title of 100 by 12 and a text of
// 150 by 30, without meter or icon, give a content 150 wide and 12 + 4 + 30 = 46 high. With
// margins of 8 the body becomes 166 by 62.
void cVYRWinCommonWindow::_Measure()
{
    const Sint32 iconW = mpIcon ? static_cast<Sint32>(mpIcon->GetWidth()) + 4 : 0;
    const Sint32 iconH = mpIcon ? static_cast<Sint32>(mpIcon->GetHeight()) : 0;
    Sint32 contentW = 0;
    Sint32 contentH = 0;
    mbTitleMeasured = _MeasureBox(mpTitleFont.get(), mTitle, mTitleBox);
    if (mbTitleMeasured)
    {
        contentW = mTitleBox.right - mTitleBox.left + 4;
        contentH = mTitleBox.bottom - mTitleBox.top;
    }
    const Sint32 titleH = contentH;
    // The height below the body's top at which the skin changes from the title band to the text
    // band. A title 12 high with a margin of 8 puts it at 23.
    mTextTop = contentH + mMarginY + 3;
    mbTextMeasured = _MeasureBox(mpTextFont.get(), mText, mTextBox);
    if (mbTextMeasured)
    {
        contentW = std::max(contentW, mTextBox.right - mTextBox.left);
        // The space of 4 pixels is only needed when a title stands above.
        if (contentH > 0)
            contentH += 4;
        contentH += mTextBox.bottom - mTextBox.top;
    }
    mMeterRect = {0, 0, 0, 0};
    if (mpMeter)
    {
        // The meter is one picture repeated mMeterCount times. Its bitmap holds two states, one
        // above the other, so only half its height shows.
        const Sint32 meterW = static_cast<Sint32>(mpMeter->GetWidth() * mMeterCount);
        const Sint32 meterH = static_cast<Sint32>(mpMeter->GetHeight() / 2);
        contentW = std::max(contentW, meterW);
        // The 8 pixels are 4 above and 4 below the meter. In a content 150 wide, five pictures of
        // 10 pixels start at 50, so that the row is centred.
        contentH += meterH + 8;
        const Sint32 left = (contentW - meterW) / 2;
        mMeterRect = {left, titleH + 4, left + meterW, titleH + 4 + meterH};
    }
    // The icon adds to the width, but in height only the taller of icon and content counts.
    mBody = {contentW + 2 * mMarginX + iconW, std::max(contentH, iconH) + 2 * mMarginY};
    mContent = {contentW, contentH + 2};
}

KWPoint cVYRWinCommonWindow::GetBodySize()
{
    // Measures at once, because before Init _Update leaves the measuring undone and mBody would be
    // out of date.
    _Measure();
    return mBody;
}

// Works from its arguments alone. With anchor 400, 300, bounds 16, 16, 784, 584, a top gap of -24,
// a body of 166 by 62 and cells of 16, there is room above: the body becomes 317, 214, 483, 276
// and the tail 392, 268, 408, 300, so its tip ends at the anchor's height.
cVYRWinCommonWindow::sPlacement cVYRWinCommonWindow::Place(const KWPoint& anchor,
                                                          const KWRect& bounds, const KWRect& gap,
                                                          const KWPoint& body, Sint32 cw,
                                                          Sint32 ch)
{
    const Sint32 ax = anchor.x;
    const Sint32 ay = anchor.y;
    const Sint32 left = ax - bounds.left;
    const Sint32 right = bounds.right - ax;
    const Sint32 above = ay - bounds.top;
    const Sint32 below = bounds.bottom - ay;
    sPlacement p;
    // The tail value tells on which side of the anchor the body lies. An anchor less than a cell
    // from the left or right bound sends the body to the other side, if there is more than a cell
    // above and below. Otherwise above, below, left and right are tried in that order, and above
    // is also taken when none has room.
    if (left < cw && above > cw && below > cw)
        p.tail = kTailBodyRight;
    else if (right < cw && above > cw && below > cw)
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
    switch (p.tail)
    {
        case kTailBodyAbove:
        case kTailBodyBelow:
        {
            // Three cells across leave room for the tail between the corners: its centre has to
            // stay a cell and a half from either end.
            w = std::max(w, 3 * cw);
            h = std::max(h, 3 * cw / 2);
            const Sint32 x = along(ax - w / 2, w, bounds.left, bounds.right);
            const Sint32 top = p.tail == kTailBodyAbove ? ay + gap.top - h : ay + gap.bottom;
            p.body = {x, top, x + w, top + h};
            p.window = p.body;
            // The tail follows the anchor even when the body was pushed back into the bounds. For
            // an anchor at 36 and a body from 16 to 182 with cells of 16, the centre is held at 40
            // and the tail starts at 32.
            const Sint32 tailLeft =
                BalloonClamp(ax, p.body.left + cw + cw / 2, p.body.right - cw - cw / 2) - cw / 2;
            if (p.tail == kTailBodyAbove)
            {
                // The window must cover the tail as well. The tail is two cells long and starts
                // half a cell inside the body, so that it covers the body's edge, and the other
                // one and a half cells are added to the window.
                p.window.bottom += 3 * ch / 2;
                const Sint32 tailTop = p.body.bottom - ch + ch / 2;
                p.tailRect = {tailLeft, tailTop, tailLeft + cw, tailTop + 2 * ch};
            }
            else
            {
                // The same arrangement upside down: the tail reaches half a cell into the body's
                // top.
                p.window.top -= 3 * ch / 2;
                const Sint32 tailBottom = p.body.top + ch / 2;
                p.tailRect = {tailLeft, tailBottom - 2 * ch, tailLeft + cw, tailBottom};
            }
            break;
        }
        default:
        {
            h = std::max(h, 2 * cw);
            const Sint32 y = along(ay - h / 2, h, bounds.top, bounds.bottom);
            // The body is moved off the anchor sideways. With an anchor at 20, a right gap of 24
            // and cells of 16, the body starts at 44 and the window at 20, where the tail's tip
            // meets the anchor.
            const Sint32 x = p.tail == kTailBodyLeft ? ax + gap.left - w : ax + gap.right;
            p.body = {x, y, x + w, y + h};
            p.window = p.body;
            const Sint32 tailTop = BalloonClamp(ay, p.body.top + ch, p.body.bottom - ch) - cw / 2;
            if (p.tail == kTailBodyLeft)
            {
                p.window.right += 3 * cw / 2;
                const Sint32 tailLeft = p.body.right - cw + cw / 2;
                p.tailRect = {tailLeft, tailTop, tailLeft + 2 * cw, tailTop + ch};
            }
            else
            {
                p.window.left -= 3 * cw / 2;
                const Sint32 tailRight = p.body.left + cw / 2;
                p.tailRect = {tailRight - 2 * cw, tailTop, tailRight, tailTop + ch};
            }
            break;
        }
    }
    return p;
}

void cVYRWinCommonWindow::_Update(Uint32 dirty)
{
    // Flags add up until they are worked off, so that changes made before Init are not lost.
    mDirty |= dirty;
    // Nothing is laid out before the window knows its bounds.
    if (!IsInitialized())
    {
        Invalidate();
        return;
    }
    if (mDirty & kDirtyMeasure)
    {
        _Measure();
        // A new body size can change the side and the position, so measuring leads on to placing.
        mDirty = (mDirty & ~kDirtyMeasure) | kDirtyPlace | kDirtyFrame;
    }
    if (mDirty & kDirtyPlace)
    {
        const KWPoint cell = GetCellSize();
        const sPlacement placed = Place(mAnchor, mBounds, mAnchorGap, mBody, cell.x, cell.y);
        if (placed.tail != mPlacement.tail || !BalloonSameRect(placed.tailRect, mPlacement.tailRect) ||
            !BalloonSameRect(placed.window, mPlacement.window))
            mDirty |= kDirtyFrame;
        mPlacement = placed;
        mDirty &= ~kDirtyPlace;
        // The placement is on the screen; the window's area is in its parent's coordinates,
        // which differ under a parent away from the corner, such as a button menu.
        KWRect origin{0, 0, 0, 0};
        if (cIKWWin* parent = GetParent())
            parent->GetScreenArea(origin);
        // For a parent at 100, 50 on the screen, a placement starting at 317, 214 becomes 217,
        // 164.
        SetAreaRect(BalloonOffset(mPlacement.window, -origin.left, -origin.top));
    }
    Invalidate();
}

void cVYRWinCommonWindow::_DrawFrame(cIKW2DDrawContext* context, const KWRect& body)
{
    cIKWBitmap* skin = mpSkin.get();
    if (!skin)
    {
        _DrawPlainFrame(context, body);
        return;
    }
    const KWPoint cell = GetCellSize();
    const Sint32 cw = cell.x;
    const Sint32 ch = cell.y;
    // A skin too small to have cells draws no frame at all.
    if (cw <= 0 || ch <= 0)
        return;
    const Sint32 bl = body.left;
    const Sint32 bt = body.top;
    const Sint32 br = body.right;
    const Sint32 bb = body.bottom;
    const Sint32 bodyH = bb - bt;
    // Empty or reversed rectangles are skipped, which happens when the body is no larger than its
    // corners or a band has no height.
    const auto tile = [&](Sint32 column, Sint32 row, const KWRect& to) {
        if (to.right > to.left && to.bottom > to.top)
            context->DrawBitmapTiled(skin, BalloonCell(cw, ch, column, row), to, 0, 0);
    };
    // The title band, then the text band, each with its left edge, right edge and fill.
    if (mTextTop - ch != 0)
    {
        tile(0, 1, {bl, bt + ch, bl + cw, bt + mTextTop});
        tile(3, 1, {br - cw, bt + ch, br, bt + mTextTop});
        tile(1, 1, {bl + cw, bt + ch, br - cw, bt + mTextTop});
    }
    if (bodyH - mTextTop - ch != 0)
    {
        tile(0, 2, {bl, bt + mTextTop, bl + cw, bb - ch});
        tile(3, 2, {br - cw, bt + mTextTop, br, bb - ch});
        tile(1, 2, {bl + cw, bt + mTextTop, br - cw, bb - ch});
    }
    // The corners keep their size of one cell, while the top and bottom edges are tiled over the
    // width between them.
    tile(0, 0, {bl, bt, bl + cw, bt + ch});
    tile(3, 0, {br - cw, bt, br, bt + ch});
    tile(0, 3, {bl, bb - ch, bl + cw, bb});
    tile(3, 3, {br - cw, bb - ch, br, bb});
    tile(1, 0, {bl + cw, bt, br - cw, bt + ch});
    tile(1, 3, {bl + cw, bb - ch, br - cw, bb});

    // The tails lie in the skin's last column and last row, two cells long each, to match the tail
    // rectangle Place made. The upright ones serve a body above or below, the flat ones a body at
    // the side.
    KWRect source{0, 0, 0, 0};
    switch (mPlacement.tail)
    {
        case kTailBodyAbove: source = BalloonCell(cw, ch, 4, 2, 1, 2); break;
        case kTailBodyBelow: source = BalloonCell(cw, ch, 4, 0, 1, 2); break;
        case kTailBodyLeft: source = BalloonCell(cw, ch, 2, 4, 2, 1); break;
        case kTailBodyRight: source = BalloonCell(cw, ch, 0, 4, 2, 1); break;
        default: return;
    }
    // The tail comes after the body, because it has to cover the edge where the two overlap. Its
    // rectangle is a screen one and is moved into the window here.
    context->DrawBitmap(skin, source,
                        BalloonOffset(mPlacement.tailRect, -mPlacement.window.left,
                                      -mPlacement.window.top));
}

void cVYRWinCommonWindow::_DrawPlainFrame(cIKW2DDrawContext* context, const KWRect& body)
{
    context->SetColor(kBalloonEdge);
    // The edge is what remains of a full box after the fill, one pixel smaller on each side, is
    // laid over it.
    context->FillRect(body);
    context->SetColor(kBalloonFill);
    context->FillRect({body.left + 1, body.top + 1, body.right - 1, body.bottom - 1});
    const Sint32 w = mPlacement.window.right - mPlacement.window.left;
    const Sint32 h = mPlacement.window.bottom - mPlacement.window.top;
    // The stem runs from the anchor to the nearest point of the body. In a window of 166 by 86
    // with a body 62 high, an anchor at 83, 86 gives the tip 83, 85 and the root 83, 61. The
    // std::max calls keep the upper limits from falling below the lower ones, which std::clamp
    // requires.
    const Sint32 tipX = std::clamp(mAnchor.x - mPlacement.window.left, 0, std::max(w - 1, 0));
    const Sint32 tipY = std::clamp(mAnchor.y - mPlacement.window.top, 0, std::max(h - 1, 0));
    const Sint32 rootX = std::clamp(tipX, body.left, std::max(body.right - 1, body.left));
    const Sint32 rootY = std::clamp(tipY, body.top, std::max(body.bottom - 1, body.top));
    context->SetColor(kBalloonEdge);
    context->DrawLine(rootX, rootY, tipX, tipY);
    // Pictures drawn after are tinted by the colour: back to none.
    context->SetColor(0xffffffff);
}

void cVYRWinCommonWindow::_DrawContent(cIKW2DDrawContext* context, cIKWBitmap* surface,
                                       const KWRect& body)
{
    const Sint32 iconW = mpIcon ? static_cast<Sint32>(mpIcon->GetWidth()) + 4 : 0;
    const Sint32 bodyH = body.bottom - body.top;
    const Sint32 cx = body.left + mMarginX + iconW;
    // The content is centred in the body's height, since the body can be higher than its content
    // because of the icon or the least height in Place.
    const Sint32 cy = body.top + (bodyH - mContent.y) / 2;
    if (mpSkin)
    {
        // The content's own background continues the bands of the body behind the text.
        const KWPoint cell = GetCellSize();
        // The change of bands, counted from the content's top instead of the body's. With a body
        // 62 high, a content of 48 and mTextTop at 23, the content starts at 7 and the change
        // comes at 16, so the two backgrounds meet at the same height.
        const Sint32 y0 = std::clamp(mTextTop - (bodyH - mContent.y) / 2, 0, mContent.y);
        if (cell.x > 0 && cell.y > 0 && mContent.x > 0)
        {
            if (y0 > 0)
                context->DrawBitmapTiled(mpSkin, BalloonCell(cell.x, cell.y, 1, 1),
                                         {cx, cy, cx + mContent.x, cy + y0}, 0, 0);
            if (mContent.y > y0)
                context->DrawBitmapTiled(mpSkin, BalloonCell(cell.x, cell.y, 1, 2),
                                         {cx, cy + y0, cx + mContent.x, cy + mContent.y}, 0, 0);
        }
    }
    // The font draws into the surface itself, so the text needs the draw area's corner added,
    // which the context's own drawing here does without.
    const KWRect& area = GetDrawRect();
    const Uint32 black = surface->MakeColor(0, 0, 0);
    const auto drawText = [&](cIKWFont* font, const cIKWString& text, const KWRect& box,
                              Sint32 top) {
        const KWRect at{area.left + cx, area.top + cy + top,
                        area.left + cx + box.right - box.left,
                        area.top + cy + top + box.bottom - box.top};
        // The font goes around the context, so the backgrounds drawn so far are flushed first and
        // the text lands on top of them. The begin and end calls have to stay in pairs.
        context->Flush();
        context->BeginExternal();
        font->BeginDraw(surface);
        font->DrawTextInRect(surface, &at, text.ToChar(), text.Strlen(), 0, black, 0x8000000,
                             nullptr, nullptr);
        font->EndDraw(surface);
        context->EndExternal();
    };
    // The text moves down past whatever is above it: a title 12 high puts it at 16, and a meter 10
    // high adds another 14.
    Sint32 textTop = 0;
    if (mbTitleMeasured)
    {
        drawText(mpTitleFont.get(), mTitle, mTitleBox, 0);
        textTop = mTitleBox.bottom - mTitleBox.top + 4;
    }
    if (mpMeter)
        textTop += mMeterRect.bottom - mMeterRect.top + 4;
    if (mbTextMeasured)
        drawText(mpTextFont.get(), mText, mTextBox, textTop);
}

bool cVYRWinCommonWindow::OnDraw()
{
    mDirty = 0;
    cIKW2DDrawContext* context = GetDrawContext();
    cIKWBitmap* surface = GetDrawSurface();
    // Until the first placement there is no body to draw, and the call still counts as handled.
    if (!context || !surface || mPlacement.tail == kTailNone)
        return true;
    // The body in the window's own coordinates.
    const KWRect body = BalloonOffset(mPlacement.body, -mPlacement.window.left,
                                      -mPlacement.window.top);
    // The skin's pictures untinted.
    context->SetColor(0xffffffff);
    _DrawFrame(context, body);
    _DrawContent(context, surface, body);
    const Sint32 iconW = mpIcon ? static_cast<Sint32>(mpIcon->GetWidth()) + 4 : 0;
    if (mpIcon)
    {
        const Sint32 ih = static_cast<Sint32>(mpIcon->GetHeight());
        const Sint32 iw = static_cast<Sint32>(mpIcon->GetWidth());
        // The icon is centred on the body's height, to the left of the content, in the room
        // _Measure added to the width.
        const Sint32 top = body.top + (body.bottom - body.top - ih) / 2;
        context->DrawBitmap(mpIcon, {0, 0, iw, ih},
                            {body.left + mMarginX, top, body.left + mMarginX + iw, top + ih});
    }
    // A count of zero gives a meter without width, and nothing is drawn.
    if (mpMeter && mMeterRect.right > mMeterRect.left)
    {
        const Sint32 iw = static_cast<Sint32>(mpMeter->GetWidth());
        const Sint32 ih = static_cast<Sint32>(mpMeter->GetHeight() / 2);
        const KWRect meter = BalloonOffset(mMeterRect, body.left + mMarginX + iconW,
                                           body.top + mMarginX);
        // The lower half of the bitmap, the empty state, is laid over the whole row first, and the
        // upper half then covers the filled part from the left.
        context->DrawBitmapTiled(mpMeter, {0, ih, iw, 2 * ih}, meter, 0, 0);
        // Rounded down to whole pixels and not to whole pictures: five pictures of 10 pixels at
        // 0.5 fill 25 pixels, which is two and a half pictures.
        const Sint32 full =
            static_cast<Sint32>(static_cast<Float32>(meter.right - meter.left) * mMeterFraction);
        if (full > 0)
            context->DrawBitmapTiled(mpMeter, {0, 0, iw, ih},
                                     {meter.left, meter.top, meter.left + full, meter.bottom}, 0, 0);
    }
    return true;
}
