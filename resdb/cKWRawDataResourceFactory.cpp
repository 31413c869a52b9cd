/*
 * Creates raw data resources and copies their bytes from and to database records. Reading and
 * writing both first check that the resource has the raw data type and answers its interface, and
 * return false otherwise. The record's size alone tells how many bytes there are.
 */
#include "resdb/cKWRawDataResourceFactory.h"

#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWRawDataResource.h"
#include "util/cKWRefPtr.h"

#include <memory>
#include <new>

namespace
{

// The resource's raw data face, when it is a raw data resource.
bool _RawData(cIKWPersistResource* resource, cKWRefPtr<cIKWRawDataResource>& out)
{
    return resource && resource->GetType() == kKWRawDataResourceType &&
           KWQuery(resource, kKWRawDataResourceIID, out.AsOutParam());
}

} // namespace

cIKWUnknown* cKWRawDataResourceFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cKWRawDataResourceFactory);
}

bool cKWRawDataResourceFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (type != kKWRawDataResourceType || !out)
        return false;
    // The creation hold goes when this returns, so a refused interface frees the resource.
    const cKWRefPtr<cIKWPersistResource> resource = new (std::nothrow) cKWRawDataResource;
    // A successful query takes the caller's reference before the local one is dropped, which keeps
    // the resource alive.
    return resource && resource->QueryInterface(iid, out);
}

bool cKWRawDataResourceFactory::ReadResourceData(cIKWPersistResource* resource,
                                                 cIKWDBTypedRecord* record)
{
    cKWRefPtr<cIKWRawDataResource> data;
    if (!record || !_RawData(resource, data))
        return false;
    const Uint32 size = record->GetSize();
    // An empty record empties the resource and counts as success.
    if (size == 0)
        return data->SetData(nullptr, 0);
    // The bytes are read into a buffer of their own first, so a failed read leaves the resource's
    // earlier data in place.
    const std::unique_ptr<Uint8[]> buffer(new (std::nothrow) Uint8[size]);
    return buffer && record->ReadBytes(buffer.get(), size) && data->SetData(buffer.get(), size);
}

bool cKWRawDataResourceFactory::WriteResourceData(cIKWPersistResource* resource,
                                                  cIKWDBTypedRecord* record)
{
    cKWRefPtr<cIKWRawDataResource> data;
    if (!record || !_RawData(resource, data))
        return false;
    // Nothing to write is a success.
    if (!data->GetData() || data->GetSize() == 0)
        return true;
    return record->WriteBytes(data->GetData(), data->GetSize());
}
