#pragma once

#include "framework/cIKWCOM.h"
#include "util/cKWRefPtr.h"

// A new object of the class through the class registry, or made directly when the registry does
// not know the class; null when the object does not answer the interface.
template <typename tInterface>
cKWRefPtr<tInterface> VYRMakeByClass(Uint32 classId, Uint32 iid, cIKWUnknown* (*create)())
{
    cKWRefPtr<tInterface> made;
    cIKWCOM* com = KWGetCOM();
    if (com && com->GetClassObject(classId, iid, made.AsPPVoid()) && made)
        return made;
    cKWRefPtr<cIKWUnknown> direct(create());
    made.Reset();
    if (direct)
        direct->QueryInterface(iid, made.AsPPVoid());
    return made;
}
