#pragma once

// A dispatch manager that dispatches nothing; tests override what they ask of it.

#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "tests/city/StandIn.h"

class cDispatchManagerStandIn : public cStandIn<cIVYRDispatchManager>
{
public:
    bool CanDispatch(Uint32, Float32, Float32) override { return false; }
    Uint32 Dispatch(Uint32, Float32, Float32) override { return 0; }
    bool EndDispatch(Uint32) override { return false; }
    bool RecallPylon(cIVYRPylonOccupant*) override { return false; }
    bool EndAllDispatches() override { return false; }
    bool GetDispatchInfo(Uint32, cVYRDispatchRecord&) override { return false; }
    Uint32 CountDispatches(Uint32) override { return 0; }
    void GetDispatchIds(Uint32, Uint32*, const Uint32*) override {}
    void AddDispatchSource(cIVYRDispatchSource*) override {}
    void RemoveDispatchSource(cIVYRDispatchSource*) override {}
    cIVYRDispatchSource* GetDispatchSource(Uint32) override { return nullptr; }
    bool ShowPylons(Uint32) override { return false; }
    bool HidePylons(Uint32) override { return false; }
    cIVYRPylonOccupant* GetSelectedPylon() override { return nullptr; }
    void SetSelectedPylon(cIVYRPylonOccupant*) override {}
    cIVYRAutomaton* GetAutomatonForPylon(cIVYRPylonOccupant*) override { return nullptr; }
    Uint32 CountAvailableUnits(Uint32) override { return 0; }
    cVYRMarkerManager* GetMarkerManager() override { return nullptr; }
    Uint32 GetRefusal() const override { return 0; }
};
