#pragma once

#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;
class cIKWFont;

constexpr Uint32 kVYRWinImageGaugeIID = 0x0bcbf1df;
constexpr Uint32 kVYRWinImageGaugeClassID = 0xcbcbf1e0;

// A value between a minimum and a maximum shown as one frame of an image strip.
class cIVYRWinImageGauge : public cIKWUnknown
{
public:
    virtual KWWin* AsWindow() = 0;
    virtual void SetImage(cIKWBitmap* image) = 0;
    virtual cIKWBitmap* GetImage() const = 0;
    virtual void SetFrameCount(Uint32 count) = 0;
    virtual Uint32 GetFrameCount() const = 0;
    virtual void SetMinimum(Float32 minimum) = 0;
    virtual Float32 GetMinimum() const = 0;
    virtual void SetMaximum(Float32 maximum) = 0;
    virtual Float32 GetMaximum() const = 0;
    virtual void SetValue(Float32 value) = 0;
    virtual Float32 GetValue() const = 0;
    virtual void SetStyleID(Uint32 id) = 0;
    virtual Uint32 GetStyleID() const = 0;
    virtual void SetOptionFlag(Uint32 mask, bool on) = 0;
    virtual bool TestOptionFlag(Uint32 mask) const = 0;
};

// The strip holds the frames side by side: frame 0 while the gauge is off, frames 1 to N - 1 the
// levels from the minimum to the maximum. The gauge never takes the mouse.
class cVYRWinImageGauge final : public KWWin, public cIVYRWinImageGauge
{
public:
    cVYRWinImageGauge();
    cVYRWinImageGauge(cIKWWinMgr* manager, cKWKeyboardState* context);
    // Made by the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;

    KWWin* AsWindow() override { return this; }
    void SetImage(cIKWBitmap* image) override;
    cIKWBitmap* GetImage() const override { return mImage.get(); }
    void SetFrameCount(Uint32 count) override;
    Uint32 GetFrameCount() const override { return mFrameCount; }
    void SetMinimum(Float32 minimum) override;
    Float32 GetMinimum() const override { return mMinimum; }
    void SetMaximum(Float32 maximum) override;
    Float32 GetMaximum() const override { return mMaximum; }
    void SetValue(Float32 value) override;
    Float32 GetValue() const override { return mValue; }
    void SetStyleID(Uint32 id) override;
    Uint32 GetStyleID() const override { return mStyleId; }
    void SetOptionFlag(Uint32 mask, bool on) override;
    bool TestOptionFlag(Uint32 mask) const override { return (mOptionFlags & mask) != 0; }

    // The frame shown while the window is enabled.
    Uint32 GetCurrentFrame() const { return mCurrentFrame; }
    cIKWFont* GetStyle() const { return mStyle.get(); }

    static constexpr Uint32 kDefaultStyleID = 0x68963c4c;

protected:
    ~cVYRWinImageGauge() override;

private:
    void _UpdateFrame();

    cKWRefPtr<cIKWBitmap> mImage;
    cKWRefPtr<cIKWFont> mStyle;
    Uint32 mFrameCount = 0;
    Float32 mMinimum = 0.0f;
    Float32 mMaximum = 1.0f;
    Float32 mValue = 0.0f;
    Uint32 mCurrentFrame = 0;
    Uint32 mStyleId = kDefaultStyleID;
    Uint32 mOptionFlags = 0;
};
