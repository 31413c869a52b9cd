#pragma once

#include "framework/cKWCallbackClient.h"
#include "ui/controls/cIKWWinSkinScrollbar.h"
#include "ui/window/KWWin.h"

// Image ids of the window builder's default strips.
constexpr Uint32 kKWSkinScrollVertArrowsImage = 0x0bd7935f;
constexpr Uint32 kKWSkinScrollVertTrackImage = 0xcbd79361;
constexpr Uint32 kKWSkinScrollVertThumbImage = 0x4bd79362;
constexpr Uint32 kKWSkinScrollHorzArrowsImage = 0x4bd79360;
constexpr Uint32 kKWSkinScrollHorzTrackImage = 0x8bd79361;
constexpr Uint32 kKWSkinScrollHorzThumbImage = 0x0bd79363;

// A scroll bar drawn from an arrow strip, a track strip and a thumb strip (plain shapes without
// them). It keeps a position within a range, pages on track clicks, repeats held arrows and
// track clicks through a timer that posts to itself, and follows a dragged thumb. Part sizes
// and the thumb are worked out lazily, in 64 bits, so extreme ranges cannot overflow.
class KWWinSkinScrollbar : public KWWin
{
public:
    static constexpr Uint32 kFirstRepeatMs = 300;
    static constexpr Uint32 kRepeatMs = 70;

    // As its bar interface, with a count of 0.
    static cIKWUnknown* Create();
    KWWinSkinScrollbar();
    KWWinSkinScrollbar(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave(cIKWWin* next) override;

    cIKWWinSkinScrollbar* GetBarInterface() { return &mPart; }

    bool SetPosition(Sint32 position, bool notify);
    // One of eKWSkinScrollPart for a point in the window's own coordinates.
    Uint8 HitPart(Sint32 x, Sint32 y);

    Sint32 GetArrowLength() { return _Sizes().arrow; }
    Sint32 GetTrackCapLength() { return _Sizes().trackCap; }
    Sint32 GetThumbCapLength() { return _Sizes().thumbCap; }
    Sint32 GetThumbOffset();
    Sint32 GetThumbSize();
    Uint8 GetHotPart() const { return mHotPart; }
    Uint8 GetPressedPart() const { return mPressedPart; }
    bool IsRepeating() const { return mRepeatTimer.IsRunning(); }

protected:
    ~KWWinSkinScrollbar() override;

private:
    class cBarPart final : public cIKWWinSkinScrollbar
    {
    public:
        explicit cBarPart(KWWinSkinScrollbar& bar) : mBar(bar) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mBar.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mBar.AddRef(); }
        Uint32 Release() override { return mBar.Release(); }

        cIKWWin* GetWindow() override { return &mBar; }
        bool SetOrientation(Uint32 orientation) override;
        bool GetOrientation(Uint32& out) override;
        bool SetPosition(Sint32 position, bool notify) override;
        bool GetPosition(Sint32& out) override;
        Sint32 GetPositionValue() override { return mBar.mPosition; }
        bool SetMinimum(Sint32 minimum) override;
        bool GetMinimum(Sint32& out) override;
        bool SetMaximum(Sint32 maximum) override;
        bool GetMaximum(Sint32& out) override;
        bool SetPageSize(Sint32 size) override;
        bool GetPageSize(Sint32& out) override;
        bool SetPageOverlap(Sint32 overlap) override;
        bool GetPageOverlap(Sint32& out) override;
        bool SetLineStep(Sint32 step) override;
        bool GetLineStep(Sint32& out) override;
        bool SetArrowImage(cIKWBitmap* image) override;
        cIKWBitmap* GetArrowImage() override { return mBar.mArrowImage.get(); }
        bool SetTrackImage(cIKWBitmap* image) override;
        cIKWBitmap* GetTrackImage() override { return mBar.mTrackImage.get(); }
        bool SetThumbImage(cIKWBitmap* image) override;
        cIKWBitmap* GetThumbImage() override { return mBar.mThumbImage.get(); }
        bool GetPreferredSize(Sint32 out[2]) override;

    private:
        KWWinSkinScrollbar& mBar;
    };

    struct sSizes
    {
        Sint32 arrow;
        Sint32 trackCap;
        Sint32 thumbCap;
    };

    static constexpr Uint8 kDirtySizes = 0x1;
    static constexpr Uint8 kDirtyThumb = 0x2;

    void _SetUp();
    const sSizes& _Sizes();
    void _ComputeSizes();
    void _ComputeThumb();
    // Changes a range value, then clamps the position again with notification.
    void _SetRangeValue(Sint32& field, Sint32 value);
    void _SetImage(cKWRefPtr<cIKWBitmap>& field, cIKWBitmap* image);
    // The bar's length and thickness, and the track between the arrows.
    Sint64 _Length();
    Sint64 _Track();
    Sint64 _Along(Sint32 x, Sint32 y) const
    {
        return mOrientation == kKWSkinScrollbarHorizontal ? x : y;
    }
    // The press repeated: arrows by the line step, the track by a page less the overlap.
    void _Step(Uint8 part);
    void _StartRepeat();
    static void _OnRepeatTimer(void* context);
    void _DrawImages();
    void _DrawPlain();

    Sint32 mPosition = 0;
    Sint32 mMinimum = 0;
    Sint32 mMaximum = 256;
    Sint32 mPageSize = 16;
    Sint32 mPageOverlap = 1;
    Sint32 mLineStep = 1;
    cKWRefPtr<cIKWBitmap> mArrowImage;
    cKWRefPtr<cIKWBitmap> mTrackImage;
    cKWRefPtr<cIKWBitmap> mThumbImage;
    sSizes mSizes{0, 0, 0};
    Sint32 mPreferredWidth = 0;
    Sint32 mPreferredHeight = 0;
    Sint32 mThumbOffset = 0;
    Sint32 mThumbSize = 1;
    Sint64 mGrabOffset = 0;
    // Nothing is worked out yet when the bar is made.
    Uint8 mDirty = kDirtySizes | kDirtyThumb;
    Uint8 mOrientation = kKWSkinScrollbarVertical;
    Uint8 mHotPart = kKWSkinPartNone;
    Uint8 mPressedPart = kKWSkinPartNone;
    cKWCallbackClient mRepeatTimer;
    cBarPart mPart{*this};
};
