#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKWPersistObjectCollector;
class cIKWPersistSerializable;
class cIKWPersistSerializableReferent;

// Shared by the serialisation writers.

// A new object collector from the class registry, or empty (logged for the caller) when it
// cannot be made.
cKWRefPtr<cIKWPersistObjectCollector> KWNewPersistObjectCollector(const char* caller);
// The class id of the object's type info; 0 without one.
Uint32 KWPersistClassID(cIKWPersistSerializable* object);
// The key of the resource's key resource; all 0 without one.
cKWPersistResourceKey KWPersistKeyOf(cIKWPersistSerializableReferent* resource);
// The object as a referent, or empty when it is null or not one.
cKWRefPtr<cIKWPersistSerializableReferent> KWPersistReferentOf(cIKWUnknown* object);
// Lets every dependent resource of the collection know that the write is done.
void KWNotifyPersistDependents(cIKWPersistObjectCollector& collector);
