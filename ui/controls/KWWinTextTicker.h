#pragma once

#include "framework/KWTickMessage.h"
#include "ui/controls/cIKWWinTextTicker.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

#include <list>
#include <memory>

class cIKWBitmap;
class cIKWFont;
class cIKWString;

// A one-line news ticker: queued messages scroll in from the right edge one character at a time
// while the picture moves left a few pixels per step. The steps are taken while the window is
// painted, so the ticker needs no timer of its own.
class KWWinTextTicker : public KWWin
{
public:
    // As its window, with a count of 0.
    static cIKWUnknown* Create();
    KWWinTextTicker();
    KWWinTextTicker(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    void SetCaption(const cIKWString&) override {}
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;

    cIKWWinTextTicker* GetTickerInterface() { return &mPart; }
    // One step of the picture, as a paint takes it once the frequency has passed.
    void Step();
    cIKWBitmap* GetSurface() { return mSurface.get(); }
    // Bytes of the current message's text revealed so far.
    Uint32 GetRevealedBytes() const { return mRevealed; }

protected:
    ~KWWinTextTicker() override;

private:
    struct sMessage
    {
        Uint32 id = 0;
        Uint32 flags = 0;
        cKWRefPtr<cIKWString> text;
        cKWRefPtr<cIKWFont> font;
        Sint32 left = 0;
        Sint32 right = 0;
        Uint32 textColor = 0;
        Uint32 backColor = 0;
        KWTickMessage notification;
        tKWTickerCallback callback = nullptr;
        Uint32 context = 0;
    };
    using tMessages = std::list<std::unique_ptr<sMessage>>;

    class cTickerPart final : public cIKWWinTextTicker
    {
    public:
        explicit cTickerPart(KWWinTextTicker& ticker) : mTicker(ticker) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mTicker.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mTicker.AddRef(); }
        Uint32 Release() override { return mTicker.Release(); }

        Uint32 AddMessage(cIKWString* text, Uint32 textColor, Uint32 backColor, Uint32 flags,
                          const KWTickMessage* notification) override;
        Uint32 AddMessageWithCallback(cIKWString* text, Uint32 textColor, Uint32 backColor,
                                      Uint32 flags, tKWTickerCallback callback,
                                      Uint32 context) override;
        bool RemoveMessage(Uint32 id) override;
        bool ClearMessages() override;
        bool SetFont(cIKWFont* font) override;
        void SetSpeed(Uint32 pixels) override { mTicker.mSpeed = pixels; }
        void SetFrequency(Uint32 milliseconds) override { mTicker.mFrequency = milliseconds; }
        Uint32 GetSpeed() override { return mTicker.mSpeed; }
        Uint32 GetFrequency() override { return mTicker.mFrequency; }
        cIKWWin* GetWindow() override { return &mTicker; }

    private:
        KWWinTextTicker& mTicker;
    };

    void _MakeSurface();
    Uint32 _Queue(std::unique_ptr<sMessage> message);
    void _StartNextWaiting();
    void _StartMessage(std::unique_ptr<sMessage> message);
    void _NextMessage();
    Sint32 _TextWidth(const sMessage& message, cIKWFont* font);
    void _FillSurface(Uint32 pixel, const KWRect& area);
    Uint32 _SurfaceColor(Uint32 displayPixel);

    cPXTimer mStepTimer{cPXTimer::kMilliseconds};
    Sint32 mRevealGap = 0;
    cKWRefPtr<cIKWBitmap> mSurface;
    Uint32 mCurrentFlags = 0;
    Uint32 mEncoding = 8;
    // The message being revealed; null when there is none.
    sMessage* mpCurrent = nullptr;
    // Bytes of the current text already revealed.
    Uint32 mRevealed = 0;
    Uint32 mLastID = 0;
    cKWRefPtr<cIKWFont> mFont;
    cKWRefPtr<cIKWFont> mCurrentFont;
    Uint32 mCurrentTextColor = 0;
    Uint32 mCurrentBackColor = 0;
    tMessages mShown;
    tMessages mWaiting;
    Uint32 mSpeed = 2;
    Uint32 mFrequency = 50;
    cTickerPart mPart{*this};
};
