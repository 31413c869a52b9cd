#pragma once

#include "util/PXTypes.h"

class cKWVariant;

// The resource key table editor, the one editor that takes the table defaults.
constexpr Uint32 kVYRResKeyTableEditorCID = 0xa7847d6a;

// Makes the value editor that the editor configuration gives the property, asked for the
// interface, holding the value or, without one, the property's default. False for a property
// that is not described or whose editor cannot be made; out then stays null.
bool CreatePropertyEditor(Uint32 propertyId, const cKWVariant* value, Uint32 iid, void** out);
