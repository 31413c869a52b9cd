#include "framework/cKWLocationRegistry.h"

#include "util/cPXString.h"

#include <string_view>
#include <vector>

cKWLocationRegistry::cKWLocationRegistry()
    : cKWSystemService(kKWLocationRegistrySysServiceID, kKWFrameWorkServicePriority)
{
}

bool cKWLocationRegistry::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLocationRegistryIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWLocationRegistry*>(this);
    AddRef();
    return true;
}

bool cKWLocationRegistry::AddLocation(const cIKWString& text)
{
    const std::string_view whole(text.ToChar(), text.Strlen());
    const std::size_t schemeEnd = whole.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return false;
    const std::string_view rest = whole.substr(schemeEnd + 3);
    const std::size_t hostEnd = rest.find('/');
    cLocation location;
    location.host = rest.substr(0, hostEnd);
    if (hostEnd != std::string_view::npos)
    {
        const std::string_view path = rest.substr(hostEnd + 1);
        location.path = path.substr(0, path.find('/'));
    }
    cPXCriticalSectionLock lock(mLock);
    mLocations.emplace(std::string(whole.substr(0, schemeEnd)), std::move(location));
    return true;
}

bool cKWLocationRegistry::RemoveLocations(const cIKWString& scheme)
{
    cPXCriticalSectionLock lock(mLock);
    return mLocations.erase(scheme.ToChar()) > 0;
}

bool cKWLocationRegistry::LookupLocation(const cIKWString& scheme, const cIKWString& host,
                                         cIKWString& path) const
{
    cPXCriticalSectionLock lock(mLock);
    const auto [first, last] = mLocations.equal_range(scheme.ToChar());
    for (auto location = first; location != last; ++location)
    {
        if (location->second.host == std::string_view(host.ToChar(), host.Strlen()))
        {
            path.FromChar(location->second.path.data(),
                          static_cast<Uint32>(location->second.path.size()));
            return true;
        }
    }
    return false;
}

bool cKWLocationRegistry::ComposeLocation(const cIKWString& scheme, const cIKWString& host,
                                          const cIKWString& path, cIKWString& out) const
{
    if (scheme.Strlen() == 0)
        return false;
    cPXString text(scheme);
    text.Append("://");
    text.Append(host);
    text.Append("/");
    text.Append(path);
    out.Copy(text);
    return true;
}

bool cKWLocationRegistry::ForEachLocation(const cIKWString& scheme, KWLocationCallback callback,
                                          void* context) const
{
    if (!callback || !context)
        return false;
    // Called outside the lock, so that a callback may add or look up definitions.
    std::vector<cLocation> locations;
    {
        cPXCriticalSectionLock lock(mLock);
        const auto [first, last] = mLocations.equal_range(scheme.ToChar());
        for (auto location = first; location != last; ++location)
            locations.push_back(location->second);
    }
    for (const cLocation& location : locations)
        callback(cPXString(location.host), cPXString(location.path), context);
    return true;
}
