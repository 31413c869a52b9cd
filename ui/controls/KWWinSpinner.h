#pragma once

#include "ui/controls/cIKWWinSpinner.h"
#include "ui/window/KWWin.h"
#include "util/cPXTimer.h"

class cIKWFont;

// An up and down arrow stepping an integer within a range, optionally beside a number field
// that shows the value as its caption. A held arrow repeats, faster the longer it is held.
class KWWinSpinner : public KWWin
{
public:
    // As its spinner interface, with a count of 0.
    static cIKWUnknown* Create();
    KWWinSpinner();
    KWWinSpinner(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;

    cIKWWinSpinner* GetSpinnerInterface() { return &mPart; }
    // 0 none, 1 the up arrow (upper half), 2 the down arrow; false outside the window.
    bool HitTest(Uint32& part, Sint32 x, Sint32 y);
    // Rebuilds the caption from the value.
    void UpdateText();
    Sint32 GetArrowWidth() const { return mArrowWidth; }
    Sint32 GetArrowHeight() const { return mArrowHeight; }
    Uint32 GetRepeatDelay() const { return mRepeatDelay; }

protected:
    ~KWWinSpinner() override;

private:
    class cSpinnerPart final : public cIKWWinSpinner
    {
    public:
        explicit cSpinnerPart(KWWinSpinner& spinner) : mSpin(spinner) {}
        bool QueryInterface(Uint32 iid, void** out) override { return mSpin.QueryInterface(iid, out); }
        Uint32 AddRef() override { return mSpin.AddRef(); }
        Uint32 Release() override { return mSpin.Release(); }

        cIKWWin* GetWindow() override { return &mSpin; }
        bool SetDigits(Sint32 placement) override;
        bool GetDigits(Sint32& placement) override;
        bool SetStyleFlag(Uint32 mask, bool on) override;
        bool GetStyleFlag(Uint32 mask) override { return (mSpin.mStyle & mask) != 0; }
        Sint32 GetValue() override { return mSpin.mValue; }
        bool SetValue(Sint32 value) override;
        bool SetRange(Sint32 lowest, Sint32 highest) override;
        bool GetRange(Sint32& lowest, Sint32& highest) override;
        bool SetStepSize(Sint32 step) override;
        bool GetStepSize(Sint32& step) override;
        bool SetImage(cIKWBitmap* image, const KWRect* rect) override;
        bool ReplaceImage(cIKWBitmap* image) override;
        bool GetImage(cIKWBitmap*& image) override;
        bool SetImageRect(const KWRect& rect) override;
        bool GetImageRect(KWRect& rect) override;
        bool SetFontStyle(cIKWFont* font) override;
        bool SetFontStyleID(Uint32 id) override;
        bool GetFontStyleID(Uint32& id) override;
        bool SetFontColorRaw(Uint32 state, Uint32 color) override;
        bool SetFontColor(Uint32 state, Uint32 color) override;
        bool GetFontColorRaw(Uint32 state, Uint32& color) override;
        bool GetFontColor(Uint32 state, Uint32& color) override;
        bool ResetFontColor(Uint32 state) override;
        bool SetAlign(Sint32 align) override;
        bool GetAlign(Sint32& align) override;
        bool SetGutters(Sint32 x, Sint32 y) override;
        bool GetGutters(Uint8& x, Uint8& y) override;
        bool SetOutlineColors(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) override;
        bool GetOutlineColors(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) override;
        bool SetOutlineColorRaw(Uint32 index, const Uint32* color) override;
        bool GetOutlineColorRaw(Uint32 index, Uint32& color) override;

    private:
        KWWinSpinner& mSpin;
    };

    void _SetUp();
    // The value moved by the step in the direction, saturating instead of overflowing.
    void _Step(Sint32 direction);
    // Arrow cells from the image, then the area applied again.
    void _ImageChanged();
    void _ReapplyArea();
    void _DrawText(cIKW2DDrawContext* context, const KWRect& textRect);

    Uint32 mStyle = kKWWinSpinnerStyleAutoNumber;
    Sint32 mDigits = 0;
    cPXTimer mRepeatTimer{cPXTimer::kMilliseconds};
    Uint32 mRepeatDelay = 400;
    Uint32 mPressedPart = 0;
    Uint32 mHoverPart = 0;
    Sint32 mMinValue = 0;
    Sint32 mMaxValue = 0;
    Sint32 mValue = 0;
    Sint32 mStep = 1;
    cKWRefPtr<cIKWFont> mFontStyle;
    Uint32 mFontStyleID;
    Sint16 mTextHeight = 0;
    Uint8 mAlign = 2;
    // 0xFFRRGGBB: normal, hilited, disabled; kSpinnerColorUnset when not set.
    Uint32 mFontColors[3];
    cKWRefPtr<cIKWBitmap> mImage;
    KWRect mImageRect;
    Uint16 mCellOriginX = 0;
    Uint16 mCellOriginY = 0;
    Sint32 mArrowWidth = 0;
    Sint32 mArrowHeight = 0;
    Uint8 mGutterX = 4;
    Uint8 mGutterY = 1;
    // 0xFFRRGGBB: left, top, right, bottom.
    Uint32 mOutlineColors[4] = {};
    Uint16 mMaxArrowWidth = 16;
    Uint16 mMinArrowWidth = 8;
    cSpinnerPart mPart{*this};
};
