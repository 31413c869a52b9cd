#pragma once

#include "audio/cISndEventHandler.h"
#include "city/cVYRRandomCellIterator.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSystemService.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <list>
#include <vector>

class cISndEventService;
class cIVYRAudioFilter;
class cIVYRAudioOccupantFilter;
class cIVYRAudioScapeManager;
class cIVYRLot;
class cIVYROccupant;
class cIVYROccupantFilter;
class cIVYROccupantManager;
class cVYRAudioAmbienceLayer;

constexpr Uint32 kVYRAudioAmbienceManagerClassID = 0x6a12f51c;
constexpr Uint32 kVYRAudioAmbienceManagerServiceID = 0xaa12f911;
// Object 2 the automaton; the manager starts the sound its occupant names for the approach.
constexpr Uint32 kVYRMessageAutomatonApprochingIntersection = 0x8a878385;

// The number of occupants the manager's industry filter counted; 0 without a manager.
Uint32 VYRGetAmbienceIndustryCount();

// Makes the city sound alive around the listener. After a city starts it creates the ambience
// layers its tuning names and walks the square around the listener's look-at point in 2 by 2
// cell blocks, a slice of at most a millisecond a frame, handing every occupant and cell to every
// layer. It also starts, moves and stops the sounds tied to single occupants: looping sounds,
// parcel sounds that follow a parcel's condition and sounds switched by the hour of the day.
// As a listener of the sound event service it carries out the layers' score commands.
class cVYRAudioAmbienceManager final : public cIKWSystemService,
                                       public cIKWMessageTarget,
                                       public cISndEventHandler
{
public:
    // Microseconds of a steady clock; tests hand in their own.
    using tClock = std::function<Uint64()>;

    cVYRAudioAmbienceManager();
    ~cVYRAudioAmbienceManager() override;
    cVYRAudioAmbienceManager(const cVYRAudioAmbienceManager&) = delete;
    cVYRAudioAmbienceManager& operator=(const cVYRAudioAmbienceManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    Uint32 GetServiceID() const override { return kVYRAudioAmbienceManagerServiceID; }
    void SetServiceID(Uint32) override {}
    Sint32 GetServicePriority() const override { return 0; }
    bool IsServiceRunning() const override { return mbServiceRunning; }
    void SetServiceRunning(bool running) override { mbServiceRunning = running; }
    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32 passCount) override;
    bool OnTick(Uint32) override { return true; }
    Sint32 GetServiceIdlePriority() const override { return 0; }

    bool DoMessage(cIKWMessage* message) override;
    bool HandleEvent(cISndEventMessage* event) override;

    void SetClock(tClock clock) { mClock = std::move(clock); }

    // What the scan and the tuning came to.
    Uint32 GetScanState() const { return mScanState; }
    const Sint32* GetListeningCells() const { return mListeningCells; }
    const Float32* GetListeningArea() const { return mListeningArea; }
    const std::vector<Float32>& GetAreaRadii() const { return mAreaRadii; }
    Uint32 GetLayerCount() const { return static_cast<Uint32>(mLayers.size()); }
    cVYRAudioAmbienceLayer* GetLayer(Uint32 i) const;
    Sint32 GetIndustryCount() const { return mIndustryCount; }
    Uint32 GetScheduleCount() const { return static_cast<Uint32>(mSchedules.size()); }

private:
    struct sSchedule
    {
        cKWRefPtr<cIVYROccupant> occupant;
        Uint32 soundId = 0;
        Float32 last = 0.0f;
        std::vector<Float32> times;
        bool playing = false;
        Uint32 mode = 0;
    };

    void _ReadTuning();
    void _CityInit();
    void _CityShutdown();
    void _CreateAmbienceLayers();
    void _UpdateListeningArea();
    bool _ScanStep(Uint32 elapsedMs);
    void _RunSchedules();
    static Float32 _Now();
    void _Insert(cIVYROccupant* occupant, bool registering);
    void _Remove(cIVYROccupant* occupant);
    void _Move(cIVYROccupant* occupant);
    void _AddSchedule(cIVYROccupant* occupant, Uint32 soundId, const std::vector<Float32>& times,
                      Uint32 mode);
    void _RemoveSchedule(cIVYROccupant* occupant, Uint32 mode);
    bool _StartOccupantSound(cIVYROccupant* occupant, Uint32 soundId, Uint32 flags);
    bool _StopOccupantSound(cIVYROccupant* occupant, Uint32 soundId);
    void _ParcelCondition(cIVYRLot* lot, Sint32 oldCondition, Sint32 newCondition);
    void _AutomataEvent(cIKWMessage* message);
    void _Intersection(cIKWMessage* message);
    void _Focus(bool gained);
    bool _Post(Uint32 eventId, Uint32 d1, Uint32 d2 = 0, Uint32 d3 = 0, Uint32 d4 = 0);
    bool _PostPosition(Uint32 handle, const Float32 (&position)[3]);
    Uint64 _Micros() const;

    Uint32 mRefCount = 0;
    bool mbServiceRunning = false;
    bool mbInitialised = false;
    bool mbStarting = false;
    cKWRefPtr<cIVYRAudioScapeManager> mpScapes;
    cKWRefPtr<cISndEventService> mpEvents;
    cKWRefPtr<cIVYROccupantManager> mpOccupants;
    cKWRefPtr<cIVYROccupantFilter> mpTypeFilter;
    std::list<cKWRefPtr<cVYRAudioAmbienceLayer>> mLayers;
    Float32 mLookAt[3] = {};
    Float32 mListener[3] = {};
    std::list<sSchedule> mSchedules;
    bool mbCityActive = true;
    bool mbCityInitialised = false;
    std::vector<Float32> mAreaRadii;
    std::vector<Uint32> mLayerIds;
    Sint32 mListeningCells[4] = {};
    Float32 mListeningArea[4] = {};
    Float32 mCityBounds[4] = {};
    Uint32 mScanState = 0;
    cVYRRandomCellIterator mBlocks;
    Uint64 mFrameStart = 0;
    cKWRefPtr<cIVYRAudioFilter> mpIndustryFilter;
    cIVYRAudioOccupantFilter* mpIndustry = nullptr;
    Sint32 mIndustryCount = 0;
    tClock mClock;
};
