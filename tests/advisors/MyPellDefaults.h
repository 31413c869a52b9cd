#pragma once

#include "advisors/cIVYRMyPell.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cMyPellDefaults : public cIVYRMyPell
{
public:
    bool SetIdentity(Uint8, const cIKWString&, bool, Uint32, const cIKWString&, Uint32,
                     const cIKWString&) override
    {
        return false;
    }
    bool MoveToRandomHome() override { return false; }
    bool MoveInto(cIVYRBuildingOccupant*) override { return false; }
    bool CanMoveInto(cIVYRBuildingOccupant*, bool, bool) override { return false; }
    bool TravelTo(cIVYROccupant*) override { return false; }
    bool ResetAvatar() override { return false; }
    Uint8 GetStatusByte() const override { return 0; }
    cIVYRBuildingOccupant* GetHomeBuilding() const override { return nullptr; }
    cIVYRBuildingOccupant* GetJobBuilding() const override { return nullptr; }
    bool SetHomeBuilding(cIVYRBuildingOccupant*) override { return false; }
    // The array is left unwritten, so a caller may read it only after a true result.
    bool GetWorldPosition(Float32 (&)[3]) const override { return false; }
    // Has no result to say that nothing is stored, so it clears all three words rather than leave
    // the caller's values in place.
    void GetStoredKey(Uint32 (&key)[3]) const override { key[0] = key[1] = key[2] = 0; }
    Uint8 GetZodiac() const override { return 0; }
    Uint8 GetAge() const override { return 0; }
    // The one bool here that answers true.
    bool IsMale() const override { return true; }
    Uint32 GetWealth() const override { return 0; }
    bool IsActive() const override { return false; }
    const cIKWString* GetSecondNameText() const override { return nullptr; }
    Uint32 GetStoredWord() const override { return 0; }
    const cIKWString* GetNameText() const override { return nullptr; }
    bool GetPortrait(cIKWUnknown**) override { return false; }
    const cIKWString* GetHomeLabel() const override { return nullptr; }
    const cIKWString* GetJobLabel() const override { return nullptr; }
    // Leaves the caller's text as it was and does not empty it.
    void GetJobKindText(cIVYRBuildingOccupant*, cIKWString&) const override {}
    const cIKWString* GetJobDetailLabel() const override { return nullptr; }
    bool FormatEducation(cIKWString&) const override { return false; }
    bool GetHealthText(cIKWString&) const override { return false; }
    bool FocusCamera() override { return false; }
    bool ShowNameLabel() override { return false; }
    bool HideNameLabel() override { return false; }
    bool BeginDispatch() override { return false; }
    void ClearMarkerAndBalloons() override {}
    void SetPylonVisible(bool) override {}
    void UpdateNameLabelPosition() override {}
    bool GoToWork() override { return false; }
    bool GoHome() override { return false; }
    void OnMovedIn() override {}
    bool ApplyAdviceCommand(Uint32) override { return false; }
    void OnNearbyOccupant(cIVYROccupant*) override {}
    void OnBuildingChanged(cIVYRBuildingOccupant*) override {}
    void OnBuildingLost(cIVYRBuildingOccupant*, Uint32) override {}
    void OnValueEvent1(Sint32, Sint32) override {}
    void OnValueEvent2(Sint32, Sint32) override {}
    void OnValueEvent3(Sint32, Sint32) override {}
    void OnDisaster(Uint32, Sint32, Sint32) override {}
    void MarkJobEvent(Uint32, Uint32) override {}
    // Lies outside the indices that count from 0, so it cannot be taken for the first building.
    Sint32 GetBuildingIndex(cIVYRBuildingOccupant*) const override { return -1; }
    // The largest distance there is, so a check for something nearer than a limit fails. A 0 would
    // read as right beside the avatar.
    Uint32 GetNearestDistance(Uint32) override { return 0xFFFFFFFF; }
    bool FindNearestFacility1(Float32&, Uint32) override { return false; }
    bool FindNearestFacility2(Float32&, Uint32) override { return false; }
    bool ShowHomeBalloon() override { return false; }
    // The coordinates stay unwritten. The balloon view answers such a refusal by parking its
    // window off the origin.
    bool GetMarkerAnchor(Sint32&, Sint32&) override { return false; }
    // Refusing keeps balloons silent even at a sound chance of 100, so a sound test must override
    // it.
    bool PassBalloonThrottle() override { return false; }
    bool SetPedestrianModel(cIKWUnknown*) override { return false; }
    bool SetCarModel(cIKWUnknown*) override { return false; }
    Uint32 GetModelValue(bool) const override { return 0; }
    // Null means that no balloon is waiting in the queue.
    cIKWUnknown* NextQueued2() override { return nullptr; }
    cIKWUnknown* NextQueued1() override { return nullptr; }
    cIKWUnknown* FrontBalloon2() override { return nullptr; }
    cIKWUnknown* FrontBalloon1() override { return nullptr; }
    bool CanTakeControl() override { return false; }
    bool TakeControl() override { return false; }
    bool EndControl() override { return false; }
    bool StartGuideTool() override { return false; }
    bool PublishScriptTable() override { return false; }
};
