#pragma once

#include "util/PXTypes.h"

class cIKWPropertyHolder;
class cIKWWin;
class cIVYROccupant;

// The dialogs of a cell rather than a building: the airport, seaport and landfill zones, and
// the connections to the neighbour cities at the city's edge. The landfill's plays this.
constexpr Uint32 kVYRLandfillDialogSoundID = 0x2a62c927;

// What the fields of a cell dialog are filled from: the cell, what is added to the ids of the
// connection fields (the second connection's fields lie 0x200 above the first's) and the kind
// of the connection (0 in a zone dialog).
struct sVYRCellFieldRecord
{
    Sint32 x = 0;
    Sint32 z = 0;
    Uint32 idOffset = 0;
    Uint32 connectionType = 0;
};

// The property of a building's exemplar, or of the city's fixed exemplar, whose float pairs
// turn the city-wide aura into the figure shown.
constexpr Uint32 kVYRAuraCurveProperty = 0xaa60e745;
// The city-wide aura through the property's curve, the identity through (0, 0) and (256, 256)
// without the property.
bool FillAuraCurveValue(cIKWWin* parent, Uint32 id, bool toWindow,
                        const cIKWPropertyHolder* properties, Uint32 propertyId);

// Fills (toWindow) or reads back the field of the id from the record's cell; always false, so
// that the walk goes on into the field's children.
bool DispatchCellField(cIKWWin* parent, Uint32 id, bool toWindow,
                       const sVYRCellFieldRecord& record);
// The walks of a cell dialog's children; data is the record.
bool FillCellDialogWalk(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data);
bool ApplyCellDialogWalk(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data);

// The connection kind of a network piece by the networks it carries, 4 for a power pole; 0
// for anything else.
Uint32 VYRConnectionKindOf(cIVYROccupant* occupant);
// The layout of a connection dialog of the kind with one or two connections; 0 for none.
Uint32 VYRConnectionDialogLayout(Uint32 kind, Uint32 count);

// The dialog of a special zone (11, 12 or 14) or of the layout instance value, over the cell.
// True when it opened and was closed with code 0, which writes its edited fields back.
bool ShowZoneDialog(Uint32 value, Sint32 x, Sint32 z);
// The dialog of the neighbour connections beside a network piece or power pole on the city's
// edge; false without a dialog, or when it was closed with another code than 0.
bool ShowConnectionDialog(cIVYROccupant* occupant);
