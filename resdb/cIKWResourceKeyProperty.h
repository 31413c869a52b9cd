#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWPersistResource;
class cKWVariant;

constexpr Uint32 kKWResourceKeyPropertyIID = 0xe52184ab;

// A property whose value is another resource of the database, named by its key; the value
// holds the resource once it has been fetched.
class cIKWResourceKeyProperty : public cIKWUnknown
{
public:
    virtual Uint32 GetPropertyID() const = 0;
    virtual void SetPropertyID(Uint32 id) = 0;
    // The value, fetching the resource of the key first while the value holds none.
    virtual cKWVariant* GetPropertyValue() = 0;
    virtual cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const = 0;
    // The resource becomes the value and its key the stored key; false for null.
    virtual bool SetResource(cIKWPersistResource* resource) = 0;
    virtual bool SetKey(const cKWPersistResourceKey& key) = 0;
};
