/*
 * Creates cursor resources for the resource system, fills them from records, and also loads a bare
 * cursor in one call. Both loading paths end in LoadFromStream of the cursor resource, which does
 * the decoding. References are held in cKWRefPtr, so an early return gives up what was made.
 */
#include "resdb/cKWCursorFactory.h"

#include "resdb/cKWCursorResource.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "util/cKWRefPtr.h"

#include <new>

namespace
{

cKWRefPtr<cIKWCursorResource> _CursorResourceOf(cIKWPersistResource* resource)
{
    cKWRefPtr<cIKWCursorResource> cursor;
    // The type is checked before the interface is asked for, so a null resource or one of another
    // type gives an empty pointer.
    if (resource && resource->GetType() == kKWCursorResourceType)
        resource->QueryInterface(kKWCursorResourceIID, cursor.AsPPVoid());
    return cursor;
}

} // namespace

cIKWUnknown* cKWCursorFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cKWCursorFactory);
}

bool cKWCursorFactory::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWCursorIOIID)
        return cKWPersistResourceFactoryBase::QueryInterface(iid, out);
    *out = static_cast<cIKWCursorIO*>(this);
    AddRef();
    return true;
}

bool cKWCursorFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (type != kKWCursorResourceType || !out)
        return false;
    // The local reference keeps the new resource alive during the query; if the interface is
    // refused, dropping it frees the resource.
    const cKWRefPtr<cKWCursorResource> resource(new (std::nothrow) cKWCursorResource);
    return resource && resource->QueryInterface(iid, out);
}

bool cKWCursorFactory::ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record)
{
    const cKWRefPtr<cIKWCursorResource> cursor = _CursorResourceOf(resource);
    return cursor && cursor->LoadFromStream(record);
}

bool cKWCursorFactory::LoadCursor(cIKWCursor** out, cIKWDBTypedRecord* record)
{
    // The output is cleared before anything can fail, so a false result after this point comes
    // with a null cursor.
    if (!out)
        return false;
    *out = nullptr;
    const cKWRefPtr<cKWCursorResource> resource(new (std::nothrow) cKWCursorResource);
    if (!resource || !resource->LoadFromStream(record))
        return false;
    // The resource is only a carrier here: the caller gets the cursor through its own query, and
    // the resource is let go on return.
    resource->GetCursorObject(out);
    return *out != nullptr;
}
