#pragma once

#include "ui/controls/KWWinSlider.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "util/cPXTimer.h"

// Parts of the bar; down is toward the minimum, at the left or top.
enum eKWScrollPart : Uint32
{
    kKWScrollPartNone = 0,
    kKWScrollPartLineDown = 1,
    kKWScrollPartLineUp = 2,
    kKWScrollPartPageDown = 3,
    kKWScrollPartPageUp = 4,
    kKWScrollPartThumb = 5,
};

// A slider with a step arrow at each end: arrows step by a line, the track beside the thumb by
// a page, and a held arrow or track repeats while the bar is drawn.
class KWWinScrollbar : public KWWinSlider
{
public:
    // As its scroll bar interface, with a count of 0.
    static cIKWUnknown* Create();
    KWWinScrollbar();
    KWWinScrollbar(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    void UpdateTrack() override;
    bool SetImage(cIKWBitmap* image, const KWRect* rect) override;

    virtual void LineDown();
    virtual void LineUp();
    virtual void PageDown();
    virtual void PageUp();
    virtual bool HitTest(Uint32& part, Sint32 x, Sint32 y);
    virtual Sint32 GetArrowWidth();
    virtual Sint32 GetArrowHeight();
    virtual Sint32 GetLineIndex();
    virtual Sint32 LineIndexToValue(Uint32 index);
    virtual Sint32 GetPageIndex();
    virtual Sint32 PageIndexToValue(Uint32 index);

    cIKWWinScrollbar* GetScrollbarInterface() { return &mBarPart; }
    Uint32 GetPressedPart() const { return mPressedPart; }

protected:
    ~KWWinScrollbar() override;

private:
    class cBarPart final : public cIKWWinScrollbar
    {
    public:
        explicit cBarPart(KWWinScrollbar& bar) : mBar(bar) {}
        bool QueryInterface(Uint32 iid, void** out) override { return mBar.QueryInterface(iid, out); }
        Uint32 AddRef() override { return mBar.AddRef(); }
        Uint32 Release() override { return mBar.Release(); }

        cIKWWin* GetWindow() override { return &mBar; }
        cIKWWinSlider* GetSlider() override { return mBar.GetSliderInterface(); }
        bool SetValue(Sint32 value) override { return mBar.SetValue(value); }
        Sint32 GetValue() override { return mBar.GetValue(); }
        bool SetRange(Sint32 minimum, Sint32 maximum) override;
        bool GetRange(Sint32& minimum, Sint32& maximum) override;
        bool SetDirection(Sint32 direction) override;
        Sint32 GetDirection() override { return mBar.KWWinSlider::GetDirection(); }
        bool SetPageSize(Sint32 size) override;
        Uint32 GetPageSize() override;
        bool SetLineSize(Sint32 size) override;
        Uint32 GetLineSize() override;
        void SetLinePageCount(Uint32 lines, Uint32 pages) override;
        void GetLinePageCount(Uint32& lines, Uint32& pages) override;
        void SetImage(const KWRect* rect, cIKWBitmap* image, Uint32) override
        {
            mBar.SetImage(image, rect);
        }
        bool GetImage(KWRect& cell, cIKWBitmap*& image, Uint32& reserved) override;
        bool GetSizeLimits(KWRect& out) override;

    private:
        KWWinScrollbar& mBar;
    };

    void _SetUp();
    // The step of the part; nothing for the thumb.
    void _Step(Uint32 part);
    Sint32 _Index(Uint32 count);
    Sint32 _IndexToValue(Uint32 count, Uint32 index);
    // The value moved by the step, kept within 32 bits.
    void _StepBy(Sint64 delta);
    Sint64 _LineStep() const;
    Sint64 _PageStep() const;

    Uint32 mLineCount = 32;
    Uint32 mPageCount = 32;
    cPXTimer mRepeatTimer{cPXTimer::kMilliseconds};
    Uint32 mPressedPart = kKWScrollPartNone;
    Uint8 mOverPressedPart = 1;
    cBarPart mBarPart{*this};
};
