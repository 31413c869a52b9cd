/*
 * Creates text resources and moves their text to and from a typed record as one string. Reading
 * and writing both reach the string through _Text, which tests the resource type before it asks
 * for the string interface, so a resource of another type fails before the record is used.
 */
#include "resdb/cKWTextResourceFactory.h"

#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWTextResource.h"
#include "util/cKWRefPtr.h"

#include <new>

namespace
{

// The resource's string face, when it is a text resource.
bool _Text(cIKWPersistResource* resource, cKWRefPtr<cIKWString>& out)
{
    return resource && resource->GetType() == kKWTextResourceType &&
           KWQuery(resource, kKWStringIID, out.AsOutParam());
}

} // namespace

cIKWUnknown* cKWTextResourceFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cKWTextResourceFactory);
}

bool cKWTextResourceFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (type != kKWTextResourceType || !out)
        return false;
    // Running out of memory gives null here, and so a false result instead of an exception.
    cKWTextResource* created = new (std::nothrow) cKWTextResource;
    if (!created)
        return false;
    // The creation hold goes when this returns, so a refused interface frees the resource.
    const cKWRefPtr<cKWTextResource> resource = created;
    return resource->QueryInterface(iid, out);
}

bool cKWTextResourceFactory::ReadResourceData(cIKWPersistResource* resource,
                                              cIKWDBTypedRecord* record)
{
    cKWRefPtr<cIKWString> text;
    // The tests run left to right, so text is dereferenced only after _Text has filled it.
    return record && _Text(resource, text) && record->ReadString(*text);
}

bool cKWTextResourceFactory::WriteResourceData(cIKWPersistResource* resource,
                                               cIKWDBTypedRecord* record)
{
    cKWRefPtr<cIKWString> text;
    return record && _Text(resource, text) && record->WriteString(*text);
}
