/*
 * Helpers for writing persisted objects: they make the collector, look up class ids, keys and
 * referents, and pass on the end of a write. A lookup that finds nothing gives an empty pointer, a
 * 0 or an unfilled key, so callers have to test the result.
 */
#include "resdb/KWPersistRecordSupport.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWPersistObjectCollector.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistSerializableReferent.h"

cKWRefPtr<cIKWPersistObjectCollector> KWNewPersistObjectCollector(const char* caller)
{
    cKWRefPtr<cIKWPersistObjectCollector> collector;
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    // No registry, a failed call and a success that leaves raw null all end in the logged branch.
    if (com &&
        com->GetClassObject(kKWPersistObjectCollectorCID, kKWPersistObjectCollectorIID, &raw) &&
        raw)
        collector.Attach(static_cast<cIKWPersistObjectCollector*>(raw));
    else
        KWLogError("Error: %s : could not create the object collector; nothing is written "
                   "(%08x)\n",
                   caller, kKWPersistObjectCollectorCID);
    return collector;
}

Uint32 KWPersistClassID(cIKWPersistSerializable* object)
{
    // Lives until the return, so whatever GetTypeInfo puts in it is still held when classId is
    // read.
    cKWRefPtr<cIKWUnknown> holder;
    const cKWPersistTypeInfo* info = object ? object->GetTypeInfo(holder) : nullptr;
    return info ? info->classId : 0;
}

cKWPersistResourceKey KWPersistKeyOf(cIKWPersistSerializableReferent* resource)
{
    cKWPersistResourceKey key;
    cIKWPersistResource* keyResource = resource ? resource->GetKeyResource() : nullptr;
    if (keyResource)
        keyResource->GetKey(key);
    return key;
}

void KWNotifyPersistDependents(cIKWPersistObjectCollector& collector)
{
    // The count is read again on each pass, so a dependent appended during a callback is notified
    // too.
    for (Uint32 i = 0; i < collector.GetDependentCount(); ++i)
        collector.GetDependent(i)->OnDependentWritten();
}

cKWRefPtr<cIKWPersistSerializableReferent> KWPersistReferentOf(cIKWUnknown* object)
{
    cKWRefPtr<cIKWPersistSerializableReferent> referent;
    if (object)
        KWQuery(object, kKWPersistSerializableReferentIID, referent.AsOutParam());
    return referent;
}
