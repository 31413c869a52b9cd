#pragma once

#include "util/PXTypes.h"

class cIKWString;
class cKWVariant;
class cPXString;

// The one-line text of a property value as the editors show it, chosen by the property's
// description in the editor configuration.
void PropertyValueText(Uint32 propertyId, const cKWVariant& value, cIKWString& out);
// The text by the value's type alone; a format, when given, replaces the type's own for each
// element, but only when it has exactly one conversion that fits the element.
void VYRPlainValueText(const cKWVariant& value, const cPXString* format, cIKWString& out);
// Whether the format has exactly one conversion, of the kind the value type's elements need.
bool VYRIsFormatForType(const char* format, Uint16 type);
