/*
 * Answers interface queries from two bases; even kKWUnknownIID goes to the string.
 */
#include "resdb/cKWTextResource.h"

bool cKWTextResource::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWPersistResourceIID)
        return cKWPersistResourceBase::QueryInterface(iid, out);
    return cPXString::QueryInterface(iid, out);
}
