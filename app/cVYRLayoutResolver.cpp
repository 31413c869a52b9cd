/*
 * Turns layout keys into resources or localized texts and hands them out with a reference the
 * caller has to release; GetText instead fills a string the caller supplies.
 */
#include "app/cVYRLayoutResolver.h"

#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWNamedResourceKey.h"
#include "util/cPXString.h"

bool cVYRLayoutResolver::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLayoutResolverIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWLayoutResolver*>(this);
    AddRef();
    return true;
}

Uint32 cVYRLayoutResolver::Release()
{
    // A new object counts 0, so a Release at 0 or 1 deletes it and the count does not wrap below
    // zero.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

cIKWUnknown* cVYRLayoutResolver::GetResource(const cKWPersistResourceKey& key)
{
    const cKWNamedResourceKey named(key, cKWNamedResourceKey::kStoredFormat, false);
    cIKWUnknown* resource = named.GetImage();
    if (resource)
        resource->AddRef();
    return resource;
}

bool cVYRLayoutResolver::GetText(const cKWPersistResourceKey& key, cIKWString& out)
{
    return VYRLoadLocalizedText(out, key.group, key.instance);
}

cIKWString* cVYRLayoutResolver::NewText(const cKWPersistResourceKey& key)
{
    cPXString* text = cPXString::Create();
    text->AddRef();
    if (GetText(key, *text))
        return text;
    // Drops the reference taken above, as no text is handed out.
    text->Release();
    return nullptr;
}
