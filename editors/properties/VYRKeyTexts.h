#pragma once

#include "util/PXTypes.h"

class cIKWString;
class cKWVariant;

// Texts of resource-key property values and of property ids. A key value holds type, group and
// instance in words 0, 1 and 2; the texts name them "G:%08X T:%08X I:%08X". A value too short
// to hold a key shows its plain text.

// True, with one reference in out, when the resource of the value's key exists in the interface.
bool VYRGetKeyedResource(const cKWVariant& value, Uint32 iid, void** out);
void VYRStringResKeyText(cIKWString& out, const cKWVariant& value);
void VYRExemplarResKeyText(cIKWString& out, const cKWVariant& value);
// Leaves out as it was when no segment has the value's group as its id.
void VYRResKeyFileNameText(cIKWString& out, const cKWVariant& value);
void VYRPropertyIdText(Uint32 propertyId, cIKWString& out);
bool VYRPropertyHelpText(Uint32 propertyId, cIKWString& out);
bool VYRIsVariableListProperty(Uint32 propertyId);
