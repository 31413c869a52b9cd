#pragma once

#include "city/cIVYRCity.h"
#include "render/markers/cVYRMarkerManager.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "simulation/dispatch/cIVYRDispatchSource.h"
#include "simulation/frame/cVYRSimulatorFrame.h"

#include <list>
#include <vector>

// The city subsystem through which emergency units are sent: one record per running dispatch,
// the vehicles made by the automata managers, and a pylon for every unit of the type the player
// is about to send.
class cVYRDispatchManager final
    : public cVYRSimulatorFrame<cIVYRDispatchManager, kVYRDispatchManagerIID>
{
public:
    static constexpr Uint16 kVersion = 2;

    cVYRDispatchManager() = default;
    ~cVYRDispatchManager() override;

    static cIKWUnknown* Create();

    bool CanDispatch(Uint32 type, Float32 x, Float32 z) override;
    Uint32 Dispatch(Uint32 type, Float32 x, Float32 z) override;
    bool EndDispatch(Uint32 id) override;
    bool RecallPylon(cIVYRPylonOccupant* pylon) override;
    bool EndAllDispatches() override;
    bool GetDispatchInfo(Uint32 id, cVYRDispatchRecord& out) override;
    Uint32 CountDispatches(Uint32 type) override;
    void GetDispatchIds(Uint32 type, Uint32* ids, const Uint32* maxCount) override;
    void AddDispatchSource(cIVYRDispatchSource* source) override;
    void RemoveDispatchSource(cIVYRDispatchSource* source) override;
    cIVYRDispatchSource* GetDispatchSource(Uint32 type) override;
    bool ShowPylons(Uint32 type) override;
    bool HidePylons(Uint32 type) override;
    cIVYRPylonOccupant* GetSelectedPylon() override { return mpSelectedPylon.get(); }
    void SetSelectedPylon(cIVYRPylonOccupant* pylon) override;
    cIVYRAutomaton* GetAutomatonForPylon(cIVYRPylonOccupant* pylon) override;
    Uint32 CountAvailableUnits(Uint32 type) override;
    // Null until _OnInit makes the marker manager.
    cVYRMarkerManager* GetMarkerManager() override { return mpMarkers.get(); }
    Uint32 GetRefusal() const override { return mRefusal; }

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRDispatchManagerCID; }

    Uint32 GetLastId() const { return mLastId; }
    Uint32 GetShownType() const { return mShownType; }
    const std::vector<cKWRefPtr<cIVYRPylonOccupant>>& GetShownPylons() const
    {
        return mShownPylons;
    }

private:
    void _OnInit() override;
    void _OnShutdown() override;

    Float32 _Altitude(Float32 x, Float32 z) const;
    cVYRDispatchRecord* _FindRecord(Uint32 id);
    bool _AssignUnit(cVYRDispatchRecord& record);
    bool _BeginDispatch(cVYRDispatchRecord& record);
    // CanDispatch, with the refusal noted.
    bool _CanDispatchAt(Uint32 type, Float32 x, Float32 z, bool& allBusy);
    Uint32 _Dispatch(Uint32 type, Float32 x, Float32 z);
    bool _EndDispatch(cVYRDispatchRecord& record);
    void _SetDispatchState(cVYRDispatchRecord& record, Uint32 state);
    void _ReturnPylonToStation(cIVYRDispatchSource* source, cIVYRPylonOccupant* pylon);
    void _ClearPylons();
    void _DropStation(cIVYROccupant* station);
    // The vehicle's marker of the given kind, or none without a marker manager.
    void _AddMarker(cVYRDispatchRecord& record, Uint32 kind);
    void _RemoveMarker(cVYRDispatchRecord& record);
    void _Post(Uint32 message, const cVYRDispatchRecord& record);
    // Where the pylons of a station's units stand: along its lot's diagonal, a step per unit.
    bool _PylonRow(cIVYROccupant* station, Uint32 count, Float32 (&base)[3],
                   Float32 (&step)[3]) const;

    bool mbLoaded = false;
    cKWRefPtr<cIVYRCity> mpCity;
    std::list<cVYRDispatchRecord> mRecords;
    Uint32 mLastId = 0;
    Uint32 mRefusal = 0;
    cKWRefPtr<cIVYRPylonOccupant> mpSelectedPylon;
    std::vector<cKWRefPtr<cIVYRPylonOccupant>> mShownPylons;
    Uint32 mShownType = kVYRDispatchTypeNone;
    std::vector<cKWRefPtr<cIVYRDispatchSource>> mSources;
    cKWRefPtr<cVYRMarkerManager> mpMarkers;
};
