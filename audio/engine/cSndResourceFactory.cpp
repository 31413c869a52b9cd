/*
 * Makes sound resources by type number and moves them between objects and database records.
 * CreateInstance builds an empty object, and CreateResource builds on it by giving the object the
 * record's key and reading the record's stream into it. Write goes the other way, asking the
 * record for a write stream and the resource for its sound interface. The object's own Read and
 * Write do the actual coding, so this code knows types but no formats.
 */
#include "audio/engine/cSndResourceFactory.h"
#include "audio/engine/cSndTrackResource.h"

#include "audio/cISndResource.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndHitList.h"
#include "audio/engine/cSndRegisterSet.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWDBRecord.h"
#include "util/cKWRefPtr.h"

namespace
{
constexpr Uint32 kSndEditorRegister = 0xff1cdf6a;
// A second type number that yields the same class as kSndRegisterSetType; the key keeps the number
// that was asked for.
constexpr Uint32 kSndRegisterSetBinaryResourceType = 0xebfee349;
} // namespace

cIKWUnknown* cSndResourceFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new cSndResourceFactory());
}

bool cSndResourceFactory::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kKWPersistResourceFactoryIID))
        return false;
    *out = static_cast<cIKWPersistResourceFactory*>(this);
    AddRef();
    return true;
}

Uint32 cSndResourceFactory::Release()
{
    Uint32 count = mRefCount.load();
    // The count is lowered only while above one. A failed exchange reloads count, so the test is
    // repeated on the fresh value; from 3 the call stores and returns 2, and at 1 it falls through
    // to the delete.
    while (count > 1)
        if (mRefCount.compare_exchange_weak(count, count - 1))
            return count - 1;
    delete this;
    return 0;
}

bool cSndResourceFactory::CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32, Uint32)
{
    cKWRefPtr<cISndResource> resource;
    switch (type)
    {
        case kSndSoundDefinitionType:
        case kSndResourceTypeSound:
        {
            cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
            // Every new definition starts with the defaults set as its parent, so that values it
            // does not store itself can be looked up there. Reading a record comes after this.
            definition->SetValue(kSndParentRegister, AnyUint32(kSndSoundDefaultsInstance));
            definition->SetValue(kSndEditorRegister, AnyString("Track"));
            resource = static_cast<cISndResource*>(definition.get());
            break;
        }
        case kSndRegisterSetType:
        case kSndRegisterSetBinaryResourceType:
            resource = static_cast<cISndResource*>(new cSndRegisterSetResource());
            break;
        case kSndHitListType: resource = static_cast<cISndResource*>(new cSndHitListResource()); break;
        case kSndTrackClassID: resource = static_cast<cISndResource*>(new cSndTrackResource()); break;
        default: return false;
    }
    // The type is all that is known here; CreateResource puts the record's full key over it before
    // reading.
    resource->SetKey(cKWPersistResourceKey(type, 0, 0));
    // The local pointer lets go on return, so a refused iid destroys the new object and the caller
    // gets false.
    return resource->QueryInterface(iid, out);
}

bool cSndResourceFactory::CreateResource(cIKWDBRecord* record, Uint32 iid, void** out,
                                         Uint32 hint1, Uint32 hint2)
{
    if (!record || !out)
        return false;
    cKWPersistResourceKey key;
    record->GetKey(key);
    cISndResource* made = nullptr;
    if (!CreateInstance(key.type, kSndResourceIID, reinterpret_cast<void**>(&made), hint1,
                        hint2) ||
        !made)
        return false;
    cKWRefPtr<cISndResource> resource;
    // CreateInstance handed out one reference, which Attach takes over; every return below then
    // gives it back.
    resource.Attach(made);
    resource->SetKey(key);
    cKWRefPtr<cIKWReadStream> stream;
    if (!KWQuery(record, kKWReadStreamIID, stream.AsOutParam()))
        return false;
    // The caller's reference is taken before the read. A refused interface therefore costs no
    // reading, and up to here no failure leaves anything to undo.
    if (!resource->QueryInterface(iid, out))
        return false;
    if (resource->Read(stream.get(), hint1, hint2))
        return true;
    // The resource manager drops a failed resource without releasing it: take back the
    // reference handed out, so a bad record does not leak the half-read object.
    static_cast<cIKWUnknown*>(*out)->Release();
    *out = nullptr;
    return false;
}

bool cSndResourceFactory::Write(cIKWPersistResource* resource, cIKWDBRecord* record)
{
    cKWRefPtr<cIKWWriteStream> stream;
    cKWRefPtr<cISndResource> sound;
    if (!resource || !record || !KWQuery(record, kKWWriteStreamIID, stream.AsOutParam()) ||
        !KWQuery(resource, kSndResourceIID, sound.AsOutParam()))
        return false;
    return sound->Write(stream.get(), 0, 0);
}
