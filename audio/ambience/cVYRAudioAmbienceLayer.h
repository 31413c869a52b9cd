#pragma once

#include "audio/ambience/cVYRAudioSmoothedSource.h"
#include "city/cVYRLinearCurve.h"
#include "framework/cIKWMessageTarget.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>
#include <vector>

class cISndGridPlayer;
class cIVYRAudioCellFilter;
class cIVYRAudioConditionFilter;
class cIVYRAudioFilter;
class cIVYRAudioOccupantFilter;
class cIVYROccupant;
class cVYRSoundPointClusters;

constexpr Uint32 kVYRAudioAmbienceLayerClassID = 0x4a2835fe;
constexpr Uint32 kVYRAmbienceTuningType = 0x6534284a;
constexpr Uint32 kVYRAmbienceTuningGroup = 0xca25875d;

// The score commands a layer queues for its players; object 2 of each event is the player and
// the ambience manager carries them out when the sound event service delivers them.
// Words 1 to 3: the score's type, group and instance.
constexpr Uint32 kSndEventScoreLoad = 0x8a3fc101;
constexpr Uint32 kSndEventScoreClose = 0x8a3fc102;
// Word 1: non-zero plays without positions.
constexpr Uint32 kSndEventScorePlay = 0x8a3fc103;
constexpr Uint32 kSndEventScoreFadeOut = 0x8a3fc104;
// Word 1: the volume.
constexpr Uint32 kSndEventScoreSetVolume = 0x8a3fc105;
// Word 1: the activity, in percent.
constexpr Uint32 kSndEventScoreSetActivity = 0x8a3fc106;
// Words 1 and 2: the emitters' inner and outer distance.
constexpr Uint32 kSndEventScoreSetDistances = 0x8a3fc107;

// The game's ambience detail: 0 low, 1 medium, 2 full (the value until it is set).
void VYRSetAmbienceDetail(Sint32 detail);
Sint32 VYRGetAmbienceDetail();

// One strand of the city's background sound, described by one tuning exemplar. The ambience
// manager hands it every occupant and cell around the listener; what passes the layer's filters
// is gathered into clusters, whose count drives the layer's scores (placed at up to nine of the
// clusters) and its loop sounds (at their weighted centre).
class cVYRAudioAmbienceLayer final : public cIKWMessageTarget
{
public:
    static constexpr Uint32 kScoreType = 0x2026960b;
    static constexpr Uint32 kMaxEmitters = 9;

    explicit cVYRAudioAmbienceLayer(Uint32 instance);
    ~cVYRAudioAmbienceLayer() override;
    cVYRAudioAmbienceLayer(const cVYRAudioAmbienceLayer&) = delete;
    cVYRAudioAmbienceLayer& operator=(const cVYRAudioAmbienceLayer&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool DoMessage(cIKWMessage* message) override;

    bool Init();
    bool Shutdown();
    const cPXString& GetName() const { return mName; }
    void SetName(const cPXString& name) { mName = name; }
    void SetUserValue(Uint32 value) { mUserValue = value; }
    Uint32 GetUserValue() const { return mUserValue; }
    void GetSoundPosition(Float32 (&out)[3]) const;
    void SetActive(bool active) { mbActive = active; }
    bool IsActive() const { return mbActive; }

    bool AddLoopSound(Uint32 soundId);
    bool RemoveLoopSound(Uint32 soundId);
    void _LoadFreshnessScore();
    bool AddFreshnessScore(const cKWPersistResourceKey& key);
    bool RemoveFreshnessScore(Uint32 instance);
    void SetMasterLevel(Uint32 level);

    bool EvaluateConditions();
    void TestCell(Sint32 x, Sint32 z);
    void TestOccupant(cIVYROccupant* occupant);
    bool AddOccupant(cIVYROccupant* occupant);
    bool MoveOccupant(cIVYROccupant* occupant);
    bool RemoveOccupant(cIVYROccupant* occupant);

    // rect: x min, z min, x max, z max in world units.
    void BeginScan(const Float32 (&rect)[4]);
    void UpdateSounds(Uint32 elapsedMs, const Float32 (&lookAt)[3], const Float32 (&listener)[3]);
    void EndScan();
    void SetFocusLost(bool lost);

    // What the last update chose.
    Uint32 GetEmitterCount() const { return static_cast<Uint32>(mEmitterCount); }
    const Float32* GetEmitterPosition(Uint32 i) const { return mEmitters[i]; }
    Float32 GetLevelInput() const { return mLevelInput; }
    Uint32 GetScoreVolume() const { return mScoreVolume; }
    Uint32 GetScoreActivity() const { return mScoreActivity; }
    Uint32 GetLoopLevel() const { return mLoopLevel; }

    // Thinning to at most nine centres, one per third of the rectangle each way, and the
    // weighting of the emitters by how nearly they lie in the line of sight; kept apart so
    // that their edge cases can be shown plainly.
    static Uint32 ThinCentres(const std::vector<std::vector<Float32>>& centres,
                              const Float32 (&rect)[4], Float32 (&out)[kMaxEmitters][3]);
    static void WeighSoundPosition(const Float32 (*emitters)[3], Uint32 count,
                                   const Float32 (&lookAt)[3], const Float32 (&listener)[3],
                                   Float32 base, Float32 (&out)[3]);
    // A curve's value as a level: NaN and negative values are 0, huge ones are capped.
    static Uint32 CurveLevel(Float32 value);

    // The filter objects of every layer, one per class id; emptied when the last layer stops.
    static Uint32 GetSharedFilterCount();

private:
    struct sFilterEntry
    {
        cKWRefPtr<cIVYRAudioFilter> filter;
        cIVYRAudioOccupantFilter* occupant = nullptr;
        cIVYRAudioCellFilter* cell = nullptr;
        cIVYRAudioConditionFilter* condition = nullptr;
    };
    struct sScore
    {
        bool playing = false;
        Uint32 lastVolume = 0;
        Uint32 lastActivity = 0;
        cKWPersistResourceKey key;
        cKWRefPtr<cISndGridPlayer> player;
    };
    struct sLoop
    {
        Uint32 soundId = 0;
        Uint32 handle = 0;
        Float32 lastPosition[3] = {};
        Uint32 lastLevel = 0;
        // Milliseconds since its start was sent, counted up to the check below.
        Uint32 sinceStart = 0;
    };
    // Loops whose sound has ended (a sound that does not loop, or one the sound manager stopped)
    // lose their handle, so that the next step starts them again.
    void _ForgetEndedLoops(Uint32 elapsedMs);
    enum eList
    {
        kAllOf,
        kNoneOf,
        kAnyOf,
        kListCount
    };
    enum eFamily
    {
        kConditionFamily,
        kCellFamily,
        kOccupantFamily
    };

    bool _ReadTuningValues(Uint32 instance);
    void _SetDefaults();
    void _AddFilters();
    bool _AddFilter(Uint32 classId, eList list);
    void _MakeClusters();
    void _ReleaseClusters();
    // The filter rule over the filters of one family; ask evaluates one of them.
    template <typename tAsk>
    bool _PassFamily(eFamily family, tAsk ask) const;
    void ApplyLevels();
    void StepLoopSounds(Uint32 elapsedMs);
    bool _PostScore(Uint32 eventId, cISndGridPlayer* player, Uint32 d1 = 0, Uint32 d2 = 0,
                    Uint32 d3 = 0);
    bool _Post(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4);
    static void _StaticRemoveAllFilters();

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    bool mbActive = true;
    bool mbFocusLost = false;
    Float32 mScanRect[4] = {};
    Float32 mOccupantRadius = 50.0f;
    Float32 mCellRadius = 50.0f;
    cKWRefPtr<cVYRSoundPointClusters> mpOccupantClusters;
    cKWRefPtr<cVYRSoundPointClusters> mpCellClusters;
    cKWRefPtr<cVYRSoundPointClusters> mpMergedClusters;
    Uint32 mClusterMode = 1;
    Uint32 mLevelSource = 5;
    Float32 mEmitters[kMaxEmitters][3] = {};
    Sint32 mEmitterCount = 0;
    Float32 mLevelInput = 0.0f;
    Float32 mLookAt[3] = {};
    Float32 mListener[3] = {};
    Float32 mSoundPosition[3] = {};
    Uint32 mScoreVolume = 0;
    Uint32 mScoreActivity = 0;
    Uint32 mLoopLevel = 0;
    cVYRAudioSmoothedSource mSmoothed;
    bool mbConditionTested = false;
    bool mbConditionResult = false;
    std::vector<sFilterEntry> mFilters[kListCount];
    std::list<sScore> mScores;
    std::list<sLoop> mLoops;
    cPXString mName;
    Uint32 mInstance;
    Uint32 mUserValue = 0;
    Uint32 mLoopSoundId = 0;
    Uint32 mMasterLevel = 1024;
    cVYRPiecewiseLinearCurve mActivityCurve;
    cVYRPiecewiseLinearCurve mVolumeCurve;
    cVYRPiecewiseLinearCurve mLoopLevelCurve;
    std::vector<Uint32> mScoreList;
    std::vector<Uint32> mFilterClasses[kListCount];
    Uint32 mScoreDistance = 100;
    Sint32 mDetail = 2;
    Float32 mFocusBase = 1.0f;
};
