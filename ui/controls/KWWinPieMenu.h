/*
 * Joins a pie menu window with the interface its users hold, a nested part that forwards to the
 * window. Settings made through the part are mostly plain stores: those for the layout show after
 * the next Arrange, Rearrange or Popup, while the hit test and the mouse handlers read theirs at
 * the next event. Layout, mouse handling and drawing share the item list, the highlight and the
 * popup point, so a change to one of these reaches all three.
 */
#pragma once

#include "ui/controls/cIKWWinPieMenu.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWin.h"

#include <vector>

// Scheme entries the menu takes when it has none of its own.
constexpr Uint32 kKWPieMenuSchemeFont = 0x68963c4c;
constexpr Uint32 kKWPieMenuSchemeHubImage = 0xa8963ee8;

// The pie menu window: the layout of hub, caption and items around a centre (Arrange), the hit
// test by direction and distance, opening inside its parent, following the mouse, committing or
// cancelling, modal runs through the window manager and drawing, optionally through a renderer.
class KWWinPieMenu : public KWWin
{
public:
    // As its menu interface, with a count of 0.
    static cIKWUnknown* Create();
    KWWinPieMenu();
    KWWinPieMenu(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnChar(Uint8 ch) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // A box with rounded corners in the colour (0xAARRGGBB), in the window's coordinates.
    virtual void DrawItemBackground(Uint32 color, Sint32 x, Sint32 y, Sint32 w, Sint32 h);
    // The background, then the text at the offset (3, 3) or the renderer's; index -1 is the
    // caption.
    virtual void DrawItemLabel(const cIKWString& text, Sint32 index, Uint32 length, cIKWFont* font,
                               Uint32 textColor, Uint32 background, Sint32 x, Sint32 y, Sint32 w,
                               Sint32 h);

    cIKWWinPieMenu* GetMenuInterface() { return &mPart; }

    void ClearItems();
    bool AddItem(const char* text, cIKWUnknown* child);
    bool SetHighlight(Sint32 index, bool commit);
    bool Arrange();
    bool Rearrange();
    Sint32 HitTest(Sint32 x, Sint32 y);
    void EnableItem(Sint32 index, bool enabled);
    Sint32 GetHighlightCentre(bool vertical) const;
    Sint32 TrackPopup(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode);
    void Open(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode);
    Sint32 RunModal();
    void CloseIfNeeded();
    void Popup(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode);
    void Close();
    void Finish(Sint32 result);

    const std::vector<sKWPieMenuItem>& GetItems() const { return mItems; }
    Uint32 GetSectorCount() const { return mSectorCount; }
    const KWRect& GetCaptionRect() const { return mCaptionRect; }
    const KWRect& GetHubRect() const { return mHubRect; }
    bool IsArmed() const { return mArmed != 0; }
    bool IsClickMode() const { return mClickMode != 0; }
    bool IsHeld() const { return mHeld != 0; }
    bool IsModal() const { return mModal != 0; }

protected:
    ~KWWinPieMenu() override;

private:
    // Holds just a reference to its window and lives inside it, so the two end together.
    // Forwarding QueryInterface and both count calls makes window and part one object to a client.
    class cMenuPart final : public cIKWWinPieMenu
    {
    public:
        explicit cMenuPart(KWWinPieMenu& menu) : m(menu) {}
        bool QueryInterface(Uint32 iid, void** out) override { return m.QueryInterface(iid, out); }
        Uint32 AddRef() override { return m.AddRef(); }
        Uint32 Release() override { return m.Release(); }

        cIKWWin* GetWindow() override { return &m; }
        Float32 GetPi() override { return 3.1415927f; }
        void ClearItems() override { m.ClearItems(); }
        bool AddItem(const char* text, cIKWUnknown* child) override
        {
            return m.AddItem(text, child);
        }
        bool SetHighlight(Sint32 index, bool commit) override
        {
            return m.SetHighlight(index, commit);
        }
        Sint32 GetHighlight() override { return m.mHighlight; }
        bool Arrange() override { return m.Arrange(); }
        bool Rearrange() override { return m.Rearrange(); }
        Uint32 GetItemCount() override { return Uint32(m.mItems.size()); }
        Sint32 HitTest(Sint32 x, Sint32 y) override { return m.HitTest(x, y); }
        void EnableItem(Sint32 index, bool enabled) override { m.EnableItem(index, enabled); }
        Float32 GetLastDistance() override { return m.mLastDistance; }
        Float32 GetLastAngle() override { return m.mLastAngle; }
        Sint32 GetDeadZoneRadius() override { return m.mDeadZone; }
        // Setting 0 asks Arrange to work out a radius from the hub image. Do this after changing
        // the image if the radius should follow it.
        void SetDeadZoneRadius(Sint32 radius) override { m.mDeadZone = radius; }
        Sint32 GetHighlightIndex() override { return m.mHighlight; }
        Uint32 GetMaxRadius() override { return m.mMaxRadius; }
        // 0 means no limit. Otherwise a direction counts up to this distance from the centre,
        // while item boxes can be hit beyond it.
        void SetMaxRadius(Uint32 radius) override { m.mMaxRadius = radius; }
        Uint32 GetCloseWhenOutside() override { return m.mCloseWhenOutside; }
        // Has an effect only together with a nonzero largest radius.
        void SetCloseWhenOutside(Uint32 close) override { m.mCloseWhenOutside = close; }
        bool IsShown() override { return m.mShown != 0; }
        Sint32 GetWindowLeft() override { return m.mWindowLeft; }
        Sint32 GetWindowTop() override { return m.mWindowTop; }
        Sint32 GetPopupX() override { return m.mPopupX; }
        Sint32 GetPopupY() override { return m.mPopupY; }
        Sint32 GetCentreX() override { return m.mCentreX; }
        Sint32 GetCentreY() override { return m.mCentreY; }
        Sint32 GetHighlightCentreX() override { return m.GetHighlightCentre(false); }
        Sint32 GetHighlightCentreY() override { return m.GetHighlightCentre(true); }
        // Copies the text without measuring it, so the caption's box keeps its old size until the
        // next Arrange.
        void SetCaption(const cIKWString& caption) override { m.mMenuCaption.Copy(caption); }
        bool GetCaption(cIKWString& out) override
        {
            out.Copy(m.mMenuCaption);
            return true;
        }
        void SetHubImage(cIKWBitmap* image) override { m.mHubImage = image; }
        void SetFont(cIKWFont* font) override { m.mFont = font; }
        // A borrowed pointer: the menu keeps its own reference and adds none for the caller.
        cIKWFont* GetFont() override { return m.mFont.get(); }
        void SetNormalColor(Uint8 r, Uint8 g, Uint8 b) override
        {
            m.mNormalPixel = m.MapColor(r, g, b);
        }
        // A pixel of 0 set before Init is taken as unset and replaced by the default; the same
        // goes for the highlight and caption pixels.
        void SetNormalPixel(Uint32 pixel) override { m.mNormalPixel = pixel; }
        void SetHighlightColor(Uint8 r, Uint8 g, Uint8 b) override
        {
            m.mHighlightPixel = m.MapColor(r, g, b);
        }
        void SetHighlightPixel(Uint32 pixel) override { m.mHighlightPixel = pixel; }
        void SetCaptionColor(Uint8 r, Uint8 g, Uint8 b) override
        {
            m.mCaptionPixel = m.MapColor(r, g, b);
        }
        void SetCaptionPixel(Uint32 pixel) override { m.mCaptionPixel = pixel; }
        // In eighths of a turn, clockwise. HitTest uses the new value at once but the boxes move
        // at the next Arrange, so arrange before the mouse is followed again.
        void SetRotation(Uint32 eighths) override { m.mRotation = eighths; }
        void SetHubMargin(Sint32 pixels) override { m.mHubMargin = pixels; }
        // Matters in click mode: nonzero commits on the press, 0 on the release after it.
        void SetCommitOnPress(Uint32 onPress) override { m.mCommitOnPress = onPress; }
        void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override
        {
            m.SetArea(left, top, right, bottom);
        }
        Sint32 TrackPopup(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode) override
        {
            return m.TrackPopup(x, y, clickMode, closeMode);
        }
        void Open(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode) override
        {
            m.Open(x, y, clickMode, closeMode);
        }
        Sint32 RunModal() override { return m.RunModal(); }
        void CloseIfNeeded() override { m.CloseIfNeeded(); }
        void Popup(Sint32 x, Sint32 y, bool clickMode, Sint32 closeMode) override
        {
            m.Popup(x, y, clickMode, closeMode);
        }
        void Close() override { m.Close(); }
        // Measured from the menu's centre to the near edge of a box on an axis, or to its near
        // corner on a diagonal.
        void SetItemDistances(Sint32 axis, Sint32 diagonal) override
        {
            m.mOnAxisDistance = axis;
            m.mDiagonalDistance = diagonal;
        }
        void Finish(Sint32 result) override { m.Finish(result); }
        // Ends the menu with the current highlight as result, without the chosen or cancelled
        // notification that a commit through SetHighlight sends.
        void FinishWithHighlight() override { m.Finish(m.mHighlight); }
        // Null goes back to the built-in measuring and drawing. A renderer can change sizes, so
        // arrange again after setting one.
        bool SetItemRenderer(cIKWWinPieMenuRenderer* renderer) override
        {
            m.mRenderer = renderer;
            return true;
        }

    private:
        KWWinPieMenu& m;
    };

    // Only with a notify target; data word 3 is 0.
    void _Notify(Uint32 code, std::uintptr_t data);
    // The text's box grown by 3 on every side; an empty box without a font.
    void _MeasureText(const cPXString& text, Sint32& width, Sint32& height);
    static cIKWWin* _ChildWindow(const sKWPieMenuItem& item);
    void _CursorInParent(Sint32& x, Sint32& y);

    // An index into mItems, or -1 for none.
    Sint32 mHighlight = -1;
    Uint32 mNormalPixel = 0;
    Uint32 mHighlightPixel = 0;
    Uint32 mCaptionPixel = 0;
    cKWRefPtr<cIKWFont> mFont;
    cKWRefPtr<cIKWBitmap> mHubImage;
    cPXString mMenuCaption;
    KWRect mHubRect;
    KWRect mCaptionRect;
    // Where the menu's centre lies in the parent. Popup changes it when the menu has to be shifted
    // to fit.
    Sint32 mPopupX = 0;
    Sint32 mPopupY = 0;
    // The same centre seen from the window's own corner, so window left plus this gives the popup
    // point.
    Sint32 mCentreX = 0;
    Sint32 mCentreY = 0;
    Sint32 mWindowLeft = 0;
    Sint32 mWindowTop = 0;
    Sint32 mWindowWidth = 0;
    Sint32 mWindowHeight = 0;
    Uint8 mShown = 0;
    // The mouse handlers react while this is set. Popup sets it and the end of a modal run clears
    // it.
    Uint8 mArmed = 0;
    // Set, a click chooses; clear, the menu follows a button already held down and its release
    // outside the dead zone chooses.
    Uint8 mClickMode = 0;
    // Set when Popup shifted the menu to fit its parent, cleared by the next button release.
    Uint8 mMoved = 0;
    // Set by opening in click mode and cleared by the first press or release. Meanwhile the
    // highlighted item is drawn in the caption colour.
    Uint8 mHeld = 0;
    // 0 until the first Arrange, then 1, 2, 4 or 8. HitTest divides directions by it, so the menu
    // must have been arranged first.
    Uint32 mSectorCount = 0;
    Uint32 mRotation = 0;
    Sint32 mDeadZone = 0;
    Float32 mLastDistance = 0;
    // In radians clockwise from straight up, from -pi to pi, and 0 after a hit in the dead zone.
    // An item's own angle is counted differently, anticlockwise from the right.
    Float32 mLastAngle = 0;
    Sint32 mHubMargin = 8;
    Uint32 mCommitOnPress = 1;
    Uint32 mMaxRadius = 0;
    Uint32 mCloseWhenOutside = 0;
    // What a commit leads to: 0 notifies and leaves the menu open, a positive value finishes and
    // closes it, and a negative one ends a modal run but skips Close, leaving child windows in the
    // parent.
    Sint32 mCloseMode = 1;
    Sint32 mOnAxisDistance = 40;
    Sint32 mDiagonalDistance = 20;
    // Chooses the path Finish takes. Open clears it, RunModal sets it, and it stays set after the
    // run until the next Open.
    Uint8 mModal = 0;
    cKWRefPtr<cIKWWinPieMenuRenderer> mRenderer;
    // The order fixes the directions: the first items, up to eight, get one each, and later ones
    // are stacked.
    std::vector<sKWPieMenuItem> mItems;
    cMenuPart mPart{*this};
};
