#pragma once

#include "audio/cISnd3DSound.h"
#include "audio/cISndRefreshable.h"
#include "audio/cISndRegisters.h"
#include "audio/cISndSound.h"
#include "audio/cISndTrack.h"
#include "audio/cISndUpdatable.h"
#include "audio/engine/cSndSample.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <array>
#include <atomic>
#include <list>
#include <set>
#include <vector>

class cISndDataSourceManager;
class cISndEngine;
class cISndEventService;
class cISndHitList;
class cISndRegisterMapper;
class cISndRegisterSet;
class cISndTrackDataBlock;

// The engine's programmable sound. It runs its byte code a little on every update tick, keeps
// every parameter and variable in registers (its own set, then its definition and the
// definition's parents), and plays one sound of its own, its channel, made from register 18.
// It takes no lock: the event service's update thread and its callers reach it one at a time.
class cSndTrack : public cISndTrack,
                  public cISndRegisters,
                  public cISnd3DSound,
                  public cISndSound,
                  public cISndRefreshable,
                  public cISndUpdatable,
                  public cISndTrackIdSet,
                  public cISndNotify
{
public:
    cSndTrack();
    ~cSndTrack() override;
    cSndTrack(const cSndTrack&) = delete;
    cSndTrack& operator=(const cSndTrack&) = delete;

    static cIKWUnknown* Create();
    // Tracks alive in the process.
    static Uint32 GetLiveCount();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cISndTrack
    cISndSound* GetSound() override { return static_cast<cISndSound*>(this); }
    cISnd3DSound* Get3DSound() override { return static_cast<cISnd3DSound*>(this); }
    cISndTrackIdSet* GetIdSet() override { return static_cast<cISndTrackIdSet*>(this); }
    cISndRegisters* GetRegisters() override { return static_cast<cISndRegisters*>(this); }
    bool Init(cISndRegisterSet* definition) override;
    bool QueryDefinition(Uint32 iid, void** out) override;
    bool SetOwnHitList(cISndHitList* hitList) override;
    bool QueryHitList(Uint32 iid, void** out) override;
    Float32 GetDuration() override;
    bool ClearRegisters() override;
    bool Tick(Uint32 elapsedMs) override { return Update(elapsedMs); }
    bool Reserved4(Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool Start() override;
    void SetSuspendFlag(bool on) override { mbSuspended = on; }
    bool GetSuspendFlag() override { return mbSuspended; }
    bool Step() override;
    bool GetInstructionAddress(const Uint8** out) override;
    bool Reserved3a(Uint32, Uint32, Uint32) override { return false; }
    bool Reserved3b(Uint32, Uint32, Uint32) override { return false; }
    Uint32 GetRefCount() override { return mRefCount; }
    // Also the update client's tick.
    bool Update(Uint32 elapsedMs) override;
    bool Reserved2a(Uint32, Uint32) override { return false; }
    bool LoadTrack(Uint32 trackId) override;
    bool Reserved2b(Uint32, Uint32) override { return false; }
    bool StopChannel() override;
    bool SetRegister25(Uint32 value) override { return SetRegister(25, value, false); }
    bool SetRegister26(Uint32 value) override { return SetRegister(26, value, false); }
    bool SetRegister23(Uint32 value) override { return SetRegister(23, value, false); }
    bool OnRegisterChanged(Uint32 id) override;
    // Also the register interface's read.
    Sint32 GetRegister(Uint32 id) override;

    // cISndRegisters
    bool SetRegister(Uint32 id, Uint32 value, bool quiet) override;
    void ClearRegister(Uint32 id, bool quiet) override;
    bool HasRegister(Uint32 id) override;
    bool SetRegisterFloat(Uint32 id, Float32 value, bool quiet) override;
    Float32 GetRegisterFloat(Uint32 id) override;

    // cISndSound
    bool Init() override { return true; }
    bool Close() override;
    bool PlayWithParameters(Uint32 p0, Uint32 p1, Uint32 p2, Uint32 p3) override;
    bool Play(Uint32 volume, bool, Uint32) override { return PlayWithParameters(volume, 0, 0, 0); }
    bool IsPlaying() override;
    bool Stop() override;
    bool StopNow() override;
    bool StopAllVoices() override { return false; }
    Uint32 CountVoiceSlots() override { return 0; }
    Uint32 GetSoundId() override { return mSoundId; }
    void SetSoundId(Uint32 id) override { mSoundId = id; }
    bool Prepare() override;
    bool Unload() override;
    bool IsLoaded() override { return mLoadCount != 0; }
    bool Pause(bool alsoChannel) override;
    bool Resume() override;
    bool IsPaused() override { return mbPaused; }
    Uint32 GetVolume() override { return static_cast<Uint32>(GetRegister(21)); }
    bool SetVolume(Uint32 volume) override { return SetRegister(21, volume, false); }
    bool Fade(Uint32, Uint32, Uint32, bool) override { return false; }
    bool IsFading() override { return GetRegister(42) != 0; }
    Sint32 GetPan() override { return GetRegister(22); }
    bool SetPan(Sint32 pan) override { return SetRegister(22, static_cast<Uint32>(pan), false); }
    Uint32 GetFrequency() override { return static_cast<Uint32>(GetRegister(23)); }
    bool SetFrequency(Uint32 hertz) override;
    Uint32 GetBaseFrequency() override { return static_cast<Uint32>(GetRegister(73)); }
    bool SetTwoArguments(Uint32, Uint32) override { return false; }
    bool SetReverbMix(Uint32) override { return false; }
    Sint32 GetPriority() override { return GetRegister(19); }
    void SetPriority(Sint32 priority) override
    {
        SetRegister(19, static_cast<Uint32>(priority), false);
    }
    void SetName(const cIKWString& name) override { mName.Copy(name); }
    bool GetName(cIKWString& out) override;
    bool SetFileRange(const char*, Uint32, Uint32) override { return false; }
    bool SetFile(const cIKWString&, Uint32) override { return false; }

    // cISnd3DSound: only the position means anything to a track.
    void GetPosition(Float32* x, Float32* y, Float32* z) override;
    bool SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetVelocity(Float32*, Float32*, Float32*) override {}
    bool SetVelocity(Float32, Float32, Float32) override { return false; }
    void GetPositionAndVelocity(Float32*, Float32*, Float32*, Float32*, Float32*, Float32*) override
    {
    }
    bool SetPositionAndVelocity(Float32, Float32, Float32, Float32, Float32, Float32) override
    {
        return false;
    }
    void SetDistanceClass(Uint32) override {}
    void GetMinDistance(Float32*) override {}
    bool SetMinDistance(Float32) override { return false; }
    void GetMaxDistance(Float32*) override {}
    bool SetMaxDistance(Float32) override { return false; }
    bool SetHeadRelative(bool) override { return false; }
    bool IsHeadRelative() override { return false; }

    // cISndRefreshable
    bool Refresh() override { return UpdateMapper(); }

    // cISndTrackIdSet
    bool CopyIds(std::set<Uint32>& out) override;
    bool AddId(Uint32 id) override;
    bool RemoveId(Uint32 id) override;
    bool ClearIds() override;
    bool IdsChanged() override { return UpdateMapper(); }

    // cISndNotify
    bool SetEndListener(cISndEndListener* listener) override;
    bool ClearEndListener() override { return true; }
    Uint32 GetTimeRemaining() override { return 0; }

    // The single instruction at the instruction pointer.
    bool ExecuteInstruction();
    bool IsRunning() const { return mbRunning; }
    // The comparison flags, for tools that show a running track.
    bool GetFlagEq() const { return mbEq; }
    bool GetFlagGt() const { return mbGt; }
    bool GetFlagLt() const { return mbLt; }
    Sint32 GetWaitCounter() const { return mWait; }
    size_t GetCallDepth() const { return mCallStack.size(); }

protected:
    // Everything of the other track but its references count and running state: references are
    // shared with it, the embedded sample is left as made.
    void CopyTrackState(const cSndTrack& from);
    Uint32 RefCount() const { return mRefCount; }

private:
    void _WriteToChildren(Uint32 id, Uint32 value, bool quiet);
    // A code address: the block it lies in and the offset from the block's first byte.
    struct sCodeAddress
    {
        cKWRefPtr<cISndTrackDataBlock> block;
        Uint32 offset = 0;
    };

    void Report(const char* text);
    void SetFlags(Sint64 value);
    cISndRegisterSet* OwnSet();
    bool MakeChannel();
    void DropChannel();
    bool UpdateMapper();
    bool UpdatePitch();
    bool PlayNote();
    void StartChild(Uint32 soundId);
    void EndRun();
    void StepRamp(Uint32 elapsedMs);
    // Ends the track's program after code that reads or jumps outside its block.
    void IllegalCode();
    bool Fetch(Uint32 width, Uint32& out);
    bool FetchRegister(Uint32& number);
    bool JumpTo(Uint32 target);
    bool ExecuteOperation(Uint32 code, Uint32 start);
    void SequenceGroupKill(Uint32 group, Uint32 start);
    void SequenceGroupReturn(Uint32 group);
    void StopTracksOf(Uint32 definitionId, bool now);

    cPXString mName;
    Uint32 mSoundId = 0;
    Uint32 mLoadCount = 0;
    Sint32 mWait = 0;
    Sint32 mNoteCounter = 0;
    Uint32 mRefCount = 0;
    bool mbRunning = false;
    bool mbPaused = false;
    Uint32 mLastSoundId = 0;
    // The block base is the block of the start address; the pointer may lie in another block
    // after a call into another track's code.
    sCodeAddress mStart;
    sCodeAddress mPointer;
    sCodeAddress mLoop;
    std::list<sCodeAddress> mCallStack;
    cKWRefPtr<cISndRegisters> mpChannelRegisters;
    cKWRefPtr<cISndSound> mpChannel;
    cKWRefPtr<cISndRegisterSet> mpLocalTarget;
    cKWRefPtr<cISndRegisterMapper> mpMapper;
    cKWRefPtr<cISndEngine> mpEngine;
    cKWRefPtr<cISndEventService> mpEvents;
    cKWRefPtr<cISndDataSourceManager> mpManager;
    std::list<cKWRefPtr<cISndSound>> mChildren;
    bool mbEq = false;
    bool mbGt = false;
    bool mbLt = false;
    std::array<cKWRefPtr<cISndRegisterSet>, 10> mChain;
    cKWRefPtr<cISndHitList> mpOwnHitList;
    cKWRefPtr<cISndHitList> mpHitList;
    std::set<Uint32> mIds;
    cKWRefPtr<cISndEndListener> mpEndListener;
    bool mbSuspended = false;
    cSndSample mSample;
    bool mbFadeStopPending = false;

    static std::atomic<Uint32> sLiveCount;
};
