#pragma once

#include "effects/cIVYRDisasterLayer.h"
#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefPtr.h"

#include <vector>

constexpr Uint32 kVYRDisasterLayerCID = 0x61f6abf5;
constexpr Uint32 kVYRDisasterLayerIID = 0x29b02a2c;

class cIKWMessage;
class cVYRDisasterLayer;
class cVYRFireOccupant;
class cVYRToxicOccupant;

// A manager's share of the animation ticks while it has work under way: it sums the ticks'
// milliseconds and says when a period has passed.
class cVYRDisasterTicker
{
public:
    static constexpr Uint32 kPriority = 128;

    explicit cVYRDisasterTicker(Float32 periodMs) : mPeriodMs(periodMs) {}

    // Takes the target's ticks or gives them up, once; the sum starts over either way.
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

// The fires: each a fire occupant on the building it burns, all of them one fire disaster until
// the last is out. While fires burn it takes the animation ticks: every so often the flora on
// and around each burning building catches and burns.
class cVYRFireDisasterManager final : public cIVYRDisasterManager,
                                      public cIVYRFireDisasterManager,
                                      public cIKWMessageTarget
{
public:
    // The strength of a fire that a caller starts without naming one.
    static constexpr Uint32 kDefaultStrength = 100;
    static constexpr Float32 kSpreadMs = 1500.0f;
    // How far around a burning building's cells the flora catches.
    static constexpr Sint32 kSpreadCells = 1;
    static constexpr Uint32 kTickPriority = cVYRDisasterTicker::kPriority;

    explicit cVYRFireDisasterManager(cVYRDisasterLayer& layer) : mLayer(layer) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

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

    // Puts every fire out, the disaster with them.
    void Clear();
    // The flora on and around every burning building burns now.
    void Spread();
    bool DoMessage(cIKWMessage* message) override;

private:
    struct sFire
    {
        cKWRefPtr<cVYRFireOccupant> occupant;
        Sint32 cellX;
        Sint32 cellZ;
    };

    ~cVYRFireDisasterManager() = default;
    bool _Burn(cIVYROccupant* building, Sint32 cellX, Sint32 cellZ, Uint32 strength);
    sFire* _FireAt(Sint32 cellX, Sint32 cellZ);
    // The flora of the inclusive cell rectangle burns; true when there was any.
    static bool _BurnFlora(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);

    Uint32 mRefCount = 0;
    cVYRDisasterLayer& mLayer;
    std::vector<sFire> mFires;
    cKWRefPtr<cVYRDisaster> mpDisaster;
    cVYRDisasterTicker mTicker{kSpreadMs};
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
    // Animation ticks.
    bool DoMessage(cIKWMessage* message) override;

    void Clear();

private:
    ~cVYRToxicDisasterManager() = default;
    void _Remove(size_t index);

    Uint32 mRefCount = 0;
    cVYRDisasterLayer& mLayer;
    std::vector<cKWRefPtr<cVYRToxicOccupant>> mSpills;
    cKWRefPtr<cVYRDisaster> mpDisaster;
    cVYRDisasterTicker mTicker{kDecayMs};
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
