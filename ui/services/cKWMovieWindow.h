#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/services/cKWMovieSoundStream.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

#include <deque>
#include <vector>

class cIKWBitmap;
class cIKWGraphicDriverHost;
class cIKWMessage;
class cIKWMessageServer;
class cISndSound;
class cIPXFile;
class cKWPersistResourceKey;

// A child window that plays queued movie clips one after another: video frames decoded when the
// clip clock makes them due and drawn straight to the screen, the sound fed to a streaming
// sound. It pauses while the main canvas window is inactive and tells its notify target once
// when the queue has played out.
class cKWMovieWindow : public KWWin
{
public:
    // Clip flags.
    static constexpr Uint32 kClipNotSkippable = 0x1;
    static constexpr Uint32 kClipScaleUp = 0x2;
    // Samples buffered before the sound starts, so that it does not run dry at once.
    static constexpr Uint32 kSoundStartSamples = 0x20A8A;

    // With the program's window manager, or with the given one.
    cKWMovieWindow();
    cKWMovieWindow(cIKWWinMgr* manager, cKWKeyboardState* context);

    // kKWMessageTargetIID gives the canvas listener; everything else is the window's.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    // Decodes what the clip clock makes due and draws the frame; keeps the window dirty so
    // that it is drawn again on the next frame.
    bool OnDraw() override;

    // Opens the resource's record as a stream and queues it; false queues nothing.
    bool QueueClip(const cKWPersistResourceKey& key, Uint32 flags);
    // Queues an open stream (a reference added).
    bool QueueStream(cIPXFile* stream, Uint32 flags);
    // Told once, with the message id, when the queue has played out; a reference is held and
    // null clears it. The window's own notify target is left as it is.
    using KWWin::SetNotifyTarget;
    void SetNotifyTarget(cIKWWin* target, Uint32 messageId);
    bool StopIfSkippable();
    // Ends the current clip; the last frame stays on screen and the next draw starts the next
    // clip (or, with an empty queue, tells the notify target).
    void Stop();
    // Canvas messages: deactivation pauses, activation resumes.
    bool DoMessage(cIKWMessage* message);

    bool IsPlaying() const { return mpStream != nullptr; }
    bool IsPaused() const { return mPaused != 0; }
    bool IsSoundAvailable() const { return mSoundAvailable != 0; }
    Sint32 GetFramesPlayed() const { return mFramesPlayed; }
    Uint32 GetQueuedClipCount() const { return static_cast<Uint32>(mQueue.size()); }
    cIKWBitmap* GetFrameImage() const { return mFrameImage.get(); }
    cKWMovieSoundStream& GetSoundStream() { return mSoundStream; }

protected:
    ~cKWMovieWindow() override;

private:
    class cCanvasTarget final : public cIKWMessageTarget
    {
    public:
        explicit cCanvasTarget(cKWMovieWindow& window) : mWindow(window) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mWindow.AddRef(); }
        Uint32 Release() override { return mWindow.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mWindow.DoMessage(message); }

    private:
        cKWMovieWindow& mWindow;
    };

    struct sClip
    {
        Uint32 flags = 0;
        cKWRefPtr<cIPXFile> stream;
    };

    bool _StartNextClip();
    bool _DecodeUntil(Sint32 target);
    bool _SkipChunk();
    bool _DecodeVideoChunk(Uint32 tag, bool behind);
    bool _CreateFrameImage(Uint32 width, Uint32 height);
    bool _ReadSoundHeader();
    bool _DecodeSoundChunk();
    void _CloseStream();
    bool _ReadU32(Uint32& out);
    void _RegisterForCanvas();

    cPXTimer mClipClock{cPXTimer::kMicroseconds};
    std::deque<sClip> mQueue;
    cKWRefPtr<cIPXFile> mpStream;
    Uint32 mStreamLength = 0;
    Uint8 mSkippable = 0;
    Uint8 mScaleUp = 0;
    std::vector<Uint8> mCompressedFrame;
    std::vector<Uint8> mFrameBuffers[2];
    Uint32 mCurrentIndex = 0;
    Uint32 mReferenceIndex = 0;
    Uint8 mNewClip = 0;
    Uint32 mPairsPerRow = 0;
    Uint32 mRows = 0;
    // The frame buffers' size in pixels: the frame's, rounded up to whole macroblocks.
    Uint32 mBufferWidth = 0;
    Uint32 mBufferHeight = 0;
    Uint64 mFrameDuration = 0;
    Sint32 mFramesPlayed = -1;
    Uint8 mPaused = 0;
    cKWRefPtr<cIKWWin> mNotifyTarget;
    Uint32 mNotifyMessageId = 0;
    cKWRefPtr<cISndSound> mSoundPlayer;
    Uint8 mSoundEnabled = 1;
    Uint8 mSoundAvailable = 0;
    cKWMovieSoundStream mSoundStream;
    cKWRefPtr<cIKWGraphicDriverHost> mDrawing;
    cKWRefPtr<cIKWBitmap> mFrameImage;
    std::vector<Uint8> mChannelBuffers[2];
    cKWRefPtr<cIKWMessageServer> mCanvasNotifier;
    cCanvasTarget mCanvasTarget{*this};
};
