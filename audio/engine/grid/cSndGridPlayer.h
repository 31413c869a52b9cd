#pragma once

#include "audio/cISndGridPlayer.h"
#include "audio/cISndUpdatable.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"
#include "util/cPXString.h"

#include <memory>
#include <vector>

class cKWCallbackClient;
class cPXCriticalSection;
class cPXTimer;

// The one lock of every grid player in the process.
cPXCriticalSection& SndGridPlayerLock();

// The emitter positions around the listener a player or a scatter places its clips at.
struct sSndGridEmitters
{
    sSndGridEmitters();
    // Places the voice at an enabled position other than the one used last; false when no
    // position is enabled.
    bool Pick(cSndGridVoice& voice, cPXRandom& random);
    // The emitter settings the player and the scatter share; indexes past 2 are refused.
    bool SetLastRowIndex(Uint32 index);
    bool SetLastColumnIndex(Uint32 index);
    bool SetEnabled(Uint32 row, Uint32 column, bool on);
    bool SetPosition(Uint32 row, Uint32 column, Sint32 atX, Sint32 atY, Sint32 atZ);

    Uint32 lastRow = 0;
    Uint32 lastColumn = 0;
    Uint32 lastRowIndex = 2;
    Uint32 lastColumnIndex = 2;
    bool headRelative = true;
    bool enabled[3][3] = {};
    Sint32 x[3][3] = {};
    Sint32 y[3][3] = {};
    Sint32 z[3][3] = {};
    Uint32 minDistance = 100;
    Uint32 maxDistance = 1000;
};

// A grid player whose emitter settings are the player's own, as the player's and the scatter's are.
class cSndGridEmitterPlayer : public cISndGridPlayer
{
public:
    bool SetHeadRelative(bool headRelative) override;
    bool SetEmitterDistances(Uint32 minDistance, Uint32 maxDistance) override;
    bool SetEmitterLastRowIndex(Uint32 index) override;
    bool SetEmitterLastColumnIndex(Uint32 index) override;
    bool SetEmitterEnabled(Uint32 row, Uint32 column, bool enabled) override;
    bool SetEmitterPosition(Uint32 row, Uint32 column, Sint32 x, Sint32 y, Sint32 z) override;

protected:
    sSndGridEmitters mEmitters;
};

// Plays one sound grid: one voice per cell, and on the beats of its clock it retires and starts
// clips from the window of cells around its position.
class cSndGridPlayer final : public cSndGridEmitterPlayer, public cISndUpdatable
{
public:
    cSndGridPlayer();
    ~cSndGridPlayer() override;
    cSndGridPlayer(const cSndGridPlayer&) = delete;
    cSndGridPlayer& operator=(const cSndGridPlayer&) = delete;

    // The object handed out by class id is the update interface.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool LoadFromResource(const cKWPersistResourceKey& key) override;
    bool Init() override;
    bool LoadFromFile(const cIKWString& path, Uint32 gridId = 0) override;
    cSndGridTable* GetTable(Uint32 gridId = 0) override;
    bool Shutdown() override;
    bool Start() override;
    bool IsStarted() override { return mbStarted; }
    bool Stop() override;
    bool SetVolume(Sint32 volume) override;
    bool FadeTo(Uint32 durationMs, Sint32 target, bool stopWhenDone) override;
    bool SetRowPermille(Sint32 permille) override;
    bool SetColumnPermille(Sint32 permille) override;
    bool SetTagValue(Sint32 value) override;
    bool SetIntensity(Sint32 percent) override;
    bool SetTempo(Sint32 bpm) override;
    Sint32 GetRow() override { return mRow; }
    Sint32 GetColumn() override { return mColumn; }
    Sint32 GetTagValue() override { return mTagValue; }
    bool SetHold(bool hold) override;
    Sint32 GetWindowFirstRow() override;
    Sint32 GetWindowLastRow() override;
    Sint32 GetWindowFirstColumn() override;
    Sint32 GetWindowLastColumn() override;
    cSndGridVoice* GetVoice(Sint32 row, Sint32 column) override;
    bool Reseed(Uint32 seed) override;
    void SetResourceKey(const cKWPersistResourceKey* key) override;
    const cKWPersistResourceKey* GetResourceKey() override { return &mKey; }
    void SetVoiceSink(cISndGridVoiceSink* sink) override { mpSink = sink; }

    // The beat update, called by the sound event service.
    bool Update(Uint32 elapsedMs) override;

    bool LoadFromPath(const cPXString& path);
    bool Load(const cPXString& directory, const cPXString& fileName);
    bool Attach(cSndGridTable* table, const cPXString& name);
    void SetVolumeAndStart(Sint32 volume);
    void StopFade();
    bool SetVolumeNow(Sint32 volume);
    Sint32 GetSpare1() const { return mSpare1; }
    bool SetName(const cPXString& name);
    bool SetRadius(Sint32 rowRadius, Sint32 columnRadius);
    bool GetRadius(Sint32& rowRadius, Sint32& columnRadius) const;
    void SetSpare2(Sint32 value) { mSpare2 = value; }
    void SetPaused(bool paused) { mbPaused = paused; }
    void SetPair(Sint32 a, Sint32 b);
    bool IsInWindow(Sint32 row, Sint32 column) const;
    bool StopNow();
    bool ChooseCellToStart(Sint32& row, Sint32& column, Sint32 group);
    bool ChooseCellToRetire(Sint32& row, Sint32& column);
    void StopCell(Sint32 row, Sint32 column);
    bool ToggleCell(Sint32 row, Sint32 column);
    Sint32 CellScore(Sint32 row, Sint32 column, Sint32 group);
    Sint32 CountActive() const;
    Sint32 CountRetiring() const;
    Sint32 CountPlaying() const;
    bool IsRunnable() const { return !mbInitialised || mbStarted; }
    Sint32 TargetVoices() const;
    Sint32 VoiceLimit() const;

    // What the voices read of their owner, and what tests look at.
    cPXRandom& Random() { return mRandom; }
    Sint32 CurrentVolume() const { return mVolume; }
    Sint32 TableVolume() const;
    bool IsInitialised() const { return mbInitialised; }
    bool IsFading() const { return mbFading; }
    Sint32 GetIntensity() const { return mIntensity; }
    Sint32 GetBeatInCycle() const { return mBeatInCycle; }
    Sint32 GetNextBeat() const { return mNextBeat; }
    Sint32 GetBaseBeat() const { return mBaseBeat; }
    Sint32 GetCellsInWindow() const { return mCellsInWindow; }
    Sint32 GetGroupsInWindow() const { return mGroupsInWindow; }
    Sint32 GetFadeStep() const { return mFadeStep; }
    cKWCallbackClient* GetFadeClient() const { return mpFadeClient.get(); }
    sSndGridEmitters& Emitters() { return mEmitters; }
    // Milliseconds from clock time 0 to the beat; 0xFFFFFFFF (never due) at tempo 0.
    Uint32 BeatToMs(Sint32 beat) const;
    void CountWindow();
    bool PickEmitter(cSndGridVoice& voice) { return mEmitters.Pick(voice, mRandom); }
    static void FadeStep(void* context);

private:
    bool IsLastHandled(Sint32 row, Sint32 column) const;
    void ProcessBeat(Sint32 target, Sint32 limit, Sint32& rememberedGroup);
    void DestroyVoices();
    Sint32 ClampPosition(Sint32 permille, Sint32 count, Sint32 radius, bool rowAxis) const;
    void EndFade(bool fromStep);

    bool mbInitialised = false;
    Uint32 mRefCount = 0;
    cPXRandom mRandom;
    Sint32 mVolume = 1024;
    std::unique_ptr<cPXTimer> mpClock;
    cSndGridTable* mpTable = nullptr;
    bool mbStarted = false;
    bool mbHold = false;
    Sint32 mTempo = 0;
    Sint32 mColumn = 1;
    Sint32 mRow = 1;
    Sint32 mSpare1 = 1;
    Sint32 mTagValue = 1;
    Sint32 mCellsInWindow = 15;
    Sint32 mBeatInCycle = 0;
    Sint32 mNextBeat = 1;
    Sint32 mBaseBeat = 0;
    Sint32 mGroupsInWindow = 0;
    Sint32 mColumnRadius = 3;
    Sint32 mRowRadius = 3;
    Sint32 mLastHandledRow = 0;
    Sint32 mLastHandledColumn = 0;
    Sint32 mLastStartedRow = 0;
    Sint32 mLastStartedColumn = 0;
    Sint32 mPairA = 1;
    Sint32 mPairB = 1;
    cSndGridVoice* mVoices[64][64] = {};
    cPXString mName;
    Sint32 mIntensity = 100;
    Sint32 mSpare2 = 0;
    bool mbPaused = false;
    bool mbFading = false;
    std::unique_ptr<cKWCallbackClient> mpFadeClient;
    // A fade that ended inside its own callback leaves its client here, deleted later.
    std::unique_ptr<cKWCallbackClient> mpSpentFadeClient;
    Sint32 mFadeStep = 100;
    Sint32 mFadeTarget = 0;
    bool mbStopWhenFaded = false;
    cKWPersistResourceKey mKey;
    cKWRefPtr<cISndGridVoiceSink> mpSink;
    // Tables taken by a later load while the voices still point into the cells of the first.
    std::vector<cSndGridTable*> mKeptTables;
};
