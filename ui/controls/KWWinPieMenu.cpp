/*
 * Lays out a radial menu, picks an item from the mouse's direction and distance, and reports
 * highlight, choice and cancel to the notify target. Popup runs Arrange, which places hub, caption
 * and items around a centre, then positions the window so that this centre lies on the popup
 * point. Mouse events go through OnMouseMove to HitTest, whose result SetHighlight announces and,
 * on a commit, passes to Finish. Finish ends the modal run or closes the menu, depending on
 * mModal. HitTest relies on the boxes, sector count and popup point left by Arrange and Popup.
 */
#include "ui/controls/KWWinPieMenu.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr double kPieMenuPi = 3.14159265358979323846;
constexpr Uint32 kPieMenuEscape = 0x1b;
// The unset text colour of a font.
constexpr Uint32 kPieMenuNoFontColor = 0x8000000;

// Saturates instead of wrapping: coordinates are summed in 64 bits and brought back here, so
// 2147483647 + 10 gives 2147483647 and not a negative number.
Sint32 PieClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

} // namespace

// The caller must take the first reference. The pointer is to the embedded menu part, whose count
// calls go to the window, so holding the part keeps the window alive.
cIKWUnknown* KWWinPieMenu::Create()
{
    auto* menu = new KWWinPieMenu();
    return static_cast<cIKWWinPieMenu*>(menu->GetMenuInterface());
}

KWWinPieMenu::KWWinPieMenu() = default;

KWWinPieMenu::KWWinPieMenu(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
}

KWWinPieMenu::~KWWinPieMenu() = default;

// The reference is taken on the window although the pointer is to mPart, because the part has no
// count of its own.
bool KWWinPieMenu::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinPieMenuIID)
        return KWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWinPieMenu*>(&mPart);
    AddRef();
    return true;
}

// Fills in what is still unset, so a font, colour or hub image given before Init survives. A pixel
// or fill colour of 0 counts as unset and is replaced. Without a builder the font and hub image
// stay null, which layout and drawing accept.
bool KWWinPieMenu::Init()
{
    if (!IsInitialized())
    {
        cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
        if (!mFont && builder)
            mFont = builder->GetFontStyle(kKWPieMenuSchemeFont);
        if (mNormalPixel == 0)
            mNormalPixel = MapColor(185, 185, 208);
        if (mHighlightPixel == 0)
            mHighlightPixel = MapColor(0, 255, 255);
        if (mCaptionPixel == 0)
            mCaptionPixel = MapColor(255, 255, 255);
        if (GetFillColorWord() == 0)
            SetFillColor(118, 118, 118);
        if (!mHubImage && builder)
            mHubImage = builder->GetImage(kKWPieMenuSchemeHubImage);
    }
    return KWWin::Init();
}

bool KWWinPieMenu::Shutdown()
{
    mFont.Reset();
    mHubImage.Reset();
    return KWWin::Shutdown();
}

// Items

void KWWinPieMenu::ClearItems()
{
    // Close finds the child windows through this list, so close an open menu before clearing it,
    // or they stay in the parent.
    mItems.clear();
    mHighlight = -1;
}

// The position in the list decides the direction Arrange gives the item. Null text becomes an
// empty string. The new item has no worked-out box until the next Arrange.
bool KWWinPieMenu::AddItem(const char* text, cIKWUnknown* child)
{
    sKWPieMenuItem item;
    item.text = cPXString(text ? text : "");
    item.child = child;
    mItems.push_back(std::move(item));
    return true;
}

// An index out of range is ignored. A disabled item keeps its place in the layout but cannot be
// hit; a child window takes over the new state at the next Popup.
void KWWinPieMenu::EnableItem(Sint32 index, bool enabled)
{
    if (index >= 0 && Uint32(index) < mItems.size())
        mItems[Uint32(index)].enabled = enabled ? 1 : 0;
}

// Returns a borrowed pointer, or null when the child is absent or is not a window. The caller must
// not release it, and it is good for as long as the item holds its child.
cIKWWin* KWWinPieMenu::_ChildWindow(const sKWPieMenuItem& item)
{
    if (!item.child)
        return nullptr;
    cIKWWin* window = nullptr;
    if (!item.child->QueryInterface(kKWWinIID, reinterpret_cast<void**>(&window)) || !window)
        return nullptr;
    // The item's own reference keeps the window alive.
    window->Release();
    return window;
}

// In window coordinates, as the boxes are after Arrange: an item at x 50 with width 21 gives 60.
// With nothing highlighted the result is 0.
Sint32 KWWinPieMenu::GetHighlightCentre(bool vertical) const
{
    if (mItems.empty() || mHighlight < 0 || Uint32(mHighlight) >= mItems.size())
        return 0;
    const sKWPieMenuItem& item = mItems[Uint32(mHighlight)];
    return vertical ? PieClamp32(Sint64(item.y) + item.height / 2)
                    : PieClamp32(Sint64(item.x) + item.width / 2);
}

// Layout

void KWWinPieMenu::_MeasureText(const cPXString& text, Sint32& width, Sint32& height)
{
    // Without a font the extent stays empty and the result is 6 by 6. The 6 added leaves room for
    // the default text offset of 3 in DrawItemLabel.
    KWRect extent{0, 0, 0, 0};
    if (mFont)
        mFont->GetTextExtent(text.ToChar(), text.Strlen(), extent);
    width = PieClamp32(Sint64(extent.right) - extent.left + 6);
    height = PieClamp32(Sint64(extent.bottom) - extent.top + 6);
}

// Works with the menu's centre as origin, grows one bounding box around hub, caption and items,
// and shifts everything to window coordinates at the end. With no hub image, margin 8, a 6 by 6
// caption and one 46 by 22 item straight up at distance 40, the item starts at (-23, -62), the
// centre becomes (27, 66), the item moves to (4, 4) and the window measures 54 by 78.
bool KWWinPieMenu::Arrange()
{
    const Sint64 hubW = mHubImage ? Sint64(mHubImage->GetWidth()) : 0;
    const Sint64 hubH = mHubImage ? Sint64(mHubImage->GetHeight()) : 0;
    const Sint64 hubX = -(hubW / 2);
    const Sint64 hubY = -(hubH / 2);
    // A radius of 0 asks for a default: a 64 by 48 hub image gives 32, no image gives 8. The
    // result is stored, so a later hub image does not change it unless the radius is set back to
    // 0.
    if (mDeadZone == 0)
        mDeadZone = mHubImage ? PieClamp32(std::max<Sint64>(std::max(hubW, hubH) / 2, 1)) : 8;
    const Sint64 m = mHubMargin;
    Sint64 left = hubX - m, top = hubY - m, right = hubX + m + hubW, bottom = hubY + m + hubH;
    auto grow = [&](Sint64 x, Sint64 y, Sint64 w, Sint64 h)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + w);
        bottom = std::max(bottom, y + h);
    };

    Sint32 cw = 0, ch = 0;
    KWRect box{0, 0, 0, 0};
    // If the renderer declines, the text is measured instead. Just the size of its box counts,
    // since the caption is centred on the origin.
    if (mRenderer && mRenderer->MeasureCaption(&mPart, &mMenuCaption, &box))
    {
        cw = PieClamp32(Sint64(box.right) - box.left);
        ch = PieClamp32(Sint64(box.bottom) - box.top);
    }
    else
        _MeasureText(mMenuCaption, cw, ch);
    const Sint64 captionX = -(cw / 2), captionY = -(ch / 2);
    grow(captionX, captionY, cw, ch);

    const size_t count = mItems.size();
    // Rounding up to 1, 2, 4 or 8 keeps the directions evenly spread over eight octants. Three
    // items give four sectors, and HitTest returns -1 for the empty fourth.
    mSectorCount = count == 0 ? 1 : count <= 2 ? 2 : count <= 4 ? 4 : 8;
    const Sint64 a = mOnAxisDistance, d = mDiagonalDistance;
    for (size_t i = 0; i < count; ++i)
    {
        sKWPieMenuItem& item = mItems[i];
        Sint32 iw = 0, ih = 0;
        if (cIKWWin* child = _ChildWindow(item))
        {
            iw = child->GetWidth();
            ih = child->GetHeight();
        }
        else if (mRenderer && mRenderer->MeasureItem(&mPart, Sint32(i), &item, &box))
        {
            iw = PieClamp32(Sint64(box.right) - box.left);
            ih = PieClamp32(Sint64(box.bottom) - box.top);
        }
        else
            _MeasureText(item.text, iw, ih);
        item.width = iw;
        item.height = ih;
        Sint64 x = 0, y = 0;
        if (i < mSectorCount)
        {
            // Octants count clockwise from straight up. Four items without rotation take 0, 2, 4
            // and 6 (up, right, down, left); a rotation of 1 moves them to the diagonals 1, 3, 5
            // and 7.
            const Uint32 step = mSectorCount == 1   ? 0
                                : mSectorCount == 2 ? 4 * Uint32(i)
                                : mSectorCount == 4 ? 2 * Uint32(i)
                                                    : Uint32(i);
            const Uint32 octant = (mRotation + step) % 8;
            // Unlike the octants, this angle runs anticlockwise from the right: octant 0 gives
            // pi/2, octant 2 gives 0, and octant 3 gives -pi/4, which is brought up to 7pi/4.
            double angle = (2.0 - double(octant)) * kPieMenuPi / 4;
            if (angle < 0)
                angle += 2 * kPieMenuPi;
            item.angle = Float32(angle);
            // Distances run from the centre to the near edge or corner of the box, not to its
            // middle, so a large item does not reach into the hub. To the left and above, the
            // item's own size is therefore subtracted too: a 30 by 20 item in octant 7 at diagonal
            // distance 20 starts at (-50, -40).
            switch (octant)
            {
                case 0:
                    x = -(iw / 2), y = -(a + ih);
                    break;
                case 1:
                    x = d, y = -(d + ih);
                    break;
                case 2:
                    x = a, y = -(ih / 2);
                    break;
                case 3:
                    x = d, y = d;
                    break;
                case 4:
                    x = -(iw / 2), y = a;
                    break;
                case 5:
                    x = -(d + iw), y = d;
                    break;
                case 6:
                    x = -(a + iw), y = -(ih / 2);
                    break;
                default:
                    x = -(d + iw), y = -(d + ih);
                    break;
            }
        }
        else
        {
            // Further items stack in a column above the first item and one below the opposite.
            const size_t k = i - mSectorCount;
            // Reached with nine or more items, when there are eight sectors. After the first of
            // each column, an item joins the one two places back: item 10 sits on top of item 8,
            // item 11 under item 9. HitTest finds them by their boxes.
            x = -(iw / 2);
            if (k % 2 == 0)
            {
                const sKWPieMenuItem& anchor = mItems[k == 0 ? mRotation % 8 : i - 2];
                y = Sint64(anchor.y) - ih;
                item.angle = Float32(3 * kPieMenuPi);
            }
            else
            {
                const sKWPieMenuItem& anchor = mItems[k == 1 ? (mRotation + 4) % 8 : i - 2];
                y = Sint64(anchor.y) + anchor.height;
                item.angle = Float32(kPieMenuPi);
            }
        }
        item.x = PieClamp32(x);
        item.y = PieClamp32(y);
    }
    // The boxes must stay relative to the centre until this point, because the stacking above
    // reads the positions of items placed earlier.
    for (const sKWPieMenuItem& item : mItems)
        grow(item.x, item.y, item.width, item.height);

    // Leaves a border of 4 on the left and top; the window size below adds the same on the right
    // and bottom.
    left -= 4;
    top -= 4;
    const Sint64 centreX = -left, centreY = -top;
    mCentreX = PieClamp32(centreX);
    mCentreY = PieClamp32(centreY);
    mHubRect = {PieClamp32(hubX + centreX), PieClamp32(hubY + centreY),
                PieClamp32(hubX + centreX + hubW), PieClamp32(hubY + centreY + hubH)};
    mCaptionRect = {PieClamp32(captionX + centreX), PieClamp32(captionY + centreY),
                    PieClamp32(captionX + centreX + cw), PieClamp32(captionY + centreY + ch)};
    for (sKWPieMenuItem& item : mItems)
    {
        item.x = PieClamp32(item.x + centreX);
        item.y = PieClamp32(item.y + centreY);
    }
    mWindowWidth = PieClamp32(right - left + 4);
    mWindowHeight = PieClamp32(bottom - top + 4);
    Invalidate();
    return true;
}

// Keeps the centre on the current popup point after a change of items or settings. Unlike Popup,
// it neither fits the window into the parent nor moves the child windows.
bool KWWinPieMenu::Rearrange()
{
    const bool arranged = Arrange();
    mWindowLeft = PieClamp32(Sint64(mPopupX) - mCentreX);
    mWindowTop = PieClamp32(Sint64(mPopupY) - mCentreY);
    SetArea(mWindowLeft, mWindowTop, PieClamp32(Sint64(mWindowLeft) + mWindowWidth),
            PieClamp32(Sint64(mWindowTop) + mWindowHeight));
    return arranged;
}

// Takes window coordinates and returns an item index or -1. Boxes of enabled items win over
// directions, even beyond the largest radius. The stored distance is what OnMouseMove and
// OnMouseUpL test afterwards, so they must call this first.
Sint32 KWWinPieMenu::HitTest(Sint32 x, Sint32 y)
{
    if (mItems.empty())
        return -1;
    // The popup point is where the menu's centre lies, so this is the offset from the centre.
    const double dx = double(Sint64(mWindowLeft) - mPopupX + x);
    const double dy = double(Sint64(mWindowTop) - mPopupY + y);
    const double distance = std::sqrt(dx * dx + dy * dy);
    mLastDistance = Float32(distance);
    // Too close to have a direction. mLastDistance is already updated here, while mLastAngle keeps
    // its earlier value.
    if (distance < 1.0)
        return -1;
    // Passing dx first and -dy second puts 0 straight up and counts clockwise, as the octants do:
    // a point to the right gives pi/2, one to the left -pi/2.
    const double angle = std::atan2(dx, -dy);
    mLastAngle = Float32(angle);
    // The dead zone comes before the rectangles, so that an item over the hub cannot be hit
    // from its centre.
    if (distance <= double(mDeadZone))
    {
        mLastAngle = 0;
        return -1;
    }
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        const sKWPieMenuItem& item = mItems[i];
        if (item.enabled && x >= item.x && Sint64(x) < Sint64(item.x) + item.width && y >= item.y &&
            Sint64(y) < Sint64(item.y) + item.height)
            return Sint32(i);
    }
    if (mMaxRadius != 0 && double(mMaxRadius) < distance)
        return -1;
    const double sectors = double(mSectorCount);
    // The 0.5 centres a sector on its item's direction. With four items and no rotation, a point
    // to the right gives 4 * 0.25 + 0.5 = 1.5, item 1; one to the left gives -0.5, which fmod
    // leaves negative and the correction below turns into 3.5, item 3.
    double s = sectors * (angle - double(mRotation) * kPieMenuPi / 4) / (2 * kPieMenuPi) + 0.5;
    s = std::fmod(s, sectors);
    if (s < 0)
        s += sectors;
    const size_t index = size_t(s);
    if (index >= mItems.size() || !mItems[index].enabled)
        return -1;
    return Sint32(index);
}

// Opening and closing

void KWWinPieMenu::_CursorInParent(Sint32& x, Sint32& y)
{
    x = y = 0;
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->GetCursorPos(x, y);
    // Gives window coordinates, the kind OnMouseMove and HitTest take.
    x = PieClamp32(Sint64(x) - mWindowLeft);
    y = PieClamp32(Sint64(y) - mWindowTop);
}

// The flags are set before the closing OnMouseMove, which does nothing while mArmed is 0, and
// Arrange comes before the placing, which needs the centre and window size. Opening thus
// highlights whatever already lies under the cursor.
void KWWinPieMenu::Popup(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode)
{
    mPopupX = x;
    mPopupY = y;
    mClickMode = mHeld = clickMode ? 1 : 0;
    mCloseMode = closeMode;
    mShown = 1;
    mArmed = 1;
    mMoved = 0;
    Arrange();
    Show();

    Sint64 left = Sint64(x) - mCentreX;
    Sint64 top = Sint64(y) - mCentreY;
    // Fits the menu into the parent. With a parent 640 wide, a popup at x 600, a centre at 100 and
    // a width of 200, left is 500; 700 passes the edge, so left becomes 440. A menu that just
    // touches the right or bottom edge counts as moved too.
    if (cIKWWin* parent = GetParent())
    {
        const Sint64 pw = parent->GetWidth(), ph = parent->GetHeight();
        if (left < 0)
            left = 0, mMoved = 1;
        else if (left + mWindowWidth >= pw)
            left = pw - mWindowWidth, mMoved = 1;
        if (top < 0)
            top = 0, mMoved = 1;
        else if (top + mWindowHeight >= ph)
            top = ph - mWindowHeight, mMoved = 1;
    }
    // The popup point follows the shift (600 becomes 540 in that example); otherwise HitTest would
    // measure directions from a point that is no longer the centre.
    if (mMoved)
    {
        mPopupX = PieClamp32(left + mCentreX);
        mPopupY = PieClamp32(top + mCentreY);
    }
    mWindowLeft = PieClamp32(left);
    mWindowTop = PieClamp32(top);
    SetArea(mWindowLeft, mWindowTop, PieClamp32(left + mWindowWidth),
            PieClamp32(top + mWindowHeight));

    cIKWWin* parent = GetParent();
    // Child windows become children of the menu's parent, not of the menu, so their boxes are
    // offset by the window's corner. Close takes them out again.
    for (const sKWPieMenuItem& item : mItems)
    {
        cIKWWin* child = _ChildWindow(item);
        if (!child)
            continue;
        const Sint64 cx = Sint64(item.x) + left, cy = Sint64(item.y) + top;
        child->SetArea(PieClamp32(cx), PieClamp32(cy), PieClamp32(cx + child->GetWidth()),
                       PieClamp32(cy + child->GetHeight()));
        child->SetFlag(kKWWinFlagEnabled, item.enabled != 0);
        if (parent && child->GetParent() != parent)
            parent->AddChild(child);
    }

    mHighlight = -1;
    Sint32 cx = 0, cy = 0;
    _CursorInParent(cx, cy);
    OnMouseMove(cx, cy, 0);
}

// Whoever holds the mouse capture has to give it up before the menu takes it. The last call
// announces the starting highlight even when it is -1 and OnMouseMove saw no change.
void KWWinPieMenu::Open(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode)
{
    mModal = 0;
    if (cIKWWinMgr* manager = GetWinMgr())
        if (cIKWWin* capture = manager->GetCapture())
            manager->ReleaseCapture(capture);
    CaptureMouse();
    Popup(x, y, clickMode, closeMode);
    SetHighlight(mHighlight, false);
}

// Must follow Open, which resets mModal to 0. From here on, Finish ends the run through the
// manager instead of closing directly.
Sint32 KWWinPieMenu::RunModal()
{
    mModal = 1;
    cIKWWinMgr* manager = GetWinMgr();
    return manager ? manager->DoModal(this) : kKWModalResultFailed;
}

Sint32 KWWinPieMenu::TrackPopup(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode)
{
    Open(x, y, clickMode, closeMode);
    const Sint32 result = RunModal();
    CloseIfNeeded();
    return result;
}

// Close mode 0 closes here although SetHighlight does not finish on it, so Escape and the end of
// TrackPopup still close such a menu.
void KWWinPieMenu::CloseIfNeeded()
{
    if (mCloseMode >= 0)
        Close();
}

// Touches just those child windows that still belong to the menu's parent; one moved elsewhere is
// left alone.
void KWWinPieMenu::Close()
{
    cIKWWin* parent = GetParent();
    for (const sKWPieMenuItem& item : mItems)
    {
        cIKWWin* child = _ChildWindow(item);
        if (child && parent && child->GetParent() == parent)
            parent->RemoveChild(child);
    }
    mShown = 0;
}

// In a modal run the closing is left to the caller, as TrackPopup does once RunModal returns.
// Clearing mArmed makes the mouse handlers ignore events that arrive after the end.
void KWWinPieMenu::Finish(Sint32 result)
{
    if (!mModal)
    {
        CloseIfNeeded();
        return;
    }
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, result);
    mShown = 0;
    mArmed = 0;
}

// Highlight and input

void KWWinPieMenu::_Notify(Uint32 code, std::uintptr_t data)
{
    if (cIKWWin* target = GetNotifyTarget())
        SendWinMsg(target, {kKWWinMsgNotify, code, data, 0});
}

// Index -1 means no item. Others are clamped: with five items, -3 becomes 0 and 9 becomes 4; with
// none, the second step yields -1. A commit sends two notifications, the highlight and then chosen
// or cancelled.
bool KWWinPieMenu::SetHighlight(Sint32 index, bool commit)
{
    if (index != -1)
    {
        if (index < 0)
            index = 0;
        if (Uint64(index) >= mItems.size())
            index = Sint32(mItems.size()) - 1;
    }
    mHighlight = index;
    const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(this));
    _Notify(kKWWinPieMsgHighlight, self);
    if (!commit)
    {
        Invalidate();
        return true;
    }
    _Notify(mHighlight == -1 ? kKWWinPieMsgCancelled : kKWWinPieMsgChosen, self);
    if (mCloseMode != 0)
        Finish(mHighlight);
    return true;
}

bool KWWinPieMenu::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!mArmed)
        return true;
    // After a shift the menu is no longer centred where it was asked to open, and until the next
    // button release the cursor is read afresh instead of using the event's position.
    if (mMoved)
        _CursorInParent(x, y);
    const Sint32 previous = mHighlight;
    const Sint32 hit = HitTest(x, y);
    mHighlight = hit;
    if (hit != previous)
        SetHighlight(hit, false);
    // Leaving the largest radius counts as a cancelled commit, if the menu is set up for that. An
    // item box reaching beyond the radius still holds the highlight.
    if (mCloseWhenOutside != 0 && mMaxRadius != 0 && mHighlight == -1 &&
        double(mMaxRadius) < double(mLastDistance))
        SetHighlight(-1, true);
    _Notify(kKWWinPieMsgMouseMove, reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(this)));
    return true;
}

// In click mode a press can commit at once by taking the release path. Otherwise it turns on click
// mode, so that the release that follows commits.
bool KWWinPieMenu::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    mHeld = 0;
    if (mClickMode && mCommitOnPress != 0)
        return OnMouseUpL(x, y, flags);
    OnMouseMove(x, y, flags);
    mClickMode = 1;
    return true;
}

bool KWWinPieMenu::OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags)
{
    mHeld = 0;
    OnMouseMove(x, y, flags);
    // Checked after the move, because that may already have cancelled a modal run and cleared
    // mArmed; a second commit would follow otherwise.
    if (mArmed)
    {
        if (mClickMode)
            SetHighlight(mHighlight, true);
        else if (mMoved || !(double(mLastDistance) > double(mDeadZone)))
            mClickMode = 1;
        else
            SetHighlight(mHighlight, true);
    }
    mMoved = 0;
    return true;
}

bool KWWinPieMenu::OnChar(Uint8 ch)
{
    // The byte is sign-extended, so 0xE9 arrives as -23 in the data word.
    _Notify(kKWWinPieMsgChar, std::uintptr_t(Sint32(static_cast<signed char>(ch))));
    return false;
}

bool KWWinPieMenu::OnKeyDown(Uint32 key, Uint32)
{
    if (key == kPieMenuEscape)
    {
        // The data word carries the key here, not the window pointer that SetHighlight sends, so a
        // target can tell Escape from a mouse cancel. Finish runs whatever the close mode.
        mHighlight = -1;
        _Notify(kKWWinPieMsgCancelled, kPieMenuEscape);
        Finish(mHighlight);
        return true;
    }
    _Notify(kKWWinPieMsgKey, key);
    return false;
}

// Drawing

void KWWinPieMenu::DrawItemBackground(Uint32 color, Sint32 x, Sint32 y, Sint32 w, Sint32 h)
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return;
    auto fill = [&](Sint64 l, Sint64 t, Sint64 r, Sint64 b) {
        context->FillRect({PieClamp32(l), PieClamp32(t), PieClamp32(r), PieClamp32(b)});
    };
    const Sint64 X = x, Y = y, W = w, H = h;
    context->SetColor(color);
    // For a box 40 wide at x 0, this covers columns 2 to 38. The top strips then run from 3 to 37
    // in row 1 and from 5 to 35 in row 0, which gives the rounded corners.
    fill(X + 2, Y + 2, X + W - 2, Y + H - 2);
    // Two rings of one-pixel strips, cut back further at the corners of the outer one.
    const Sint64 rings[2][2] = {{1, 1}, {2, 3}};
    for (const auto& ring : rings)
    {
        const Sint64 i = ring[0], j = ring[1];
        fill(X + 2 + j, Y + 2 - i, X + W - 2 - j, Y + 3 - i);
        fill(X + 2 + j, Y + H - 3 + i, X + W - 2 - j, Y + H - 2 + i);
        fill(X + 2 - i, Y + 2 + j, X + 3 - i, Y + H - 2 - j);
        fill(X + W - 3 + i, Y + 2 + j, X + W - 2 + i, Y + H - 2 - j);
    }
}

void KWWinPieMenu::DrawItemLabel(const cIKWString& text, Sint32 index, Uint32 length,
                                 cIKWFont* font, Uint32 textColor, Uint32 background, Sint32 x,
                                 Sint32 y, Sint32 w, Sint32 h)
{
    DrawItemBackground(background, x, y, w, h);
    if (!font)
        return;
    // The font object can be in use elsewhere, so its colour is put back after drawing.
    const Uint32 saved = font->GetColor();
    font->SetColor(textColor, kPieMenuNoFontColor);
    Sint32 dx = 3, dy = 3;
    if (mRenderer)
    {
        if (index >= 0 && Uint32(index) < mItems.size())
            mRenderer->GetItemTextOffset(&mPart, index, &mItems[Uint32(index)], &dx, &dy);
        else if (index == -1)
            mRenderer->GetCaptionTextOffset(&mPart, nullptr, &dx, &dy);
    }
    // The text goes onto the surface the window draws on, where its corner is the draw rect's.
    const KWRect& where = GetDrawRect();
    font->DrawText(GetDrawSurface(), PieClamp32(Sint64(where.left) + x + dx),
                   PieClamp32(Sint64(where.top) + y + dy), text.ToChar(), length,
                   kPieMenuNoFontColor, kPieMenuNoFontColor, &where, nullptr);
    font->SetColor(saved, kPieMenuNoFontColor);
}

bool KWWinPieMenu::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    if (mHubImage)
    {
        KWRect bounds;
        mHubImage->GetBounds(bounds);
        context->DrawBitmap(mHubImage.get(), bounds, mHubRect);
    }
    const Uint32 fillPixel = MapFillColor();
    const Uint32 fill = 0xff000000 | (GetFillColorWord() & 0xffffff);
    const KWRect& c = mCaptionRect;
    const Sint32 cw = PieClamp32(Sint64(c.right) - c.left),
                 ch = PieClamp32(Sint64(c.bottom) - c.top);
    // A renderer that returns false leaves the caption to the built-in label. It is asked even for
    // an empty caption, and AfterCaption follows in either case.
    const bool captionDrawn =
        mRenderer && mRenderer->DrawCaption(&mPart, &mMenuCaption, c.left, c.top, cw, ch,
                                            mCaptionPixel, fillPixel);
    if (!captionDrawn && mMenuCaption.Strlen() != 0)
        DrawItemLabel(mMenuCaption, -1, mMenuCaption.Strlen(), mFont.get(), mCaptionPixel, fill,
                      c.left, c.top, cw, ch);
    if (mRenderer)
        mRenderer->AfterCaption(&mPart, &mMenuCaption, c.left, c.top, cw, ch, mCaptionPixel,
                                fillPixel);
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        const sKWPieMenuItem& item = mItems[i];
        // Child windows draw themselves and are invalidated below; disabled items leave a gap.
        if (item.child || !item.enabled)
            continue;
        const bool lit = Sint64(i) == mHighlight;
        const Uint32 color = lit ? (mHeld ? mCaptionPixel : mHighlightPixel) : mNormalPixel;
        const Sint32 index = Sint32(i);
        const bool drawn =
            mRenderer && mRenderer->DrawItem(&mPart, index, &item.text, item.x, item.y, item.width,
                                             item.height, color, fillPixel);
        if (!drawn)
            DrawItemLabel(item.text, index, item.text.Strlen(), mFont.get(), color, fill, item.x,
                          item.y, item.width, item.height);
        if (mRenderer)
            mRenderer->AfterItem(&mPart, index, &item.text, item.x, item.y, item.width, item.height,
                                 color, fillPixel);
    }
    for (const sKWPieMenuItem& item : mItems)
        if (cIKWWin* child = _ChildWindow(item))
            child->Invalidate();
    return true;
}
