/*
 * Loads and saves bitmaps by wrapping each one in a short-lived bitmap resource that does the
 * reading and writing, while the factory supplies the pixel format or the write format. The file
 * functions open a file record around the same resource calls, and SaveToFile goes through
 * SaveToStream. ReadResourceData and WriteResourceData work on the caller's resource instead.
 */
#include "resdb/cKWBitmapFactory.h"

#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWBitmapResource.h"
#include "resdb/cKWDBFileRecord.h"

#include <new>

namespace
{

// A bitmap resource held only while one load or save runs.
cKWRefPtr<cKWBitmapResource> _NewBitmapResource()
{
    return cKWRefPtr<cKWBitmapResource>(new (std::nothrow) cKWBitmapResource);
}

// Gives null for a null resource, another type or a resource that does not answer the interface;
// the callers turn that into false.
cKWRefPtr<cIKWBitmapResource> _BitmapResourceOf(cIKWPersistResource* resource)
{
    cKWRefPtr<cIKWBitmapResource> bitmap;
    if (resource && resource->GetType() == kKWBitmapResourceType)
        resource->QueryInterface(kKWBitmapResourceIID, bitmap.AsPPVoid());
    return bitmap;
}

} // namespace

cIKWUnknown* cKWBitmapFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cKWBitmapFactory);
}

bool cKWBitmapFactory::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWBitmapIOIID)
        return cKWPersistResourceFactoryBase::QueryInterface(iid, out);
    *out = static_cast<cIKWBitmapIO*>(this);
    AddRef();
    return true;
}

bool cKWBitmapFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (type != kKWBitmapResourceType || !out)
        return false;
    const cKWRefPtr<cKWBitmapResource> resource = _NewBitmapResource();
    // The reference QueryInterface adds for the caller keeps the resource alive once the local
    // pointer lets go; when the interface is refused, that release ends the resource.
    return resource && resource->QueryInterface(iid, out);
}

bool cKWBitmapFactory::ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record)
{
    const cKWRefPtr<cIKWBitmapResource> bitmap = _BitmapResourceOf(resource);
    return bitmap && bitmap->LoadFromStream(record, mFormat);
}

bool cKWBitmapFactory::WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record)
{
    const cKWRefPtr<cIKWBitmapResource> bitmap = _BitmapResourceOf(resource);
    return bitmap && bitmap->WriteToStream(record, GetWriteFormat());
}

bool cKWBitmapFactory::LoadFromFile(const cIKWString& path, cIKWBitmap** out,
                                    const cKWPixelFormat& format)
{
    const cKWRefPtr<cKWDBFileRecord> record(new (std::nothrow) cKWDBFileRecord(nullptr));
    const cKWRefPtr<cKWBitmapResource> resource = _NewBitmapResource();
    if (!out || !record || !resource ||
        !record->Open(cKWPersistResourceKey(), path, kKWDBFileModeRead))
        return false;
    // The bitmap is handed out only after a successful load. The file is closed either way, and
    // the result of closing does not affect the answer.
    const bool loaded = resource->LoadFromStream(record.get(), format) && resource->GetSurface(out);
    record->CloseFile();
    return loaded;
}

bool cKWBitmapFactory::SaveToFile(const cIKWString& path, cIKWBitmap* bitmap)
{
    if (!bitmap)
        return false;
    const cKWRefPtr<cKWDBFileRecord> record(new (std::nothrow) cKWDBFileRecord(nullptr));
    if (!record || !record->Open(cKWPersistResourceKey(), path, kKWDBFileModeCreate))
        return false;
    if (!SaveToStream(bitmap, record.get()))
    {
        // A failed write ends in AbortFile instead of CloseFile. After a good write the answer is
        // still that of CloseFile, so a failure there is reported too.
        record->AbortFile();
        return false;
    }
    return record->CloseFile();
}

bool cKWBitmapFactory::LoadFromStream(cIKWBitmap** out, cIKWDBTypedRecord* record)
{
    const cKWRefPtr<cKWBitmapResource> resource = _NewBitmapResource();
    return out && resource && resource->LoadFromStream(record, mFormat) &&
           resource->GetSurface(out);
}

bool cKWBitmapFactory::SaveToStream(cIKWBitmap* bitmap, cIKWDBTypedRecord* record)
{
    const cKWRefPtr<cKWBitmapResource> resource = _NewBitmapResource();
    return bitmap && record && resource && resource->SetSurface(bitmap) &&
           resource->WriteToStream(record, GetWriteFormat());
}
