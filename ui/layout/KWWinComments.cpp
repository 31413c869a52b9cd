/*
 * Answers two interface ids with one pointer and a reference the caller must release.
 */
#include "ui/layout/KWWinComments.h"

bool KWWinComments::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWWinCommentsIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}
