/*
 * Creates texture images for the resource system and passes each record on to the image's own
 * Read. The header-only choice is fixed at creation and decides later how much of the container
 * Read opens.
 */
#include "render/models/cVYRTextureImageFactory.h"

#include "render/cIVYRTextureManager.h"
#include "render/models/cVYRTextureImage.h"
#include "util/cKWRefPtr.h"

#include <new>

cIKWUnknown* cVYRTextureImageFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cVYRTextureImageFactory);
}

bool cVYRTextureImageFactory::CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 headerOnly,
                                             Uint32)
{
    if (!out)
        return false;
    *out = nullptr;
    if (type != kVYRTextureResourceType)
        return false;
    // The creation hold goes when this returns, so a refused interface frees the image.
    const cKWRefPtr<cIKWPersistResource> image =
        new (std::nothrow) cVYRTextureImage(headerOnly != 0);
    // On success the caller owns the reference that QueryInterface added.
    return image && image->QueryInterface(iid, out);
}

bool cVYRTextureImageFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    // Without a hint the image is made to read its pixels too.
    return CreateInstance(type, iid, out, 0, 0);
}

bool cVYRTextureImageFactory::ReadResourceData(cIKWPersistResource* resource,
                                               cIKWDBTypedRecord* record)
{
    // The cast yields null for a null resource or one of another class, and both are refused.
    auto* image = dynamic_cast<cVYRTextureImage*>(resource);
    return image && record && image->Read(record);
}
