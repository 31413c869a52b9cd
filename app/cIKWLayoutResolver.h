#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kKWLayoutResolverIID = 0x8aa22237;

// What the window-layout service asks when a layout names a resource or a text by key.
class cIKWLayoutResolver : public cIKWUnknown
{
public:
    // The resource of the key with a new reference; null when the key names nothing.
    virtual cIKWUnknown* GetResource(const cKWPersistResourceKey& key) = 0;
    // The localized text of the key's group and instance (the type is not used).
    virtual bool GetText(const cKWPersistResourceKey& key, cIKWString& out) = 0;
    // A new string with one reference holding that text; null when there is none.
    virtual cIKWString* NewText(const cKWPersistResourceKey& key) = 0;
};
