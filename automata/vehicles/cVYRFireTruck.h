#pragma once

#include "automata/vehicles/cVYREmergencyVehicle.h"

class cIVYROccupantFilter;
class cVYRFireOccupantFilter;
class cVYRZurFireCrew;

constexpr Uint32 kVYRFireTruckCID = 0xaa222b83;
constexpr Uint32 kVYRFireTruckDispatchKind = 1;
// The drive-state inputs of the crew and of the hose.
constexpr Uint32 kVYRFireTruckCrewInput = 7;
constexpr Uint32 kVYRFireTruckHoseInput = 8;

// The drive state's record as the fire truck uses it: where the player aims the hose.
struct cVYRFireTruckDriveState : cVYRAutomatonControlledState
{
    using cVYRAutomatonControlledState::cVYRAutomatonControlledState;
    Float32 mHoseTarget[3] = {};
};

// The emergency vehicle that fights fires and toxic spills. On scene it counts the burning
// occupants around it and the spills of the city, puts its crew down while there is work near
// it, is done when that work is finished and goes home once the city has none left. A player
// who drives it deploys and recalls the crew and aims the hose. At the end of its route it
// leaves the road to stop at the scene itself.
class cVYRFireTruck : public cVYREmergencyVehicle
{
public:
    cVYRFireTruck();
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRFireTruckCID; }
    Uint32 GetDispatchKind() const override { return kVYRFireTruckDispatchKind; }
    // The station's truck radius when home is a fire station, else 16 metres.
    Float32 GetWorkRadius() const override;

    bool Shutdown() override;
    // The crew goes back in on every call; a blocked truck sends a new one on foot, one
    // handling its event only while there is work near it.
    void SetDispatchState(Uint32 state) override;
    bool UpdateOnSceneState(Float32 dt) override;
    bool SetControl(Uint32 index, bool on) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    // While the hose input is held, the point under the cursor, inside the city and the hose's
    // reach, becomes the aim.
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt) override;
    // In range of the event at the end of its route, it drives off the road to the point of the
    // last piece's paths farthest toward the event.
    bool NextPath() override;
    cVYRAutomatonStateRecord* CreateState(Uint32 id) override;

    // The crew has nothing left to do: back in, and done, unless the player drives.
    virtual void OnCrewDone();
    // While the player drives and holds the hose input, the point aimed at.
    bool GetHoseTarget(Float32 (&point)[3]) const;

    // The fires burning in the city, and the burning occupants within the work radius.
    void CountFireWork(Uint32& fires, Uint32& burningNearby) const;
    // The spills of the city, and those in the cells around the truck.
    void CountToxicWork(Uint32& spills, Uint32& spillsNearby) const;
    cVYRZurFireCrew* GetCrew() const { return mCrew.get(); }
    cIVYROccupantFilter* GetBurningFilter() const;

    // The filter goes as a reference after the emergency record; a loaded truck keeps its own.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRFireTruck() override;

    // A crew at the event, at the station's strength; nothing while one is out.
    void _DeployCrew();
    // A new crew, given the level when there is one, added and put down by the truck.
    void _StartCrew(const Float32* level);
    void _RemoveCrew();
    // Whether there is work near the truck; inCity whether any fire or spill is left.
    bool _CountWork(bool& inCity) const;
    // The station's value when home is a fire station; false without one.
    bool _StationValue(bool radius, Float32& value) const;

    cKWRefPtr<cVYRFireOccupantFilter> mBurningFilter;
    cKWRefPtr<cIVYROccupantFilter> mToxicFilter;
    cKWRefPtr<cVYRZurFireCrew> mCrew;
};
