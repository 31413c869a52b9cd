#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"

#include <list>
#include <map>
#include <vector>

class cIKWMessage;
class cIVYRNetworkLotManager;
class cIVYROccupant;
class cIVYRPowerSimulator;
class cIVYRPropManager;
class cIVYRPropOccupant;
class cIVYRWealthRequester;
class cIVYRZoneDeveloper;
struct cVYRLotObject;

constexpr Uint16 kVYRPropDeveloperVersion = 5;
// Data words 1 and 2 the cell of the lot, word 3 1 when it has just been built.
constexpr Uint32 kVYRMessagePropDeveloperLotCheck = 0xca5e5027;
// Posted by the view's lighting as the sun passes its threshold.
constexpr Uint32 kVYRMessageLightsOff = 0xc9da96e8;
constexpr Uint32 kVYRMessageLightsOn = 0xc9da96e9;

// The walk over the city's 8 by 8 blocks, x fastest, in block units.
struct sVYRPropBlockWalker
{
    static constexpr Uint8 kFresh = 0;
    static constexpr Uint8 kRunning = 1;
    static constexpr Uint8 kFinished = 2;

    Uint8 state = kFresh;
    Sint32 x = 0;
    Sint32 z = 0;
    Uint32 step = 1;
    Sint32 firstX = -2147483647 - 1;
    Sint32 firstZ = -2147483647 - 1;
    Sint32 lastX = 2147483647;
    Sint32 lastZ = 2147483647;

    // The next block; false once the walk is through.
    bool Next(Sint32& outX, Sint32& outZ);
    // Back to (0, 0), finished at once when the bounds leave it out.
    void Reset();
};

// The city subsystem that keeps the props of the lots and network lots in step with how busy
// the lots are, sharing each block's props among the wealth requesters by weight, and keeps the
// registries of props whose looks follow the clock, the date, the view, the power and the lot.
class cVYRPropDeveloper final : public cIVYRPropDeveloper,
                                public cIKWMessageTarget,
                                public cIKWSerializableObject
{
public:
    using tPropRef = cKWRefPtr<cIVYRPropOccupant>;
    using tPropList = std::list<tPropRef>;

    static constexpr Uint8 kWalkerIdle = 0;
    static constexpr Uint8 kWalkerArmed = 1;
    static constexpr Uint8 kWalkerRunning = 2;

    cVYRPropDeveloper();
    ~cVYRPropDeveloper() override;
    cVYRPropDeveloper(const cVYRPropDeveloper&) = delete;
    cVYRPropDeveloper& operator=(const cVYRPropDeveloper&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    // Always true; missing city subsystems are left out.
    bool Init() override;
    bool Shutdown() override;

    void AddWealthRequester(cIVYRWealthRequester* requester) override;
    void RemoveWealthRequester(cIVYRWealthRequester* requester) override;
    void DevelopAllBlocks() override;
    void SetSignsVisible(bool visible) override;
    void ToggleSignsVisible() override { SetSignsVisible(!mbSignsVisible); }
    bool GetSignsVisible() const override { return mbSignsVisible; }

    bool DoMessage(cIKWMessage* message) override;

    // Version 5; version 4, without the signs, is read as well.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPropDeveloperCID; }

    // One step of the block walk, as each new day and idle event takes it.
    void StepBlockWalker();
    // Brings the props of block (bx, bz) in line with the occupancy of its lots.
    void DevelopBlock(Sint32 bx, Sint32 bz);

    bool IsInitialised() const { return mbInitialised; }
    Uint8 GetWalkerStage() const { return mWalkerStage; }
    const sVYRPropBlockWalker& GetWalker() const { return mWalker; }
    const std::vector<cKWRefPtr<cIVYRWealthRequester>>& GetWealthRequesters() const
    {
        return mRequesters;
    }
    bool GetRequestersRegistered() const { return mbRequestersRegistered; }
    cPXMersenneTwister& GetRandom() { return mRandom; }
    const std::vector<tPropRef>& GetNightLitProps() const { return mNightLitProps; }
    Uint32 GetLightsWalkIndex() const { return mLightsWalkIndex; }
    Uint32 GetLightsWalkMode() const { return mLightsWalkMode; }
    Uint32 GetLightsBatchSize() const { return mLightsBatchSize; }
    Uint32 GetLightsElapsed() const { return mLightsElapsed; }
    bool GetLightsOn() const { return mbLightsOn; }
    const std::map<Uint32, tPropList>& GetConditionMap() const { return mConditionMap; }
    const tPropList& GetTimedProps() const { return mTimedProps; }
    const tPropList& GetDatedProps() const { return mDatedProps; }
    const tPropList& GetPoweredProps() const { return mPoweredProps; }
    const tPropList& GetSigns() const { return mSigns; }

    // Whether the cell of the occupant's position has power; never without the power simulator.
    bool IsPoweredAt(cIVYROccupant* occupant) const;

private:
    void _ReleaseRegistries();

    // Registries.
    void _OnPropInserted(cIVYROccupant* occupant);
    void _OnPropRemoved(cIVYROccupant* occupant);
    void _OnNetworkRemoved(cIVYROccupant* occupant);
    void _OnViewConditionChanged(Uint32 condition, bool active);
    void _OnTractPowerChanged(const Sint32 (&cells)[4]);
    void _OnLotStateChanged(const cIKWMessage& message);
    void _OnLotCheck(Sint32 x, Sint32 z);
    void _OnHeightsChanged();

    // Lights and the clock.
    void _ApplyLightsToAll(bool on);
    void _OnDayNightChange(Uint32 dayBegins);
    void _StartLightsWalk(bool on);
    void _StepLights(Uint32 elapsed);
    void _OnClockTimeChanged();
    void _OnNewDayDated();
    // A prop for the requester in slot index of the records at (x, z); false when none came.
    bool _PlaceBlockProp(Uint32 requesterIndex, Sint32 x, Sint32 z,
                         std::vector<cVYRLotObject>& records, Uint32 index);

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    cVYRSimulatorRegistrations mRegistrations;
    Uint8 mWalkerStage = kWalkerIdle;
    sVYRPropBlockWalker mWalker;
    cPXMersenneTwister mRandom;
    bool mbRequestersRegistered = false;
    std::vector<cKWRefPtr<cIVYRWealthRequester>> mRequesters;
    cKWRefPtr<cIVYRZoneDeveloper> mpLotManager;
    cKWRefPtr<cIVYRPropManager> mpPropManager;
    cKWRefPtr<cIVYRPowerSimulator> mpPower;
    cKWRefPtr<cIVYRNetworkLotManager> mpNetworkLots;
    std::vector<tPropRef> mNightLitProps;
    Uint32 mLightsWalkIndex = 0;
    Uint32 mLightsWalkMode = 0;
    Uint32 mLightsBatchSize = 0;
    Uint32 mLightsElapsed = 0;
    bool mbLightsOn = false;
    Float32 mHourStep = 0.4f;
    Float32 mLastHour = -100.0f;
    // In key order, so that a save holds the same bytes however the map was filled.
    std::map<Uint32, tPropList> mConditionMap;
    tPropList mDatedProps;
    tPropList mTimedProps;
    tPropList mPoweredProps;
    bool mbSignsVisible = true;
    // Not held: the view outlives the city's subsystems.
    // Held like the other registries, so that a sign read from a record that the city never
    // takes stays valid.
    tPropList mSigns;
};
