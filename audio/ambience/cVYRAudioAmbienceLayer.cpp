/*
 * Turns what a scan of the city finds into the levels and positions of scores and loop sounds.
 * BeginScan empties the clusters, TestCell and TestOccupant add the points that pass the filters,
 * and EndScan purges the clusters left empty. UpdateSounds then draws the level input, the
 * emitters and the sound position from the clusters; ApplyLevels passes them to the scores and
 * StepLoopSounds to the loops, mostly as events posted to the sound event service. The layers
 * share that service, the filter objects and the last cell's position, and the last layer to shut
 * down drops the service and the filters.
 */
#include "audio/ambience/cVYRAudioAmbienceLayer.h"

#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "audio/ambience/cIVYRAudioFilter.h"
#include "audio/ambience/cVYRAudioAmbienceManager.h"
#include "audio/ambience/cVYRSoundPointClusters.h"
#include "audio/cISndEventService.h"
#include "audio/cISndGridPlayer.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cIVYRSoundVisitor.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioListener.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWRefCount.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <unordered_map>

namespace
{
constexpr Uint32 kLayerNameProperty = 0x00000020;
constexpr Uint32 kLayerScoresProperty = 0xea3fbdd7;
constexpr Uint32 kLayerAllOfProperty = 0x2a3fbde1;
constexpr Uint32 kLayerNoneOfProperty = 0x2a3fbde5;
constexpr Uint32 kLayerAnyOfProperty = 0x0a410ba0;
constexpr Uint32 kLayerLoopSoundProperty = 0x6a3fbdda;
constexpr Uint32 kLayerMasterLevelProperty = 0xaa3fc48e;
constexpr Uint32 kLayerScoreDistanceProperty = 0x6a3fc4c7;
constexpr Uint32 kLayerClusterModeProperty = 0x8a552758;
constexpr Uint32 kLayerLevelSourceProperty = 0x8a70b1a2;
constexpr Uint32 kLayerFocusBaseProperty = 0x8a3fc5dd;
constexpr Uint32 kLayerActivityCurveProperty = 0xca4132e9;
constexpr Uint32 kLayerVolumeCurveProperty = 0x6a4132f3;
constexpr Uint32 kLayerLoopCurveProperty = 0x6a4132f6;
constexpr Uint32 kLayerOccupantRadiusProperty = 0x0a4168e1;
constexpr Uint32 kLayerCellRadiusProperty = 0x0a56212a;
constexpr Uint32 kLayerPositionSpeedProperty = 0x8aa039b7;
constexpr Uint32 kLayerLevelSpeedProperty = 0x4aa03db1;
constexpr Uint32 kLayerExemplarChanged = 0xc53d10aa;
constexpr Uint32 kLayerFollowsPause = 1;
constexpr Float32 kLayerLevelCap = 2147483520.0f; // the largest float below 2^31

// _ReadTuningValues copies this into mDetail, so a new value takes effect in a layer when its
// tuning is read next. ApplyLevels lowers the score activity for 0 and 1 only.
std::atomic<Sint32> gAmbienceDetail{2};

// What all layers share.
struct sLayerStatics
{
    // Counts the layers that are between Init and Shutdown.
    Uint32 initialised = 0;
    cKWRefPtr<cISndEventService> events;
    // One filter object per class id, made by the first layer that names the class.
    std::map<Uint32, cKWRefPtr<cIVYRAudioFilter>> filters;
};
// Built at the first call, so it is ready whatever the order in which static objects of other
// files are initialised.
sLayerStatics& LayerStatics()
{
    static sLayerStatics statics;
    return statics;
}

// The last cell's world centre and height, shared by all layers.
struct sLayerCellCache
{
    // -1 in both marks a cache that holds no cell yet.
    Sint32 x = -1;
    Sint32 z = -1;
    Float32 position[3] = {};
};
sLayerCellCache gLayerCellCache;

// The sounds count as on when the application or its preferences cannot be reached.
bool LayerEffectSoundsOn()
{
    cIKWUnknown* application = KWGetApplication();
    cIVYRApp* app = nullptr;
    if (!application || !KWQuery(application, kVYRAppIID, &app))
        return true;
    // The query's reference is given back before the pointer is used, so this relies on another
    // reference keeping the application alive.
    app->Release();
    const cVYRPreferences* preferences = app->GetPreferences();
    return !preferences || preferences->GetEffectSoundsOn();
}

Sint32 LayerZoom()
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    return view ? view->zoomIndex : 0;
}

// A vector of length 0 stays zero instead of being divided by zero, as when an emitter stands
// exactly at the listener.
void LayerUnit(const Float32 (&v)[3], Float32 (&out)[3])
{
    const Float32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = length > 0.0f ? v[i] / length : 0.0f;
}

std::vector<cVYRPiecewiseLinearCurve::cPoint> LayerCurve(Float32 x0, Float32 y0, Float32 x1,
                                                         Float32 y1)
{
    return {{x0, y0}, {x1, y1}};
}

// Converting a float outside the integer's range is undefined in C++, hence the clamp, and NaN
// becomes 0. For example -2.7 gives -2 and 3e9 gives 2147483520.
Sint32 LayerTruncate(Float32 value)
{
    if (!(value == value))
        return 0;
    return static_cast<Sint32>(std::clamp(value, -kLayerLevelCap, kLayerLevelCap));
}
} // namespace

void VYRSetAmbienceDetail(Sint32 detail)
{
    gAmbienceDetail = detail;
}

Sint32 VYRGetAmbienceDetail()
{
    return gAmbienceDetail;
}

cVYRAudioAmbienceLayer::cVYRAudioAmbienceLayer(Uint32 instance) : mInstance(instance)
{
    _SetDefaults();
}

cVYRAudioAmbienceLayer::~cVYRAudioAmbienceLayer()
{
    Shutdown();
}

// The accepted ids all yield the same cIKWMessageTarget pointer, with a reference that the caller
// has to release.
bool cVYRAudioAmbienceLayer::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid != 1 && iid != kVYRAudioAmbienceLayerClassID && iid != kKWMessageTargetIID)
    {
        *out = nullptr;
        return false;
    }
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

// A count of 0 deletes as well as a count of 1, so an object that was never referenced can be
// ended by one Release. No member may be touched after the delete.
Uint32 cVYRAudioAmbienceLayer::Release()
{
    if (mRefCount < 2)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// ---- Life cycle

bool cVYRAudioAmbienceLayer::Init()
{
    if (mbInitialised)
        return true;
    // Set before anything can fail, so that Shutdown after a failed Init still gives back this
    // layer's count in the shared state.
    mbInitialised = true;
    sLayerStatics& statics = LayerStatics();
    if (statics.initialised++ == 0)
        KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, statics.events);
    cKWPersistResourceManagerPtr resources;
    if (!statics.events || !resources)
        return false;
    // Comes first because the steps below use what it reads: the filter classes, the cluster mode
    // and radii, the score list and the loop sound. Its result is not needed, as without an
    // exemplar the defaults stand.
    _ReadTuningValues(mInstance);
    cKWRefPtr<cIKWMessageServer> messages;
    if (KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, messages))
        messages->AddTarget(this, kLayerExemplarChanged);
    _AddFilters();
    _MakeClusters();
    _LoadFreshnessScore();
    AddLoopSound(mLoopSoundId);
    return true;
}

bool cVYRAudioAmbienceLayer::Shutdown()
{
    if (!mbInitialised)
        return true;
    cKWRefPtr<cIKWMessageServer> messages;
    if (KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, messages))
        messages->RemoveTarget(this, kLayerExemplarChanged);
    _ReleaseClusters();
    for (std::vector<sFilterEntry>& list : mFilters)
        list.clear();
    // The closing and stopping events have to be posted before the shared state is given up below,
    // since _PostScore and _Post do nothing without the event service.
    for (sScore& score : mScores)
        _PostScore(kSndEventScoreClose, score.player);
    mScores.clear();
    for (const sLoop& loop : mLoops)
        if (loop.handle != 0)
            _Post(kSndEventStopSound, loop.handle, 0, 0, 0);
    mLoops.clear();
    sLayerStatics& statics = LayerStatics();
    // The filters outlive a single layer: they are shut down here only when no other initialised
    // layer is left.
    if (statics.initialised > 0 && --statics.initialised == 0)
    {
        _StaticRemoveAllFilters();
        statics.events.Reset();
    }
    mbInitialised = false;
    return true;
}

bool cVYRAudioAmbienceLayer::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kLayerExemplarChanged)
        return false;
    // A changed exemplar renews the tuning, the filters and the clusters, and the new clusters are
    // empty until the next scan. Scores and loops that exist are kept, because the score list and
    // the loop sound id are turned into entries only by Init.
    _ReadTuningValues(mInstance);
    // _AddFilters appends, so without this each filter would stand in its list twice.
    for (std::vector<sFilterEntry>& list : mFilters)
        list.clear();
    _AddFilters();
    _ReleaseClusters();
    _MakeClusters();
    return true;
}

// ---- Tuning

void cVYRAudioAmbienceLayer::_SetDefaults()
{
    mName.Sprintf("Noname_0x%08x", mInstance);
    mLoopSoundId = 0;
    mMasterLevel = 1024;
    mScoreDistance = 100;
    mClusterMode = 1;
    mLevelSource = 5;
    mFocusBase = 1.0f;
    mOccupantRadius = 50.0f;
    mCellRadius = mOccupantRadius;
    // The activity and loop curves are flat, while the volume rises from 0 at input 0 to 1024 at
    // input 20. ApplyLevels divides by 1024, so a master level of 1024 leaves the volume
    // unchanged.
    mActivityCurve.SetPoints(LayerCurve(0.0f, 100.0f, 20.0f, 100.0f));
    mVolumeCurve.SetPoints(LayerCurve(0.0f, 0.0f, 20.0f, 1024.0f));
    mLoopLevelCurve.SetPoints(LayerCurve(0.0f, 1024.0f, 20.0f, 1024.0f));
    mSmoothed.SetSpeeds(100.0f, 4000.0f);
}

bool cVYRAudioAmbienceLayer::_ReadTuningValues(Uint32 instance)
{
    // Starts from the defaults even on a later read, so no number from an earlier exemplar
    // lingers.
    _SetDefaults();
    mDetail = VYRGetAmbienceDetail();
    const cKWPersistResourceKey key(kVYRAmbienceTuningType, kVYRAmbienceTuningGroup, instance);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return false;
    // Cleared only once an exemplar is there: a failed read leaves the former score list and
    // filter classes in place.
    mScoreList.clear();
    for (std::vector<Uint32>& classes : mFilterClasses)
        classes.clear();
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    mName = cPXString();
    GetPropertyString(set, kLayerNameProperty, mName);
    GetPropertyUint32Array(set, kLayerScoresProperty, mScoreList);
    GetPropertyUint32Array(set, kLayerAllOfProperty, mFilterClasses[kAllOf]);
    GetPropertyUint32Array(set, kLayerNoneOfProperty, mFilterClasses[kNoneOf]);
    GetPropertyUint32Array(set, kLayerAnyOfProperty, mFilterClasses[kAnyOf]);
    GetPropertyUint32(set, kLayerLoopSoundProperty, mLoopSoundId);
    GetPropertyUint32(set, kLayerMasterLevelProperty, mMasterLevel);
    GetPropertyUint32(set, kLayerScoreDistanceProperty, mScoreDistance);
    GetPropertyUint32(set, kLayerClusterModeProperty, mClusterMode);
    GetPropertyUint32(set, kLayerLevelSourceProperty, mLevelSource);
    GetPropertyFloat32(set, kLayerFocusBaseProperty, mFocusBase);
    mActivityCurve.LoadFromExemplar(key, kLayerActivityCurveProperty);
    mVolumeCurve.LoadFromExemplar(key, kLayerVolumeCurveProperty);
    mLoopLevelCurve.LoadFromExemplar(key, kLayerLoopCurveProperty);
    GetPropertyFloat32(set, kLayerOccupantRadiusProperty, mOccupantRadius);
    // Sets the cell radius to the occupant radius just read, rather than to the default 50, before
    // its own property is looked up.
    mCellRadius = mOccupantRadius;
    GetPropertyFloat32(set, kLayerCellRadiusProperty, mCellRadius);
    Uint32 positionSpeed = 100;
    Uint32 levelSpeed = 4000;
    GetPropertyUint32(set, kLayerPositionSpeedProperty, positionSpeed);
    GetPropertyUint32(set, kLayerLevelSpeedProperty, levelSpeed);
    mSmoothed.SetSpeeds(static_cast<Float32>(positionSpeed), static_cast<Float32>(levelSpeed));
    return true;
}

// ---- Filters

void cVYRAudioAmbienceLayer::_AddFilters()
{
    // A class whose filter cannot be made is passed over, and the layer then runs without that
    // test.
    for (Uint32 list = kAllOf; list < kListCount; ++list)
        for (Uint32 classId : mFilterClasses[list])
            _AddFilter(classId, static_cast<eList>(list));
}

bool cVYRAudioAmbienceLayer::_AddFilter(Uint32 classId, eList list)
{
    sLayerStatics& statics = LayerStatics();
    cKWRefPtr<cIVYRAudioFilter>& cached = statics.filters[classId];
    if (!cached)
    {
        cIKWCOM* com = KWGetCOM();
        cKWRefPtr<cIVYRAudioFilter> made;
        if (!com || !com->GetClassObject(classId, kVYRAudioFilterIID, made.AsPPVoid()) || !made ||
            !made->Init())
        {
            // The index operator above has already put an empty entry into the map. It is removed
            // so that GetSharedFilterCount does not count it; the reference "cached" is invalid
            // from here on.
            statics.filters.erase(classId);
            return false;
        }
        cached = made;
    }
    sFilterEntry entry;
    entry.filter = cached;
    // The kind faces are the same object, which the entry holds.
    void* face = nullptr;
    // The first kind that answers decides the entry's family, so exactly one of the three pointers
    // is set for a filter of a known kind.
    if (cached->QueryInterface(kVYRAudioOccupantFilterIID, &face))
    {
        entry.occupant = static_cast<cIVYRAudioOccupantFilter*>(face);
        entry.occupant->Release();
    }
    else if (cached->QueryInterface(kVYRAudioCellFilterIID, &face))
    {
        entry.cell = static_cast<cIVYRAudioCellFilter*>(face);
        entry.cell->Release();
    }
    else if (cached->QueryInterface(kVYRAudioConditionFilterIID, &face))
    {
        entry.condition = static_cast<cIVYRAudioConditionFilter*>(face);
        entry.condition->Release();
    }
    mFilters[list].push_back(entry);
    return true;
}

void cVYRAudioAmbienceLayer::_StaticRemoveAllFilters()
{
    // The filters are shut down while the map still holds them, and only then are the references
    // dropped.
    sLayerStatics& statics = LayerStatics();
    for (auto& [classId, filter] : statics.filters)
        if (filter)
            filter->Shutdown();
    statics.filters.clear();
}

Uint32 cVYRAudioAmbienceLayer::GetSharedFilterCount()
{
    return static_cast<Uint32>(LayerStatics().filters.size());
}

// Asks only the filters of one family, and stops at the first answer that settles the matter. Each
// all-of filter must say yes, each none-of filter no, and one any-of filter yes: with A in all-of
// and B and C in any-of, the answers yes, no, yes pass. A family without a filter in any list
// fails, so a layer without a condition filter never becomes active.
template <typename tAsk>
bool cVYRAudioAmbienceLayer::_PassFamily(eFamily family, tAsk ask) const
{
    const auto inFamily = [family](const sFilterEntry& entry)
    {
        return family == kOccupantFamily ? entry.occupant != nullptr
               : family == kCellFamily   ? entry.cell != nullptr
                                         : entry.condition != nullptr;
    };
    bool seen = false;
    for (const sFilterEntry& entry : mFilters[kAllOf])
        if (inFamily(entry))
        {
            seen = true;
            if (!ask(entry))
                return false;
        }
    for (const sFilterEntry& entry : mFilters[kNoneOf])
        if (inFamily(entry))
        {
            seen = true;
            if (ask(entry))
                return false;
        }
    bool anyPassed = false;
    for (const sFilterEntry& entry : mFilters[kAnyOf])
        if (inFamily(entry))
        {
            seen = true;
            if (ask(entry))
            {
                anyPassed = true;
                break;
            }
        }
    return seen && (mFilters[kAnyOf].empty() || anyPassed);
}

// The filters are asked once, and the answer is kept until BeginScan clears mbConditionTested. The
// sound preference stands outside that cache, so switching effect sounds off counts at the next
// call, even in the middle of a scan.
bool cVYRAudioAmbienceLayer::EvaluateConditions()
{
    if (!LayerEffectSoundsOn())
        return false;
    if (!mbConditionTested)
    {
        mbConditionResult = _PassFamily(kConditionFamily, [](const sFilterEntry& entry)
                                        { return entry.condition->Evaluate(); });
        mbConditionTested = true;
    }
    return mbConditionResult;
}

void cVYRAudioAmbienceLayer::TestCell(Sint32 x, Sint32 z)
{
    // The conditions come first since their answer is cached, which spares the cell filters when
    // the layer is inactive anyway. The clusters are null before Init and after Shutdown.
    if (!EvaluateConditions() || !mpCellClusters)
        return;
    if (!_PassFamily(kCellFamily,
                     [x, z](const sFilterEntry& entry) { return entry.cell->Evaluate(x, z); }))
        return;
    // When several layers test the same cell in turn, only the first one that accepts it computes
    // the position. Without a city the centre is (0, 0), and without terrain the height is 0.
    if (gLayerCellCache.x != x || gLayerCellCache.z != z)
    {
        Float32 wx = 0.0f;
        Float32 wz = 0.0f;
        if (const cIVYRCity* city = VYRGetCity())
            city->CellToWorld(x, z, wx, wz);
        const cITRNTerrain* terrain =
            VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        gLayerCellCache = {x, z, {wx, terrain ? terrain->GetAltitude(wx, wz) : 0.0f, wz}};
    }
    // In cluster mode 1 this is the same object that TestOccupant adds to, so cells and occupants
    // are counted together.
    mpCellClusters->AddCount(gLayerCellCache.position, 0.0f);
}

void cVYRAudioAmbienceLayer::TestOccupant(cIVYROccupant* occupant)
{
    if (!occupant || !EvaluateConditions() || !mpOccupantClusters)
        return;
    if (!_PassFamily(kOccupantFamily, [occupant](const sFilterEntry& entry)
                     { return entry.occupant->Evaluate(occupant); }))
        return;
    Float32 position[3];
    occupant->GetPosition(position);
    // Counted without a key, unlike AddOccupant, which enters the occupant under a key so that it
    // can be moved and removed later.
    mpOccupantClusters->AddCount(position, 0.0f);
}

// ---- Keyed occupants

bool cVYRAudioAmbienceLayer::AddOccupant(cIVYROccupant* occupant)
{
    if (!occupant || !mpOccupantClusters)
        return false;
    Float32 position[3];
    occupant->GetPosition(position);
    if (!mpOccupantClusters->Add(static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(occupant)),
                                 position, 0.0f))
        return false;
    // The clusters are given only a number made from the address, so the layer itself takes a
    // reference, and only after the entry was accepted. RemoveOccupant gives it back.
    occupant->AddRef();
    return true;
}

bool cVYRAudioAmbienceLayer::MoveOccupant(cIVYROccupant* occupant)
{
    // The key is formed exactly as in AddOccupant, or the entry would not be found. The reference
    // count does not change on a move.
    if (!occupant || !mpOccupantClusters)
        return false;
    Float32 position[3];
    occupant->GetPosition(position);
    return mpOccupantClusters->Move(static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(occupant)),
                                    position, 0.0f);
}

bool cVYRAudioAmbienceLayer::RemoveOccupant(cIVYROccupant* occupant)
{
    // The reference is released only when the clusters held the key; otherwise the layer would
    // give back a reference that it never took.
    if (!occupant || !mpOccupantClusters ||
        !mpOccupantClusters->Remove(
            static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(occupant))))
        return false;
    occupant->Release();
    return true;
}

// ---- Clusters

void cVYRAudioAmbienceLayer::_MakeClusters()
{
    mpOccupantClusters = new cVYRSoundPointClusters(mOccupantRadius);
    // Mode 1 uses one object for both kinds of point, which is why the scan methods compare the
    // two pointers before they touch the second. The other modes keep the kinds apart and add a
    // third object, into which UpdateSounds merges them in modes 2 and 3.
    if (mClusterMode == 1)
    {
        mpCellClusters = mpOccupantClusters;
        mpMergedClusters.Reset();
        return;
    }
    mpCellClusters = new cVYRSoundPointClusters(mCellRadius);
    mpMergedClusters =
        new cVYRSoundPointClusters(mClusterMode == 2 ? mCellRadius : mOccupantRadius);
}

void cVYRAudioAmbienceLayer::_ReleaseClusters()
{
    mpOccupantClusters.Reset();
    mpCellClusters.Reset();
    mpMergedClusters.Reset();
}

// ---- Scans

void cVYRAudioAmbienceLayer::BeginScan(const Float32 (&rect)[4])
{
    // ThinCentres reads the rectangle as least x, least z, greatest x, greatest z.
    std::copy(rect, rect + 4, mScanRect);
    if (mpOccupantClusters)
        mpOccupantClusters->ClearClusters(true);
    if (mpCellClusters && mpCellClusters != mpOccupantClusters)
        mpCellClusters->ClearClusters(true);
    // Makes the next EvaluateConditions ask the condition filters afresh, once for this scan.
    mbConditionTested = false;
}

void cVYRAudioAmbienceLayer::EndScan()
{
    if (mpOccupantClusters)
        mpOccupantClusters->PurgeEmpty();
    if (mpCellClusters && mpCellClusters != mpOccupantClusters)
        mpCellClusters->PurgeEmpty();
}

// Copies all centres when they fit into the array. Otherwise it lays a grid of three by three over
// the rectangle and keeps the first centre in each part, so the order of the list decides which
// one stays. Each centre needs at least three values.
Uint32 cVYRAudioAmbienceLayer::ThinCentres(const std::vector<std::vector<Float32>>& centres,
                                           const Float32 (&rect)[4],
                                           Float32 (&out)[kMaxEmitters][3])
{
    Uint32 kept = 0;
    if (centres.size() <= kMaxEmitters)
    {
        for (const std::vector<Float32>& c : centres)
            std::copy(c.begin(), c.begin() + 3, out[kept++]);
        return kept;
    }
    // The cell size is cut to a whole number, so a position near the far edge can come out as
    // column 3, which the clamp brings back to 2. With x from 0 to 299 the size is 99, and a
    // centre at 298.5 gives 3.01.
    const Sint32 width = static_cast<Sint32>((rect[2] - rect[0]) * (1.0f / 3.0f));
    const Sint32 depth = static_cast<Sint32>((rect[3] - rect[1]) * (1.0f / 3.0f));
    // A rectangle less than three units across has no cell size: everything is column 0.
    const auto slot = [](Float32 offset, Sint32 size)
    { return size > 0 ? std::clamp(LayerTruncate(offset / static_cast<Float32>(size)), 0, 2) : 0; };
    bool taken[3][3] = {};
    for (const std::vector<Float32>& c : centres)
    {
        const Sint32 column = slot(c[0] - rect[0], width);
        const Sint32 row = slot(c[2] - rect[1], depth);
        // With x from 0 to 300, centres at 150 and 180 both fall into column 1; if they share a
        // row, the second is dropped.
        if (taken[column][row])
            continue;
        taken[column][row] = true;
        std::copy(c.begin(), c.begin() + 3, out[kept++]);
    }
    return kept;
}

// Finds one position for many emitters as a weighted mean, in which those near the line from the
// listener to the looked-at point count most. The third coordinate matters as much as the others,
// and so does the order when more than one emitter reaches the base: the first of them is taken.
void cVYRAudioAmbienceLayer::WeighSoundPosition(const Float32 (*emitters)[3], Uint32 count,
                                                const Float32 (&lookAt)[3],
                                                const Float32 (&listener)[3], Float32 base,
                                                Float32 (&out)[3])
{
    // Leaves out untouched, so the caller keeps its earlier position.
    if (count == 0)
        return;
    Float32 d[3];
    LayerUnit({lookAt[0] - listener[0], lookAt[1] - listener[1], lookAt[2] - listener[2]}, d);
    Float32 sum[3] = {};
    Float32 weights = 0.0f;
    for (Uint32 i = 0; i < count; ++i)
    {
        const Float32* p = emitters[i];
        Float32 v[3];
        LayerUnit({p[0] - listener[0], p[1] - listener[1], p[2] - listener[2]}, v);
        // The size of the cosine between the two directions, from 0 at right angles to 1 in line.
        // Because of the absolute value, an emitter straight behind the listener counts like one
        // straight ahead.
        const Float32 t = std::fabs(v[0] * d[0] + v[1] * d[1] + v[2] * d[2]);
        // An emitter right in the line of sight outweighs every other: it is the position.
        if (t >= base)
        {
            std::copy(p, p + 3, out);
            return;
        }
        // The divisor is positive, since t is below base here. With a base of 1, t = 0.5 weighs 1
        // and t = 0.8 weighs 4, so the result lies four fifths of the way towards the second
        // emitter.
        const Float32 weight = t / (base - t);
        for (int k = 0; k < 3; ++k)
            sum[k] += weight * p[k];
        weights += weight;
    }
    for (int k = 0; k < 3; ++k)
    {
        // Each coordinate is tested by itself; one whose sum overflowed falls back to the plain
        // mean as well.
        if (weights > 0.0f && std::isfinite(sum[k] / weights))
            out[k] = sum[k] / weights;
        else
        {
            // Every emitter at right angles: their plain mean.
            Float32 mean = 0.0f;
            for (Uint32 i = 0; i < count; ++i)
                mean += emitters[i][k];
            out[k] = mean / static_cast<Float32>(count);
        }
    }
}

Uint32 cVYRAudioAmbienceLayer::CurveLevel(Float32 value)
{
    // Written as a negation so that NaN gives 0 too, like zero and negative values. Large values
    // stop at the cap, which keeps the conversion in range.
    if (!(value > 0.0f))
        return 0;
    return static_cast<Uint32>(std::min(value, kLayerLevelCap));
}

void cVYRAudioAmbienceLayer::UpdateSounds(Uint32 elapsedMs, const Float32 (&lookAt)[3],
                                          const Float32 (&listener)[3])
{
    std::copy(lookAt, lookAt + 3, mLookAt);
    std::copy(listener, listener + 3, mListener);
    // When this is false the levels below still run: ApplyLevels then fades the scores out and
    // StepLoopSounds stops the loops.
    mbActive = EvaluateConditions();
    if (mbActive)
    {
        // Stays null for modes other than 1 to 3. No centres are queried then, and both count and
        // total remain 0.
        cVYRSoundPointClusters* chosen = nullptr;
        if (mClusterMode == 1)
            chosen = mpOccupantClusters;
        else if ((mClusterMode == 2 || mClusterMode == 3) && mpMergedClusters)
        {
            mpMergedClusters->Merge(*mpOccupantClusters, *mpCellClusters, mClusterMode == 2);
            chosen = mpMergedClusters;
        }
        std::list<cVYRSoundPointClusters::sCentre> centres;
        Uint32 count = 0;
        Uint32 total = 0;
        if (chosen)
            chosen->Query(nullptr, centres, count, total, false);
        // Set even when the count is 0, so that ApplyLevels switches off the emitters of the last
        // update.
        mEmitterCount = static_cast<Sint32>(count);
        // Chooses the number that the curves are evaluated at. Source 5, the default, is the mean
        // per centre: a total of 12 over 4 centres gives 3. An unknown source leaves the input of
        // the last update.
        switch (mLevelSource)
        {
            case 1:
                mLevelInput = static_cast<Float32>(total);
                break;
            case 2:
            {
                const auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
                    kVYRSubsystemResidentialSimulator);
                mLevelInput =
                    residential ? static_cast<Float32>(residential->GetPopulation()) : 0.0f;
                break;
            }
            case 3:
                // The largest float serves as an input beyond any point of the curves.
                mLevelInput = FLT_MAX;
                break;
            case 4:
                mLevelInput = static_cast<Float32>(LayerZoom());
                break;
            case 5:
                mLevelInput =
                    count ? static_cast<Float32>(total) / static_cast<Float32>(count) : 0.0f;
                break;
            case 6:
                mLevelInput = static_cast<Float32>(VYRGetAmbienceIndustryCount());
                break;
            default:
                break;
        }
        // With no centres the sound position stays where it was, so a loop that goes on does not
        // jump.
        if (count != 0)
        {
            std::vector<std::vector<Float32>> list;
            for (const auto& centre : centres)
                list.push_back({centre.position[0], centre.position[1], centre.position[2]});
            // Replaces the full count by the number kept, because mEmitters holds only
            // kMaxEmitters places. The level input above was worked out from the full count.
            mEmitterCount = static_cast<Sint32>(ThinCentres(list, mScanRect, mEmitters));
            WeighSoundPosition(mEmitters, static_cast<Uint32>(mEmitterCount), mLookAt, mListener,
                               mFocusBase, mSoundPosition);
        }
    }
    ApplyLevels();
    StepLoopSounds(elapsedMs);
}

// ---- Sounds

void cVYRAudioAmbienceLayer::SetMasterLevel(Uint32 level)
{
    // Acts on the scores only; the loop level does not take the master level into account.
    mMasterLevel = level;
    ApplyLevels();
}

void cVYRAudioAmbienceLayer::SetFocusLost(bool lost)
{
    mbFocusLost = lost;
    ApplyLevels();
    // The huge elapsed time makes each running loop due for the check of _ForgetEndedLoops at
    // once, and the same time is passed on to the smoothing.
    StepLoopSounds(0x7fffffff);
}

void cVYRAudioAmbienceLayer::ApplyLevels()
{
    if (mbActive)
    {
        // Multiplied in 64 bits, since a curve level of 4194304 times 1024 would already reach
        // 2^32. A curve level of 512 with a master level of 512 gives 256.
        mScoreVolume = static_cast<Uint32>(
            static_cast<Uint64>(CurveLevel(mVolumeCurve.Evaluate(mLevelInput))) * mMasterLevel /
            1024);
        // An activity of 100 becomes 50 at detail 0 and 75 at detail 1, and stays 100 at other
        // details.
        mScoreActivity = CurveLevel(mActivityCurve.Evaluate(mLevelInput));
        if (mDetail == 0)
            mScoreActivity = mScoreActivity * 50 / 100;
        else if (mDetail == 1)
            mScoreActivity = static_cast<Uint32>(static_cast<Uint64>(mScoreActivity) * 75 / 100);
    }
    else
        mScoreVolume = mScoreActivity = 0;
    for (sScore& score : mScores)
    {
        // A score plays only while both its levels are above 0 and the focus is held; any of the
        // three failing fades it out.
        const bool wanted = mScoreVolume != 0 && mScoreActivity != 0 && !mbFocusLost;
        if (wanted && !score.playing)
        {
            // Both levels are nonzero when a score starts, so resetting the remembered ones to 0
            // makes the comparisons below post volume and activity to it.
            score.lastVolume = score.lastActivity = 0;
            // mScoreDistance is a percentage of the listener height: 100 gives that height itself,
            // and the second distance posted is 16 times as far.
            const Float32 d =
                static_cast<Float32>(mScoreDistance) * 0.01f * VYRGetAudioListenerHeight(4);
            _PostScore(kSndEventScoreSetDistances, score.player, CurveLevel(d),
                       CurveLevel(d * 16.0f));
            _PostScore(kSndEventScorePlay, score.player, mClusterMode == 4 ? 1 : 0);
            score.playing = true;
        }
        else if (!wanted && score.playing)
        {
            _PostScore(kSndEventScoreFadeOut, score.player);
            score.playing = false;
            // A score that is fading out gets no further emitters or levels.
            continue;
        }
        if (!score.playing)
            continue;
        // In mode 4 the score has no placed emitters.
        if (mClusterMode != 4 && score.player)
        {
            for (Uint32 i = 0; i < kMaxEmitters; ++i)
            {
                // Goes through all places, not just the used ones, so that an emitter enabled by
                // an earlier update is switched off. Number 7 is column 1, row 2.
                const bool used = i < static_cast<Uint32>(mEmitterCount);
                if (used)
                    score.player->SetEmitterPosition(i % 3, i / 3, LayerTruncate(mEmitters[i][0]),
                                                     LayerTruncate(mEmitters[i][1]),
                                                     LayerTruncate(mEmitters[i][2]));
                score.player->SetEmitterEnabled(i % 3, i / 3, used);
            }
        }
        // Only a change is posted, which saves the event service repeated values at each update.
        if (mScoreVolume != score.lastVolume)
        {
            score.lastVolume = mScoreVolume;
            _PostScore(kSndEventScoreSetVolume, score.player, mScoreVolume);
        }
        if (mScoreActivity != score.lastActivity)
        {
            _PostScore(kSndEventScoreSetActivity, score.player, mScoreActivity);
            score.lastActivity = mScoreActivity;
        }
    }
}

namespace
{
// Started sounds reach the sound manager at the sound event service's next update, so a loop is
// looked for only this long after its start.
constexpr Uint32 kLoopCheckMs = 1000;

// The handles of every sound the sound manager plays.
class cLayerSoundFinder : public cKWRefCountOf<cIVYRSoundVisitor>
{
public:
    cLayerSoundFinder() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRSoundVisitorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRSoundVisitor*>(this);
        AddRef();
        return true;
    }
    bool Visit(Uint32, Uint32 handle) override
    {
        // The first argument is ignored, as a loop is recognised by its handle alone.
        handles.push_back(handle);
        return true;
    }
    std::vector<Uint32> handles;
};
} // namespace

// Clears the handle of a loop whose sound is no longer playing, so that StepLoopSounds starts it
// again. The list of playing sounds is fetched only when a loop is due, at most once in a call.
void cVYRAudioAmbienceLayer::_ForgetEndedLoops(Uint32 elapsedMs)
{
    bool due = false;
    for (sLoop& loop : mLoops)
    {
        if (loop.handle == 0)
            continue;
        // Added in 64 bits and capped at 1000, so no elapsed time can wrap the sum. With updates
        // of 400 ms the value goes 400, 800, 1000, and the loop is checked at the third.
        loop.sinceStart = std::min<Uint64>(Uint64(loop.sinceStart) + elapsedMs, kLoopCheckMs);
        due = due || loop.sinceStart >= kLoopCheckMs;
    }
    cISndEventService* events = LayerStatics().events;
    if (!due || !events)
        return;
    cKWRefPtr<cLayerSoundFinder> finder(new cLayerSoundFinder());
    // Without a listener that walks the sounds nothing is known, and nothing is forgotten.
    if (!events->SendEventWithObject(kSndEventEnumSounds, finder.get()))
        return;
    for (sLoop& loop : mLoops)
    {
        // A younger loop is passed over, since its start may not have reached the sound manager
        // and it would wrongly count as ended.
        if (loop.handle == 0 || loop.sinceStart < kLoopCheckMs)
            continue;
        // Starts the next waiting time, whether or not the sound was found.
        loop.sinceStart = 0;
        if (std::find(finder->handles.begin(), finder->handles.end(), loop.handle) ==
            finder->handles.end())
            loop.handle = 0;
    }
}

void cVYRAudioAmbienceLayer::StepLoopSounds(Uint32 elapsedMs)
{
    // An input of exactly 0 means silence whatever the curve says; the default loop curve would
    // give 1024 there.
    mLoopLevel =
        mbActive && mLevelInput != 0.0f ? CurveLevel(mLoopLevelCurve.Evaluate(mLevelInput)) : 0;
    // Runs before the loop below, so that a sound found to have ended is started again in the same
    // pass.
    if (mLoopLevel != 0)
        _ForgetEndedLoops(elapsedMs);
    for (sLoop& loop : mLoops)
    {
        if (mLoopLevel == 0)
        {
            if (loop.handle != 0)
            {
                _Post(kSndEventStopSound, loop.handle, 0, 0, 0);
                loop.handle = 0;
            }
            continue;
        }
        if (loop.handle == 0)
        {
            mSmoothed.SetPosition(mSoundPosition, true);
            mSmoothed.SetLevel(static_cast<Sint32>(mLoopLevel), true);
            // With the remembered values at 0, the new sound is sent its level when that is not 0,
            // and its position unless it lies at the origin.
            std::fill(loop.lastPosition, loop.lastPosition + 3, 0.0f);
            loop.lastLevel = 0;
            loop.sinceStart = 0;
            // The handle is made here rather than by the service, so the level and position below
            // can be posted for it before the sound has started.
            loop.handle = NewAudioHandle();
            _Post(kSndEventStartSound, loop.soundId, loop.handle, kLayerFollowsPause, mLoopLevel);
        }
        mSmoothed.SetPosition(mSoundPosition, false);
        mSmoothed.SetLevel(static_cast<Sint32>(mLoopLevel), false);
        // From here on the members hold the smoothed position and level, and GetSoundPosition
        // returns the smoothed position too. The level is worked out anew at the next step; the
        // position becomes a new target only when UpdateSounds has centres.
        mSmoothed.GetCurrentPosition(mSoundPosition);
        // A negative level would turn into a huge one as an unsigned number, hence the lower bound
        // of 0.
        mLoopLevel = static_cast<Uint32>(std::max(mSmoothed.GetCurrentLevel(), 0));
        if (mLoopLevel != loop.lastLevel)
        {
            loop.lastLevel = mLoopLevel;
            _Post(kSndEventSetLevel, loop.handle, mLoopLevel, 0, 0);
        }
        bool moved = false;
        for (int k = 0; k < 3; ++k)
            moved = moved || std::fabs(mSoundPosition[k] - loop.lastPosition[k]) >= 0.0001f;
        if (moved)
        {
            // The event's fields are unsigned; a negative coordinate travels in them as its two's
            // complement bits.
            _Post(kSndEventSetPosition, loop.handle,
                  static_cast<Uint32>(LayerTruncate(mSoundPosition[0])),
                  static_cast<Uint32>(LayerTruncate(mSoundPosition[1])),
                  static_cast<Uint32>(LayerTruncate(mSoundPosition[2])));
            std::copy(mSoundPosition, mSoundPosition + 3, loop.lastPosition);
        }
    }
    // Done once per call, outside the loop over the sounds, so that the smoothing does not run
    // faster with more loops. What was posted above is the state before this time passed.
    mSmoothed.Step(static_cast<Float32>(elapsedMs));
}

void cVYRAudioAmbienceLayer::GetSoundPosition(Float32 (&out)[3]) const
{
    std::copy(mSoundPosition, mSoundPosition + 3, out);
}

bool cVYRAudioAmbienceLayer::AddLoopSound(Uint32 soundId)
{
    // 0 stands for no sound, and it is what Init passes when the tuning names none.
    if (soundId == 0)
        return false;
    for (const sLoop& loop : mLoops)
        if (loop.soundId == soundId)
            return false;
    sLoop loop;
    loop.soundId = soundId;
    // Only enters the sound; StepLoopSounds starts it when the loop level is above 0, because its
    // handle is 0.
    mLoops.push_back(loop);
    return true;
}

bool cVYRAudioAmbienceLayer::RemoveLoopSound(Uint32 soundId)
{
    for (auto it = mLoops.begin(); it != mLoops.end(); ++it)
        if (it->soundId == soundId)
        {
            mLoops.erase(it);
            return true;
        }
    return false;
}

void cVYRAudioAmbienceLayer::_LoadFreshnessScore()
{
    // A list of odd length has a last half pair, which names no score.
    for (std::size_t i = 0; i + 1 < mScoreList.size(); i += 2)
        AddFreshnessScore(cKWPersistResourceKey(kScoreType, mScoreList[i], mScoreList[i + 1]));
}

// Enters the score only when a player was made and its loading event was posted. It does not play
// yet: ApplyLevels starts it once the levels call for it. A key that is already entered is
// refused.
bool cVYRAudioAmbienceLayer::AddFreshnessScore(const cKWPersistResourceKey& key)
{
    for (const sScore& score : mScores)
        if (score.key == key)
            return false;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cISndGridPlayer> player;
    if (!com || !com->GetClassObject(kSndGridPlayerClassID, kSndGridPlayerIID, player.AsPPVoid()) ||
        !player)
        return false;
    if (!_PostScore(kSndEventScoreLoad, player, key.type, key.group, key.instance))
        return false;
    sScore score;
    score.key = key;
    score.player = player;
    mScores.push_back(score);
    return true;
}

// Compares the instance alone, so the first score with it goes, whatever its group.
bool cVYRAudioAmbienceLayer::RemoveFreshnessScore(Uint32 instance)
{
    for (auto it = mScores.begin(); it != mScores.end(); ++it)
        if (it->key.instance == instance)
        {
            // Posted before the entry is erased, since erasing drops the layer's own reference to
            // the player.
            _PostScore(kSndEventScoreClose, it->player);
            mScores.erase(it);
            return true;
        }
    return false;
}

bool cVYRAudioAmbienceLayer::_PostScore(Uint32 eventId, cISndGridPlayer* player, Uint32 d1,
                                        Uint32 d2, Uint32 d3)
{
    // The service is null before the first Init and after the last Shutdown; a post then returns
    // false and does nothing.
    cISndEventService* events = LayerStatics().events;
    return events && player && events->PostEventFull(eventId, player, d1, d2, d3, 0);
}

bool cVYRAudioAmbienceLayer::_Post(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4)
{
    cISndEventService* events = LayerStatics().events;
    return events && events->PostEventData(eventId, d1, d2, d3, d4);
}
