#pragma once

#include "framework/KWSystemServices.h"
#include "framework/cIKWLocationRegistry.h"
#include "framework/cKWSystemService.h"
#include "util/cPXCriticalSection.h"

#include <map>
#include <string>

// The location registry service: the application hands configuration entries to the resource
// database through it.
class cKWLocationRegistry : public cKWSystemService, public cIKWLocationRegistry
{
public:
    cKWLocationRegistry();

    // Answers the registry's id and the system service's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool AddLocation(const cIKWString& text) override;
    bool RemoveLocations(const cIKWString& scheme) override;
    bool LookupLocation(const cIKWString& scheme, const cIKWString& host,
                        cIKWString& path) const override;
    bool ComposeLocation(const cIKWString& scheme, const cIKWString& host, const cIKWString& path,
                         cIKWString& out) const override;
    bool ForEachLocation(const cIKWString& scheme, KWLocationCallback callback,
                         void* context) const override;

private:
    struct cLocation
    {
        std::string host;
        std::string path;
    };

    mutable cPXCriticalSection mLock;
    // Equal schemes keep the order in which they were added.
    std::multimap<std::string, cLocation> mLocations;
};

// Holds the framework's location registry while it lives; empty when there is none.
class cKWLocationRegistryPtr : public cKWSysServicePtr<cIKWLocationRegistry>
{
public:
    cKWLocationRegistryPtr()
        : cKWSysServicePtr<cIKWLocationRegistry>(kKWLocationRegistrySysServiceID,
                                                 kKWLocationRegistryIID)
    {
    }
};
