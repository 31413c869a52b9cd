/*
 * Answers the filter interface and the unknown interface, adding one reference for the caller; any
 * other id leaves out untouched.
 */
#include "resdb/cKWTypeGroupKeyFilter.h"

bool cKWTypeGroupKeyFilter::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWPersistResourceKeyFilterIID)
        *out = static_cast<cIKWPersistResourceKeyFilter*>(this);
    else if (iid == kKWUnknownIID)
        *out = static_cast<cIKWUnknown*>(static_cast<cKWRefCount*>(this));
    else
        return false;
    AddRef();
    return true;
}
