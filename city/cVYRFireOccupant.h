#pragma once

#include "city/cIVYRFireOccupant.h"
#include "city/cVYROccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "resdb/cVYROccupantTransform.h"
#include "util/cKWRefPtr.h"
#include "util/cPXHeapAllocated.h"

#include <memory>
#include <vector>

class cVYRPiecewiseLinearCurve;
struct sVYRFlameSample;

// A fire sitting on a burning occupant: its strength and stage, the responders' weight and the
// flames shown on the target's surface. While it holds a target, the target is marked burning.
class cVYRFireOccupant : public cIVYRFireOccupant, public cVYROccupant, public cPXHeapAllocated
{
public:
    static constexpr Uint16 kVersion = 3;
    // Flames of older records carry their placement in the older full form.
    static constexpr Uint16 kFlameVersion = 3;
    static constexpr Uint16 kOldestFlameVersion = 2;
    static constexpr Sint32 kStageCount = 5;
    static constexpr Uint32 kGroup = 0x5005;
    static constexpr Uint32 kMaximumStageProperty = 0x49beda31;
    static constexpr Uint32 kDefaultMaximumStage = 2;
    static constexpr Uint32 kBurningProperty = 0x69dbebe1;
    static constexpr Uint8 kTargetCounter = 2;
    static constexpr Uint32 kViewFilterModeShown = 1;

    // One flame, owned by its fire; its effect is named by the fire's stage.
    struct sFlame : public cPXHeapAllocated
    {
        // The flame belongs to an initialised fire and may hold an effect.
        bool created = false;
        bool shown = true;
        bool wallFlame = false;
        Uint32 facing = 0;
        Float32 position[3] = {0, 0, 0};
        cVYROccupantTransform placement;
        cKWRefPtr<cIVYREffect> effect;
    };
    using cFlames = std::vector<std::unique_ptr<sFlame>>;

    cVYRFireOccupant();

    static cIKWUnknown* Create();

    // The name of a flame's effect at that stage; null outside the stages.
    static const char* GetEffectName(Sint32 stage, bool wallFlame);
    // The process-wide flame-count curves, by roof area and by wall area; the fire disaster
    // loads them from its tuning.
    static cVYRPiecewiseLinearCurve& GetRoofFlameCurve();
    static cVYRPiecewiseLinearCurve& GetWallFlameCurve();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    // A null target only lets the held one go.
    bool SetTarget(cIVYROccupant* target) override;
    cIVYROccupant* GetTarget() const override { return mpTarget; }
    Sint32 GetStage() const override { return mStage; }
    Uint32 GetMaximumStage() const override { return mMaximumStage; }
    void SetStage(Sint32 stage) override;
    Uint32 GetIntensity() const override { return mIntensity; }
    void SetIntensity(Uint32 intensity) override { mIntensity = intensity; }
    Uint32 GetResponderWeight() const override { return mResponderWeight; }
    Uint32 AdjustResponderWeight(Sint32 delta) override;
    Uint32 GetOriginTag() const override { return mOriginTag; }
    void SetOriginTag(Uint32 tag) override { mOriginTag = tag; }

    Uint32 GetRoofFlameCount() const { return mRoofFlameCount; }
    Uint32 GetWallFlameCount() const { return mWallFlameCount; }
    const cFlames& GetFlames() const { return mFlames; }
    bool AreFlamesFromModel() const { return mbFlamesFromModel; }
    // Arms an unset deadline with the value; a later value past it clears it and answers 0;
    // otherwise answers the deadline.
    Uint32 CheckDeadline(Uint32 value);
    void SetFlamesShown(bool shown);
    // Creates the flames of a fire that has none: on the target's drawn surface, else on its box.
    void BuildFlames();
    // Moves flames placed on the target's surface onto the surface it is drawn with now.
    void ResampleFlames();

    // Joins the fire group and brings back the effects of loaded flames.
    bool Init() override;
    // Frees the flames and lets the target go, no longer burning.
    bool Shutdown() override;
    // The target's, or the base's without a target.
    void GetPosition(Float32 (&position)[3]) const override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every fire version but its own, a flame below the oldest flame version and a
    // flame count the record cannot hold; a refused fire keeps no flames.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRFireOccupantCID; }

private:
    ~cVYRFireOccupant() override;

    // Turns the flame's placement to its facing and moves it to its position.
    static void _UpdatePlacement(sFlame& flame);
    static void _SetFlameShown(sFlame& flame, bool shown);
    static void _CopySample(const sVYRFlameSample& sample, sFlame& flame);
    static bool _ReadFlame(cIKWReadStream& stream, sFlame& flame);
    void _FreeFlames();
    // The flame's effect made again for the current stage; a missing one leaves it silent.
    void _RecreateEffect(sFlame& flame);
    bool _RefuseRead(const char* what, Uint32 value);

    Uint32 mRoofFlameCount = 0;
    Uint32 mWallFlameCount = 0;
    Uint32 mIntensity = 0;
    Sint32 mStage = -1;
    Uint32 mMaximumStage = 0;
    Uint32 mResponderWeight = 0;
    Uint32 mDeadline = 0;
    cKWRefPtr<cIVYROccupant> mpTarget;
    cFlames mFlames;
    bool mbFlamesFromModel = false;
    Uint32 mOriginTag = 0;
};
