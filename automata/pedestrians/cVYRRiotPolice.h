#pragma once

#include "automata/pedestrians/cVYRPedestrian.h"

constexpr Uint32 kVYRRiotPoliceCID = 0x8a6e4fa4;

// A police officer on foot beside the car that brought it: in front of the car toward its event,
// where it repels rioters and by its level may make the crowd look, or beside a blocked car,
// facing the camera and gesturing. It is found as a pedestrian.
class cVYRRiotPolice : public cVYRPedestrian
{
public:
    explicit cVYRRiotPolice(cIVYRAutomaton* vehicle = nullptr);
    // The automata module's create function of the class id; a loaded one is read after.
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRRiotPoliceCID; }
    bool Init() override;
    bool Shutdown() override;
    bool Update(Uint32 context, Float32 dt) override;

    void SetLevel(const Float32* value) { mLevelValue = value ? *value : 0.0f; }
    // Places the officer by the car's dispatch state, then fades it in.
    void DeployAtVehicle();

    cIVYRAutomaton* GetVehicle() const { return mVehicle.get(); }
    Float32 GetLevelValue() const { return mLevelValue; }
    Uint8 GetLevel() const { return mLevel; }
    Uint8 GetGestureSet() const { return mGestureSet; }

    // Version 2 with the car's reference after the pedestrian's record.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    // The officer's model of the level and gesture i (0 to 17) of the six sets.
    static cKWPersistResourceKey GetOfficerModel(Uint8 level);
    static cKWPersistResourceKey GetGestureModel(Uint32 index);

protected:
    ~cVYRRiotPolice() override;

    cKWRefPtr<cIVYRAutomaton> mVehicle;
    Float32 mLevelValue = 0.0f;
    Uint8 mLevel = 1;
    bool mSavedFlag = false;
    // Not stored.
    Uint8 mGestureSet = 0;
};
