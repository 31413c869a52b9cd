#pragma once

#include "ui/window/KWWin.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWBitmap;
class cIKWFont;

constexpr Uint32 kVYRWinCommonWindowIID = 0xc9b432cf;
constexpr Uint32 kVYRWinCommonWindowID = 0x2aab8cc1;
// The font style a balloon takes for a text whose font was not given.
constexpr Uint32 kVYRWinCommonWindowDefaultFont = 0x68963c4c;

// The game's speech balloon: a body with an optional icon, a title, an optional meter and a
// text, whose tail points at an anchor point. The body goes to the side of the anchor that has
// room and stays inside the bounds. The window ignores the mouse and takes the body's
// rectangle in its parent, so that it covers nothing else.
class cVYRWinCommonWindow : public KWWin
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
    // Where the body and the window go for an anchor, in the anchor's coordinates.
    struct sPlacement
    {
        Uint8 tail = kTailNone;
        KWRect body;
        KWRect window;
    };

    cVYRWinCommonWindow();
    // With the manager of the window it will live in.
    cVYRWinCommonWindow(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool OnDraw() override;

    KWWin* GetWindow() { return this; }
    void SetTitle(const cIKWString& text);
    void SetText(const cIKWString& text);
    const cIKWString& GetTitle() const { return mTitle; }
    const cIKWString& GetText() const { return mText; }
    // Font styles of the window builder; a style it does not know leaves that text undrawn.
    void SetTitleFont(Uint32 styleId);
    void SetTextFont(Uint32 styleId);
    void SetIcon(cIKWBitmap* icon);
    cIKWBitmap* GetIcon() const { return mpIcon.get(); }
    // The fraction is kept to 0 .. 1.
    void SetMeter(cIKWBitmap* image, Uint32 count, Float32 fraction);
    cIKWBitmap* GetMeterImage() const { return mpMeter.get(); }
    Float32 GetMeterFraction() const { return mMeterFraction; }
    void SetAnchor(const KWPoint& anchor);
    const KWPoint& GetAnchor() const { return mAnchor; }
    // Per side the distance from the anchor to the body: left, top (above), right, bottom.
    void SetAnchorGap(const KWRect& gap);
    const KWRect& GetAnchorGap() const { return mAnchorGap; }
    void SetBounds(const KWRect& bounds);
    const KWRect& GetBounds() const { return mBounds; }

    // The body's size for the content, with margins and the icon.
    KWPoint GetBodySize();
    // The side and rectangles for a body of the size at the anchor, with tail cells of the
    // size cell.
    static sPlacement Place(const KWPoint& anchor, const KWRect& bounds, const KWRect& gap,
                            const KWPoint& body, Sint32 cell);

protected:
    ~cVYRWinCommonWindow() override;

private:
    static constexpr Sint32 kCell = 16;
    static constexpr Sint32 kMarginX = 8;
    static constexpr Sint32 kMarginY = 3;
    static constexpr Sint32 kMaxTextWidth = 250;

    void _Measure();
    void _Relayout();
    bool _MeasureBox(cIKWFont* font, const cIKWString& text, KWRect& box) const;

    KWRect mBounds{0, 0, 0, 0};
    KWPoint mAnchor{0, 0};
    cPXString mTitle;
    cPXString mText;
    KWRect mAnchorGap{-28, -28, 28, 28};
    cKWRefPtr<cIKWBitmap> mpIcon;
    cKWRefPtr<cIKWFont> mpTitleFont;
    cKWRefPtr<cIKWFont> mpTextFont;
    cKWRefPtr<cIKWBitmap> mpMeter;
    Uint32 mMeterCount = 0;
    Float32 mMeterFraction = 0.0f;
    KWRect mTitleBox{0, 0, 0, 0};
    KWRect mTextBox{0, 0, 0, 0};
    KWPoint mBody{0, 0};
    sPlacement mPlacement;
};
