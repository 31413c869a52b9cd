#pragma once

#include "automata/pedestrians/cVYRPedestrian.h"

#include <array>
#include <vector>

class cIVYREffect;
class cIVYRFireOccupant;
class cIVYRToxicOccupant;
struct cVYRModelTransform;

constexpr Uint32 kVYRFireCrewCID = 0x4a222e4d;

// The pair of fire fighters a fire truck puts down. At the truck's event they stand beside it,
// take on the nearest burning fire (else the nearest active spill) around them, add their
// weight to its fire fighters and play a water or foam stream onto it; with nothing left they
// report to the truck. Beside a blocked truck they face the camera and idle. Found as a
// pedestrian.
class cVYRZurFireCrew : public cVYRPedestrian
{
public:
    explicit cVYRZurFireCrew(cIVYRAutomaton* vehicle = nullptr);
    // The automata module's create function of the class id; a loaded one is read after.
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRFireCrewCID; }
    bool Init() override;
    bool Shutdown() override;
    void SetVisible(bool visible) override;
    bool Update(Uint32 context, Float32 dt) override;
    // A removed target occupant lets both targets go.
    bool DoMessage(cIKWMessage* message) override;

    void SetLevel(const Float32* value) { mLevelValue = value ? *value : 0.0f; }
    // Places the two fire fighters at the truck by its dispatch state, then fades them in.
    void DeployAtVehicle();
    // Keeps a target that still burns, else finds the nearest one within the search radius of
    // the hose point or the crew; without a hose point only ahead toward the truck's
    // destination. Whether a target is held.
    bool FindTarget(const Float32* hosePoint);
    void SetFireTarget(cIVYRFireOccupant* fire, bool atHosePoint);
    void SetToxicTarget(cIVYRToxicOccupant* spill, bool atHosePoint);
    // The first model's "regpoint01" at each of its frames; kept as they are without it.
    void LoadNozzlePoints();
    const std::vector<std::array<Float32, 3>>& GetNozzlePoints() const { return mNozzlePoints; }
    // The nozzle's placement at the first model's frame; left as it is without nozzle points.
    void GetNozzleTransform(cVYRModelTransform& transform) const;

    cIVYRAutomaton* GetVehicle() const { return mVehicle.get(); }
    Uint8 GetLevel() const { return mLevel; }
    cIVYRFireOccupant* GetFireTarget() const { return mFireTarget.get(); }
    cIVYRToxicOccupant* GetToxicTarget() const { return mToxicTarget.get(); }
    Uint32 GetTargetsEngaged() const { return mTargetsEngaged; }
    bool IsDoneEventPosted() const { return mDoneEventPosted; }
    const Float32* GetAimPoint() const { return mAimPoint; }
    Float32 GetStreamTime() const { return mStreamTime; }
    cIVYREffect* GetStream() const { return mStreamEffect.get(); }
    cIVYREffect* GetSplash() const { return mSplashEffect.get(); }
    // The stream's length over 4: its transform's scale.
    static Float32 StreamScale(Float32 length) { return length * 0.25f; }

    // Version 2 with the truck's reference after the pedestrian's record.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    static cKWPersistResourceKey GetCrewModel(Uint8 level, bool second);
    static cKWPersistResourceKey GetIdleModel(Uint32 index);

protected:
    ~cVYRZurFireCrew() override;

    // 1 at level 2; else 3 at a hose point and 2 for a target found alone.
    Sint32 _Weight(bool atHosePoint) const;
    void _LetGoOfTargets();
    void _StopEffects(bool atOnce);
    void _Aim(const Float32* hosePoint, bool hoseOn, bool targetChanged, Float32 dt);
    void _CreateEffects();
    void _Report();

    cKWRefPtr<cIVYRAutomaton> mVehicle;
    Float32 mLevelValue = 0.0f;
    Uint8 mLevel = 1;
    cKWRefPtr<cIVYREffect> mStreamEffect;
    cKWRefPtr<cIVYREffect> mSplashEffect;
    // A nozzle position per animation frame of the first model.
    std::vector<std::array<Float32, 3>> mNozzlePoints;
    cKWRefPtr<cIVYRFireOccupant> mFireTarget;
    cKWRefPtr<cIVYRToxicOccupant> mToxicTarget;
    // What the held target was given, taken back when it is let go.
    Sint32 mTargetWeight = 0;
    Uint32 mTargetsEngaged = 0;
    bool mDoneEventPosted = false;
    Float32 mAimPoint[3] = {};
    // Seconds.
    Float32 mStreamTime = 0.0f;
    Float32 mWobblePoint[3] = {};
    bool mListening = false;
};
