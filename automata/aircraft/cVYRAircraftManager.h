#pragma once

#include "automata/managers/cVYRAutomataManager.h"

#include <array>
#include <map>
#include <vector>

class cVYRAircraftOccupantFilter;

// The city's aircraft: besides the population of the base, the aircraft that belong to
// buildings, the runway points buildings mark, dispatch from police and fire lots, and the
// aircraft random generator the kinds draw from while the manager runs.
class cVYRAircraftManager : public cVYRAutomataManager
{
public:
    static constexpr Uint16 kOwnVersion = 5;

    struct sRunwayPoint
    {
        Float32 position[3];
        Uint8 kind;
    };
    struct sBuildingAircraft
    {
        cKWRefPtr<cIVYROccupant> building;
        cKWRefPtr<cIVYRAutomaton> aircraft;
    };
    // Ordered by the building's address.
    using cBuildingAircraftMap = std::map<cIVYROccupant*, sBuildingAircraft>;

    cVYRAircraftManager();
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 GetClassID() const override { return kVYRAircraftManagerCID; }
    bool Init() override;
    bool Shutdown() override;
    // Without an aircraft, one of a kind drawn here: a helicopter or a simple aircraft.
    bool AddAutomaton(cIVYRAutomaton* automaton) override;
    // Sends the aircraft 200 m above the target; from a police or fire lot it carries the
    // station's effectiveness.
    bool SetUpAutomaton(cIVYRAutomaton* automaton, const cVYRAutomatonLocation& from,
                        const cVYRAutomatonLocation& to, Uint32, Uint32) override;
    // Sends the aircraft of a building on the lot of from; null when that lot has none.
    cIVYRAutomaton* CreateAutomatonFrom(Uint32 group, const cVYRAutomatonLocation& from,
                                        const cVYRAutomatonLocation& to, Uint32, Uint32,
                                        const Uint32 (&)[3], Uint32) override;
    // The aircraft count limit and the zoom below which aircraft are hidden.
    bool ApplyTuning() override;
    bool OnOccupantInserted(cIVYROccupant* occupant) override;
    bool OnOccupantRemoved(cIVYROccupant* occupant) override;

    // Runway k of the lot at the position owns entries 2k - 2 and 2k - 1; missing ones are the
    // unset point.
    void GetRunwayPoints(const Float32 (&position)[3],
                         std::vector<std::array<Float32, 3>>& out) const;
    cVYRAircraftOccupantFilter* GetAircraftFilter() const { return mAircraftFilter.get(); }
    void OnBuildingInserted(cIVYROccupant* building);
    void OnBuildingRemoved(cIVYROccupant* building);

    const cBuildingAircraftMap& GetBuildingAircraft() const { return mBuildingAircraft; }
    const std::vector<sRunwayPoint>& GetRunwayPointList() const { return mRunwayPoints; }

    // The aircraft part after the base's record; older versions hold the base's body alone.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRAircraftManager() override;

private:
    void _SpawnBuildingAircraft(cIVYROccupant* building, Uint32 group, Uint32 spawnGroup,
                                Uint32 firstState);
    void _Dispatch(cIVYRAutomaton* aircraft, const Float32 (&target)[3], Float32 factor,
                   bool police);

    cBuildingAircraftMap mBuildingAircraft;
    std::vector<sRunwayPoint> mRunwayPoints;
    cKWRefPtr<cVYRAircraftOccupantFilter> mAircraftFilter;
};
