#pragma once

#include "city/cVYRFireOccupant.h"
#include "city/cVYRToxicOccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <vector>

constexpr Uint32 kVYRDisasterLayerCID = 0x61f6abf5;
constexpr Uint32 kVYRDisasterLayerIID = 0x29b02a2c;

class cIKWMessage;
class cIKWPropertyHolder;
class cVYRDisasterLayer;
class cIVYRFireOccupant;

// A manager's share of the animation ticks while it has work under way: it sums the ticks'
// milliseconds and says when a period has passed.
class cVYRDisasterTicker
{
public:
    static constexpr Uint32 kPriority = 128;

    explicit cVYRDisasterTicker(Float32 periodMs) : mPeriodMs(periodMs) {}

    // Takes the target's ticks or gives them up, once; the first tick after taking them is due
    // at once.
    void Listen(cIKWMessageTarget* target, bool listen);
    bool IsTick(const cIKWMessage* message) const;
    // Adds the tick's milliseconds; true once a period has passed, when the sum starts over.
    bool Advance(const cIKWMessage* message);

private:
    Float32 mPeriodMs;
    Float32 mSinceMs = 0.0f;
    bool mbListening = false;
};

// One disaster under way: its kind, the cell it started at, its state and, for a fire, what set
// it.
class cVYRDisaster final : public cIVYRDisaster, public cIVYRFireDisaster
{
public:
    cVYRDisaster(Uint32 kind, Sint32 cellX, Sint32 cellZ);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    Uint32 GetKind() override { return mKind; }
    Uint32 GetCause() override { return mCause; }

    // An unset cause only: the first that names one wins.
    void SetCause(Uint32 cause);
    Uint32 GetState() const { return mState; }
    void SetState(Uint32 state) { mState = state; }
    Sint32 GetCellX() const { return mCellX; }
    Sint32 GetCellZ() const { return mCellZ; }

private:
    ~cVYRDisaster() = default;

    Uint32 mRefCount = 0;
    Uint32 mKind;
    Uint32 mCause = 0;
    Uint32 mState = kVYRDisasterStateRunning;
    Sint32 mCellX;
    Sint32 mCellZ;
};

// The fire disaster's tuning, read from the fire tuning exemplar over these built-in values.
struct sVYRFireTuning
{
    static constexpr Uint32 kStageCount = 5;
    // The intensity from which each stage burns, rising.
    Uint32 stageIntensity[kStageCount] = {0, 100, 200, 300, 400};
    // Stopwatch milliseconds from one step of a fire to its next, before the random 0 to 3999.
    Float32 stepMilliseconds = 1000.0f;
    // What a step adds to a fire nobody fights, up to the maximum.
    Uint32 growth = 25;
    Uint32 maximumIntensity = 1000;
    // What a step takes off a fire for each unit of its responders' weight.
    Uint32 responderFactor = 40;
    // From this stage on a fire may set its neighbours on fire: per step, this percentage of the
    // chance at full flammability, with the strength given.
    Uint32 spreadStage = 2;
    Float32 spreadChance = 50.0f;
    Uint32 spreadStrength = 100;
    // Steps unfought at its highest stage after which a building has burnt down.
    Uint32 burnOutSteps = 10;
    // Game days after which any fire has burnt out.
    Uint32 maximumDays = 30;
};

// The fires: each a fire occupant on the building it burns, all of them one fire disaster until
// the last is out. While fires burn it takes the animation ticks, which run its stopwatch at the
// simulation's pace: at each fire's deadline the fire steps, growing through its stages or
// giving way to its responders, setting the flora around it and, from its spreading stage on,
// the buildings beside it on fire, until it is out or its building has burnt down.
class cVYRFireDisasterManager final : public cIVYRDisasterManager,
                                      public cIVYRFireDisasterManager,
                                      public cIKWMessageTarget
{
public:
    // The strength of a fire that a caller starts without naming one.
    static constexpr Uint32 kDefaultStrength = 100;
    // How far around a burning building's cells the flora and the buildings catch.
    static constexpr Sint32 kSpreadCells = 1;
    static constexpr Uint32 kTickPriority = cVYRDisasterTicker::kPriority;
    // The random part of a deadline, in stopwatch milliseconds.
    static constexpr Uint32 kDeadlineSpread = 4000;
    // The demolition that wrecks a burnt building's lot into a burnt ruin.
    static constexpr Uint32 kBurnOutDemolition = 0x300;
    // The fire tuning exemplar and what the fire disaster reads of it.
    static constexpr Uint32 kTuningType = 0x6534284a;
    static constexpr Uint32 kTuningGroup = 0xe7e2c2db;
    static constexpr Uint32 kTuningInstance = 0x68f5524a;
    static constexpr Uint32 kRoofFlameCurveProperty = 0x69d25d00;
    static constexpr Uint32 kWallFlameCurveProperty = 0x69d25d01;
    static constexpr Uint32 kStageIntensityProperty = 0x69d25d02;
    static constexpr Uint32 kStepTimeProperty = 0x69d25d03;
    static constexpr Uint32 kGrowthProperty = 0x69d25d04;
    static constexpr Uint32 kResponderFactorProperty = 0x69d25d05;
    static constexpr Uint32 kMaximumIntensityProperty = 0x69d25d06;
    static constexpr Uint32 kSpreadStageProperty = 0x69d25d07;
    static constexpr Uint32 kSpreadChanceProperty = 0x69d25d08;
    static constexpr Uint32 kSpreadStrengthProperty = 0x69d25d09;
    static constexpr Uint32 kBurnOutStepsProperty = 0x69d25d0a;
    static constexpr Uint32 kMaximumDaysProperty = 0x69d25d0b;

    explicit cVYRFireDisasterManager(cVYRDisasterLayer& layer);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Reads the tuning and the flame curves and listens to the city's messages.
    void Init();
    // Puts every fire out, the disaster with them, and stops listening.
    void Clear();

    bool StartDisasterAt(Sint32 cellX, Sint32 cellZ) override;
    bool StartFireAtBuilding(cIVYROccupant* building) override;
    // Only the toxic manager spills.
    bool SpillAt(Sint32, Sint32) override { return false; }
    bool StartFireInCell(Sint32 cellX, Sint32 cellZ, Uint32 randomFire, Uint32, Uint32) override;
    void ForwardToInstance(Uint32 value) override { SetFireCause(value); }
    // The building of the cell catches fire, or its fire grows by the strength; without a
    // building the cell's flora burns.
    bool IgniteAt(Sint32 cellX, Sint32 cellZ, Uint32 flag, Uint32 strength) override;
    // The fire of the cell loses the amount; one left without strength goes out.
    bool ExtinguishAt(Sint32 cellX, Sint32 cellZ, Uint32 amount) override;
    void SetFireCause(Uint32 cause) override;
    Uint32 GetBurningFireCount() override { return static_cast<Uint32>(mFires.size()); }

    // The tuning from the exemplar's properties over the built-in values; values and curves
    // that do not make sense are refused, each with a line in the log. The flame curves go to
    // the fire occupants; a refused or missing one is left empty.
    static sVYRFireTuning ReadTuning(const cIKWPropertyHolder* set);
    const sVYRFireTuning& GetTuning() const { return mTuning; }
    void SetTuning(const sVYRFireTuning& tuning) { mTuning = tuning; }
    // The stage a fire of the intensity burns in on a target of that highest stage.
    Sint32 GetStageFor(Uint32 intensity, Uint32 maximumStage) const;
    // The stopwatch: milliseconds of the animation ticks at the simulation's time scale.
    Uint32 GetStopwatch() const { return mStopwatch; }
    // Takes in the fires the city was saved with: each to a stage of its own, or gone when it
    // cannot burn on.
    void AdoptSavedFires();
    // Every fire whose deadline has passed steps once.
    void StepFires();
    // The flora on and around every burning building burns now.
    void Spread();
    bool DoMessage(cIKWMessage* message) override;

private:
    struct sFire
    {
        cKWRefPtr<cVYRFireOccupant> occupant;
        Sint32 cellX;
        Sint32 cellZ;
        // Steps unfought at its highest stage, and game days burnt.
        Uint32 stepsAtTop = 0;
        Uint32 days = 0;
    };
    enum class eEnd
    {
        kOut,
        kBurntDown,
    };

    ~cVYRFireDisasterManager() override = default;
    bool _Burn(cIVYROccupant* building, Sint32 cellX, Sint32 cellZ, Uint32 strength,
               const Uint32* originTag);
    sFire* _FireAt(Sint32 cellX, Sint32 cellZ);
    sFire* _FireOf(const cIVYRFireOccupant* occupant);
    sFire* _FireOn(const cIVYROccupant* target);
    void _Step(cVYRFireOccupant* occupant);
    void _SpreadFrom(const sFire& fire);
    // Ends the fire of the occupant: out, or with its building burnt down.
    void _End(cVYRFireOccupant* occupant, eEnd how);
    void _Arm(cVYRFireOccupant& occupant);
    void _Listen(bool listen);
    // The flora of the inclusive cell rectangle burns; true when there was any.
    static bool _BurnFlora(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);
    // The target's cells, inclusive.
    static bool _TargetCells(cIVYROccupant* target, Sint32& x0, Sint32& z0, Sint32& x1, Sint32& z1);

    Uint32 mRefCount = 0;
    cVYRDisasterLayer& mLayer;
    sVYRFireTuning mTuning;
    std::vector<sFire> mFires;
    cKWRefPtr<cVYRDisaster> mpDisaster;
    cVYRDisasterTicker mTicker{0.0f};
    bool mbListening = false;
    Uint32 mStopwatch = 1;
    Float64 mStopwatchFraction = 0.0;
    cPXRandom mRandom;
};

// The toxic spills: a toxic occupant per contaminated cell, one disaster while any is left. While
// spills are left it takes the animation ticks, which wear them down once a second.
class cVYRToxicDisasterManager final : public cIVYRDisasterManager,
                                       public cIVYRToxicDisasterManager,
                                       public cIKWMessageTarget
{
public:
    static constexpr Uint32 kDefaultAmount = 120;
    static constexpr Float32 kDecayMs = 1000.0f;
    static constexpr Uint32 kTickPriority = cVYRDisasterTicker::kPriority;

    explicit cVYRToxicDisasterManager(cVYRDisasterLayer& layer) : mLayer(layer) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool StartDisasterAt(Sint32 cellX, Sint32 cellZ) override { return SpillAt(cellX, cellZ); }
    bool SpillAt(Sint32 cellX, Sint32 cellZ) override
    {
        return Spill(cellX, cellZ, kDefaultAmount);
    }
    // A further spill on a contaminated cell adds to its amount.
    bool Spill(Sint32 cellX, Sint32 cellZ, Uint32 amount);
    Uint32 GetSpillCount() override { return static_cast<Uint32>(mSpills.size()); }
    Uint32 GetSpillCountInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) override;
    // Lowers every spill, by 1 without responders and by 4 for each unit of their weight, and
    // cleans up those left without any.
    void Decay();
    // Animation ticks, and the city's start, which takes in the spills it was saved with.
    bool DoMessage(cIKWMessage* message) override;
    // Listens for the city's start.
    void Init();
    // Takes in the spills the city was saved with, each on the cell it was spilt on; one whose
    // cell is not known or not in the city is cleaned up at once, said in the log.
    void AdoptSavedSpills();

    void Clear();

    // A spill's cell, kept in its own properties as the spill's record keeps no cell.
    static constexpr Uint32 kCellProperty = 0xebfb0405;

private:
    ~cVYRToxicDisasterManager() = default;
    void _Remove(size_t index);
    void _Listen(bool listen);

    Uint32 mRefCount = 0;
    cVYRDisasterLayer& mLayer;
    std::vector<cKWRefPtr<cVYRToxicOccupant>> mSpills;
    cKWRefPtr<cVYRDisaster> mpDisaster;
    cVYRDisasterTicker mTicker{kDecayMs};
    bool mbListening = false;
};

// The city's disasters: the managers of the kinds it starts, the disasters under way and the
// statistics of the disaster period, which runs from the first disaster's start to the last one's
// end and is told to the game by message at both ends.
class cVYRDisasterLayer final : public cIVYRDisasterLayer
{
public:
    cVYRDisasterLayer() = default;
    cVYRDisasterLayer(const cVYRDisasterLayer&) = delete;
    cVYRDisasterLayer& operator=(const cVYRDisasterLayer&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    // Ends every disaster without telling anyone: the city is going.
    bool Shutdown() override;

    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override;
    const sVYRDisasterPeriodStatistics* GetPeriodStatistics() override;
    bool IsDisasterInProgress() const override { return !mDisasters.empty(); }
    Uint32 CountDisastersInState(Uint32 state) const override;
    Uint32 GetDisasterCount() const override { return static_cast<Uint32>(mDisasters.size()); }
    cIVYRDisaster* GetDisaster(Uint32 index, Sint32& cellX, Sint32& cellZ) const override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const { return mDisableCount == 0; }

    // The managers' side.
    void BeginDisaster(cVYRDisaster* disaster);
    void EndDisaster(cVYRDisaster* disaster);
    void CountDamagedBuilding() { ++mStatistics.damagedBuildingCount; }

private:
    ~cVYRDisasterLayer() override;

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    Uint32 mDisableCount = 0;
    cKWRefPtr<cVYRFireDisasterManager> mpFire;
    cKWRefPtr<cVYRToxicDisasterManager> mpToxic;
    std::vector<cKWRefPtr<cVYRDisaster>> mDisasters;
    // Held from a period's start on, so that its end can still be read.
    bool mbHasStatistics = false;
    sVYRDisasterPeriodStatistics mStatistics;
};
