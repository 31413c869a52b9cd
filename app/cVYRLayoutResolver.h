#pragma once

#include "app/cIKWLayoutResolver.h"

// The application's answer to layout lookups: resources and localized texts from the game's
// resource database. Used on the user-interface thread only.
class cVYRLayoutResolver final : public cIKWLayoutResolver
{
public:
    cVYRLayoutResolver() = default;
    cVYRLayoutResolver(const cVYRLayoutResolver&) = delete;
    cVYRLayoutResolver& operator=(const cVYRLayoutResolver&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    cIKWUnknown* GetResource(const cKWPersistResourceKey& key) override;
    bool GetText(const cKWPersistResourceKey& key, cIKWString& out) override;
    cIKWString* NewText(const cKWPersistResourceKey& key) override;

private:
    ~cVYRLayoutResolver() override = default;

    Uint32 mRefCount = 0;
};
