#pragma once

// Resources that answer the image interface, and their factory, for the tests of the holders
// that load images by key.

#include "resdb/cKWNamedResourceKey.h"
#include "tests/resdb/ResDBTestSupport.h"

class cImageResource : public cTestResource
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != cKWNamedResourceKey::kImageIID)
            return cTestResource::QueryInterface(iid, out);
        *out = static_cast<cIKWPersistResource*>(this);
        AddRef();
        return true;
    }
};

class cImageFactory : public cTestFactory
{
public:
    cImageFactory() : cTestFactory({cKWNamedResourceKey::kImageType}) {}
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override
    {
        if (!types.count(type))
            return false;
        cKWRefPtr<cImageResource> resource(new cImageResource);
        return resource->QueryInterface(iid, out);
    }
};
