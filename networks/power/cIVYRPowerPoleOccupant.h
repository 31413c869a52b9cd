#pragma once

#include "networks/occupants/VYRNetworkOccupantSelection.h"
#include "util/cIKWUnknown.h"

#include <vector>

class cIKWExemplar;
class cIVYRModelDrawable;
class cIVYROccupant;

constexpr Uint32 kVYRPowerPoleOccupantIID = 0xa8c86142;
constexpr Uint32 kVYRPowerPoleOccupantCID = 0x09c05c6a;

// A pole of a power line: its connections to the neighbouring poles and the cells their spans
// cross, as the power simulation and the power line tool see them.
class cIVYRPowerPoleOccupant : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual Uint32 GetConnectionCount() const = 0;
    // Appends the cells under the span of the connection; false for an index out of range.
    virtual bool GetSpanCells(Uint32 index, std::vector<VYRNetworkCell>& out) = 0;
    virtual void DisconnectAll(bool quiet) = 0;
    // Without a new reference; null for an index out of range.
    virtual cIVYRPowerPoleOccupant* GetConnectedPole(Uint32 index) const = 0;
    virtual void GetCell(Sint32& x, Sint32& z) const = 0;
    virtual void InsertWires() = 0;
    virtual Uint64 GetWireStyle() const = 0;
    virtual bool IsZapping() const = 0;
    virtual void SetZapping(bool on) = 0;
    virtual Uint8 GetSimulationMark() const = 0;
    virtual void SetSimulationMark(Uint8 mark) = 0;
    // A pole already initialised is left as it is.
    virtual bool Init(cIKWExemplar* exemplar, Uint32 kindMask) = 0;
    // The span cells of the connection to the pole; false without one.
    virtual bool GetSpanCellsTo(cIVYRPowerPoleOccupant* pole, std::vector<VYRNetworkCell>& out) = 0;
    // Drops the wire to the pole on both poles; nothing when they are not connected.
    virtual void RemoveWireTo(cIVYRPowerPoleOccupant* pole, bool quiet) = 0;
    // A pole the line tool only previews carries the simulation mark: the power simulation
    // passes it by.
    bool IsExcludedFromPower() const { return GetSimulationMark() != 0; }
    // Puts the pole's render object, with a reference, at array[count] and counts it; the model
    // transform takes the position first. A null array only takes the position.
    virtual void AddRenderObject(cIVYRModelDrawable** array, Uint32& count) = 0;
    // Takes the view's zoom and rotation: the materials of a new zoom for every pole, then this
    // pole's model, foundation and skirts again.
    virtual void OnViewChanged(Sint32 zoom, Sint32 rotation) = 0;
};
