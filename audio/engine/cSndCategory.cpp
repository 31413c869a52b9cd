/*
 * Answers queries for the category face, deletes the object at its last release, and copies the
 * name in and out.
 */
#include "audio/engine/cSndCategory.h"

bool cSndCategory::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndCategoryIID))
        return false;
    *out = static_cast<cISndCategory*>(this);
    AddRef();
    return true;
}

Uint32 cSndCategory::Release()
{
    // The signed compare also deletes at a count of 0, before a first AddRef.
    if (static_cast<Sint32>(mRefCount) <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cSndCategory::SetName(const cIKWString& name)
{
    mName.Copy(name);
}

bool cSndCategory::GetName(cIKWString& name)
{
    name.Copy(mName);
    return true;
}
