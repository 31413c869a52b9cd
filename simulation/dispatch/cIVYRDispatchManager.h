#pragma once

#include "automata/cIVYRAutomaton.h"
#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPylonOccupant.h"
#include "util/cKWRefPtr.h"

class cIVYRDispatchSource;
class cVYRMarkerManager;

constexpr Uint32 kVYRDispatchManagerCID = 0x4990bd93;
constexpr Uint32 kVYRDispatchManagerIID = 0x694028ec;

// Posted by the dispatch manager: data word 1 the dispatch type, word 2 the dispatch id,
// object 2 the dispatched unit (its automaton; none for a dispatch that sent no vehicle). The
// unit's identity tells one dispatch's sound from another's.
constexpr Uint32 kMessageTypeDispatchBegin = 0xe94671eb;
constexpr Uint32 kMessageTypeDispatchActive = 0xe94671ec;
constexpr Uint32 kMessageTypeDispatchInactive = 0xe94671ed;
constexpr Uint32 kMessageTypeDispatchEnd = 0x894671f6;
constexpr Uint32 kMessageTypeDisasterPeriodEnded = 0xaa1b2002;

// One running dispatch.
struct cVYRDispatchRecord
{
    Uint32 type = 0;
    Uint32 id = 0;
    Uint32 unitNumber = 0;
    Uint32 markerHandle = 0;
    bool active = false;
    Float32 target[3] = {0.0f, 0.0f, 0.0f};
    cKWRefPtr<cIVYROccupant> station;
    cKWRefPtr<cIVYRAutomaton> automaton;
    cKWRefPtr<cIVYRPylonOccupant> pylon;
};

// Why the last dispatch asked for sent nothing, as a text of the dispatch tool's group 0x6a231eaa;
// 0 when it could be made.
constexpr Uint32 kVYRDispatchRefusedNoUnits = 0x4a54ed20;
constexpr Uint32 kVYRDispatchRefusedWater = 0x4a54ed21;
constexpr Uint32 kVYRDispatchRefusedAllOut = 0x4a54ed22;
constexpr Uint32 kVYRDispatchRefusedNoVehicle = 0x4a54ed23;
constexpr Uint32 kVYRDispatchRefusedNoRoad = 0x4a54ed24;
// A point off the city, or a click that finds no ground of it.
constexpr Uint32 kVYRDispatchRefusedOffCity = 0x4a54ed25;

// Sends emergency units to points of the city through the registered sources, and shows a
// pylon for every unit of the type the player is about to send.
class cIVYRDispatchManager : public cIVYRCitySubsystem
{
public:
    virtual bool CanDispatch(Uint32 type, Float32 x, Float32 z) = 0;
    // The dispatch id, 0 on failure.
    virtual Uint32 Dispatch(Uint32 type, Float32 x, Float32 z) = 0;
    virtual bool EndDispatch(Uint32 id) = 0;
    virtual bool RecallPylon(cIVYRPylonOccupant* pylon) = 0;
    virtual bool EndAllDispatches() = 0;
    virtual bool GetDispatchInfo(Uint32 id, cVYRDispatchRecord& out) = 0;
    virtual Uint32 CountDispatches(Uint32 type) = 0;
    // At most maxCount ids of the type's dispatches, in creation order.
    virtual void GetDispatchIds(Uint32 type, Uint32* ids, const Uint32* maxCount) = 0;
    virtual void AddDispatchSource(cIVYRDispatchSource* source) = 0;
    virtual void RemoveDispatchSource(cIVYRDispatchSource* source) = 0;
    // No reference added.
    virtual cIVYRDispatchSource* GetDispatchSource(Uint32 type) = 0;
    virtual bool ShowPylons(Uint32 type) = 0;
    virtual bool HidePylons(Uint32 type) = 0;
    virtual cIVYRPylonOccupant* GetSelectedPylon() = 0;
    virtual void SetSelectedPylon(cIVYRPylonOccupant* pylon) = 0;
    virtual cIVYRAutomaton* GetAutomatonForPylon(cIVYRPylonOccupant* pylon) = 0;
    virtual Uint32 CountAvailableUnits(Uint32 type) = 0;
    // The marker manager that labels the vehicles, no reference added; null while there is none.
    virtual cVYRMarkerManager* GetMarkerManager() = 0;
    // Why the last CanDispatch or Dispatch refused (kVYRDispatchRefused...), 0 when it did not.
    virtual Uint32 GetRefusal() const = 0;
};
