#pragma once

#include "audio/cISndGridPlayer.h"
#include "audio/cISndSound.h"
#include "resdb/cKWFileNameKeyParser.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cISndSound;
class cSndGridPlayer;

// The voice of one grid cell.
class cISndGridVoice : public cIKWUnknown
{
public:
    virtual cSndGridCell* GetCell() = 0;
    virtual bool SetCell(cSndGridCell* cell) = 0;
    virtual bool Play() = 0;
    virtual void OnBeat() = 0;
    virtual bool Stop() = 0;
    virtual bool Reset() = 0;
    virtual bool SetVolume(Sint32 volume) = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsActive() = 0;
    virtual bool IsDisabled() = 0;
    virtual void SetDisabled(bool disabled) = 0;
    virtual void ApplyPan() = 0;
    virtual bool SetHeadRelative(bool headRelative) = 0;
    virtual bool SetPosition(Sint32 x, Sint32 y, Sint32 z) = 0;
    virtual bool SetDistances(Uint32 minDistance, Uint32 maxDistance) = 0;
    virtual void SetSink(cISndGridVoiceSink* sink) = 0;
    virtual bool IsHeadRelative() = 0;
    virtual Sint32 GetPositionX() = 0;
    virtual Sint32 GetPositionY() = 0;
    virtual Sint32 GetPositionZ() = 0;
};

// How a clip name names its sound: an id held in 8 hexadecimal digits, or a file name.
struct sSndGridClip
{
    bool hasId = false;
    Uint32 id = 0;
    cPXString fileName;
};
sSndGridClip SndGridResolveClip(const cPXString& name);

// Plays the clip of one cell for its player: makes the sound through the data-source manager,
// sets its volume, pitch and place, and counts the beats of a looping clip. With a sink set,
// the sink makes and places the sound instead.
class cSndGridVoice final : public cISndGridVoice, public cKWFileNameKeyParser
{
public:
    enum eState : Sint32
    {
        kIdle = 0,
        kPlaying = 2,
        kFadingOut = 3,
    };

    explicit cSndGridVoice(cSndGridPlayer* owner) : mpOwner(owner) {}
    ~cSndGridVoice() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    cSndGridCell* GetCell() override { return mpCell; }
    bool SetCell(cSndGridCell* cell) override;
    bool Play() override;
    void OnBeat() override;
    bool Stop() override;
    bool Reset() override;
    bool SetVolume(Sint32 volume) override;
    bool IsPlaying() override { return mState == kPlaying; }
    bool IsActive() override { return mState != kIdle; }
    bool IsDisabled() override { return mbDisabled; }
    void SetDisabled(bool disabled) override { mbDisabled = disabled; }
    void ApplyPan() override;
    bool SetHeadRelative(bool headRelative) override;
    bool SetPosition(Sint32 x, Sint32 y, Sint32 z) override;
    bool SetDistances(Uint32 minDistance, Uint32 maxDistance) override;
    void SetSink(cISndGridVoiceSink* sink) override { mpSink = sink; }
    bool IsHeadRelative() override { return mbHeadRelative; }
    Sint32 GetPositionX() override { return mX; }
    Sint32 GetPositionY() override { return mY; }
    Sint32 GetPositionZ() override { return mZ; }

    Sint32 ComputeVolume();
    Sint32 GetState() const { return mState; }
    Sint32 GetBeatsLeft() const { return mBeatsLeft; }
    bool IsRetiring() const { return mbRetire; }
    void SetRetire(bool retire) { mbRetire = retire; }
    Sint32 GetComputedVolume() const { return mComputedVolume; }
    cISndSound* GetSound() const { return mpSound.get(); }

private:
    bool PlayThroughSink();
    // The semitone offset of this start, within the cell's range as drawn.
    bool PickPitch(Sint32& offset);
    void ReleaseSound();

    Uint32 mRefCount = 0;
    cSndGridPlayer* mpOwner;
    cKWRefPtr<cISndSound> mpSound;
    Sint32 mState = kIdle;
    cSndGridCell* mpCell = nullptr;
    Sint32 mBeatsLeft = 0;
    bool mbRetire = false;
    Sint32 mRandomFactor = 0;
    Sint32 mVolume = 1024;
    Sint32 mComputedVolume = 0;
    bool mbPositionSet = false;
    bool mbHeadRelative = true;
    Sint32 mX = 0;
    Sint32 mY = 0;
    Sint32 mZ = 100;
    Uint32 mMinDistance = 1000;
    Uint32 mMaxDistance = 100;
    cKWRefPtr<cISndGridVoiceSink> mpSink;
    bool mbDisabled = false;
};
