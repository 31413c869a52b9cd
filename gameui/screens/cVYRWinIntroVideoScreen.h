#pragma once

#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

class cKWMovieWindow;
class cKWPersistResourceKey;

constexpr Uint32 kVYRWinIntroVideoScreenClassID = 0x2a3832aa;
// What the screen hears from its clips and sends itself as it goes through the intro.
constexpr Uint32 kVYRWinMsgIntroVideo1Done = 0x8aaafd43;
constexpr Uint32 kVYRWinMsgIntroPlayVideo2 = 0xeaac1a96;
constexpr Uint32 kVYRWinMsgIntroVideo2Done = 0x4a384f52;
constexpr Uint32 kVYRWinMsgIntroDone = 0xcaac6a52;
constexpr Uint32 kVYRWinMsgIntroSkipped = 0xeaad620a;
// The clips and the two logos' layouts; each logo's top window has the same id.
constexpr Uint32 kVYRIntroClipType = 0x0a8b0e70;
constexpr Uint32 kVYRIntroClipGroup = 1;
constexpr Uint32 kVYRIntroClip1Instance = 2;
constexpr Uint32 kVYRIntroClip2Instance = 1;
constexpr Uint32 kVYRIntroLogoGroup = 0x96a006b0;
constexpr Uint32 kVYRIntroLogo1Instance = 0xaaaaf3d1;
constexpr Uint32 kVYRIntroLogo2Instance = 0x8aa9aa14;
constexpr Uint32 kVYRIntroLogoWindowID = 0xaaa9c9d9;
constexpr Sint32 kVYRIntroVideoWidth = 768;
constexpr Sint32 kVYRIntroVideoHeight = 384;

// The game's first screen: a clip, a logo that fades in and out, a second clip and a second
// logo, then the region screen. A click or Escape during a clip skips to the splash screen.
// Each step is a window message the screen posts to itself, so that it runs on a later round.
class cVYRWinIntroVideoScreen : public KWWin
{
public:
    cVYRWinIntroVideoScreen();
    cVYRWinIntroVideoScreen(cIKWWinMgr* manager, cKWKeyboardState* context);
    // Made by the class registry, with the window's reference.
    static cIKWUnknown* Create();

    // Ids 1 and the class id, and the window's own.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;

    cKWMovieWindow* GetVideo() const { return mpVideo.get(); }
    cIKWWin* GetLogo1() const { return mpLogo1.get(); }
    cIKWWin* GetLogo2() const { return mpLogo2.get(); }

protected:
    ~cVYRWinIntroVideoScreen() override;
    // Milliseconds since the current logo appeared; a test sets its own.
    virtual Uint64 _LogoMilliseconds() { return mStopwatch.GetElapsed(); }
    virtual void _RestartLogoClock();
    // Queues the clip of the data set in the video window; a test queues its own.
    virtual bool _QueueClip(const cKWPersistResourceKey& key, Uint32 flags);

private:
    cKWRefPtr<cIKWWin> _MakeLogo(Uint32 instance, Sint32 fadeInMs, Sint32 fadeOutMs);
    // Queues the clip; one that does not open counts as played at once.
    void _PlayClip(Uint32 instance, Uint32 flags, Uint32 doneMessage);
    void _SendSelf(Uint32 type);
    void _Skip();
    // The region screen or the splash in place of this one, once.
    void _ReplaceWith(bool splash);

    cKWRefPtr<cKWMovieWindow> mpVideo;
    cKWRefPtr<cIKWWin> mpLogo1;
    cKWRefPtr<cIKWWin> mpLogo2;
    cPXTimer mStopwatch{cPXTimer::kMilliseconds};
    Uint32 mRedrawCountdown = 0;
    bool mbReplaced = false;
};
