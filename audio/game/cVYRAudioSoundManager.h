#pragma once

#include "audio/cISndEventHandler.h"
#include "audio/cISndSound.h"
#include "audio/cISndUpdatable.h"
#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefPtr.h"

#include <atomic>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

class cISndDataSourceManager;
class cISndEventService;
class cISndRegisters;

constexpr Uint32 kVYRAudioSoundManagerClassID = 0x4a47dc0d;
constexpr Uint32 kVYRAudioSoundManagerIID = 0x4a47dc0d;

// Plays the game's effect sounds. Every sound that game code starts through a sound event
// becomes one record, found by its handle; the manager refuses a start that repeats too soon or
// passes the caps, lowers the level of every copy as copies pile up, merges the copies of one
// looping sound into one voice, holds sounds while the application has lost the focus, and stops
// them. The sound event service calls it as an event listener and as an update client, one call
// at a time under the service's lock.
class cVYRAudioSoundManager final : public cISndEventHandler,
                                    public cISndUpdatable,
                                    public cISndEndListener,
                                    public cIKWMessageTarget
{
public:
    struct sRecord
    {
        Uint32 soundId = 0;
        Uint32 handle = 0;
        cKWRefPtr<cISndSound> sound;
        cKWRefPtr<cISndRegisters> voice;
        Sint32 level = 1024;
        Float32 levelFactor = 1.0f;
        Float32 position[3] = {};
        Uint32 flags = 0;
        Uint32 startTime = 0;
        Float32 innerRange = 0.0f;
        Float32 outerRange = 0.0f;
        Uint32 holdCount = 0;
        std::vector<sRecord*> children;
        sRecord* parent = nullptr;
        Float32 groupPosition[3] = {};
        // A plain sample rather than a track: no sound module gives it the master level, so
        // the record sets its fade level to it.
        bool plain = false;
    };

    // Record flags.
    static constexpr Uint32 kLevelSet = 0x01;
    static constexpr Uint32 kPositionSet = 0x02;
    static constexpr Uint32 kHeldOutOfRange = 0x08;
    static constexpr Uint32 kHeldPaused = 0x10;
    static constexpr Uint32 kFollowsPause = 0x20;

    cVYRAudioSoundManager();
    ~cVYRAudioSoundManager() override;
    cVYRAudioSoundManager(const cVYRAudioSoundManager&) = delete;
    cVYRAudioSoundManager& operator=(const cVYRAudioSoundManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // The sound event listener: true for an event it consumed.
    bool HandleEvent(cISndEventMessage* event) override;
    // The periodic client, every update of the service.
    bool Update(Uint32 elapsedMs) override;
    // The sound-done notification.
    void OnSoundEnded(cISndSound* sound) override;
    bool DoMessage(cIKWMessage* message) override;

    bool Init();
    bool Shutdown();
    bool _ReadTuningValues();

    // Each sends its event at once through the service; false without one.
    bool SetMasterVolume(Uint32 level);
    bool StartSound(Uint32 soundId, Uint32 handle);
    bool SetSoundPosition(Uint32 handle, Float32 x, Float32 y, Float32 z);
    bool UpdateSounds();
    bool StopAllSounds(bool atOnce);
    bool SetAppFocus(bool gained);

    Uint32 GetMasterVolume() const { return mMasterLevel; }
    Uint32 GetRecordCount() const { return mRecordCount; }
    Uint32 GetOneShotCount() const { return mOneShotCount; }
    Uint32 GetLoopLeaderCount() const { return mLoopLeaderCount; }
    // The record of a handle, for its callers' inspection; null when none plays.
    const sRecord* FindRecord(Uint32 handle) const;

private:
    using tRecords = std::list<sRecord>;

    bool _Send(Uint32 eventId, Uint32 d1 = 0, Uint32 d2 = 0, Uint32 d3 = 0, Uint32 d4 = 0);
    bool _Start(Uint32 soundId, Uint32 handle, Uint32 flags);
    bool _Stop(Uint32 handle, bool atOnce);
    void _StopAll(bool atOnce);
    bool _SetLevel(Uint32 handle, Sint32 level);
    bool _SetPosition(Uint32 handle, const Float32 position[3]);
    void _UpdateAll();
    void _Focus(bool gained);
    // The restart of a sound that runs a program.
    void _ResetSound(sRecord& record);
    bool _Restart(Uint32 handle);
    void _WriteLevel(sRecord& record);
    void _WritePosition(sRecord& record);
    // Where a 3DEffect voice is seen from (the view's eye) or a 3D voice heard from (the
    // listener), and the direction looked in; false for other voices or without either.
    bool _Reference(const sRecord& record, Float32 (&point)[3], Float32 (&direction)[3]) const;
    // The place of merged copies, weighed by their levels and their nearness to the axis.
    void _UpdateGroupPosition(sRecord& record);
    // A looping 3D voice is held while it is beyond its outer range of the listener.
    void _ApplyRange(sRecord& record);
    // A sound that follows the simulation's pause is held while the simulator is paused.
    void _ApplyPause(sRecord& record);
    Uint32 _Hold(sRecord& record, bool now);
    Uint32 _Release(sRecord& record);
    void _AttachDone(sRecord& record, bool attach);
    bool _Loops(const sRecord& record) const;
    // The effect-sound level of the preferences while their switch is on, else 0.
    static Uint32 _PreferredLevel(bool& on);
    tRecords::iterator _Find(Uint32 handle);

    std::atomic<Uint32> mRefCount{0};
    Uint32 mMasterLevel = 1024;
    Uint32 mClock = 0;
    Uint32 mRefreshCountdown = 0;
    std::unordered_map<Uint32, tRecords::iterator> mByHandle;
    tRecords mSounds;
    Uint32 mRecordCount = 0;
    Uint32 mOneShotCount = 0;
    Uint32 mLoopLeaderCount = 0;
    cKWRefPtr<cISndEventService> mpEvents;
    cKWRefPtr<cISndDataSourceManager> mpSupport;
    Uint32 mInstanceCap = 3;
    Uint32 mOneShotCap = 10;
    Uint32 mThirdValue = 30;
    // The instance attenuation as (copies already playing, level factor x 1024) points.
    std::vector<std::pair<Float32, Float32>> mCurve;
    bool mbInitialised = false;
};
