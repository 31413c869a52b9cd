/*
 * Declares a sound that plays either from static buffers or from a ring refilled while it plays,
 * behind small interfaces for playing, configuring, updating and attaching a source. On the
 * streaming path PlayStream has StartStream fill the ring, Refill then replaces one chunk at a
 * time as the play cursor moves on, and StopStream ends it. Slot 0 of mVoices holds the ring, and
 * cSndStreamState holds the offsets and counters those methods share. The output device is one
 * static pointer for all sounds, and it must be set before a ring can be created.
 */
#pragma once

#include "audio/cISndDataSource.h"
#include "audio/cISndSound.h"
#include "audio/cISndUpdatable.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <atomic>
#include <memory>

class cISndDevice;
class cISndEventService;
class cPXSoundDevice;
struct cPXSoundBufferDesc;

constexpr Uint32 kSndVoiceSlots = 8;
constexpr Uint32 kSndSoundBufferFlags = 0x100e0;

// 0..1024 to hundredths of a decibel, -10000..0.
Sint32 SndVolumeToDirectSound(Uint32 volume);

// The ring a streamed sound plays from, refilled chunk by chunk behind its play cursor.
struct cSndStreamState
{
    // A second reference to the sound's mpSource. StopStream and failed locks drop it to end the
    // reading, while mpSource stays set for a later start.
    cKWRefPtr<cISndDataSource> reader;
    // Six chunks times mStreamLength, so steps of one chunk land exactly on the ring's end and no
    // chunk straddles it.
    Uint32 ringSize = 0;
    Uint32 chunkSize = 0;
    // Start of the chunk to be replaced next, which holds the oldest audio. Refill leaves it alone
    // while the play cursor is inside it.
    Uint32 writeOffset = 0;
    Uint32 lastPlayCursor = 0;
    Uint32 bytesRead = 0;
    // Added up from the movement of the play cursor. Once it exceeds bytesRead, the last real
    // sample has been passed.
    Uint32 bytesPlayed = 0;
    // While set, RefillPart writes silence instead of reading. CreateStreamBuffer and StopStream
    // set it, StartStream clears it.
    bool endOfData = false;
    // Set once the last bytes of a sound that does not loop are in the ring; Refill reads nothing
    // after that.
    bool endWritten = false;
    // Steps Refill still counts down before it begins to compare bytesPlayed with bytesRead.
    Uint32 drainCount = 0;
    bool playing = false;
    // False when a sound that does not loop ends within the first filling, so the ring is played
    // through once.
    bool loopRing = false;
    bool busy = false;
};

// One sound played through output buffers: static (the whole data in one buffer, up to eight
// voices sharing it) or streamed through a ring.
class cSndDSSound : public cISndSound,
                    public cISndDirectBuffer,
                    public cISndSoundConfig,
                    public cISndUpdatable,
                    public cISndSourceAttach,
                    public cISndNotify
{
public:
    cSndDSSound();
    cSndDSSound(const cSndDSSound&) = delete;
    cSndDSSound& operator=(const cSndDSSound&) = delete;

    static cIKWUnknown* Create();
    // Whether the sound is alive; tests and updates on other threads ask.
    static bool IsLive(const cSndDSSound* sound);
    // Set by the device that owns the primary sound; null once it lets go.
    static void SetSharedDevice(cPXSoundDevice* device);
    static cPXSoundDevice* GetSharedDevice();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cISndSound
    bool Init() override { return true; }
    bool Close() override;
    bool PlayWithParameters(Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool Play(Uint32 volume, bool loop, Uint32 mode) override;
    bool IsPlaying() override;
    bool Stop() override;
    bool StopNow() override { return Stop(); }
    bool StopAllVoices() override;
    Uint32 CountVoiceSlots() override;
    Uint32 GetSoundId() override { return mSoundId; }
    void SetSoundId(Uint32 id) override { mSoundId = id; }
    bool Prepare() override;
    bool Unload() override;
    bool IsLoaded() override { return mVoices[0] != nullptr; }
    bool Pause(bool) override { return Stop(); }
    bool Resume() override { return Play(mVolume, false, kSndPlayRestart); }
    // Also true for a sound that was never started, since it only negates IsPlaying.
    bool IsPaused() override { return !IsPlaying(); }
    Uint32 GetVolume() override { return mVolume; }
    bool SetVolume(Uint32 volume) override;
    bool Fade(Uint32 from, Uint32 to, Uint32 milliseconds, bool async) override;
    bool IsFading() override { return mbFading; }
    Sint32 GetPan() override;
    bool SetPan(Sint32 pan) override;
    Uint32 GetFrequency() override;
    bool SetFrequency(Uint32 hertz) override;
    Uint32 GetBaseFrequency() override { return mFormat.samplesPerSecond; }
    bool SetTwoArguments(Uint32, Uint32) override { return false; }
    bool SetReverbMix(Uint32) override { return false; }
    Sint32 GetPriority() override { return mPriority; }
    void SetPriority(Sint32 priority) override { mPriority = priority; }
    void SetName(const cIKWString& name) override;
    bool GetName(cIKWString& out) override;
    bool SetFileRange(const char* text, Uint32 length, Uint32 streamMode) override;
    bool SetFile(const cIKWString& name, Uint32 streamMode) override;

    // Own operations
    virtual bool OpenSource();
    // Hands out the member itself, not a copy: cSndDevice writes the primary sound's format
    // through this pointer.
    virtual cSndFormat* GetFormat() { return &mFormat; }
    virtual Uint32 GetPosition();
    virtual bool SetPosition(Uint32 offset);
    virtual bool ReleaseVoices();
    virtual bool LoadStatic();
    virtual bool StartStream(bool force);
    virtual bool ShouldStream();
    virtual bool PlayStream(bool loop, bool force);
    virtual bool StopStream();
    virtual bool GetFreeVoice(cPXSoundBuffer*& out);
    virtual bool CreateVoice(cPXSoundBufferDesc* desc);
    virtual bool CreateStreamBuffer(bool force);

    // cISndDirectBuffer
    cPXSoundBuffer* GetDirectSoundBuffer() override { return mVoices[0]; }
    bool AttachAsPrimary(cISndDevice* device) override;

    // cISndSoundConfig
    Uint32 GetStreamThreshold() override;
    bool SetStreamThreshold(Uint32 bytes) override;
    bool SetStreamMode(Uint32 mode) override
    {
        mStreamMode = mode;
        return true;
    }
    void SetStreamLength(Uint32 length) override;

    // cISndUpdatable
    bool Update(Uint32 elapsedMs) override;

    // cISndSourceAttach
    bool SetDataSource(cISndDataSource* source, Uint32 streamMode) override;
    cISndDataSource* GetDataSource() override;

    // cISndNotify
    bool SetEndListener(cISndEndListener* listener) override;
    bool ClearEndListener() override;
    Uint32 GetTimeRemaining() override;

    bool IsStreamed() const { return mbStreamed; }
    bool IsStreamRunning() const { return mbStreamRunning; }
    bool IsRegistered() const { return mbRegistered; }
    Sint32 GetFadeStep() const { return mFadeStep; }
    Uint32 GetBufferBytes() const { return mBufferBytes; }
    const cSndStreamState* GetStreamState() const { return mpStream.get(); }
    cPXSoundBuffer* GetVoice(Uint32 index) const
    {
        return index < kSndVoiceSlots ? mVoices[index] : nullptr;
    }

protected:
    // Protected because the lifetime is counted: holders give the sound up through Release.
    ~cSndDSSound() override;
    // The stream ring's buffer flags, and what a sound does with its ring once made.
    virtual Uint32 StreamRingFlags();
    virtual void StreamRingMade(cPXSoundBuffer*) {}
    void UpdateRegistration();
    bool IsSoundDisabled();
    bool IsDeviceInitialised();
    void TellEndListener();
    void WriteTestOutput();
    void Refill();
    void RefillPart(Uint8* part, Uint32 bytes, bool second, Uint32 play);
    void AdvanceWriteOffset();
    static void RegistryBarrier();
    // Reads into a locked part; a looping sound starts its data again until the part is full.
    Uint32 FillPart(Uint8* part, Uint32 bytes, bool& shortRead);
    // One read of whole samples.
    Uint32 ReadWhole(Uint8* part, Uint32 bytes, bool& shortRead);

    cKWRefPtr<cISndDataSource> mpSource;
    cPXString mName;
    Uint32 mSoundId = 0;
    cPXString mFileName;
    bool mbLoopingStream = false;
    bool mbStreamed = false;
    bool mbStreamRunning = false;
    bool mbFading = false;
    bool mbWatchingEnd = false;
    bool mbRegistered = false;
    Uint32 mVolume = 1024;
    bool mbReloadPending = false;
    Uint32 mDefaultPlayMode = kSndPlayKeep;
    Sint32 mPriority = 64;
    cPXCriticalSection mLock;
    Sint32 mFadeStep = 0;
    Uint32 mFadeTarget = 0;
    cKWRefPtr<cISndEndListener> mpEndListener;
    Uint32 mStreamMode = kSndStreamStatic;
    // Slot 0 has three roles: it marks the sound as loaded, it is the buffer GetDirectSoundBuffer
    // returns, and it holds the ring of a stream.
    cPXSoundBuffer* mVoices[kSndVoiceSlots] = {};
    Uint32 mBufferBytes = 0;
    cSndFormat mFormat{0, 0, 0, 0, 0, 0, 0, 0};
    std::unique_ptr<cSndStreamState> mpStream;
    // True from a completed StartStream until StopStream; PlayStream skips the filling while it
    // holds.
    bool mbStreamPrimed = false;
    // Ring length in units of six chunks, roughly three seconds of audio each.
    Uint32 mStreamLength = 1;
    Uint32 mBufferFlags = kSndSoundBufferFlags;
    // The update thread's list takes and drops references too.
    std::atomic<Uint32> mRefCount{0};
};
