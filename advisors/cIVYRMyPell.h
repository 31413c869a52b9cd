#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIVYRAdvisor;
class cIVYRBuildingOccupant;
class cIVYROccupant;
class cIVYRPylonOccupant;
class cPXString;

constexpr Uint32 kVYRMyPellIID = 0x0a1da42f;
constexpr Uint32 kVYRMyPellCID = 0x4a1dbbbf;
constexpr Uint32 kVYRMyPellSubjectIID = 0x8bc01ffe;

constexpr Uint32 kVYRMessageMyPells_MyPellsChanged = 0xaa25827c;

// What the avatar is doing.
enum MyPellState : Uint32
{
    kMyPellStateNone = 0,
    kMyPellStateMovedIn = 1,
    kMyPellStateAtHome = 2,
    kMyPellStateAtWork = 3,
    kMyPellStateToWork = 4,
    kMyPellStateToHome = 5,
    kMyPellStateElsewhere = 6,
};

// A resident avatar, as the advisors, the scripts, the simulator and the city view drive it.
// The operations past the identity answer as an avatar that is not there, so that stand-ins need
// only what they are asked for.
class cIVYRMyPell : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIVYRAdvisor* GetAdviceSubject() = 0;
    virtual bool SetIdentity(Uint8, const cIKWString&, bool, Uint32, const cIKWString&, Uint32,
                             const cIKWString&) = 0;
    virtual bool MoveToRandomHome() = 0;
    virtual bool MoveInto(cIVYRBuildingOccupant*) = 0;
    virtual bool CanMoveInto(cIVYRBuildingOccupant*, bool, bool) = 0;
    virtual bool TravelTo(cIVYROccupant*) = 0;
    virtual bool ResetAvatar() = 0;
    virtual Uint8 GetStatusByte() const = 0;
    // Without a reference.
    virtual cIVYRBuildingOccupant* GetHomeBuilding() const = 0;
    virtual cIVYRBuildingOccupant* GetJobBuilding() const = 0;
    virtual bool SetHomeBuilding(cIVYRBuildingOccupant*) = 0;
    virtual bool GetWorldPosition(Float32 (&)[3]) const = 0;
    virtual void GetStoredKey(Uint32 (&key)[3]) const = 0;
    virtual Uint8 GetZodiac() const = 0;
    virtual Uint8 GetAge() const = 0;
    virtual bool IsMale() const = 0;
    virtual Uint32 GetWealth() const = 0;
    virtual bool IsActive() const = 0;
    virtual const cIKWString* GetSecondNameText() const = 0;
    virtual Uint32 GetStoredWord() const = 0;
    virtual const cIKWString* GetNameText() const = 0;
    virtual bool GetPortrait(cIKWUnknown**) = 0;
    virtual const cIKWString* GetHomeLabel() const = 0;
    virtual const cIKWString* GetJobLabel() const = 0;
    virtual void GetJobKindText(cIVYRBuildingOccupant*, cIKWString&) const = 0;
    virtual const cIKWString* GetJobDetailLabel() const = 0;
    virtual bool FormatEducation(cIKWString&) const = 0;
    virtual bool GetHealthText(cIKWString&) const = 0;
    virtual bool FocusCamera() = 0;
    virtual bool ShowNameLabel() = 0;
    virtual bool HideNameLabel() = 0;
    virtual bool BeginDispatch() = 0;
    virtual void ClearMarkerAndBalloons() = 0;
    virtual void SetPylonVisible(bool) = 0;
    virtual void UpdateNameLabelPosition() = 0;
    virtual bool GoToWork() = 0;
    virtual bool GoHome() = 0;
    virtual void OnMovedIn() = 0;
    virtual bool ApplyAdviceCommand(Uint32) = 0;
    virtual void OnNearbyOccupant(cIVYROccupant*) = 0;
    virtual void OnBuildingChanged(cIVYRBuildingOccupant*) = 0;
    virtual void OnBuildingLost(cIVYRBuildingOccupant*, Uint32) = 0;
    virtual void OnValueEvent1(Sint32, Sint32) = 0;
    virtual void OnValueEvent2(Sint32, Sint32) = 0;
    virtual void OnValueEvent3(Sint32, Sint32) = 0;
    virtual void OnDisaster(Uint32, Sint32, Sint32) = 0;
    virtual void MarkJobEvent(Uint32, Uint32) = 0;
    // -1 when the building is not the avatar's.
    virtual Sint32 GetBuildingIndex(cIVYRBuildingOccupant*) const = 0;
    // World units to the nearest building of the kind; 0xFFFFFFFF when there is none.
    virtual Uint32 GetNearestDistance(Uint32) = 0;
    // The description of the nearest facility that takes the filter; false when none does.
    virtual bool FindNearestFacility1(Float32&, Uint32) = 0;
    virtual bool FindNearestFacility2(Float32&, Uint32) = 0;
    virtual bool ShowHomeBalloon() = 0;
    virtual bool GetMarkerAnchor(Sint32&, Sint32&) = 0;
    virtual bool PassBalloonThrottle() = 0;
    virtual bool SetPedestrianModel(cIKWUnknown*) = 0;
    virtual bool SetCarModel(cIKWUnknown*) = 0;
    virtual Uint32 GetModelValue(bool) const = 0;
    virtual cIKWUnknown* NextQueued2() = 0;
    virtual cIKWUnknown* NextQueued1() = 0;
    virtual cIKWUnknown* FrontBalloon2() = 0;
    virtual cIKWUnknown* FrontBalloon1() = 0;
    virtual bool CanTakeControl() = 0;
    virtual bool TakeControl() = 0;
    virtual bool EndControl() = 0;
    virtual bool StartGuideTool() = 0;
    virtual bool PublishScriptTable() = 0;
};

// The avatar as an advice subject: the daily and monthly steps, the advice pass and its pylon.
class cIVYRMyPellSubject : public cIKWUnknown
{
public:
    // Decrements, never below 1.
    virtual Uint32 RemoveRef() = 0;
    virtual Uint32 GetRefCount() const = 0;
    virtual bool OnNewDay() = 0;
    virtual bool ProcessAdviceEvents() = 0;
    virtual bool OnNewMonth() = 0;
    // Without a reference.
    virtual cIVYRPylonOccupant* GetOrCreatePylon() = 0;
    virtual bool CheckPylon() = 0;
    virtual bool SetPylonActive(bool on) = 0;
    virtual bool IsPylonActive() const = 0;
    // Without a reference.
    virtual cIVYRPylonOccupant* GetPylon() const = 0;
    virtual void SetDispatchFollow(bool follow) = 0;
    virtual bool IsLandAt(Float32 x, Float32 z) const = 0;
    virtual Sint32 GetMarkerId() const = 0;
};
