#pragma once

#include "util/PXTypes.h"

class cIKWPropertyHolder;
class cIKWString;
class cPXString;
class cVYRWinButtonMenu;

// The exemplars that fill an item menu: type 0x6534284a in the group, whose menu property
// names this menu (and that have the required property when it is not 0), ordered by their
// order value. Each item sends the command with the exemplar's item id when clicked.
cVYRWinButtonMenu* VYRBuildItemMenu(Uint32 group, Uint32 command, Uint32 menuId,
                                    Uint32 requiredProperty);
void VYRCollectMenuItems(cVYRWinButtonMenu& menu, Uint32 group, Uint32 command, Uint32 menuId,
                         Uint32 requiredProperty);

// The token of an item text that names a number of the item's own property set: a letter, a
// colon and the property id in hexadecimal, ten characters in all ("m:8a2602ba"). "m" or "M"
// shows the property as money, "d" or "D" as a number. The context is the property set; false
// for a token of another form or a property that is no number.
bool VYRFormatPropertyToken(const cIKWString& token, cPXString& out, void* context);
// The property as a signed 32-bit number stored in out: a scalar converted, an array's first
// element (Bool 0 or 1, smaller integers widened, 64-bit ones cut to their low bits, floats
// truncated toward zero). False for a missing property, an empty array or another type.
bool VYRGetPropertyAsUint32(const cIKWPropertyHolder* set, Uint32 id, Uint32& out);
// Only Float32 and Float64 values, scalars or an array's first element.
bool VYRGetPropertyAsFloat(const cIKWPropertyHolder* set, Uint32 id, Float32& out);
