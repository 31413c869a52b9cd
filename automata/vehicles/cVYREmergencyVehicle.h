#pragma once

// The vehicle's header names the generator without declaring it.
class cPXMersenneTwister;

#include "automata/ground/cVYRVehicle.h"

class cIVYRAnimatedModel;
class cIVYRAutomataController;

// Data word 1 the dispatch kind, word 2 the failed plans, object 2 the vehicle's occupant.
constexpr Uint32 kVYRMessageEmergencyVehicleRouteBlocked = 0xca8dcdb4;

// The states an emergency run adds to the automaton's stack.
constexpr Uint32 kVYREmergencyStateRespond = 100;
constexpr Uint32 kVYREmergencyStateRepath = 101;
constexpr Uint32 kVYREmergencyStateOnScene = 102;
constexpr Uint32 kVYREmergencyStateReturn = 103;

constexpr Uint32 kVYREmergencyFlagRepathing = 0x200;
constexpr Uint32 kVYREmergencyFlagTeleporting = 0x400;
constexpr Uint32 kVYREmergencyFlagIgnoreSpeedLimit = 0x1000;
constexpr Uint32 kVYREmergencyFlagOffScreen = 0x10000;

// The sound events of the siren, keyed by the vehicle.
constexpr Uint32 kVYRSirenStartEvent = 0xea451903;
constexpr Uint32 kVYRSirenMoveEvent = 0xca45190f;
constexpr Uint32 kVYRSirenStopEvent = 0x6a451908;

// The common base of the vehicles the dispatch manager sends to an event: it drives from its
// station to the event, waits and plans again while the road ends short of it, stays on scene
// until the dispatch ends and drives home, where it leaves the city. Every change of its
// dispatch state goes to its listeners as event 7. While on a run its lights and the pullover
// controller clear the road, its siren sounds and ordinary traffic of its kind ahead fades away.
// Kinds name their dispatch kind and work radius; it saves as a vehicle, by the vehicle's id.
class cVYREmergencyVehicle : public cVYRVehicle
{
public:
    static constexpr const char* kPulloverControllerName = "automata_pullover";
    // The drive-state input whose release toggles the pullover mode.
    static constexpr Uint32 kPulloverInput = 9;

    bool Init() override;
    bool Shutdown() override;
    bool Update(Uint32 context, Float32 dt) override;
    bool CanCollideWith(cIVYRAutomaton* other) override;
    bool SetControl(Uint32 index, bool on) override;

    // The automaton's dispatch slots, under the interface's names.
    Uint16 GetShortCode() const override { return mDispatchId; }
    void SetShortCode(Uint16 id) override { mDispatchId = id; }
    void SetCategoryCode(Uint32 state) override { SetDispatchState(state); }
    Uint32 GetCategoryCode() const override { return mDispatchState; }
    void KindHook29() override { EndDispatch(); }

    // The end of the route: arrival at the event, or a blocked road.
    void OnArrived() override;
    // Keeps the event point and, unless the route started at no occupant, the home; a route
    // that ends on an elevated network goes on to the nearest road piece near the event.
    void SetTarget(const Float32 (&point)[3], cIVYROccupant* start) override;
    void EndTrip() override;
    const Float32* GetDestinationPoint() const override { return mTargetPoint; }
    // Within the arrival radius and not on or under a highway, light rail or monorail.
    bool IsDestinationInRange() const override;
    bool UpdateState(Float32 dt) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    void CheckAttractors() override;
    // The vehicle's text, the dispatch state's and, while repathing, the failed plans.
    const cPXString& GetStateText() const override;

    Uint16 GetDispatchID() const { return mDispatchId; }
    Uint32 GetDispatchState() const { return mDispatchState; }
    // Ignored while the player drives or when the state does not change.
    virtual void SetDispatchState(Uint32 state);
    // Sends the vehicle home, unless it is on its way or the player drives.
    virtual void EndDispatch();
    virtual Uint32 GetDispatchKind() const = 0;
    // Metres around the vehicle in which it works on scene.
    virtual Float32 GetWorkRadius() const = 0;
    // How far from its station the kind answers; the work radius unless the kind knows better.
    virtual Float32 GetResponseRadius() const { return GetWorkRadius(); }
    virtual void SetPullover(bool on);
    virtual bool UpdateRespondState(Float32 dt);
    virtual bool UpdateRepathState(Float32 dt);
    // Nothing here: the vehicle waits on scene for the end of the dispatch.
    virtual bool UpdateOnSceneState(Float32) { return true; }
    virtual bool UpdateReturnState(Float32 dt);

    bool IsPulloverOn() const { return mPulloverModel != nullptr; }
    cIVYRAutomataController* GetPulloverController() const { return mPulloverController.get(); }
    cIVYRAnimatedModel* GetPulloverModel() const { return mPulloverModel; }
    Uint8 GetRepathAttempts() const { return mRepathAttempts; }
    cIVYROccupant* GetHome() const { return mHome.get(); }
    static const cVYRDebugTextBuffer& GetEmergencyTextBuffer() { return sEmergencyText; }

    bool Write(cIKWWriteStream& stream) override;
    // Another version reads nothing further; a home that no longer resolves is none.
    bool Read(cIKWReadStream& stream) override;

protected:
    cVYREmergencyVehicle();
    ~cVYREmergencyVehicle() override;

    // Puts a vehicle that lost its piece back on the piece at its cell.
    bool _EnsureOnNetwork();
    void _PostRouteBlocked();
    void _StartSiren();
    void _StopSiren();
    // The piece carries a highway, light rail or monorail.
    static bool _IsElevatedCell(Sint32 x, Sint32 z);
    void _ExtendRouteToRoad();
    // A failed plan: counted, and the vehicle removed past the tuning's limit.
    void _CountFailedPlan();
    // The wait, on top of the repath state, before the next plan.
    void _PauseBeforePlan();

    Float32 mTargetPoint[3] = {0.0f, 0.0f, 0.0f};
    cKWRefPtr<cIVYROccupant> mHome;
    Uint8 mRepathAttempts = 0;
    Uint16 mDispatchId = 0;
    Uint32 mDispatchState = kVYRDispatchStateAtStation;
    // One reference, held through the model's drawable as the base holds its parts.
    cIVYRAnimatedModel* mPulloverModel = nullptr;
    cKWRefPtr<cIVYRAutomataController> mPulloverController;

    static cVYRDebugTextBuffer sEmergencyText;
};
