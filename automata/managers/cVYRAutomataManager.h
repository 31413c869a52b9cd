#pragma once

#include "automata/cIVYRAutomataManager.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/managers/sVYRAutomatonTemplateRecord.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"

#include <list>
#include <set>
#include <unordered_map>

class cIKWExemplar;
class cIVYRAutomataController;
class cIVYRAutomataControllerManager;
class cIVYRAutomataScriptSystem;
class cIVYROccupant;
class cIVYROccupantFilter;
class cIVYRTrafficNetworkMap;
class cVYRPathDisplay;
class cVYRPlayerDriveControl;

constexpr Uint32 kVYRAutomataManagerCID = 0x498f9cb5;
constexpr Uint32 kVYRVehicleManagerCID = 0xa98f9d3b;
constexpr Uint32 kVYRPedestrianManagerCID = 0xc98f9d17;
constexpr Uint32 kVYRAircraftManagerCID = 0xc98f9d4a;
constexpr Uint32 kVYRWatercraftManagerCID = 0xa98f9d28;

// The common base of the vehicle, pedestrian, aircraft and watercraft managers: the population
// of one kind, its templates, and the state that all managers of the process share (set up by
// the first one initialised, cleared by the last one shut down).
class cVYRAutomataManager : public cIVYRAutomataManager,
                            public cIKWMessageTarget,
                            public cIKWSerializableObject
{
public:
    cVYRAutomataManager();
    cVYRAutomataManager(const cVYRAutomataManager&) = delete;
    cVYRAutomataManager& operator=(const cVYRAutomataManager&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last release of an initialised manager shuts it down first.
    Uint32 Release() override;
    bool Init() override;
    bool Shutdown() override;
    bool SetAutomataVisible(bool visible) override;
    bool GetAutomataVisible() const override { return mAutomataVisible; }
    bool AddAutomaton(cIVYRAutomaton* automaton) override;
    bool RemoveAutomaton(cIVYRAutomaton* automaton, bool immediately) override;
    void SuspendUpdates() override { mUpdatesSuspended = true; }
    void ResumeUpdates() override { mUpdatesSuspended = false; }
    bool AreUpdatesSuspended() const override { return mUpdatesSuspended; }
    Uint32 GetAutomataCount() const override { return mAutomataCount; }
    // Whether the city view's current tool is the player-drive controller.
    bool IsDriveToolActive() const override;
    Uint8 GetMinVisibleZoom() const override { return mMinVisibleZoom; }
    cIVYRAutomaton* CreateAndAddAutomaton(Uint32 group, const Float32 (&position)[3], Uint32 flags,
                                          const cKWPersistResourceKey& key,
                                          cIKWMessageTarget* listener, Uint8 priority,
                                          const Float32* direction) override;
    bool SetUpAutomaton(cIVYRAutomaton*, const cVYRAutomatonLocation&, const cVYRAutomatonLocation&,
                        Uint32, Uint32) override
    {
        return false;
    }
    cIVYRAutomaton* CreateAutomatonFrom(Uint32, const cVYRAutomatonLocation&,
                                        const cVYRAutomatonLocation&, Uint32, Uint32,
                                        const Uint32 (&)[3], Uint32) override
    {
        return nullptr;
    }
    void SetMaxAutomata(Sint32 count) override;
    bool ApplyTuning() override { return true; }
    const sVYRAutomatonTemplateRecord* ChooseTemplate(Uint32 group, Uint32 flagBit, Sint32 cellX,
                                                      Sint32 cellZ) override;
    const sVYRAutomatonTemplateRecord* ChooseTemplateByMasks(Uint32 group, Uint32 flagMask,
                                                             Uint32 mask1, Uint32 mask2,
                                                             Uint32 mask3) override;
    const sVYRAutomatonTemplateRecord* ChooseTemplateByFlag(Uint32 group, Uint32 tag,
                                                            Uint32 flagBit) override;
    const cTemplates& GetTemplates() const override { return mTemplates; }
    const cGroupTemplateMap& GetGroupTemplateMap() const override { return mGroupTemplates; }
    bool HasGroup(Uint32 group) const override { return mGroupTemplates.count(group) != 0; }
    // The same automaton again leaves the camera as it is.
    void SetFollowedAutomaton(cIVYRAutomaton* automaton) override;
    bool IsFollowCameraUpdating() const override { return sFollowCameraUpdating; }
    bool TrackGroup(Uint32 group, bool track) override;
    bool GetAutomataInGroup(Uint32 group, std::set<cIVYRAutomaton*>& automata) override;
    void ReleaseAutomatonSet(std::set<cIVYRAutomaton*>& automata) override;
    Uint32 GetOccupantGroupCount(Uint32 group) const override;
    Uint32 GetOccupantGroupCountForTemplate(Uint32 occupantGroupId) const override;
    cIVYRAutomaton* CreateAutomaton(Uint32, const Float32 (&)[3], Uint32,
                                    const cKWPersistResourceKey&, Uint32, Uint32, Uint32) override
    {
        return nullptr;
    }
    Float32 GetTimeOfDayFactor(Uint32 kind) const override;
    const sVYRAutomatonTemplateRecord*
    FindTemplateByKey(const cKWPersistResourceKey& key) const override;
    bool SendAutomataAfter(Uint32 group, cIVYRAutomaton* chased, Float32 radius) override
    {
        return AttachAutomataNear(group, radius, chased, true);
    }
    bool GetRandomPointAround(Uint32 group, const Float32 (&center)[3], Float32 minimum,
                              Float32 maximum, Float32 (&point)[3], Uint32 flags,
                              Uint32 reserved) override;
    bool GetLocationPosition(const cVYRAutomatonLocation& where,
                             Float32 (&position)[3]) const override;
    bool GetLocationCellRect(const cVYRAutomatonLocation& where, Sint32 (&rect)[4]) const override;
    bool AttachAutomataNear(Uint32 group, Float32 radius, cIVYRAutomaton* target,
                            bool all) override;
    bool AttachAutomatonTo(cIVYRAutomaton* automaton, cIVYRAutomaton* target) override;

    // The tick, the view and the city's occupant messages; always true.
    bool DoMessage(cIKWMessage* message) override;

    // The population record; a version above the one written is refused.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAutomataManagerCID; }

    // A new automaton with one reference, not added; null when there is no room or the class
    // is refused.
    virtual cIVYRAutomaton* CreateAutomaton(Uint32 group, Uint32 flags,
                                            const cKWPersistResourceKey& key,
                                            const sVYRAutomatonTemplateRecord* automatonTemplate,
                                            Uint8 priority);
    // Fades out the first automaton of a lower priority; false at the hard limit.
    virtual bool EvictForPriority(Uint8 priority);
    virtual bool PlaceAutomaton(cIVYRAutomaton* automaton);
    virtual void WithdrawAutomaton(cIVYRAutomaton* automaton);
    virtual bool RemoveAllAutomata();
    virtual bool AddToTrackedGroups(cIVYRAutomaton* automaton);
    virtual bool CountOccupantGroups(cIVYROccupant* building);
    virtual bool OnOccupantInserted(cIVYROccupant* occupant);
    virtual bool OnOccupantRemoved(cIVYROccupant* occupant);
    virtual bool OnPostCityInit();
    virtual bool OnControllerRemoved(cIVYRAutomataController* controller);
    virtual bool Update(Uint32 tickA, Float32 tickB);
    // Whether the view's visible region holds the automaton; the ground managers refine it.
    virtual bool IsAutomatonInView(cIVYRAutomaton* automaton);
    virtual bool UpdateViewBounds();
    virtual bool ApplyZoomVisibility();
    // Automata shown by the zoom unless the new filter rejects their occupant; kinds may use
    // the old filter too.
    virtual bool ApplyViewFilter(cIVYROccupantFilter* filter, cIVYROccupantFilter* oldFilter);
    // The other automaton it can collide with whose gap (centre distance less both radii) is
    // smallest and at most maxGap; of equal gaps the last found.
    cIVYRAutomaton* FindNearestAutomaton(cIVYRAutomaton* automaton, Float32 maxGap) const;
    // The first manager of the city that has the group, logged when none has.
    static cIVYRAutomataManager* FindAutomataManagerForGroup(Uint32 group);
    static cIVYRAutomaton* CreateAutomatonForGroup(Uint32 group, const Float32 (&position)[3],
                                                   Uint32 flags, const cKWPersistResourceKey& key,
                                                   cIKWMessageTarget* listener, Uint8 priority);
    // The speed factor all automata share, from the simulator's pause and speed.
    static void ComputeSpeedFactor();
    // Moves the camera after the followed automaton, leading it by a part of the screen; the
    // kinds call it from their updates.
    virtual void UpdateFollowCamera(Uint32 milliseconds);
    // The player drives the automaton, or a vehicle the player-drive controller makes; nothing
    // while drive mode is on. The controller ends it with StopDriveMode.
    static void StartDriveMode(cIVYRAutomaton* automaton, Uint32 mode);
    static void StopDriveMode();
    static bool IsDriveModeOn() { return sDriveController != nullptr; }
    // The automaton the player drives in drive mode, or null.
    static cIVYRAutomaton* DrivenAutomaton();
    // The mode object while drive mode is on, whatever the view's current tool is; else null.
    static cVYRPlayerDriveControl* DriveControl();
    static bool AreAutomataShadowsOn() { return sAutomataShadows; }
    static cVYRPathDisplay* GetPathDisplay() { return sPathDisplay; }
    static cIVYRAutomaton* GetFollowedAutomaton() { return sFollowedAutomaton; }
    // A cheat code's notification; false for a code that is not one of the managers'.
    bool ProcessCheatCode(cIKWMessage* notification);

    virtual bool OnNetworkOccupantUsableChange(cIVYROccupant*) { return true; }
    virtual bool OnTransitOccupantRemoved(cIKWUnknown*) { return true; }
    virtual bool OnTuningChange() { return true; }
    // One record per exemplar of this kind's exemplar type in the resource database.
    void LoadTemplates();
    // Fills the record from the exemplar's properties.
    void ReadTemplate(sVYRAutomatonTemplateRecord& record, cIKWExemplar* exemplar);
    // Adds the ancestors of the first listed groups, up to the record's limit.
    void ReadTemplateGroups(sVYRAutomatonTemplateRecord& record, size_t listed);
    // The last listed group with an occupant group record that no other listed record derives
    // from; fallback when none has a record.
    Uint32 ChooseDrivingGroup(const sVYRAutomatonTemplateRecord& record, Uint32 fallback) const;
    // Appends the record read from the exemplar and lists it under its groups; false for an
    // exemplar of another type.
    bool AddTemplate(cIKWExemplar* exemplar);

    Uint32 GetExemplarType() const { return mExemplarType; }
    Uint32 GetDefaultGroup() const { return mDefaultGroup; }
    Uint32 GetDefaultClassId() const { return mDefaultClassId; }
    bool IsInitialized() const { return mInitialized; }
    Uint32 GetMaxAutomata() const { return mMaxAutomata; }
    Uint32 GetHardLimit() const { return mHardLimit; }
    const std::list<cKWRefPtr<cIVYRAutomaton>>& GetAutomata() const { return mAutomata; }
    bool AreCountersStale() const { return mCountersStale; }
    bool IsEmergencyPaused() const { return mEmergencyPaused; }
    static bool IsSimulationPaused() { return sSimulationPaused; }
    cPXMersenneTwister& GetRandom() { return mRandom; }
    const std::unordered_map<Uint32, Uint32>& GetGroupCounters() const { return mGroupCounters; }

    // Reads the tuning exemplar from the resource database over the current values.
    static void LoadTuning();
    // Null when the resource database has none.
    static cKWRefPtr<cIKWExemplar> FindTuningExemplar();
    static const sVYRAutomataTuning& GetTuning() { return sTuning; }
    static Float32 GetSpeedFactor() { return sSpeedFactor; }
    static Uint32 GetInstanceCount() { return sInstanceCount; }

protected:
    virtual ~cVYRAutomataManager();

    // The first manager registered loads the tuning.
    virtual void RegisterCheatCodes();
    // The last one clears the process-wide state.
    virtual void UnregisterCheatCodes();
    virtual bool InitGroupCounters();
    // The record after its version; the kinds whose older records held the body alone read
    // them with their own version.
    bool ReadBody(cIKWReadStream& stream, Uint16 version);

    bool mRestoredFromSave = false;
    Float32 mViewRect[4] = {};
    Float32 mPrevViewRect[4] = {};
    bool mInitialized = false;
    Uint32 mRefCount = 0;
    Uint32 mMaxAutomata = 0;
    Uint32 mHardLimit = 0;
    std::list<cKWRefPtr<cIVYRAutomaton>> mAutomata;
    Uint32 mAutomataCount = 0;
    bool mAutomataVisible = true;
    bool mUpdatesSuspended = false;
    cPXMersenneTwister mRandom;
    cTemplates mTemplates;
    cGroupTemplateMap mGroupTemplates;
    Float32 mLastCameraPoint[3] = {};
    Uint8 mMinVisibleZoom = 0;
    bool mEmergencyPaused = false;
    Uint32 mExemplarType = 0;
    Uint32 mDefaultGroup = 0;
    Uint32 mDefaultClassId = 0;
    bool mMouseScrolling = false;
    std::unordered_map<Uint32, std::set<cIVYRAutomaton*>> mTrackedGroups;
    std::unordered_map<Uint32, Uint32> mGroupCounters;
    bool mCountersStale = false;
    cKWRefPtr<cIVYRTrafficNetworkMap> mTrafficNetworkMap;
    cKWRefPtr<cIVYRAutomataScriptSystem> mScriptSystem;
    cKWRefPtr<cIVYRAutomataControllerManager> mControllerManager;

    static Uint32 sInstanceCount;
    static cIVYRAutomaton* sFollowedAutomaton;
    static bool sFollowCameraUpdating;
    static Float32 sSpeedFactor;
    static bool sSimulationPaused;
    static bool sAutomataShadows;
    static sVYRAutomataTuning sTuning;
    // Bit 0 up, bit 1 right, bit 2 down, bit 3 left: the last lead of the follow camera.
    static Uint32 sFollowEdgeFlags;
    static Float32 sFollowVelocity[3];
    static Float32 sFollowLastPosition[3];
    // Each with the reference it was made with.
    static cIKWUnknown* sDriveController;
    static cVYRPathDisplay* sPathDisplay;

private:
    // Hears the cheat codes; its count is the manager's.
    class cCheatTarget final : public cIKWMessageTarget
    {
    public:
        explicit cCheatTarget(cVYRAutomataManager& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mOwner.ProcessCheatCode(message); }

    private:
        cVYRAutomataManager& mOwner;
    };

    template <typename tKeep>
    const sVYRAutomatonTemplateRecord* _ChooseAmong(Uint32 group, tKeep keep);
    void _RegisterMessages(bool add);
    void _UnlinkAutomaton(cIVYRAutomaton* automaton);
    void _RecountGroups();

    cCheatTarget mCheatTarget{*this};
};

// The four kinds as the city makes them: each sets its exemplar type, default group and default
// class.
cIKWUnknown* VYRCreateVehicleManager();
// Made in automata/pedestrians/.
cIKWUnknown* VYRCreatePedestrianManager();
// Made in automata/aircraft/.
cIKWUnknown* VYRCreateAircraftManager();
cIKWUnknown* VYRCreateWatercraftManager();
