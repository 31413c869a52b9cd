#pragma once

#include "gameui/common/IVYRWinCommonWindow.h"
#include "ui/window/KWWin.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWBitmap;
class cIKWFont;

constexpr Uint32 kVYRWinCommonWindowID = 0x2aab8cc1;
// The font style a balloon takes for a text whose font was not given.
constexpr Uint32 kVYRWinCommonWindowDefaultFont = 0x68963c4c;

// The game's speech balloon: a body with an optional icon, a title, an optional meter and a
// text, whose tail points at an anchor point. The body goes to the side of the anchor that has
// room and stays inside the bounds. The window ignores the mouse and takes the balloon's
// rectangle in its parent, so that it covers nothing else. A skin of 5 x 5 cells paints the
// body, its edges and the tail; without one the body is a plain pale box.
class cVYRWinCommonWindow : public IVYRWinCommonWindow, public KWWin
{
public:
    // Tail directions: the side of the anchor on which the body lies.
    enum eTail : Uint8
    {
        kTailBodyLeft = 0,
        kTailBodyAbove = 1,
        kTailBodyRight = 2,
        kTailBodyBelow = 3,
        kTailNone = 4,
    };
    // What must be done again before the next frame.
    enum eDirty : Uint32
    {
        kDirtyMeasure = 1,
        kDirtyPlace = 2,
        kDirtyFrame = 4,
    };
    // Where the body, the window and the tail go for an anchor, in the anchor's coordinates.
    struct sPlacement
    {
        Uint8 tail = kTailNone;
        KWRect body;
        KWRect window;
        KWRect tailRect;
    };

    cVYRWinCommonWindow();
    // With the manager of the window it will live in.
    cVYRWinCommonWindow(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;

    KWWin* GetWindow() override { return this; }
    void SetSkin(cIKWBitmap* skin, Sint32 marginX, Sint32 marginY) override;
    cIKWBitmap* GetSkin() const override { return mpSkin.get(); }
    void SetTitle(const cIKWString& text) override;
    void SetText(const cIKWString& text) override;
    const cIKWString& GetTitle() const override { return mTitle; }
    const cIKWString& GetText() const override { return mText; }
    void SetTitleFont(Uint32 styleId) override;
    void SetTextFont(Uint32 styleId) override;
    void SetIcon(cIKWBitmap* icon) override;
    cIKWBitmap* GetIcon() const override { return mpIcon.get(); }
    void SetMeter(cIKWBitmap* image, Uint32 count, Float32 fraction) override;
    cIKWBitmap* GetMeterImage() const { return mpMeter.get(); }
    Float32 GetMeterFraction() const { return mMeterFraction; }
    void SetAnchor(const KWPoint& anchor) override;
    const KWPoint& GetAnchor() const override { return mAnchor; }
    void SetAnchorGap(const KWRect& gap) override;
    const KWRect& GetAnchorGap() const override { return mAnchorGap; }
    void SetBounds(const KWRect& bounds) override;
    const KWRect& GetBounds() const override { return mBounds; }

    // The body's size for the content, with margins and the icon.
    KWPoint GetBodySize();
    // The size of one skin cell (16 x 16 without a skin).
    KWPoint GetCellSize() const;
    const sPlacement& GetPlacement() const { return mPlacement; }
    Sint32 GetMarginX() const { return mMarginX; }
    Sint32 GetMarginY() const { return mMarginY; }
    // The side and rectangles for a body of the size at the anchor, with skin cells of the
    // size (the sides are chosen by the cell width alone).
    static sPlacement Place(const KWPoint& anchor, const KWRect& bounds, const KWRect& gap,
                            const KWPoint& body, Sint32 cellWidth, Sint32 cellHeight);
    static sPlacement Place(const KWPoint& anchor, const KWRect& bounds, const KWRect& gap,
                            const KWPoint& body, Sint32 cell)
    {
        return Place(anchor, bounds, gap, body, cell, cell);
    }

protected:
    ~cVYRWinCommonWindow() override;

private:
    static constexpr Sint32 kCell = 16;
    static constexpr Sint32 kMarginX = 8;
    static constexpr Sint32 kMarginY = 3;
    static constexpr Sint32 kMaxTextWidth = 250;

    // Measures and places what the dirty bits ask for and moves the window there.
    void _Update(Uint32 dirty);
    void _Measure();
    bool _MeasureBox(cIKWFont* font, const cIKWString& text, KWRect& box) const;
    void _DrawFrame(cIKW2DDrawContext* context, const KWRect& body);
    void _DrawPlainFrame(cIKW2DDrawContext* context, const KWRect& body);
    void _DrawContent(cIKW2DDrawContext* context, cIKWBitmap* surface, const KWRect& body);

    KWRect mBounds{0, 0, 0, 0};
    KWPoint mAnchor{0, 0};
    cPXString mTitle;
    cPXString mText;
    KWRect mAnchorGap{-28, -28, 28, 28};
    Uint32 mDirty = 0;
    cKWRefPtr<cIKWBitmap> mpSkin;
    cKWRefPtr<cIKWBitmap> mpIcon;
    cKWRefPtr<cIKWFont> mpTitleFont;
    cKWRefPtr<cIKWFont> mpTextFont;
    cKWRefPtr<cIKWBitmap> mpMeter;
    Sint32 mMarginX = kMarginX;
    Sint32 mMarginY = kMarginY;
    Uint32 mMeterCount = 0;
    Float32 mMeterFraction = 0.0f;
    KWRect mTitleBox{0, 0, 0, 0};
    KWRect mTextBox{0, 0, 0, 0};
    bool mbTitleMeasured = false;
    bool mbTextMeasured = false;
    KWPoint mContent{0, 0};
    KWPoint mBody{0, 0};
    KWRect mMeterRect{0, 0, 0, 0};
    Sint32 mTextTop = 0;
    sPlacement mPlacement;
};
