/*
 * Declares a grid player that is itself built from other grid players. Row, column, tag and seed
 * calls are passed on to the players it holds, while its own window is a single entry without a
 * voice. Callers reach it through either the player interface or the scatter interface, and both
 * share one reference count.
 */
#pragma once

#include "audio/cISndGridPlayer.h"
#include "audio/cISndUpdatable.h"
#include "audio/engine/grid/cSndGridPlayer.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"
#include "util/cPXTimer.h"

#include <list>
#include <map>

class cISndEventService;

// The scatter's own interface.
class cISndGridScatter : public cIKWUnknown
{
public:
    virtual cISndGridPlayer* GetPlayerInterface() = 0;
    virtual bool SetGridEnabled(Uint32 gridId, bool enabled) = 0;
    virtual bool SetScatterValue(Sint32 value) = 0;
    virtual Sint32 GetScatterValue() = 0;
    virtual void SetFlag(bool flag) = 0;
};

// Sprinkles single clips from the windows of several grids around the listener: every few
// seconds one voice, weighted by its cell's class, plays once at a random emitter position.
// The grids' own beat clocks never run.
class cSndGridScatter final : public cISndGridScatter, public cSndGridEmitterPlayer, public cISndUpdatable
{
public:
    cSndGridScatter();
    ~cSndGridScatter() override;

    // The object handed out by class id is the player interface.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Adds no reference, unlike QueryInterface.
    cISndGridPlayer* GetPlayerInterface() override { return this; }
    bool SetGridEnabled(Uint32 gridId, bool enabled) override;
    bool SetScatterValue(Sint32 value) override;
    Sint32 GetScatterValue() override { return mScatterValue; }
    void SetFlag(bool flag) override { mbFlag = flag; }

    bool LoadFromResource(const cKWPersistResourceKey& key) override;
    bool Init() override;
    // Adds the grid of the file under the id.
    bool LoadFromFile(const cIKWString& path, Uint32 gridId = 0) override;
    cSndGridTable* GetTable(Uint32 gridId = 0) override;
    // Leaves the update registration alone; Stop and the destructor end it.
    bool Shutdown() override { return true; }
    bool Start() override;
    bool IsStarted() override { return mbStarted; }
    bool Stop() override;
    bool SetVolume(Sint32 volume) override;
    bool FadeTo(Uint32 durationMs, Sint32 target, bool stopWhenDone) override;
    bool SetRowPermille(Sint32 permille) override;
    bool SetColumnPermille(Sint32 permille) override;
    bool SetTagValue(Sint32 value) override;
    bool SetIntensity(Sint32 percent) override;
    bool SetTempo(Sint32) override { return false; }
    // Gives back the permille value set last, not a row index.
    Sint32 GetRow() override { return mRowPermille; }
    Sint32 GetColumn() override { return mColumnPermille; }
    Sint32 GetTagValue() override { return mTagValue; }
    bool SetHold(bool hold) override;
    // The four bounds describe one entry at 0, 0, for which GetVoice returns null. Code that walks
    // the window as Rebuild does finds nothing to play here.
    Sint32 GetWindowFirstRow() override { return 0; }
    Sint32 GetWindowLastRow() override { return 0; }
    Sint32 GetWindowFirstColumn() override { return 0; }
    Sint32 GetWindowLastColumn() override { return 0; }
    cSndGridVoice* GetVoice(Sint32, Sint32) override { return nullptr; }
    bool Reseed(Uint32 seed) override;
    void SetResourceKey(const cKWPersistResourceKey* key) override;
    const cKWPersistResourceKey* GetResourceKey() override { return &mKey; }
    void SetVoiceSink(cISndGridVoiceSink*) override {}

    bool Update(Uint32 elapsedMs) override;

    bool AddGrid(const cIKWString& path, Uint32 gridId);
    // Needed after any change to the players, their windows or the enabled flags, because the
    // collected pointers and sums are not refreshed elsewhere.
    void Rebuild();
    Sint32 GetWindowVoiceCount() const { return mWindowVoiceCount; }
    Sint32 GetTotalWeight() const { return mTotalWeight; }
    Sint32 GetEnabledGridCount() const { return mEnabledGridCount; }
    const std::list<cSndGridVoice*>& GetActiveVoices() const { return mActive; }

private:
    bool IsTestOutput() const;

    // Starts at 0, so the first holder has to call AddRef.
    Uint32 mRefCount = 0;
    // Null until Init has found the service.
    cKWRefPtr<cISndEventService> mpEvents;
    // These references keep the players alive, and the plain pointers in the maps and the list
    // below rely on them.
    std::map<Uint32, cKWRefPtr<cISndGridPlayer>> mPlayers;
    std::map<Uint32, cSndGridTable*> mTables;
    std::map<Uint32, bool> mEnabled;
    // Ordered by grid id, then row, then column, which is also the order in which the weighted
    // draw walks.
    std::map<Sint32, cSndGridVoice*> mWindowVoices;
    // Voices triggered by Update, oldest first and at most four; not owned.
    std::list<cSndGridVoice*> mActive;
    cPXTimer mClock{cPXTimer::kMilliseconds};
    // Milliseconds on mClock. It is 0 after each trigger, because the clock restarts with it.
    Uint32 mLastTrigger = 0;
    Sint32 mWindowVoiceCount = 0;
    // Stops at the largest Sint32 instead of wrapping.
    Sint32 mTotalWeight = 0;
    Sint32 mEnabledGridCount = 0;
    cPXRandom mRandom;
    bool mbStarted = false;
    bool mbHold = false;
    // Update triggers nothing at 0, so the scatter is silent until SetVolume has been called.
    Sint32 mVolume = 0;
    Sint32 mColumnPermille = 0;
    Sint32 mRowPermille = 0;
    Sint32 mScatterValue = 0;
    Sint32 mTagValue = 0;
    Sint32 mIntensity = 0;
    bool mbFlag = false;
    bool mbFadeRequested = false;
    bool mbStopWhenFaded = false;
    cKWPersistResourceKey mKey;
};
