#pragma once

#include "automata/vehicles/cVYREmergencyVehicle.h"

constexpr Uint32 kVYRPatrolCarCID = 0x4a222b98;
constexpr Uint32 kVYRPatrolCarDispatchKind = 0;
// The car's own state on top of the on-scene state while it arrests.
constexpr Uint32 kVYRPatrolStateArrest = 104;

// The police car among the emergency vehicles. On scene it arrests: after a pause it clears
// the crime scenes around it, or else sends the nearest criminal away, and shows its arrest
// model; during a disaster, and beside a blocked road, it puts an officer on foot into the
// street instead, who goes again at the next change of its dispatch state. Its home station's
// police values give its response radius, the officer's level and the arrest model.
class cVYRPatrolCar : public cVYREmergencyVehicle
{
public:
    static constexpr Float32 kSceneRadius = 20.0f;
    static constexpr Float32 kArrestMs = 2000.0f;
    static constexpr Float32 kCriminalWaitMs = 5000.0f;
    static constexpr Float32 kCriminalFadeSeconds = 0.2f;
    static constexpr int kScenesPerArrest = 5;
    static constexpr Float32 kDefaultResponseRadius = 16.0f;
    static constexpr Float32 kDefaultOfficerValue = 1.0f;

    cVYRPatrolCar();
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRPatrolCarCID; }
    bool Shutdown() override;
    void SetDispatchState(Uint32 state) override;
    bool UpdateState(Float32 dt) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    Uint32 GetDispatchKind() const override { return kVYRPatrolCarDispatchKind; }
    Float32 GetWorkRadius() const override { return GetResponseRadius(); }
    // The police simulator's radius for the home station; 16 without a station it knows.
    Float32 GetResponseRadius() const override;
    bool UpdateOnSceneState(Float32 dt) override;

    void RecallOfficer();
    // The arrest state's handler: the wait, the arrest, then the arrest model's animation.
    bool UpdateArrest(Float32 dt);
    // Nothing while an officer is out.
    void DeployOfficer();
    void RemoveOfficer();

    cIVYRAutomaton* GetOfficer() const { return mOfficer.get(); }
    // The index into the arrest models: 2.5 x the station value, kept inside the table.
    static Uint32 ArrestModelIndex(Float32 stationValue);
    static Uint32 ArrestModelInstance(Uint32 index);

    // Version 2: the emergency vehicle's record, then the officer's reference.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRPatrolCar() override;

    // False without a home station the police simulator knows.
    bool _GetStationValue(Float32& value) const;
    void _Arrest();

    // Held as an automaton: a reference read from a save may name any kind of automaton.
    cKWRefPtr<cIVYRAutomaton> mOfficer;
};
