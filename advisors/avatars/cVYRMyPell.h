#pragma once

#include "advisors/avatars/cVYRMyPellBalloonView.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellBalloonAdvice.h"
#include "advisors/cVYRAdvisor.h"
#include "city/cIVYRPropOccupant.h"
#include "gameui/common/IVYRWinCommonWindow.h"
#include "util/cPXRandom.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class cIVYRBuildingOccupant;
class cIVYREffect;
class cIVYRLot;
class cIKWLuaState;
class cKWVariant;
class cIVYRPylonOccupant;
class cVYRMyPellDispatch;
class cVYRMyPellPlace;

constexpr Uint32 kVYRMessageMyPell_DebugPrintMyPellsInfo = 0x0b6f3e27;
constexpr Uint32 kVYRMessageMyPell_DebugPrintMyPellChangeJob = 0xab6f3e2d;
constexpr Uint32 kVYRMessageMyPell_DebugPrintMyPellChangeHouse = 0x4b6f3ebf;
constexpr Uint32 kVYRMessageMyPell_DebugPrintMyPellDispatch = 0x0bb04126;
constexpr Uint32 kMyPellMessageTypeUpdate = 0x4bc42c48;
constexpr Uint32 kVYRMessageMyPells_MyPellMovedIn = 0xea3ada33;

// The script table "tuning_constants" as read: a key that is missing, not finite or a negative
// duration keeps its default.
struct sVYRMyPellTuning
{
    Sint32 balloonFade = 300;
    Sint32 balloonShown = 1500;
    Sint32 balloonHidden = 300;
    Sint32 minTimeAtLocation = 1;
    Sint32 minTimeAtTransitSwitch = 1;
    Sint32 minTimeIdle = 1;
    Sint32 destinationProximityMin = 10;
    Sint32 localAreaSize = 10;
    Sint32 approachDistance = 10;
    Sint32 defaultCarModel = 0;
};

// A resident the player moved into the city: it lives in a home, commutes to a job through its
// dispatch, is judged by the advisors as an advice subject and seen by scripts as "mypell".
class cVYRMyPell : public cVYRAdvisor, public cIVYRMyPell, public cIVYRMyPellSubject
{
public:
    static constexpr Uint16 kVersion = 17;
    static constexpr Uint32 kHistoryLength = 6;

    cVYRMyPell();
    ~cVYRMyPell() override;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRAdvisor::AddRef(); }
    Uint32 Release() override { return cVYRAdvisor::Release(); }

    // ---- Advice subject
    Uint32 RemoveRef() override;
    Uint32 GetRefCount() const override;
    bool OnNewDay() override;
    // The balloons waiting for the pending events first, then the advisor's own pass.
    bool ProcessAdviceEvents() override;
    // The advisor's pass over the pending events, which its update runs, is the avatar's.
    bool ProcessEvents() override { return ProcessAdviceEvents(); }
    bool OnNewMonth() override;
    cIVYRPylonOccupant* GetOrCreatePylon() override;
    bool CheckPylon() override;
    bool SetPylonActive(bool on) override;
    bool IsPylonActive() const override { return mbPylonActive != 0; }
    cIVYRPylonOccupant* GetPylon() const override { return mpPylon.get(); }
    void SetDispatchFollow(bool follow) override;
    bool IsLandAt(Float32 x, Float32 z) const override;
    Sint32 GetMarkerId() const override;

    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage* message) override;
    // False while no avatar is there; else the advisors' judgement of the condition.
    bool EvaluateAdviceCondition(Uint32 id);

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions above 17 and states above 6.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRMyPellCID; }

    // The name with the generation's suffix from the second generation on; the same string until
    // the next generation.
    cIKWString& GetName() override;

    // ---- Avatar
    using cVYRAdvisor::GetNameText;
    cIVYRAdvisor* GetAdviceSubject() override { return this; }
    bool SetIdentity(Uint8 status, const cIKWString& name, bool male, Uint32 zodiac,
                     const cIKWString& secondName, Uint32 pictureInstance,
                     const cIKWString& pictureFile) override;
    bool MoveToRandomHome() override;
    bool MoveInto(cIVYRBuildingOccupant* building) override;
    bool CanMoveInto(cIVYRBuildingOccupant* building, bool applyResidenceFilter,
                     bool requireSameWealth) override;
    bool TravelTo(cIVYROccupant* occupant) override;
    bool ResetAvatar() override;
    Uint8 GetStatusByte() const override { return mStatus; }
    cIVYRBuildingOccupant* GetHomeBuilding() const override { return mpHome.get(); }
    cIVYRBuildingOccupant* GetJobBuilding() const override { return mpJob.get(); }
    bool SetHomeBuilding(cIVYRBuildingOccupant* building) override;
    void GetStoredKey(Uint32 (&key)[3]) const override;
    Uint8 GetZodiac() const override { return mZodiac; }
    Uint8 GetAge() const override { return mAge; }
    bool IsMale() const override { return mbMale != 0; }
    Uint32 GetWealth() const override { return mWealth; }
    bool IsActive() const override { return mState != kMyPellStateNone; }
    const cIKWString* GetSecondNameText() const override { return &mSecondName; }
    Uint32 GetStoredWord() const override { return mPictureInstance; }
    const cIKWString* GetNameText() const override { return &mPictureFile; }
    const cIKWString* GetHomeLabel() const override;
    const cIKWString* GetJobLabel() const override;
    const cIKWString* GetJobDetailLabel() const override;
    bool FormatEducation(cIKWString& text) const override;
    bool GetHealthText(cIKWString& text) const override;
    // The text group and instance for a health quotient.
    static std::pair<Uint32, Uint32> GetHealthTextKey(Float32 health);
    // The picture of the game's own or of the family's file, with a reference; the game's
    // windows show it.
    bool GetPortrait(cIKWUnknown** out) override;
    // Without an exemplar the default one of the kind; always true.
    bool SetPedestrianModel(cIKWUnknown* exemplar) override;
    bool SetCarModel(cIKWUnknown* exemplar) override;
    const Uint32 (&GetPedestrianModelKey() const)[3] { return mPedestrianModelKey; }
    const Uint32 (&GetCarModelKey() const)[3] { return mCarModelKey; }
    // Nothing for a null building or a wealth outside 1 to 3.
    void GetJobKindText(cIVYRBuildingOccupant* building, cIKWString& text) const override;
    // The text instance of a job of that purpose at that wealth; 0 for none.
    static Uint32 GetJobKindTextInstance(Uint32 purpose, Uint32 wealth);
    bool BeginDispatch() override;
    void ClearMarkerAndBalloons() override;
    void SetPylonVisible(bool value) override;
    bool GoToWork() override;
    bool GoHome() override;
    void OnMovedIn() override;
    bool ApplyAdviceCommand(Uint32 command) override;
    void OnBuildingChanged(cIVYRBuildingOccupant* building) override;
    void MarkJobEvent(Uint32, Uint32) override;
    void OnNearbyOccupant(cIVYROccupant* occupant) override;
    void OnValueEvent1(Sint32 x, Sint32 z) override;
    void OnValueEvent2(Sint32 x, Sint32 z) override;
    void OnValueEvent3(Sint32 x, Sint32 z) override;
    void OnDisaster(Uint32 kind, Sint32 cellX, Sint32 cellZ) override;
    void OnBuildingLost(cIVYRBuildingOccupant* building, Uint32 kind) override;
    Sint32 GetBuildingIndex(cIVYRBuildingOccupant* building) const override;
    Uint32 GetNearestDistance(Uint32 kind) override;
    bool FindNearestFacility1(Float32& out, Uint32 filter) override;
    bool FindNearestFacility2(Float32& out, Uint32 filter) override;
    Uint32 GetModelValue(bool forCar) const override;
    bool ShowHomeBalloon() override;
    // ---- The city view: where the avatar is, the camera, its name label and marker anchor.
    bool GetWorldPosition(Float32 (&out)[3]) const override;
    bool FocusCamera() override;
    bool ShowNameLabel() override;
    bool HideNameLabel() override;
    void UpdateNameLabelPosition() override;
    // The middle of the marker's last screen rectangle, 25 pixels below its top.
    bool GetMarkerAnchor(Sint32& x, Sint32& y) override;
    bool IsNameLabelShown() const { return mbNameLabelShown != 0; }
    const cPXString& GetNameLabelText() const { return mNameLabelText; }
    // Where the label was last placed over the home.
    void GetNameLabelPosition(Sint32& x, Sint32& y) const
    {
        x = mNameLabelX;
        y = mNameLabelY;
    }
    // At most one balloon or thought in more than four seconds of the avatar's life.
    bool PassBalloonThrottle() override;
    cIKWUnknown* NextQueued2() override { return _NextQueued(2); }
    cIKWUnknown* NextQueued1() override { return _NextQueued(1); }
    cIKWUnknown* FrontBalloon2() override { return _FrontBalloon(2); }
    cIKWUnknown* FrontBalloon1() override { return _FrontBalloon(1); }
    bool CanTakeControl() override;
    bool TakeControl() override;
    bool EndControl() override;
    bool PublishScriptTable() override;
    // The guide tool for this avatar becomes the avatar tool.
    bool StartGuideTool() override;

    // The resident's fields as the simulator, the tools and the tests read them.
    MyPellState GetState() const { return static_cast<MyPellState>(mState); }
    cVYRMyPellDispatch* GetDispatch() const { return mpDispatch.get(); }
    Uint16 GetGeneration() const { return mGeneration; }
    Uint8 GetBirthMonth() const { return mBirthMonth; }
    bool IsRetired() const { return mbRetired != 0; }
    Sint32 GetScriptTable() const { return mScriptTable; }
    Float32 GetEducation() const { return mEQ; }
    Float32 GetHealth() const { return mHQ; }
    Uint8 GetEQIndex() const { return mEQIndex; }
    Uint8 GetHQIndex() const { return mHQIndex; }
    Uint32 GetStoredMarkerId() const { return mStoredMarkerId; }
    Sint32 GetLastPlayerTripDay() const { return static_cast<Sint32>(mLastPlayerTripDay); }
    Sint32 GetLocalAreaSize() const { return mLocalAreaSize; }
    Uint32 GetLastLocalDisaster() const { return mLastLocalDisaster; }
    Float32 GetDeltaEducation() const { return mDeltaEQ; }
    Float32 GetDeltaHealth() const { return mDeltaHQ; }
    Uint32 GetLastCommuteTime() const { return mLastCommuteTime; }
    Uint32 GetUnemployedDays() const { return mUnemployedDays; }
    bool IsJobEventPending() const { return mbJobEvent != 0; }
    // ---- Balloons: queue 1 holds those that events triggered, any other kind is queue 2.
    void Enqueue(Uint32 kind, Uint32 index);
    // Retires the front balloon when it has a flag of the mask; a front outside the list is
    // dropped and answers false.
    bool PopFront(Uint32 kind, Uint32 mask);
    void ClearQueues();
    // Looks at the next few balloons, or all of them, and queues those due whose trigger holds.
    void ScheduleBalloons(bool all);
    size_t GetBalloonCount() const { return mBalloons.size(); }
    Sint32 GetBalloonDueDay(Uint32 index) const { return mBalloons[index].dueDay; }
    size_t GetQueueLength(Uint32 kind) const { return _Queue(kind).size(); }
    Uint32 GetBalloonCursor() const { return mBalloonCursor; }

    static sVYRMyPellTuning ReadTuningTable(cIKWLuaState* lua);
    // Hands the tuning table's values to the dispatch and the avatar.
    bool ReadTuning();
    Uint32 GetDefaultCarModel() const { return mDefaultCarModel; }
    cIVYRPropOccupant* GetThought() const { return mpThought.get(); }
    // Without a reference; null before the first Init and after Shutdown.
    cVYRMyPellBalloonView* GetBalloonView() const { return mpBalloonView.get(); }

    // Asks the route finder for the way from home to the job; without one the job is lost.
    bool CheckCommute();
    // The scripts' idle animation offset for the avatar's pedestrian; -1 without one.
    Sint32 GetIdleAnimationOffset();

protected:
    void SetState(MyPellState state) { mState = state; }
    void SetQuotients(Float32 eq, Float32 hq);
    void SetEducation(Float32 eq) { mEQ = eq; }
    void SetHealth(Float32 hq) { mHQ = hq; }
    void SetRetired(bool retired) { mbRetired = retired ? 1 : 0; }
    void SetJobBuilding(cIVYRBuildingOccupant* building);
    // A job in another city.
    void SetJobLot(cIKWUnknown* lot) { mpJobLot = lot; }
    cIKWUnknown* GetJobLot() const { return mpJobLot.get(); }
    void SetWealth(Uint32 wealth) { mWealth = wealth; }
    cPXTimer& LifeTimer() { return mLifeTimer; }
    // Queues the event for the avatar's own advice with no subject of its own.
    void RaiseAdviceEvent(Uint32 eventId, Uint32 value);
    // What the street-level avatar reuses of the resident's own fields.
    cIKWLuaState* GetLuaState() const { return mpLua.get(); }
    bool CreateScriptTable() { return _EnsureScriptTable(); }
    // Into the table on top of the Lua stack.
    void SetNumberField(const char* name, double value) { _SetNumberField(name, value); }
    void SetBalloonQueueEnabled(bool on) { mbBalloonQueueEnabled = on ? 1 : 0; }
    void SetStoredMarkerId(Uint32 id) { mStoredMarkerId = id; }
    void SetStoredWord(Uint32 word) { mPictureInstance = word; }
    cPXTimer& StreetTimer() { return mStreetTimer; }
    // The neighbourhood fields both avatars write into the table on top of the Lua stack; they
    // need the traffic, pollution and crime simulators.
    static bool HasNeighbourhoodSimulators();
    // The congestion at the world point and the travel time multiplier of the cell for the mode.
    void SetLocalTrafficFields(Float32 x, Float32 z, Sint32 cellX, Sint32 cellZ, Sint32 mode);
    // Pollution, crime, the mayor rating and the quotients at the world point.
    void SetLocalGridFields(Float32 x, Float32 z);
    // The lots of the cell rectangle, walked from the end of the zone developer's list when
    // fromEnd is set: their distress, wealth and the first landmark.
    void SetLocalLotFields(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, bool fromEnd);
    void SetLocalDisasterFields(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);

private:
    bool _StartCommute();
    bool _VacateHome();
    void _MoveOutCompletely();
    // The job detail label from the job building or the neighbour job.
    void _UpdateJobDetailLabel();
    // The ghost rises where the avatar stands; the previous one is let go.
    void _ShowGhostEffect();
    void _DropPylon();
    void _Die();
    void _QuitJob();
    void _SeekNewJob();
    void _Retire();
    void _NextGeneration();
    void _Promote();
    bool _IsPylonDestination(const cVYRMyPellPlace& place) const;
    void _OnNotification(Uint32 id, Uint32 oldValue, Uint32 newValue);
    void _OnWorkChanged();
    void _UpdateTripProperties(Sint32 phase, Sint32 previousPhase, Sint32 flags,
                               Sint32 previousFlags, bool force);
    void _RefreshScriptProperties();
    bool _EnsureScriptTable();
    void _SetNumberField(const char* name, double value);
    // The object under the name, held by the script with a reference, as a script object of
    // the advisor system's script type; null sets an empty one.
    void _SetObjectField(const char* name, cIKWUnknown* object, Uint32 scriptType);
    // The label, made and published as a string field of that name when it is missing.
    cPXString& _ScriptLabel(cKWRefPtr<cPXString>& label, const char* field);
    // A new advice subject bound to the building under the name; null for no building.
    void _SetLocationField(const char* name, cIVYRBuildingOccupant* building);
    // The one subject of that name the table keeps, bound to the occupant (null unbinds).
    void _SetSubjectField(const char* name, cIVYROccupant* occupant);
    void _SendUpdate();
    void _SetupAdviceList();
    void _LoadBalloons();
    std::list<Uint32>& _Queue(Uint32 kind) { return kind == 1 ? mBalloonQueue1 : mBalloonQueue2; }
    const std::list<Uint32>& _Queue(Uint32 kind) const
    {
        return kind == 1 ? mBalloonQueue1 : mBalloonQueue2;
    }
    cIVYRMyPellBalloonAdvice* _BalloonAt(Uint32 index) const
    {
        return index < mBalloons.size() ? mBalloons[index].balloon.get() : nullptr;
    }
    cIKWUnknown* _NextQueued(Uint32 kind);
    void _ShowThought(Uint32 instance);
    void _ShowHomeThought();
    void _RemoveThought();
    // The floating name label over the home, a balloon in the city view's window.
    void _MakeNameLabel();
    void _DropNameLabel();
    // The truncated ground distance from the avatar.
    Uint32 _AvatarDistance(Float32 x, Float32 z) const;
    // Queues the event with a new subject carrying the distance; none when it cannot be made.
    void _RaiseSubjectEvent(Uint32 eventId, Uint32 distance, cIKWUnknown* object,
                            const Float32* location);
    cIKWUnknown* _FrontBalloon(Uint32 kind);
    void _PublishScriptExtension();
    static bool _AccessAge(void* variable, cKWVariant& value, bool write);
    static bool _AccessName(void* variable, cKWVariant& value, bool write);
    void _ReloadAdviceSubject();
    void _RefreshEvaluation();
    // The neighbourhood part of the trip properties, at the dispatch's current place.
    void _UpdateTripNeighbourhood(Sint32 phase, bool force);
    // The home section of the evaluation, written into the pushed script table.
    void _RefreshHomeEvaluation();
    // The highest congestion on the ring of cells just outside the lot rectangle.
    Uint8 _HomeCongestion(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) const;
    void _OnPausedTick();
    void _AdvanceTrend(Float32 value, Float32 (&history)[kHistoryLength], Uint8& index,
                       Float32& delta);
    cVYRMyPellDispatch& _Dispatch();
    static void _SendChanged();

    Uint8 mStatus = 0;
    Uint32 mState = kMyPellStateNone;
    cKWRefPtr<cIVYRBuildingOccupant> mpHome;
    Uint32 mHomeCellX = 0;
    Uint32 mHomeCellZ = 0;
    Float32 mPosition[3] = {0.0f, 0.0f, 0.0f};
    cKWRefPtr<cIVYRLot> mpHomeLot;
    cKWRefPtr<cIVYRBuildingOccupant> mpJob;
    cKWRefPtr<cIKWUnknown> mpJobLot;
    Sint32 mJobRegionX = 0;
    Sint32 mJobRegionZ = 0;
    Sint32 mJobCellX = 0;
    Sint32 mJobCellZ = 0;
    Uint32 mUnemployedDays = 0;
    Uint32 mStoredKey[3] = {0, 0, 0};
    Uint32 mWealth = 0;
    Uint16 mGeneration = 1;
    Uint8 mZodiac = 0;
    Uint8 mbMale = 1;
    cPXString mSecondName;
    Uint8 mAge = 0;
    Uint8 mBirthMonth = 0;
    Uint32 mPictureInstance = 0;
    cPXString mPictureFile;
    Uint8 mbNameLabelShown = 0;
    cKWRefPtr<IVYRWinCommonWindow> mpNameLabel;
    cPXString mNameLabelText;
    Sint32 mNameLabelX = 0;
    Sint32 mNameLabelY = 0;
    Uint32 mStoredMarkerId = 0;
    Uint32 mLastCommuteTime = 0;
    Uint8 mbRetired = 0;
    Uint32 mLastLocalDisaster = 0;
    Uint8 mbJobEvent = 0;
    Sint32 mScriptTable = 0;
    // String objects the scripts hold too; each is made and published on first use.
    cKWRefPtr<cPXString> mpHomeLabel;
    cKWRefPtr<cPXString> mpJobLabel;
    cKWRefPtr<cPXString> mpJobDetailLabel;
    cKWRefPtr<cPXString> mpJobCityLabel;
    Float32 mEQ = 0.0f;
    Float32 mHQ = 0.0f;
    cPXRandom mRandom;
    Float32 mEQHistory[kHistoryLength] = {};
    Float32 mHQHistory[kHistoryLength] = {};
    Uint8 mEQIndex = 0;
    Uint8 mHQIndex = 0;
    Float32 mDeltaEQ = 0.0f;
    Float32 mDeltaHQ = 0.0f;
    Uint8 mbInitialised = 0;
    std::unique_ptr<std::map<cIVYRBuildingOccupant*, Sint32>> mpBuildingMap;
    cKWRefPtr<cIKWLuaState> mpLua;
    cPXString mEmptyLabel;
    cPXString mUnemployedLabel;
    cPXString mRetiredLabel;
    Uint32 mCarModelValue = 0;
    Uint32 mPedestrianModelValue = 0;
    cKWRefPtr<cVYRMyPellDispatch> mpDispatch;
    Uint8 mbBalloonQueueEnabled = 0;
    Sint32 mLocalAreaSize = 7;
    Uint8 mbPylonCheckPending = 0;
    Uint8 mbPylonActive = 0;
    cKWRefPtr<cIVYRPylonOccupant> mpPylon;
    Uint32 mPedestrianModelKey[3] = {0, 0, 0};
    Uint32 mCarModelKey[3] = {0, 0, 0};
    Sint32 mLastDaySeen = -1;
    cPXTimer mPylonTimer{cPXTimer::kSeconds};
    cPXTimer mStreetTimer{cPXTimer::kSeconds};
    Uint32 mLastPlayerTripDay = 0;
    Uint32 mLastBalloonTime = 0;
    cPXTimer mLifeTimer{cPXTimer::kSeconds};
    Uint32 mInitArgument = 0;
    std::unique_ptr<cPXString> mpGenerationName;
    struct sBalloonEntry
    {
        cKWRefPtr<cIVYRMyPellBalloonAdvice> balloon;
        Sint32 dueDay = 0;
        Uint32 queuedMark = 0;
    };
    std::vector<sBalloonEntry> mBalloons;
    std::multimap<Sint32, Uint32> mBalloonEvents;
    std::list<Uint32> mBalloonQueue1;
    std::list<Uint32> mBalloonQueue2;
    Uint32 mBalloonCursor = 0;
    Uint32 mBalloonQueueMark = 0;
    Uint32 mDefaultCarModel = 0;
    cKWRefPtr<cIVYRPropOccupant> mpThought;
    cKWRefPtr<cVYRMyPellBalloonView> mpBalloonView;
    cKWRefPtr<cIVYREffect> mpGhostEffect;
};
