/*
 * Offers one slider through two faces: a window with virtual geometry and input methods, and a
 * nested part that forwards cIKWWinSlider calls to that same window. Both work on the same
 * fraction, range and direction, so a change through either is seen by the other. The virtual
 * methods let a derived slider replace the thumb size, the track or the mapping from points, while
 * the value logic here stays shared.
 */
#pragma once

#include "ui/controls/cIKWWinSlider.h"
#include "ui/window/KWWin.h"

// An integer value within a range shown as a thumb on a straight track. The value is kept as
// the thumb's fraction of the range, so thumb, value and range stay consistent when any changes.
class KWWinSlider : public KWWin
{
public:
    // As its window, with a count of 0.
    static cIKWUnknown* Create();
    KWWinSlider();
    KWWinSlider(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // The mouse handlers ignore the result and pass on whatever was written, starting from 0, so
    // an override must set out even when it returns false.
    virtual bool PointToFraction(Float32& out, Sint32 x, Sint32 y);
    virtual void UpdateThumbRect();
    // An override must leave mThumbRect up to date as well, because OnDraw uses it directly.
    virtual void UpdateTrack();
    virtual Sint32 GetThumbWidth();
    virtual Sint32 GetThumbHeight();
    virtual bool SetFraction(Float32 fraction);

    cIKWWinSlider* GetSliderInterface() { return &mSliderPart; }
    Sint32 GetValue();
    bool SetValue(Sint32 value);
    void SetMinValue(Sint32 value);
    void SetMaxValue(Sint32 value);
    Sint32 GetMinValue() const { return mMinValue; }
    Sint32 GetMaxValue() const { return mMaxValue; }
    // Stores the direction only. Set it before SetImage, which splits the strip along the
    // direction in force at that moment.
    void SetDirection(Sint32 direction) { mDirection = direction; }
    Sint32 GetDirection() const { return mDirection; }
    virtual bool SetImage(cIKWBitmap* image, const KWRect* rect);
    Float32 GetFraction() const { return mFraction; }
    Sint32 GetTrackStart() const { return mTrackStart; }
    Sint32 GetTrackEnd() const { return mTrackEnd; }
    Sint32 GetThumbPosition() const { return mThumbPosition; }
    const KWRect& GetThumbRect() const { return mThumbRect; }
    cIKWBitmap* GetImage() const { return mImage.get(); }
    const KWRect& GetImageCell() const { return mImageCell; }

protected:
    ~KWWinSlider() override;

    // Sends the notification code to the notify target with the window's id.
    void Notify(Uint32 code);
    // The range as a 64-bit width.
    Sint64 GetRangeWidth() const { return Sint64(mMaxValue) - mMinValue; }

    // Thumb positions at fractions 0 and 1. The start is the larger one on a vertical track that
    // has room to move, so code needing an ordered pair must sort them.
    Sint32 mTrackStart = 0;
    Sint32 mThumbPosition = 0;
    Sint32 mTrackEnd = 0;
    KWRect mThumbRect;
    cKWRefPtr<cIKWBitmap> mImage;
    // The first of the strip's four cells, in bitmap coordinates; its size is also the thumb's
    // size while an image is set.
    KWRect mImageCell{0, 0, 16, 16};

private:
    // Has no reference count of its own: AddRef and Release act on the slider that contains it, so
    // holding this interface keeps the whole window alive.
    class cSliderPart final : public cIKWWinSlider
    {
    public:
        explicit cSliderPart(KWWinSlider& slider) : mSlider(slider) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mSlider.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mSlider.AddRef(); }
        Uint32 Release() override { return mSlider.Release(); }

        cIKWWin* GetWindow() override { return &mSlider; }
        Sint32 GetValue() override { return mSlider.GetValue(); }
        bool SetValue(Sint32 value) override { return mSlider.SetValue(value); }
        void SetMinValue(Sint32 value) override { mSlider.SetMinValue(value); }
        Sint32 GetMinValue() override { return mSlider.mMinValue; }
        void SetMaxValue(Sint32 value) override { mSlider.SetMaxValue(value); }
        Sint32 GetMaxValue() override { return mSlider.mMaxValue; }
        void SetDirection(Sint32 direction) override { mSlider.mDirection = direction; }
        void GetDirection(Sint32& direction) override { direction = mSlider.mDirection; }
        bool SetImage(cIKWBitmap* image, const KWRect* rect) override
        {
            return mSlider.SetImage(image, rect);
        }
        bool GetImage(cIKWBitmap*& image, KWRect& cell) override;

    private:
        KWWinSlider& mSlider;
    };

    void _SetUp();
    // Stores the fraction, moves the thumb and reports the change; the guard is already set.
    void _ApplyFraction(Float32 fraction);

    Sint32 mDirection = kKWSliderVertical;
    Sint32 mMinValue = 0;
    Sint32 mMaxValue = 32;
    // The value is never stored; GetValue derives it from this and the range.
    Float32 mFraction = 0.0f;
    // Nonzero from the start of a value change until its notification has returned.
    Uint8 mInValueChange = 0;
    cSliderPart mSliderPart{*this};
};
