#pragma once

#include "ui/controls/cIKWWinBMP.h"
#include "ui/window/KWWin.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

// The picture window: one image, a source rectangle of it at its natural size or the whole
// window as a nine-cell grid, optionally on a filled background. It reports left presses,
// releases and moves to its notify target and, with the notify flag, hands its mouse messages
// to the parent as well.
class KWWinBMP : public KWWin
{
public:
    // As its window, with a count of 0.
    static cIKWUnknown* Create();
    KWWinBMP();
    KWWinBMP(cIKWWinMgr* manager, cKWKeyboardState* context);

    // kKWWinBMPIID gives the bitmap interface; 1, kKWWinIID and kKWWinMsgTargetIID the window.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool ContainsScreenPoint(Sint32 x, Sint32 y) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    cIKWWinBMP* GetBMPInterface() { return &mPart; }

protected:
    ~KWWinBMP() override;

private:
    class cBMPPart final : public cIKWWinBMP
    {
    public:
        explicit cBMPPart(KWWinBMP& bitmap) : mBitmap(bitmap) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mBitmap.AddRef(); }
        Uint32 Release() override { return mBitmap.Release(); }

        cIKWWin* GetWindow() override { return &mBitmap; }
        void SetImage(cIKWBitmap* image) override;
        bool GetImage(Uint32 iid, void** out) override;
        void SetAlpha(bool enabled, float alpha) override;
        void GetAlpha(bool& enabled, float& alpha) override;
        void SetImageRect(const KWRect& rect) override;
        void GetImageRect(KWRect& out) override { out = mBitmap.mImageRect; }
        bool GetFlag(Uint32 mask) override { return (mBitmap.mBMPFlags & mask) != 0; }
        void SetFlag(Uint32 mask, bool on) override;

    private:
        KWWinBMP& mBitmap;
    };

    void _ResetImageRect(Sint64 width, Sint64 height);
    bool _Notify(Uint32 type, Sint32 x, Sint32 y);

    cKWRefPtr<cIKWBitmap> mpImage;
    bool mbAlphaEnabled = false;
    float mAlpha = 0.5f;
    KWRect mImageRect{0, 0, 0, 0};
    Uint32 mBMPFlags = kKWWinBMPFlagTransparentBackground | kKWWinBMPFlagImageRect;
    cBMPPart mPart{*this};
};
