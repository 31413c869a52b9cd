/*
 * Makes key file resources and moves their values between a resource and a record. Both directions
 * ask the resource for its cIKWKeyFileResource interface, then put a temporary cKWKeyFile between
 * it and the record. Reading takes the magic first and loads the key file before the resource sees
 * it; writing lets the resource fill an empty key file and then writes that out.
 */
#include "resdb/cKWKeyFileFactory.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWKeyFileResource.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cKWKeyFile.h"
#include "util/cKWRefPtr.h"

#include <new>

cIKWUnknown* cKWKeyFileFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cKWKeyFileFactory);
}

bool cKWKeyFileFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    cIKWCOM* com = KWGetCOM();
    return out && com && com->GetClassObject(type, iid, out);
}

Uint32 cKWKeyFileFactory::ReadMagic(cIKWDBTypedRecord* record)
{
    Uint32 magic = 0;
    // A stored zero and a failed read give the same result. A successful read uses up the value,
    // so the caller passes it to LoadWithMagic.
    return record && record->ReadUint32(&magic) ? magic : 0;
}

bool cKWKeyFileFactory::ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record)
{
    cKWRefPtr<cIKWKeyFileResource> target;
    if (!record || !KWQuery(resource, kKWKeyFileResourceIID, target.AsOutParam()))
        return false;
    const Uint32 magic = ReadMagic(record);
    if (magic == 0)
        return false;
    const cKWRefPtr<cKWKeyFile> keyFile = new (std::nothrow) cKWKeyFile;
    return keyFile && keyFile->LoadWithMagic(record, magic) && target->LoadFromKeyFile(keyFile);
}

bool cKWKeyFileFactory::WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record)
{
    cKWRefPtr<cIKWKeyFileResource> source;
    if (!record || !KWQuery(resource, kKWKeyFileResourceIID, source.AsOutParam()))
        return false;
    const cKWRefPtr<cKWKeyFile> keyFile = new (std::nothrow) cKWKeyFile;
    if (!keyFile)
        return false;
    const bool begun =
        source->IsTextKeyFile() ? keyFile->BeginText(record) : keyFile->BeginBinary(record);
    // The resource saves only into a key file that was begun. Write runs even when saving failed,
    // but the result is false then, whatever Write returns.
    const bool saved = begun && source->SaveToKeyFile(keyFile);
    // Written here rather than at the release, so that a failed write is reported.
    const bool written = keyFile->Write();
    if (begun && !written)
        KWLogError("Error: cKWKeyFileFactory::WriteResourceData : the key file was not written "
                   "(%08x)\n",
                   resource->GetType());
    return saved && written;
}
