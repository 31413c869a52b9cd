#pragma once

#include "framework/cKWCallbackClient.h"
#include "gameui/common/IVYRWinButtonMenuFrame.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

class cVYRWinButtonMenuFrame : public KWWin, public IVYRWinButtonMenuFrame
{
public:
    static constexpr Uint32 kFirstRepeatMs = 300;
    static constexpr Uint32 kRepeatMs = 100;

    cVYRWinButtonMenuFrame() = default;
    cVYRWinButtonMenuFrame(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
    {
    }

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    // Only the arrow column takes the mouse; clicks on the pointer go through.
    bool ContainsPoint(Sint32 x, Sint32 y) override;
    // The mouse is routed by screen points: tested the same way, or the pointer lying over the
    // menu's own button would take a second press on the button.
    bool ContainsScreenPoint(Sint32 x, Sint32 y) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseLeave(cIKWWin* next) override;

    KWWin* GetWindow() override { return this; }
    void SetFrameSkin(cIKWBitmap* image, Sint32 a, Sint32 b, Sint32 d, Sint32 e, Sint32 f, Sint32 g,
                      Sint32 hy) override;
    void LayoutAround(Sint32 menuWidth, Sint32 menuHeight, Sint32 x, Sint32 y, Sint32 minY,
                      Sint32 maxY) override;
    void GetContentRect(KWRect& out) override { out = mContentRect; }
    void SetArrowsEnabled(bool up, bool down) override;

    bool IsUpEnabled() const { return mUpEnabled; }
    bool IsDownEnabled() const { return mDownEnabled; }
    Sint32 GetPointerTop() const { return mPointerTop; }
    // 0 none, 1 the up arrow, 2 the down arrow.
    Sint32 GetHover() const { return mHover; }
    // The repeat of a held arrow, as the timer calls it.
    void Repeat();

protected:
    ~cVYRWinButtonMenuFrame() override;

private:
    static void _OnRepeat(void* context);
    void _SendStep();
    void _SetHover(Sint32 hover);
    Sint32 _ArrowCell(bool enabled, Sint32 arrow) const;

    cKWRefPtr<cIKWBitmap> mpImage;
    Sint32 mA = 0, mB = 0, mC = 0, mD = 0, mE = 0, mF = 0, mG = 0, mHy = 0;
    Sint32 mPointerTop = 0;
    KWRect mContentRect{};
    bool mUpEnabled = false;
    bool mDownEnabled = false;
    Sint32 mHover = 0;
    Sint32 mPressed = 0;
    cKWCallbackClient mRepeatTimer{cKWCallbackClient::eThread::kMain};
};
