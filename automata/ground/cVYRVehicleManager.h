#pragma once

#include "automata/ground/cVYRGroundAutomataManager.h"

class cIKWMessage;
class cIVYROccupant;
class cVYRDepartmentBudget;

// The manager's limit from the tuning's count and the player's multiplier, rounded half to even
// and held to 0..5000; a multiplier that is not finite gives no vehicles.
Sint32 VYRVehicleLimit(Uint32 count, Float32 multiplier);
// Whether the department has a line item of the id with an amount above 0.0.
bool VYRIsLineItemFunded(const cVYRDepartmentBudget* department, Uint32 lineItem);

// The city's road vehicles: plain cars from the vehicle pool spread over the traffic kinds, the
// lights of every car switched by the time of day, and the vehicles a finished building asks for.
class cVYRVehicleManager : public cVYRGroundAutomataManager
{
public:
    static constexpr Uint32 kExemplarType = 22;
    static constexpr Uint32 kDefaultGroup = 0x00004002;
    // The default spawn at a completed building.
    static constexpr Uint32 kDefaultSpawnGroup = 0x00004206;

    cVYRVehicleManager();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    // Null makes a plain vehicle, unless the limit is reached.
    bool AddAutomaton(cIVYRAutomaton* automaton) override;
    bool ApplyTuning() override;
    bool Update(Uint32 tickA, Float32 dt) override;
    bool DoMessage(cIKWMessage* message) override;
    const cVYRPiecewiseLinearCurve* GetKindTuning(Uint32 kind) const override;
    Float32 GetKindTuningFloat(Uint32 kind) const override;
    Uint32 GetClassID() const override { return kVYRVehicleManagerCID; }

    // The player's settings: the limit scaled by their multiplier and their zoom level.
    bool ApplyOptions();
    bool OnTuningChange() override { return ApplyOptions(); }
    // The tuning's vehicle count scaled by the player's multiplier.
    void ApplyVehicleLimit(Float32 multiplier);
    // The automata tuning read again, and every manager of the city applies it.
    void ReloadTuning();
    // A clock held at day or night switches the lights at once: word 0 with the night-only
    // mode on, word 1 with the day-only mode off.
    void OnDayNightModeChanged(Uint32 word);
    // The ambulances and buses of service buildings run only while their lines are funded.
    void UpdateFundedServices();
    // The spawn requests of a building whose completion changed: its own groups while the
    // limit allows, else, for data word 1, the default spawn by the tuning's probability.
    void RequestBuildingVehicles(cIVYROccupant* building, Uint32 dataWord);
    // Every vehicle of the manager switches its lights.
    void SetAllLights(bool on, bool delayed);

protected:
    ~cVYRVehicleManager() override;

private:
    void _RegisterVehicleMessages(bool add);
    // The ground, train and emergency values of the automata tuning exemplar.
    void _ReadKindTuning();
};
