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
                             const cIKWString&)
    {
        return false;
    }
    virtual bool MoveToRandomHome() { return false; }
    virtual bool MoveInto(cIVYRBuildingOccupant*) { return false; }
    virtual bool CanMoveInto(cIVYRBuildingOccupant*, bool, bool) { return false; }
    virtual bool TravelTo(cIVYROccupant*) { return false; }
    virtual bool ResetAvatar() { return false; }
    virtual Uint8 GetStatusByte() const { return 0; }
    // Without a reference.
    virtual cIVYRBuildingOccupant* GetHomeBuilding() const { return nullptr; }
    virtual cIVYRBuildingOccupant* GetJobBuilding() const { return nullptr; }
    virtual bool SetHomeBuilding(cIVYRBuildingOccupant*) { return false; }
    virtual bool GetWorldPosition(Float32 (&)[3]) const { return false; }
    virtual void GetStoredKey(Uint32 (&key)[3]) const { key[0] = key[1] = key[2] = 0; }
    virtual Uint8 GetZodiac() const { return 0; }
    virtual Uint8 GetAge() const { return 0; }
    virtual bool IsMale() const { return true; }
    virtual Uint32 GetWealth() const { return 0; }
    virtual bool IsActive() const { return false; }
    virtual const cIKWString* GetSecondNameText() const { return nullptr; }
    virtual Uint32 GetStoredWord() const { return 0; }
    virtual const cIKWString* GetNameText() const { return nullptr; }
    virtual bool GetPortrait(cIKWUnknown**) { return false; }
    virtual const cIKWString* GetHomeLabel() const { return nullptr; }
    virtual const cIKWString* GetJobLabel() const { return nullptr; }
    virtual void GetJobKindText(cIVYRBuildingOccupant*, cIKWString&) const {}
    virtual const cIKWString* GetJobDetailLabel() const { return nullptr; }
    virtual bool FormatEducation(cIKWString&) const { return false; }
    virtual bool GetHealthText(cIKWString&) const { return false; }
    virtual bool FocusCamera() { return false; }
    virtual bool ShowNameLabel() { return false; }
    virtual bool HideNameLabel() { return false; }
    virtual bool BeginDispatch() { return false; }
    virtual void ClearMarkerAndBalloons() {}
    virtual void SetPylonVisible(bool) {}
    virtual void UpdateNameLabelPosition() {}
    virtual bool GoToWork() { return false; }
    virtual bool GoHome() { return false; }
    virtual void OnMovedIn() {}
    virtual bool ApplyAdviceCommand(Uint32) { return false; }
    virtual void OnNearbyOccupant(cIVYROccupant*) {}
    virtual void OnBuildingChanged(cIVYRBuildingOccupant*) {}
    virtual void OnBuildingLost(cIVYRBuildingOccupant*, Uint32) {}
    virtual void OnValueEvent1(Sint32, Sint32) {}
    virtual void OnValueEvent2(Sint32, Sint32) {}
    virtual void OnValueEvent3(Sint32, Sint32) {}
    virtual void OnDisaster(Uint32, Sint32, Sint32) {}
    virtual void MarkJobEvent(Uint32, Uint32) {}
    // -1 when the building is not the avatar's.
    virtual Sint32 GetBuildingIndex(cIVYRBuildingOccupant*) const { return -1; }
    // World units to the nearest building of the kind; 0xFFFFFFFF when there is none.
    virtual Uint32 GetNearestDistance(Uint32) { return 0xFFFFFFFF; }
    // The description of the nearest facility that takes the filter; false when none does.
    virtual bool FindNearestFacility1(Float32&, Uint32) { return false; }
    virtual bool FindNearestFacility2(Float32&, Uint32) { return false; }
    virtual bool ShowHomeBalloon() { return false; }
    virtual bool GetMarkerAnchor(Sint32&, Sint32&) { return false; }
    virtual bool PassBalloonThrottle() { return false; }
    virtual bool SetPedestrianModel(cIKWUnknown*) { return false; }
    virtual bool SetCarModel(cIKWUnknown*) { return false; }
    virtual Uint32 GetModelValue(bool) const { return 0; }
    virtual cIKWUnknown* NextQueued2() { return nullptr; }
    virtual cIKWUnknown* NextQueued1() { return nullptr; }
    virtual cIKWUnknown* FrontBalloon2() { return nullptr; }
    virtual cIKWUnknown* FrontBalloon1() { return nullptr; }
    virtual bool CanTakeControl() { return false; }
    virtual bool TakeControl() { return false; }
    virtual bool EndControl() { return false; }
    virtual bool StartGuideTool() { return false; }
    virtual bool PublishScriptTable() { return false; }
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
